// The parse tree and its walk: node positions and texts, the node
// collection, handlers run by WalkTree, the R flag and skipping children.

#include "host/rtl/Exceptions.h"
#include "languages/SyntaxParser.h"
#include "languages/tests/SyntaxParserTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace velmora {
namespace {

using testing::DescribeChildren;

// A small arithmetic language: a sum of numbers with + and -.
class Arithmetic : public ::testing::Test {
protected:
    // The enum values are the rule indexes in the order the grammar text defines them.
    enum Rule { Sum = 0, Number = 1, Operator = 2 };

    void SetUp() override
    {
        // A sum is one number followed by zero or more operator-number pairs. The blanks written
        // in the grammar are where blank runs in the input are skipped.
        parser.SetGrammarText(QStringLiteral("<sum>: <number>[( <operator> <number>)] \n"
                                             "<number>:(#)\n"
                                             "<operator>:{+|-}"));
        // Each number's value is stored together with parser.Position() at the moment its node is
        // exited.
        parser.NoTerminals()[Number].OnExit = [this](TNoTerminalNode* node) {
            values.push_back(node->Text().toInt());
            exitPositions.push_back(parser.Position());
        };
        parser.NoTerminals()[Operator].OnExit = [this](TNoTerminalNode* node) { operators.push_back(node->Text()); };
        // The sum's exit comes after its children in the walk, so values and operators are already
        // filled. For "1 + 2+30" the lists are {1,2,30} and {+,+}, folding to 1+2=3 and then
        // 3+30=33. The bound on i+1 keeps the loop from reading past values when the two lists
        // have different lengths.
        parser.NoTerminals()[Sum].OnExit = [this](TNoTerminalNode*) {
            // Operands and operators arrive in walk order; fold them left to right.
            total = values.empty() ? 0 : values[0];
            for (std::size_t i = 0; i < operators.size() && i + 1 < values.size(); ++i) {
                total = operators[i] == u"+" ? total + values[i + 1] : total - values[i + 1];
            }
        };
    }

    // The ASSERT inside this void helper only leaves Run. The calling test keeps going, and its
    // later checks fail on the empty vectors.
    void Run(const QString& source)
    {
        parser.SetInputText(source);
        const TParseResult result = parser.Parse();
        ASSERT_EQ(result.State, msComplete);
        EXPECT_TRUE(parser.WalkTree());
    }

