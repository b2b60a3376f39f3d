/*
 * Tests Format, which fills printf-like specifiers from a vector of Variant arguments. The tests
 * cover the output for each specifier and argument kind, the use of given or process-wide
 * settings, and the two error messages for invalid specifiers and for missing arguments. Each case
 * table feeds a FormatCase through Format and compares either the text or the EConvertError
 * message.
 */
#include "host/rtl/Format.h"

#include "host/rtl/Exceptions.h"

#include "host/rtl/tests/QStringPrint.h"

#include <gtest/gtest.h>
#include <limits>

using namespace velmora;

namespace {

// expected stays null in the error tables, where only the raised message is checked.
struct FormatCase {
    const char* format;
    std::vector<Variant> args;
    const char* expected = nullptr;
};

} // namespace

TEST(FormatSpecifiers, ProduceTheHostTexts)
{
    Variant referenced(5);
    // Integer precision is a minimum digit count with the sign outside, as in -005. %u and %x read
    // a negative at the argument's own width, so int -1 gives eight F digits and int64 -1 gives
    // sixteen. %f defaults to two decimals, and %e to fifteen digits with a three-digit exponent.
    const std::vector<FormatCase> cases = {
        {"%d-%s", {1, "a"}, "1-a"},
        {"%.2f|%5s|%x", {3.14159, "ab", 255}, "3.14|   ab|FF"},
        {"", {}, ""},
        {"plain text ä", {}, "plain text ä"},
        {"100%% %d", {5}, "100% 5"},
        {"%D %S %X", {1, "x", 10}, "1 x A"},
        // integers
        {"%d|%5d|%-5d|", {-42, 7, 7}, "-42|    7|7    |"},
        {"%05d", {7}, "    7"}, // no zero flag: "05" is a width
        {"%.3d|%.3d|%.1d", {-5, 5, 123}, "-005|005|123"},
        {"%u", {-1}, "4294967295"},
        {"%u", {int64_t(-1)}, "18446744073709551615"},
        {"%x|%.4x", {-1, 255}, "FFFFFFFF|00FF"},
        {"%x", {int64_t(-1)}, "FFFFFFFFFFFFFFFF"},
        {"%p", {255}, "000000FF"},
        {"%d", {std::numeric_limits<int64_t>::min()}, "-9223372036854775808"},
        {"%d|%d|%d", {Variant::FromSmallint(-3), Variant::FromByte(200), Variant::FromShortInt(-8)}, "-3|200|-8"},
        {"%d|%u|%x", {Variant::FromLongWord(4294967295u), Variant::FromLongWord(4294967295u),
                      Variant::FromLongWord(4294967295u)}, "4294967295|4294967295|FFFFFFFF"},
        {"%u", {Variant::FromUInt64(std::numeric_limits<uint64_t>::max())}, "18446744073709551615"},
        {"%d", {Variant::ByRef(&referenced)}, "5"},
        // floats
        {"%e", {1234.5}, "1.23450000000000E+003"},
        {"%.3e", {-1234.5}, "-1.23E+003"},
        {"%g|%g|%.3g", {1234.5, 1e20, 1234.5}, "1234.5|1E20|1.23E3"},
        {"%f|%.0f|%.1f", {1.0, 2.5, -0.04}, "1.00|3|0.0"},
        {"%.17f", {0.1}, "0.10000000000000000"},
        {"%f", {1e17}, "100000000000000000.00"},
        {"%n", {1234567.891}, "1,234,567.89"},
        {"%m|%.0m", {-1234.5, 5.0}, "($1,234.50)|$5"},
        {"%8.2f|%-8.2f|", {3.14159, 3.14159}, "    3.14|3.14    |"},
        {"%f", {Currency{12345}}, "1.23"},
        {"%m", {Currency{-50000}}, "($5.00)"},
        {"%f", {Variant::FromDate(1.5)}, "1.50"},
        {"%g", {Variant::FromSingle(0.5f)}, "0.5"},
        // texts
        {"%s|%.2s|%-5s|%5.1s", {"abc", "abc", "ab", "xyz"}, "abc|ab|ab   |    x"},
        {"%s%s", {Variant::FromString("8"), Variant::FromOleStr("ole")}, "8ole"},
        {"[%s]", {""}, "[]"},
        // argument index and '*'
        {"%1:s %0:s %s", {"a", "b"}, "b a b"},
        {"%*d|%-*d|", {5, 42, 4, 7}, "   42|7   |"},
        {"%*d|", {-4, 7}, "7   |"}, // a negative width from '*' pads on the right
        {"%.*f", {1, 2.25}, "2.3"},
        {"%*:s", {1, "x"}, "x"},
    };
    // After an indexed specifier, the next plain one continues from the following index, which is
    // why %1:s %0:s %s yields b a b.
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(Format(c.format, c.args), QString::fromUtf8(c.expected));
    }
}

