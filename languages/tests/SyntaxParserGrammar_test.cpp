// Loading a grammar: rule lines, the R flag, compiled bodies, rule lookup,
// and the faults of a grammar, which are reported when matching reaches them.

#include "host/rtl/Exceptions.h"
#include "languages/SyntaxParser.h"
#include "languages/tests/SyntaxParserTestSupport.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(SyntaxParserGrammar, LinesBecomeRulesByIndex)
{
    TluSyntaxParser parser;
    // Each line is "<name>flags:body". Whatever stands between ">" and ":" is flag text. Duplicate
    // names and a line without ':' still each become a rule at their position.
    parser.SetGrammar({QStringLiteral("<Assign>R:<data_ref> := <expression>"),
                       QStringLiteral("<data_ref>:(@)"),
                       QStringLiteral("<EXPRESSION>xR:\"<x>\" <Missing> {<DATA_REF>|<>}"),
                       QStringLiteral("<data_ref>:duplicate"),
                       QStringLiteral("<no_body>")});
    const TNoTerminals& rules = parser.NoTerminals();
    ASSERT_EQ(rules.Count(), 5);

    EXPECT_EQ(rules[0].Name(), QStringLiteral("Assign"));
    EXPECT_EQ(rules[0].Body(), QStringLiteral("<data_ref> := <expression>"));
    // References are replaced by rule indices: data_ref is rule 1 and expression is rule 2 (the
    // name matches EXPRESSION regardless of case).
    EXPECT_EQ(rules[0].CompiledBody(), QStringLiteral("<1> := <2>"));
    EXPECT_TRUE(rules[0].ReverseChildren);
    EXPECT_FALSE(rules[1].ReverseChildren);
    EXPECT_TRUE(rules[2].ReverseChildren);  // any flag text holding R

    // Quoted text is left alone; unknown names get -1; names ignore case.
    EXPECT_EQ(rules[2].CompiledBody(), QStringLiteral("\"<x>\" <-1> {<1>|<-1>}"));
    // A line with no ':' gives a rule with only a name and an empty body.
    EXPECT_EQ(rules[4].Name(), QStringLiteral("no_body"));
    EXPECT_EQ(rules[4].Body(), QString());

    EXPECT_EQ(rules.IndexOf(QStringLiteral("DATA_ref")), 1);  // the first of two rules of that name
    EXPECT_EQ(rules.IndexOf(QStringLiteral("expression")), 2);
    EXPECT_EQ(rules.IndexOf(QStringLiteral("nothing")), -1);
    EXPECT_EQ(rules[3].Index(), 3);
    // An index past the last rule throws EListError rather than reading outside the list.
    EXPECT_THROW(rules[5], EListError);
}

TEST(SyntaxParserGrammar, TextSplitsAtAnyLineBreak)
{
    TluSyntaxParser parser;
    // CR LF, a lone LF and a lone CR each end a line. The final line break adds no empty fifth
    // rule.
    parser.SetGrammarText(QStringLiteral("<a>:x\r\n<b>:y\n<c>:z\r<d>:w\r\n"));
    ASSERT_EQ(parser.NoTerminals().Count(), 4);
    EXPECT_EQ(parser.NoTerminals()[3].Name(), QStringLiteral("d"));
    EXPECT_EQ(parser.Grammar().size(), 4);
}

