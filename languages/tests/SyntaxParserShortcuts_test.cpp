// Each shortcut of the matcher against the plain reading of the grammar, on
// small grammars made to reach it: guards that look past blanks and over
// optional parts, bodies of optional parts matched without a frame, runs of
// character tests without a frame, optional character loops, and
// alternatives that are one rule reference. Results, trees, the comments
// reported and the validations asked must all agree, with comments and
// failures placed where the shortcuts have to step aside.

#include "languages/SyntaxParser.h"
#include "languages/tests/SyntaxParserTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

using testing::DescribeNode;

struct ShortcutCase {
    const char* name;
    const char* grammar;
    // A word the rule of this name refuses in OnValidate (none when empty).
    const char* refusingRule;
    const char* refusedWord;
    std::vector<const char*> inputs;
};

void PrintTo(const ShortcutCase& c, std::ostream* out)
{
    *out << c.name;
}

struct ParseRun {
    TParseResult result;
    QString tree;
    QStringList events;  // comments reported and validations asked, in order
};

ParseRun Parse(const ShortcutCase& c, const QString& input, bool shortcuts, bool nodeHandler)
{
    TluSyntaxParser parser;
    parser.SetGrammarText(QString::fromUtf8(c.grammar));
    testing::UsePascalComments(parser);
    parser.SetMatchShortcuts(shortcuts);
    ParseRun run;
    parser.OnComment = [&run](TluSyntaxParser&, int start, int end) {
        run.events.append(QStringLiteral("comment %1-%2").arg(start).arg(end));
    };
    if (nodeHandler) {
        parser.OnNewNode = [](TluSyntaxParser&, TNoTerminalNode*) {};
    }
    if (*c.refusingRule) {
        const int rule = parser.NoTerminals().IndexOf(QString::fromUtf8(c.refusingRule));
        EXPECT_GE(rule, 0);
        const QString refused = QString::fromUtf8(c.refusedWord);
        parser.NoTerminals()[rule].OnValidate = [&run, refused](TNoTerminalNode* node) {
            run.events.append(QStringLiteral("validate %1 %2").arg(node->StartPos()).arg(node->Text()));
            return node->Text().trimmed().compare(refused, Qt::CaseInsensitive) != 0;
        };
    }
    parser.SetInputText(input);
    run.result = parser.Parse();
    run.tree = DescribeNode(parser.RootNode());
    return run;
}

class MatcherShortcuts : public ::testing::TestWithParam<ShortcutCase> {};

TEST_P(MatcherShortcuts, AgreeWithThePlainReading)
{
    const ShortcutCase& c = GetParam();
    int complete = 0;
    for (const char* text : c.inputs) {
        const QString input = QString::fromUtf8(text);
        SCOPED_TRACE(text);
        for (const bool nodeHandler : {false, true}) {
            SCOPED_TRACE(nodeHandler ? "with a node handler" : "without a node handler");
            const ParseRun plain = Parse(c, input, false, nodeHandler);
            const ParseRun fast = Parse(c, input, true, nodeHandler);
            EXPECT_EQ(fast.result.State, plain.result.State);
            EXPECT_EQ(fast.result.EndPosition, plain.result.EndPosition);
            EXPECT_EQ(fast.result.FarthestRule, plain.result.FarthestRule);
            EXPECT_EQ(fast.result.FarthestPosition, plain.result.FarthestPosition);
            EXPECT_EQ(fast.result.FarthestState, plain.result.FarthestState);
            EXPECT_EQ(fast.tree, plain.tree);
            EXPECT_EQ(fast.events, plain.events);
            complete += plain.result.State == msComplete ? 1 : 0;
        }
    }
    // Every table mixes inputs that parse with inputs that do not.
    EXPECT_GT(complete, 0);
    EXPECT_LT(complete, int(c.inputs.size()) * 2);
}

INSTANTIATE_TEST_SUITE_P(
    SyntaxParser, MatcherShortcuts,
    ::testing::Values(
        // A blank run before the element that decides: `[( <b>)]`, `[ ;]`.
        ShortcutCase{"BlankRunGuards",
                     "<s>:<a>[( <b>)][ ;] \n<a>:(@)\n<b>:{x|y}",
                     "",
                     "",
                     {"aa x y;", "aa", "aa {c} x", "aa{c}x", "aa ", "aa  ;", "aa (*c*) ;", "aa x {c}", "aa\r\n\r\nx",
                      "", "aa q", "aa x // c\r\n;", "aa (x", "aa {open", "aa x y ;;"}},
        // Optional parts before the element that must match: `[<u>]{...}`.
        ShortcutCase{"OptionalPrefixes",
                     "<s>:([<u>][<v>]{<n>|\"(\" <s> \")\"} )\n<u>:{-|+}\n<v>:not~\n<n>:(#)",
                     "",
                     "",
                     {"-1 +2 (3) ((4))", "-", "-(", "x", "1 {c} -2", "not 1", "not(1)", "nota", "{c}-1", "- -1", "(1",
                      "1 )", "+{c}1"}},
        // Bodies of optional parts only, and bodies of character tests only.
        ShortcutCase{"OptionalBodiesAndCharacterRuns",
                     "<top>:<s> \n<s>:<w><args><idx><none>[.<s>]\n<w>:{@|_}[({@|#|_})]\n"
                     "<args>:[ \"(\" [<s>[(, <s>)]]\")\"]\n"
                     "<idx>:[( \"[\" <s>\"]\")]\n<none>:",
                     "",
                     "",
                     {"a", "a(b)", "a (b, c)[d].e", "a{c}(b)", "a(", "a[", "a.", "a(b,)", "a [b] [c]", "a(*c*)[b]", "a1_b",
                      "_", "1a", "a //c\r\n(b)", "a(b {c} , c)", "a[b"}},
        // Alternatives that are one rule reference, refused by validation.
        ShortcutCase{"SingleReferenceAlternatives",
                     "<s>:({<k>|<w>|<n>|<g>} )\n<k>:{if|then}~\n<w>:(@)\n<n>:(#)\n<g>:\"(\" <s> \")\"",
                     "w",
                     "else",
                     {"if a then 1", "else", "ifx", "a else 2", "(a b) 3", "( else )", "if{c}a", "1 (", "then",
                      "{c}else", "a(*c*)b"}},
        // A reference refused at the very end of the input, after its body
        // matched everything: only the alternative's end records the failure.
        ShortcutCase{"ReferenceRefusedAtTheEnd",
                     "<s>:({<n>|<w>})\n<w>:(@) \n<n>:(#) ",
                     "w",
                     "else",
                     {"a else", "else", "1 a", "a 1 else", "a"}},
        // The Pascal grammar with comments where words and blanks meet.
        ShortcutCase{"PascalStatements",
                     PascalSyntaxGrammar,
                     "id",
                     "end",
                     {"x := a{c}(b);", "if (*c*)x then y := 1 // z\r\n;", "begin x := f(a, b[1]).c end.",
                      "begin end := 1 end.", "x := -(1 + 2) * 3 div 4;", "while x > 0 do{c} x := x - 1;",
                      "y := 'a''b' #13 {c};", "z := [1, 2", "for i := 1 to 2 step 1 do ;", "x:={c}y"}}),
    [](const ::testing::TestParamInfo<ShortcutCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace velmora
