// The rule indexes by which each compiler attaches its handlers must name
// the rule of that line of its grammar text: every index is checked against
// the loaded grammar, and the tables must cover every rule.
#include "languages/BasicRules.h"
#include "languages/LanguageSyntax.h"
#include "languages/PascalRules.h"
#include "languages/SyntaxParser.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace velmora {
namespace {

using RuleNames = std::vector<std::pair<int, const char*>>;

// Builds a parser from the language's grammar and checks two counts: the parser's rules against
// language.RuleCount, and the table's length against the same number. It then checks each listed
// index against the rule name found there. A handler table whose constant drifted from its grammar
// line fails here rather than attaching a handler to the wrong rule.
void ExpectRuleNames(const TluLanguageSyntax& language, const RuleNames& names)
{
    // A fresh parser for each call, so the rules of one language never mix with those of another.
    TluSyntaxParser parser;
    SetUpLanguageParser(parser, language);
    // ASSERT ends the test at once. With a wrong rule count, the indexed reads below could leave
    // the range, and Items would then raise EListError "List index out of bounds" instead of
    // reporting a readable mismatch.
    ASSERT_EQ(parser.NoTerminals().Count(), language.RuleCount);
    // The table must have exactly one entry per rule. A table one entry short fails here even when
    // every index it does list is right.
    ASSERT_EQ(int(names.size()), language.RuleCount);
    for (const auto& [index, name] : names) {
        // operator[] goes through Items, so an index outside 0 .. Count() - 1 raises EListError
        // rather than reading past the vector. Lowering the grammar's name makes its
        // capitalisation irrelevant: a rule written "Call_Code" matches "call_code". The expected
        // names must therefore be all lowercase, underscores included.
        EXPECT_EQ(parser.NoTerminals()[index].Name().toLower(), QString::fromLatin1(name)) << "rule " << index;
        // Every rule a rule refers to exists (names compare without regard to case).
        EXPECT_FALSE(parser.NoTerminals()[index].CompiledBody().contains(QStringLiteral("<-1>"))) << name;
    }
}

// Each pr constant must equal the grammar line of the rule it names. For example, prProgram has to
// index the rule called "program", and prCallCode the rule called "call_code".
TEST(LanguageRules, PascalIndexesNameTheirRules)
{
    // The list pairs each constant with its expected name, and its length must equal
    // PascalLanguage().RuleCount.
    ExpectRuleNames(PascalLanguage(), {
        {prProgram, "program"},
        {prGlobalDecl, "globaldecl"},
        {prMain, "main"},
        {prLibraries, "libraries"},
        {prUses, "uses"},
        {prImports, "imports"},
        {prSubroutine, "subroutine"},
        {prCallingConvention, "callingconvention"},
        {prExternal, "external"},
        {prFileName, "filename"},
        {prForward, "forward"},
        {prProcedure, "procedure"},
        {prFunction, "function"},
        {prInputArgs, "inputargs"},
        {prByRef, "byref"},
        {prByVal, "byval"},
        {prConstDecl, "constdecl"},
        {prConstExpr, "constexpr"},
        {prConstName, "constname"},
        {prVarDecl, "vardecl"},
        {prVarList, "varlist"},
        {prVarName, "varname"},
        {prVarType, "vartype"},
        {prStatement, "statement"},
        {prBlock, "block"},
        {prCall, "call"},
        {prCallCode, "call_code"},
        {prCallPtr, "call_ptr"},
        {prCallPtrCode, "call_ptr_code"},
        {prDataVal, "data_val"},
        {prDataValCode, "data_val_code"},
        {prDataRef, "data_ref"},
        {prDataRefCode, "data_ref_code"},
        {prArgList, "arg_list"},
        {prIndexing, "indexing"},
        {prAssign, "assign"},
        {prPushOutput, "push_output"},
        {prFor, "for"},
        {prForControl, "for_control"},
        {prForDowntoControl, "for_downto_control"},
        {prStep, "step"},
        {prWhile, "while"},
        {prWhileControl, "while_control"},
        {prRepeat, "repeat"},
        {prUntil, "until"},
        {prIf, "if"},
        {prThen, "then"},
        {prElse, "else"},
        {prExpression, "expression"},
        {prOperator, "operator"},
        {prUnary, "unary"},
        {prLabel, "label"},
        {prId, "id"},
        {prReal, "real"},
        {prHex, "hex"},
        {prFrac, "frac"},
        {prExp, "exp"},
        {prString, "string"},
        {prVector, "vector"},
        {prTry, "try"},
        {prFinally, "finally"},
        {prExcept, "except"},
        {prTryStatements, "try_statements"},
        {prTryUpshot, "try_upshot"},
        {prCase, "case"},
        {prCaseExpr, "case_expr"},
        {prCaseBranch, "case_branch"},
        {prCaseTest, "case_test"},
        {prCaseMatch, "case_match"},
        {prWith, "with"},
        {prWithObj, "with_obj"},
        {prAsClass, "as_class"},
    });
}

// The same check for the Basic grammar, with its br constants, which differ from Pascal's in count
// and order.
TEST(LanguageRules, BasicIndexesNameTheirRules)
{
    // Basic's grammar has rules that Pascal's lacks, such as "do_loop", "elseif" and the exit
    // rules, so its list is checked against BasicLanguage().RuleCount on its own.
    ExpectRuleNames(BasicLanguage(), {
        {brProgram, "program"},
        {brMain, "main"},
        {brUses, "uses"},
        {brImports, "imports"},
        {brSubroutine, "subroutine"},
        {brFunction, "function"},
        {brSubVisibility, "subvisibility"},
        {brExternal, "external"},
        {brFileName, "filename"},
        {brExternalName, "externalname"},
        {brCallingConvention, "callingconvention"},
        {brInputArgs, "inputargs"},
        {brForward, "forward"},
        {brByRef, "byref"},
        {brByVal, "byval"},
        {brArgType, "argtype"},
        {brVarDecl, "vardecl"},
        {brConstDecl, "constdecl"},
        {brVarList, "varlist"},
        {brGlobalDecl, "globaldecl"},
        {brGlobalVisibility, "globalvisibility"},
        {brStatement, "statement"},
        {brCall, "call"},
        {brCallCode, "call_code"},
        {brDataVal, "data_val"},
        {brDataValCode, "data_val_code"},
        {brDataRef, "data_ref"},
        {brDataRefCode, "data_ref_code"},
        {brNewCall, "new_call"},
        {brNewCallCode, "new_call_code"},
        {brArgList, "arg_list"},
        {brIndexing, "indexing"},
        {brAssign, "assign"},
        {brPushOutput, "push_output"},
        {brFor, "for"},
        {brForControl, "for_control"},
        {brStep, "step"},
        {brDoLoop, "do_loop"},
        {brTestLoop, "test_loop"},
        {brTestLoopExpr, "test_loop_expr"},
        {brLoopTest, "loop_test"},
        {brLoopTestExpr, "loop_test_expr"},
        {brWhile, "while"},
        {brUntil, "until"},
        {brWhileEnd, "whileend"},
        {brWhileEndExpr, "whileend_expr"},
        {brIf, "if"},
        {brThen, "then"},
        {brThenSingle, "then_single"},
        {brElseIf, "elseif"},
        {brElse, "else"},
        {brElseSingle, "else_single"},
        {brExpression, "expression"},
        {brOperator, "operator"},
        {brUnary, "unary"},
        {brLabel, "label"},
        {brId, "id"},
        {brReal, "real"},
        {brHex, "hex"},
        {brFrac, "frac"},
        {brExp, "exp"},
        {brString, "string"},
        {brVector, "vector"},
        {brTry, "try"},
        {brFinally, "finally"},
        {brExcept, "except"},
        {brTryStatements, "try_statements"},
        {brTryUpshot, "try_upshot"},
        {brCase, "case"},
        {brCaseExpr, "case_expr"},
        {brCaseBranch, "case_branch"},
        {brCaseTest, "case_test"},
        {brCaseMatch, "case_match"},
        {brExit, "exit"},
        {brExitSub, "exit_sub"},
        {brExitFunction, "exit_function"},
        {brExitDo, "exit_do"},
        {brExitFor, "exit_for"},
        {brReturn, "return"},
        {brWith, "with"},
        {brWithObj, "with_obj"},
    });
}

} // namespace
} // namespace velmora
