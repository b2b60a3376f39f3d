// Comment definitions and the comment handler.

#include "languages/SyntaxParser.h"
#include "languages/tests/SyntaxParserTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace velmora {
namespace {

using testing::UsePascalComments;

// A new parser starts with one brace comment, no preceded-by limit and the apostrophe as quote
// character, so any test that wants other comments has to clear or replace this default first.
TEST(SyntaxParserComments, NewParserKnowsBraceComments)
{
    TluSyntaxParser parser;
    ASSERT_EQ(parser.Comments().Count(), 1);
    EXPECT_EQ(parser.Comments()[0].Open, QStringLiteral("{"));
    EXPECT_EQ(parser.Comments()[0].Close, QStringLiteral("}"));
    EXPECT_TRUE(parser.Comments()[0].PrecededBy.isEmpty());
    EXPECT_EQ(parser.QuoteChar(), QChar(u'\''));
}

// One table row: a function that sets up the comment definitions on a fresh parser, the grammar
// text, the input text and the state Parse must return.
struct CommentCase {
    const char* name;
    std::function<void(TluSyntaxParser&)> comments;
    const char* grammar;
    const char* input;
    int state;
};

// gtest calls this to print a row in failure output, so only the row's name is shown.
void PrintTo(const CommentCase& c, std::ostream* out)
{
    *out << c.name;
}

// Replaces the default with a single "--" comment that runs to the next "\r". Input lines are
// joined with CR LF, so the comment ends at its line break.
void DashComments(TluSyntaxParser& parser)
{
    parser.Comments().Clear();
    // PrecededBy holds the characters that may stand just before the opening text; here only a
    // blank or a tab.
    parser.Comments().Add(QStringLiteral("--"), QStringLiteral("\r")).PrecededBy = QStringLiteral(" \t");
}

// Unlike DashComments, "rem" has no preceded-by set, so it may start after any character.
void RemarkComments(TluSyntaxParser& parser)
{
    parser.Comments().Clear();
    parser.Comments().Add(QStringLiteral("rem"), QStringLiteral("\r"));
}

class CommentTable : public ::testing::TestWithParam<CommentCase> {};

TEST_P(CommentTable, Matches)
{
    const CommentCase& c = GetParam();
    TluSyntaxParser parser;
    // The comment setup runs before the grammar and the input are set, the same order the other
    // tests use.
    c.comments(parser);
    parser.SetGrammarText(QString::fromUtf8(c.grammar));
    parser.SetInputText(QString::fromUtf8(c.input));
    EXPECT_EQ(parser.Parse().State, c.state);
}

INSTANTIATE_TEST_SUITE_P(
    SyntaxParser, CommentTable,
    ::testing::Values(
        // A preceded-by set limits where a comment may start; the start of input always qualifies.
        CommentCase{"NotACommentAfterALetter", DashComments, "<s>:x--y ", "x--y", msComplete},
        CommentCase{"CommentAfterABlank", DashComments, "<s>:x y ", "x --c\ny", msComplete},
        CommentCase{"CommentAtTheStart", DashComments, "<s>: x ", "--c\nx", msComplete},
        // Opening texts compare after folding a-z, like literals.
        CommentCase{"OpeningTextIgnoresCase", RemarkComments, "<s>:a b ", "a REM c\nb", msComplete},
        // Comments do not nest: the first closing text ends one.
        CommentCase{"NoNesting", UsePascalComments, "<s>:a} ", "a{x{y}}", msComplete},
        // An open comment runs to the end of the input.
        CommentCase{"OpenCommentRunsToTheEnd", UsePascalComments, "<s>:a ", "a{never closed\nreally", msComplete},
        CommentCase{"NoCommentsAtAll", [](TluSyntaxParser& p) { p.Comments().Clear(); }, "<s>:a\"{\"b ", "a{b",
                    msComplete}),
    [](const ::testing::TestParamInfo<CommentCase>& info) { return std::string(info.param.name); });

TEST(SyntaxParserComments, HandlerSeesEachCommentWithItsPositions)
{
    TluSyntaxParser parser;
    // UsePascalComments is expected to define both the brace and the "(*" "*)" forms, because both
    // comments in the input below are reported.
    UsePascalComments(parser);
    parser.SetGrammarText(QStringLiteral("<s>:ab "));
    std::vector<std::pair<int, int>> seen;
    // Positions are 1-based and inclusive of both delimiters. In "a{x}(*yy*)b", "{" is at 2 and
    // "}" at 4, "(*" starts at 5 and "*)" ends at 10. The resume position is always the character
    // just after the comment.
    parser.OnComment = [&](TluSyntaxParser& sender, int start, int end) {
        EXPECT_EQ(&sender, &parser);
        EXPECT_EQ(sender.CommentResumePosition(), end + 1);
        seen.push_back({start, end});
    };
    parser.SetInputText(QStringLiteral("a{x}(*yy*)b"));
    EXPECT_EQ(parser.Parse().State, msComplete);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{2, 4}, {5, 10}}));
}

TEST(SyntaxParserComments, HandlerMayMoveTheResumePosition)
{
    TluSyntaxParser parser;
    // No comment setup here, so the default brace comment is the one in use.
    parser.SetGrammarText(QStringLiteral("<s>:ab "));
    // A directive that makes the parser pass over the three characters after it.
    parser.OnComment = [](TluSyntaxParser& sender, int start, int end) {
        // ParsedText is indexed from 0 and comment positions from 1, so mid starts at start - 1.
        // For "{skip3}", start 2 and end 8 give mid(1, 7).
        if (sender.ParsedText().mid(start - 1, end - start + 1) == QStringLiteral("{skip3}")) {
            // The resume position 9 ('X') becomes 12 ('b'), so "XYZ" is never matched and "<s>:ab
            // " completes.
            sender.SetCommentResumePosition(sender.CommentResumePosition() + 3);
        }
    };
    parser.SetInputText(QStringLiteral("a{skip3}XYZb"));
    EXPECT_EQ(parser.Parse().State, msComplete);
}

TEST(SyntaxParserComments, HandlerCannotSendTheParserBackIntoAComment)
{
    TluSyntaxParser parser;
    parser.SetGrammarText(QStringLiteral("<s>:ab "));
    int calls = 0;
    parser.OnComment = [&calls](TluSyntaxParser& sender, int, int) {
        ++calls;
        // This asks the parser to go back to the first 'a', in front of the comment.
        sender.SetCommentResumePosition(1);
    };
    parser.SetInputText(QStringLiteral("a{x}b"));
    const TParseResult result = parser.Parse();
    // Matching resumes inside the comment ("x}b") instead of skipping it forever.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(result.State, msMismatch);
    // Position 3 is the 'x' just after "{". That is where the grammar wanted 'b', which shows
    // matching went on from there and not from the requested position 1.
    EXPECT_EQ(result.FarthestPosition, 3);
}

} // namespace
} // namespace velmora
