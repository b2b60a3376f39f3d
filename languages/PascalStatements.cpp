// Statements: if, while, repeat, for, case, try and with.
//
// Each construct takes the next number of its kind on entry and names its
// labels with it ("@Else3", "@EndWhile2"); the numbers of the enclosing
// construct (and the loop kind that Break and Continue use) are saved while
// it nests and restored on exit.
#include "engine/Classes.h"
#include "engine/Script.h"
#include "languages/PascalCompiler.h"
#include "languages/PascalLexemes.h"
#include "languages/PascalRules.h"
#include "languages/PascalScript.h"

#include <cmath>
#include <cstring>

namespace velmora {

namespace {

// Writes "prefix" and the number into `text`, which keeps its buffer when it
// holds it alone and it is large enough.
void WriteNumbered(QString& text, const char* prefix, int number)
{
    char digits[12];
    int count = 0;
    uint32_t value = number < 0 ? uint32_t(-int64_t(number)) : uint32_t(number);
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value);
    if (number < 0)
        digits[count++] = '-';
    const qsizetype length = qsizetype(std::strlen(prefix));
    text.resize(length + count);
    QChar* out = text.data();
    for (qsizetype i = 0; i < length; ++i)
        *out++ = QLatin1Char(prefix[i]);
    while (count)
        *out++ = QLatin1Char(digits[--count]);
}

} // namespace

QString TluPascalCompiler::Numbered(const char* prefix, int number) const
{
    QString text;
    WriteNumbered(text, prefix, number);
    return text;
}

const QString& TluPascalCompiler::LabelName(const char* prefix, int number)
{
    // Labels are named by the ten thousand; the label table copies the names
    // it keeps, so one buffer serves every look-up.
    WriteNumbered(m_labelName, prefix, number);
    return m_labelName;
}

void TluPascalCompiler::SaveConstruct(int number)
{
    m_savedConstructs.push_back(TSavedConstruct{number, m_loopKind, m_caseBranchDepth});
}

// Restores the loop kind and branch depth; returns the saved construct number.
int TluPascalCompiler::RestoreConstruct()
{
    if (m_savedConstructs.empty())
        return 0;
    const TSavedConstruct saved = m_savedConstructs.back();
    m_savedConstructs.pop_back();
    m_loopKind = saved.LoopKind;
    m_caseBranchDepth = saved.CaseBranchDepth;
    return saved.Number;
}

TluVariableInfo* TluPascalCompiler::DeclareHiddenLocal(const QString& name)
{
    if (!m_script.CompilingRoutine()) {
        Error(QStringLiteral("Undeclared variable '%1'").arg(name));
        return nullptr;
    }
    return m_script.DeclareVariable(name, -1, -1, false, moNone);
}

// --- if ---

void TluPascalCompiler::EnterIf(TNoTerminalNode*)
{
    SaveConstruct(m_if);
    m_if = ++m_ifCounter;
}

void TluPascalCompiler::EnterThen(TNoTerminalNode* node)
{
    const bool hasElse = ChildOfRule(node->Parent(), prElse) != nullptr;
    EmitJump(inJumpIfFalse, LabelName(hasElse ? "@Else" : "@EndIf", m_if));
}

void TluPascalCompiler::ExitThen(TNoTerminalNode* node)
{
    if (ChildOfRule(node->Parent(), prElse))
        EmitJump(inJump, LabelName("@EndIf", m_if));
}

void TluPascalCompiler::EnterElse(TNoTerminalNode*)
{
    m_script.DefineLabel(LabelName("@Else", m_if));
}

void TluPascalCompiler::ExitIf(TNoTerminalNode*)
{
    m_script.DefineLabel(LabelName("@EndIf", m_if));
    m_if = RestoreConstruct();
}

// --- while ---

void TluPascalCompiler::EnterWhile(TNoTerminalNode*)
{
    SaveConstruct(m_while);
    m_while = ++m_whileCounter;
    m_loopKind = lkWhile;
}

void TluPascalCompiler::EnterWhileControl(TNoTerminalNode*)
{
    m_script.DefineLabel(LabelName("@WhileLoop", m_while));
}

void TluPascalCompiler::ExitWhileControl(TNoTerminalNode*)
{
    EmitJump(inJumpIfFalse, LabelName("@EndWhile", m_while));
}

