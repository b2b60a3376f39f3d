/*
 * Tests the string helpers: ASCII-only against locale-aware case mapping and comparison, trimming
 * of blanks and control characters, quoting and dequoting, identifier checks, replace flags, and
 * 1-based Copy, Delete, Insert and Pos with their clamping of positions. StrUtilsLocaleCompare
 * pins the default QLocale to US English in SetUp and restores the saved one in TearDown, so
 * locale-dependent results do not vary by machine. Table-driven cases print the failing input
 * through SCOPED_TRACE or streamed text.
 */
#include "host/rtl/StrUtils.h"

#include <QLocale>
#include <limits>
#include "host/rtl/tests/QStringPrint.h"

#include <gtest/gtest.h>

using namespace velmora;

// The plain functions map only ASCII letters; the Ansi variants map umlauts too.
TEST(StrUtilsCase, AsciiMappingLeavesOtherLettersAlone)
{
    EXPECT_EQ(UpperCase(QStringLiteral("abc-xyz äöü 1")), QStringLiteral("ABC-XYZ äöü 1"));
    EXPECT_EQ(LowerCase(QStringLiteral("ABC-XYZ ÄÖÜ 1")), QStringLiteral("abc-xyz ÄÖÜ 1"));
    EXPECT_EQ(AnsiUpperCase(QStringLiteral("abc äöü")), QStringLiteral("ABC ÄÖÜ"));
    EXPECT_EQ(AnsiLowerCase(QStringLiteral("ABC ÄÖÜ")), QStringLiteral("abc äöü"));
}

TEST(StrUtilsCompare, OrdinalAndAsciiCaseInsensitive)
{
    // Expected signs for the ordinal comparison and for the ASCII case-folding comparison.
    struct Case {
        const char* a;
        const char* b;
        int str;  // sign of CompareStr
        int text; // sign of CompareText
    };
    // "a" against "B": ordinally 'a' (97) is above 'B' (66), giving 1, but once folded A comes
    // before B, giving -1.
    const Case cases[] = {
        {"abc", "abc", 0, 0}, {"abc", "abd", -1, -1}, {"b", "a", 1, 1},      {"ab", "abc", -1, -1},
        {"abc", "ab", 1, 1},  {"", "", 0, 0},         {"a", "B", 1, -1},     {"ABC", "abc", -1, 0},
        {"Z", "a", -1, 1},    {"a_", "A_", 1, 0},     {"[", "a", -1, 1}, // '[' lies between 'Z' and 'a', so after 'A' once folded
    };
    // Reduces a result to -1, 0 or 1, because CompareStr returns a raw difference.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(sign(CompareStr(c.a, c.b)), c.str);
        EXPECT_EQ(sign(CompareText(c.a, c.b)), c.text);
        EXPECT_EQ(SameText(c.a, c.b), c.text == 0);
    }
    // The ordinal result is the difference of the first differing units.
    EXPECT_EQ(CompareStr("a", "c"), 'a' - 'c');
    // Case-insensitivity stops at ASCII.
    EXPECT_FALSE(SameText(QStringLiteral("ä"), QStringLiteral("Ä")));
}