    TluSyntaxParser parser;
    std::vector<int> values;
    std::vector<QString> operators;
    std::vector<int> exitPositions;
    // Stays 0 if the sum's exit handler never runs, and also when no value was collected.
    int total = 0;
};

TEST_F(Arithmetic, WalkEvaluatesThroughExitHandlers)
{
    // In "1 + 2+30", '1' is at offset 0, '2' at 4, and "30" covers 6 to 7. So the exit positions
    // are 0, 4 and 7.
    Run(QStringLiteral("1 + 2+30"));
    EXPECT_EQ(total, 33);
    EXPECT_EQ(values, (std::vector<int>{1, 2, 30}));
    // Position is the 0-based offset of the node's last character on exit.
    EXPECT_EQ(exitPositions, (std::vector<int>{0, 4, 7}));
}

TEST_F(Arithmetic, ReverseFlagWalksChildrenLastFirst)
{
    // Setting the flag at run time is enough to reverse the sum's children. Both operators are
    // "+", so their order cannot be seen here.
    parser.NoTerminals()[Sum].ReverseChildren = true;
    Run(QStringLiteral("1 + 2+30"));
    EXPECT_EQ(values, (std::vector<int>{30, 2, 1}));
    EXPECT_EQ(operators, (std::vector<QString>{QStringLiteral("+"), QStringLiteral("+")}));
}

TEST_F(Arithmetic, ReverseFlagComesFromTheGrammar)
{
    // "R" after a rule name in the grammar text sets ReverseChildren for that rule only. The rule
    // order is unchanged, so Number is still index 1.
    parser.SetGrammarText(QStringLiteral("<sum>R: <number>[( <operator> <number>)] \n<number>:(#)\n<operator>:{+|-}"));
    EXPECT_TRUE(parser.NoTerminals()[Sum].ReverseChildren);
    EXPECT_FALSE(parser.NoTerminals()[Number].ReverseChildren);
    parser.NoTerminals()[Number].OnExit = [this](TNoTerminalNode* node) { values.push_back(node->Text().toInt()); };
    Run(QStringLiteral("4 - 5 - 6"));
    EXPECT_EQ(values, (std::vector<int>{6, 5, 4}));
}

TEST_F(Arithmetic, SkipChildrenKeepsTheWalkOutOfANode)
{
    // Skipping from the sum's OnEnter means no number is ever exited. The sum's exit still folds
    // an empty values list and returns 0.
    parser.NoTerminals()[Sum].OnEnter = [this](TNoTerminalNode*) { parser.SetSkipChildren(true); };
    Run(QStringLiteral("1 + 2"));
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(total, 0);  // the exit handler of the skipped node itself still runs
}

TEST_F(Arithmetic, EnterAndExitSeeStartAndEndOffsets)
{
    std::vector<std::pair<char, int>> seen;
    parser.NoTerminals()[Operator].OnEnter = [&](TNoTerminalNode*) { seen.push_back({'<', parser.Position()}); };
    parser.NoTerminals()[Operator].OnExit = [&](TNoTerminalNode*) { seen.push_back({'>', parser.Position()}); };
    // In "10 -  7", the '-' sits at offset 3. The operator rule has no blanks around it, so the
    // node covers only that one character.
    Run(QStringLiteral("10 -  7"));
    // The operator node starts at offset 3 and, consuming "-", ends there too.
    EXPECT_EQ(seen, (std::vector<std::pair<char, int>>{{'<', 3}, {'>', 3}}));
}

TEST(SyntaxParserTree, NodeSpansIncludeSkippedBlanksAndComments)
{
    TluSyntaxParser parser;
    // The word rule takes its own leading and trailing blanks.
    parser.SetGrammarText(QStringLiteral("<s>:<word><word>\n<word>: (@) "));
    parser.SetInputText(QStringLiteral("ab {c} cd"));
    ASSERT_EQ(parser.Parse().State, msComplete);
    const TNoTerminalNodes& words = parser.RootNode()->Nodes();
    ASSERT_EQ(words.Count(), 2);
    // StartPos and EndPos are 1-based and inclusive: "ab {c} " spans 1 to 7. The second word's
    // text ends in "\r\n", and the root ends at 11, two past the nine input characters. So the
    // parsed text carries a line break at its end.
    EXPECT_EQ(words[0]->StartPos(), 1);
    EXPECT_EQ(words[0]->EndPos(), 7);
    EXPECT_EQ(words[0]->Text(), QStringLiteral("ab {c} "));
    EXPECT_EQ(words[1]->StartPos(), 8);
    EXPECT_EQ(words[1]->Text(), QStringLiteral("cd\r\n"));
    EXPECT_EQ(words[1]->Parent(), parser.RootNode());
    EXPECT_EQ(parser.RootNode()->StartPos(), 1);
    EXPECT_EQ(parser.RootNode()->EndPos(), 11);
}

TEST(SyntaxParserTree, NodeCollectionOperations)
{
    TluSyntaxParser parser;
    // The grammar refers to "<Item>" but defines "<item>", and it still parses. Like
    // FindNode("NUMBER") below, rule names are matched without regard to case.
    parser.SetGrammarText(QStringLiteral("<list>:(<Item> )\n<item>:{<number>|<name>}\n<number>:(#)\n<name>:(@)"));
    parser.SetInputText(QStringLiteral("a 1 b 2 c"));
    ASSERT_EQ(parser.Parse().State, msComplete);
    TNoTerminalNode* root = parser.RootNode();
    EXPECT_EQ(DescribeChildren(root), QStringLiteral("item\"a\"(name\"a\") item\"1\"(number\"1\") item\"b\"(name\"b\") "
                                                     "item\"2\"(number\"2\") item\"c\"(name\"c\")"));

    TNoTerminalNodes& items = root->Nodes();
    // Indexed access in both directions, and node indexes.
    for (int i = items.Count() - 1; i >= 0; --i) {
        EXPECT_EQ(items[i]->Index(), i);
    }
    // An index of Count or -1 is outside the list, and reading it throws EListError.
    EXPECT_THROW(items[items.Count()], EListError);
    EXPECT_THROW(items[-1], EListError);

    // The rules are list 0, item 1, number 2 and name 3. Item "1" has a number child at position 0
    // and no name child, so the second lookup gives -1.
    EXPECT_EQ(items[1]->Nodes().IndexOfRule(2), 0);
    EXPECT_EQ(items[1]->Nodes().IndexOfRule(3), -1);
    EXPECT_EQ(items[1]->Nodes().FindNode(QStringLiteral("NUMBER")), items[1]->Nodes()[0]);
    EXPECT_EQ(items[1]->Nodes().FindNode(QStringLiteral("name")), nullptr);
    EXPECT_EQ(items[1]->Nodes().FindNode(QStringLiteral("no such rule")), nullptr);
    EXPECT_EQ(items[0]->RuleName(), QStringLiteral("item"));

    // Removing item "1" leaves four items, with "b" moved to index 1. Indexes out of range are
    // ignored without an exception.
    items.Delete(1);
    items.Delete(99);  // out of range: ignored
    items.Delete(-1);
    EXPECT_EQ(items.Count(), 4);
    EXPECT_EQ(items[1]->Text(), QStringLiteral("b"));

    // Add appends an unparsed node for rule 3. It is linked to root and the parser, and StartPos
    // -1 with empty text marks that it covers no input.
    TNoTerminalNode* added = items.Add(3);
    EXPECT_EQ(items.Count(), 5);
    EXPECT_EQ(items.Last(), added);
    EXPECT_EQ(added->Parent(), root);
    EXPECT_EQ(added->Parser(), &parser);
    EXPECT_EQ(added->StartPos(), -1);
    EXPECT_EQ(added->Text(), QString());
    EXPECT_EQ(items.IndexOfRule(3), 4);
}

TEST(SyntaxParserTree, ParseAnnouncesEveryNodeItKeeps)
{
    TluSyntaxParser parser;
    parser.SetGrammarText(QStringLiteral("<s>:(<n> )\n<n>:(#)"));
    std::vector<TNoTerminalNode*> announced;
    // StartPos is 1-based, so a value above 0 shows the span was set before the handler ran. The
    // check below only asks that each kept node was announced; nodes announced for failed attempts
    // are not checked.
    parser.OnNewNode = [&](TluSyntaxParser& sender, TNoTerminalNode* node) {
        EXPECT_EQ(&sender, &parser);
        EXPECT_GT(node->StartPos(), 0);  // set before the announcement
        announced.push_back(node);
    };
    parser.SetInputText(QStringLiteral("1 22 333"));
    ASSERT_EQ(parser.Parse().State, msComplete);
    ASSERT_EQ(parser.RootNode()->Nodes().Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(std::find(announced.begin(), announced.end(), parser.RootNode()->Nodes()[i]), announced.end());
    }
}

TEST(SyntaxParserTree, HandlerMayEditTheTreeWhileParsing)
{
    // A validation handler that drops the children of each accepted node;
    // backtracking must still remove exactly the nodes of failed attempts.
    TluSyntaxParser parser;
    // On "12y", <pair>x matches "12" and then fails at 'y', so the parser backtracks and matches
    // <pair>y. The validation of rule 1 (pair) removes its first <d> each time, leaving d"2". A
    // single pair in the result shows the pair from the failed attempt was removed even though its
    // children had been edited.
    parser.SetGrammarText(QStringLiteral("<s>:{<pair>x|<pair>y} \n<pair>:<d><d>\n<d>:#"));
    parser.NoTerminals()[1].OnValidate = [](TNoTerminalNode* node) {
        node->Nodes().Delete(0);
        return true;
    };
    parser.SetInputText(QStringLiteral("12y"));
    ASSERT_EQ(parser.Parse().State, msComplete);
    EXPECT_EQ(DescribeChildren(parser.RootNode()), QStringLiteral("pair\"12\"(d\"2\")"));
}

TEST(SyntaxParserTree, ClearDuringParseIsRefused)
{
    TluSyntaxParser parser;
    parser.SetGrammarText(QStringLiteral("<s>:<a> \n<a>:a"));
    parser.SetInputText(QStringLiteral("a"));
    // Clear called from a handler during Parse throws EParserError. Parsing() being false
    // afterwards shows the parsing flag is reset when that exception passes through Parse.
    parser.OnNewNode = [&](TluSyntaxParser& sender, TNoTerminalNode*) { sender.Clear(); };
    try {
        parser.Parse();
        FAIL() << "Clear inside Parse was accepted";
    } catch (const EParserError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Cannot clear parser when parsing"));
    }
    EXPECT_FALSE(parser.Parsing());

    // The parser is usable again afterwards.
    parser.OnNewNode = nullptr;
    // The earlier input is still set, so Parse works again without SetInputText. Clear then
    // empties the tree and sets Position back to 0.
    EXPECT_EQ(parser.Parse().State, msComplete);
    parser.Clear();
    EXPECT_EQ(parser.RootNode()->Nodes().Count(), 0);
    EXPECT_EQ(parser.Position(), 0);
}

TEST(SyntaxParserTree, ClearAndGrammarChangesDuringTheWalkAreRefused)
{
    TluSyntaxParser parser;
    parser.SetGrammarText(QStringLiteral("<s>:<a> \n<a>:a"));
    parser.SetInputText(QStringLiteral("a"));
    ASSERT_EQ(parser.Parse().State, msComplete);
    // Clear and SetGrammarText are both refused from a walk handler. The checks below confirm that
    // neither refused call destroyed anything.
    parser.NoTerminals()[1].OnEnter = [&](TNoTerminalNode*) { parser.Clear(); };
    EXPECT_THROW(parser.WalkTree(), EParserError);
    parser.NoTerminals()[1].OnEnter = [&](TNoTerminalNode*) { parser.SetGrammarText(QStringLiteral("<x>:x")); };
    EXPECT_THROW(parser.WalkTree(), EParserError);
    // Nothing was torn down: the tree and the rules are intact.
    EXPECT_EQ(DescribeChildren(parser.RootNode()), QStringLiteral("a\"a\""));
    EXPECT_EQ(parser.NoTerminals().Count(), 2);
}

TEST(SyntaxParserTree, GrammarChangeDuringParseIsRefused)
{
    TluSyntaxParser parser;
    parser.SetGrammarText(QStringLiteral("<s>:<a> \n<a>:a"));
    parser.SetInputText(QStringLiteral("a"));
    // Changing the grammar from a validation handler throws out of Parse. Rule 0 is still "s", so
    // the old rules were kept.
    parser.NoTerminals()[1].OnValidate = [&](TNoTerminalNode*) {
        parser.SetGrammarText(QStringLiteral("<x>:x"));
        return true;
    };
    EXPECT_THROW(parser.Parse(), EParserError);
    EXPECT_FALSE(parser.Parsing());
    EXPECT_EQ(parser.NoTerminals()[0].Name(), QStringLiteral("s"));
}

TEST(SyntaxParserTree, NodesReadTheTextThatWasParsed)
{
    TluSyntaxParser parser;
    parser.SetGrammarText(QStringLiteral("<s>:<w> \n<w>:(@)"));
    parser.SetInputText(QStringLiteral("hello"));
    ASSERT_EQ(parser.Parse().State, msComplete);
    // Nodes keep the text of the input that was parsed, not the parser's current input.
    parser.SetInputText(QStringLiteral("changed"));
    EXPECT_EQ(parser.RootNode()->Nodes()[0]->Text(), QStringLiteral("hello"));
}

// The walk with a table of plain handlers visits what the walk with the
// rules' events visits, in the same order, at the same positions, with the
// R flag and SkipChildren honoured; a table shorter than the rules means no
// handler for the rest.
struct WalkRecord {
    // Traces each enter and exit as kind, rule index and position. On entering the chosen rule it
    // asks the parser to skip that node's children, whichever walk calls it.
    WalkRecord(TluSyntaxParser& walked, int skippedRule) : parser(&walked), skipped(skippedRule) {}

