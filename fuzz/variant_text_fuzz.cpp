// libFuzzer target for the text and number conversions of values: the
// Variant conversions and operators on text, the engine's own conversions,
// the StrTo* readers, Format, FormatFloat, FloatToStrF, FormatDateTime and
// IntToHex. Every call either succeeds or raises one of our exceptions; on
// top, numbers written as text must read back as the same number.
//
// Input layout:
//   bytes 0..7  a 64-bit pattern, used as an integer and as a double
//   byte 8      bit 0: settings (0 the default ones, 1 a comma-decimal set);
//               bits 1..2: the step to run (reading the text, the operators,
//               the text as a pattern, formatting the number);
//               bits 3..7: the precision handed to FloatToStrF
//   byte 9      bits 0..2: float format; bits 3..7: digits / IntToHex width
//   bytes 10..  UTF-8 text: read as a number or date, used as a Format,
//               FormatFloat and FormatDateTime pattern
// The round trips of the number run for every input.
#include "fuzz/FuzzSupport.h"
#include "host/rtl/DateFormat.h"
#include "host/rtl/FloatFormat.h"
#include "host/rtl/Format.h"
#include "host/rtl/IntConv.h"
#include "host/rtl/Variant.h"
#include "host/rtl/VariantConversions.h"

#include <cmath>
#include <cstdint>
#include <cstring>

using namespace velmora;
using velmora::fuzz::Attempt;
using velmora::fuzz::Check;

