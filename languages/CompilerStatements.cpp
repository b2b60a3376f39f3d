// Statements: if, while, repeat, for, case, try and with.
//
// Each construct takes the next number of its kind on entry and names its
// labels with it ("@Else3", "@EndWhile2"); the numbers of the enclosing
// construct (and the loop kind that Break and Continue use) are saved while
// it nests and restored on exit.
#include "engine/Classes.h"
#include "engine/Script.h"
#include "languages/ScriptCompiler.h"
#include "languages/PascalLexemes.h"
#include "languages/LanguageScript.h"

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

QString TluScriptCompiler::Numbered(const char* prefix, int number) const
{
    QString text;
    WriteNumbered(text, prefix, number);
    return text;
}

const QString& TluScriptCompiler::LabelName(const char* prefix, int number)
{
    // Labels are named by the ten thousand; the label table copies the names
    // it keeps, so one buffer serves every look-up.
    WriteNumbered(m_labelName, prefix, number);
    return m_labelName;
}

void TluScriptCompiler::SaveConstruct(int number)
{
    m_savedConstructs.push_back(TSavedConstruct{number, m_loopKind, m_caseBranchDepth});
}

// Restores the loop kind and branch depth; returns the saved construct number.
int TluScriptCompiler::RestoreConstruct()
{
    if (m_savedConstructs.empty())
        return 0;
    const TSavedConstruct saved = m_savedConstructs.back();
    m_savedConstructs.pop_back();
    m_loopKind = saved.LoopKind;
    m_caseBranchDepth = saved.CaseBranchDepth;
    return saved.Number;
}

TluVariableInfo* TluScriptCompiler::DeclareHiddenLocal(const QString& name)
{
    if (!m_script.CompilingRoutine()) {
        Error(QStringLiteral("Undeclared variable '%1'").arg(name));
        return nullptr;
    }
    return m_script.DeclareVariable(name, -1, -1, false, moNone);
}

// --- if ---

void TluScriptCompiler::EnterIf(TNoTerminalNode*)
{
    SaveConstruct(m_if);
    m_if = ++m_ifCounter;
}

bool TluScriptCompiler::HasElseBranch(const TNoTerminalNode* ifNode) const
{
    return ChildOfRule(ifNode, m_roles.Else) || ChildOfRule(ifNode, m_roles.ElseIf) ||
           ChildOfRule(ifNode, m_roles.ElseSingle);
}

void TluScriptCompiler::EnterThen(TNoTerminalNode* node)
{
    EmitJump(inJumpIfFalse, LabelName(HasElseBranch(node->Parent()) ? "@Else" : "@EndIf", m_if));
}

void TluScriptCompiler::ExitThen(TNoTerminalNode* node)
{
    if (HasElseBranch(node->Parent()))
        EmitJump(inJump, LabelName("@EndIf", m_if));
}

void TluScriptCompiler::EnterElse(TNoTerminalNode*)
{
    m_script.DefineLabel(LabelName("@Else", m_if));
}

void TluScriptCompiler::ExitIf(TNoTerminalNode*)
{
    m_script.DefineLabel(LabelName("@EndIf", m_if));
    m_if = RestoreConstruct();
}

// --- while ---

void TluScriptCompiler::EnterWhile(TNoTerminalNode*)
{
    SaveConstruct(m_while);
    m_while = ++m_whileCounter;
    m_loopKind = lkWhile;
}

void TluScriptCompiler::EnterWhileControl(TNoTerminalNode*)
{
    m_script.DefineLabel(LabelName("@WhileLoop", m_while));
}

void TluScriptCompiler::ExitWhileControl(TNoTerminalNode*)
{
    EmitJump(inJumpIfFalse, LabelName("@EndWhile", m_while));
}

void TluScriptCompiler::ExitWhile(TNoTerminalNode*)
{
    EmitJump(inJump, LabelName("@WhileLoop", m_while));
    m_script.DefineLabel(LabelName("@EndWhile", m_while));
    m_while = RestoreConstruct();
}

// --- repeat ---

void TluScriptCompiler::EnterRepeat(TNoTerminalNode*)
{
    SaveConstruct(m_repeat);
    m_repeat = ++m_repeatCounter;
    m_loopKind = lkRepeat;
    m_script.DefineLabel(LabelName("@RepeatLoop", m_repeat));
}

void TluScriptCompiler::EnterUntil(TNoTerminalNode*)
{
    m_script.DefineLabel(LabelName("@RepeatTest", m_repeat));
}

void TluScriptCompiler::ExitUntil(TNoTerminalNode*)
{
    CloseRepeat(inJumpIfFalse);
}

void TluScriptCompiler::CloseRepeat(TInstruction jump)
{
    EmitJump(jump, LabelName("@RepeatLoop", m_repeat));
    m_script.DefineLabel(LabelName("@EndRepeat", m_repeat));
    m_repeat = RestoreConstruct();
}

// --- for ---

void TluScriptCompiler::EnterFor(TNoTerminalNode*)
{
    SaveConstruct(m_for);
    m_for = ++m_forCounter;
    m_loopKind = lkFor;
}

