#pragma once
// TluScriptOwner: what a script asks of the component that owns it (the
// scripter). The scripter overrides these hooks; TluDefaultScriptOwner keeps
// the engine usable on its own, which is how the engine's tests run it.

#include <QSet>
#include <QString>
#include <functional>

namespace velmora {

class TluScript;
class TluHostBridge;
class TluVirtualMachine;
struct TluUsedUnit;

class TluScriptOwner {
public:
    virtual ~TluScriptOwner();

    // Error events of the reporting flow: they may rewrite the message; clearing
    // show turns the error into the silent abort. Not called for debug scripts.
    virtual void CompileErrorEvent(TluScript& script, QString& message, int row, int col, bool& show);
    virtual void RuntimeErrorEvent(TluScript& script, QString& message, int row, int col, bool& show);

    // Compile notifications: before the script is cleared for a compile, and after a
    // successful (not info-only) compile, when the code cache and event bindings are refreshed.
    virtual void CompileStarting(TluScript& script);
    virtual void CompileFinished(TluScript& script);
    // An execution entry is about to run (routine is empty for the main block).
    virtual void ExecutionStarting(TluScript& script, const QString& routine);
    // The script's machine started or stopped running.
    virtual void RunningChanged(TluScript& script);
    virtual bool AnyScriptRunning() const;
    virtual TluScript* CurrentScript() const;
    virtual void SetCurrentScript(TluScript* script);

    // The script is being cleared outside a compile: event bindings, libraries and
    // form registrations made from it are released.
    virtual void ScriptClearing(TluScript& script);
    // The script's source lines changed; compiled-code caches are stale. CodeCacheStale
    // runs for every script, SourceChanged not for debug scripts.
    virtual void CodeCacheStale(TluScript& script);
    virtual void SourceChanged(TluScript& script);
    virtual void ScriptDestroyed(TluScript& script);

    // Loading compiled code: the script was cleared and is about to take the
    // code; a form script prepares its form (when the loader allows it); each
    // used unit is loaded again by name; routines implemented by external
    // library functions get their binding. The defaults do nothing.
    virtual void CodeLoading(TluScript& script);
    virtual void PrepareLoadedForm(TluScript& script);
    virtual void LoadUsedUnit(TluScript& script, const TluUsedUnit& unit);
    virtual void BindLoadedExternals(TluScript& script);

    // Whether undeclared names are compile errors instead of new locals.
    virtual bool RequireDeclarations() const;
    virtual TluHostBridge& HostBridge();
    // Shows a message to the user (obsolete-instruction notices).
    virtual void ShowMessage(const QString& text);

    // --- Debugging ---
    // Every script of the owner: their machines pause, step and halt together.
    virtual void ForEachScript(const std::function<void(TluScript&)>& visit);
    // One turn of a paused machine's debug wait; false when the owner has no
    // hook (the machine then waits for host events itself).
    virtual bool DebugHook(TluVirtualMachine& machine);
    // A pause began, or a stepping operation was called.
    virtual void DebugStateChange(TluVirtualMachine& machine);
    // A breakpoint paused the machine.
    virtual void BreakpointStop(TluVirtualMachine& machine);
    // A requested interrupt reached the machine's debugging check. By default
    // the pending host events are processed once (on the main thread).
    virtual void InterruptRequested(TluVirtualMachine& machine);
    // A new script, owned by the owner, in which the debugger compiles watch
    // and Interpret text in the syntax of the running script; null when the
    // owner cannot make one. FreeDebugScript destroys it.
    virtual TluScript* CreateDebugScript(TluScript& running);
    virtual void FreeDebugScript(TluScript& script);
};

// The owner of scripts made without a scripter: no events, no registry,
// undeclared names are declared on the spot.
class TluDefaultScriptOwner : public TluScriptOwner {
public:
    void RunningChanged(TluScript& script) override;
    bool AnyScriptRunning() const override;
    TluScript* CurrentScript() const override { return m_current; }
    void SetCurrentScript(TluScript* script) override { m_current = script; }
    void ScriptDestroyed(TluScript& script) override;
    void ForEachScript(const std::function<void(TluScript&)>& visit) override;

private:
    TluScript* m_current = nullptr;
    QSet<TluScript*> m_running;
};

TluScriptOwner& DefaultScriptOwner();

} // namespace velmora
