// Inputs on which backtracking takes time exponential in their length: a
// word that two alternatives both accept (a statement `tryr` is a call, and
// the keyword `try` followed by the statement `r`), repeated. The parser
// ends such a parse with an error instead of running for hours; sound
// programs of any size stay far below the limit.

#include "host/rtl/Exceptions.h"
#include "languages/SyntaxParser.h"
#include "languages/tests/SyntaxParserTestSupport.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::LoadPascalGrammar;

class Backtracking : public ::testing::Test {
protected:
    void SetUp() override { LoadPascalGrammar(parser); }

    // The parse's state, or the error text when it raised.
    QString Outcome(const QString& source)
    {
        parser.SetInputText(source);
        try {
            return QStringLiteral("state %1").arg(parser.Parse().State);
        } catch (const EParserError& error) {
            return error.Message();
        }
    }

    TluSyntaxParser parser;
};

// The input the fuzzer found (control characters count as blanks), and the
// same pattern made long enough that every added word doubles the work.
TEST_F(Backtracking, AmbiguousRepetitionEndsWithAnError)
{
    const QString found = QString::fromLatin1(
        "BEGIN\nBEGis   tryr S\x11\0w  tryr\0\0\0\0\0\0EGIN\n", 40);
    const struct {
        const char* name;
        QString source;
    } cases[] = {
        {"fuzzer input x 40", QString(found).repeated(40)},
        {"tryr x 60", QStringLiteral("begin\n") + QStringLiteral("tryr ").repeated(60)},
        {"repeatx x 60", QStringLiteral("begin\n") + QStringLiteral("repeatx ").repeated(60)},
    };
    for (const auto& c : cases) {
        const QString outcome = Outcome(c.source);
        EXPECT_TRUE(outcome.startsWith(QStringLiteral("Input too complex to parse: more than ")))
            << c.name << ": " << outcome.toStdString();
        EXPECT_FALSE(parser.Parsing()) << c.name;
    }
    // The parser is usable right after.
    EXPECT_EQ(Outcome(QStringLiteral("x := 1;")), QStringLiteral("state 1"));
}

TEST_F(Backtracking, LargeSoundProgramsStayWithinTheLimit)
{
    const QString routine = QStringLiteral(
        "function Work%1(a, b: Integer): Integer;\n"
        "var x: Integer;\n"
        "begin\n"
        "  x := ((a * 3 + b) div 2) mod 7;\n"
        "  while x > 0 do begin if x mod 2 = 0 then x := x - 2 else x := x - 1; end;\n"
        "  try Result := f(g(h(x, [1, 'two', $FF]))) except Result := -1 end;\n"
        "  case x of 1, 2: Show('a'); else Show('b') end;\n"
        "end;\n");
    QString source;
    for (int i = 0; i < 2000; ++i)
        source += routine.arg(i);
    source += QStringLiteral("begin Work1(1, 2); end.");
    // About 600 KB: a few rule attempts per character.
    EXPECT_EQ(Outcome(source), QStringLiteral("state 1"));
}

} // namespace
} // namespace velmora