class StrUtilsLocaleCompare : public ::testing::Test {
protected:
    // Saves the current default locale before replacing it.
    void SetUp() override
    {
        m_saved = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

TEST_F(StrUtilsLocaleCompare, FollowsTheLocaleAndReturnsMinusOneZeroOrOne)
{
    // Ordinal order puts "B" before "a"; the locale's collation does not.
    EXPECT_EQ(AnsiCompareStr("a", "B"), -1);
    EXPECT_EQ(AnsiCompareStr("B", "a"), 1);
    EXPECT_EQ(AnsiCompareStr("same", "same"), 0);
    // The locale tells case apart in the Str variant, while the Text variants ignore it, umlauts
    // included.
    EXPECT_NE(AnsiCompareStr("a", "A"), 0);
    EXPECT_EQ(AnsiCompareText("a", "A"), 0);
    EXPECT_EQ(AnsiCompareText(QStringLiteral("äpfel"), QStringLiteral("ÄPFEL")), 0);
    EXPECT_EQ(AnsiCompareText("apple", "Banana"), -1);
    // Only ß stays the same between the two spellings, and the other letters differ only in case.
    EXPECT_TRUE(AnsiSameText(QStringLiteral("Straße"), QStringLiteral("STRAßE")));
}

TEST(StrUtilsTrim, RemovesBlanksAndControlCharacters)
{
    // Tab, CR, LF, \x01 and \x1f all count as blanks to trim.
    const QString text = QStringLiteral("\t \r\n a b \x01\x1f ");
    EXPECT_EQ(Trim(text), QStringLiteral("a b"));
    // Only leading blanks go; trailing control characters stay.
    EXPECT_EQ(TrimLeft(text), QStringLiteral("a b \x01\x1f "));
    EXPECT_EQ(TrimRight(text), QStringLiteral("\t \r\n a b"));
    // Text made only of blanks trims to an empty QString.
    EXPECT_EQ(Trim(QStringLiteral("   ")), QString());
    // A no-break space is above the blank and stays.
    EXPECT_EQ(Trim(QStringLiteral("\u00A0x\u00A0")), QStringLiteral("\u00A0x\u00A0"));
}

TEST(StrUtilsQuote, QuoteAndDequoteRoundTrip)
{
    // An embedded quote is doubled and the whole text is wrapped in quotes.
    EXPECT_EQ(QuotedStr("it's"), "'it''s'");
    EXPECT_EQ(QuotedStr(""), "''");
    EXPECT_EQ(AnsiQuotedStr("say \"hi\"", u'"'), "\"say \"\"hi\"\"\"");

    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"'it''s'", "it's"},    // doubled quotes collapse
        {"''", ""},             // empty quoted text
        {"plain", "plain"},     // not quoted: unchanged
        {"'open", "'open"},     // no closing quote: unchanged
        {"'ab'cd", "ab"},       // text after the closing quote is dropped
        {"", ""},
    };
    // Each case is dequoted with the single quote as the quote character.
    for (const Case& c : cases)
        EXPECT_EQ(AnsiDequotedStr(c.input, u'\''), QString(c.expected)) << c.input;
    // Dequoting what QuotedStr produced gives back the original, even for text made only of
    // quotes.
    for (const char* original : {"", "a'b", "''''", "x y"})
        EXPECT_EQ(AnsiDequotedStr(QuotedStr(original), u'\''), QString(original));
}

TEST(StrUtilsIdent, LettersDigitsAndUnderscore)
{
    struct Case {
        const char* text;
        bool plain;
        bool dotted;
    };
    // With dots allowed, every part must itself be an identifier, so "a.1b", "a." and "a..b" fail.
    const Case cases[] = {
        {"Button1", true, true},   {"_x", true, true},     {"1abc", false, false}, {"", false, false},
        {"a b", false, false},     {"a.b", false, true},   {"a..b", false, false}, {"a.", false, false},
        {".a", false, false},      {"a.1b", false, false}, {"Form1.Button1.Caption", false, true},
        {"a-b", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidIdent(c.text), c.plain) << c.text;
        EXPECT_EQ(IsValidIdent(c.text, true), c.dotted) << c.text;
    }
    // Letters outside ASCII are not identifier characters.
    EXPECT_FALSE(IsValidIdent(QStringLiteral("näme")));
}

