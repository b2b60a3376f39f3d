/*
 * A script component that owns a list of scripts, the default one made first by a factory,
 * together with libraries, watches and an event broker binding component events to script
 * routines. Most single-script properties (source, compiled state, pausing, execution) forward to
 * the default script. Those calls throw once the default script is gone. As the scripts' owner it
 * receives compile, runtime, clearing, source and destruction notices, routes the error ones to
 * its On* events and keeps bindings and libraries in step. Construction and destruction follow
 * fixed orders, with m_destroying silencing clearing notices during teardown.
 */
#include "languages/Scripter.h"

#include "engine/Classes.h"
#include "engine/EngineErrors.h"
#include "engine/MachineInterface.h"
#include "engine/Script.h"
#include "engine/VirtualMachine.h"
#include "engine/Watches.h"
#include "host/rtl/Handles.h"
#include "host/rtl/Rtti.h"
#include "engine/ScriptIds.h"
#include "languages/EventBroker.h"
#include "languages/PascalScript.h"
#include "languages/ScripterLibrary.h"

#include <algorithm>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TluCustomScripter)
VELMORA_IMPLEMENT_CLASS(TluScripter)

namespace {

const QString kNoDefaultScript = QStringLiteral("Default script is not available");

// The default factory for the plain constructor: a TluScript of no particular language owned by
// this scripter.
std::unique_ptr<TluScript> PlainScript(TluCustomScripter& scripter)
{
    return std::make_unique<TluScript>(static_cast<TluScriptOwner*>(&scripter));
}

// TComponent.Create(AOwner), called on a class reference: a new component of
// that class through its virtual constructor, owned by the argument.
void CreateComponent(TluVirtualMachine& machine)
{
    // The class comes from the current class entry, or failing that from the current object's
    // class. Anything not descending from TComponent raises a runtime error. The first input
    // argument becomes the owner, and the new object is returned as a handle.
    TClass cls = nullptr;
    if (TluClass* entry = CurrentClass(machine))
        cls = entry->ClassRef;
    else if (TObject* object = CurrentObject(machine))
        cls = object->ClassType();
    if (!cls || !cls->InheritsFrom(TComponent::StaticClass()))
        throw EluRuntimeError(QStringLiteral("Create expects a component class"));
    TObject* owner = GetInputArgAsObject(machine, 0, TComponent::StaticClass());
    ReturnOutputArg(machine, Variant(ObjectToHandle(cls->Create(owner))));
}

} // namespace

// --- Construction ---

TluCustomScripter::TluCustomScripter(TComponent* owner) : TluCustomScripter(owner, &PlainScript, false, true) {}

TluCustomScripter::TluCustomScripter(TComponent* owner, ScriptFactory factory, bool requireDeclarations,
                                     bool shortBooleanEval, TScriptLanguage defaultLanguage)
    : TComponent(owner),
      m_scriptFactory(std::move(factory)),
      m_defaultLanguage(defaultLanguage),
      m_requireDeclarations(requireDeclarations),
      m_shortBooleanEval(shortBooleanEval)
{
    try {
        Construct();
    } catch (...) {
        // The destructor does not run for a half-built object: free what was made.
        m_destroying = true;
        FreeAndNil(m_eventBroker);
        m_scripts.Clear();
        for (auto it = m_libraries.rbegin(); it != m_libraries.rend(); ++it)
            (*it)->Free();
        m_libraries.clear();
        throw;
    }
}

void TluCustomScripter::Construct()
{
    m_watches = std::make_unique<TluScripterWatches>(*this);
    // The broker must exist before SetEventSupport, which stores it in the classes' EventSupport.
    m_eventBroker = new TluScripterEventBroker(this);
    SetEventSupport(m_eventSupport);
    // The default script is the first item of the list. Constructors and automatic libraries are
    // set up only after it exists.
    m_defaultScript = &m_scripts.Add(m_scriptFactory(*this));
    // OnExecHook is the default script's machine event, raised with the scripter as sender.
    m_defaultScript->CurrentMachine().OnExecHook = [this](TluVirtualMachine&) { OnExecHook(this); };
    RegisterConstructors();
    LoadAutomaticLibraries();
}

