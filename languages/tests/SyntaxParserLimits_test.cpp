// Input that would break a naive recursive matcher: deep nesting, left
// recursion and repetitions whose body can match without consuming input.

#include "host/rtl/Exceptions.h"
#include "languages/SyntaxParser.h"
#include "languages/tests/SyntaxParserTestSupport.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::DescribeChildren;

class NestedParentheses : public ::testing::Test {
protected:
    void SetUp() override { parser.SetGrammarText(QStringLiteral("<s>:<e> \n<e>:{\"(\" <e> \")\"|#}")); }

    static QString Nested(int depth, bool closed)
    {
        return QString(depth, u'(') + u'1' + (closed ? QString(depth, u')') : QString());
    }

    TluSyntaxParser parser;
};

TEST_F(NestedParentheses, HundredThousandOpeningParenthesesFailCleanly)
{
    parser.SetInputText(QString(100000, u'('));
    try {
        parser.Parse();
        FAIL() << "no error";
    } catch (const EParserError& error) {
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral("Input nested too deeply: more than 100000 nested rules")))
            << error.Message().toStdString();
    }
    EXPECT_FALSE(parser.Parsing());
    // The parser recovers: a sound input parses right after.
    parser.SetInputText(Nested(3, true));
    EXPECT_EQ(parser.Parse().State, msComplete);
}

TEST_F(NestedParentheses, DeepButBoundedNestingParsesAndWalks)
{
    const int depth = 20000;
    parser.SetInputText(Nested(depth, true));
    const TParseResult result = parser.Parse();
    ASSERT_EQ(result.State, msComplete);

    int entered = 0;
    int deepestStart = 0;
    parser.NoTerminals()[1].OnEnter = [&](TNoTerminalNode* node) {
        ++entered;
        deepestStart = node->StartPos();
    };
    EXPECT_TRUE(parser.WalkTree());
    EXPECT_EQ(entered, depth + 1);
    EXPECT_EQ(deepestStart, depth + 1);  // the innermost <e> starts at the digit
    parser.Clear();                      // freeing a deep tree needs no recursion either
}

TEST_F(NestedParentheses, UnclosedNestingWithinTheLimitIsASyntaxError)
{
    const int depth = 20000;
    parser.SetInputText(Nested(depth, false));
    const TParseResult result = parser.Parse();
    EXPECT_EQ(result.State, msMismatch);
    // The innermost ")" was still needed when the input ended (the blanks of
    // the grammar took the final line break).
    EXPECT_EQ(result.FarthestPosition, depth + 4);
    EXPECT_EQ(result.FarthestState, msIncomplete);
}

TEST_F(NestedParentheses, LimitIsCountedInNestedRuleReferences)
{
    parser.SetMaxNestingDepth(50);
    parser.SetInputText(Nested(49, true));  // 50 nested <e>
    EXPECT_EQ(parser.Parse().State, msComplete);
    parser.SetInputText(Nested(50, true));
    EXPECT_THROW(parser.Parse(), EParserError);
}

TEST(SyntaxParserLimits, LeftRecursionEndsInAParserError)
{
    TluSyntaxParser parser;
    parser.SetGrammarText(QStringLiteral("<s>:<list> \n<list>:{<list>,#|#}"));
    parser.SetInputText(QStringLiteral("1,2"));
    EXPECT_THROW(parser.Parse(), EParserError);
}

struct EmptyIterationCase {
    const char* name;
    const char* grammar;
    const char* input;
    int state;
    int endPosition;
    const char* tree;
};

void PrintTo(const EmptyIterationCase& c, std::ostream* out)
{
    *out << c.name;
}

class EmptyIterations : public ::testing::TestWithParam<EmptyIterationCase> {};

// A repetition stops at the first iteration that consumes nothing, keeping
// what that iteration matched.
TEST_P(EmptyIterations, StopTheRepetition)
{
    const EmptyIterationCase& c = GetParam();
    TluSyntaxParser parser;
    parser.SetGrammarText(QString::fromUtf8(c.grammar));
    parser.SetInputText(QString::fromUtf8(c.input));
    const TParseResult result = parser.Parse();
    EXPECT_EQ(result.State, c.state);
    EXPECT_EQ(result.EndPosition, c.endPosition);
    EXPECT_EQ(DescribeChildren(parser.RootNode()), QString::fromUtf8(c.tree));
}

INSTANTIATE_TEST_SUITE_P(
    SyntaxParser, EmptyIterations,
    ::testing::Values(EmptyIterationCase{"OptionalBody", "<s>:([a]) ", "aab", 3, 3, ""},
                      EmptyIterationCase{"EmptyRule", "<s>:(<nothing>) \n<nothing>:", "x", 3, 1, "nothing\"\""},
                      EmptyIterationCase{"BlankBody", "<s>:( )x ", "  x", 1, 6, ""},
                      EmptyIterationCase{"NestedRepetitionOfOptional", "<s>:(([a]))b ", "ab", 1, 5, ""}),
    [](const ::testing::TestParamInfo<EmptyIterationCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace velmora