void TluPascalCompiler::ExitWhile(TNoTerminalNode*)
{
    EmitJump(inJump, LabelName("@WhileLoop", m_while));
    m_script.DefineLabel(LabelName("@EndWhile", m_while));
    m_while = RestoreConstruct();
}

// --- repeat ---

void TluPascalCompiler::EnterRepeat(TNoTerminalNode*)
{
    SaveConstruct(m_repeat);
    m_repeat = ++m_repeatCounter;
    m_loopKind = lkRepeat;
    m_script.DefineLabel(LabelName("@RepeatLoop", m_repeat));
}

void TluPascalCompiler::EnterUntil(TNoTerminalNode*)
{
    m_script.DefineLabel(LabelName("@RepeatTest", m_repeat));
}

void TluPascalCompiler::ExitUntil(TNoTerminalNode*)
{
    EmitJump(inJumpIfFalse, LabelName("@RepeatLoop", m_repeat));
    m_script.DefineLabel(LabelName("@EndRepeat", m_repeat));
    m_repeat = RestoreConstruct();
}

// --- for ---

void TluPascalCompiler::EnterFor(TNoTerminalNode*)
{
    SaveConstruct(m_for);
    m_for = ++m_forCounter;
    m_loopKind = lkFor;
}

void TluPascalCompiler::EmitPushVariable(const TluVariableInfo& variable)
{
    TSimplifiedCode& push = Emit(variable.Global ? inPushGlobalVar : inPushVar);
    push.IntArg = variable.VariableIndex();
    push.Text = variable.VarName;
}

// The loop head: the start and stop values are on the stack. The step is
// read here already, although it follows the head in the source, because its
// sign decides the comparison; the loop's end pushes it.
void TluPascalCompiler::ExitForControl(TNoTerminalNode* node)
{
    TForLoop loop;
    loop.Number = m_for;
    loop.Step = node->RuleIndex() == prForDowntoControl ? -1 : 1;
    if (const TNoTerminalNode* step = ChildOfRule(node->Parent(), prStep)) {
        const QString text = pascal::TokenText(step->TextView());
        if (pascal::ParseReal(text, loop.Step) != pascal::TNumberParse::Ok)
            ErrorAt(QStringLiteral("Floating point constant out of range: %1").arg(text), NodeOffset(step));
    }

    const QString name = PopIdentifier();
    if (TluVariableInfo* stop = DeclareHiddenLocal(Numbered("#ForStop", loop.Number)))
        m_script.EmitStoreVariable(*stop, true);
    m_script.DefineLabel(LabelName("@ForLoop", loop.Number));
    loop.Variable = m_script.FindVariable(name);
    if (loop.Variable) {
        const TluVariableInfo& v = *loop.Variable;
        TSimplifiedCode& store = Emit(v.Global ? inStoreGlobalVar : v.Modifier == moVar ? inStoreVarRef : inStoreVar);
        store.IntArg = v.VariableIndex();
        store.Text = v.VarName;
        EmitPushVariable(v);
    }
    if (TluVariableInfo* stop = LookupVariable(Numbered("#ForStop", loop.Number)))
        EmitPushVariable(*stop);
    Emit(loop.Step >= 0 ? inOperLE : inOperGE);
    EmitJump(inJumpIfFalse, LabelName("@EndFor", loop.Number));
    m_forLoops.push_back(loop);
}

void TluPascalCompiler::ExitFor(TNoTerminalNode*)
{
    if (!m_forLoops.empty()) {
        const TForLoop loop = m_forLoops.back();
        m_forLoops.pop_back();
        m_script.DefineLabel(LabelName("@ForStep", loop.Number));
        const double integral = std::trunc(loop.Step);
        if (integral == loop.Step && std::abs(loop.Step) <= 2147483647.0)
            Emit(inPushInteger).IntArg = int32_t(loop.Step);
        else
            Emit(inPushDouble).SetDoubleArg(loop.Step);
        if (loop.Variable)
            EmitPushVariable(*loop.Variable);
        Emit(inOperAdd);
        EmitJump(inJump, LabelName("@ForLoop", loop.Number));
        m_script.DefineLabel(LabelName("@EndFor", loop.Number));
    }
    m_for = RestoreConstruct();
}

// --- try ---

void TluPascalCompiler::EnterTry(TNoTerminalNode* node)
{
    const bool isFinally = node->Nodes().Count() > 1 && node->Nodes().Items(1)->RuleIndex() == prFinally;
    m_tries.push_back(&Emit(isFinally ? inTryFinally : inTryExcept));
}

