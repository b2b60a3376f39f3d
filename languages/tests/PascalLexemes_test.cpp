// Token texts and literal values of the Pascal syntax.

#include "languages/PascalLexemes.h"
#include "languages/tests/PascalTestSupport.h"

#include <gtest/gtest.h>

namespace velmora::pascal {
namespace {

// Each case pairs a literal as written in the source with the text it decodes to. Quoted runs use
// a doubled quote to stand for one quote, # codes add single characters, and all parts join in
// order. The cases marked with notes pin what malformed parts give: a code that is invalid or
// missing decodes as ".".
TEST(PascalLexemes, StringLiteralsDecode)
{
    struct Case {
        const char16_t* literal;
        const char16_t* text;
    };
    // For example, "#65#66'c'#67" decodes part by part to A, B, c, C. In "#0065" the leading zeros
    // do not change the code, which is still 65, so it gives "A".
    const Case cases[] = {
        {u"'abc'", u"abc"},
        {u"''", u""},
        {u"'it''s'", u"it's"},
        {u"''''", u"'"},
        {u"'it''s'#13#10", u"it's\r\n"},
        {u"#65#66'c'#67", u"ABcC"},
        {u"#0065", u"A"},
        {u"'a'{note}'b'", u"ab"},        // comments between the parts
        {u"'{kept}'", u"{kept}"},        // but not inside quotes
        {u"#99999999999", u"."},         // not a valid integer
        {u"#70000", u"."},               // no UTF-16 unit
        {u"'x'#", u"x."},                // a # without digits
        {u"'open", u"open"},             // unterminated (the parser refuses it before)
    };
    for (const Case& c : cases) {
        // The literal's own text follows a failure, so the message names the case that broke.
        EXPECT_EQ(DecodeStringLiteral(QStringView(c.literal)), QString::fromUtf16(c.text))
            << QString::fromUtf16(c.literal).toStdString();
    }
}

// Decimal parsing must accept the int32 range exactly, with an optional sign. Both 2147483647 and
// -2147483648 are Ok, and one past either end reports TooLarge instead of wrapping.
TEST(PascalLexemes, IntegersFitThirtyTwoBits)
{
    struct Case {
        const char16_t* text;
        TNumberParse result;
        int32_t value;
    };
    const Case cases[] = {
        {u"0", TNumberParse::Ok, 0},
        {u"2147483647", TNumberParse::Ok, 2147483647},
        {u"-2147483648", TNumberParse::Ok, INT32_MIN},
        {u"+12", TNumberParse::Ok, 12},
        {u"2147483648", TNumberParse::TooLarge, 0},
        {u"-2147483649", TNumberParse::TooLarge, 0},
        {u"99999999999999999999999", TNumberParse::TooLarge, 0},
        {u"", TNumberParse::Invalid, 0},
        {u"-", TNumberParse::Invalid, 0},
        {u"1a", TNumberParse::Invalid, 0},
    };
    for (const Case& c : cases) {
        // value is reset for each case and only checked when the parse reports Ok, so what the
        // parser leaves in it after a failure is not pinned.
        int32_t value = 0;
        EXPECT_EQ(ParseDecimalInteger(QStringView(c.text), value), c.result) << QString::fromUtf16(c.text).toStdString();
        if (c.result == TNumberParse::Ok) {
            EXPECT_EQ(value, c.value);
        }
    }
}

// Hex digits are read as a 32-bit pattern, not as a signed magnitude: "80000000" gives INT32_MIN
// and "FFFFFFFF" gives -1. Only significant digits count toward the eight-digit limit, so ten
// digits with leading zeros still fit, while nine significant digits report TooLarge.
TEST(PascalLexemes, HexDigitsMakeABitPattern)
{
    struct Case {
        const char16_t* digits;
        TNumberParse result;
        int32_t value;
    };
    const Case cases[] = {
        {u"FF", TNumberParse::Ok, 255},
        {u"ff", TNumberParse::Ok, 255},
        {u"7FFFFFFF", TNumberParse::Ok, INT32_MAX},
        {u"80000000", TNumberParse::Ok, INT32_MIN},
        {u"FFFFFFFF", TNumberParse::Ok, -1},
        {u"00000000FF", TNumberParse::Ok, 255}, // leading zeros are no bits
        {u"100000000", TNumberParse::TooLarge, 0},
        {u"", TNumberParse::Invalid, 0},
        {u"G", TNumberParse::Invalid, 0},
    };
    for (const Case& c : cases) {
        int32_t value = 0;
        EXPECT_EQ(ParseHexInteger(QStringView(c.digits), value), c.result) << QString::fromUtf16(c.digits).toStdString();
        if (c.result == TNumberParse::Ok) {
            EXPECT_EQ(value, c.value);
        }
    }
}

// Only '.' separates the fraction, so "1,5" is Invalid. An exponent past the double range, such as
// 1e999, reports TooLarge.
TEST(PascalLexemes, RealsParseWithoutTheLocale)
{
    double value = 0;
    EXPECT_EQ(ParseReal(u"2.5", value), TNumberParse::Ok);
    EXPECT_EQ(value, 2.5);
    EXPECT_EQ(ParseReal(u"-1.5e3", value), TNumberParse::Ok);
    EXPECT_EQ(value, -1500);
    EXPECT_EQ(ParseReal(u"1E-2", value), TNumberParse::Ok);
    // 0.01 has no exact binary form, so this check allows a few ulps of difference, while 2.5 and
    // -1500 are compared exactly.
    EXPECT_DOUBLE_EQ(value, 0.01);
    EXPECT_EQ(ParseReal(u"1e999", value), TNumberParse::TooLarge);
    EXPECT_EQ(ParseReal(u"1,5", value), TNumberParse::Invalid);
}

// TokenText removes brace, (* *) and // comments and blanks wherever they sit in the text. A
// comment inside a word therefore joins its halves: "be{x}gin" becomes "begin".
TEST(PascalLexemes, TokenTextDropsCommentsAndBlanks)
{
    EXPECT_EQ(TokenText(u"be{x}gin"), QStringLiteral("begin"));
    EXPECT_EQ(TokenText(u"count{ the counter } "), QStringLiteral("count"));
    EXPECT_EQ(TokenText(u"x(* a *)y// to the end\r"), QStringLiteral("xy"));
    EXPECT_EQ(TokenText(u"and\t"), QStringLiteral("and"));
    EXPECT_EQ(WordText(u"Plain_9"), QStringLiteral("Plain_9"));
    EXPECT_EQ(WordText(u"x{c}"), QStringLiteral("x"));
}

TEST(PascalLexemes, ReservedWordsIgnoreCase)
{
    // Matching ignores ASCII case. The words "else", "of", "downto", "const" and "uses" are not
    // reserved, and "énd", with a non-ASCII letter, does not match "end".
    for (const char16_t* word : {u"begin", u"END", u"Forward", u"shr", u"step", u"procedure"})
        EXPECT_TRUE(IsReservedWord(word)) << QString::fromUtf16(word).toStdString();
    for (const char16_t* word : {u"else", u"of", u"downto", u"const", u"uses", u"beginning", u"x", u"énd"})
        EXPECT_FALSE(IsReservedWord(word)) << QString::fromUtf16(word).toStdString();
}

TEST(PascalLexemes, EveryReservedWordAndItsNearMisses)
{
    const QStringList reserved = QStringLiteral("begin end var try except finally do if then while for repeat until "
                                                "case with not and or xor div mod shl shr is as procedure function "
                                                "program to step forward")
                                     .split(u' ');
    // Stops the test if a word is added or dropped without the count being updated.
    ASSERT_EQ(reserved.size(), 31);
    for (const QString& word : reserved) {
        SCOPED_TRACE(word.toStdString());
        EXPECT_TRUE(IsReservedWord(word));
        EXPECT_TRUE(IsReservedWord(word.toUpper()));
        EXPECT_TRUE(IsReservedWord(word.left(1).toUpper() + word.mid(1)));
        // Longer, shorter, or one letter different: an identifier.
        EXPECT_FALSE(IsReservedWord(word + u'x'));
        EXPECT_FALSE(IsReservedWord(u'q' + word));
        EXPECT_FALSE(IsReservedWord(word.chopped(1)));
        for (qsizetype i = 0; i < word.size(); ++i) {
            QString changed = word;
            changed[i] = word[i] == u'q' ? u'z' : u'q';
            EXPECT_FALSE(IsReservedWord(changed)) << changed.toStdString();
            // Adding 0x100 keeps the low byte, so a match on only the low 8 bits of each UTF-16
            // unit would wrongly accept the word. For example, 'b' (0x62) becomes U+0162.
            changed[i] = QChar(word[i].unicode() + 0x100);  // the same low byte beyond ASCII
            EXPECT_FALSE(IsReservedWord(changed)) << i;
            changed[i] = u'_';
            EXPECT_FALSE(IsReservedWord(changed)) << changed.toStdString();
        }
    }
}

TEST(PascalLexemes, ReservedTokenAgreesWithTheWordOfTheText)
{
    // Plain words, words with comments or blanks inside and around them,
    // long and short texts, quoted parts.
    const char16_t* texts[] = {u"begin",     u"BEGIN",    u"be{x}gin", u"and\t",      u"x",           u"",
                               u" ",         u"do ",      u"d{}o",     u"procedure", u"procedures",  u"proc(*c*)edure",
                               u"function1", u"_end",     u"end_",     u"e nd",      u"'end'",       u"en//d\r",
                               u"forward",   u"forwards", u"{c}",      u"shr{}",     u"then{ a b }", u"éend"};
    for (const char16_t* text : texts) {
        const QStringView view(text);
        // IsPlainWord chooses the path: a plain word is checked as it is, and any other text first
        // loses its comments and blanks through TokenText.
        const bool expected = IsPlainWord(view) ? IsReservedWord(view) : IsReservedWord(TokenText(view));
        EXPECT_EQ(IsReservedToken(view), expected) << QString::fromUtf16(text).toStdString();
    }
    // Under that rule, "be{x}gin" and "proc(*c*)edure" reduce to reserved words, while
    // "procedures" stays an identifier.
    EXPECT_TRUE(IsReservedToken(u"be{x}gin"));
    EXPECT_TRUE(IsReservedToken(u"proc(*c*)edure"));
    EXPECT_FALSE(IsReservedToken(u"procedures"));
}

// Names compare without regard to case, and NameKey must give equal keys for names that compare
// equal and different keys for different names such as "ab" and "abc".
TEST(PascalLexemes, NamesCompareWithoutRegardToCase)
{
    EXPECT_TRUE(SameName(u"Counter", u"cOUNTER"));
    EXPECT_FALSE(SameName(u"Counter", u"Counters"));
    EXPECT_FALSE(SameName(u"a_1", u"a_2"));
    // For "Größe" against "GRÖSSE", SameName only has to agree with Qt's case-insensitive compare;
    // neither answer is fixed here.
    EXPECT_TRUE(SameName(u"Größe", u"GRÖSSE") == (QStringView(u"Größe").compare(u"GRÖSSE", Qt::CaseInsensitive) == 0));
    EXPECT_TRUE(SameName(u"Ärger", u"ärger"));
    EXPECT_EQ(NameKey(u"MixedCase_1"), NameKey(u"mixedcase_1"));
    EXPECT_EQ(NameKey(u"Ärger"), NameKey(u"äRGER"));
    EXPECT_NE(NameKey(u"ab"), NameKey(u"abc"));
}

} // namespace
} // namespace velmora::pascal