TEST(SyntaxParserGrammar, InputLinesAreJoinedWithTerminatedCrLf)
{
    TluSyntaxParser parser;
    parser.SetInputText(QStringLiteral("one\ntwo\r\nthree"));
    // Every line, the last one included, is ended with CR LF, while Input() keeps the lines
    // without their breaks.
    EXPECT_EQ(parser.InputText(), QStringLiteral("one\r\ntwo\r\nthree\r\n"));
    EXPECT_EQ(parser.Input(), (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
    parser.SetInput({});
    // An empty line list gives empty text, with no lone CR LF.
    EXPECT_EQ(parser.InputText(), QString());
}

TEST(SyntaxParserGrammar, ReloadingDropsHandlers)
{
    TluSyntaxParser parser;
    parser.SetGrammarText(QStringLiteral("<s>:x"));
    parser.NoTerminals()[0].OnExit = [](TNoTerminalNode*) {};
    // Loading a grammar rebuilds all rules, so handlers must be attached after the last
    // SetGrammarText call.
    parser.SetGrammarText(QStringLiteral("<s>:x"));
    EXPECT_FALSE(parser.NoTerminals()[0].OnExit);
}

TEST(SyntaxParserGrammar, EmptyGrammarMatchesNothing)
{
    TluSyntaxParser parser;
    // With no rules nothing is consumed. Empty input still counts as complete.
    EXPECT_EQ(parser.Parse().State, msComplete);  // empty input
    parser.SetInputText(QStringLiteral("x"));
    const TParseResult result = parser.Parse();
    // For "x", matching stops at position 1 with nothing consumed, and the state is msMatched
    // rather than a mismatch.
    EXPECT_EQ(result.State, msMatched);
    EXPECT_EQ(result.EndPosition, 1);
}

TEST(SyntaxParserGrammar, ManyAlternativesInOneGroup)
{
    QStringList words;
    for (int i = 0; i < 40; ++i) {
        // The arguments pad i to two decimal digits, so 7 gives "k07" and the group holds k00 to
        // k39.
        words.append(QStringLiteral("k%1").arg(i, 2, 10, QLatin1Char('0')));
    }
    TluSyntaxParser parser;
    parser.SetGrammarText(QStringLiteral("<s>:{%1} ").arg(words.join(u'|')));
    // "K39" matches the last alternative; the upper case matches because literals fold a-z.
    parser.SetInputText(QStringLiteral("K39"));
    EXPECT_EQ(parser.Parse().State, msComplete);
}

// One faulty grammar: an input that makes matching reach the fault, and the exact message of the
// EParserError expected.
struct GrammarFault {
    const char* name;
    const char* grammar;
    const char* input;
    const char* message;
};

void PrintTo(const GrammarFault& c, std::ostream* out)
{
    *out << c.name;
}

class GrammarFaults : public ::testing::TestWithParam<GrammarFault> {};

TEST_P(GrammarFaults, RaiseWhenReached)
{
    const GrammarFault& c = GetParam();
    TluSyntaxParser parser;
    parser.SetGrammarText(QString::fromUtf8(c.grammar));  // loading never raises
    parser.SetInputText(QString::fromUtf8(c.input));
    try {
        parser.Parse();
        FAIL() << "no grammar error";
    } catch (const EParserError& error) {
        EXPECT_EQ(error.Message(), QString::fromUtf8(c.message));
    }
    // After the error the parser must no longer report Parsing, so it can be used again.
    EXPECT_FALSE(parser.Parsing());
}

// Each message names the rule whose body holds the fault, as that rule's line spells it ('term',
// not the reference's 'Term').
INSTANTIATE_TEST_SUITE_P(
    SyntaxParser, GrammarFaults,
    ::testing::Values(
        GrammarFault{"OpenLiteral", "<s>:\"abc", "abc", "Incorrect grammar. Literal string not terminated on 's'"},
        GrammarFault{"OpenOptional", "<s>:a[bc", "abc", "Incorrect grammar. Subexpression not terminated on 's'"},
        GrammarFault{"OpenRepetition", "<s>:(a", "a", "Incorrect grammar. Subexpression not terminated on 's'"},
        GrammarFault{"OpenChoice", "<s>:{a|b", "a", "Incorrect grammar. Subexpression not terminated on 's'"},
        GrammarFault{"OpenReference", "<s>:<t", "t", "Incorrect grammar. Subexpression not terminated on 's'"},
        GrammarFault{"EmptyOptional", "<s>:[]", "", "Incorrect grammar. Subexpression is empty on 's'"},
        GrammarFault{"EmptyRepetition", "<s>:()", "", "Incorrect grammar. Subexpression is empty on 's'"},
        GrammarFault{"EmptyChoice", "<s>:{}", "", "Incorrect grammar. Subexpression is empty on 's'"},
        GrammarFault{"FaultNamesItsRule", "<s>:<Term> \n<term>:x[", "x",
                     "Incorrect grammar. Subexpression not terminated on 'term'"},
        // A | inside brackets still splits the brace group around them.
        GrammarFault{"BarInsideBracketsSplitsTheChoice", "<s>:{a [x|y] b}", "a x b",
                     "Incorrect grammar. Subexpression not terminated on 's'"},
        GrammarFault{"UndefinedRule", "<s>:<missing> ", "x",
                     "Incorrect grammar. Undefined rule 'missing' referenced on 's'"},
        GrammarFault{"EmptyRuleName", "<s>:a<> ", "a", "Incorrect grammar. Undefined rule '' referenced on 's'"}),
    [](const ::testing::TestParamInfo<GrammarFault>& info) { return std::string(info.param.name); });

TEST(SyntaxParserGrammar, FaultsThatAreNeverReachedAreHarmless)
{
    TluSyntaxParser parser;
    parser.SetGrammarText(QStringLiteral("<s>:x[] "));
    parser.SetInputText(QStringLiteral("y"));
    EXPECT_EQ(parser.Parse().State, msMismatch);  // x fails before [] is reached

    // The first alternative 'a' matches, so the undefined <missing> is never looked up.
    parser.SetGrammarText(QStringLiteral("<s>:{a|<missing>} "));
    parser.SetInputText(QStringLiteral("a"));
    EXPECT_EQ(parser.Parse().State, msComplete);
}

TEST(SyntaxParserGrammar, HostileBracketNestingIsAGrammarError)
{
    TluSyntaxParser parser;
    const int depth = 100000;
    // 100000 opening brackets around 'a' load without error. The depth check turns them into an
    // EParserError only when Parse reaches them.
    parser.SetGrammarText(QStringLiteral("<s>:") + QString(depth, u'[') + u'a' + QString(depth, u']'));
    parser.SetInputText(QStringLiteral("a"));
    try {
        parser.Parse();
        FAIL() << "no grammar error";
    } catch (const EParserError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Incorrect grammar. Subexpression nested too deeply on 's'"));
    }
}

} // namespace
} // namespace velmora
