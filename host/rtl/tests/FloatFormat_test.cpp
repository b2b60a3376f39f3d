/*
 * Tests the conversions between doubles and text: FloatToStr's fifteen-digit general form,
 * FloatToStrF's fixed formats, FormatFloat's picture strings, CurrToStr's exact scaled integers
 * and StrToFloat parsing. Each formatter takes optional TFormatSettings, and GermanLike swaps the
 * separators and the currency so a test can show which characters come from the settings. The last
 * test reads FloatToStr output back through StrToFloat.
 */
#include "host/rtl/FloatFormat.h"

#include "host/rtl/Exceptions.h"

#include <cmath>
#include "host/rtl/tests/QStringPrint.h"

#include <gtest/gtest.h>
#include <limits>

using namespace velmora;

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// Decimal comma, dot grouping and a euro sign; currency layouts 3 and 8 put the symbol after the
// amount with a space, as the expectations below show.
TFormatSettings GermanLike()
{
    TFormatSettings s = TFormatSettings::Default();
    s.DecimalSeparator = u',';
    s.ThousandSeparator = u'.';
    s.CurrencyString = QStringLiteral("€");
    s.CurrencyFormat = 3;
    s.NegCurrFormat = 8;
    return s;
}

} // namespace

// Values are rounded to 15 significant digits first, so 0.1 + 0.2 prints as 0.3. Exponent form
// starts once more than 15 integer digits are needed (1E15) and for small values such as 1E-5,
// while 0.0001 stays plain.
TEST(FloatFormatFloatToStr, FifteenDigitsGeneralForm)
{
    struct Case {
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {0.1 + 0.2, "0.3"},
        {1.5, "1.5"},
        {-1.5, "-1.5"},
        {100.0, "100"},
        {123.456, "123.456"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {1e20, "1E20"},
        {1.5e20, "1.5E20"},
        {1e-5, "1E-5"},
        {-1e-5, "-1E-5"},
        {1.5e-10, "1.5E-10"},
        {0.0001, "0.0001"},
        {0.00015, "0.00015"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1234567890123456.0, "1.23456789012346E15"},
        {999999999999999.9, "1E15"}, // rounding carries into a new digit
        {5e-324, "4.94065645841247E-324"},
        {1.7976931348623157e308, "1.79769313486232E308"},
        {NaN, "NAN"},
        {Inf, "INF"},
        {-Inf, "-INF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToStr(c.value), QString(c.expected)) << c.expected;
    EXPECT_EQ(FloatToStr(-1234.5, GermanLike()), "-1234,5");
}

// With the default settings, ffCurrency uses the symbol-first layout for positives and parentheses
// for negatives, and a value that rounds to zero gets no negative layout.
TEST(FloatFormatFloatToStrF, EachFormat)
{
    struct Case {
        double value;
        TFloatFormat format;
        int precision;
        int digits;
        const char* expected;
    };
    // Precision is the count of significant digits. Digits is the minimum exponent width for
    // ffGeneral and ffExponent, but the count of decimals for ffFixed, ffNumber and ffCurrency.
    // Traced: 1234.5 with ffExponent, 4, 2 rounds to 1.235 and pads exponent 3 to +03.
    const Case cases[] = {
        {1234.5, ffGeneral, 15, 0, "1234.5"},
        {123.456, ffGeneral, 4, 0, "123.5"},
        {123456.0, ffGeneral, 4, 0, "1.235E5"},
        {1e-5, ffGeneral, 15, 2, "1E-05"},
        {1234.5, ffExponent, 4, 2, "1.235E+03"},
        {0.0012345, ffExponent, 3, 0, "1.23E-3"},
        {0.0, ffExponent, 3, 2, "0.00E+00"},
        {1.5, ffExponent, 1, 0, "2E+0"},
        {-1.0, ffExponent, 15, 3, "-1.00000000000000E+000"},
        {1234.5, ffFixed, 15, 2, "1234.50"},
        {2.5, ffFixed, 15, 0, "3"}, // half away from zero
        {-2.5, ffFixed, 15, 0, "-3"},
        {0.15, ffFixed, 15, 1, "0.2"}, // decided on the 15 reliable digits, not the binary tail
        {999.999, ffFixed, 15, 2, "1000.00"},
        {-0.001, ffFixed, 15, 2, "0.00"}, // no sign on a value that rounds to zero
        {0.1, ffFixed, 17, 17, "0.10000000000000001"},
        {1e20, ffFixed, 15, 2, "1E20"}, // more integer digits than precision
        {1.0, ffFixed, 15, 100, "1.000000000000000000"}, // decimals are capped at 18
        {1234.5, ffNumber, 15, 2, "1,234.50"},
        {1e6, ffNumber, 15, 0, "1,000,000"},
        {-1234567.25, ffNumber, 15, 1, "-1,234,567.3"},
        {0.5, ffNumber, 15, 2, "0.50"},
        {1234.5, ffCurrency, 15, 2, "$1,234.50"},
        {-1234.5, ffCurrency, 15, 2, "($1,234.50)"},
        {0.004, ffCurrency, 15, 2, "$0.00"},
        {NaN, ffFixed, 15, 2, "NAN"},
        {-Inf, ffCurrency, 15, 2, "-INF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits), QString(c.expected)) << c.expected;
}

TEST(FloatFormatFloatToStrF, UsesTheGivenSettings)
{
    // Only the separators and the currency string differ from the defaults, so these outputs
    // isolate which setting each format reads.
    const TFormatSettings s = GermanLike();
    EXPECT_EQ(FloatToStrF(1234.5, ffNumber, 15, 2, s), "1.234,50");
    EXPECT_EQ(FloatToStrF(1234.5, ffCurrency, 15, 2, s), "1.234,50 €");
    EXPECT_EQ(FloatToStrF(-1234.5, ffCurrency, 15, 2, s), "-1.234,50 €");
    EXPECT_EQ(FloatToStrF(1234.5, ffExponent, 3, 1, s), "1,23E+3");
}

TEST(FloatFormatFormatFloat, Pictures)
{
    struct Case {
        const char* format;
        double value;
        const char* expected;
    };
    // In a picture, 0 forces a digit, # shows one only when significant, a comma anywhere in the
    // integer part turns on grouping, and other characters are copied. E+ always signs the
    // exponent, E- only when it is negative. Up to three ;-separated sections serve positive,
    // negative and zero values, and the zero section is chosen after rounding.
    const Case cases[] = {
        {"0.000", 2.5, "2.500"},
        {"#,##0.00", 1234.5, "1,234.50"},
        {"#,##0.00", -1234.5, "-1,234.50"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0", 0.0, "0"},
        {"0,000", 5.0, "0,005"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0.00", 0.125, "0.13"},
        {"#.##", 1.005, "1.01"}, // 1.005 is stored a hair below; shown as written
        {"#.##", 1.5, "1.5"},
        {"00000", 42.0, "00042"},
        {"000-000", 123456.0, "123-456"},
        {".00", 0.5, ".50"},
        {".00", 12.5, "12.50"},
        {"0.00E+00", 1234.5, "1.23E+03"},
        {"0.00E-00", 1234.5, "1.23E03"},
        {"0.00E-00", 0.0012345, "1.23E-03"},
        {"0.00e+000", -1234.5, "-1.23e+003"},
        {"00.0E+0", 1234.5, "12.3E+2"},
        {"0.###E+0", 0.0, "0E+0"},
        {"0.0;(0.0)", -5.0, "(5.0)"},
        {"0.0;(0.0)", 5.0, "5.0"},
        {"0.0;(0.0);\"zero\"", 0.0, "zero"},
        {"0.0;(0.0);\"zero\"", 0.01, "zero"}, // rounds to zero
        {"0.0;;\"zero\"", -5.0, "-5.0"},    // empty negative section: the first with a minus
        {"\"$\"#,##0.00", 5.0, "$5.00"},
        {"\"$\"#,##0.00", -5.0, "-$5.00"},
        {"'Total: '0", 7.0, "Total: 7"},
        {"'a;b' 0", 7.0, "a;b 7"}, // a quoted semicolon does not split
        {"0 kg", 3.0, "3 kg"},
        {"", 1.5, "1.5"},
        {"0.00", NaN, "NAN"},
        {"0", 1e20, "1E20"}, // too large for a fixed picture
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(c.format, c.value), QString(c.expected)) << c.format << " " << c.value;
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, GermanLike()), "1.234,50");
}

TEST(FloatFormatCurrToStr, ExactAmount)
{
    struct Case {
        int64_t scaled;
        const char* expected;
    };
    // Currency stores the amount times 10000 in an int64, so 15000 is 1.5 with its trailing zeros
    // dropped; the extremes carry 19 significant digits, more than a double keeps, so only an
    // exact integer path reproduces them.
    const Case cases[] = {
        {0, "0"},
        {10000, "1"},
        {15000, "1.5"},
        {-12345678, "-1234.5678"},
        {1, "0.0001"},
        {std::numeric_limits<int64_t>::min(), "-922337203685477.5808"},
        {std::numeric_limits<int64_t>::max(), "922337203685477.5807"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CurrToStr(Currency{c.scaled}), QString(c.expected)) << c.expected;
    EXPECT_EQ(CurrToStr(Currency{15000}, GermanLike()), "1,5");
}

TEST(FloatFormatStrToFloat, AcceptsTheSettingsNotation)
{
    struct Case {
        const char* text;
        double expected;
    };
    // Surrounding spaces, tabs and line breaks are ignored, a bare leading or trailing point is
    // allowed, and an underflow such as 1e-400 reads as zero.
    const Case cases[] = {
        {"1.5", 1.5},   {" -2.5e3 ", -2500.0}, {"1E-5", 1e-5}, {".5", 0.5},     {"5.", 5.0},
        {"+3", 3.0},    {"007", 7.0},          {"1e-400", 0.0}, {"-0", 0.0},    {"1E+2", 100.0},
        {"\t12\r\n", 12.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StrToFloat(c.text), c.expected) << c.text;
        double value = 0;
        EXPECT_TRUE(TryStrToFloat(c.text, value)) << c.text;
    }
    EXPECT_EQ(StrToFloat("1,5", GermanLike()), 1.5);
}

TEST(FloatFormatStrToFloat, RejectsEverythingElse)
{
    // Overflow to infinity, the words inf and nan, hex, grouping separators and trailing junk are
    // all refused, even though FloatToStr itself writes INF and NAN.
    const char* bad[] = {"", " ", "abc", "1,5", "1e", "1e+", "--1", "1.2.3", "1e400", "-1e400", "inf", "nan",
                         "0x10", "1 000", ".", "e5", "1.5x"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        try {
            StrToFloat(text);
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("'%1' is not a valid floating point value").arg(text));
        }
        // A failed TryStrToFloat leaves its output at the seed 9, and StrToFloatDef falls back to
        // the given default.
        double value = 9;
        EXPECT_FALSE(TryStrToFloat(text, value));
        EXPECT_EQ(value, 9);
        EXPECT_EQ(StrToFloatDef(text, -1), -1);
    }
    double value = 0;
    // Under the comma settings, the point is no longer accepted as a decimal separator.
    EXPECT_FALSE(TryStrToFloat("1.5", value, GermanLike()));
}

TEST(FloatFormatStrToFloat, ReadsBackWhatFloatToStrWrites)
{
    // Fifteen digits cannot always restore every bit of a double, which may need seventeen, so the
    // comparison allows a few ULPs.
    for (double v : {0.1, 123.456, 1e-5, 1e20, -7.25, 1.5e-300, 6.02214076e23}) {
        const QString text = FloatToStr(v);
        EXPECT_DOUBLE_EQ(StrToFloat(text), v) << text.toStdString();
    }
}
