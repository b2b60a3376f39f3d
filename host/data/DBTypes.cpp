/*
 * Backs the declarations in DBTypes.h by registering with RTTI the name text of each enumeration
 * and set, and the parameter text of each data event type. It also implements the helper that
 * turns a field type into its name and the helper that raises EDatabaseError, prefixed with the
 * component's name when it has one.
 */
#include "host/data/DBTypes.h"

#include "host/rtl/Component.h"

namespace velmora {

// Each name list follows its enum in DBTypes.h entry for entry and in the same order, so a value
// added to an enum needs its name at the same position.
VELMORA_IMPLEMENT_ENUM(TFieldType, "ftUnknown", "ftString", "ftSmallint", "ftInteger", "ftWord", "ftBoolean",
    "ftFloat", "ftCurrency", "ftBCD", "ftDate", "ftTime", "ftDateTime", "ftBytes", "ftVarBytes", "ftAutoInc",
    "ftBlob", "ftMemo", "ftGraphic", "ftFmtMemo", "ftParadoxOle", "ftDBaseOle", "ftTypedBinary", "ftCursor",
    "ftFixedChar", "ftWideString", "ftLargeint", "ftADT", "ftArray", "ftReference", "ftDataSet", "ftOraBlob",
    "ftOraClob", "ftVariant", "ftInterface", "ftIDispatch", "ftGuid", "ftTimeStamp", "ftFMTBcd",
    "ftFixedWideChar", "ftWideMemo")
VELMORA_IMPLEMENT_ENUM(TDataSetState, "dsInactive", "dsBrowse", "dsEdit", "dsInsert", "dsSetKey",
    "dsCalcFields", "dsFilter", "dsNewValue", "dsOldValue", "dsCurValue", "dsBlockRead", "dsInternalCalc",
    "dsOpening")
VELMORA_IMPLEMENT_ENUM(TFieldKind, "fkData", "fkCalculated", "fkLookup", "fkInternalCalc", "fkAggregate")
VELMORA_IMPLEMENT_ENUM(TLocateOption, "loCaseInsensitive", "loPartialKey")
VELMORA_IMPLEMENT_SET(TLocateOptions, TLocateOption)
VELMORA_IMPLEMENT_ENUM(TFilterOption, "foCaseInsensitive", "foNoPartialCompare")
VELMORA_IMPLEMENT_SET(TFilterOptions, TFilterOption)
VELMORA_IMPLEMENT_ENUM(TDataAction, "daFail", "daAbort", "daRetry")

VELMORA_IMPLEMENT_EVENT_TYPE(TDataSetNotifyEvent, "DataSet: TDataSet")
VELMORA_IMPLEMENT_EVENT_TYPE(TDataSetErrorEvent, "DataSet: TDataSet; E: EDatabaseError; var Action: TDataAction")
VELMORA_IMPLEMENT_EVENT_TYPE(TFilterRecordEvent, "DataSet: TDataSet; var Accept: Boolean")
VELMORA_IMPLEMENT_EVENT_TYPE(TFieldNotifyEvent, "Sender: TField")
VELMORA_IMPLEMENT_EVENT_TYPE(TFieldGetTextEvent, "Sender: TField; var Text: string; DisplayText: Boolean")
VELMORA_IMPLEMENT_EVENT_TYPE(TFieldSetTextEvent, "Sender: TField; const Text: string")
VELMORA_IMPLEMENT_EVENT_TYPE(TDataChangeEvent, "Sender: TObject; Field: TField")

QString FieldTypeName(TFieldType type)
{
    // The typed null pointer only selects TFieldType's type information; GetEnumName then maps the
    // value to its registered name, so ftString gives "ftString".
    return GetEnumName(VelmoraTypeInfo(static_cast<TFieldType*>(nullptr)), type);
}

void DatabaseError(const QString& message, const TObject* component)
{
    // The cast gives nullptr for a null argument or a non-component, and either case, like a
    // component with an empty Name, raises the bare message; a component named Table1 gives
    // "Table1: Record not found".
    const auto* named = dynamic_cast<const TComponent*>(component);
    if (named && !named->Name().isEmpty())
        throw EDatabaseError(named->Name() + QStringLiteral(": ") + message);
    throw EDatabaseError(message);
}

} // namespace velmora
