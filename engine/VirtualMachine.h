#pragma once
// TluVirtualMachine: runs the code list of one script.
//
// The machine owns 3001 value cells allocated with it: cell 0 holds the target
// of the current host call, cells 1..n the script's globals, the cells above
// them routine frames and the evaluation stack. The link step binds each
// instruction to its handler and turns jump operands into instruction
// references; the run loop then only follows Next and calls the handler.
//
// Every script call and protected block nests a native run loop; the nesting
// is bounded so that runaway recursion ends in a runtime error, and every push
// and frame allocation is checked against the cell array.

#include "engine/HostArgs.h"
#include "engine/SimplifiedCode.h"
#include "host/rtl/Variant.h"

#include <QHash>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace velmora {

class Exception;
class TluScript;
class TluScriptOwner;
class TluHostBridge;
class TluClass;
class TluScriptBreakPoints;
class TluDebugWatches;
class TluScriptBreak;
struct TluMachineOps;

// How a stepping operation decides where the machine pauses next.
enum class TluStepMode : uint8_t {
    None,
    TraceInto,      // at the next line, also inside a called routine
    StepOver,       // at the next line of this activation or an outer one
    RunUntilReturn, // in the caller, once this activation returned
};

// One frame of TluVirtualMachine::CallStack.
struct TluStackFrame {
    TluScript* Script = nullptr;
    QString Routine; // empty for a main block
    QString Unit;
    int Row = 0; // 1-based: the innermost frame's next instruction, an outer one's call
    int Col = 0;
    bool EnteredByHost = false; // run by host code (a handler during a pause or a host call)
};


class TluVirtualMachine {
public:
    static constexpr int CellCount = 3001;
    static constexpr int StackLimit = CellCount - 1; // the highest usable cell
    // Nested native run loops (script calls, protected parts, re-entrant runs).
    static constexpr int MaxNestedRuns = 2000;

    using MachineEvent = std::function<void(TluVirtualMachine&)>;

    explicit TluVirtualMachine(TluScript& script);
    ~TluVirtualMachine();
    TluVirtualMachine(const TluVirtualMachine&) = delete;
    TluVirtualMachine& operator=(const TluVirtualMachine&) = delete;

    TluScript& Script() const noexcept { return m_script; }
    TluScriptOwner& Scripter() const;

    // --- Execution entries ---
    // Runs the main block. Input: Null (no arguments), a variant array (one
    // argument per element) or any other value (one argument).
    Variant Execute(const Variant& input);
    Variant Execute();
    // Runs the named routine; the result is Null, the one value the routine
    // leaves, or an array 0..k-1 of the k values it leaves.
    Variant ExecuteSubroutine(const QString& name, const Variant& input = Variant::Null());
    // Runs from an inPrepare with argc arguments the caller already pushed.
    Variant ExecuteSubroutineAt(TSimplifiedCode* entry, int argc);
    // Runs from an inPrepare with the given arguments, pushed above every live
    // cell when the machine is already running.
    Variant ExecuteSubroutineAt(TSimplifiedCode* entry, const std::vector<Variant>& arguments);
    // Runs the named routine with host values; variant entries are passed by reference.
    Variant ExecuteSubroutineArgs(const QString& name, const std::vector<THostArg>& arguments);
    // Stops the running execution: the innermost loop ends after the current
    // handler, every enclosing one with it.
    void Halt();

    void Link();
    // Runs the global initialization code once (until the first inPrepare).
    void InitializeGlobals(bool notifyExecution = false);
    // Back to the state of a new machine (used when the script is cleared).
    void Reset();

    // --- State ---
    bool Running() const noexcept { return m_running; }
    bool Paused() const noexcept { return m_paused; }
    void SetPaused(bool paused);
    bool Halting() const noexcept { return m_halting; }
    bool CallExecHookEvent() const noexcept { return m_callExecHook; }
    void SetCallExecHookEvent(bool call);
    bool StepPending() const noexcept { return m_stepMode != TluStepMode::None; }
    TluStepMode StepMode() const noexcept { return m_stepMode; }
    int StepLine() const noexcept { return m_stepLine; }
    // A pending step pauses after the first instruction whose next one lies
    // on another row than line (in any activation).
    void SetStep(bool pending, int line);
    int DebugWaitDepth() const noexcept { return m_debugWaitDepth; }
    bool GlobalsInitialized() const noexcept { return m_globalsInitialized; }
    int ExceptDepth() const noexcept { return m_exceptDepth; }
    bool LinkByIndex() const noexcept { return m_linkByIndex; }
    void SetLinkByIndex(bool byIndex) noexcept { m_linkByIndex = byIndex; }
    int NestingDepth() const noexcept { return m_nesting; }

