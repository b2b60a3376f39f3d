// The run loops of TluVirtualMachine: one activation, a bounded part of an
// activation (the parts of protected blocks), the global initialization, the
// limits checked between instructions and the wrapping of errors (the
// debugging checks themselves are in DebugWait.cpp).
#include "engine/EngineErrors.h"
#include "engine/Instruction.h"
#include "engine/Script.h"
#include "engine/VirtualMachine.h"
#include "host/rtl/MemoryGuard.h"

#include <exception>
#include <new>

namespace velmora {

namespace {

QString Hex(int64_t value)
{
    return QString::number(uint32_t(value), 16).toUpper();
}

[[gnu::noinline]] void SetCellsNull(Variant* cells, int count)
{
    for (int i = 0; i < count; ++i)
        cells[i].SetNull();
}

EOutOfMemory OutOfMemory()
{
    return EOutOfMemory(QStringLiteral("Out of memory"));
}

} // namespace

// The registers one activation saves on entry and puts back on every exit.
struct TluVirtualMachine::SavedRegisters {
    TluVirtualMachine& vm;
    int stackTop;
    int frameBase;
    int inputBase;
    int outputBase;
    int outputTop;
    int inputIndex;
    int argBase;
    int indexBase;
    ActivationLink link; // the interrupted routine and where it goes on, chained for the call stack
    // A host wrapper that runs script code reads its target afterwards.
    int32_t currentObject;
    TluClass* currentClass;

    explicit SavedRegisters(TluVirtualMachine& machine)
        : vm(machine), stackTop(machine.m_stackTop), frameBase(machine.m_frameBase),
          inputBase(machine.m_inputBase), outputBase(machine.m_outputBase), outputTop(machine.m_outputTop),
          inputIndex(machine.m_inputIndex), argBase(machine.m_argBase), indexBase(machine.m_indexBase),
          link{machine.m_activation, machine.m_currentRoutine, machine.m_next},
          currentObject(machine.m_currentObject), currentClass(machine.m_currentClass)
    {
        ++vm.m_nesting;
        vm.m_activation = &link;
    }
    ~SavedRegisters()
    {
        // Halting keeps NextInstruction cleared so every enclosing loop ends too.
        if (!vm.m_halting)
            vm.m_next = link.next;
        vm.m_stackTop = stackTop;
        vm.m_frameBase = frameBase;
        vm.m_inputBase = inputBase;
        vm.m_outputBase = outputBase;
        vm.m_outputTop = outputTop;
        vm.m_inputIndex = inputIndex;
        vm.m_argBase = argBase;
        vm.m_indexBase = indexBase;
        vm.m_currentRoutine = link.routine;
        vm.m_activation = link.outer;
        vm.m_currentObject = currentObject;
        vm.m_currentClass = currentClass;
        --vm.m_nesting;
    }
};

void TluVirtualMachine::RaiseTooDeep()
{
    throw Exception(QStringLiteral("Stack overflow: more than %1 nested calls").arg(MaxNestedRuns));
}

inline void TluVirtualMachine::Loop()
{
    TSimplifiedCode* ins = m_current;
    while (ins) {
        m_next = ins->Next;
        ins->Handler(*this, *ins);
        if (m_debugChecks) [[unlikely]]
            DebugChecks();
        ins = m_current = m_next;
    }
}

// Runs the activation that starts at CurrentInstruction with argc arguments on
// the stack; returns how many cells it leaves above its arguments.
int TluVirtualMachine::Run(int argc)
{
    if (m_nesting >= MaxNestedRuns)
        RaiseTooDeep();
    SavedRegisters saved(*this);
    const int base = m_stackTop;
    m_inputBase = base - argc;
    m_inputIndex = 0;
    m_frameBase = base;
    try {
        Loop();
    } catch (...) {
        RethrowOrWrap();
    }
    return m_stackTop - base;
}

// The registers a script routine's activation changes. Unlike Run, a call
// between instructions finds no host call in progress, so the host-call
// registers (argument and index bases, current object and class) are not
// live across it.
struct TluVirtualMachine::RoutineRegisters {
    TluVirtualMachine& vm;
    int stackTop;
    int frameBase;
    int inputBase;
    int outputBase;
    int outputTop;
    int inputIndex;
    ActivationLink link;

