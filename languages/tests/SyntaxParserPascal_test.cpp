// The Pascal grammar text on the parser: whole programs, the identifier
// check, and where a syntax error is reported.

#include "languages/PascalGrammar.h"
#include "languages/SyntaxParser.h"
#include "languages/tests/SyntaxParserTestSupport.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::LoadPascalGrammar;

// Fixture that gives each test a fresh parser with the Pascal grammar already loaded. Parse sets
// the input and runs the parser, so the tree and the parser's state are still there for later
// calls such as WalkTree.
class PascalGrammar : public ::testing::Test {
protected:
    void SetUp() override { LoadPascalGrammar(parser); }

    TParseResult Parse(const QString& source)
    {
        parser.SetInputText(source);
        return parser.Parse();
    }

    TluSyntaxParser parser;
};

TEST_F(PascalGrammar, LoadsSeventyTwoRules)
{
    // The ASSERT ends the test when the rule count differs, so the indexed reads of rules 52 and
    // 71 below stay in range. Other tests rely on these indexes, with 52 being the identifier
    // rule.
    ASSERT_EQ(parser.NoTerminals().Count(), 72);
    EXPECT_EQ(parser.NoTerminals()[0].Name(), QStringLiteral("program"));
    EXPECT_EQ(parser.NoTerminals()[52].Name(), QStringLiteral("id"));
    EXPECT_EQ(parser.NoTerminals()[71].Name(), QStringLiteral("as_class"));
    // Streaming the index makes a failure name the rule that lost its R flag.
    for (int rule : {4, 5, 35}) {
        EXPECT_TRUE(parser.NoTerminals()[rule].ReverseChildren) << rule;
    }
}

// One table row: the case name used in test names and printouts, the Pascal source, and whether
// the parse is expected to end in msComplete.
struct PascalCase {
    const char* name;
    const char* source;
    bool accepted;
};

// Lets gtest print a case as its name instead of dumping the struct's bytes.
void PrintTo(const PascalCase& c, std::ostream* out)
{
    *out << c.name;
}

class PascalPrograms : public PascalGrammar, public ::testing::WithParamInterface<PascalCase> {};

TEST_P(PascalPrograms, ParseAsExpected)
{
    const PascalCase& c = GetParam();
    const TParseResult result = Parse(QString::fromUtf8(c.source));
    // Only msComplete counts as accepted, and every other state counts as rejected. The state
    // number and farthest position are printed so a failure shows where the parser stopped.
    EXPECT_EQ(result.State == msComplete, c.accepted)
        << "state " << int(result.State) << ", farthest " << result.FarthestPosition;
}

// The keyword pair shows the identifier check at work: "a.end" is accepted as a member after a
// dot, but "end := 1" is refused. The name generator turns each case name into the test name, so
// names stay unique and usable as identifiers.
INSTANTIATE_TEST_SUITE_P(
    SyntaxParser, PascalPrograms,
    ::testing::Values(
        PascalCase{"FullProgram",
                   "program Demo;\n"
                   "uses Classes, SysUtils;\n"
                   "const Limit = 10;\n"
                   "var Total: Integer;\n"
                   "function Work(a, b: Integer; var c): Integer;\n"
                   "var x, y: Integer;\n"
                   "begin\n"
                   "  x := a * 3 + b; { a comment }\n"
                   "  y := 0;\n"
                   "  while x > 0 do\n"
                   "  begin\n"
                   "    if x mod 2 = 0 then y := y + x div 2 else y := y - 1;\n"
                   "    x := x - 1; (* another *)\n"
                   "  end;\n"
                   "  Result := y + Length('it''s'#13#10); // to the end of the line\n"
                   "end;\n"
                   "procedure Show(S: string); forward;\n"
                   "begin\n"
                   "  for Total := 1 to Limit step 2 do Work(Total, $1F, Total);\n"
                   "  repeat Total := Total - 1 until Total <= 0;\n"
                   "  try Show('x') except ShowMessage(E.Message) end;\n"
                   "  case Total of 1, 2: Show('a'); else Show('b') end;\n"
                   "  with Form1.Button1 do Caption := 'OK';\n"
                   "  if not Done and (a.b.c[1, 2] <> nil) then Exit;\n"
                   "end.",
                   true},
        PascalCase{"StatementsWithoutBlock", "ShowMessage('x');", true},
        PascalCase{"MemberNamedLikeAKeyword", "x := a.end;", true},
        PascalCase{"VariableNamedLikeAKeyword", "end := 1;", false},
        PascalCase{"KeywordsIgnoreCase", "BEGIN X := 1 END.", true},
        PascalCase{"UnterminatedString", "x := 'abc;", false},
        PascalCase{"MissingOperand", "x := 1 +;", false}),
    [](const ::testing::TestParamInfo<PascalCase>& info) { return std::string(info.param.name); });

TEST_F(PascalGrammar, SyntaxErrorIsReportedWhereTheOperandIsMissing)
{
    const QString source = QStringLiteral("begin\n  x := 1 +;\n  y := 2;\nend.");
    const TParseResult result = Parse(source);
    // The ASSERT stops here if the broken source parsed, because the position check would then
    // mean nothing.
    ASSERT_NE(result.State, msComplete);
    // The farthest position, made a 0-based offset, is the offending ';'.
    EXPECT_EQ(result.FarthestPosition - 1, parser.InputText().indexOf(u';'));
}

TEST_F(PascalGrammar, AssignmentTreeWalksExpressionFirst)
{
    ASSERT_EQ(Parse(QStringLiteral("x := y;")).State, msComplete);
    QStringList identifiers;
    // Rule 52 is the identifier rule. Its exit handler is set after Parse because handlers run in
    // WalkTree, not while parsing. The lambda holds identifiers by reference, which works because
    // the walk finishes inside this test.
    parser.NoTerminals()[52].OnExit = [&](TNoTerminalNode* node) { identifiers.append(node->Text()); };
    parser.WalkTree();
    // <assign> carries R: the expression (y) is walked before the target (x).
    EXPECT_EQ(identifiers, (QStringList{QStringLiteral("y"), QStringLiteral("x")}));
}

} // namespace
} // namespace velmora
