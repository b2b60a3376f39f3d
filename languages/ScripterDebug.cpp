// The scripter's debugging operations and the owner hooks the machines call
// while debugging: the debug hook, the debug-state and breakpoint
// notifications, and the scripts in which watches and Interpret text compile.
#include "languages/Scripter.h"

#include "engine/EngineErrors.h"
#include "engine/Script.h"
#include "engine/VirtualMachine.h"
#include "languages/BasicScript.h"
#include "languages/PascalScript.h"

namespace velmora {

TluVirtualMachine& TluCustomScripter::DebugMachine() const
{
    if (m_currentScript && Running())
        return m_currentScript->CurrentMachine();
    return RequireDefaultScript().CurrentMachine();
}

void TluCustomScripter::TraceInto()
{
    DebugMachine().TraceInto();
}

void TluCustomScripter::StepOver()
{
    DebugMachine().StepOver();
}

void TluCustomScripter::RunUntilReturn()
{
    DebugMachine().RunUntilReturn();
}

void TluCustomScripter::RunToLine(int line)
{
    DebugMachine().RunToLine(line);
}

int TluCustomScripter::CurrentLine() const
{
    return DebugMachine().CurrentLine();
}

std::vector<TluStackFrame> TluCustomScripter::CallStack() const
{
    return TluVirtualMachine::CallStack();
}

void TluCustomScripter::RequestInterrupt() noexcept
{
    for (int i = 0; i < m_scripts.Count(); ++i) {
        TluScript& script = m_scripts.At(i);
        for (int m = 0; m < script.MachineCount(); ++m)
            script.Machine(m).RequestInterrupt();
    }
}

// --- Owner hooks ---

void TluCustomScripter::ForEachScript(const std::function<void(TluScript&)>& visit)
{
    for (int i = 0; i < m_scripts.Count(); ++i)
        visit(m_scripts.At(i));
}

bool TluCustomScripter::DebugHook(TluVirtualMachine&)
{
    return DoDebugHook();
}

void TluCustomScripter::DebugStateChange(TluVirtualMachine& machine)
{
    DoDebugStateChange(machine);
}

void TluCustomScripter::BreakpointStop(TluVirtualMachine&)
{
    DoBreakpointStop();
}

TluScript* TluCustomScripter::CreateDebugScript(TluScript& running)
{
    // In the running script's syntax; a script without one uses the scripter's.
    std::unique_ptr<TluScript> script;
    if (dynamic_cast<const TluBasicScript*>(&running))
        script = TluScripter::CreateLanguageScript(*this, slBasic);
    else if (dynamic_cast<const TluPascalScript*>(&running))
        script = TluScripter::CreateLanguageScript(*this, slPascal);
    else
        script = m_scriptFactory(*this);
    script->SetIsDebugScript(true);
    return &m_scripts.Add(std::move(script));
}

void TluCustomScripter::FreeDebugScript(TluScript& script)
{
    // While the scripter is destroyed its collection frees every script itself.
    if (m_destroying)
        return;
    const int index = m_scripts.IndexOf(&script);
    if (index >= 0)
        m_scripts.Delete(index);
}

} // namespace velmora