    // outputBase: the caller's register after the call, where the results are.
    RoutineRegisters(TluVirtualMachine& machine, int outputBase)
        : vm(machine), stackTop(machine.m_stackTop), frameBase(machine.m_frameBase),
          inputBase(machine.m_inputBase), outputBase(outputBase), outputTop(machine.m_outputTop),
          inputIndex(machine.m_inputIndex), link{machine.m_activation, machine.m_currentRoutine, machine.m_next}
    {
        ++vm.m_nesting;
        vm.m_activation = &link;
    }
    ~RoutineRegisters()
    {
        if (!vm.m_halting)
            vm.m_next = link.next;
        vm.m_stackTop = stackTop;
        vm.m_frameBase = frameBase;
        vm.m_inputBase = inputBase;
        vm.m_outputBase = outputBase;
        vm.m_outputTop = outputTop;
        vm.m_inputIndex = inputIndex;
        vm.m_currentRoutine = link.routine;
        vm.m_activation = link.outer;
        --vm.m_nesting;
    }
};

int TluVirtualMachine::RunRoutine(TSimplifiedCode& entry, int argc, int outputBase)
{
    if (m_nesting >= MaxNestedRuns)
        RaiseTooDeep();
    // The registers are read before any of them is written: reading them
    // together right after a single one was stored would stall the load.
    RoutineRegisters saved(*this, outputBase);
    m_outputBase = outputBase;
    const int base = m_stackTop;
    m_inputBase = base - argc;
    m_inputIndex = 0;
    m_frameBase = base;
    m_current = &entry;
    try {
        AllocateLocals(entry);
        m_current = entry.Next;
        Loop();
    } catch (...) {
        RethrowOrWrap();
    }
    return m_stackTop - base;
}

void TluVirtualMachine::AllocateLocals(TSimplifiedCode& entry)
{
    const int count = entry.IntArg;
    if (count < 0 || count > StackLimit - m_stackTop) [[unlikely]]
        RaiseStackOverflow();
    Variant* locals = &m_cells[m_stackTop + 1];
    m_stackTop += count;
    if (m_stackTop > m_dirtyTop)
        m_dirtyTop = m_stackTop;
    m_currentRoutine = &entry;
    // Cells above the stack usually hold plain leftovers: they are
    // overwritten in place, and only a managed one takes the slow path.
    for (int i = 0; i < count; ++i) {
        if (!Variant::IsPlainKind(locals[i].Type())) [[unlikely]]
            return SetCellsNull(locals + i, count - i);
        locals[i].SetNull();
    }
}

// Runs instructions from first while they lie within the index range [lo, hi):
// a protected part or a handler part of a try block. Whatever takes control out
// of the range ends the part: reaching its end, a jump out of it (break,
// continue, exit), the end of the routine or a halt. NextInstruction is left at
// the instruction control went to (none when the routine ended).
void TluVirtualMachine::RunPart(TSimplifiedCode* first, TSimplifiedCode* stop, int lo, int hi)
{
    if (m_nesting >= MaxNestedRuns)
        RaiseTooDeep();
    struct Nesting {
        int& depth;
        explicit Nesting(int& d) : depth(d) { ++depth; }
        ~Nesting() { --depth; }
    } nesting(m_nesting);
    m_stopAt = stop;
    const uint32_t span = hi > lo ? uint32_t(hi - lo) : 0;
    TSimplifiedCode* ins = first;
    try {
        while (ins && uint32_t(ins->Index - lo) < span) {
            m_current = ins;
            m_next = ins->Next;
            ins->Handler(*this, *ins);
            if (m_debugChecks) [[unlikely]]
                DebugChecks();
            ins = m_next;
        }
    } catch (...) {
        RethrowOrWrap();
    }
    m_next = ins;
}

void TluVirtualMachine::RunInitialization()
{
    TSimplifiedCode* ins = m_script.FirstInstruction();
    while (ins && ins->Inst != inPrepare) {
        m_current = ins;
        m_next = ins->Next;
        ins->Handler(*this, *ins);
        ins = m_next;
    }
    m_current = nullptr;
    if (m_halting)
        return;
    m_mainEntry = ins;
    m_initStackTop = m_stackTop;
    m_globalsInitialized = true;
}

// The instruction budget and the memory limit, after each instruction while
// either is set. An exhausted budget stays exhausted: every instruction after
// it raises again, so handlers and loops around a try block cannot go on.
void TluVirtualMachine::CheckLimits()
{
    if (m_maxSteps > 0 && --m_stepsLeft < 0)
        RaiseBudgetExhausted();
    if (m_maxMemory > 0 && --m_memoryCountdown <= 0) {
        m_memoryCountdown = MemoryCheckInterval;
        if (TMemoryGuard* guard = ActiveMemoryGuard())
            guard->Check();
    }
}

void TluVirtualMachine::RaiseBudgetExhausted() const
{
    throw Exception(QStringLiteral("Instruction budget of %1 steps exhausted").arg(m_maxSteps));
}

// Whether an exception reaching a run loop becomes a runtime error with the
// instruction dump. Inside a try-except protected part it travels on
// unchanged to the except part; outside, it is recorded, and the engine's
// runtime error and the silent abort travel on unchanged.
bool TluVirtualMachine::ShouldWrap(const Exception& e)
{
    if (m_exceptDepth >= 1)
        return false;
    SetLastException(e);
    return !dynamic_cast<const EluScripterRuntime*>(&e) && !dynamic_cast<const EAbort*>(&e);
}

// In a run loop's catch block: an error that a try-except part may catch, or
// one already reported, travels on; any other becomes the runtime error with
// the instruction dump. Whatever is neither an Exception nor a failed
// allocation travels on unchanged.
void TluVirtualMachine::RethrowOrWrap()
{
    try {
        throw;
    } catch (const Exception& e) {
        if (!ShouldWrap(e))
            throw;
        RaiseWrapped(e);
    } catch (const std::bad_alloc&) {
        const EOutOfMemory e = OutOfMemory();
        if (!ShouldWrap(e))
            throw e;
        RaiseWrapped(e);
    }
}

void TluVirtualMachine::RaiseWrapped(const Exception& e)
{
    const TSimplifiedCode* ins = m_current;
    if (!ins)
        m_script.RuntimeError(QStringLiteral("Undefined instruction"));
    const QString message =
        e.Message() + QStringLiteral(" when evaluating instruction ") + InstructionShortName(ins->Inst) +
        QStringLiteral(" ($%1,$%2,$%3,$%4,'%5').\r\nStack content is: [%6]")
            .arg(Hex(ins->IntArg), Hex(ins->ByteArg), Hex(ins->IntArg3), Hex(ins->IntArg4), ins->Text, StackDump()) +
        m_script.SourcePosText(ins->SourcePos);
    m_script.RuntimeError(message);
}

// --- Protected blocks ---

void TluVirtualMachine::RunTryFinally(TSimplifiedCode& ins)
{
    TSimplifiedCode* finallyPart = ins.Target;
    TSimplifiedCode* end = ins.Target2;
    const int savedTop = m_stackTop;
    std::exception_ptr pending;
    try {
        RunPart(ins.Next, finallyPart, ins.Index + 1, ins.IntArg);
    } catch (const Exception& e) {
        SetLastException(e);
        m_stackTop = savedTop;
        pending = std::current_exception();
    } catch (const std::bad_alloc&) {
        const EOutOfMemory e = OutOfMemory();
        SetLastException(e);
        m_stackTop = savedTop;
        pending = std::make_exception_ptr(e);
    }
    // An error that left a stepped-over call: the checks decide again.
    if (pending && m_stepSuspended) [[unlikely]]
        ResumeStepChecks();
    if (m_halting) {
        if (pending)
            std::rethrow_exception(pending);
        return;
    }
    // Where the protected part sent control: the finally part (normal end),
    // none (the routine returned) or a jump target outside the block.
    TSimplifiedCode* leftTo = pending ? finallyPart : m_next;
    if (!pending)
        ClearLastException();

    RunPart(finallyPart, end, ins.IntArg, ins.IntArg3);
    TSimplifiedCode* finallyLeftTo = m_next;
    if (pending)
        std::rethrow_exception(pending);
    if (m_halting)
        return;
    if (finallyLeftTo != end)
        m_next = finallyLeftTo; // the finally part itself returned or jumped away
    else
        m_next = leftTo == finallyPart ? end : leftTo;
}

void TluVirtualMachine::RunTryExcept(TSimplifiedCode& ins)
{
    TSimplifiedCode* exceptPart = ins.Target;
    TSimplifiedCode* end = ins.Target2;
    const int savedTop = m_stackTop;
    ++m_exceptDepth;
    bool caught = false;
    try {
        RunPart(ins.Next, exceptPart, ins.Index + 1, ins.IntArg);
    } catch (const Exception& e) {
        --m_exceptDepth;
        SetLastException(e);
        caught = true;
    } catch (const std::bad_alloc&) {
        --m_exceptDepth;
        SetLastException(OutOfMemory());
        caught = true;
    } catch (...) {
        --m_exceptDepth;
        throw;
    }
    if (!caught) {
        --m_exceptDepth;
        if (!m_halting && m_next == exceptPart)
            m_next = end; // the protected part completed: skip the except part
        return;
    }
    if (m_halting) {
        m_next = nullptr;
        return;
    }
    if (m_stepSuspended) [[unlikely]]
        ResumeStepChecks();
    m_stackTop = savedTop;
    RunPart(exceptPart, end, ins.IntArg, ins.IntArg3);
}

} // namespace velmora
