// The host conversions of a Variant: text, numbers, Boolean, Currency, AsType,
// the dump text, and the value semantics of copying and references.
#include "host/rtl/Exceptions.h"
#include "host/rtl/FormatSettings.h"
#include "host/rtl/Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace velmora;

namespace {

// Builds a Currency Variant from a double through Currency::FromDouble.
Variant Cy(double value)
{
    return Variant(Currency::FromDouble(value));
}

// Counts its own destruction so tests can see the reference count at work.
class TrackedInterface : public IInterface {
public:
    explicit TrackedInterface(bool* destroyed) : m_destroyed(destroyed) {}
    ~TrackedInterface() override { *m_destroyed = true; }

private:
    // Flag owned by the test; the destructor writes through it, so it must outlive the object.
    bool* m_destroyed;
};

// True only for a varDouble holding exactly the expected value, so a result of any other kind
// fails even when numerically equal.
bool SameAs(const Variant& v, double expected)
{
    return v.Type() == varDouble && v.RawDouble() == expected;
}

// One row: a value and the text its ToString must give.
struct TextCase {
    Variant value;
    QString text;
};

} // namespace

TEST(VariantConvert, ToStringOfEachKind)
{
    // Doubles print with at most 15 significant digits, so 0.1 + 0.2 shows "0.3", 1/3 shows
    // fifteen 3s, and 123456789012345 (15 digits) stays plain while 1234567890123456 (16 digits)
    // switches to E notation; Singles use 7 digits, so 16777216 gives 1.677722E7; Date 2.75 is day
    // 2, 1/1/1900, at 0.75 × 24 = 18:00, and a whole date prints no time.
    const std::vector<TextCase> cases = {
        {Variant(), ""},
        {42, "42"},
        {-7, "-7"},
        {int64_t(-9223372036854775807 - 1), "-9223372036854775808"},
        {Variant::FromUInt64(18446744073709551615ull), "18446744073709551615"},
        {Variant::FromSmallint(-3), "-3"},
        {Variant::FromByte(255), "255"},
        {Variant::FromLongWord(4000000000u), "4000000000"},
        {true, "True"},
        {false, "False"},
        {0.1 + 0.2, "0.3"},
        {1.5, "1.5"},
        {-0.5, "-0.5"},
        {100.0, "100"},
        {123.456, "123.456"},
        {1e20, "1E20"},
        {1.5e-5, "1.5E-5"},
        {0.0001, "0.0001"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15"},
        {1.0 / 3.0, "0.333333333333333"},
        {Variant::FromSingle(0.1f), "0.1"},
        {Variant::FromSingle(16777216.0f), "1.677722E7"},
        {Cy(1.5), "1.5"},
        {Cy(-0.0001), "-0.0001"},
        {Variant(Currency{std::numeric_limits<int64_t>::min()}), "-922337203685477.5808"},
        {Cy(12), "12"},
        {"abc", "abc"},
        {Variant::FromString("8-bit"), "8-bit"},
        {Variant::FromOleStr("wide"), "wide"},
        {Variant::FromDate(2.75), "1/1/1900 6:00:00 PM"},
        {Variant::FromDate(36526.0), "1/1/2000"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(VarTypeName(c.value.Type()).toStdString() + " " + c.text.toStdString());
        EXPECT_EQ(c.value.ToString(), c.text);
    }
}

namespace {
// Switches the process-wide settings to a comma decimal separator for one test.
class VariantCommaDecimals : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings are process-wide, so the whole block is saved before the separators change.
        m_saved = FormatSettings();
        FormatSettings().DecimalSeparator = u',';
        FormatSettings().ThousandSeparator = u'.';
    }
    // Restoring the saved block keeps the comma from reaching later tests.
    void TearDown() override { FormatSettings() = m_saved; }

private:
    TFormatSettings m_saved;
};
} // namespace

TEST_F(VariantCommaDecimals, TextConversionsUseTheCurrentDecimalSeparator)
{
    // With ',' as the decimal point, output uses it, "2,5" reads as 2.5 and rounds to 2, "2.5" no
    // longer parses, and comparison and addition read text the same way, giving "10,5" > 10 and
    // the Double 2.5.
    EXPECT_EQ(Variant(1.5).ToString(), "1,5");
    EXPECT_EQ(Variant::FromSingle(0.25f).ToString(), "0,25");
    EXPECT_EQ(Cy(2.75).ToString(), "2,75");
    EXPECT_DOUBLE_EQ(Variant("2,5").ToDouble(), 2.5);
    EXPECT_EQ(Variant("2,5").ToInt(), 2);
    EXPECT_THROW(Variant("2.5").ToDouble(), EVariantTypeCastError);
    EXPECT_TRUE(Variant("10,5") > Variant(10));
    EXPECT_TRUE(SameAs(Variant("1,5") + Variant(1), 2.5));
}

