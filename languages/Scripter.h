#pragma once
// TluCustomScripter: the component a host program uses to run scripts. It
// owns the scripts (the first is the default script), the class registry with
// the default instances, the loaded libraries, the library options, and it
// reports compile and runtime errors through its events. As the scripts'
// owner and compiler host it resolves `uses` and `imports` to libraries or to
// other script units (GetLibrary).
//
// TluScripter adds the choice of syntax: new scripts are Pascal or Basic
// scripts according to DefaultLanguage.
//
// Parts that belong to later layers have their place here and fail clearly
// until they exist: compiled code files and the PCode stream, Basic scripts,
// script forms, the event broker and the watches.

#include "engine/ClassesRegistry.h"
#include "engine/ScriptOwner.h"
#include "host/rtl/Component.h"
#include "host/rtl/Method.h"
#include "languages/LanguageScript.h"
#include "languages/PascalCompilerHost.h"
#include "languages/ScripterOptions.h"
#include "languages/ScripterScripts.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace velmora {

class TStream;
class TluScripterLibrary;
class TluScripterWatches;
class TluScripterEventBroker;
class TluVirtualMachine;
struct TluStackFrame;

// How a script's assignment to an event property binds: replacing the
// handler, or running before (top) or after (bottom) the handlers there.
enum TEventSetMode : uint8_t { esReplaceEvent, esAddEventOnTop, esAddEventOnBottom };
// What assigning an empty value does: install a dispatcher that runs nothing,
// bring back the handler from before any binding, empty the event, or undo
// the newest binding of this scripter.
enum TEventUnsetMode : uint8_t { euReplaceNil, euOriginalEvent, euClearEvent, euPreviousEvent };

// (Sender, var Msg, Row, Col, var ShowException)
VELMORA_EVENT_TYPE(TScriptErrorEvent, void(TObject*, QString&, int, int, bool&))
// (Sender, var Context)
VELMORA_EVENT_TYPE(TUnknownElementEvent, void(TObject*, TElementContext&))

class TluCustomScripter : public TComponent, public TluScriptOwner, public TluCompilerHost {
    VELMORA_CLASS(TluCustomScripter, TComponent)

    using ScriptFactory = std::function<std::unique_ptr<TluScript>(TluCustomScripter&)>;

    // New scripts are plain scripts without a language compiler (hosts attach one).
    explicit TluCustomScripter(TComponent* owner);
    ~TluCustomScripter() override;

    // --- Scripts ---
    TluScripts& Scripts() noexcept { return m_scripts; }
    // The first script, made by the constructor; nullptr once the host deleted it.
    TluScript* DefaultScript() const noexcept { return m_defaultScript; }
    // Adds a script of the scripter's script class.
    TluScript& AddScript();
    // Adds a script of the syntax (for a scripter that makes language scripts).
    TluScript& AddScript(TScriptLanguage language);
    // Destroys a script of the collection; refused while it runs.
    void DeleteScript(TluScript* script);
    // The unit file a script was loaded from; empty when none.
    QString ScriptFileName(const TluScript* script) const;
    // The scripts loaded from unit files by `uses`, in loading order.
    const std::vector<TluScript*>& FileLoadedScripts() const noexcept { return m_fileScripts; }

    // --- Registry ---
    TluClassRegistry& Registry() noexcept { return m_registry; }
    TluClass& DefineClass(TClass cls, const QString& name = QString());
    TluClass& AddObject(TObject* instance, const QString& name = QString(), const QString& className = QString());

    // --- Libraries ---
    TScripterLibraryOptions& LibOptions() noexcept { return m_libOptions; }
    void SetLibOptions(TScripterLibraryOptions& options) { m_libOptions.Assign(&options); }
    const std::vector<TluScripterLibrary*>& Libraries() const noexcept { return m_libraries; }
    // The loaded library of that class; nullptr when it is not loaded.
    TluScripterLibrary* FindLibrary(TClass libraryClass) const;
    // Loads a library class (or returns the loaded instance). As a default
    // instance its functions are called without qualification.
    TluScripterLibrary& LoadLibrary(TClass libraryClass, bool asDefaultInstance);
    // Finalizes and frees a loaded library. For a library made from a script,
    // every other script is cleared: it must be compiled again.
    void RemoveLibrary(TluScripterLibrary* library);
    // Resolves a `uses` (uses = true) or `imports` name: a registered library,
    // a loaded script unit, or a unit file when UseScriptFiles is set.
    // Raises "Library '%s' not found" unless silent (then nullptr).
    TluScripterLibrary* GetLibrary(const QString& name, bool uses, bool silent = false);
    // The library made from a script unit, made on first use.
    TluScripterLibrary& ScriptLibrary(TluScript& script, const QString& unitName);
    QString FindUnitFile(const QString& name) const;
    // The syntax of a unit file: the one its extension names, else the default language.
    TScriptLanguage UnitFileLanguage(const QString& fileName) const;
    QString FindFormFile(const QString& name) const;

    // How many units may be compiled inside one another (A uses B uses C ...);
    // 1000 by default, well within the stack of a program's main thread.
    int MaxNestedUnits() const noexcept { return m_maxNestedUnits; }
    void SetMaxNestedUnits(int count) noexcept { m_maxNestedUnits = count; }

