// The machine's debugging checks between instructions: limits, interrupts,
// steps, the debug wait of a paused machine and breakpoint hits.
#include "engine/Breaks.h"
#include "engine/EngineErrors.h"
#include "engine/Script.h"
#include "engine/ScriptOwner.h"
#include "engine/VirtualMachine.h"
#include "host/rtl/ExceptionCapture.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

namespace velmora {

void TluVirtualMachine::DebugChecks()
{
    if (m_halting)
        return;
    if (m_maxSteps > 0 || m_maxMemory > 0)
        CheckLimits();
    if (m_interruptRequested.load(std::memory_order_relaxed) && m_interruptRequested.exchange(false)) {
        UpdateDebugChecks();
        Scripter().InterruptRequested(*this);
        if (m_halting)
            return;
    }
    if (m_stepMode != TluStepMode::None && StepReached()) {
        // The step is done for every machine it was set on.
        Scripter().ForEachScript([](TluScript& script) {
            for (int i = 0; i < script.MachineCount(); ++i)
                script.Machine(i).SetStep(false, -1);
        });
        SetPaused(true);
    } else if (m_stepOrigin && m_frameBase > m_stepFrame &&
               (m_stepMode == TluStepMode::StepOver || m_stepMode == TluStepMode::RunUntilReturn)) {
        SuspendStepChecks();
    }
    if (m_paused)
        DebugWait();
    if (m_callExecHook && OnExecHook)
        OnExecHook(*this);
    UpdateDebugChecks();
}

// Whether the step pauses before the next instruction. The end of an
// activation (no next instruction) is never a place to pause.
bool TluVirtualMachine::StepReached() const noexcept
{
    if (!m_next)
        return false;
    const bool newLine = m_next->Row() != m_stepLine || (m_stepFrame >= 0 && m_frameBase != m_stepFrame);
    switch (m_stepMode) {
    case TluStepMode::TraceInto:
        return newLine;
    case TluStepMode::StepOver:
        return newLine && m_frameBase <= m_stepFrame;
    case TluStepMode::RunUntilReturn:
        return m_frameBase <= m_stepFrame;
    case TluStepMode::None:
        break;
    }
    return false;
}

// Entered by the run loop while Paused: waits until a stepping operation,
// Halt or an error of a handler run meanwhile ends the pause. The owner's hook
// runs each turn; without one the main thread waits for host events.
void TluVirtualMachine::DebugWait()
{
    if (!m_next || m_next == m_stopAt)
        return;
    TExceptionCapture capture;
    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } depth(m_debugWaitDepth);
    Scripter().DebugStateChange(*this);
    while (m_paused && !m_halting && m_next && m_next != m_stopAt && !capture.Captured())
        WaitTurn();
    if (capture.Captured())
        capture.RaiseCaptured();
}

void TluVirtualMachine::WaitTurn()
{
    if (OnDebugWait) {
        OnDebugWait(*this);
        return;
    }
    if (Scripter().DebugHook(*this))
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        throw EluRuntimeError(QStringLiteral("Script paused without a debug hook"));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// inBreakPoint: the patch's hit, then the saved copy of the record runs.
void TluVirtualMachine::HitBreakPoint(TSimplifiedCode& ins)
{
    auto* point = static_cast<TluScriptBreakPoint*>(ins.BreakPoint);
    if (!point)
        throw Exception(QStringLiteral("Breakpoint instruction without a breakpoint"));
    // A with-object statement hands its object to the record after it, which is this one.
    point->Saved.ObjectHandle = ins.ObjectHandle;
    m_next = &point->Saved;
    // A watch or Interpret text that calls a routine with a break runs through it.
    if (m_debugScriptRuns > 0)
        return;
    TluScriptBreak* oneShot = nullptr;
    bool userBreak = false;
    bool stepReturn = false;
    for (TluScriptBreak* brk : point->Breaks) {
        if (brk == m_stepReturn.get())
            stepReturn = true;
        else if (brk->OneShot())
            oneShot = brk;
        else
            userBreak = true;
    }
    // Back in the stepped activation (or an outer one): the checks decide again.
    if (stepReturn && m_frameBase <= m_stepFrame)
        ResumeStepChecks();
    if (userBreak) {
        ++point->PassCount;
        SetPaused(true);
        Scripter().BreakpointStop(*this);
    }
    if (oneShot) {
        Pause();
        oneShot->Script().Breaks().Remove(oneShot);
    }
}

void TluVirtualMachine::RequestInterrupt() noexcept
{
    m_interruptRequested.store(true);
    std::atomic_ref<bool>(m_debugChecks).store(true);
}

} // namespace velmora