TEST(VariantConvert, ToStringRefusesValuesWithoutText)
{
    bool destroyed = false;
    const Variant dispatch = Variant::FromDispatch(new TrackedInterface(&destroyed));
    // The message names the source kind in parentheses, and an array names its element kind too.
    const std::vector<std::pair<Variant, QString>> cases = {
        {Variant::Null(), "Could not convert variant of type (Null) into type (String)"},
        {dispatch, "Could not convert variant of type (Dispatch) into type (String)"},
        {Variant::ArrayOf({1}), "Could not convert variant of type (Array Variant) into type (String)"},
    };
    for (const auto& [value, message] : cases) {
        try {
            value.ToString();
            ADD_FAILURE() << message.toStdString();
        } catch (const EVariantTypeCastError& e) {
            EXPECT_EQ(e.Message(), message);
        }
    }
}

TEST(VariantConvert, ToIntRoundsHalfToEven)
{
    // Half-way values round to even for Double, Currency and Single, Date 1.75 gives 2, text takes
    // spaces, a '.' decimal and the '$' or "0x" hex prefix ("$FF" is 255), True gives -1, and the
    // last row pair hits the two ends of the Integer range.
    const std::vector<std::pair<Variant, int32_t>> cases = {
        {2.5, 2},          {3.5, 4},          {-2.5, -2},       {-3.5, -4},         {0.5, 0},
        {1.5, 2},          {2.4999, 2},       {2.5001, 3},      {Cy(2.5), 2},       {Cy(3.5), 4},
        {Cy(-2.5), -2},    {Cy(2.5001), 3},   {Variant::FromSingle(2.5f), 2},      {Variant::FromDate(1.75), 2},
        {"12", 12},        {" -12 ", -12},    {"2.5", 2},       {"$FF", 255},       {"0x10", 16},
        {true, -1},        {false, 0},        {Variant(), 0},   {Variant::FromByte(200), 200},
        {int64_t(-5), -5}, {2147483647.0, 2147483647},          {-2147483648.0, -2147483647 - 1},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value.DumpText().toStdString());
        EXPECT_EQ(value.ToInt(), expected);
    }
}

