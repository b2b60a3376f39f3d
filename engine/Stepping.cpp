// The machine's stepping operations. Each sets a step mode on every machine
// of the owner and lets the paused run go on; the debugging checks between
// instructions pause again where the mode says (see StepReached), so the
// stepped code runs in the run loop like any other, protected parts included.
#include "engine/Breaks.h"
#include "engine/Script.h"
#include "engine/ScriptOwner.h"
#include "engine/VirtualMachine.h"

namespace velmora {

namespace {

template <typename F>
void ForEachMachine(TluScriptOwner& owner, F visit)
{
    owner.ForEachScript([&](TluScript& script) {
        for (int i = 0; i < script.MachineCount(); ++i)
            visit(script.Machine(i));
    });
}

} // namespace

int TluVirtualMachine::CurrentLine() const noexcept
{
    return m_next ? m_next->Row() : -1;
}

void TluVirtualMachine::SetPausedQuietly(bool paused)
{
    m_paused = paused;
    UpdateDebugChecks();
}

void TluVirtualMachine::Pause()
{
    ForEachMachine(Scripter(), [](TluVirtualMachine& vm) { vm.SetPaused(true); });
}

// The step's line on this machine is the row of the next instruction in this
// activation; on the owner's other machines every line is new, and their
// running activations are the outer ones.
void TluVirtualMachine::BeginStep(TluStepMode mode)
{
    ForEachMachine(Scripter(), [&](TluVirtualMachine& vm) {
        vm.SetStep(false, -1);
        vm.m_stepMode = mode;
        vm.m_stepLine = -1;
        vm.m_stepFrame = vm.m_running ? vm.m_frameBase : -1;
        vm.UpdateDebugChecks();
    });
    m_stepLine = CurrentLine();
    m_stepFrame = m_frameBase;
    m_stepOrigin = true;
    // Until this activation returned: only an outer one is a place to pause.
    if (mode == TluStepMode::RunUntilReturn)
        m_stepFrame = m_frameBase - 1;
    UpdateDebugChecks();
}

void TluVirtualMachine::TraceInto()
{
    if (!m_paused)
        return;
    BeginStep(TluStepMode::TraceInto);
    SetPausedQuietly(false);
    Scripter().DebugStateChange(*this);
}

void TluVirtualMachine::StepOver()
{
    if (!m_paused)
        return;
    BeginStep(TluStepMode::StepOver);
    SetPaused(false);
    Scripter().DebugStateChange(*this);
}

void TluVirtualMachine::RunUntilReturn()
{
    if (!m_paused)
        return;
    if (m_next)
        BeginStep(TluStepMode::RunUntilReturn);
    SetPaused(false);
    Scripter().DebugStateChange(*this);
}

void TluVirtualMachine::RunToLine(int line)
{
    m_script.Breaks().Add(line, true);
    const bool anyRunning = Scripter().AnyScriptRunning();
    ForEachMachine(Scripter(), [](TluVirtualMachine& vm) { vm.SetPaused(false); });
    Scripter().DebugStateChange(*this);
    if (!anyRunning)
        Execute();
}

void TluVirtualMachine::EndTopLevelDebugging(bool ownerStopped)
{
    SetStep(false, -1);
    m_breakPoints->FreeRetired();
    if (!ownerStopped)
        return;
    // A pause of the whole owner ends with its last run.
    m_script.Breaks().RemoveOneShots();
    ForEachMachine(Scripter(), [](TluVirtualMachine& vm) {
        vm.m_script.Breaks().RemoveOneShots();
        if (!vm.m_running)
            vm.SetPausedQuietly(false);
    });
}

void TluVirtualMachine::SetStep(bool pending, int line)
{
    ResumeStepChecks();
    m_stepMode = pending ? TluStepMode::TraceInto : TluStepMode::None;
    m_stepLine = line;
    m_stepFrame = -1;
    m_stepOrigin = false;
    UpdateDebugChecks();
}

// Called by the checks inside an activation deeper than the step's: the
// activation runs unchecked (fused, at full speed) until it returns to the
// instruction its caller goes on with.
void TluVirtualMachine::SuspendStepChecks()
{
    TSimplifiedCode* back = m_activation ? m_activation->next : nullptr;
    if (!back || m_stepSuspended)
        return;
    if (!m_stepReturn)
        m_stepReturn.reset(new TluScriptBreak(m_script));
    m_stepReturn->m_patches.push_back(&m_breakPoints->Patch(*back, *m_stepReturn));
    m_stepSuspended = true;
    UpdateDebugChecks();
}

void TluVirtualMachine::ResumeStepChecks()
{
    if (m_stepReturn) {
        const std::vector<TluScriptBreakPoint*> patches = std::move(m_stepReturn->m_patches);
        m_stepReturn->m_patches.clear();
        for (TluScriptBreakPoint* point : patches) {
            if (m_breakPoints->FindTarget(point->Target) == point)
                m_breakPoints->Release(*point, *m_stepReturn);
        }
    }
    if (!m_stepSuspended)
        return;
    m_stepSuspended = false;
    UpdateDebugChecks();
}

} // namespace velmora