void TluCustomScripter::RegisterConstructors()
{
    TluClass& component = m_registry.Classes().DefineClass(TComponent::StaticClass());
    // Defines Create with one argument on TComponent's class entry. It is backed by
    // CreateComponent and returns a class-kind value of TComponent.
    component.DefineMethod(QStringLiteral("Create"), 1, tkClass, TComponent::StaticClass(), TluHostLink(&CreateComponent),
                           true);
}

void TluCustomScripter::LoadAutomaticLibraries()
{
    // A copy: loading may register further libraries.
    const std::vector<TluLibraryListItem> list = LibraryList();
    for (const TluLibraryListItem& item : list) {
        // Libraries marked ExplicitOnly are skipped here and load only on request.
        if (!item.ExplicitOnly)
            LoadLibrary(item.LibraryClass, true);
    }
}

TluCustomScripter::~TluCustomScripter()
{
    m_watches.reset();
    // From here on ScriptClearing ignores the clearings caused by m_scripts.Clear.
    m_destroying = true;
    // Bindings go first, while their scripts and libraries still exist.
    FreeAndNil(m_eventBroker);
    m_fileScripts.clear();
    m_scripts.Clear();
    m_defaultScript = nullptr;
    m_currentScript = nullptr;
    // Every library is finalized, newest first, before any is freed, so a finalizing library still
    // finds the others.
    for (auto it = m_libraries.rbegin(); it != m_libraries.rend(); ++it)
        (*it)->Finalize();
    while (!m_libraries.empty()) {
        TluScripterLibrary* library = m_libraries.back();
        m_libraries.pop_back();
        library->Free();
    }
}

// --- Scripts ---

TluScript& TluCustomScripter::AddScript()
{
    TluScript& script = m_scripts.Add(m_scriptFactory(*this));
    // Each new script's current machine gets the scripter's step and memory limits.
    ApplyLimits(script);
    return script;
}

TluScript& TluCustomScripter::AddScript(TScriptLanguage language)
{
    // The factory makes scripts of the default language.
    struct Restore {
        TScriptLanguage& current;
        TScriptLanguage saved;
        ~Restore() { current = saved; }
    } restore{m_defaultLanguage, m_defaultLanguage};
    m_defaultLanguage = language;
    return AddScript();
}

// --- Limits ---

void TluCustomScripter::ApplyLimits(TluScript& script) const
{
    TluVirtualMachine& machine = script.CurrentMachine();
    machine.SetMaxSteps(m_maxSteps);
    machine.SetMaxMemory(m_maxMemory);
}

void TluCustomScripter::SetMaxSteps(int64_t steps)
{
    // Negative values are clamped to 0, then applied to the current machine of every script.
    m_maxSteps = std::max<int64_t>(steps, 0);
    for (int i = 0; i < m_scripts.Count(); ++i)
        ApplyLimits(m_scripts.At(i));
}

void TluCustomScripter::SetMaxMemory(int64_t bytes)
{
    m_maxMemory = std::max<int64_t>(bytes, 0);
    for (int i = 0; i < m_scripts.Count(); ++i)
        ApplyLimits(m_scripts.At(i));
}

void TluCustomScripter::DeleteScript(TluScript* script)
{
    const int index = m_scripts.IndexOf(script);
    // A script not in this scripter's list is ignored. A running one cannot be deleted, and its
    // library is removed before the item goes.
    if (index < 0)
        return;
    if (script->CurrentMachine().Running())
        throw EluScripterFatal(QStringLiteral("Cannot delete script while script is running."));
    if (TluScriptItem* item = m_scripts.ItemOf(script); item && item->Library)
        RemoveLibrary(item->Library.Get());
    m_scripts.Delete(index);
}

QString TluCustomScripter::ScriptFileName(const TluScript* script) const
{
    const TluScriptItem* item = m_scripts.ItemOf(script);
    return item ? item->FileName : QString();
}

TluScript& TluCustomScripter::RequireDefaultScript() const
{
    // m_defaultScript becomes null when the default script is destroyed. Every forwarding call
    // then throws here instead of using a dangling pointer.
    if (!m_defaultScript)
        throw EluInternalError(kNoDefaultScript);
    return *m_defaultScript;
}

// --- Registry ---

TluClass& TluCustomScripter::DefineClass(TClass cls, const QString& name)
{
    return m_registry.Classes().DefineClass(cls, name);
}

TluClass& TluCustomScripter::AddObject(TObject* instance, const QString& name, const QString& className)
{
    return m_registry.Objects().AddObject(instance, name, className);
}