TEST(VariantConvert, NumericConversions)
{
    EXPECT_EQ(Variant(int64_t(1) << 40).ToInt64(), int64_t(1) << 40);
    EXPECT_EQ(Variant("9223372036854775807").ToInt64(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(Variant(4.5).ToInt64(), 4);
    EXPECT_DOUBLE_EQ(Variant("1.25e2").ToDouble(), 125.0);
    EXPECT_DOUBLE_EQ(Variant(" +.5 ").ToDouble(), 0.5);
    EXPECT_DOUBLE_EQ(Variant(Cy(1.2345)).ToDouble(), 1.2345);
    EXPECT_DOUBLE_EQ(Variant(true).ToDouble(), -1.0);
    // Text readings: an exponent, a leading '+' with no whole part, and surrounding spaces are all
    // accepted; True gives -1.0.
    EXPECT_DOUBLE_EQ(Variant("1e-400").ToDouble(), 0.0); // underflow reads as zero
    EXPECT_DOUBLE_EQ(Variant::FromDate(5.25).ToDate(), 5.25);
    EXPECT_DOUBLE_EQ(Variant(7).ToDate(), 7.0);
    // Date text reads as a day count: 1/1/2000 is day 36526, and 6:00 PM adds 0.75; plain number
    // text reads as days too.
    EXPECT_DOUBLE_EQ(Variant("1/1/2000").ToDate(), 36526.0);
    EXPECT_DOUBLE_EQ(Variant("1/1/2000 6:00:00 PM").ToDate(), 36526.75);
    EXPECT_DOUBLE_EQ(Variant("2.5").ToDate(), 2.5);
    EXPECT_EQ(Variant("1/1/2000").AsType(varDate).Type(), varDate);
    EXPECT_THROW(Variant("no date").ToDate(), EVariantTypeCastError);
    // Currency holds four implied decimals as an integer scaled by 10000: 1.23456 rounds to 12346,
    // 3 becomes 30000, and True, read as -1, becomes -10000.
    EXPECT_EQ(Variant(1.23456).ToCurrency(), Currency{12346});
    EXPECT_EQ(Variant(3).ToCurrency(), Currency{30000});
    EXPECT_EQ(Variant("2.5").ToCurrency(), Currency{25000});
    EXPECT_EQ(Variant(true).ToCurrency(), Currency{-10000});
}

TEST(VariantConvert, ToBoolAcceptsWordsAndNumbers)
{
    // Words True and False match in any case and with spaces, numbers count as true when non-zero,
    // including 2^63 as a UInt64.
    const std::vector<std::pair<Variant, bool>> cases = {
        {true, true},  {0, false},        {-3, true},      {0.0, false},   {0.1, true},
        {"True", true}, {"false", false}, {" TRUE ", true}, {"0", false},  {"2", true},
        {Variant(), false}, {Cy(0), false}, {Variant::FromUInt64(1ull << 63), true},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value.DumpText().toStdString());
        EXPECT_EQ(value.ToBool(), expected);
    }
}

TEST(VariantConvert, ConversionFailuresAreTyped)
{
    struct Case {
        const char* name;
        // The action runs inside a try, and exceptionClass is compared with ClassName so the exact
        // class is checked, not just the base caught.
        std::function<void()> action;
        const char* exceptionClass;
        QString message;
    };
    const QString overflow = QStringLiteral("Variant overflow");
    // 1e10 and 2^31 exceed 2147483647, 1e19 exceeds the Int64 maximum of about 9.22e18, the Int64
    // maximum cannot fit once scaled by 10000 for Currency, 1e39 lies beyond the Single maximum of
    // about 3.4e38, and Currency::FromDouble raises EOverflow rather than the Variant overflow.
    const std::vector<Case> cases = {
        {"Null to Integer", [] { Variant::Null().ToInt(); }, "EVariantTypeCastError",
         "Could not convert variant of type (Null) into type (Integer)"},
        {"text to Integer", [] { Variant("12abc").ToInt(); }, "EVariantTypeCastError",
         "Could not convert variant of type (UnicodeString) into type (Integer)"},
        {"empty text to Double", [] { Variant("").ToDouble(); }, "EVariantTypeCastError",
         "Could not convert variant of type (UnicodeString) into type (Double)"},
        {"huge text to Double", [] { Variant("1e400").ToDouble(); }, "EVariantTypeCastError",
         "Could not convert variant of type (UnicodeString) into type (Double)"},
        {"text to Boolean", [] { Variant("yes").ToBool(); }, "EVariantTypeCastError",
         "Could not convert variant of type (UnicodeString) into type (Boolean)"},
        {"1e10 to Integer", [] { Variant(1e10).ToInt(); }, "EVariantOverflowError", overflow},
        {"Int64 to Integer", [] { Variant(int64_t(1) << 31).ToInt(); }, "EVariantOverflowError", overflow},
        {"1e19 to Int64", [] { Variant(1e19).ToInt64(); }, "EVariantOverflowError", overflow},
        {"infinity to Int64", [] { Variant(HUGE_VAL).ToInt64(); }, "EVariantOverflowError", overflow},
        {"big UInt64 to Int64", [] { Variant::FromUInt64(1ull << 63).ToInt64(); }, "EVariantOverflowError",
         overflow},
        {"text too long for Int64", [] { Variant("99999999999999999999").ToInt64(); }, "EVariantOverflowError",
         overflow},
        {"NaN to Integer", [] { Variant(std::nan("")).ToInt(); }, "EInvalidOp", "Invalid floating point operation"},
        {"1e300 to Currency", [] { Variant(1e300).ToCurrency(); }, "EVariantOverflowError", overflow},
        {"Int64 to Currency", [] { Variant(std::numeric_limits<int64_t>::max()).ToCurrency(); },
         "EVariantOverflowError", overflow},
        {"Currency from 1e300", [] { Currency::FromDouble(1e300); }, "EOverflow", "Floating point overflow"},
        {"300 as Byte", [] { Variant(300).AsType(varByte); }, "EVariantOverflowError", overflow},
        {"-1 as Word", [] { Variant(-1).AsType(varWord); }, "EVariantOverflowError", overflow},
        {"1e39 as Single", [] { Variant(1e39).AsType(varSingle); }, "EVariantOverflowError", overflow},
        {"Null as String", [] { Variant::Null().AsType(varUString); }, "EVariantTypeCastError",
         "Could not convert variant of type (Null) into type (UnicodeString)"},
        {"Integer as Dispatch", [] { Variant(1).AsType(varDispatch); }, "EVariantTypeCastError",
         "Could not convert variant of type (Integer) into type (Dispatch)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.action();
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.ClassName(), c.exceptionClass);
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST(VariantConvert, AsTypeConvertsToEveryKind)
{
    struct Case {
        Variant value;
        VarType type;
        QString text;
    };
    // 1.8446744073709552e19 / 2 is 2^63, which fits UInt64 but not Int64; 1 as a Date is
    // 12/31/1899, and -1 as a Boolean is True.
    const std::vector<Case> cases = {
        {"42", varInteger, "42"},
        {"42", varSmallint, "42"},
        {"-42", varShortInt, "-42"},
        {"200", varByte, "200"},
        {65535, varWord, "65535"},
        {4000000000.0, varLongWord, "4000000000"},
        {"123456789012", varInt64, "123456789012"},
        {1.8446744073709552e19 / 2, varUInt64, "9223372036854775808"},
        {3, varDouble, "3"},
        {0.5, varSingle, "0.5"},
        {"1.5", varCurrency, "1.5"},
        {1, varDate, "12/31/1899"},
        {-1, varBoolean, "True"},
        {"False", varBoolean, "False"},
        {12, varUString, "12"},
        {12, varString, "12"},
        {2.5, varOleStr, "2.5"},
        {7, varError, "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.DumpText().toStdString() + " as " + VarTypeName(c.type).toStdString());
        const Variant converted = c.value.AsType(c.type);
        EXPECT_EQ(converted.Type(), c.type);
        EXPECT_EQ(converted.ToString(), c.text);
    }
    // Null and Empty targets replace the value, varVariant leaves the kind as it was, and a
    // reference converts the cell it names.
    EXPECT_TRUE(Variant(5).AsType(varNull).IsNull());
    EXPECT_TRUE(Variant(5).AsType(varEmpty).IsEmpty());
    EXPECT_EQ(Variant(5).AsType(varVariant).Type(), varInteger);
    Variant cell(9);
    EXPECT_EQ(Variant::ByRef(&cell).AsType(varDouble).RawDouble(), 9.0);
}

TEST(VariantConvert, DumpTextUsesTheKindPrefix)
{
    bool destroyed = false;
    // Dump text is the kind name, a colon and the value text, or the bare name for Empty and Null.
    const std::vector<std::pair<Variant, QString>> cases = {
        {5, "Integer:5"},
        {Variant::FromString("ab"), "String:ab"},
        {"ab", "UnicodeString:ab"},
        {Variant::FromOleStr("ab"), "OleStr:ab"},
        {Variant(), "Empty"},
        {Variant::Null(), "Null"},
        {Variant::FromSmallint(-2), "Smallint:-2"},
        {Variant::FromSingle(1.5f), "Single:1.5"},
        {2.5, "Double:2.5"},
        {Cy(3.25), "Currency:3.25"},
        {Variant::FromDate(36526.5), "Date:1/1/2000 12:00:00 PM"},
        {Variant::FromError(7), "Error:7"},
        {true, "Boolean:True"},
        {Variant::FromByte(9), "Byte:9"},
        // Kinds without a row of their own have no dump text.
        {int64_t(5), ""},
        {Variant::FromWord(5), ""},
        {Variant::ArrayOf({1}), ""},
        // The text conversion of an interface fails.
        {Variant::FromDispatch(new TrackedInterface(&destroyed)), "(unknown)"},
        {Variant::FromUnknown(nullptr), "(unknown)"},
    };
    for (const auto& [value, dump] : cases)
        EXPECT_EQ(value.DumpText(), dump) << VarTypeName(value.Type()).toStdString();
    Variant cell(3);
    // A reference has no dump text of its own.
    EXPECT_EQ(Variant::ByRef(&cell).DumpText(), "");
}

TEST(VariantConvert, TextSharesOnCopyAndMovesWithoutCopying)
{
    Variant original(QStringLiteral("shared text"));
    const Variant copy = original;
    // A copy shares the text buffer rather than duplicating it.
    EXPECT_EQ(copy.RawText().constData(), original.RawText().constData());

    // A move hands the same buffer over and leaves the source Empty.
    Variant moved(std::move(original));
    EXPECT_TRUE(original.IsEmpty());
    EXPECT_EQ(moved.RawText().constData(), copy.RawText().constData());

    Variant target(5);
    target = moved;
    EXPECT_EQ(target.ToString(), "shared text");
    target = 3.5;
    EXPECT_EQ(target.Type(), varDouble);
    target = Variant::FromString("x");
    EXPECT_EQ(target.Type(), varString);
    target = target; // self-assignment keeps the value
    EXPECT_EQ(target.ToString(), "x");
}

TEST(VariantConvert, SwapAndClearKeepEveryKindIntact)
{
    Variant a("text");
    Variant b(int64_t(77));
    // Swap exchanges kinds as well as values, swapping with itself changes nothing, and Clear
    // leaves Empty.
    a.Swap(b);
    EXPECT_EQ(a.Type(), varInt64);
    EXPECT_EQ(b.ToString(), "text");
    b.Swap(b);
    EXPECT_EQ(b.ToString(), "text");
    b.Clear();
    EXPECT_TRUE(b.IsEmpty());
}

TEST(VariantConvert, InterfacesAreReferenceCounted)
{
    bool destroyed = false;
    auto* object = new TrackedInterface(&destroyed);
    {
        Variant first = Variant::FromDispatch(object);
        // FromDispatch leaves the count at 1, so the Variant holds the only reference; copies and
        // assignment raise it, a move does not.
        EXPECT_EQ(object->RefCount(), 1);
        {
            Variant second = first;
            Variant third;
            third = second;
            EXPECT_EQ(object->RefCount(), 3);
            Variant moved(std::move(third));
            EXPECT_EQ(object->RefCount(), 3);
        }
        EXPECT_EQ(object->RefCount(), 1);
        // The temporary adds and releases a reference within the statement, so the object survives
        // until first leaves its scope.
        EXPECT_EQ(Variant::FromUnknown(object).RawInterface(), object);
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed);
}

TEST(VariantConvert, ReferencesReadTheCellTheyNameAndNeverLoopForever)
{
    Variant cell("value");
    Variant ref = Variant::ByRef(&cell);
    Variant chain = Variant::ByRef(&ref);
    EXPECT_EQ(ref.Type(), varByRef | varVariant);
    EXPECT_TRUE(ref.IsByRef());
    // Deref goes one step, to ref, while DerefAll follows the chain to the final cell.
    EXPECT_EQ(&chain.Deref(), &ref);
    EXPECT_EQ(&chain.DerefAll(), &cell);
    EXPECT_EQ(chain.ToString(), "value");
    EXPECT_EQ(ref.RefTarget(), &cell);

    // Copying a reference copies the reference, not the value.
    Variant copy = chain;
    cell = 12;
    EXPECT_EQ(copy.ToInt(), 12);

    // A reference to itself reads as Empty instead of hanging.
    Variant loop;
    loop = Variant::ByRef(&loop);
    EXPECT_TRUE(loop.DerefAll().IsEmpty());

    // A null target is refused when the reference is made.
    EXPECT_THROW(Variant::ByRef(nullptr), EVariantInvalidArgError);
}

TEST(VariantConvert, KindPredicates)
{
    // Error counts as numeric while Boolean does not but is ordinal, Date and Currency count as
    // float, and type names join the flag and element kind with a space.
    EXPECT_TRUE(Variant(1).IsNumeric());
    EXPECT_TRUE(Variant::FromError(1).IsNumeric());
    EXPECT_FALSE(Variant(true).IsNumeric());
    EXPECT_FALSE(Variant("1").IsNumeric());
    EXPECT_TRUE(Variant(true).IsOrdinal());
    EXPECT_FALSE(Variant(1.0).IsOrdinal());
    EXPECT_TRUE(Variant::FromDate(1).IsFloat());
    EXPECT_TRUE(Cy(1).IsFloat());
    EXPECT_FALSE(Variant(1).IsFloat());
    EXPECT_TRUE(Variant::FromOleStr("").IsText());
    EXPECT_EQ(VarTypeName(varUString), "UnicodeString");
    EXPECT_EQ(VarTypeName(varArray | varInteger), "Array Integer");
    EXPECT_EQ(VarTypeName(varByRef | varVariant), "ByRef Variant");
}
