/*
 * Gathers what the data classes share so they agree on names and errors. The enums get their RTTI
 * names in DBTypes.cpp. Data errors are raised through DatabaseError or DatabaseErrorFmt with a
 * pattern from dbtext. The event types give the handler signatures that fields declared by
 * VELMORA_DB_EVENT hold.
 */
#pragma once
// The enumerations and event types the data classes share: field types,
// dataset states, locate and filter options, data events and the error
// actions of the Post/Edit/Delete error events.

#include "host/rtl/Exceptions.h"
#include "host/rtl/Method.h"
#include "host/rtl/Rtti.h"
#include "host/rtl/RttiSet.h"

namespace velmora {

class TDataSet;
class TField;

// The values follow declaration order from ftUnknown at 0 and fit in one byte; the name list in
// DBTypes.cpp relies on that same order.
enum TFieldType : uint8_t {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate,
    ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle,
    ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT, ftArray, ftReference,
    ftDataSet, ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd,
    ftFixedWideChar, ftWideMemo,
};
VELMORA_DECLARE_ENUM(TFieldType)

enum TDataSetState : uint8_t {
    // dsOpening marks a dataset whose rows are loaded but whose calculated fields are still being
    // computed; dsCalcFields and dsFilter are set while OnCalcFields and OnFilterRecord run.
    dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue, dsOldValue,
    dsCurValue, dsBlockRead, dsInternalCalc, dsOpening,
};
VELMORA_DECLARE_ENUM(TDataSetState)

enum TFieldKind : uint8_t { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };
VELMORA_DECLARE_ENUM(TFieldKind)

enum TLocateOption : uint8_t { loCaseInsensitive, loPartialKey };
VELMORA_DECLARE_ENUM(TLocateOption)
using TLocateOptions = TSet<TLocateOption>;
VELMORA_DECLARE_SET(TLocateOptions, TLocateOption)

enum TFilterOption : uint8_t { foCaseInsensitive, foNoPartialCompare };
VELMORA_DECLARE_ENUM(TFilterOption)
using TFilterOptions = TSet<TFilterOption>;
VELMORA_DECLARE_SET(TFilterOptions, TFilterOption)

enum TDataAction : uint8_t { daFail, daAbort, daRetry };
VELMORA_DECLARE_ENUM(TDataAction)

enum TDataEvent : uint8_t {
    // The notices a dataset passes to its data sources; deUpdateState follows a state change and
    // deDataSetChange stands in for a batch of events held back by DisableControls.
    deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange, deUpdateRecord,
    deUpdateState, deCheckBrowseMode, dePropertyChange, deFieldListChange, deFocusControl,
};

// Unlike the enums above, TDataEvent and TGetMode get no RTTI names.
enum TGetMode : uint8_t { gmCurrent, gmNext, gmPrior };

// Declares a published event of a data class: the public field and the
// accessor pair RTTI uses.
#define VELMORA_DB_EVENT(Type, Name)                                                     \
public:                                                                                  \
    Type Name;                                                                           \
    Type Get##Name() const { return Name; }                                              \
    void Set##Name(const Type& value) { Name = value; }

// Text of a field type as the host names it ("ftString").
QString FieldTypeName(TFieldType type);

// Clone copies and Raise rethrows by the dynamic type, so an exception held through an Exception
// pointer is thrown again as EDatabaseError and not as its base.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "EDatabaseError"; }
    Exception* Clone() const override { return new EDatabaseError(*this); }
    [[noreturn]] void Raise() const override { throw *this; }
};
VELMORA_DECLARE_EXCEPTION(EUpdateError, EDatabaseError)

// Raises EDatabaseError with %1… filled in; when a component is given its
// name leads the message ("Table1: Cannot perform …") as the host does.
[[noreturn]] void DatabaseError(const QString& message, const TObject* component = nullptr);
// Each argument in turn goes through QString::arg, which fills the lowest-numbered remaining
// marker: FieldRangeError with (5, "Qty", 1, 3) reads "5 is not a valid value for field 'Qty'. The
// allowed range is 1 to 3".
template <typename... Args>
[[noreturn]] void DatabaseErrorFmt(const QString& pattern, const TObject* component, Args&&... args)
{
    QString message = pattern;
    ((message = message.arg(std::forward<Args>(args))), ...);
    DatabaseError(message, component);
}

// The host texts of the data classes.
namespace dbtext {
// The %n markers say how many arguments DatabaseErrorFmt must be given and in which order:
// InvalidIntegerValue takes the text first and the field name second.
inline const char* FieldNotFound = "Field '%1' not found";
inline const char* DataSetClosed = "Cannot perform this operation on a closed dataset";
inline const char* DataSetOpen = "Cannot perform this operation on an open dataset";
inline const char* NotEditing = "Dataset not in edit or insert mode";
inline const char* DataSetReadOnly = "Cannot modify a read-only dataset";
inline const char* FieldReadOnly = "Field '%1' cannot be modified";
inline const char* FieldRequired = "Field '%1' must have a value";
inline const char* RecordNotFound = "Record not found";
inline const char* DataSetEmpty = "Cannot perform this operation on an empty dataset";
inline const char* InvalidIntegerValue = "'%1' is not a valid integer value for field '%2'";
inline const char* InvalidFloatValue = "'%1' is not a valid floating point value for field '%2'";
inline const char* InvalidBoolValue = "'%1' is not a valid boolean value for field '%2'";
inline const char* InvalidDateTimeValue = "'%1' is not a valid date and time for field '%2'";
inline const char* FieldRangeError = "%1 is not a valid value for field '%2'. The allowed range is %3 to %4";
inline const char* DuplicateFieldName = "Duplicate field name '%1'";
inline const char* ParameterNotFound = "Parameter '%1' not found";
inline const char* CircularDataLink = "Circular datalinks are not allowed";
inline const char* NoDataSet = "Missing DataSet property";
inline const char* NoConnection = "Missing Connection or ConnectionString";
inline const char* NoSQLStatement = "No SQL statement available";
inline const char* NoResultSet = "CommandText does not return a result set";
inline const char* FieldAccessError = "Cannot access field '%1' as type %2";
inline const char* LookupInfoError = "Lookup information for field '%1' is incomplete";
inline const char* NotBrowsing = "Dataset not in browse mode";
// Shares its text with RecordNotFound, so the message alone does not tell a bad bookmark from a
// failed search.
inline const char* BookmarkInvalid = "Record not found";
} // namespace dbtext

// The reference parameters are how a handler answers: it sets the TDataAction, clears Accept to
// drop a record, or rewrites Text for display.
VELMORA_EVENT_TYPE(TDataSetNotifyEvent, void(TDataSet*))
VELMORA_EVENT_TYPE(TDataSetErrorEvent, void(TDataSet*, EDatabaseError*, TDataAction&))
VELMORA_EVENT_TYPE(TFilterRecordEvent, void(TDataSet*, bool&))
VELMORA_EVENT_TYPE(TFieldNotifyEvent, void(TField*))
VELMORA_EVENT_TYPE(TFieldGetTextEvent, void(TField*, QString&, bool))
VELMORA_EVENT_TYPE(TFieldSetTextEvent, void(TField*, const QString&))
VELMORA_EVENT_TYPE(TDataChangeEvent, void(TObject*, TField*))

} // namespace velmora