    // "Button1" and "OnClick" give "Button1Click".
    static QString EventHandlerName(const TComponent* component, const QString& eventName);

    // --- Options ---
    TScriptLanguage DefaultLanguage() const noexcept { return m_defaultLanguage; }
    void SetDefaultLanguage(TScriptLanguage language) noexcept { m_defaultLanguage = language; }
    void SetShortBooleanEval(bool on) noexcept { m_shortBooleanEval = on; }
    void SetRequireDeclarations(bool on) noexcept { m_requireDeclarations = on; }
    // While on, the registry imports event properties and scripts bind them.
    bool EventSupport() const noexcept { return m_eventSupport; }
    void SetEventSupport(bool on);
    // The event binding: dispatchers and the OnExecuteEvent, OnSettingEvent,
    // OnSetEvent and OnUnsettingEvent events.
    TluScripterEventBroker& EventBroker() const noexcept { return *m_eventBroker; }
    // Runs a routine by its key: "[12]Name" in the script with that id (one
    // of this scripter's), a plain name in the default script. `var`
    // arguments are by-reference values. An unknown id raises "Subroutine
    // '%s' does not exist in script".
    Variant ExecuteRoutine(const QString& key, Variant* args, int count);
    TEventSetMode EventSetMode() const noexcept { return m_eventSetMode; }
    void SetEventSetMode(TEventSetMode mode) noexcept { m_eventSetMode = mode; }
    TEventUnsetMode EventUnsetMode() const noexcept { return m_eventUnsetMode; }
    void SetEventUnsetMode(TEventUnsetMode mode) noexcept { m_eventUnsetMode = mode; }
    bool SaveCompiledCode() const noexcept { return m_saveCompiledCode; }
    void SetSaveCompiledCode(bool on) noexcept { m_saveCompiledCode = on; }

    // --- Limits of every execution of the scripter's scripts (0: off, the default) ---
    // Set on the machine of every script, also of scripts added later (units
    // loaded by `uses` included). MaxSteps is the instruction budget, MaxMemory
    // the limit in bytes on the texts and arrays a run creates.
    int64_t MaxSteps() const noexcept { return m_maxSteps; }
    void SetMaxSteps(int64_t steps);
    int64_t MaxMemory() const noexcept { return m_maxMemory; }
    void SetMaxMemory(int64_t bytes);

    // --- Forwarding to the default script and its machine ---
    // Each raises the internal error "Default script is not available" when
    // there is no default script.
    QStringList SourceCode() const;
    void SetSourceCode(const QStringList& lines);
    void SetSourceText(const QString& text);
    bool Compiled() const;
    // Compiles or clears the default script; refused while it runs.
    void SetCompiled(bool compiled);
    bool CallExecHookEvent() const;
    void SetCallExecHookEvent(bool call);
    bool Paused() const;
    // Sets the paused state of every script's machine.
    void SetPaused(bool paused);
    // Halts every running machine of the scripter.
    void Halt();
    // Compiled code of the default script: to and from a stream or a file
    // (files are replaced atomically).
    void SaveCodeToStream(TStream& stream);
    void LoadCodeFromStream(TStream& stream);
    void LoadCodeFromFile(const QString& fileName);
    void SaveCodeToFile(const QString& fileName);

    // True while any script's machine runs.
    bool Running() const;

    // --- Debugging (ScripterDebug.cpp) ---
    // The machine the debugging operations act on: the current script's
    // while a script runs, else the default script's.
    TluVirtualMachine& DebugMachine() const;
    void TraceInto();
    void StepOver();
    void RunUntilReturn();
    // Runs (or resumes) to the line of the debugging machine's script.
    void RunToLine(int line);
    // The row of the debugging machine's next instruction; -1 when none.
    int CurrentLine() const;
    // Any thread: every machine's next debugging check calls the interrupt
    // hook (host events are processed once), so a running script that never
    // yields can be paused or halted.
    void RequestInterrupt() noexcept;
    // The activations the running thread is in, innermost first (see
    // TluVirtualMachine::CallStack).
    std::vector<TluStackFrame> CallStack() const;
    // Watch expressions evaluated on the current script's machine.
    TluScripterWatches& Watches() const noexcept { return *m_watches; }

    virtual void Clear();
    virtual void Compile();
    virtual Variant Execute();
    virtual Variant Execute(const Variant& input);

    // Reports a load-time error of a script or unit ("File library <unit>: "
    // prefix, OnRuntimeError, then EluScripterRuntime or the silent abort).
    [[noreturn]] void ScriptFileError(TluScript& script, const QString& message);

    // --- Events ---
    TScriptErrorEvent OnCompileError;
    TScriptErrorEvent OnRuntimeError;
    TUnknownElementEvent OnUnknownElement;
    TNotifyEvent OnDebugHook;
    TNotifyEvent OnExecHook;
    TNotifyEvent OnBreakpointStop;
    // Internal notifications of the running and debug states.
    std::function<void(TluCustomScripter&, TluVirtualMachine&)> OnRunningChange;
    std::function<void(TluCustomScripter&, TluVirtualMachine&)> OnDebugStateChange;
    // A one-line notice that is not an error (a compiled unit older than its source).
    std::function<void(TluCustomScripter&, const QString&)> OnNotice;