    // --- Debugging (see Breaks.h, DebugWait.cpp, Stepping.cpp) ---
    TluScriptBreakPoints& BreakPoints() const noexcept { return *m_breakPoints; }
    // The row of the next instruction; -1 when there is none.
    int CurrentLine() const noexcept;
    // Pauses every machine of the owner: the run loop enters the debug wait
    // after the current instruction.
    void Pause();
    // Each does nothing unless paused. TraceInto pauses at the next line
    // (also inside a called routine); StepOver at the next line of this
    // activation or an outer one; RunUntilReturn in the caller once this
    // activation returned (with no next instruction it only unpauses). A
    // line is a row of one activation: the same row in another activation
    // is a new line.
    void TraceInto();
    void StepOver();
    void RunUntilReturn();
    // A one-shot break on the line; resumes a pause, or starts the main
    // block when none of the owner's scripts runs.
    void RunToLine(int line);
    // Any thread: the next debugging check calls the owner's interrupt hook,
    // so a script that never yields can still be paused or halted.
    void RequestInterrupt() noexcept;
    // The activations the running thread is in, innermost first, across the
    // machines of unit calls; empty when no script runs.
    static std::vector<TluStackFrame> CallStack();

    // --- Watches and Interpret (DebugScripts.cpp) ---
    // The variable a watch script assigns its expression to.
    static const QString& WatchVariableName();
    // Instructions a watch or Interpret text may run; then it fails.
    static constexpr int64_t DebugScriptStepBudget = 1000000;
    static constexpr int MaxInterpretNesting = 16;
    TluDebugWatches& Watches() const noexcept { return *m_watches; }
    // Compiles the debug script (its source already set) against the
    // running routine: copies of this script's routines and globals, the
    // running routine as the main block, the live cells above its variables
    // as "#stack1"... variables, then links it. Raises the silent abort
    // outside a routine.
    void PrepareDebugScript(TluScript& debug);
    // Runs the prepared debug script's code on this machine, within the
    // instruction budget, and puts every register back afterwards (also after
    // an error). The watch variable's value goes to result when given: false
    // when the script has none.
    bool RunDebugScript(TluScript& debug, Variant* result = nullptr);
    // Runs statements in the context of the running routine.
    void Interpret(const QString& text);

    // --- Limits of one execution (0: off, the default) ---
    // The instruction budget: once an execution has run that many
    // instructions, it stops with the runtime error "Instruction budget of N
    // steps exhausted" (and every later instruction of it raises the same
    // error, so a script cannot catch its way past the budget). Counted in
    // the debugging checks between instructions, so a machine without limits
    // runs exactly as fast as before.
    int64_t MaxSteps() const noexcept { return m_maxSteps; }
    void SetMaxSteps(int64_t steps) noexcept;
    // Instructions the running execution may still run (the budget when idle).
    int64_t StepsLeft() const noexcept { return m_stepsLeft; }
    // The memory limit in bytes: a top-level execution runs under a
    // TMemoryGuard with it, and the heap is also measured every
    // MemoryCheckInterval instructions for memory nobody charged.
    int64_t MaxMemory() const noexcept { return m_maxMemory; }
    void SetMaxMemory(int64_t bytes) noexcept;
    static constexpr int MemoryCheckInterval = 1 << 16;

    // --- Registers ---
    int StackTop() const noexcept { return m_stackTop; }
    void SetStackTop(int top) // checked against the cell array
    {
        if (unsigned(top) > unsigned(StackLimit)) [[unlikely]]
            RaiseBadStackTop(top);
        m_stackTop = top;
        if (top > m_dirtyTop)
            m_dirtyTop = top;
    }
    int FrameBase() const noexcept { return m_frameBase; }
    int InputBase() const noexcept { return m_inputBase; }
    int OutputBase() const noexcept { return m_outputBase; }
    void SetOutputBase(int base) noexcept { m_outputBase = base; }
    int InputIndex() const noexcept { return m_inputIndex; }
    int ArgBase() const noexcept { return m_argBase; }
    void SetArgBase(int base) noexcept { m_argBase = base; }
    int IndexBase() const noexcept { return m_indexBase; }
    void SetIndexBase(int base) noexcept { m_indexBase = base; }
    TSimplifiedCode* NextInstruction() const noexcept { return m_next; }
    void SetNextInstruction(TSimplifiedCode* next) noexcept { m_next = next; }
    TSimplifiedCode* CurrentInstruction() const noexcept { return m_current; }
    TSimplifiedCode* CurrentRoutine() const noexcept { return m_currentRoutine; }
    TSimplifiedCode* MainEntry() const noexcept { return m_mainEntry; }
    int InitStackTop() const noexcept { return m_initStackTop; }
    TSimplifiedCode* StopAt() const noexcept { return m_stopAt; }
    int32_t CurrentObject() const noexcept { return m_currentObject; }
    void SetCurrentObject(int32_t handle) noexcept { m_currentObject = handle; }
    TluClass* CurrentClass() const noexcept { return m_currentClass; }
    void SetCurrentClass(TluClass* entry) noexcept { m_currentClass = entry; }

