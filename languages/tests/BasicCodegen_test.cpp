// The instructions the Basic compiler emits where its syntax differs from
// Pascal's: the Do loop tests, the labels of an ElseIf chain, and the global
// area patched with the number of globals.

#include "languages/tests/PascalTestSupport.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::PascalFixture;

// Compiles the statements as the body of Sub T with the locals a, b and x,
// and gives T's instructions between its inPrepare and its inRet, one per
// line. Before T stand the global prepare and the jump to the main block, so
// T's body starts at index 3 (jump targets are instruction indexes).
QString SubBody(PascalFixture& fixture, const QString& statements)
{
    const QStringList code =
        fixture.Code(QStringLiteral("Sub T\nDim a, b, x\n") + statements + QStringLiteral("\nEnd Sub\n"));
    const qsizetype ret = code.indexOf(QStringLiteral("Ret"));
    return ret < 3 ? QStringLiteral("<no body>") : code.mid(3, ret - 3).join(u'\n');
}

struct CodeCase {
    const char* name;
    const char* source;
    const char* body;
};

void PrintTo(const CodeCase& c, std::ostream* out)
{
    *out << c.name;
}

class BasicBodies : public ::testing::TestWithParam<CodeCase> {};

TEST_P(BasicBodies, EmitTheExpectedInstructions)
{
    PascalFixture fixture(slBasic);
    const QString body = SubBody(fixture, QString::fromUtf8(GetParam().source));
    EXPECT_EQ(body, QString::fromUtf8(GetParam().body)) << body.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Basic, BasicBodies,
    ::testing::Values(
        // The exit test of a leading Until leaves when the condition is true.
        CodeCase{"DoUntilLeavesWithJumpIfTrue", "Do Until a\n  x = 1\nLoop",
                 "PushVar a\nJumpIfTrue @7\nStoreVarInteger x=1\nJump @3"},
        CodeCase{"DoWhileLeavesWithJumpIfFalse", "Do While a\n  x = 1\nLoop",
                 "PushVar a\nJumpIfFalse @7\nStoreVarInteger x=1\nJump @3"},
        // A trailing While jumps back while the condition is true, Until while it is false.
        CodeCase{"LoopWhileJumpsBackWithJumpIfTrue", "Do\n  x = 1\nLoop While a",
                 "StoreVarInteger x=1\nPushVar a\nJumpIfTrue @3"},
        CodeCase{"LoopUntilJumpsBackWithJumpIfFalse", "Do\n  x = 1\nLoop Until a",
                 "StoreVarInteger x=1\nPushVar a\nJumpIfFalse @3"},
        // Each ElseIf is the else branch of the if before it: its test follows
        // that if's jump to its end, and both ends meet after the last branch.
        CodeCase{"ElseIfChain", "If a Then\n  x = 1\nElseIf b Then\n  x = 2\nElse\n  x = 3\nEnd If",
                 "PushVar a\nJumpIfFalse @7\nStoreVarInteger x=1\nJump @12\nPushVar b\nJumpIfFalse @11\n"
                 "StoreVarInteger x=2\nJump @12\nStoreVarInteger x=3"},
        // Every name of a list with one initializer gets the value.
        CodeCase{"ListInitializerGivesEveryName", "Dim p, q = b",
                 "PushVar b\nDuplicate\nStoreVar p\nStoreVar q"}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

TEST(BasicCodegen, GlobalAreaCountsTheGlobalsDeclaredBeforeAndAfterRoutines)
{
    PascalFixture fixture(slBasic);
    const QStringList code = fixture.Code(QStringLiteral("Public a, b\nSub S\nEnd Sub\nDim c\n"));
    ASSERT_FALSE(code.isEmpty());
    // `Dim c` after the routines is a statement of the main block: a local.
    EXPECT_EQ(code.first(), QStringLiteral("GlobalPrepare 2"));
    EXPECT_EQ(fixture.script.ScriptInfo().Globals.Count(), 2);
}

} // namespace
} // namespace velmora