    // These static functions take the record as a void* context, which is the plain-function form
    // the handler table stores.
    static void Enter(void* self, TNoTerminalNode* node) { static_cast<WalkRecord*>(self)->Note('<', node); }
    static void Exit(void* self, TNoTerminalNode* node) { static_cast<WalkRecord*>(self)->Note('>', node); }

    void Note(char kind, TNoTerminalNode* node)
    {
        trace.append(QStringLiteral("%1%2@%3 ").arg(QChar(kind)).arg(node->RuleIndex()).arg(parser->Position()));
        if (kind == '<' && node->RuleIndex() == skipped) {
            parser->SetSkipChildren(true);
        }
    }

    TluSyntaxParser* parser;
    int skipped;
    QString trace;
};

TEST(SyntaxParserTree, HandlerTableWalksLikeTheRuleEvents)
{
    TluSyntaxParser parser;
    testing::LoadPascalGrammar(parser);
    parser.SetInputText(QStringLiteral("uses A, B;\n"
                                       "function F(x: Integer): Integer;\n"
                                       "begin Result := x * 2 + G(x, 1) end;\n"
                                       "begin if F(1) > 2 then y := [1, 2] else y := -3 end."));
    ASSERT_EQ(parser.Parse().State, msComplete);
    const int uses = 4;         // walked last to first
    const int expression = 48;  // its children stay unwalked
    // Rules from index 60 up get no event handler and no table slot, so the table's shorter length
    // stands for "no handler" there.
    const int handled = 60;     // rules from here on have no table slot

    WalkRecord byEvents(parser, expression);
    for (int rule = 0; rule < handled; ++rule) {
        // Both lambdas hold byEvents by reference, which is only valid while this test is running.
        parser.NoTerminals()[rule].OnEnter = [&](TNoTerminalNode* node) { WalkRecord::Enter(&byEvents, node); };
        parser.NoTerminals()[rule].OnExit = [&](TNoTerminalNode* node) { WalkRecord::Exit(&byEvents, node); };
    }
    WalkRecord byTable(parser, expression);
    TluSyntaxParser::TWalkHandlers table;
    table.Context = &byTable;
    table.Enter.assign(handled, &WalkRecord::Enter);
    table.Exit.assign(handled, &WalkRecord::Exit);
    // The uses exit is removed in both forms, so a null table slot is checked to match an empty
    // event.
    table.Exit[uses] = nullptr;
    parser.NoTerminals()[uses].OnExit = nullptr;
    EXPECT_TRUE(parser.WalkTree());
    EXPECT_TRUE(parser.WalkTree(table));

    EXPECT_FALSE(byTable.trace.isEmpty());
    // The two traces can only be equal if the table walk fires no rule events; otherwise byEvents
    // would be traced twice.
    EXPECT_EQ(byTable.trace, byEvents.trace);
    // The names of uses come last to first (B at offset 8 before A); the
    // values inside the skipped expressions are never entered.
    EXPECT_TRUE(byTable.trace.startsWith(QStringLiteral("<0@0 <3@0 <4@0 <52@8 >52@8 <52@5 ")));
    EXPECT_TRUE(byTable.trace.contains(QStringLiteral("<48@")));
    EXPECT_FALSE(byTable.trace.contains(QStringLiteral("<29@")));
}

} // namespace
} // namespace velmora