QString TluCustomScripter::EventHandlerName(const TComponent* component, const QString& eventName)
{
    QString event = eventName;
    // The "on" prefix is dropped case-insensitively: component "Button1" with "OnClick" gives
    // "Button1Click". With no component, only "Click" is returned.
    if (event.startsWith(QStringLiteral("on"), Qt::CaseInsensitive))
        event = event.mid(2);
    return (component ? component->Name() : QString()) + event;
}

void TluCustomScripter::SetEventSupport(bool on)
{
    m_eventSupport = on;
    TluClasses& classes = m_registry.Classes();
    classes.EventSupport = on ? m_eventBroker : nullptr;
    // Event support also switches method kinds in and out of what the class registry imports.
    if (on)
        classes.ImportKinds |= tkMethods;
    else
        classes.ImportKinds &= ~tkMethods;
}

Variant TluCustomScripter::ExecuteRoutine(const QString& key, Variant* args, int count)
{
    int64_t id = 0;
    QString name;
    TluScript* script = nullptr;
    // A key carrying a script id must name a script owned by this scripter. Any other key is a
    // plain routine name in the default script.
    if (ParseRoutineKey(key, id, name)) {
        script = ScriptIds::Find(id);
        if (!script || &script->Owner() != static_cast<TluScriptOwner*>(this))
            throw EluScripterRuntime(QStringLiteral("Subroutine '%1' does not exist in script").arg(key));
    } else {
        script = &RequireDefaultScript();
        name = key;
    }
    return RunEventRoutine(*script, name, args, count);
}

// --- Forwarding ---

QStringList TluCustomScripter::SourceCode() const
{
    return RequireDefaultScript().SourceLines();
}

void TluCustomScripter::SetSourceCode(const QStringList& lines)
{
    RequireDefaultScript().SetSourceLines(lines);
}

void TluCustomScripter::SetSourceText(const QString& text)
{
    RequireDefaultScript().SetSourceText(text);
}

bool TluCustomScripter::Compiled() const
{
    return RequireDefaultScript().Compiled();
}

void TluCustomScripter::SetCompiled(bool compiled)
{
    TluScript& script = RequireDefaultScript();
    if (script.CurrentMachine().Running())
        throw EluScripterFatal(QStringLiteral("Cannot change compiled property while script is running."));
    // Setting the current value does nothing. True compiles the default script and false clears
    // it.
    if (compiled == script.Compiled())
        return;
    if (compiled)
        script.Compile();
    else
        script.Clear();
}

bool TluCustomScripter::CallExecHookEvent() const
{
    return RequireDefaultScript().CurrentMachine().CallExecHookEvent();
}

void TluCustomScripter::SetCallExecHookEvent(bool call)
{
    RequireDefaultScript().CurrentMachine().SetCallExecHookEvent(call);
}

bool TluCustomScripter::Paused() const
{
    return RequireDefaultScript().CurrentMachine().Paused();
}

void TluCustomScripter::SetPaused(bool paused)
{
    // Every script's current machine is paused or resumed. The debug state change is raised only
    // while some script runs, and it reports the default script's machine.
    for (int i = 0; i < m_scripts.Count(); ++i)
        m_scripts.At(i).CurrentMachine().SetPaused(paused);
    if (Running())
        DoDebugStateChange(RequireDefaultScript().CurrentMachine());
}

void TluCustomScripter::Halt()
{
    // Called only for its throw when there is no default script.
    RequireDefaultScript();
    // A unit's machine halted alone would leave the script that called it running.
    for (int i = 0; i < m_scripts.Count(); ++i) {
        TluScript& script = m_scripts.At(i);
        for (int m = 0; m < script.MachineCount(); ++m) {
            if (script.Machine(m).Running())
                script.Machine(m).Halt();
        }
    }
}

bool TluCustomScripter::Running() const
{
    for (int i = 0; i < m_scripts.Count(); ++i) {
        // True when any script's current machine runs, not only the default one's.
        if (m_scripts.At(i).CurrentMachine().Running())
            return true;
    }
    return false;
}

void TluCustomScripter::Clear()
{
    for (int i = 0; i < m_scripts.Count(); ++i)
        m_scripts.At(i).Clear();
}

void TluCustomScripter::Compile()
{
    RequireDefaultScript().Compile();
}

