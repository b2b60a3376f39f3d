// The script engine's conversion rules: text, Integer, object handle, float,
// and character codes.
#include "host/rtl/Exceptions.h"
#include "host/rtl/VariantConversions.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velmora;

namespace {

// An IInterface with nothing added, used only as the object inside a Dispatch value.
class NullInterface : public IInterface {};

// Builds a Currency Variant from a double through Currency::FromDouble.
Variant Cy(double value)
{
    return Variant(Currency::FromDouble(value));
}

} // namespace

// VarToText follows a chain of references to the last cell, and reads Null, directly or through a
// reference, as empty text instead of failing; an array still raises a cast error.
TEST(VariantEngineConversions, TextFollowsReferencesAndReadsNullAsEmpty)
{
    Variant cell("end");
    Variant middle = Variant::ByRef(&cell);
    const Variant outer = Variant::ByRef(&middle);
    EXPECT_EQ(VarToText(outer), "end");
    EXPECT_EQ(VarToText(Variant::Null()), "");
    Variant nullCell = Variant::Null();
    EXPECT_EQ(VarToText(Variant::ByRef(&nullCell)), "");
    EXPECT_EQ(VarToText(5), "5");
    EXPECT_EQ(VarToText(true), "True");
    EXPECT_THROW(VarToText(Variant::ArrayOf({1})), EVariantTypeCastError);
}

TEST(VariantEngineConversions, IntegerOfEachKind)
{
    // The object is handed to the Dispatch value and never deleted by the test itself.
    auto* object = new NullInterface;
    const Variant dispatch = Variant::FromDispatch(object);
    // Half-way floats round to even: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2 and Cy(4.5) gives 4,
    // while Date 10.75 gives 11; Dispatch, a null Unknown, Null and Empty all read as 0.
    const std::vector<std::pair<Variant, int32_t>> cases = {
        {Variant::FromSmallint(-5), -5},
        {7, 7},
        {Variant::FromError(-2147467259), -2147467259},
        {Variant::FromByte(250), 250},
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {Variant::FromSingle(1.5f), 2},
        {Cy(4.5), 4},
        {Variant::FromDate(10.75), 11},
        {"2,5", 2},          // the first ',' is the decimal point
        {"3,5", 4},
        {"1.5", 2},          // '.' still reads
        {" -7,49 ", -7},
        {"1e3", 1000},
        {Variant::FromString("12"), 12},
        {Variant::FromOleStr("13"), 13},
        {true, 1},           // not -1 as in the host conversion
        {false, 0},
        {dispatch, 0},
        {Variant::FromUnknown(nullptr), 0},
        {Variant::Null(), 0},
        {Variant(), 0},      // through the host conversion
        {int64_t(-9), -9},
        {Variant::FromWord(65535), 65535},
    };
    for (const auto& [value, expected] : cases) {
        // The trace names both the value and its kind, so a failing row can be told apart from
        // others with the same text.
        SCOPED_TRACE(value.DumpText().toStdString() + " " + VarTypeName(value.Type()).toStdString());
        EXPECT_EQ(VarToInteger(value), expected);
        // Every row must give the same number from VarToObjectHandle as from VarToInteger.
        EXPECT_EQ(VarToObjectHandle(value), expected);
    }
}

TEST(VariantEngineConversions, IntegerFailures)
{
    try {
        VarToInteger("abc");
        ADD_FAILURE() << "no exception";
    } catch (const EConvertError& e) {
        // Text that is no number raises EConvertError with this exact message.
        EXPECT_EQ(e.Message(), "'abc' is not a valid floating point value");
    }
    // A second comma, empty text, magnitudes above 2147483647 (1e10, 3e9, 2^40) all fail, and NaN
    // raises EInvalidOp rather than an overflow.
    EXPECT_THROW(VarToInteger("1,2,3"), EConvertError);
    EXPECT_THROW(VarToInteger(""), EConvertError);
    EXPECT_THROW(VarToInteger(1e10), EVariantOverflowError);
    EXPECT_THROW(VarToInteger("3e9"), EVariantOverflowError);
    EXPECT_THROW(VarToInteger(int64_t(1) << 40), EVariantOverflowError);
    EXPECT_THROW(VarToInteger(std::nan("")), EInvalidOp);
}

TEST(VariantEngineConversions, FloatOfEachKind)
{
    // Text reads with ',' as the decimal point, True gives 1.0 under the engine rule, and 2^53 =
    // 9007199254740992 converts exactly.
    const std::vector<std::pair<Variant, double>> cases = {
        {Variant::FromSmallint(-3), -3.0},
        {7, 7.0},
        {Variant::FromSingle(0.5f), 0.5},
        {2.25, 2.25},
        {Cy(1.2345), 1.2345},
        {Variant::FromDate(3.5), 3.5},
        {Variant::FromError(4), 4.0},
        {Variant::FromByte(8), 8.0},
        {"1,25", 1.25},
        {"-0.5", -0.5},
        {true, 1.0},
        {false, 0.0},
        {Variant::Null(), 0.0},
        {Variant::FromUnknown(nullptr), 0.0},
        {Variant(), 0.0},
        {int64_t(1) << 53, 9007199254740992.0},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value.DumpText().toStdString());
        EXPECT_DOUBLE_EQ(VarToFloat(value), expected);
    }
    EXPECT_THROW(VarToFloat("x"), EConvertError);
}

TEST(VariantEngineConversions, CharacterCodes)
{
    struct Case {
        Variant value;
        uint8_t code;
        uint16_t wideCode;
    };
    // The 8-bit code keeps the low 8 bits and the wide code the low 16: 321 = 0x141 gives 65 and
    // 321, and -1 gives 255 and 65535; floats round first, so 65.6 gives 66 and 70000.4 becomes
    // 70000 before masking; text gives the code of its first character, and empty text gives 0.
    const std::vector<Case> cases = {
        {65, 65, 65},
        {321, 65, 321},                       // low 8 bits; the wide code keeps 16
        {-1, 255, 65535},
        {0x10041, 0x41, 0x41},
        {65.6, 66, 66},
        {66.5, 66, 66},                       // ties to even
        {70000.4, uint8_t(70000 & 0xFF), uint16_t(70000 & 0xFFFF)},
        {-1.0, 255, 65535},
        {1e20, 0, 0},                         // 1e20 is a multiple of 2^16
        {Cy(97), 97, 97},
        {"Abc", 'A', 'A'},
        {"", 0, 0},
        {QString(QChar(0x20AC)), 0x80, 0x20AC}, // the euro sign has an 8-bit code
        {QString(QChar(0x03A9)), '?', 0x03A9},  // omega has none
        {QString(QChar(0x00E9)), 0xE9, 0xE9},
        {true, 1, 1},
        {false, 0, 0},
        {Variant::Null(), 0, 0},
        {Variant(), 0, 0},
        {Variant::FromUnknown(nullptr), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.DumpText().toStdString());
        EXPECT_EQ(VarToCharCode(c.value), c.code);
        EXPECT_EQ(VarToWideCharCode(c.value), c.wideCode);
    }
    // NaN and infinity have no whole number to mask, so both raise EInvalidOp.
    EXPECT_THROW(VarToCharCode(std::nan("")), EInvalidOp);
    EXPECT_THROW(VarToWideCharCode(HUGE_VAL), EInvalidOp);
}