TEST(StrUtilsReplace, FlagsChooseFirstOrAllAndCase)
{
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        TReplaceFlags flags;
        const char* expected;
    };
    // Flags 0 replace only the first case-sensitive match. Matches are found left to right without
    // overlap, so "aaaa" with "aa" gives two replacements.
    const Case cases[] = {
        {"a-b-c", "-", "+", 0, "a+b-c"},
        {"a-b-c", "-", "+", rfReplaceAll, "a+b+c"},
        {"Abc abc ABC", "abc", "x", rfReplaceAll, "Abc x ABC"},
        {"Abc abc ABC", "abc", "x", rfReplaceAll | rfIgnoreCase, "x x x"},
        {"Abc abc", "abc", "x", rfIgnoreCase, "x abc"},
        {"aaa", "a", "aa", rfReplaceAll, "aaaaaa"}, // the replacement is not scanned again
        {"aaaa", "aa", "b", rfReplaceAll, "bb"},
        {"abc", "", "x", rfReplaceAll, "abc"},      // empty pattern: unchanged
        {"abc", "z", "x", rfReplaceAll, "abc"},
        {"abc", "abc", "", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringReplace(c.text, c.from, c.to, c.flags), QString(c.expected)) << c.text << " " << c.from;
}

TEST(StrUtilsSubstring, CopyClampsOutOfRangePositions)
{
    struct Case {
        qsizetype index;
        qsizetype count;
        const char* expected;
    };
    // Positions are 1-based: an index below 1 is treated as 1, a count past the end stops at the
    // end, an index past the end gives empty, and the largest count does not overflow.
    const Case cases[] = {
        {1, 2, "ab"}, {0, 2, "ab"},   {-5, 1, "a"}, {2, 10, "bc"}, {3, 1, "c"},
        {4, 1, ""},   {5, 1, ""},     {1, 0, ""},   {1, -1, ""},   {2, std::numeric_limits<qsizetype>::max(), "bc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Copy(u"abc", c.index, c.count), QString(c.expected)) << c.index << "," << c.count;
}

TEST(StrUtilsSubstring, DeleteAndInsertEditInPlace)
{
    struct DeleteCase {
        qsizetype index;
        qsizetype count;
        const char* expected;
    };
    // Unlike Copy, Delete leaves the text unchanged for an index below 1, an index past the end,
    // or a count of zero or less; a count past the end cuts to the end.
    const DeleteCase deletes[] = {
        {2, 1, "acde"}, {1, 5, ""}, {4, 100, "abc"}, {0, 2, "abcde"}, {6, 1, "abcde"}, {2, 0, "abcde"}, {2, -3, "abcde"},
    };
    for (const DeleteCase& c : deletes) {
        QString text = "abcde";
        Delete(text, c.index, c.count);
        EXPECT_EQ(text, QString(c.expected)) << c.index << "," << c.count;
    }

    struct InsertCase {
        qsizetype index;
        const char* expected;
    };
    // An index of 1 or less inserts at the front; one past the length or more appends.
    const InsertCase inserts[] = {{1, "XYabc"}, {2, "aXYbc"}, {4, "abcXY"}, {99, "abcXY"}, {0, "XYabc"}, {-3, "XYabc"}};
    for (const InsertCase& c : inserts) {
        QString text = "abc";
        Insert("XY", text, c.index);
        EXPECT_EQ(text, QString(c.expected)) << c.index;
    }
}

TEST(StrUtilsSubstring, PosAndStringOfChar)
{
    // Pos returns a 1-based position, or 0 when there is no match, the pattern is empty, or the
    // pattern is longer than the text.
    EXPECT_EQ(Pos(u"b", u"abcb"), 2);
    EXPECT_EQ(Pos(u"cb", u"abcb"), 3);
    EXPECT_EQ(Pos(u"x", u"abc"), 0);
    EXPECT_EQ(Pos(u"", u"abc"), 0);
    EXPECT_EQ(Pos(u"abcd", u"abc"), 0);
    EXPECT_EQ(StringOfChar(u'*', 3), "***");
    EXPECT_EQ(StringOfChar(u'*', 0), "");
    // A negative count gives an empty string.
    EXPECT_EQ(StringOfChar(u'*', -4), "");
}
