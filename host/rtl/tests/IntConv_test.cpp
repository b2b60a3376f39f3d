/*
 * Tests the integer text conversions in both directions. IntToStr and IntToHex are checked against
 * tables that include the int and int64 extremes; negative numbers in hex show their two's
 * complement bits. StrToInt, TryStrToInt and StrToIntDef run over the same accepted and rejected
 * texts, so the throwing, boolean and default forms must agree case by case. The int64 parsers are
 * checked at their bounds and one step past them.
 */
#include "host/rtl/IntConv.h"

#include "host/rtl/Exceptions.h"

#include "host/rtl/tests/QStringPrint.h"

#include <gtest/gtest.h>
#include <limits>

using namespace velmora;

TEST(IntConvToText, DecimalAndHex)
{
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-42), "-42");
    // The most negative int prints in full rather than overflowing on negation.
    EXPECT_EQ(IntToStr(std::numeric_limits<int>::min()), "-2147483648");
    // 2^53 + 1 has no exact double, so this text shows the 64-bit path keeps every digit.
    EXPECT_EQ(IntToStr(int64_t(9007199254740993)), "9007199254740993");
    EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::min()), "-9223372036854775808");

    struct Case {
        int value;
        int digits;
        const char* expected;
    };
    // The digit count only pads with leading zeros and never truncates: 0xABCDEF with 2 digits
    // stays "ABCDEF", and a negative count acts as no minimum.
    const Case cases[] = {
        {255, 0, "FF"}, {255, 4, "00FF"}, {0, 0, "0"}, {0, 3, "000"}, {0xABCDEF, 2, "ABCDEF"},
        {-1, 0, "FFFFFFFF"}, {-1, 10, "00FFFFFFFF"}, {std::numeric_limits<int>::min(), 1, "80000000"}, {7, -5, "7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IntToHex(c.value, c.digits), QString(c.expected)) << c.value << "," << c.digits;
    EXPECT_EQ(IntToHex(int64_t(-1), 0), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(IntToHex(int64_t(0x123456789A), 12), "00123456789A");
    // A wild digit count is cut instead of allocating without bound.
    EXPECT_LE(IntToHex(1, std::numeric_limits<int>::max()).size(), 256);
}

TEST(IntConvFromText, AcceptsSignsBlanksAndHexPrefixes)
{
    struct Case {
        const char* text;
        int expected;
    };
    // Hex texts are read as 32-bit patterns, so "$FFFFFFFF" and "$80000000" give -1 and INT_MIN,
    // while the decimal "2147483648" is refused below.
    const Case cases[] = {
        {"0", 0},           {"123", 123},       {"-123", -123},     {"+7", 7},
        {"  42  ", 42},     {"\t-5\r\n", -5},   {"$FF", 255},       {"$ff", 255},
        {"0x1A", 26},       {"0X1a", 26},       {"-$10", -16},      {"007", 7},
        {"2147483647", 2147483647},             {"-2147483648", std::numeric_limits<int>::min()},
        {"$7FFFFFFF", 2147483647},              {"$FFFFFFFF", -1},  {"$80000000", std::numeric_limits<int>::min()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StrToInt(c.text), c.expected) << c.text;
        int value = 0;
        EXPECT_TRUE(TryStrToInt(c.text, value)) << c.text;
        EXPECT_EQ(value, c.expected) << c.text;
    }
}

TEST(IntConvFromText, RejectsMalformedAndOutOfRange)
{
    // The last text uses non-ASCII Unicode digits, which must be refused like any other foreign
    // character.
    const char* bad[] = {"", "   ", "-", "+", "$", "0x", "12a", "1 2", "1.0", "1e3", "--1", "+-1", "$G",
                         "2147483648", "-2147483649", "$100000000", "99999999999999999999", "١٢٣"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        try {
            StrToInt(QString::fromUtf8(text));
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("'%1' is not a valid integer value").arg(QString::fromUtf8(text)));
        }
        int value = 17;
        EXPECT_FALSE(TryStrToInt(QString::fromUtf8(text), value));
        EXPECT_EQ(value, 17) << "a failed try leaves the variable alone";
        EXPECT_EQ(StrToIntDef(QString::fromUtf8(text), -9), -9);
    }
    EXPECT_EQ(StrToIntDef("12", -9), 12);
}

TEST(IntConvFromText, Int64UsesTheFullWidth)
{
    EXPECT_EQ(StrToInt64("9223372036854775807"), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(StrToInt64("-9223372036854775808"), std::numeric_limits<int64_t>::min());
    // A full 64-bit hex pattern wraps to -1, just as the 32-bit one does for int.
    EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
    EXPECT_EQ(StrToInt64("2147483648"), int64_t(2147483648));
    EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
    // Seventeen hex digits need more than 64 bits and are refused.
    EXPECT_THROW(StrToInt64("$10000000000000000"), EConvertError);
    EXPECT_EQ(StrToInt64Def("x", 5), 5);
    int64_t value = 0;
    EXPECT_TRUE(TryStrToInt64(" -0x10 ", value));
    EXPECT_EQ(value, -16);
}
