// The matcher's shortcuts (guards that skip alternatives which cannot match
// at the current character, fused loops over single-character tests, marks
// only where nodes can appear) must never change a result. Both script
// grammars parse sound programs and many damaged variants of them, with and
// without shortcuts; state, end, farthest point and tree must agree.

#include "languages/SyntaxParser.h"
#include "languages/tests/SyntaxParserTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace velmora {
namespace {

using testing::DescribeNode;
using testing::LoadBasicGrammar;
using testing::LoadPascalGrammar;

// A sound Pascal program that must parse to completion. It covers all three comment forms, a
// doubled quote, #13#10 character codes and a $ hex number, so the shortcuts are tested on many
// kinds of tokens.
const char* const PascalProgram =
    "program Demo;\n"
    "uses Classes, SysUtils;\n"
    "const Limit = 10;\n"
    "var Total: Integer;\n"
    "function Work(a, b: Integer; var c): Integer;\n"
    "var x, y: Integer;\n"
    "begin\n"
    "  x := a * 3 + b; { a comment }\n"
    "  while x > 0 do\n"
    "  begin\n"
    "    if x mod 2 = 0 then y := y + x div 2 else y := -y - 1.5e3;\n"
    "    x := x - $1F; (* another *)\n"
    "  end;\n"
    "  Result := y + Length('it''s'#13#10); // to the end of the line\n"
    "end;\n"
    "procedure Show(S: string); forward;\n"
    "begin\n"
    "  for Total := 1 to Limit step 2 do Work(Total, [1, 2], Total);\n"
    "  repeat Total := Total - 1 until Total <= 0;\n"
    "  try Show('x') except ShowMessage(E.Message as TObject) end;\n"
    "  case Total of 1, 2: Show('a'); else Show('b') end;\n"
    "  with Form1.Button1 do Caption := 'OK';\n"
    "  if not Done and (a.b.c[1, 2] <> nil) then Exit;\n"
    "end.";

// The Basic counterpart, which must also parse completely. It has both comment styles, block and
// single-line if, select case, try/catch and several statements on one line joined by ':'.
const char* const BasicProgram =
    "uses Classes\n"
    "dim a, b as Integer\n"
    "const Limit = 10\n"
    "function Work(byref x, y as Integer) as Integer\n"
    "  dim i\n"
    "  for i = 1 to Limit step 2\n"
    "    x = x + i * 2\n"
    "  next\n"
    "  if x > 3 then\n"
    "    y = 0x1F\n"
    "  elseif x = 2 then\n"
    "    y = 1\n"
    "  else\n"
    "    y = 2\n"
    "  end if\n"
    "  if x then y = 3 else y = 4\n"
    "  do while y < 10\n"
    "    y = y + 1\n"
    "  loop\n"
    "  select case y\n"
    "    case 1, 2\n"
    "      x = \"it\"\"s\"\n"
    "    case else\n"
    "      x = new TList()\n"
    "  end select\n"
    "  try\n"
    "    Work = x & y\n"
    "  catch\n"
    "    exit function\n"
    "  end try\n"
    "  return x\n"
    "end function\n"
    "sub Main\n"
    "  ' a comment\n"
    "  REM another\n"
    "  Work(a, b) : Work(b, a)\n"
    "end sub\n"
    "Main";

// One parse's result together with a text dump of its tree, so that two runs can be compared field
// by field.
struct Outcome {
    TParseResult result;
    QString tree;
};

// Builds a new parser on every call, so nothing from an earlier run carries over. The shortcut
// setting is applied after the grammar is loaded and before the input is set.
Outcome ParseWith(void (*load)(TluSyntaxParser&), const QString& source, bool shortcuts, bool handlers)
{
    TluSyntaxParser parser;
    load(parser);
    parser.SetMatchShortcuts(shortcuts);
    if (handlers) {
        // A node handler turns the shortcuts over rule references off; a
        // comment handler makes every compound element remember children.
        parser.OnNewNode = [](TluSyntaxParser&, TNoTerminalNode*) {};
        parser.OnComment = [](TluSyntaxParser&, int, int) {};
    }
    parser.SetInputText(source);
    Outcome outcome;
    outcome.result = parser.Parse();
    // The tree is described straight after Parse, while RootNode still holds the tree of this run.
    outcome.tree = DescribeNode(parser.RootNode());
    return outcome;
}

// The reference run uses shortcuts and no handlers. Each of the other runs must agree with it on
// every reported field and on the tree.
void ExpectSameOutcome(void (*load)(TluSyntaxParser&), const QString& source)
{
    const Outcome fast = ParseWith(load, source, true, false);
    // Once plain, once with shortcuts but with handlers that restrict them.
    for (const bool handlers : {false, true}) {
        // The shortcut flag is tied to handlers. The false pass switches shortcuts off completely,
        // and the true pass leaves them on while the handlers hold back some of them.
        const Outcome other = ParseWith(load, source, /*shortcuts=*/handlers, handlers);
        SCOPED_TRACE(handlers ? "with handlers" : "without shortcuts");
        // ASSERT stops at the first field that differs. The damaged source is printed so the case
        // can be run again by hand.
        ASSERT_EQ(fast.result.State, other.result.State) << source.toStdString();
        ASSERT_EQ(fast.result.EndPosition, other.result.EndPosition) << source.toStdString();
        ASSERT_EQ(fast.result.FarthestRule, other.result.FarthestRule) << source.toStdString();
        ASSERT_EQ(fast.result.FarthestPosition, other.result.FarthestPosition) << source.toStdString();
        ASSERT_EQ(fast.result.FarthestState, other.result.FarthestState) << source.toStdString();
        ASSERT_EQ(fast.tree, other.tree) << source.toStdString();
    }
}

// Damages a program with a few random edits: characters deleted, inserted
// or a piece repeated elsewhere.
QString Damage(const QString& source, std::mt19937& random)
{
    // Inserted characters: letters, digits, blanks, line breaks and punctuation, including braces,
    // quotes, stars and slashes. An insertion can therefore split a token or open a comment or
    // string.
    static const QString alphabet = QStringLiteral("abeginfdxy0123456789 \n\t();:=.,'\"{}*/+-<>[]$#&_^~%");
    QString text = source;
    // Makes one to three edits, since random() % 3 gives 0 to 2.
    const int edits = 1 + int(random() % 3);
    // The loop stops if the text becomes empty, because random() % text.size() would then divide
    // by zero.
    for (int e = 0; e < edits && !text.isEmpty(); ++e) {
        const int at = int(random() % text.size());
        switch (random() % 3) {
        case 0:
            // Deletes one to four characters; QString::remove cuts at the end of the string if
            // fewer are left.
            text.remove(at, 1 + int(random() % 4));
            break;
        case 1:
            text.insert(at, alphabet[int(random() % alphabet.size())]);
            break;
        default: {
            const int from = int(random() % text.size());
            // Copies up to 12 characters from another random place into the text; mid returns a
            // shorter piece near the end.
            text.insert(at, text.mid(from, 1 + int(random() % 12)));
            break;
        }
        }
    }
    return text;
}

// One language under test: a display name, the function that loads its grammar, and a sound
// program in that language.
struct Language {
    const char* name;
    void (*load)(TluSyntaxParser&);
    const char* program;
};

void PrintTo(const Language& language, std::ostream* out)
{
    *out << language.name;
}

class ShortcutEquivalence : public ::testing::TestWithParam<Language> {};

TEST_P(ShortcutEquivalence, SoundProgramParses)
{
    const Language& language = GetParam();
    const Outcome outcome = ParseWith(language.load, QString::fromUtf8(language.program), true, false);
    // The farthest position is printed so a failing sound program shows where matching stopped.
    EXPECT_EQ(outcome.result.State, msComplete) << "farthest " << outcome.result.FarthestPosition;
    ExpectSameOutcome(language.load, QString::fromUtf8(language.program));
}

TEST_P(ShortcutEquivalence, DamagedProgramsGiveTheSameOutcome)
{
    const Language& language = GetParam();
    // A fixed seed makes the 300 damaged variants the same on every run, so a failure can be
    // reproduced.
    std::mt19937 random(20240611);
    const QString program = QString::fromUtf8(language.program);
    for (int i = 0; i < 300; ++i) {
        ExpectSameOutcome(language.load, Damage(program, random));
        // An ASSERT in ExpectSameOutcome returns only from that helper. This check ends the loop
        // at the first difference instead of reporting up to 300 of them.
        if (HasFatalFailure()) {
            return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SyntaxParser, ShortcutEquivalence,
                         ::testing::Values(Language{"Pascal", LoadPascalGrammar, PascalProgram},
                                           Language{"Basic", LoadBasicGrammar, BasicProgram}),
                         [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.name); });

} // namespace
} // namespace velmora
