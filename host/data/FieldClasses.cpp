/*
 * Implements the concrete field classes and the factory that maps a field type to one of them.
 * Each class's Normalize turns whatever scripts, controls or the database pass in into the single
 * stored form of its type, and calls RaiseConversion when it cannot. FormatValue and PlainText
 * turn a stored value back into text. Text input is parsed with the FieldConvert helpers; other
 * values go through the Variant's own conversions, whose exceptions are caught and re-raised as
 * the field's conversion error. CreateFieldOfType builds a field of the class from
 * FieldClassOfType and then overrides its data type and size, so one class can serve several
 * types.
 */
#include "host/data/FieldClasses.h"

#include "host/data/DataSet.h"
#include "host/data/FieldConvert.h"
#include "host/rtl/DateFormat.h"
#include "host/rtl/FloatFormat.h"
#include "host/rtl/RttiProperty.h"

#include <cmath>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TStringField)
VELMORA_IMPLEMENT_CLASS(TWideStringField)
VELMORA_IMPLEMENT_CLASS(TGuidField)
VELMORA_IMPLEMENT_CLASS(TNumericField)
VELMORA_IMPLEMENT_CLASS(TIntegerField)
VELMORA_IMPLEMENT_CLASS(TSmallintField)
VELMORA_IMPLEMENT_CLASS(TWordField)
VELMORA_IMPLEMENT_CLASS(TLargeintField)
VELMORA_IMPLEMENT_CLASS(TAutoIncField)
VELMORA_IMPLEMENT_CLASS(TFloatField)
VELMORA_IMPLEMENT_CLASS(TCurrencyField)
VELMORA_IMPLEMENT_CLASS(TBCDField)
VELMORA_IMPLEMENT_CLASS(TFMTBCDField)
VELMORA_IMPLEMENT_CLASS(TBooleanField)
VELMORA_IMPLEMENT_CLASS(TDateTimeField)
VELMORA_IMPLEMENT_CLASS(TDateField)
VELMORA_IMPLEMENT_CLASS(TTimeField)
VELMORA_IMPLEMENT_CLASS(TSQLTimeStampField)
VELMORA_IMPLEMENT_CLASS(TBinaryField)
VELMORA_IMPLEMENT_CLASS(TBytesField)
VELMORA_IMPLEMENT_CLASS(TVarBytesField)
VELMORA_IMPLEMENT_CLASS(TBlobField)
VELMORA_IMPLEMENT_CLASS(TGraphicField)
VELMORA_IMPLEMENT_CLASS(TMemoField)
VELMORA_IMPLEMENT_CLASS(TWideMemoField)
VELMORA_IMPLEMENT_CLASS(TVariantField)

namespace {

// Text values pass through as their raw text and anything else through ToString; used both to
// store values and to quote the offending value in conversion errors.
QString TextOf(const Variant& value)
{
    return value.IsText() ? value.RawText() : value.ToString();
}

} // namespace

// ---- strings ----

TStringField::TStringField(TComponent* owner) : TField(owner)
{
    m_dataType = ftString;
    // Publish declares this same 20 as the Size property default.
    m_size = 20;
}

void TStringField::Publish()
{
    RegisterProperty<TStringField>("Size", &TField::Size, &TField::SetSize).Default(20);
}

Variant TStringField::Normalize(const Variant& value) const
{
    // Any value is accepted: numbers, dates and the like become their text, so a string field
    // never raises a conversion error here.
    return Variant(TextOf(value));
}

// ---- numbers ----

void TNumericField::Publish()
{
    RegisterProperty<TNumericField>("DisplayFormat", &TNumericField::DisplayFormat, &TNumericField::SetDisplayFormat);
    RegisterProperty<TNumericField>("EditFormat", &TNumericField::EditFormat, &TNumericField::SetEditFormat);
}

void TNumericField::SetDisplayFormat(const QString& format)
{
    m_displayFormat = format;
    // Controls showing the field are told of a layout change so they redraw with the new format; a
    // field without a dataset only keeps the value.
    if (DataSet())
        DataSet()->DataEvent(deLayoutChange);
}

QString TNumericField::FormatValue(const Variant& stored, bool display) const
{
    // A value the database handed over as text (bad data) is shown as it is.
    if (stored.IsText())
        return stored.RawText();
    // Display text uses DisplayFormat; edit text uses EditFormat and falls back to DisplayFormat
    // when that is empty. With both empty the subclass's PlainText decides, e.g. TIntegerField
    // prints the plain integer.
    const QString& format = display ? m_displayFormat : (m_editFormat.isEmpty() ? m_displayFormat : m_editFormat);
    if (!format.isEmpty())
        return FormatFloat(format, stored.ToDouble());
    return PlainText(stored);
}

