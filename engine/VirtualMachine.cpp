// TluVirtualMachine: cells, registers, the link step and the execution entries.
#include "engine/VirtualMachine.h"

#include "engine/Breaks.h"
#include "engine/EngineErrors.h"
#include "engine/HostBridge.h"
#include "engine/Instruction.h"
#include "engine/MachineOps.h"
#include "engine/Script.h"
#include "engine/ScriptOwner.h"
#include "host/rtl/MemoryGuard.h"
#include "engine/VmFusion.h"
#include "engine/Watches.h"

#include <algorithm>
#include <optional>

namespace velmora {

namespace {

// CheckNotHalting raises this while a halted run is still unwinding; m_halting clears only when
// the entry depth returns to 0.
const QString kHaltingMessage = QStringLiteral(
    "Script execution is being halted. A new execution can only start after the current execution finishes.");

} // namespace

// Steps shared by the execution entries: the running state, the scripter's
// current script, and where the new activation's cells start. A re-entrant
// execution (the machine already runs, for example an event handler fired by
// a host call or while paused) starts above every live cell and puts the
// interrupted activation's registers back afterwards; a top-level execution
// prepares the cells above the globals and clears them again at the end.
class TluVirtualMachine::ExecutionScope {
public:
    // Everything done here is undone by the destructor, which runs even when Begin throws, because
    // the scope is already constructed.
    ExecutionScope(TluVirtualMachine& vm, bool prepareCells)
        : m_vm(vm), m_owner(vm.Scripter()), m_prepareCells(prepareCells)
    {
        vm.ClearLastException();
        m_anyRunning = m_owner.AnyScriptRunning();
        // The execution is re-entrant when one is already under way on this machine or a routine
        // is current; only then does Begin save the interrupted registers.
        m_reentrant = vm.m_entryDepth > 0 || vm.m_currentRoutine != nullptr;
        if (!m_reentrant) {
            // A top-level execution starts with the whole budget, under its memory limit.
            vm.m_stepsLeft = vm.m_maxSteps;
            vm.m_memoryCountdown = MemoryCheckInterval;
            // With a limit of 0 there is no memory guard. The guard lives as long as the scope, so
            // it covers the whole top-level execution.
            if (vm.m_maxMemory > 0)
                m_memoryGuard.emplace(vm.m_maxMemory);
        }
        vm.m_running = true;
        // The owner's current script is switched here and put back by the destructor, so nested
        // executions of several scripts restore theirs in order.
        m_previousScript = m_owner.CurrentScript();
        m_owner.SetCurrentScript(&vm.m_script);
        ++vm.m_entryDepth;
        // The same link object is handed to LeaveExecution in the destructor.
        m_link = ExecutionLink{nullptr, &vm, vm.m_activation, m_reentrant};
        EnterExecution(m_link);
    }

    // The steps that may raise; the destructor undoes them in every case.
    void Begin()
    {
        TluVirtualMachine& vm = m_vm;
        if (m_reentrant) {
            // The new activation starts at SafeStackBase, above the interrupted activation's stack
            // and output range; the old top, next and current registers are put back by the
            // destructor.
            m_savedTop = vm.m_stackTop;
            m_savedNext = vm.m_next;
            m_savedCurrent = vm.m_current;
            vm.SetStackTop(vm.SafeStackBase());
            return;
        }
        vm.m_frameBase = vm.m_inputBase = vm.m_outputBase = vm.m_outputTop = 0;
        vm.m_inputIndex = vm.m_argBase = vm.m_indexBase = 0;
        vm.NotifyRunningChanged();
        if (!m_prepareCells)
            return;
        // Cells above the globals are cleared first; cell indices start at 1, so GlobalCount() + 1
        // is the first non-global cell.
        vm.CleanCellsAbove(vm.GlobalCount() + 1);
        // Once the globals are initialized, the stack resumes at the top the initialization left
        // and the main entry comes next; otherwise initialization runs now on an empty stack.
        if (vm.m_globalsInitialized) {
            vm.m_stackTop = vm.m_initStackTop;
            vm.m_next = vm.m_mainEntry;
        } else {
            vm.m_stackTop = 0;
            vm.InitializeGlobals();
        }
    }