void TluScriptCompiler::EmitPushVariable(const TluVariableInfo& variable)
{
    TSimplifiedCode& push = Emit(variable.Global ? inPushGlobalVar : inPushVar);
    push.IntArg = variable.VariableIndex();
    push.Text = variable.VarName;
}

// The loop head: the start and stop values are on the stack. The step is
// read here already, although it follows the head in the source, because its
// sign decides the comparison; the loop's end pushes it.
void TluScriptCompiler::ExitForControl(TNoTerminalNode* node)
{
    TForLoop loop;
    loop.Number = m_for;
    loop.Step = node->RuleIndex() == m_roles.ForDowntoControl ? -1 : 1;
    if (const TNoTerminalNode* step = ChildOfRule(node->Parent(), m_roles.Step)) {
        const QString text = pascal::TokenText(step->TextView(), m_syntax.Lexemes);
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

void TluScriptCompiler::ExitFor(TNoTerminalNode*)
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

void TluScriptCompiler::EnterTry(TNoTerminalNode* node)
{
    const bool isFinally = node->Nodes().Count() > 1 && node->Nodes().Items(1)->RuleIndex() == m_roles.Finally;
    m_tries.push_back(&Emit(isFinally ? inTryFinally : inTryExcept));
}

void TluScriptCompiler::ExitTryStatements(TNoTerminalNode*)
{
    if (!m_tries.empty())
        m_tries.back()->IntArg = m_script.LastIndex() + 1;
}

void TluScriptCompiler::ExitTryUpshot(TNoTerminalNode*)
{
    if (m_tries.empty())
        return;
    m_tries.back()->IntArg3 = m_script.LastIndex() + 1;
    m_tries.pop_back();
}

// --- case ---

void TluScriptCompiler::EnterCase(TNoTerminalNode*)
{
    SaveConstruct(m_case);
    m_case = ++m_caseCounter;
    m_caseBranchDepth = 0;
}

void TluScriptCompiler::ExitCaseExpr(TNoTerminalNode*)
{
    if (TluVariableInfo* selector = DeclareHiddenLocal(Numbered("#Case", m_case)))
        m_script.EmitStoreVariable(*selector, true);
}

void TluScriptCompiler::EnterCaseBranch(TNoTerminalNode*)
{
    ++m_caseBranchDepth;
    m_script.DefineLabel(Numbered("@Case", m_case) + Numbered("Branch", m_caseBranchDepth));
}

void TluScriptCompiler::ExitCaseBranch(TNoTerminalNode*)
{
    --m_caseBranchDepth;
}

void TluScriptCompiler::ExitCaseTest(TNoTerminalNode* node)
{
    const TluVariableInfo* selector = LookupVariable(Numbered("#Case", m_case));
    if (!selector)
        return;
    // A test followed by another test of the branch jumps to its statement
    // when equal; the last one goes on to the next branch when not equal.
    const TNoTerminalNodes& siblings = node->Parent()->Nodes();
    const int index = node->Index();
    const bool last = index + 1 >= siblings.Count() || siblings.Items(index + 1)->RuleIndex() != m_roles.CaseTest;
    const QString casePrefix = Numbered("@Case", m_case);
    if (last)
        m_script.EmitVarTest(selector->VariableIndex(), selector->VarName, 0,
                             casePrefix + Numbered("Branch", m_caseBranchDepth + 1));
    else
        m_script.EmitVarTest(selector->VariableIndex(), selector->VarName, 1,
                             casePrefix + Numbered("Match", m_caseBranchDepth));
}

void TluScriptCompiler::EnterCaseMatch(TNoTerminalNode*)
{
    m_script.DefineLabel(Numbered("@Case", m_case) + Numbered("Match", m_caseBranchDepth));
}

void TluScriptCompiler::ExitCaseMatch(TNoTerminalNode*)
{
    EmitJump(inJump, LabelName("@EndCase", m_case));
}

void TluScriptCompiler::ExitCase(TNoTerminalNode*)
{
    m_script.DefineLabel(LabelName("@EndCase", m_case));
    m_case = RestoreConstruct();
}

// --- with ---

void TluScriptCompiler::ExitWithObj(TNoTerminalNode*)
{
    // The object expression was compiled as a value; its class must be known
    // at compile time, since members inside the block are bound to it. An
    // object refused in an info-only compile keeps its place as no variable.
    if (m_context.Kind == TContextKind::None) {
        Error(m_syntax.WithObjectError);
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

void TluScriptCompiler::ExitWith(TNoTerminalNode* node)
{
    int objects = 0;
    for (int i = 0; i < node->Nodes().Count(); ++i) {
        if (node->Nodes().Items(i)->RuleIndex() == m_roles.WithObj)
            ++objects;
    }
    const size_t keep = m_withVariables.size() > size_t(objects) ? m_withVariables.size() - size_t(objects) : 0;
    m_withVariables.resize(keep);
}

} // namespace velmora