Variant TluCustomScripter::Execute()
{
    return Execute(Variant::Null());
}

Variant TluCustomScripter::Execute(const Variant& input)
{
    TluScript& script = RequireDefaultScript();
    // The default script becomes the current script before its machine runs.
    SetCurrentScript(&script);
    return script.CurrentMachine().Execute(input);
}

void TluCustomScripter::ScriptFileError(TluScript& script, const QString& message)
{
    // The same flow as a runtime error: library prefix, OnRuntimeError, raise.
    script.RuntimeError(message);
}

// --- Hooks ---

void TluCustomScripter::DoCompileError(QString& message, int row, TluScript&, bool& showException, int col)
{
    OnCompileError(this, message, row, col, showException);
}

void TluCustomScripter::DoRuntimeError(QString& message, int row, TluScript&, bool& showException, int col)
{
    OnRuntimeError(this, message, row, col, showException);
}

void TluCustomScripter::DoRunningChange(TluVirtualMachine& machine)
{
    if (OnRunningChange)
        OnRunningChange(*this, machine);
}

bool TluCustomScripter::DoDebugHook()
{
    // The return value tells the caller whether a debug hook handled the stop.
    if (!OnDebugHook.IsAssigned())
        return false;
    OnDebugHook(this);
    return true;
}

void TluCustomScripter::DoDebugStateChange(TluVirtualMachine& machine)
{
    if (OnDebugStateChange)
        OnDebugStateChange(*this, machine);
}

void TluCustomScripter::DoSourceChange(TluScript&) {}

void TluCustomScripter::DoBreakpointStop()
{
    OnBreakpointStop(this);
}

// --- TluScriptOwner ---

void TluCustomScripter::CompileErrorEvent(TluScript& script, QString& message, int row, int col, bool& show)
{
    DoCompileError(message, row, script, show, col);
}

void TluCustomScripter::RuntimeErrorEvent(TluScript& script, QString& message, int row, int col, bool& show)
{
    DoRuntimeError(message, row, script, show, col);
}

void TluCustomScripter::CompileFinished(TluScript& script)
{
    // Bindings survive a compile; those whose routine is gone are undone.
    if (m_eventBroker)
        m_eventBroker->UnbindMissingRoutines(script);
    // A unit recompiled while its library is loaded: the library's members
    // follow the new routines and variables.
    if (TluScriptItem* item = m_scripts.ItemOf(&script); item && item->Library)
        item->Library->Init();
}

void TluCustomScripter::RunningChanged(TluScript& script)
{
    DoRunningChange(script.CurrentMachine());
}

void TluCustomScripter::ScriptClearing(TluScript& script)
{
    // During destruction the bindings and libraries are torn down in order by the destructor, so
    // per-script clean-up is skipped.
    if (m_destroying)
        return;
    if (m_eventBroker)
        m_eventBroker->UnbindScript(script.Id());
    if (TluScriptItem* item = m_scripts.ItemOf(&script); item && item->Library)
        RemoveLibrary(item->Library.Get());
}

void TluCustomScripter::SourceChanged(TluScript& script)
{
    DoSourceChange(script);
}

void TluCustomScripter::ScriptDestroyed(TluScript& script)
{
    if (m_eventBroker)
        m_eventBroker->UnbindScript(script.Id());
    // The pointers to the destroyed script are cleared so that later calls do not reach freed
    // memory.
    std::erase(m_fileScripts, &script);
    if (m_defaultScript == &script)
        m_defaultScript = nullptr;
    if (m_currentScript == &script)
        m_currentScript = nullptr;
}

// --- TluCompilerHost ---

void TluCustomScripter::UnknownElement(TluScript&, TElementContext& context)
{
    OnUnknownElement(this, context);
}

// --- TluScripter ---

TluScripter::TluScripter(TComponent* owner, TScriptLanguage defaultLanguage)
    : TluCustomScripter(
          owner, [](TluCustomScripter& s) { return CreateLanguageScript(s, s.DefaultLanguage()); }, true, true,
          defaultLanguage)
{
}

std::unique_ptr<TluScript> TluScripter::CreateLanguageScript(TluCustomScripter& scripter, TScriptLanguage language)
{
    return MakeLanguageScript(language, static_cast<TluScriptOwner*>(&scripter));
}

} // namespace velmora
