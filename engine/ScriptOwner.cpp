#include "engine/ScriptOwner.h"

#include "engine/HostBridge.h"
#include "engine/Script.h"
#include "engine/VirtualMachine.h"

namespace velmora {

TluScriptOwner::~TluScriptOwner() = default;

void TluScriptOwner::CompileErrorEvent(TluScript&, QString&, int, int, bool&) {}
void TluScriptOwner::RuntimeErrorEvent(TluScript&, QString&, int, int, bool&) {}
void TluScriptOwner::CompileStarting(TluScript&) {}
void TluScriptOwner::CompileFinished(TluScript&) {}
void TluScriptOwner::ExecutionStarting(TluScript&, const QString&) {}
void TluScriptOwner::RunningChanged(TluScript&) {}
bool TluScriptOwner::AnyScriptRunning() const { return false; }
TluScript* TluScriptOwner::CurrentScript() const { return nullptr; }
void TluScriptOwner::SetCurrentScript(TluScript*) {}
void TluScriptOwner::ScriptClearing(TluScript&) {}
void TluScriptOwner::CodeCacheStale(TluScript&) {}
void TluScriptOwner::SourceChanged(TluScript&) {}
void TluScriptOwner::ScriptDestroyed(TluScript&) {}
bool TluScriptOwner::RequireDeclarations() const { return false; }
TluHostBridge& TluScriptOwner::HostBridge() { return NoHostBridge(); }
void TluScriptOwner::ShowMessage(const QString&) {}

void TluDefaultScriptOwner::RunningChanged(TluScript& script)
{
    if (script.CurrentMachine().Running())
        m_running.insert(&script);
    else
        m_running.remove(&script);
}

bool TluDefaultScriptOwner::AnyScriptRunning() const
{
    return !m_running.isEmpty();
}

void TluDefaultScriptOwner::ScriptDestroyed(TluScript& script)
{
    m_running.remove(&script);
    if (m_current == &script)
        m_current = nullptr;
}

TluScriptOwner& DefaultScriptOwner()
{
    static TluDefaultScriptOwner owner;
    return owner;
}

} // namespace velmora