    // --- Cells ---
    // Cell i (0..3000); an index outside the array is a runtime error.
    Variant& Cell(int index)
    {
        if (unsigned(index) > unsigned(m_dirtyTop)) [[unlikely]]
            TouchCell(index);
        return m_cells[index];
    }
    const Variant& Cell(int index) const
    {
        if (unsigned(index) > unsigned(StackLimit)) [[unlikely]]
            RaiseBadCell(index);
        return m_cells[index];
    }
    void Push(const Variant& value); // "Stack overflow" when the cells are used up
    Variant Pop();
    // The lowest cell a new activation may use: above every cell the running
    // activation still needs (its operands, a host call's arguments and result,
    // the results of its last script call).
    int SafeStackBase() const noexcept;

    // --- Exceptions ---
    const QString& LastExceptionMessage() const noexcept { return m_lastExceptionMessage; }
    int LastExceptionHelpContext() const noexcept { return m_lastExceptionHelpContext; }
    const QString& LastExceptionClassName() const noexcept { return m_lastExceptionClassName; }
    void SetLastException(const Exception& e);
    void ClearLastException();
    // The dump texts of the top four cells, top first.
    QString StackDump() const;

    // --- Events ---
    MachineEvent OnExecHook;       // after every instruction while CallExecHookEvent is set
    MachineEvent OnPauseChanged;
    MachineEvent OnRunningChanged;
    // One turn of the debug wait while Paused, before the owner's debug hook
    // (which it replaces when assigned).
    MachineEvent OnDebugWait;

    // The routine entry (inPrepare) of a name, or null.
    TSimplifiedCode* FindEntry(const QString& name) const;

private:
    friend struct TluMachineOps;
    friend struct TluFusedOps;
    friend class TluScriptBreakPoints;
    class ExecutionScope;
    struct SavedRegisters;
    struct RoutineRegisters;

    // Run loops.
    int Run(int argc);
    // Run for a script call whose entry is its routine's own inPrepare, with
    // nothing due between instructions: the frame's locals are set up here
    // instead of by a trip through the loop.
    // outputBase becomes the register for the call's results.
    int RunRoutine(TSimplifiedCode& entry, int argc, int outputBase);
    // What inPrepare does: room for the routine's locals, set to Null.
    void AllocateLocals(TSimplifiedCode& entry);
    // Defined (and inlined into the run entries) in VmRunLoop.cpp.
    [[gnu::always_inline]] inline void Loop();
    void RunPart(TSimplifiedCode* first, TSimplifiedCode* stop, int lo, int hi);
    void RunInitialization();
    void DebugChecks();
    void UpdateDebugChecks() noexcept
    {
        const bool due = (m_stepMode != TluStepMode::None && !m_stepSuspended) || m_paused || m_callExecHook || m_maxSteps > 0 ||
                         m_maxMemory > 0 || m_interruptRequested.load();
        m_debugChecks = due;
        // An interrupt requested by another thread meanwhile must not be lost.
        if (!due && m_interruptRequested.load())
            m_debugChecks = true;
    }
    // Debugging (DebugWait.cpp, Stepping.cpp).
    void HitBreakPoint(TSimplifiedCode& ins);
    void DebugWait();
    void WaitTurn();
    bool StepReached() const noexcept;
    void BeginStep(TluStepMode mode);
    void SetPausedQuietly(bool paused);
    // StepOver and RunUntilReturn inside a deeper activation: the checks are
    // off until control comes back to the step's return point, which an
    // internal break patches.
    void SuspendStepChecks();
    void ResumeStepChecks();
    // A top-level execution ended: its step is over, copies of removed
    // patches are freed and, when the owner's last run ended, so are the
    // one-shot breaks that were not reached.
    void EndTopLevelDebugging(bool ownerStopped);
    class DebugRunState;
    // What a run keeps of the activation it interrupts (its routine and the
    // instruction it goes on with), chained per machine, so the call stack
    // can be listed without any work per instruction.
    struct ActivationLink {
        const ActivationLink* outer;
        TSimplifiedCode* routine;
        TSimplifiedCode* next;
    };
    // One execution entry (ExecutionScope), chained per thread across machines.
    struct ExecutionLink {
        const ExecutionLink* outer;
        TluVirtualMachine* machine;
        const ActivationLink* base; // the machine's activation chain when the execution began
        bool reentrant;             // entered while the machine ran (by host code)
    };
    static void EnterExecution(ExecutionLink& link) noexcept;
    static void LeaveExecution(const ExecutionLink& link) noexcept;
    static TluStackFrame FrameOf(TluVirtualMachine& machine, TSimplifiedCode* routine, const TSimplifiedCode* at);
    static const TSimplifiedCode* CallBefore(const TluVirtualMachine& machine, const TSimplifiedCode* next);
    void CheckLimits();
    [[noreturn]] void RaiseBudgetExhausted() const;
    bool ShouldWrap(const Exception& e);
    [[noreturn]] void RaiseWrapped(const Exception& e);
    [[noreturn]] void RethrowOrWrap();
    [[noreturn]] void RaiseTooDeep();