    // --- TluScriptOwner ---
    void CompileErrorEvent(TluScript& script, QString& message, int row, int col, bool& show) override;
    void RuntimeErrorEvent(TluScript& script, QString& message, int row, int col, bool& show) override;
    void CompileFinished(TluScript& script) override;
    void RunningChanged(TluScript& script) override;
    bool AnyScriptRunning() const override { return Running(); }
    TluScript* CurrentScript() const override { return m_currentScript; }
    void SetCurrentScript(TluScript* script) override { m_currentScript = script; }
    void ScriptClearing(TluScript& script) override;
    void SourceChanged(TluScript& script) override;
    void ScriptDestroyed(TluScript& script) override;
    void PrepareLoadedForm(TluScript& script) override;
    void LoadUsedUnit(TluScript& script, const TluUsedUnit& unit) override;
    void BindLoadedExternals(TluScript& script) override;
    bool RequireDeclarations() const override { return m_requireDeclarations; }
    TluHostBridge& HostBridge() override { return m_registry; }
    void ForEachScript(const std::function<void(TluScript&)>& visit) override;
    bool DebugHook(TluVirtualMachine& machine) override;
    void DebugStateChange(TluVirtualMachine& machine) override;
    void BreakpointStop(TluVirtualMachine& machine) override;
    TluScript* CreateDebugScript(TluScript& running) override;
    void FreeDebugScript(TluScript& script) override;

    // --- TluCompilerHost ---
    bool ShortBooleanEval() const override { return m_shortBooleanEval; }
    TluUnitLoad LoadUnit(TluScript& script, const QString& name, bool uses) override;
    void UnknownElement(TluScript& script, TElementContext& context) override;

protected:
    // For descendants that choose the class of new scripts.
    TluCustomScripter(TComponent* owner, ScriptFactory factory, bool requireDeclarations, bool shortBooleanEval,
                      TScriptLanguage defaultLanguage = slPascal);

    // Hooks in the order of the original design; each raises its event.
    virtual void DoCompileError(QString& message, int row, TluScript& script, bool& showException, int col);
    virtual void DoRuntimeError(QString& message, int row, TluScript& script, bool& showException, int col);
    virtual void DoRunningChange(TluVirtualMachine& machine);
    virtual bool DoDebugHook();
    virtual void DoDebugStateChange(TluVirtualMachine& machine);
    virtual void DoSourceChange(TluScript& script);
    virtual void DoBreakpointStop();

    TluScript& RequireDefaultScript() const;

private:
    void Construct();
    void RegisterConstructors();
    void LoadAutomaticLibraries();
    TluScripterLibrary* FindScriptUnit(const QString& name);
    TluScripterLibrary* LoadUnitFile(const QString& fileName, const QString& unitName);
    void LoadCompiledUnit(TluScript& script, const QString& fileName);
    bool LoadingCode(const TluScript& script) const;
    void AnnounceLibrary(TluScripterLibrary& library, const QString& name, bool asDefaultInstance);
    void WithdrawLibrary(TluScripterLibrary& library);
    void ClearOtherScripts(const TluScript* except);
    void ApplyLimits(TluScript& script) const;

    ScriptFactory m_scriptFactory;
    TluClassRegistry m_registry;
    TluScripterEventBroker* m_eventBroker = nullptr; // owned
    TScripterLibraryOptions m_libOptions;
    TluScripts m_scripts;
    TluScript* m_defaultScript = nullptr;
    TluScript* m_currentScript = nullptr;
    std::vector<TluScripterLibrary*> m_libraries; // owned, in loading order
    std::vector<TluScript*> m_fileScripts;
    TScriptLanguage m_defaultLanguage = slPascal;
    bool m_requireDeclarations = false;
    bool m_shortBooleanEval = true;
    bool m_eventSupport = true;
    TEventSetMode m_eventSetMode = esReplaceEvent;
    TEventUnsetMode m_eventUnsetMode = euReplaceNil;
    bool m_saveCompiledCode = false;
    int64_t m_maxSteps = 0;
    int64_t m_maxMemory = 0;
    bool m_destroying = false;
    int m_compilingUnits = 0;                // units compiled or loaded inside one another
    std::vector<const TluScript*> m_loadingUnits; // scripts loading the units their code uses
    int m_maxNestedUnits = 1000;
    std::unique_ptr<TluScripterWatches> m_watches;
};

class TluScripter : public TluCustomScripter {
    VELMORA_CLASS(TluScripter, TluCustomScripter)

    // Pascal by default, short-circuit evaluation on, declarations required.
    // The default script is written in the default language.
    explicit TluScripter(TComponent* owner, TScriptLanguage defaultLanguage = slPascal);

    // A script of the syntax.
    static std::unique_ptr<TluScript> CreateLanguageScript(TluCustomScripter& scripter, TScriptLanguage language);
};

} // namespace velmora
