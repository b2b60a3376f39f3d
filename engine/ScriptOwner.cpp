/*
 * Gives every owner hook a default that does or reports nothing, so a subclass overrides only what
 * it needs. The default owner tracks the running scripts and the current script in plain fields,
 * with no events and no registry. DefaultScriptOwner returns one function-local static instance
 * shared by every caller.
 */
#include "engine/ScriptOwner.h"

#include "engine/HostBridge.h"
#include "engine/Script.h"
#include "engine/VirtualMachine.h"

#include <QCoreApplication>
#include <QThread>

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
void TluScriptOwner::CodeLoading(TluScript&) {}
void TluScriptOwner::PrepareLoadedForm(TluScript&) {}
void TluScriptOwner::LoadUsedUnit(TluScript&, const TluUsedUnit&) {}
void TluScriptOwner::BindLoadedExternals(TluScript&) {}
// With false, FindVariable declares an unknown name as a local when a routine is being compiled.
bool TluScriptOwner::RequireDeclarations() const { return false; }
TluHostBridge& TluScriptOwner::HostBridge() { return NoHostBridge(); }
void TluScriptOwner::ShowMessage(const QString&) {}

void TluScriptOwner::ForEachScript(const std::function<void(TluScript&)>& visit)
{
    // Only the current script, when there is one, is visited.
    if (TluScript* current = CurrentScript())
        visit(*current);
}

bool TluScriptOwner::DebugHook(TluVirtualMachine&) { return false; }
void TluScriptOwner::DebugStateChange(TluVirtualMachine&) {}
void TluScriptOwner::BreakpointStop(TluVirtualMachine&) {}

void TluScriptOwner::InterruptRequested(TluVirtualMachine&)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Events are processed only when an application object exists and the call runs on its thread;
    // otherwise nothing happens.
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents();
}

TluScript* TluScriptOwner::CreateDebugScript(TluScript&) { return nullptr; }
void TluScriptOwner::FreeDebugScript(TluScript&) {}

void TluDefaultScriptOwner::RunningChanged(TluScript& script)
{
    // The set follows the machine's own Running state, so repeated notices of one state leave it
    // unchanged.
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
    // Both fields drop the script, so neither keeps a pointer to a destroyed script.
    m_running.remove(&script);
    if (m_current == &script)
        m_current = nullptr;
}

void TluDefaultScriptOwner::ForEachScript(const std::function<void(TluScript&)>& visit)
{
    // The scripts this owner knows of: the running ones and the current one.
    QSet<TluScript*> scripts = m_running;
    if (m_current)
        scripts.insert(m_current);
    for (TluScript* script : scripts)
        visit(*script);
}

TluScriptOwner& DefaultScriptOwner()
{
    // Made on the first call and shared afterwards.
    static TluDefaultScriptOwner owner;
    return owner;
}

} // namespace velmora