QString TNumericField::PlainText(const Variant& stored) const
{
    return stored.ToString();
}

// The bounds start as the 32-bit range; the subclasses narrow or widen them, and Normalize checks
// every assigned value against them.
TIntegerField::TIntegerField(TComponent* owner) : TNumericField(owner), m_min(INT32_MIN), m_max(INT32_MAX)
{
    m_dataType = ftInteger;
}

TSmallintField::TSmallintField(TComponent* owner) : TIntegerField(owner)
{
    m_dataType = ftSmallint;
    m_min = -32768;
    m_max = 32767;
}

TWordField::TWordField(TComponent* owner) : TIntegerField(owner)
{
    m_dataType = ftWord;
    m_min = 0;
    m_max = 65535;
}

TLargeintField::TLargeintField(TComponent* owner) : TIntegerField(owner)
{
    m_dataType = ftLargeint;
    // These bounds make the range check pass for any int64, and since m_max exceeds INT32_MAX,
    // Normalize keeps values as 64-bit.
    m_min = INT64_MIN;
    m_max = INT64_MAX;
}

TAutoIncField::TAutoIncField(TComponent* owner) : TLargeintField(owner)
{
    m_dataType = ftAutoInc;
}

Variant TIntegerField::Normalize(const Variant& value) const
{
    int64_t number = 0;
    // Text is parsed as a whole integer after trimming, so " 42 " gives 42, while "4.2" or "abc"
    // raise the integer conversion error quoting the raw text.
    if (value.IsText()) {
        auto parsed = ParseIntegerText(value.TextView());
        if (!parsed)
            RaiseConversion(dbtext::InvalidIntegerValue, value.RawText());
        number = *parsed;
    } else {
        // Non-text values use the Variant's own conversion; its exception is turned into the
        // field's conversion error.
        try {
            number = value.ToInt64();
        } catch (const Exception&) {
            RaiseConversion(dbtext::InvalidIntegerValue, TextOf(value));
        }
    }
    // The range check is per subclass: assigning 40000 to a TSmallintField raises the range error
    // with 40000, the field's display name and the bounds -32768 and 32767.
    if (number < m_min || number > m_max)
        DatabaseErrorFmt(dbtext::FieldRangeError, nullptr, QString::number(number), DisplayName(),
                         QString::number(m_min), QString::number(m_max));
    // The stored form follows the range: TLargeintField and TAutoIncField keep int64, while
    // integer, smallint and word fields store an int, which the range check above guarantees fits.
    if (m_max > INT32_MAX)
        return Variant(number);
    return Variant(int(number));
}

QString TIntegerField::PlainText(const Variant& stored) const
{
    // A stored value that does not convert to int64 falls back to the Variant's own text instead
    // of raising while being shown.
    try {
        return QString::number(stored.ToInt64());
    } catch (const Exception&) {
        return stored.ToString();
    }
}

Variant TFloatField::Normalize(const Variant& value) const
{
    if (value.IsText()) {
        auto parsed = ParseFloatText(value.TextView());
        if (!parsed)
            RaiseConversion(dbtext::InvalidFloatValue, value.RawText());
        return Variant(*parsed);
    }
    try {
        return Variant(value.ToDouble());
    } catch (const Exception&) {
        RaiseConversion(dbtext::InvalidFloatValue, TextOf(value));
    }
}

QString TFloatField::PlainText(const Variant& stored) const
{
    return FloatToStr(stored.ToDouble());
}

Variant TBCDField::Normalize(const Variant& value) const
{
    // Text is tried first as an exact decimal of at most 15 integer and 4 fraction digits, e.g.
    // "12.5" becomes Currency scaled 125000. Longer text such as "1.23456" falls back to a float
    // parse converted by Currency::FromDouble.
    if (value.IsText()) {
        auto parsed = DecimalTextToCurrency(value.TextView());
        if (!parsed) {
            auto number = ParseFloatText(value.TextView());
            if (!number)
                RaiseConversion(dbtext::InvalidFloatValue, value.RawText());
            return Variant(Currency::FromDouble(*number));
        }
        return Variant(*parsed);
    }
    // A Currency value is already in stored form and is returned unchanged, with no round trip
    // through double.
    if (value.BaseType() == varCurrency)
        return value;
    try {
        return Variant(Currency::FromDouble(value.ToDouble()));
    } catch (const Exception&) {
        RaiseConversion(dbtext::InvalidFloatValue, TextOf(value));
    }
}