TEST(FormatSpecifiers, UseTheGivenSettings)
{
    TFormatSettings s = TFormatSettings::Default();
    s.DecimalSeparator = u',';
    s.ThousandSeparator = u'.';
    s.CurrencyString = QStringLiteral("€");
    s.CurrencyFormat = 3;
    s.CurrencyDecimals = 1;
    // CurrencyDecimals drives only %m, so %m shows one decimal while %n and %f keep two.
    EXPECT_EQ(Format("%n|%m|%f|%e", {1234.5, 1234.5, 0.5, 1.0}, s),
              QStringLiteral("1.234,50|1.234,5 €|0,50|1,00000000000000E+000"));
    // Without settings the process-wide (pinned) ones apply.
    EXPECT_EQ(Format("%n", {1234.5}), "1,234.50");
}

TEST(FormatErrors, WrongKindsAndBadSpecifiersAreInvalid)
{
    // Arguments must match the specifier kind exactly: %f refuses integers, %d refuses floats, and
    // every specifier refuses booleans and nulls. Widths that overflow an int, such as a '*' width
    // of 1 << 40, count as invalid rather than being clamped.
    const std::vector<FormatCase> cases = {
        {"%d", {1.5}},
        {"%x", {2.0}},
        {"%f", {1}},
        {"%e", {int64_t(1)}},
        {"%s", {1}},
        {"%d", {"1"}},
        {"%d", {true}},
        {"%s", {true}},
        {"%s", {Variant::Null()}},
        {"%d", {Variant()}},
        {"%f", {Variant::Null()}},
        {"%y", {1}},
        {"abc %", {1}},
        {"%-", {}},
        {"%5", {1}},
        {"%*d", {"x", 1}},
        {"%.*f", {1.5, 1.0}},
        {"%2147483647d", {1}},
        {"%.99999999999999999999d", {1}},
        {"%*d", {std::numeric_limits<int64_t>::min(), 1}},
        {"%*d", {int64_t(1) << 40, 1}},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.format);
        try {
            Format(c.format, c.args);
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Format '%1' invalid or incompatible with argument").arg(c.format));
        }
    }
}

TEST(FormatErrors, MissingArgumentsAreNamed)
{
    // An indexed specifier moves the position, so in %1:s %s the plain %s wants index 2, beyond
    // the two arguments.
    const std::vector<FormatCase> cases = {
        {"%d %d", {1}},
        {"%d", {}},
        {"%5:d", {1}},
        {"%*d", {}},
        {"%*d", {5}},
        {"%1:s %s", {"a", "b"}},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.format);
        try {
            Format(c.format, c.args);
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("No argument for format '%1'").arg(c.format));
        }
    }
}

TEST(FormatLimits, LargeButAllowedWidthsWork)
{
    // A width of 1000 pads to exactly 1000 characters, while the error table refuses a width of
    // 2147483647.
    const QString padded = Format("%1000d", {1});
    EXPECT_EQ(padded.size(), 1000);
    EXPECT_TRUE(padded.endsWith(u'1'));
    EXPECT_EQ(Format("%.1000d", {1}).size(), 1000);
    // A precision only limits text, so a huge one is fine for %s when allowed.
    EXPECT_EQ(Format("%.1048576s", {"abc"}), "abc");
}