    ~ExecutionScope()
    {
        TluVirtualMachine& vm = m_vm;
        // Undoes the constructor's steps in reverse order: the execution link, the entry depth,
        // the registers and then the owner's current script.
        LeaveExecution(m_link);
        --vm.m_entryDepth;
        if (m_reentrant) {
            // After Halt the interrupted activation's next instruction stays null, so it stops
            // instead of going on.
            if (!vm.m_halting)
                vm.m_next = m_savedNext;
            vm.m_current = m_savedCurrent;
            vm.m_stackTop = m_savedTop;
        } else {
            vm.m_next = nullptr;
            vm.m_current = nullptr;
            // The stack top returns to just above the globals, or to 0 when initialization never
            // finished.
            vm.m_stackTop = vm.m_globalsInitialized ? vm.m_initStackTop : 0;
            if (m_prepareCells)
                vm.CleanCellsAbove(vm.GlobalCount() + 1);
            // Cell 0 is cleared separately, because CleanCellsAbove never goes below cell 1.
            vm.m_cells[0].Clear();
            vm.m_running = false;
            Quietly([&] { vm.NotifyRunningChanged(); });
            // The owner-wide end of debugging (one-shot breaks and the pauses of idle machines)
            // happens only if no script was running when this execution started.
            Quietly([&] { vm.EndTopLevelDebugging(!m_anyRunning); });
        }
        Quietly([&] { m_owner.SetCurrentScript(m_previousScript); });
        // Only the outermost execution of the owner clears the pause; a nested one leaves it to
        // the outer run.
        if (!m_anyRunning)
            Quietly([&] { vm.SetPaused(false); });
        // m_halting survives until the last nested entry has unwound, so each enclosing execution
        // also keeps the null next instruction that Halt left.
        if (vm.m_entryDepth == 0)
            vm.m_halting = false;
    }

    bool Reentrant() const noexcept { return m_reentrant; }

private:
    // Notifications while unwinding must not replace the error that ends the run.
    template <typename F>
    static void Quietly(F f)
    {
        // Swallows every exception f throws, including ones not derived from Exception.
        try {
            f();
        } catch (...) {
        }
    }