namespace {

const TFormatSettings& DefaultSettings()
{
    static const TFormatSettings settings = TFormatSettings::Default();
    return settings;
}

// Decimal comma, dots between thousands and in dates, a 24-hour clock.
const TFormatSettings& CommaSettings()
{
    static const TFormatSettings settings = [] {
        TFormatSettings s = TFormatSettings::Default();
        s.DecimalSeparator = u',';
        s.ThousandSeparator = u'.';
        s.DateSeparator = u'.';
        s.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
        s.LongDateFormat = QStringLiteral("dddd, d. MMMM yyyy");
        s.ShortTimeFormat = QStringLiteral("hh:mm");
        s.LongTimeFormat = QStringLiteral("hh:mm:ss");
        s.CurrencyString = QStringLiteral("EUR");
        s.CurrencyFormat = 3;
        s.NegCurrFormat = 8;
        return s;
    }();
    return settings;
}

constexpr double LargestFifteenDigitDouble = 1.79769313486231e308;

const VarType ConversionKinds[] = {varEmpty, varNull, varSmallint, varInteger, varSingle, varDouble,
                                   varCurrency, varDate, varOleStr, varError, varBoolean, varVariant,
                                   varShortInt, varByte, varWord, varLongWord, varInt64, varUInt64,
                                   varString, varUString};

// Reading the text in every way a script can.
void ReadText(const QString& text, const TFormatSettings& settings)
{
    Attempt([&] { StrToInt(text); });
    Attempt([&] { StrToInt64(text); });
    double d = 0;
    TryStrToFloat(text, d, settings);
    TDateTime date = 0;
    TryStrToDate(text, date, settings);
    TryStrToTime(text, date, settings);
    TryStrToDateTime(text, date, settings);
    Attempt([&] { EngineTextToFloat(text); });

    for (const Variant& value : {Variant(text), Variant::FromString(text), Variant::FromOleStr(text)}) {
        for (VarType kind : ConversionKinds)
            Attempt([&] { value.AsType(kind); });
        Attempt([&] { value.ToInt(); });
        Attempt([&] { value.ToInt64(); });
        Attempt([&] { value.ToDouble(); });
        Attempt([&] { value.ToBool(); });
        Attempt([&] { value.ToDate(); });
        Attempt([&] { value.ToCurrency(); });
        Attempt([&] { VarToInteger(value); });
        Attempt([&] { VarToFloat(value); });
        VarToCharCode(value);
        VarToWideCharCode(value);
        VarToText(value);
        value.DumpText();
    }
}

// Text meeting numbers in the operators: the text is converted, or the
// operation raises.
void Operate(const QString& text, int64_t bits, double number)
{
    const Variant values[] = {Variant(text), Variant(int32_t(bits)), Variant(number), Variant(bits),
                              Variant(Currency{bits}), Variant::FromDate(number), Variant(bool(bits & 1)),
                              Variant::Null(), Variant()};
    const Variant& textValue = values[0];
    for (const Variant& other : values) {
        for (int order = 0; order < 2; ++order) {
            const Variant& a = order ? other : textValue;
            const Variant& b = order ? textValue : other;
            Attempt([&] { a + b; });
            Attempt([&] { a - b; });
            Attempt([&] { a * b; });
            Attempt([&] { a / b; });
            Attempt([&] { VarIntDiv(a, b); });
            Attempt([&] { VarMod(a, b); });
            Attempt([&] { VarAnd(a, b); });
            Attempt([&] { VarXor(a, b); });
            Attempt([&] { VarShl(a, b); });
            Attempt([&] { VarCompare(a, b); });
        }
    }
    Attempt([&] { -textValue; });
    Attempt([&] { VarNot(textValue); });
}

// The text as a pattern for the formatting routines.
void FormatWith(const QString& pattern, int64_t bits, double number, const TFormatSettings& settings)
{
    const std::vector<Variant> args = {Variant(int32_t(bits)), Variant(number), Variant(QStringLiteral("text")),
                                       Variant(bits), Variant(Currency{bits}), Variant::FromDate(number),
                                       Variant(int32_t(bits >> 32)), Variant::FromSingle(float(number))};
    Attempt([&] { Format(pattern, args, settings); });
    Attempt([&] { FormatFloat(pattern, number, settings); });
    Attempt([&] { FormatDateTime(pattern, number, settings); });
}

void FormatNumber(int64_t bits, double number, int precision, int floatFormat, int digits,
                  const TFormatSettings& settings)
{
    Attempt([&] { FloatToStr(number, settings); });
    // Scripts pass any precision and digit count, so out-of-range ones are fed too.
    Attempt([&] { FloatToStrF(number, TFloatFormat(floatFormat % 5), precision - 2, digits - 2, settings); });
    for (TFloatFormat fixed : {ffFixed, ffNumber, ffCurrency})
        Attempt([&] { FormatFixedFloat(number, fixed, digits - 2, settings); });
    Attempt([&] { CurrToStr(Currency{bits}, settings); });
    Attempt([&] { Currency::FromDouble(number); });
    Attempt([&] { IntToHex(bits, digits); });
    Attempt([&] { IntToHex(int32_t(bits), digits); });
    Attempt([&] { DateTimeToStr(number, settings); });
    Attempt([&] { FormatDateTime(QString(), number, settings); });
    for (const Variant& value : {Variant(number), Variant::FromDate(number), Variant(Currency{bits}),
                                 Variant::FromSingle(float(number)), Variant::FromUInt64(uint64_t(bits))}) {
        for (VarType kind : ConversionKinds)
            Attempt([&] { value.AsType(kind); });
    }
}

// Numbers written as text read back as the same number.
void CheckRoundTrips(int64_t bits, double number, const TFormatSettings& settings)
{
    Check(StrToInt64(IntToStr(bits)) == bits, "IntToStr/StrToInt64", IntToStr(bits));
    Check(StrToInt64(u'$' + IntToHex(bits, 1)) == bits, "IntToHex/StrToInt64", IntToHex(bits, 1));
    const int32_t small = int32_t(bits);
    Check(StrToInt(IntToStr(small)) == small, "IntToStr/StrToInt", IntToStr(small));
    Check(StrToInt(QStringLiteral("0x") + IntToHex(small, 8)) == small, "IntToHex/StrToInt", IntToHex(small, 8));

    // Fifteen digits round the largest doubles up past the largest double
    // ("1.79769313486232E308"), a text that reads as an overflow.
    if (std::fabs(number) <= LargestFifteenDigitDouble) {
        const QString text = FloatToStr(number, settings);
        double back = 0;
        Check(TryStrToFloat(text, back, settings), "FloatToStr text reads back", text);
        // FloatToStr keeps 15 significant digits.
        Check(std::fabs(back - number) <= std::fabs(number) * 1e-14 + 1e-320, "FloatToStr/StrToFloat", text);

        const QString variantText = Variant(number).ToString();
        Check(std::fabs(Variant(variantText).ToDouble() - number) <= std::fabs(number) * 1e-14 + 1e-320,
              "Variant Double text round trip", variantText);
    }

    if (number >= MinDateTime && number < MaxDateTime + 1) {
        // A value between -1 and 0 names the same instant as its positive
        // twin, so the round trip compares texts, not numbers.
        const QString text = DateTimeToStr(number, settings);
        TDateTime back = 0;
        Check(TryStrToDateTime(text, back, settings), "DateTimeToStr text reads back", text);
        Check(DateTimeToStr(back, settings) == text, "DateTimeToStr/StrToDateTime", text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 10)
        return 0;
    int64_t bits = 0;
    std::memcpy(&bits, data, sizeof bits);
    double number = 0;
    std::memcpy(&number, data, sizeof number);
    const TFormatSettings& settings = (data[8] & 1) ? CommaSettings() : DefaultSettings();
    const int step = (data[8] >> 1) & 3;
    const int precision = data[8] >> 3;
    const int floatFormat = data[9] & 7;
    const int digits = data[9] >> 3;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 10), qsizetype(size - 10));

    FormatSettings() = settings;
    switch (step) {
    case 0:
        ReadText(text, settings);
        break;
    case 1:
        Operate(text, bits, number);
        break;
    case 2:
        FormatWith(text, bits, number, settings);
        break;
    default:
        FormatNumber(bits, number, precision, floatFormat, digits, settings);
        break;
    }
    CheckRoundTrips(bits, number, settings);
    return 0;
}