QString TBCDField::PlainText(const Variant& stored) const
{
    // Currency values print exactly through CurrToStr; anything else in the slot is printed as a
    // float.
    if (stored.BaseType() == varCurrency)
        return CurrToStr(stored.RawCurrency());
    return FloatToStr(stored.ToDouble());
}

Variant TFMTBCDField::Normalize(const Variant& value) const
{
    // Kept as exact decimal text: numeric(20,6) holds more than a double.
    if (value.IsText()) {
        auto decimal = NormalizeDecimalText(value.TextView());
        if (!decimal)
            RaiseConversion(dbtext::InvalidFloatValue, value.RawText());
        return Variant(*decimal);
    }
    // Currency converts to its exact decimal text, e.g. scaled 125000 gives "12.5".
    if (value.BaseType() == varCurrency)
        return Variant(CurrencyToDecimalText(value.RawCurrency()));
    // Ordinals are printed as integers directly, so large int64 values keep digits a double would
    // lose.
    if (value.IsOrdinal())
        return Variant(QString::number(value.ToInt64()));
    try {
        double number = value.ToDouble();
        // Other numbers are printed with 15 fixed decimals and then trimmed, e.g. 2.5 gives
        // "2.500000000000000" and then "2.5"; non-finite values raise the conversion error.
        if (auto decimal = NormalizeDecimalText(QString::number(number, 'f', 15)); decimal && std::isfinite(number))
            return Variant(*decimal);
        RaiseConversion(dbtext::InvalidFloatValue, TextOf(value));
    } catch (const Exception&) {
        RaiseConversion(dbtext::InvalidFloatValue, TextOf(value));
    }
}

QString TFMTBCDField::PlainText(const Variant& stored) const
{
    return stored.ToString();
}

// ---- Booleans, dates, binary data ----

Variant TBooleanField::Normalize(const Variant& value) const
{
    // Text accepts the words ParseBoolText knows (true/false, t/f, y/n, yes/no, 1/0, in any case);
    // other values go through ToBool.
    if (value.IsText()) {
        auto parsed = ParseBoolText(value.TextView());
        if (!parsed)
            RaiseConversion(dbtext::InvalidBoolValue, value.RawText());
        return Variant(*parsed);
    }
    try {
        return Variant(value.ToBool());
    } catch (const Exception&) {
        RaiseConversion(dbtext::InvalidBoolValue, TextOf(value));
    }
}

QString TBooleanField::FormatValue(const Variant& stored, bool) const
{
    // The display flag is ignored: edit and display texts are both True or False, and a stored
    // value that does not convert falls back to its own text.
    if (stored.IsText())
        return stored.RawText();
    try {
        return stored.ToBool() ? QStringLiteral("True") : QStringLiteral("False");
    } catch (const Exception&) {
        return stored.ToString();
    }
}

void TDateTimeField::Publish()
{
    RegisterProperty<TDateTimeField>("DisplayFormat", &TDateTimeField::DisplayFormat,
                                     &TDateTimeField::SetDisplayFormat);
}

Variant TDateTimeField::Normalize(const Variant& value) const
{
    if (value.IsText()) {
        auto parsed = ParseDateTimeText(value.RawText());
        if (!parsed)
            RaiseConversion(dbtext::InvalidDateTimeValue, value.RawText());
        return Variant::FromDate(*parsed);
    }
    try {
        double v = value.ToDouble();
        // Date fields drop the time part by truncating toward zero, e.g. 45000.75 becomes 45000.
        if (DataType() == ftDate)
            v = std::trunc(v);
        return Variant::FromDate(v);
    } catch (const Exception&) {
        RaiseConversion(dbtext::InvalidDateTimeValue, TextOf(value));
    }
}

QString TDateTimeField::FormatValue(const Variant& stored, bool display) const
{
    if (stored.IsText())
        return stored.RawText();
    double v = stored.ToDouble();
    // Display text uses DisplayFormat when it is set; edit text, or display without a format, uses
    // the default text of the data type.
    if (display && !m_displayFormat.isEmpty())
        return FormatDateTime(m_displayFormat, v);
    switch (DataType()) {
    case ftDate:
        return DateToStr(v);
    case ftTime:
        return TimeToStr(v);
    // ftDateTime and ftTimeStamp both take the date-and-time text.
    default:
        return DateTimeToStr(v);
    }
}

