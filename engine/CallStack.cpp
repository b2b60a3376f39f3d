// The call stack of the running thread: the execution entries chain across
// machines (a unit call enters another script's machine), and within one
// execution each run keeps the routine of the activation it interrupted and
// the instruction that activation goes on with.
#include "engine/Script.h"
#include "engine/VirtualMachine.h"

namespace velmora {

namespace {

thread_local const void* t_innermostExecution = nullptr;

} // namespace

// The call instruction of an activation that goes on with next: the record before it.
const TSimplifiedCode* TluVirtualMachine::CallBefore(const TluVirtualMachine& machine, const TSimplifiedCode* next)
{
    return next ? machine.m_script.Code().At(next->Index - 1) : nullptr;
}

void TluVirtualMachine::EnterExecution(ExecutionLink& link) noexcept
{
    link.outer = static_cast<const ExecutionLink*>(t_innermostExecution);
    t_innermostExecution = &link;
}

void TluVirtualMachine::LeaveExecution(const ExecutionLink& link) noexcept
{
    t_innermostExecution = link.outer;
}

TluStackFrame TluVirtualMachine::FrameOf(TluVirtualMachine& machine, TSimplifiedCode* routine, const TSimplifiedCode* at)
{
    TluScript& script = machine.m_script;
    TluStackFrame frame;
    frame.Script = &script;
    if (routine != machine.m_mainEntry)
        frame.Routine = routine->Text;
    frame.Unit = script.UnitName().isEmpty() ? script.ScriptInfo().UnitName : script.UnitName();
    if (at) {
        if (script.PositionsResolved()) {
            frame.Row = at->Row();
            frame.Col = int(uint32_t(at->SourcePos) >> 20);
        } else {
            script.OffsetToRowCol(at->SourcePos, frame.Row, frame.Col);
        }
    }
    return frame;
}

std::vector<TluStackFrame> TluVirtualMachine::CallStack()
{
    std::vector<TluStackFrame> frames;
    auto execution = static_cast<const ExecutionLink*>(t_innermostExecution);
    if (!execution)
        return frames;
    TluVirtualMachine* vm = execution->machine;
    TSimplifiedCode* routine = vm->m_currentRoutine;
    const TSimplifiedCode* at = vm->m_next ? vm->m_next : vm->m_current;
    const ActivationLink* link = vm->m_activation;
    while (execution) {
        // The activations of this execution, innermost first; the run that
        // began it keeps the activation it interrupted (none at top level).
        const size_t first = frames.size();
        for (;;) {
            if (routine)
                frames.push_back(FrameOf(*vm, routine, at));
            if (!link || link == execution->base)
                break;
            const bool entryRun = link->outer == execution->base;
            routine = link->routine;
            // A paused activation shows where it goes on; a calling one, its call.
            at = entryRun && vm->m_debugWaitDepth > 0 ? link->next : CallBefore(*vm, link->next);
            link = link->outer;
            if (entryRun)
                break;
        }
        if (frames.size() > first)
            frames.back().EnteredByHost = execution->reentrant;
        execution = execution->outer;
        if (execution && execution->machine != vm) {
            // A unit call: the calling machine waits in its host call.
            vm = execution->machine;
            routine = vm->m_currentRoutine;
            at = vm->m_current;
            link = vm->m_activation;
        }
    }
    return frames;
}

} // namespace velmora