    // Protected blocks.
    void RunTryFinally(TSimplifiedCode& instruction);
    void RunTryExcept(TSimplifiedCode& instruction);

    // Entries.
    void CheckNotHalting() const;
    [[noreturn]] void RaiseMissingRoutine(const QString& name) const;
    void PrepareCode();
    Variant RunEntry(TSimplifiedCode* entry, int argc);
    int PushInput(const Variant& input, int declaredArgs);
    // Room for the arguments an entry pushes; a runtime error "Stack overflow" otherwise.
    void ReserveArguments(int count);
    void NotifyRunningChanged();
    // Sets the cells from first up to the highest written one to Null.
    void CleanCellsAbove(int first);
    // Makes cell (0..3000) writable: it joins the cells a clean-up visits.
    void TouchCell(int64_t cell);
    int GlobalCount() const;

    [[noreturn]] void RaiseStackOverflow() const;
    [[noreturn]] void RaiseBadStackTop(int top) const; // underflow below 0, overflow above the cells
    [[noreturn]] void RaiseStackUnderflow() const;
    [[noreturn]] void RaiseBadCell(int64_t index) const;

    TluScript& m_script;
    Variant m_cells[CellCount];

    int m_stackTop = 0;
    // Every cell above this one is Null: the clean-ups at the end of a run only
    // visit the cells that were written, not all 3000.
    int m_dirtyTop = 0;
    int m_frameBase = 0;
    int m_inputBase = 0;
    int m_outputBase = 0;
    int m_outputTop = 0; // highest result cell of the last script call of the running activation
    int m_inputIndex = 0;
    int m_argBase = 0;
    int m_indexBase = 0;
    TSimplifiedCode* m_next = nullptr;
    TSimplifiedCode* m_current = nullptr;
    TSimplifiedCode* m_currentRoutine = nullptr;
    TSimplifiedCode* m_mainEntry = nullptr;
    TSimplifiedCode* m_stopAt = nullptr;
    int m_initStackTop = 0;
    int32_t m_currentObject = 0;
    TluClass* m_currentClass = nullptr;

    bool m_halting = false;
    bool m_running = false;
    bool m_paused = false;
    bool m_callExecHook = false;
    TluStepMode m_stepMode = TluStepMode::None;
    // Read by the run loop after every instruction, as a plain flag so that
    // the test stays one compare; another thread sets it only through
    // RequestInterrupt (an atomic store).
    bool m_debugChecks = false;
    std::atomic<bool> m_interruptRequested = false;
    bool m_globalsInitialized = false;
    bool m_linkByIndex = true;
    int m_stepLine = -1;
    int m_stepFrame = -1; // the step's activation (frame base); -1: none of this machine
    bool m_stepOrigin = false;    // the machine the step started on
    bool m_stepSuspended = false; // checks off while a deeper activation runs
    std::unique_ptr<TluScriptBreak> m_stepReturn;
    int m_debugWaitDepth = 0;
    std::unique_ptr<TluScriptBreakPoints> m_breakPoints;
    std::unique_ptr<TluDebugWatches> m_watches;
    int m_interpretDepth = 0;
    int m_debugScriptRuns = 0; // watch or Interpret code running: breaks do not pause
    const ActivationLink* m_activation = nullptr;
    int m_exceptDepth = 0;
    int m_nesting = 0;
    int m_entryDepth = 0;
    int64_t m_maxSteps = 0;
    int64_t m_stepsLeft = 0;
    int64_t m_maxMemory = 0;
    int m_memoryCountdown = MemoryCheckInterval;

    QString m_lastExceptionMessage;
    int m_lastExceptionHelpContext = 0;
    QString m_lastExceptionClassName;

    QHash<QString, TSimplifiedCode*> m_entries; // upper-cased routine name -> first inPrepare
};

} // namespace velmora
