// Matching semantics of the syntax parser, as one table of cases: grammar,
// input, expected result (state, end position, farthest point) and the tree
// under the root. Input lines are joined with CR LF and each line is
// terminated, so a grammar ends with a blank element to take the last line
// break. Each case also runs without the matcher's shortcuts and with a node
// handler attached (which turns the shortcuts over rule references off): the
// shortcuts must not change any observable result.

#include "languages/SyntaxParser.h"
#include "languages/tests/SyntaxParserTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace velmora {
namespace {

using testing::DescribeChildren;
using testing::UsePascalComments;

struct MatchCase {
    const char* name;
    const char* grammar;  // rules separated by \n
    const char* input;    // lines separated by \n
    std::function<void(TluSyntaxParser&)> setup;
    int state;
    int endPosition;
    const char* farthestRule;
    int farthestPosition;
    int farthestState;
    const char* tree;  // the root's children
};

void PrintTo(const MatchCase& c, std::ostream* out)
{
    *out << c.name;
}

// An OnValidate handler for the rule that accepts only the given word (without regard to case).
std::function<void(TluSyntaxParser&)> AcceptOnly(const char* rule, const char* word)
{
    return [rule, word](TluSyntaxParser& parser) {
        TNoTerminal& target = parser.NoTerminals()[parser.NoTerminals().IndexOf(QString::fromUtf8(rule))];
        target.OnValidate = [word](TNoTerminalNode* node) {
            return node->Text().compare(QString::fromUtf8(word), Qt::CaseInsensitive) == 0;
        };
    };
}

const std::vector<MatchCase>& MatchCases()
{
    static const std::vector<MatchCase> cases = {
        // Literals fold a-z to upper case, so keywords ignore case.
        {"KeywordUpper", "<s>:begin ", "BEGIN", nullptr, 1, 8, "s", 0, 0, ""},
        {"KeywordLower", "<s>:begin ", "begin", nullptr, 1, 8, "s", 0, 0, ""},
        {"KeywordMixed", "<s>:begin ", "Begin", nullptr, 1, 8, "s", 0, 0, ""},
        {"KeywordMismatch", "<s>:begin ", "BEGAN", nullptr, 4, 4, "s", 4, 4, ""},

        // @ is _ or an ASCII letter; # a decimal digit.
        {"LetterAcceptsUnderscoreAndAscii", "<s>:<id> \n<id>:(@)", "_aZ", nullptr, 1, 6, "id", 4, 3, "id\"_aZ\""},
        {"LetterRejectsAccentedLetter", "<s>:<id> \n<id>:(@)", "\xC3\xA9", nullptr, 4, 1, "id", 1, 4, ""},
        {"DigitRun", "<s>:(#) ", "0123456789", nullptr, 1, 13, "s", 11, 3, ""},

        // Comments are skipped after every consumed character, even inside a word.
        {"BraceCommentInsideKeyword", "<s>:begin ", "be{x}gin", UsePascalComments, 1, 11, "s", 0, 0, ""},
        {"StarCommentInsideKeyword", "<s>:begin ", "be(*x*)gin", UsePascalComments, 1, 13, "s", 0, 0, ""},
        {"LineCommentAsWhitespace", "<s>:begin end ", "begin // note\nend", UsePascalComments, 1, 21, "s", 0, 0, ""},
        {"AdjacentCommentsWithoutHandler", "<s>:begin ", "be{x}(*y*)gin", UsePascalComments, 1, 16, "s", 0, 0, ""},
        {"OnlyDefinedCommentsAreSkipped", "<s>:begin ", "be(*x*)gin", nullptr, 4, 3, "s", 3, 4, ""},

        // $ reads a quoted literal; a doubled quote does not end it.
        {"QuotedLiteralWithDoubledQuote", "<s>:<str> \n<str>:$", "'it''s'", nullptr, 1, 10, "str", 8, 3,
         "str\"'it''s'\""},
        {"UnterminatedQuotedLiteral", "<s>:<str> \n<str>:$", "'abc", nullptr, 2, 7, "str", 7, 2, ""},

        // Ordered choice: the first alternative that matches is taken.
        {"FirstAlternativeWins", "<s>:{<a>|<ab>}b \n<a>:a\n<ab>:ab", "ab", nullptr, 1, 5, "a", 2, 3, "a\"a\""},
        {"FirstAlternativeWinsLeavingInput", "<s>:{<a>|<ab>} \n<a>:a\n<ab>:ab", "ab", nullptr, 3, 2, "a", 2, 3,
         "a\"a\""},
        {"ValidateRejectionTriesNextAlternative", "<s>:{<keyword>|<name>} \n<keyword>:(@)\n<name>:(@)", "total",
         AcceptOnly("keyword", "begin"), 1, 8, "keyword", 6, 3, "name\"total\""},
        {"ValidateAcceptance", "<s>:{<keyword>|<name>} \n<keyword>:(@)\n<name>:(@)", "Begin",
         AcceptOnly("keyword", "begin"), 1, 8, "keyword", 6, 3, "keyword\"Begin\""},

        // Input left after the start rule fails; the farthest point is reported.
        {"TrailingInputReportsFarthest", "<s>:<word>[ \"=\" <word>] \n<word>:(@)", "abc = 12", nullptr, 3, 5, "word", 7,
         4, "word\"abc\""},

        // Text between double quotes is literal, including < and >.
        {"LessGreaterLiteral", "<s>:<a>\"<>\"<a> \n<a>:(@)", "x<>y", nullptr, 1, 7, "a", 5, 3, "a\"x\" a\"y\""},

        // ~ takes a blank, accepts ( or ; without taking it, refuses the rest.
        {"WordEndLeavesSemicolon", "<s>:do~<rest>\n<rest>:(%)", "do;x", nullptr, 1, 7, "rest", 7, 2,
         "rest\";x\r\n\""},
        {"WordEndRefusesLetter", "<s>:do~<rest>\n<rest>:(%)", "dox", nullptr, 4, 3, "s", 3, 4, ""},

        // &0 .. &9 test character classes; & alone asks the rule's OnTestChar.
        {"CharacterClass", "<s>:(&0) ", "+-+", [](TluSyntaxParser& p) { p.SetCharClass(0, QStringLiteral("+-")); }, 1,
         6, "s", 4, 3, ""},
        {"CharacterClassRefuses", "<s>:(&0) ", "+*", [](TluSyntaxParser& p) { p.SetCharClass(0, QStringLiteral("+-")); },
         3, 2, "s", 2, 3, ""},
        {"TestCharHandler", "<s>:(&) ", "xxy",
         [](TluSyntaxParser& p) {
             p.NoTerminals()[0].OnTestChar = [&p](TNoTerminalNode*, int position) {
                 return p.ParsedText()[position - 1] == u'x';
             };
         },
         3, 3, "s", 3, 3, ""},
        {"TestCharWithoutHandlerFails", "<s>:& ", "x", nullptr, 4, 1, "s", 1, 4, ""},

        // " \" needs a line break in its run of blanks; " ^" must stay on the line.
        {"LineBreakRun", "<s>:a \\b ", "a\nb", nullptr, 1, 7, "s", 0, 0, ""},
        {"LineBreakRunWithoutBreak", "<s>:a \\b ", "a b", nullptr, 4, 3, "s", 3, 4, ""},
        {"SameLineRun", "<s>:a ^b ", "a b", nullptr, 1, 6, "s", 0, 0, ""},
        {"SameLineRunMeetsBreak", "<s>:a ^b ", "a\nb", nullptr, 4, 2, "s", 2, 4, ""},

        // A failed optional removes the nodes it created.
        {"FailedOptionalDropsItsNodes", "<s>:[<a>x]<a>y \n<a>:p", "py", nullptr, 1, 5, "a", 2, 3, "a\"p\""},

        // A failed choice: mismatch; at the common failure position, or at the
        // group's start when the alternatives failed at different positions.
        {"ChoiceFailsAtCommonPosition", "<s>:{ab|ac}", "ad", nullptr, 4, 2, "s", 2, 4, ""},
        {"ChoiceFailsAtGroupStart", "<s>:{ab|x}", "ad", nullptr, 4, 1, "s", 2, 4, ""},
        {"ChoiceIncompleteAtEndOfInput", "<s>:{a|b}", "", nullptr, 2, 1, "s", 1, 2, ""},
    };
    return cases;
}

enum class Mode { Shortcuts, Plain, NodeHandler };

class MatchTable : public ::testing::TestWithParam<MatchCase> {
protected:
    void Check(Mode mode)
    {
        const MatchCase& c = GetParam();
        SCOPED_TRACE(mode == Mode::Shortcuts ? "shortcuts" : mode == Mode::Plain ? "plain" : "node handler");
        TluSyntaxParser parser;
        parser.SetGrammarText(QString::fromUtf8(c.grammar));
        if (c.setup) {
            c.setup(parser);
        }
        int newNodes = 0;
        if (mode == Mode::Plain) {
            parser.SetMatchShortcuts(false);
        } else if (mode == Mode::NodeHandler) {
            parser.OnNewNode = [&newNodes](TluSyntaxParser&, TNoTerminalNode*) { ++newNodes; };
        }
        parser.SetInputText(QString::fromUtf8(c.input));

        const TParseResult result = parser.Parse();

        EXPECT_EQ(result.State, c.state);
        EXPECT_EQ(result.EndPosition, c.endPosition);
        EXPECT_EQ(parser.NoTerminals()[result.FarthestRule].Name(), QString::fromUtf8(c.farthestRule));
        EXPECT_EQ(result.FarthestPosition, c.farthestPosition);
        EXPECT_EQ(result.FarthestState, c.farthestState);
        EXPECT_EQ(DescribeChildren(parser.RootNode()), QString::fromUtf8(c.tree));
        EXPECT_EQ(parser.RootNode()->EndPos(), c.endPosition - 1);
        if (mode == Mode::NodeHandler) {
            // Every node of the tree was announced (failed attempts add more).
            EXPECT_GE(newNodes, QString::fromUtf8(c.tree).count(u'"') / 2);
        }
    }
};

TEST_P(MatchTable, MatchesAsSpecified)
{
    Check(Mode::Shortcuts);
    Check(Mode::Plain);
    Check(Mode::NodeHandler);
}

INSTANTIATE_TEST_SUITE_P(SyntaxParser, MatchTable, ::testing::ValuesIn(MatchCases()),
                         [](const ::testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace velmora