    TluVirtualMachine& m_vm;
    TluScriptOwner& m_owner;
    bool m_prepareCells;
    bool m_reentrant = false;
    bool m_anyRunning = false;
    TluScript* m_previousScript = nullptr;
    // Engaged only for a top-level execution with a positive memory limit.
    std::optional<TMemoryGuard> m_memoryGuard;
    int m_savedTop = 0;
    TSimplifiedCode* m_savedNext = nullptr;
    TSimplifiedCode* m_savedCurrent = nullptr;
    ExecutionLink m_link{};
};

TluVirtualMachine::TluVirtualMachine(TluScript& script)
    : m_script(script),
      m_breakPoints(std::make_unique<TluScriptBreakPoints>(*this)),
      m_watches(std::make_unique<TluDebugWatches>(*this))
{
    // Cells 1 through StackLimit start as Null; cell 0 is not set here.
    const Variant null = Variant::Null();
    for (int i = 1; i <= StackLimit; ++i)
        m_cells[i] = null;
}

TluVirtualMachine::~TluVirtualMachine() = default;

TluScriptOwner& TluVirtualMachine::Scripter() const
{
    return m_script.Owner();
}

// --- Cells ---

void TluVirtualMachine::RaiseStackOverflow() const
{
    throw Exception(QStringLiteral("Stack overflow"));
}

void TluVirtualMachine::RaiseStackUnderflow() const
{
    throw Exception(QStringLiteral("Stack underflow"));
}

void TluVirtualMachine::RaiseBadCell(int64_t index) const
{
    throw Exception(QStringLiteral("Invalid stack cell %1").arg(index));
}

void TluVirtualMachine::TouchCell(int64_t cell)
{
    // The unsigned comparison also rejects negative indices: -1 becomes a huge value and raises
    // like an index above StackLimit.
    if (uint64_t(cell) > uint64_t(StackLimit))
        RaiseBadCell(cell);
    // m_dirtyTop records the highest cell written, which marks how far CleanCellsAbove has to
    // clear.
    m_dirtyTop = std::max(m_dirtyTop, int(cell));
}

void TluVirtualMachine::RaiseBadStackTop(int top) const
{
    // A negative top is reported as an underflow; any other top passed here is reported as an
    // overflow.
    if (top < 0)
        RaiseStackUnderflow();
    RaiseStackOverflow();
}

void TluVirtualMachine::Push(const Variant& value)
{
    // The top is raised before the write, so the first push lands in cell 1 and the last allowed
    // push in cell StackLimit.
    if (m_stackTop >= StackLimit)
        RaiseStackOverflow();
    ++m_stackTop;
    m_dirtyTop = std::max(m_dirtyTop, m_stackTop);
    m_cells[m_stackTop] = value;
}

Variant TluVirtualMachine::Pop()
{
    if (m_stackTop < 1)
        RaiseStackUnderflow();
    // The value is moved out rather than copied; m_dirtyTop is not lowered, so a later
    // CleanCellsAbove still resets the cell.
    return std::move(m_cells[m_stackTop--]);
}

int TluVirtualMachine::SafeStackBase() const noexcept
{
    // Example: top 5, output base 7 and output top 6 give max(5, 8, 6) = 8; the result is capped
    // at StackLimit.
    const int base = std::max({m_stackTop, m_outputBase + 1, m_outputTop});
    return std::min(base, int(StackLimit));
}

void TluVirtualMachine::CleanCellsAbove(int first)
{
    // Example: with m_dirtyTop 20, stack top 4 and first 6, cells 6 to 20 become Null and
    // m_dirtyTop drops to 5.
    first = std::max(first, 1);
    const Variant null = Variant::Null();
    for (int i = first; i <= m_dirtyTop; ++i)
        m_cells[i] = null;
    m_dirtyTop = std::max(first - 1, m_stackTop);
}

int TluVirtualMachine::GlobalCount() const
{
    // The globals' cells: the declared globals, or what the initialization left on the stack.
    const int declared = m_script.ScriptInfo().Globals.Count();
    // Example: 3 declared globals and an initialization that left the top at 5 give 5; before
    // initialization only the declared count counts, capped at StackLimit.
    return std::min(std::max(declared, m_globalsInitialized ? m_initStackTop : 0), int(StackLimit));
}

// --- State ---

void TluVirtualMachine::SetPaused(bool paused)
{
    // Setting the same state again notifies nobody.
    if (m_paused == paused)
        return;
    m_paused = paused;
    UpdateDebugChecks();
    if (OnPauseChanged)
        OnPauseChanged(*this);
}

void TluVirtualMachine::SetCallExecHookEvent(bool call)
{
    m_callExecHook = call;
    UpdateDebugChecks();
}

void TluVirtualMachine::SetMaxSteps(int64_t steps) noexcept
{
    // Negative limits become 0, and the remaining budget restarts at once with the new limit.
    m_maxSteps = std::max<int64_t>(steps, 0);
    m_stepsLeft = m_maxSteps;
    UpdateDebugChecks();
}

void TluVirtualMachine::SetMaxMemory(int64_t bytes) noexcept
{
    m_maxMemory = std::max<int64_t>(bytes, 0);
    UpdateDebugChecks();
}

void TluVirtualMachine::SetLastException(const Exception& e)
{
    m_lastExceptionMessage = e.Message();
    m_lastExceptionHelpContext = e.HelpContext();
    m_lastExceptionClassName = QString::fromLatin1(e.ClassName());
}

void TluVirtualMachine::ClearLastException()
{
    m_lastExceptionMessage.clear();
    m_lastExceptionHelpContext = 0;
    m_lastExceptionClassName.clear();
}

namespace {

// The dump text of a cell, a long text cut to its first 256 characters and
// "...": the error of a script that grew a text to hundreds of megabytes must
// not build a message as large as that text.
QString CellDumpText(const Variant& cell)
{
    constexpr qsizetype kMaxDumpedText = 256;
    // Example: a 300-character text keeps its first 256 characters, rebuilt as the same text kind
    // so DumpText formats it as it would the original, and then gets "...".
    if (!cell.IsText() || cell.RawText().size() <= kMaxDumpedText)
        return cell.DumpText();
    const QString head = cell.RawText().left(kMaxDumpedText);
    const Variant shortened = cell.Type() == varString  ? Variant::FromString(head)
                              : cell.Type() == varOleStr ? Variant::FromOleStr(head)
                                                         : Variant(head);
    return shortened.DumpText() + QStringLiteral("...");
}

} // namespace

QString TluVirtualMachine::StackDump() const
{
    QStringList parts;
    // Lists up to four cells, topmost first; with top 6 that is cells 6, 5, 4 and 3, followed by
    // "..." because more cells exist.
    for (int i = m_stackTop; i >= 1 && i > m_stackTop - 4; --i)
        parts.append(CellDumpText(m_cells[i]));
    QString dump = parts.join(QLatin1Char(','));
    if (m_stackTop > 4)
        dump += QStringLiteral("...");
    return dump;
}

void TluVirtualMachine::NotifyRunningChanged()
{
    if (OnRunningChanged)
        OnRunningChanged(*this);
    // A debug script only fires its own handler; the owner is told only about other scripts.
    if (!m_script.IsDebugScript())
        Scripter().RunningChanged(m_script);
}

// --- Link, initialization, reset ---

void TluVirtualMachine::Link()
{
    // Compiles first if needed, then binds each instruction's handler and link-time fields, fuses
    // sequences, and only after that marks the script linked.
    if (!m_script.Compiled())
        m_script.Compile();
    const TCodeList& code = m_script.Code();
    TluHostBridge& bridge = Scripter().HostBridge();
    m_entries.clear();
    for (TSimplifiedCode* ins = code.First(); ins; ins = ins->Next) {
        ins->Handler = MachineHandlerFor(ins->Inst);
        // A target index equal to the instruction count (or any index outside
        // the list) links to none, which ends the activation.
        if (IsJumpInstruction(ins->Inst) && !ins->TargetPreset)
            ins->Target = code.At(ins->IntArg);
        switch (ins->Inst) {
        case inTryFinally:
        case inTryExcept:
            ins->Target2 = code.At(ins->IntArg3);
            break;
        case inPushClass:
        case inCastClass:
            // Class fields are reset first, so an instruction with a negative IntArg keeps no
            // reference from an earlier link.
            ins->ClassLinked = false;
            ins->ClassValue = 0;
            if (ins->IntArg >= 0)
                bridge.LinkClassReference(*this, *ins);
            break;
        case inCallProc:
        case inCallClassProc:
            bridge.LinkHostCall(*this, *ins);
            break;
        case inPushString:
            ins->Constant = Variant(ins->Text);
            break;
        case inStoreVarString:
        case inStoreVarRefString:
        case inVarTestString:
            // Only the first IntArg4 characters of Text form the constant, and a negative count
            // keeps none.
            ins->Constant = Variant(ins->Text.left(std::max(ins->IntArg4, 0)));
            break;
        case inPrepare: {
            const QString key = ins->Text.toUpper();
            // Names are upper-cased so FindEntry ignores case; when a name repeats, the first
            // inPrepare in the list wins.
            if (!m_entries.contains(key))
                m_entries.insert(key, ins);
            break;
        }
        default:
            break;
        }
    }
    // Fusion runs once every instruction of the list has its handler and targets bound.
    FuseInstructions(m_script, code.First());
    m_script.SetLinked(true);
    m_linkByIndex = true;
    // Breaks are refreshed here only when source positions were already resolved.
    if (m_script.PositionsResolved())
        m_script.Breaks().RefreshBreaks();
}

TSimplifiedCode* TluVirtualMachine::FindEntry(const QString& name) const
{
    return m_entries.value(name.toUpper(), nullptr);
}

void TluVirtualMachine::InitializeGlobals(bool notifyExecution)
{
    // Does nothing while a routine is current, so reading a global from inside a running routine
    // never starts initialization.
    if (m_globalsInitialized || !m_script.Compiled() || m_currentRoutine)
        return;
    if (notifyExecution)
        Scripter().ExecutionStarting(m_script, QString());
    CheckNotHalting();
    if (!m_script.Linked())
        Link();
    m_script.ResolveSourcePositions(false);
    // A running machine keeps its live stack; otherwise initialization starts on an empty stack.
    if (!m_running)
        m_stackTop = 0;
    RunInitialization();
}

void TluVirtualMachine::Reset()
{
    m_breakPoints->DropAll();
    m_running = false;
    m_mainEntry = nullptr;
    m_globalsInitialized = false;
    m_exceptDepth = 0;
    m_entries.clear();
    m_next = m_current = m_currentRoutine = m_stopAt = nullptr;
    m_stackTop = m_frameBase = m_inputBase = m_outputBase = m_outputTop = 0;
    m_inputIndex = m_argBase = m_indexBase = m_initStackTop = 0;
    m_currentObject = 0;
    m_currentClass = nullptr;
    CleanCellsAbove(1);
}

void TluVirtualMachine::Halt()
{
    m_current = nullptr;
    m_next = nullptr;
    // m_halting is set only while a run is under way; halting an idle machine just clears its
    // instruction pointers and the pause.
    m_halting = m_running;
    SetPaused(false);
}

// --- Execution entries ---

void TluVirtualMachine::RaiseMissingRoutine(const QString& name) const
{
    m_script.RuntimeError(QStringLiteral("Subroutine '%1' does not exist in script").arg(name));
}

void TluVirtualMachine::CheckNotHalting() const
{
    if (m_halting)
        throw EluScripterFatal(kHaltingMessage);
}

void TluVirtualMachine::PrepareCode()
{
    if (!m_script.Compiled())
        m_script.Compile();
    if (!m_script.Linked())
        Link();
    m_script.ResolveSourcePositions(false);
}

void TluVirtualMachine::ReserveArguments(int count)
{
    // Comparing against StackLimit - m_stackTop keeps the test from overflowing when count is
    // large.
    if (count > StackLimit - m_stackTop)
        m_script.RuntimeError(QStringLiteral("Stack overflow"));
}

// Pushes the arguments of an input value; missing declared arguments are
// pushed as Null so the routine never reads cells below its frame as arguments.

int TluVirtualMachine::PushInput(const Variant& input, int declaredArgs)
{
    int argc = 0;
    const VariantArray* elements = input.ArrayData();
    // An array gives one argument per element, Null gives none and any other value gives one.
    // Example: a routine declaring 3 arguments and called with a one-element array gets that
    // element plus two Nulls, so argc is 3.
    const int given = elements ? int(elements->Count()) : (input.IsNull() ? 0 : 1);
    ReserveArguments(std::max(given, declaredArgs));
    if (elements) {
        for (; argc < given; ++argc)
            Push(elements->Get(size_t(argc)));
    } else if (!input.IsNull()) {
        Push(input);
        argc = 1;
    }
    for (; argc < declaredArgs; ++argc)
        Push(Variant::Null());
    return argc;
}

// Runs one activation from its inPrepare with argc arguments on the stack and
// builds the result from the values it leaves above its variables.
Variant TluVirtualMachine::RunEntry(TSimplifiedCode* entry, int argc)
{
    // The arguments are already on the stack, so base includes them and the frame built by Run
    // lies above base.
    const int base = m_stackTop;
    m_current = entry;
    const int count = Run(argc);
    const int locals = entry->IntArg;
    // Example: with 2 locals, a count of 3 leaves one result in cell base + 3, returned
    // dereferenced; a count of 4 returns both values as an array.
    const int results = count - locals;
    Variant result;
    if (results <= 0) {
        result = Variant::Null();
    } else if (results == 1) {
        result = Cell(base + locals + 1).DerefAll();
    } else {
        result = Variant::CreateArray({VarArrayBound{0, results}});
        for (int i = 0; i < results; ++i)
            result.ArrayStore(&i, 1, Cell(base + locals + 1 + i).DerefAll());
    }
    // Lowering the top to base - argc drops the results, the locals and the arguments together.
    m_stackTop = base - argc;
    return result;
}

Variant TluVirtualMachine::Execute(const Variant& input)
{
    return ExecuteSubroutine(QString(), input);
}

Variant TluVirtualMachine::Execute()
{
    return Execute(Variant::Null());
}

Variant TluVirtualMachine::ExecuteSubroutine(const QString& name, const Variant& input)
{
    Scripter().ExecutionStarting(m_script, name);
    CheckNotHalting();
    PrepareCode();
    TluRoutineInfo* routine = nullptr;
    if (!name.isEmpty()) {
        routine = m_script.ScriptInfo().FindRoutine(name);
        if (!routine)
            RaiseMissingRoutine(name);
    }

    ExecutionScope scope(*this, true);
    scope.Begin();
    // An empty code list returns Null without running anything, although the scope still sets and
    // clears the running state.
    if (m_script.Code().IsEmpty())
        return Variant::Null();
    TSimplifiedCode* entry = m_mainEntry;
    if (!name.isEmpty()) {
        entry = FindEntry(name);
        if (!entry)
            RaiseMissingRoutine(name);
    }
    if (!entry) // the whole code is global initialization
        return Variant::Null();
    if (entry->Inst != inPrepare)
        m_script.RuntimeError(QStringLiteral("Invalid subroutine call. Entry point should be a \"Prepare\" instruction"));
    // Arguments are padded with Null up to the routine's declared count; the main entry gets only
    // what the input supplies.
    const int argc = PushInput(input, routine ? routine->ArgCount : 0);
    return RunEntry(entry, argc);
}

Variant TluVirtualMachine::ExecuteSubroutineAt(TSimplifiedCode* entry, int argc)
{
    CheckNotHalting();
    // Only a compiled script is linked here; an uncompiled one is not compiled by this entry.
    if (m_script.Compiled() && !m_script.Linked())
        Link();
    ExecutionScope scope(*this, false);
    scope.Begin();
    if (!entry)
        return Variant::Null();
    if (entry->Inst != inPrepare)
        m_script.RuntimeError(QStringLiteral("Invalid subroutine call. Entry point should be a \"Prepare\" instruction"));
    // The arguments must already be on the stack, so argc may not exceed the current top.
    if (argc < 0 || argc > m_stackTop)
        RaiseStackUnderflow();
    return RunEntry(entry, argc);
}

Variant TluVirtualMachine::ExecuteSubroutineAt(TSimplifiedCode* entry, const std::vector<Variant>& arguments)
{
    // Restores the stack top however the call ends, which also drops the arguments pushed below.
    struct RestoreTop {
        TluVirtualMachine& vm;
        int top;
        ~RestoreTop() { vm.m_stackTop = top; }
    } restore{*this, m_stackTop};
    // When re-entrant, the arguments go above every live cell, so they never overwrite the
    // interrupted activation's cells.
    if (m_entryDepth > 0 || m_currentRoutine)
        SetStackTop(SafeStackBase());
    ReserveArguments(int(arguments.size()));
    for (const Variant& argument : arguments)
        Push(argument);
    return ExecuteSubroutineAt(entry, int(arguments.size()));
}

Variant TluVirtualMachine::ExecuteSubroutineArgs(const QString& name, const std::vector<THostArg>& arguments)
{
    Scripter().ExecutionStarting(m_script, name);
    CheckNotHalting();
    PrepareCode();
    TluRoutineInfo* routine = m_script.ScriptInfo().FindRoutine(name);
    if (!routine)
        RaiseMissingRoutine(name);

    // Uses the same re-entrancy rule as ExecutionScope, because the cells and arguments are
    // prepared here before ExecuteSubroutineAt opens its scope.
    const bool reentrant = m_entryDepth > 0 || m_currentRoutine != nullptr;
    struct Finish {
        TluVirtualMachine& vm;
        bool reentrant;
        int savedTop;
        ~Finish()
        {
            // When re-entrant, the saved top comes back; otherwise the stack drops to just above
            // the globals and the cells above them are cleared.
            if (reentrant) {
                vm.m_stackTop = savedTop;
            } else {
                vm.m_stackTop = vm.m_globalsInitialized ? vm.m_initStackTop : 0;
                vm.CleanCellsAbove(vm.GlobalCount() + 1);
            }
            if (vm.m_entryDepth == 0)
                vm.m_halting = false;
        }
    } finish{*this, reentrant, m_stackTop};

    if (reentrant) {
        SetStackTop(SafeStackBase());
    } else {
        CleanCellsAbove(GlobalCount() + 1);
        if (m_globalsInitialized) {
            m_stackTop = m_initStackTop;
        } else {
            m_stackTop = 0;
            InitializeGlobals();
        }
    }
    TSimplifiedCode* entry = FindEntry(name);
    if (!entry)
        RaiseMissingRoutine(name);
    // Each host argument is converted to a Variant, and missing declared arguments are padded with
    // Null, as PushInput does.
    ReserveArguments(std::max(int(arguments.size()), routine->ArgCount));
    int argc = 0;
    for (const THostArg& argument : arguments) {
        Push(HostArgToVariant(argument));
        ++argc;
    }
    for (; argc < routine->ArgCount; ++argc)
        Push(Variant::Null());
    // The scope opened by ExecuteSubroutineAt does no cell preparation of its own; that was done
    // above.
    return ExecuteSubroutineAt(entry, argc);
}

} // namespace velmora