void TluPascalCompiler::ExitTryStatements(TNoTerminalNode*)
{
    if (!m_tries.empty())
        m_tries.back()->IntArg = m_script.LastIndex() + 1;
}

void TluPascalCompiler::ExitTryUpshot(TNoTerminalNode*)
{
    if (m_tries.empty())
        return;
    m_tries.back()->IntArg3 = m_script.LastIndex() + 1;
    m_tries.pop_back();
}

// --- case ---

void TluPascalCompiler::EnterCase(TNoTerminalNode*)
{
    SaveConstruct(m_case);
    m_case = ++m_caseCounter;
    m_caseBranchDepth = 0;
}

void TluPascalCompiler::ExitCaseExpr(TNoTerminalNode*)
{
    if (TluVariableInfo* selector = DeclareHiddenLocal(Numbered("#Case", m_case)))
        m_script.EmitStoreVariable(*selector, true);
}

void TluPascalCompiler::EnterCaseBranch(TNoTerminalNode*)
{
    ++m_caseBranchDepth;
    m_script.DefineLabel(Numbered("@Case", m_case) + Numbered("Branch", m_caseBranchDepth));
}

void TluPascalCompiler::ExitCaseBranch(TNoTerminalNode*)
{
    --m_caseBranchDepth;
}

void TluPascalCompiler::ExitCaseTest(TNoTerminalNode* node)
{
    const TluVariableInfo* selector = LookupVariable(Numbered("#Case", m_case));
    if (!selector)
        return;
    // A test followed by another test of the branch jumps to its statement
    // when equal; the last one goes on to the next branch when not equal.
    const TNoTerminalNodes& siblings = node->Parent()->Nodes();
    const int index = node->Index();
    const bool last = index + 1 >= siblings.Count() || siblings.Items(index + 1)->RuleIndex() != prCaseTest;
    const QString casePrefix = Numbered("@Case", m_case);
    if (last)
        m_script.EmitVarTest(selector->VariableIndex(), selector->VarName, 0,
                             casePrefix + Numbered("Branch", m_caseBranchDepth + 1));
    else
        m_script.EmitVarTest(selector->VariableIndex(), selector->VarName, 1,
                             casePrefix + Numbered("Match", m_caseBranchDepth));
}

void TluPascalCompiler::EnterCaseMatch(TNoTerminalNode*)
{
    m_script.DefineLabel(Numbered("@Case", m_case) + Numbered("Match", m_caseBranchDepth));
}

void TluPascalCompiler::ExitCaseMatch(TNoTerminalNode*)
{
    EmitJump(inJump, LabelName("@EndCase", m_case));
}

void TluPascalCompiler::ExitCase(TNoTerminalNode*)
{
    m_script.DefineLabel(LabelName("@EndCase", m_case));
    m_case = RestoreConstruct();
}

// --- with ---

void TluPascalCompiler::ExitWithObj(TNoTerminalNode*)
{
    // The object expression was compiled as a value; its class must be known
    // at compile time, since members inside the block are bound to it. An
    // object refused in an info-only compile keeps its place as no variable.
    if (m_context.Kind == TContextKind::None) {
        Error(QStringLiteral("Object required in \"with\" clause"));
        m_withVariables.push_back(nullptr);
        return;
    }
    if (m_context.Kind == TContextKind::Unknown || !m_context.Class) {
        Error(QStringLiteral("Undefined class in \"with\" clause. \r\nCast the expression to a known class or use "
                             "a variable that was declared with a defined class"));
        m_withVariables.push_back(nullptr);
        return;
    }
    TluClass* entry = m_context.Class;
    TluVariableInfo* variable = DeclareHiddenLocal(Numbered("#With", ++m_withCounter));
    if (variable) {
        variable->SetDeclaredClass(entry);
        m_script.EmitStoreVariable(*variable, true);
    }
    m_withVariables.push_back(variable);
}

void TluPascalCompiler::ExitWith(TNoTerminalNode* node)
{
    int objects = 0;
    for (int i = 0; i < node->Nodes().Count(); ++i) {
        if (node->Nodes().Items(i)->RuleIndex() == prWithObj)
            ++objects;
    }
    const size_t keep = m_withVariables.size() > size_t(objects) ? m_withVariables.size() - size_t(objects) : 0;
    m_withVariables.resize(keep);
}

} // namespace velmora