Variant TBinaryField::Normalize(const Variant& value) const
{
    // Bytes reach scripts as 8-bit strings, one character per byte.
    return Variant::FromString(TextOf(value));
}

QString TBlobField::FormatValue(const Variant& stored, bool display) const
{
    // Grids show a placeholder instead of the contents: ftMemo and ftWideMemo show (MEMO), every
    // other type (BLOB). Edit text falls back to TField's formatting of the stored value.
    if (display)
        return DataType() == ftMemo || DataType() == ftWideMemo ? QStringLiteral("(MEMO)")
                                                                 : QStringLiteral("(BLOB)");
    return TField::FormatValue(stored, display);
}

Variant TMemoField::Normalize(const Variant& value) const
{
    // Memos store their text through Variant(QString), unlike the byte fields, which use
    // Variant::FromString.
    return Variant(TextOf(value));
}

// ---- the factory ----

TClass FieldClassOfType(TFieldType type)
{
    // Several types share a class (ftFixedChar uses TStringField), and CreateFieldOfType sets the
    // exact type on the instance. Any type not listed gets TVariantField.
    switch (type) {
    case ftString: case ftFixedChar: return TStringField::StaticClass();
    case ftWideString: case ftFixedWideChar: return TWideStringField::StaticClass();
    case ftGuid: return TGuidField::StaticClass();
    case ftSmallint: return TSmallintField::StaticClass();
    case ftInteger: return TIntegerField::StaticClass();
    case ftWord: return TWordField::StaticClass();
    case ftLargeint: return TLargeintField::StaticClass();
    case ftAutoInc: return TAutoIncField::StaticClass();
    case ftFloat: return TFloatField::StaticClass();
    case ftCurrency: return TCurrencyField::StaticClass();
    case ftBCD: return TBCDField::StaticClass();
    case ftFMTBcd: return TFMTBCDField::StaticClass();
    case ftBoolean: return TBooleanField::StaticClass();
    case ftDate: return TDateField::StaticClass();
    case ftTime: return TTimeField::StaticClass();
    case ftDateTime: return TDateTimeField::StaticClass();
    case ftTimeStamp: return TSQLTimeStampField::StaticClass();
    case ftBytes: return TBytesField::StaticClass();
    case ftVarBytes: return TVarBytesField::StaticClass();
    case ftBlob: case ftTypedBinary: case ftOraBlob: return TBlobField::StaticClass();
    case ftGraphic: return TGraphicField::StaticClass();
    case ftMemo: case ftFmtMemo: case ftOraClob: return TMemoField::StaticClass();
    case ftWideMemo: return TWideMemoField::StaticClass();
    default: return TVariantField::StaticClass();
    }
}

TField* CreateFieldOfType(TFieldType type, TComponent* owner)
{
    auto* field = static_cast<TField*>(FieldClassOfType(type)->Create(owner));
    // The constructor's type is overwritten so a shared class reports the requested type, which
    // the date and blob fields check in Normalize and FormatValue.
    field->SetDataTypeInternal(type);
    // Only the four character types keep a size (20 from TStringField's constructor); every other
    // type, ftGuid included, gets size 0.
    if (type != ftString && type != ftWideString && type != ftFixedChar && type != ftFixedWideChar)
        field->SetSize(0);
    return field;
}

void RegisterFieldClasses()
{
    // Lists every class FieldClassOfType can return; TNumericField and TBinaryField, which it
    // never returns, are left out.
    RegisterClasses({TStringField::StaticClass(), TWideStringField::StaticClass(), TGuidField::StaticClass(),
                     TSmallintField::StaticClass(), TIntegerField::StaticClass(), TWordField::StaticClass(),
                     TLargeintField::StaticClass(), TAutoIncField::StaticClass(), TFloatField::StaticClass(),
                     TCurrencyField::StaticClass(), TBCDField::StaticClass(), TFMTBCDField::StaticClass(),
                     TBooleanField::StaticClass(), TDateField::StaticClass(), TTimeField::StaticClass(),
                     TDateTimeField::StaticClass(), TSQLTimeStampField::StaticClass(),
                     TBytesField::StaticClass(), TVarBytesField::StaticClass(), TBlobField::StaticClass(),
                     TGraphicField::StaticClass(), TMemoField::StaticClass(), TWideMemoField::StaticClass(),
                     TVariantField::StaticClass()});
}

} // namespace velmora
