// TluBasicCompiler: the statements that differ from Pascal's: the `Do` loop
// tests, `ElseIf`, `Exit` and `Return`.
//
// `Do While c … Loop` and `While c … End While` compile like the Pascal
// `while`, `Do Until c … Loop` leaves with inJumpIfTrue; `Do … Loop While c`
// and `Do … Loop Until c` compile like `repeat`, jumping back with
// inJumpIfTrue for While and inJumpIfFalse for Until. An `ElseIf` is the
// else branch of its if, holding a nested if with its own number.
#include "languages/BasicCompiler.h"

#include "engine/Script.h"
#include "languages/BasicRules.h"
#include "languages/LanguageScript.h"

namespace velmora {

bool TluBasicCompiler::IsUntilTest(const TNoTerminalNode* test)
{
    const TNoTerminalNode* word = test->Nodes().First();
    return word && word->RuleIndex() == brUntil;
}

void TluBasicCompiler::ExitTestLoopExpr(TNoTerminalNode* node)
{
    EmitJump(IsUntilTest(node) ? inJumpIfTrue : inJumpIfFalse, LabelName("@EndWhile", m_while));
}

void TluBasicCompiler::ExitLoopTestExpr(TNoTerminalNode* node)
{
    CloseRepeat(IsUntilTest(node) ? inJumpIfFalse : inJumpIfTrue);
}

void TluBasicCompiler::EnterElseIf(TNoTerminalNode* node)
{
    EnterElse(node);
    EnterIf(node);
}

void TluBasicCompiler::ExitElseIf(TNoTerminalNode* node)
{
    ExitIf(node);
}

// `Exit Sub` / `Exit Function`: the word must match the kind of the routine
// (the main routine counts as a function).
void TluBasicCompiler::ExitExitSub(TNoTerminalNode* node)
{
    const bool function = node->RuleIndex() == brExitFunction;
    if (m_routineIndex < 0 || function != m_routineIsFunction) {
        Error(QStringLiteral("Invalid EXIT"));
        return;
    }
    EmitJump(inJump, LabelName("@EndSub", m_routineIndex));
}

// `Exit For` inside a For, `Exit Do` inside a Do or While loop: to the
// innermost loop's end, which must be of that kind.
void TluBasicCompiler::ExitExitLoop(TNoTerminalNode* node)
{
    if (node->RuleIndex() == brExitFor && m_loopKind == lkFor)
        EmitJump(inJump, LabelName("@EndFor", m_for));
    else if (node->RuleIndex() == brExitDo && m_loopKind == lkWhile)
        EmitJump(inJump, LabelName("@EndWhile", m_while));
    else if (node->RuleIndex() == brExitDo && m_loopKind == lkRepeat)
        EmitJump(inJump, LabelName("@EndRepeat", m_repeat));
    else
        Error(QStringLiteral("Invalid EXIT"));
}

void TluBasicCompiler::ExitReturn(TNoTerminalNode* node)
{
    if (m_routineIndex < 0) {
        Error(QStringLiteral("Invalid EXIT"));
        return;
    }
    if (ChildOfRule(node, brExpression)) {
        if (!m_routineIsFunction) {
            Error(QStringLiteral("RETURN statement cannot return a value from SUB"));
            return;
        }
        if (TluVariableInfo* result = LookupVariable(m_resultName))
            m_script.EmitStoreVariable(*result, false);
    }
    EmitJump(inJump, LabelName("@EndSub", m_routineIndex));
}

} // namespace velmora
