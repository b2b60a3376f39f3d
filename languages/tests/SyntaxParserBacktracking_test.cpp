// Inputs on which backtracking takes time exponential in their length. A
// grammar can be written so (the parser then ends the parse with an error
// instead of running for hours), and the Pascal grammar must not be: calls
// whose names begin with `try` or `repeat` once were also read as those
// statements, re-reading everything after them.

#include "host/rtl/Exceptions.h"
#include "languages/SyntaxParser.h"
#include "languages/tests/SyntaxParserTestSupport.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::LoadPascalGrammar;

// The parse's state, or the error text when it raised.
QString Outcome(TluSyntaxParser& parser, const QString& source)
{
    parser.SetInputText(source);
    try {
        return QStringLiteral("state %1").arg(parser.Parse().State);
    } catch (const EParserError& error) {
        return error.Message();
    }
}

// Every level of parentheses is read three times over (once per
// alternative of <e>) when the closing ones are missing: 3^n attempts.
TEST(Backtracking, ExponentialGrammarEndsWithAnError)
{
    TluSyntaxParser parser;
    parser.SetGrammarText(QStringLiteral("<s>:<e> \n<e>:{<p>\"+\"<e>|<p>\"-\"<e>|<p>}\n<p>:{\"(\"<e>\")\"|#}"));
    EXPECT_EQ(Outcome(parser, QStringLiteral("((1+2)-3)")), QStringLiteral("state 1"));

    for (bool shortcuts : {true, false}) {
        parser.SetMatchShortcuts(shortcuts);
        const QString outcome = Outcome(parser, QString(40, u'(') + u'1');
        EXPECT_TRUE(outcome.startsWith(QStringLiteral("Input too complex to parse: more than ")))
            << "shortcuts " << shortcuts << ": " << outcome.toStdString();
        EXPECT_FALSE(parser.Parsing());
        // The parser is usable right after.
        EXPECT_EQ(Outcome(parser, QStringLiteral("(1)")), QStringLiteral("state 1"));
    }
}

class PascalBacktracking : public ::testing::Test {
protected:
    void SetUp() override { LoadPascalGrammar(parser); }
    TluSyntaxParser parser;
};

// Sixty words, each of which the old grammar read two ways (2^60 attempts).
TEST_F(PascalBacktracking, KeywordPrefixedNamesParseInLinearTime)
{
    // The input the fuzzer found (control characters count as blanks).
    const QString found = QString::fromLatin1("BEGIN\nBEGis   tryr S\x11\0w  tryr\0\0\0\0\0\0EGIN\n", 40);
    const struct {
        const char* name;
        QString source;
        const char* outcome;
    } cases[] = {
        {"calls named Try...", "begin\n" + QStringLiteral("  TryLock(1);\n").repeated(60) + "end.", "state 1"},
        {"calls named Repeat...", "begin\n" + QStringLiteral("  RepeatLast;\n").repeated(60) + "end.", "state 1"},
        {"words without separators", "begin\n" + QStringLiteral("tryr ").repeated(60), "state 3"},
        {"fuzzer input", found.repeated(15), "state 3"},
        // The keywords themselves still open their statements.
        {"try and repeat", "try repeat x until y; except end;", "state 1"},
        {"try on a line of its own", "try\n  x\nfinally\n  y\nend;", "state 1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Outcome(parser, c.source), QLatin1String(c.outcome)) << c.name;
}

TEST_F(PascalBacktracking, LargeSoundProgramsStayWithinTheLimit)
{
    const QString routine = QStringLiteral(
        "function Work%1(a, b: Integer): Integer;\n"
        "var x: Integer;\n"
        "begin\n"
        "  x := ((a * 3 + b) div 2) mod 7;\n"
        "  while x > 0 do begin if x mod 2 = 0 then x := x - 2 else x := x - 1; end;\n"
        "  try Result := f(g(h(x, [1, 'two', $FF]))) except Result := -1 end;\n"
        "  repeat TryAgain(x); x := x + 1 until x > 3;\n"
        "  case x of 1, 2: Show('a'); else Show('b') end;\n"
        "end;\n");
    QString source;
    for (int i = 0; i < 2000; ++i)
        source += routine.arg(i);
    source += QStringLiteral("begin Work1(1, 2); end.");
    // About 700 KB: a few rule attempts per character.
    EXPECT_EQ(Outcome(parser, source), QStringLiteral("state 1"));
}

} // namespace
} // namespace velmora
