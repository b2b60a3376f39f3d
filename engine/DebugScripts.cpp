// Debug scripts: watch expressions and Interpret text compiled against the
// running routine and run on the running machine.
//
// The debug script's main block is compiled as a copy of the running
// routine, so that routine's arguments and variables keep their indexes; the
// live cells above its variables become "#stack" variables, and what the
// script declares goes above them. Its code then runs on the running machine
// (handlers take the machine as argument), in the running routine's frame.
#include "engine/EngineErrors.h"
#include "engine/Instruction.h"
#include "engine/Script.h"
#include "engine/ScriptOwner.h"
#include "engine/VirtualMachine.h"
#include "engine/Watches.h"

#include <algorithm>

namespace velmora {

namespace {

void CopyVariable(const TluVariableInfo& from, TluVariableInfo& to)
{
    to.DeclarationSourcePos = from.DeclarationSourcePos;
    to.ArgIndex = from.ArgIndex;
    to.Modifier = from.Modifier;
    to.Global = from.Global;
    to.TypeDecl = from.TypeDecl;
    to.SystemType = from.SystemType;
    to.Visibility = from.Visibility;
    to.SetDeclaredClass(from.DeclaredClass());
}

void CopyVariables(const TluVariablesInfo& from, TluVariablesInfo& to)
{
    for (int i = 0; i < from.Count(); ++i)
        CopyVariable(from.At(i), to.Add(from.At(i).VarName));
}

// The debug script's information: copies of the running script's routines
// (calls bind to their entries in the running code) and globals.
void CopyScriptInfo(const TluScriptInfo& from, TluScriptInfo& to)
{
    to.Clear();
    for (int i = 0; i < from.Routines.Count(); ++i) {
        const TluRoutineInfo& routine = from.Routines.At(i);
        TluRoutineInfo& copy = to.AddRoutine(routine.Name, routine.EntryInstruction, routine.IsFunction);
        copy.ArgCount = routine.ArgCount;
        copy.ByRefArgMask = routine.ByRefArgMask;
        copy.ResultIndex = routine.ResultIndex;
        copy.CallingConvention = routine.CallingConvention;
        copy.ExternalDll = routine.ExternalDll;
        copy.ExternalName = routine.ExternalName;
        copy.Visibility = routine.Visibility;
        copy.SetResultTypeDecl(routine.ResultTypeDecl());
        CopyVariables(routine.Variables, copy.Variables);
    }
    CopyVariables(from.Globals, to.Globals);
    to.UnitName = from.UnitName;
}

// The main block's entry: the last inPrepare of the context routine's name.
TSimplifiedCode* MainEntryOf(const TluScript& debug, const QString& name)
{
    TSimplifiedCode* entry = nullptr;
    for (TSimplifiedCode* ins = debug.FirstInstruction(); ins; ins = ins->Next) {
        if (ins->Inst == inPrepare && ins->Text.compare(name, Qt::CaseInsensitive) == 0)
            entry = ins;
    }
    return entry;
}

} // namespace

const QString& TluVirtualMachine::WatchVariableName()
{
    static const QString name = QStringLiteral("_TluDebugWatch_expression_");
    return name;
}

void TluVirtualMachine::PrepareDebugScript(TluScript& debug)
{
    if (!m_currentRoutine || !m_running)
        throw EAbort(QStringLiteral("Operation aborted"));
    debug.SetIsDebugScript(true);
    debug.SetUnitName(QString());
    TluScriptInfo& info = debug.ScriptInfo();
    CopyScriptInfo(m_script.ScriptInfo(), info);
    TluRoutineInfo* context = info.FindRoutine(m_currentRoutine->Text);
    if (!context)
        throw EAbort(QStringLiteral("Operation aborted"));
    // The live cells above the routine's variables (operands, a host call's
    // arguments and result, the results of the last call) keep their places.
    const int ownCount = m_currentRoutine->IntArg;
    const int stackCells = std::max(SafeStackBase() - ownCount - m_frameBase, 0);
    for (int i = 1; i <= stackCells; ++i)
        context->Variables.Add(QStringLiteral("#stack%1").arg(i));
    // What the script declares (a watch's result variable) goes above them.
    debug.SetDebugContextRoutine(context);
    debug.Compile();
    TSimplifiedCode* entry = MainEntryOf(debug, context->Name);
    if (!entry)
        throw EluInternalError(QStringLiteral("Debugger script not compiled"));
    // Only the variables the debug script added are reserved.
    entry->IntArg = std::max(entry->IntArg - ownCount, 0);
    debug.CurrentMachine().Link();
    debug.ResolveSourcePositions(false);
}

// Everything a debug script run may change, put back on every exit.
class TluVirtualMachine::DebugRunState {
public:
    explicit DebugRunState(TluVirtualMachine& vm)
        : m_vm(vm), m_stackTop(vm.m_stackTop), m_frameBase(vm.m_frameBase), m_inputBase(vm.m_inputBase),
          m_outputBase(vm.m_outputBase), m_outputTop(vm.m_outputTop), m_inputIndex(vm.m_inputIndex),
          m_argBase(vm.m_argBase), m_indexBase(vm.m_indexBase), m_next(vm.m_next), m_current(vm.m_current),
          m_currentRoutine(vm.m_currentRoutine), m_stopAt(vm.m_stopAt), m_currentObject(vm.m_currentObject),
          m_currentClass(vm.m_currentClass), m_paused(vm.m_paused), m_callExecHook(vm.m_callExecHook),
          m_stepMode(vm.m_stepMode), m_stepLine(vm.m_stepLine), m_stepFrame(vm.m_stepFrame),
          m_exceptDepth(vm.m_exceptDepth), m_maxSteps(vm.m_maxSteps), m_stepsLeft(vm.m_stepsLeft),
          m_lastMessage(vm.m_lastExceptionMessage), m_lastHelpContext(vm.m_lastExceptionHelpContext),
          m_lastClassName(vm.m_lastExceptionClassName), m_debugScriptRuns(vm.m_debugScriptRuns)
    {
    }
    ~DebugRunState()
    {
        TluVirtualMachine& vm = m_vm;
        vm.m_stackTop = m_stackTop;
        vm.m_frameBase = m_frameBase;
        vm.m_inputBase = m_inputBase;
        vm.m_outputBase = m_outputBase;
        vm.m_outputTop = m_outputTop;
        vm.m_inputIndex = m_inputIndex;
        vm.m_argBase = m_argBase;
        vm.m_indexBase = m_indexBase;
        if (!vm.m_halting)
            vm.m_next = m_next;
        vm.m_current = m_current;
        vm.m_currentRoutine = m_currentRoutine;
        vm.m_stopAt = m_stopAt;
        vm.m_currentObject = m_currentObject;
        vm.m_currentClass = m_currentClass;
        vm.m_paused = m_paused && !vm.m_halting;
        vm.m_callExecHook = m_callExecHook;
        vm.m_stepMode = m_stepMode;
        vm.m_stepLine = m_stepLine;
        vm.m_stepFrame = m_stepFrame;
        vm.m_exceptDepth = m_exceptDepth;
        vm.m_maxSteps = m_maxSteps;
        vm.m_stepsLeft = m_stepsLeft;
        vm.m_lastExceptionMessage = m_lastMessage;
        vm.m_lastExceptionHelpContext = m_lastHelpContext;
        vm.m_lastExceptionClassName = m_lastClassName;
        vm.m_debugScriptRuns = m_debugScriptRuns;
        vm.UpdateDebugChecks();
    }

private:
    TluVirtualMachine& m_vm;
    int m_stackTop, m_frameBase, m_inputBase, m_outputBase, m_outputTop, m_inputIndex, m_argBase, m_indexBase;
    TSimplifiedCode *m_next, *m_current, *m_currentRoutine, *m_stopAt;
    int32_t m_currentObject;
    TluClass* m_currentClass;
    bool m_paused, m_callExecHook;
    TluStepMode m_stepMode;
    int m_stepLine, m_stepFrame, m_exceptDepth;
    int64_t m_maxSteps, m_stepsLeft;
    QString m_lastMessage;
    int m_lastHelpContext;
    QString m_lastClassName;
    int m_debugScriptRuns;
};

bool TluVirtualMachine::RunDebugScript(TluScript& debug, Variant* result)
{
    TSimplifiedCode* first = debug.FirstInstruction();
    if (!debug.Compiled() || !debug.Linked() || !first)
        throw EluInternalError(QStringLiteral("Debugger script not compiled"));
    DebugRunState saved(*this);
    // No pause, step or hook inside; errors travel to the caller unreported,
    // and the run has its own instruction budget.
    m_paused = false;
    m_callExecHook = false;
    m_stepMode = TluStepMode::None;
    m_exceptDepth = 1;
    ++m_debugScriptRuns;
    m_maxSteps = DebugScriptStepBudget;
    m_stepsLeft = DebugScriptStepBudget;
    UpdateDebugChecks();
    SetStackTop(SafeStackBase());
    for (TSimplifiedCode* ins = first; ins; ins = m_next) {
        m_current = ins;
        m_next = ins->Next;
        ins->Handler(*this, *ins);
        CheckLimits();
    }
    if (!result)
        return true;
    // The frame is still the running routine's: the debug script ran in it.
    const TluRoutineInfo* context = debug.DebugContextRoutine();
    const TluVariableInfo* variable = context ? context->Variables.Find(WatchVariableName()) : nullptr;
    if (!variable)
        return false;
    *result = Cell(m_frameBase + variable->VariableIndex() + 1).DerefAll();
    return true;
}

void TluVirtualMachine::Interpret(const QString& text)
{
    if (!m_running)
        throw EluInternalError(QStringLiteral("Script is not running for debug"));
    if (m_interpretDepth >= MaxInterpretNesting)
        throw EluRuntimeError(QStringLiteral("Interpret is nested more than %1 deep").arg(MaxInterpretNesting));
    TluScriptOwner& owner = Scripter();
    TluScript* debug = owner.CreateDebugScript(m_script);
    if (!debug)
        throw EluInternalError(QStringLiteral("Debugger script not compiled"));
    struct Release {
        TluScriptOwner& owner;
        TluScript& script;
        int& depth;
        ~Release()
        {
            --depth;
            owner.FreeDebugScript(script);
        }
    } release{owner, *debug, ++m_interpretDepth};
    debug->SetSourceText(m_script.StatementsSource(text));
    PrepareDebugScript(*debug);
    RunDebugScript(*debug);
}

} // namespace velmora
