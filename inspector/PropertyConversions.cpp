/*
 * Converts values of a few integer-based property types (colour, cursor, shortcut, modal result,
 * font charset) to and from text, and lists the values an editor can offer. IntegerTextFamily
 * picks those three functions by the type info's pointer. Further conversions cover floats (with
 * date, date-time and time variants), variant type codes and booleans. Bad text raises
 * EConvertError through Raise.
 */
#include "inspector/PropertyConversions.h"

#include "host/gui/Application.h"
#include "host/gui/ControlTypes.h"
#include "host/gui/GraphicsTypes.h"
#include "host/gui/MenusShortCut.h"
#include "host/rtl/ComponentFiler.h"
#include "host/rtl/DateFormat.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/FloatFormat.h"
#include "host/rtl/IntConv.h"

#include <array>
#include <cfloat>
#include <cmath>

namespace velmora {

namespace {

// ---- identifiers registered with streaming (colours, cursors, charsets) ----

QString IdentOrNumber(const TTypeInfo* type, int64_t value)
{
    const QString ident = IntegerToIdent(type, value);
    // Uses the registered identifier when the value has one, otherwise decimal digits.
    return ident.isEmpty() ? IntegerToText(value) : ident;
}

int64_t IdentOrInteger(const TTypeInfo* type, const QString& text)
{
    int64_t value = 0;
    // Identifiers are matched on trimmed text; any other text falls back to StrToInt on the text
    // as given.
    if (IdentToInteger(type, text.trimmed(), value))
        return value;
    return StrToInt(text);
}

// The identifiers of the codes, in code order, skipping codes without one.
QStringList IdentsOfCodes(const TTypeInfo* type, int64_t first, int64_t last, int64_t step)
{
    QStringList names;
    // The loop direction follows the sign of step, so step must be nonzero. CursorValues passes 0,
    // -32, -1 and walks codes 0, -1, …, -32.
    for (int64_t code = first; step > 0 ? code <= last : code >= last; code += step) {
        const QString ident = IntegerToIdent(type, code);
        if (!ident.isEmpty())
            names.append(ident);
    }
    return names;
}

QString ColorText(int64_t value)
{
    return ColorToString(TColor(value));
}

int64_t TextColor(const QString& text)
{
    TColor color = 0;
    // Text that is neither a colour identifier nor a number accepted by IdentToColor raises
    // EConvertError.
    if (!IdentToColor(text, color))
        Raise<EConvertError>(QStringLiteral("'%1' is not a valid integer value"), text);
    return color;
}

// The sixteen standard colours, then the system colours by code.
QStringList ColorValues()
{
    static const std::array<TColor, 16> standard{clBlack, clMaroon, clGreen, clOlive, clNavy, clPurple,
                                                 clTeal,  clGray,   clSilver, clRed,  clLime, clYellow,
                                                 clBlue,  clFuchsia, clAqua,  clWhite};
    QStringList names;
    for (TColor color : standard)
        names.append(ColorToString(color));
    // Appends only those codes in the system colour range that have identifiers, after the
    // standard ones.
    names += IdentsOfCodes(TypeInfoTColor(), clSystemColor | 0, clSystemColor | 32, 1);
    return names;
}

QString CursorText(int64_t value)
{
    return IdentOrNumber(TypeInfoTCursor(), value);
}

int64_t TextCursor(const QString& text)
{
    return IdentOrInteger(TypeInfoTCursor(), text);
}

QStringList CursorValues()
{
    return IdentsOfCodes(TypeInfoTCursor(), 0, -32, -1);
}

QString CharsetText(int64_t value)
{
    return IdentOrNumber(TypeInfoTFontCharset(), value);
}

int64_t TextCharset(const QString& text)
{
    return IdentOrInteger(TypeInfoTFontCharset(), text);
}

QStringList CharsetValues()
{
    return IdentsOfCodes(TypeInfoTFontCharset(), 0, 255, 1);
}

// ---- shortcuts ----

QString ShortCutText(int64_t value)
{
    const QString text = ShortCutToText(TShortCut(value));
    // No shortcut shows as "(None)", the same text TextShortCut accepts back.
    return text.isEmpty() ? QStringLiteral("(None)") : text;
}

// Only "" and "(None)" mean no shortcut: a text that names none raises
// instead of silently clearing the shortcut.
int64_t TextShortCut(const QString& text)
{
    const QString trimmed = text.trimmed();
    // The comparison ignores case, so "(none)" also clears the shortcut.
    if (trimmed.isEmpty() || trimmed.compare(QStringLiteral("(None)"), Qt::CaseInsensitive) == 0)
        return scNone;
    const TShortCut shortCut = TextToShortCut(trimmed);
    if (shortCut == scNone)
        Raise<EConvertError>(QStringLiteral("'%1' is not a valid shortcut"), text);
    return shortCut;
}

QStringList ShortCutValues()
{
    QStringList texts{QStringLiteral("(None)")};
    // Each offered entry is a key code combined with modifier bits, rendered as shortcut text.
    auto add = [&texts](uint16_t key, TShortCut modifiers) { texts.append(ShortCutToText(TShortCut(key | modifiers))); };
    // Offer order is (None), Ctrl+A to Ctrl+Z, F1 to F12 under each of four modifier sets, Insert
    // and Delete plain, with Shift and with Ctrl, then Alt+Backspace and Shift+Alt+Backspace.
    for (uint16_t key = 'A'; key <= 'Z'; ++key)
        add(key, scCtrl);
    for (TShortCut modifiers : {TShortCut(0), scCtrl, scShift, TShortCut(scShift | scCtrl)}) {
        for (uint16_t key = VK_F1; key <= VK_F12; ++key)
            add(key, modifiers);
    }
    for (uint16_t key : {uint16_t(VK_INSERT), uint16_t(VK_DELETE)}) {
        add(key, 0);
        add(key, scShift);
        add(key, scCtrl);
    }
    add(VK_BACK, scAlt);
    add(VK_BACK, TShortCut(scShift | scAlt));
    return texts;
}

// ---- modal results ----

const std::array<QString, 11>& ModalResultNames()
{
    static const std::array<QString, 11> names{
        QStringLiteral("mrNone"),  QStringLiteral("mrOk"),     QStringLiteral("mrCancel"),
        QStringLiteral("mrAbort"), QStringLiteral("mrRetry"),  QStringLiteral("mrIgnore"),
        QStringLiteral("mrYes"),   QStringLiteral("mrNo"),     QStringLiteral("mrAll"),
        QStringLiteral("mrNoToAll"), QStringLiteral("mrYesToAll")};
    return names;
}

QString ModalResultText(int64_t value)
{
    // Codes inside the name table map to names, so 1 gives "mrOk"; anything else, such as 42,
    // gives "42".
    if (value >= 0 && value < int64_t(ModalResultNames().size()))
        return ModalResultNames()[size_t(value)];
    return IntegerToText(value);
}

int64_t TextModalResult(const QString& text)
{
    const QString trimmed = text.trimmed();
    // A name matched without regard to case gives its index; other text goes to StrToInt
    // unchanged.
    for (size_t code = 0; code < ModalResultNames().size(); ++code) {
        if (ModalResultNames()[code].compare(trimmed, Qt::CaseInsensitive) == 0)
            return int64_t(code);
    }
    return StrToInt(text);
}

QStringList ModalResultValues()
{
    return QStringList(ModalResultNames().begin(), ModalResultNames().end());
}

// ---- variant type codes ----

struct VariantTypeEntry {
    const char* name;
    uint16_t code;
};
// The table order is also the order of VariantTypeNames.
constexpr std::array<VariantTypeEntry, 13> kVariantTypes{{
    {"Unassigned", varEmpty}, {"Null", varNull}, {"Smallint", varSmallint}, {"Integer", varInteger},
    {"Single", varSingle}, {"Double", varDouble}, {"Currency", varCurrency}, {"Date", varDate},
    {"OleStr", varOleStr}, {"Boolean", varBoolean}, {"Unknown", varUnknown}, {"Byte", varByte},
    {"String", varString},
}};

} // namespace

const TIntegerTextFamily* IntegerTextFamily(const TTypeInfo* type)
{
    // Built once on first use; each entry ties a type info to its to-text, from-text and
    // value-list functions.
    static const std::array<TIntegerTextFamily, 5> families{{
        {TypeInfoTColor(), &ColorText, &TextColor, &ColorValues},
        {TypeInfoTCursor(), &CursorText, &TextCursor, &CursorValues},
        {TypeInfoTShortCut(), &ShortCutText, &TextShortCut, &ShortCutValues},
        {TypeInfoTModalResult(), &ModalResultText, &TextModalResult, &ModalResultValues},
        {TypeInfoTFontCharset(), &CharsetText, &TextCharset, &CharsetValues},
    }};
    // Colours, cursors and charsets read their identifiers from streaming's table.
    RegisterControlIdents();
    for (const TIntegerTextFamily& family : families) {
        // Matched by pointer identity; any other type gets null and no special text handling.
        if (family.type == type)
            return &family;
    }
    return nullptr;
}

QString IntegerToText(int64_t value)
{
    return QString::number(value);
}

int64_t TextToInteger(const TOrdinalTypeInfo* type, const QString& text)
{
    // Ordinal types whose range goes beyond 32 bits parse as 64-bit; others use 32-bit parsing.
    if (type && (type->MaxValue() > INT32_MAX || type->MinValue() < INT32_MIN))
        return StrToInt64(text);
    return StrToInt(text);
}

QString FloatToText(const TTypeInfo* type, double value)
{
    // Zero shows as empty text for the three date types. A date keeps the whole part and a time
    // the fractional part, so 0.5 as a TDate is empty but as a TTime goes to TimeToStr(0.5).
    if (type == TypeInfoTDateTime())
        return value == 0 ? QString() : DateTimeToStr(value);
    if (type == TypeInfoTDate()) {
        const double whole = std::trunc(value);
        return whole == 0 ? QString() : DateToStr(whole);
    }
    if (type == TypeInfoTTime()) {
        const double fraction = std::fabs(value - std::trunc(value));
        return fraction == 0 ? QString() : TimeToStr(fraction);
    }
    const TFloatTypeInfo* floatType = type ? type->AsFloat() : nullptr;
    // Single-precision values print with 7 significant digits.
    if (floatType && floatType->FloatType() == ftSingle)
        return FloatToStrF(value, ffGeneral, 7, 0);
    return FloatToStr(value);
}

double TextToFloat(const TTypeInfo* type, const QString& text)
{
    const bool isDate = type == TypeInfoTDateTime() || type == TypeInfoTDate() || type == TypeInfoTTime();
    // Empty text for a date type reads as 0, mirroring the empty text FloatToText gives for zero.
    if (isDate && text.trimmed().isEmpty())
        return 0;
    if (type == TypeInfoTDateTime())
        return StrToDateTime(text);
    if (type == TypeInfoTDate())
        return std::trunc(StrToDate(text));
    if (type == TypeInfoTTime()) {
        const double time = StrToTime(text);
        // Only the fraction is kept, so any day part in the parsed time is dropped.
        return time - std::trunc(time);
    }
    const double value = StrToFloat(text);
    const TFloatTypeInfo* floatType = type ? type->AsFloat() : nullptr;
    const bool single = floatType && floatType->FloatType() == ftSingle;
    // Infinite or NaN results are rejected, and single-precision values beyond FLT_MAX as well;
    // for example, 1e39 raises for a single.
    if (!std::isfinite(value) || (single && std::fabs(value) > FLT_MAX))
        Raise<EConvertError>(QStringLiteral("'%1' is not a valid floating point value"), text);
    return value;
}

QString VariantTypeToText(uint16_t code)
{
    // varUString also shows as "String"; reading "String" back yields varString, the table's
    // entry.
    if (code == varUString)
        return QStringLiteral("String");
    for (const VariantTypeEntry& entry : kVariantTypes) {
        if (entry.code == code)
            return QLatin1String(entry.name);
    }
    return QString::number(code);
}

uint16_t TextToVariantType(const QString& text)
{
    const QString trimmed = text.trimmed();
    bool isNumber = false;
    const int number = trimmed.toInt(&isNumber);
    for (const VariantTypeEntry& entry : kVariantTypes) {
        // Numeric text must equal a code in the table; other text matches a name without regard to
        // case.
        if (isNumber ? number == entry.code : trimmed.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.code;
    }
    Raise<EConvertError>(QStringLiteral("'%1' is not a valid variant type"), text);
}

const QStringList& VariantTypeNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const VariantTypeEntry& entry : kVariantTypes)
            list.append(QLatin1String(entry.name));
        return list;
    }();
    return names;
}

const TEnumTypeInfo* TypeInfoVariantTypeName()
{
    static const TEnumTypeInfo info(QStringLiteral("TVarTypeName"), VariantTypeNames());
    return &info;
}

bool TextToBoolean(const QString& text)
{
    const int value = GetEnumValue(TypeInfoBoolean(), text.trimmed());
    // Text that GetEnumValue finds no boolean name for returns negative and raises.
    if (value < 0)
        Raise<EConvertError>(QStringLiteral("'%1' is not a valid boolean value"), text);
    return value != 0;
}

const QStringList& FontNameValues()
{
    // The font list is read once and kept, so fonts added later are not offered.
    static const QStringList names = Screen()->Fonts();
    return names;
}

} // namespace velmora
