/*
 * Binds script routines to the published event properties of host objects by installing dispatcher
 * objects as the property's method value. CreateDispatcher looks up the adapter for the property's
 * method type, limits how many dispatchers may be stacked, keeps the handler it displaces in
 * PreviousHandler (and in AfterHandler or BeforeHandler by placement), then writes itself into the
 * property. Unbinding walks that chain through FromMethod, splices a dispatcher out by handing its
 * PreviousHandler to the dispatcher above it or back to the property, and releases it. Scripts
 * read an event as a routine key or a handle text, and writing one binds or unbinds according to
 * the scripter's set and unset modes.
 */
#include "languages/EventBroker.h"

#include "engine/EngineErrors.h"
#include "engine/MachineInterface.h"
#include "engine/Script.h"
#include "engine/ScriptIds.h"
#include "engine/ScriptInfo.h"
#include "engine/VirtualMachine.h"
#include "host/rtl/Handles.h"
#include "host/rtl/RttiProperty.h"
#include "languages/Scripter.h"

#include <QHash>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TluEventDispatchers)
VELMORA_IMPLEMENT_CLASS(TluScripterEventBroker)

VELMORA_IMPLEMENT_EVENT_TYPE(TExecuteEventProc, "AEventDispatcher: TluEventDispatcher; var AExecute: Boolean")
VELMORA_IMPLEMENT_EVENT_TYPE(TSettingEventProc,
                             "Sender: TObject; AInstance: TObject; const APropName: string; "
                             "const ARoutineName: string; AScripter: TluCustomScripter; "
                             "APlacement: TluEventPlacement; var AProcede: Boolean")
VELMORA_IMPLEMENT_EVENT_TYPE(TSetEventProc, "AEventDispatcher: TluEventDispatcher")
VELMORA_IMPLEMENT_EVENT_TYPE(TUnsetEventProc, "AEventDispatcher: TluEventDispatcher; var AProcede: Boolean")

namespace {

// Small numbers for handler codes, so a value read back names no address.
int CodeNumber(const TMethodCode* code)
{
    // The map is function-static, so numbers persist for the whole process: the first code seen
    // gets 1, the next 2, a code seen again reads back with its old number, and null is always 0.
    static QHash<const TMethodCode*, int> numbers;
    if (!code)
        return 0;
    auto it = numbers.find(code);
    if (it == numbers.end())
        it = numbers.insert(code, int(numbers.size()) + 1);
    return *it;
}

[[noreturn]] void Fatal(const QString& message)
{
    throw EluScripterFatal(message);
}

// Resolves the adapter of an event property; throws when the property is null or not a method
// property, or when no adapter is registered for its type.
const TluEventAdapter& AdapterFor(const TPropInfo* propInfo)
{
    if (!propInfo || propInfo->Kind() != tkMethod)
        Fatal(QStringLiteral("Invalid property (event) information or property is not published"));
    const TluEventAdapter* adapter = TluEventAdapters::Global().Find(propInfo->PropType());
    if (!adapter)
        Fatal(QStringLiteral("Event adapter not defined for '%1' property (%2)")
                  .arg(propInfo->Name(), propInfo->PropType()->Name()));
    return *adapter;
}

} // namespace

TluEventDispatchers::TluEventDispatchers() : TCollection(TluEventDispatcher::StaticClass()) {}

TluScripterEventBroker::TluScripterEventBroker(TluCustomScripter* scripter)
    : TComponent(nullptr), m_scripter(scripter)
{
}

TluScripterEventBroker::~TluScripterEventBroker()
{
    // Every live binding is undone, newest first, so each object gets back
    // the handler it had; nothing may refuse now.
    m_shuttingDown = true;
    // Unbind releases the dispatcher, so the collection may change size during the call and the
    // next index is clamped to it: with five entries, if releasing entry 4 leaves three, the loop
    // goes on at min(3, 2) = 2.
    for (int i = m_dispatchers.Count() - 1; i >= 0; i = std::min(i - 1, m_dispatchers.Count() - 1)) {
        TluEventDispatcher& dispatcher = *m_dispatchers.Dispatcher(i);
        // Only dispatchers still attached to an instance are spliced out; passing false skips
        // OnUnsettingEvent, so no handler can veto during destruction.
        if (dispatcher.Instance())
            Unbind(dispatcher, false);
    }
    // The loop stops only when the count reaches zero, so each Release must leave the collection
    // one item shorter.
    while (m_dispatchers.Count() > 0)
        m_dispatchers.Dispatcher(m_dispatchers.Count() - 1)->Release();
}

// --- Binding ---

TluEventDispatcher* TluScripterEventBroker::SetEvent(TObject* instance, const QString& propName, TluScript* script,
                                                     TluEventPlacement placement, TluCustomScripter* scripter,
                                                     const QString& routineName)
{
    // A null instance or an empty name is fatal before any callback runs.
    if (!instance || propName.isEmpty())
        Fatal(QStringLiteral("Cannot set event without an instance and a published property name"));
    bool proceed = true;
    // The OnSettingEvent handler can clear proceed to cancel the binding, in which case nothing is
    // created and null is returned.
    OnSettingEvent(this, instance, propName, routineName, scripter, placement, proceed);
    if (!proceed)
        return nullptr;
    // FindProp's result is passed on unchecked; AdapterFor inside CreateDispatcher raises the
    // fatal error when it is null.
    return CreateDispatcher(instance, instance->ClassType()->FindProp(propName), script, placement, scripter,
                            routineName);
}

TluEventDispatcher* TluScripterEventBroker::CreateDispatcher(TObject* instance, const TPropInfo* propInfo,
                                                             TluScript* script, TluEventPlacement placement,
                                                             TluCustomScripter* scripter, const QString& routineName)
{
    if (!instance)
        Fatal(QStringLiteral("Cannot set event without an instance and a published property name"));
    const TluEventAdapter& adapter = AdapterFor(propInfo);
    // A null script falls back to the scripter's default script; with neither available an
    // internal error is thrown.
    if (!script)
        script = m_scripter ? m_scripter->DefaultScript() : nullptr;
    if (!script)
        throw EluInternalError(QStringLiteral("Default script is not available"));

    const TMethod previous = propInfo->GetMethod(instance);
    // Counts the dispatchers already stacked on the property by following PreviousHandler links;
    // the error fires when that count reaches MaxChainLength, so at most MaxChainLength
    // dispatchers are ever stacked, counting the new one.
    int chain = 0;
    for (TluEventDispatcher* d = TluEventDispatcher::FromMethod(previous); d;
         d = TluEventDispatcher::FromMethod(d->PreviousHandler)) {
        if (++chain >= MaxChainLength)
            Fatal(QStringLiteral("Too many routines bound to event '%1': at most %2 can be stacked")
                      .arg(propInfo->Name())
                      .arg(MaxChainLength));
    }

    // Created inside m_dispatchers so the broker's loops and destructor can reach it.
    auto* dispatcher = static_cast<TluEventDispatcher*>(adapter.DispatcherClass->Create(&m_dispatchers));
    dispatcher->Bind(*this, adapter, instance, propInfo, scripter, script->Id(), routineName);
    dispatcher->PreviousHandler = previous;
    // epTopCall stores the displaced handler in AfterHandler and epBottomCall in BeforeHandler;
    // epReplaceCall leaves both unset, keeping it only in PreviousHandler, which unbinding uses to
    // restore it.
    if (placement == epTopCall)
        dispatcher->AfterHandler = previous;
    else if (placement == epBottomCall)
        dispatcher->BeforeHandler = previous;
    // If the property refuses the new value, the dispatcher is released before the exception
    // propagates, so the collection keeps no entry the property does not point to.
    try {
        propInfo->SetMethod(instance, dispatcher->AsMethod());
    } catch (...) {
        dispatcher->Release();
        throw;
    }
    // OnSetEvent fires only once the property already holds the dispatcher.
    OnSetEvent(dispatcher);
    return dispatcher;
}

// --- Unbinding ---

TluEventDispatcher* TluScripterEventBroker::FindInChain(
    TObject* instance, const TPropInfo* propInfo, TluEventDispatcher*& before,
    const std::function<bool(const TluEventDispatcher&)>& match) const
{
    // Walks from the property's current value down through PreviousHandler links and returns the
    // first dispatcher of this broker that satisfies match; `before` ends as the dispatcher
    // directly above it, of any broker, or null when the match is the property's value itself.
    before = nullptr;
    int steps = 0;
    for (TluEventDispatcher* d = TluEventDispatcher::FromMethod(propInfo->GetMethod(instance)); d;
         d = TluEventDispatcher::FromMethod(d->PreviousHandler)) {
        if (d->Broker() == this && match(*d))
            return d;
        // A chain is never longer than the cap; a longer walk can only be a loop.
        if (++steps > MaxChainLength)
            break;
        before = d;
    }
    return nullptr;
}

bool TluScripterEventBroker::UnsetEvent(TObject* instance, const TPropInfo* propInfo, TluCustomScripter* scripter,
                                        const QString* routineKey)
{
    if (!instance || !propInfo || propInfo->Kind() != tkMethod)
        return false;
    TluEventDispatcher* before = nullptr;
    TluEventDispatcher* found = FindInChain(instance, propInfo, before, [&](const TluEventDispatcher& d) {
        return (!scripter || d.Scripter() == scripter)
            && (!routineKey || d.RoutineKey().compare(*routineKey, Qt::CaseInsensitive) == 0);
    });
    // A match can still yield false when OnUnsettingEvent vetoes the removal.
    return found && Unbind(*found, true);
}

void TluScripterEventBroker::RemoveAllEvents(TObject* instance, const TPropInfo* propInfo)
{
    // Removes matching dispatchers one at a time until none is left; a veto also ends the loop,
    // because UnsetEvent then returns false.
    while (UnsetEvent(instance, propInfo, nullptr, nullptr)) {
    }
}

bool TluScripterEventBroker::Unbind(TluEventDispatcher& dispatcher, bool allowVeto)
{
    if (allowVeto) {
        bool proceed = true;
        OnUnsettingEvent(&dispatcher, proceed);
        if (!proceed)
            return false;
    }
    TObject* instance = dispatcher.Instance();
    if (instance) {
        TluEventDispatcher* before = nullptr;
        const TPropInfo* propInfo = dispatcher.PropInfo();
        if (FindInChain(instance, propInfo, before,
                        [&](const TluEventDispatcher& d) { return &d == &dispatcher; })) {
            // The dispatcher above takes over this one's PreviousHandler, and its Before and After
            // fields are updated only when they held that same handler; if this dispatcher is
            // topmost, the property itself gets the replaced handler back.
            const TMethod replaced = dispatcher.PreviousHandler;
            if (before) {
                if (before->BeforeHandler == before->PreviousHandler)
                    before->BeforeHandler = replaced;
                if (before->AfterHandler == before->PreviousHandler)
                    before->AfterHandler = replaced;
                before->PreviousHandler = replaced;
            } else {
                propInfo->SetMethod(instance, replaced);
            }
        }
    }
    // Released whether or not it was still found in the property's chain; when it was not, the
    // property is left untouched.
    dispatcher.Release();
    return true;
}

void TluScripterEventBroker::UnbindScript(int64_t scriptId)
{
    // Same clamped backward walk as the destructor; here a veto leaves the dispatcher in place and
    // the loop just moves on.
    for (int i = m_dispatchers.Count() - 1; i >= 0; i = std::min(i - 1, m_dispatchers.Count() - 1)) {
        TluEventDispatcher& dispatcher = *m_dispatchers.Dispatcher(i);
        if (dispatcher.ScriptId() == scriptId)
            Unbind(dispatcher, true);
    }
}

void TluScripterEventBroker::UnbindMissingRoutines(TluScript& script)
{
    for (int i = m_dispatchers.Count() - 1; i >= 0; i = std::min(i - 1, m_dispatchers.Count() - 1)) {
        TluEventDispatcher& dispatcher = *m_dispatchers.Dispatcher(i);
        // Only dispatchers with a routine name are checked, so dispatchers bound with an empty
        // name by euReplaceNil are kept.
        if (dispatcher.ScriptId() == script.Id() && !dispatcher.RoutineName().isEmpty()
            && !script.ScriptInfo().FindRoutine(dispatcher.RoutineName()))
            Unbind(dispatcher, true);
    }
}

// --- Scripts reading and writing event properties ---

Variant TluScripterEventBroker::GetEventValue(TObject* instance, const TluProperty& property)
{
    const TMethod method = property.PropInfo->GetMethod(instance);
    TluEventDispatcher* dispatcher = TluEventDispatcher::FromMethod(method);
    // A dispatcher of this scripter reads back as its routine key, which BindFromScript accepts
    // when the value is assigned to another event.
    if (dispatcher && dispatcher->Scripter() == m_scripter)
        return Variant(dispatcher->RoutineKey());
    // Our handle of the data object and the number of the code, never addresses.
    return Variant(QStringLiteral("@%1-%2")
                       .arg(uint32_t(ObjectToHandle(method.Data())), 4, 16, QLatin1Char('0'))
                       .arg(CodeNumber(method.Code()), 4, 16, QLatin1Char('0'))
                       .toUpper());
}

namespace {

// The routine name an event value binds; empty when the value unbinds.
QString BindingText(const Variant& input)
{
    // Null, empty and array values unbind, and so does a non-text ordinal equal to zero; every
    // other value, including the text "0", is converted to a routine name.
    const Variant& value = input.DerefAll();
    if (value.IsEmpty() || value.IsNull() || value.IsArray())
        return QString();
    if (value.IsOrdinal() && !value.IsText() && value.ToInt64() == 0)
        return QString();
    return value.ToString();
}

} // namespace

void TluScripterEventBroker::SetEventValue(TObject* instance, const TluProperty& property,
                                           TluVirtualMachine& machine)
{
    const QString text = BindingText(GetInputArg(machine, 0));
    if (text.isEmpty())
        UnbindFromScript(instance, property.PropInfo, machine.Script());
    else
        BindFromScript(instance, property.PropInfo, machine.Script(), text);
}

void TluScripterEventBroker::BindFromScript(TObject* instance, const TPropInfo* propInfo, TluScript& script,
                                            const QString& text)
{
    // "[12]Name", as read back from another event, names a routine of that
    // script of this scripter; any other text is a routine of the running script.
    TluScript* target = &script;
    QString routine = text;
    int64_t id = 0;
    QString name;
    // The key is used only when its script belongs to this scripter; otherwise the whole text is
    // taken as a routine name of the running script.
    if (ParseRoutineKey(text, id, name)) {
        TluScript* keyed = ScriptIds::Find(id);
        if (keyed && &keyed->Owner() == static_cast<TluScriptOwner*>(m_scripter)) {
            target = keyed;
            routine = name;
        }
    }
    // Indexed by the scripter's EventSetMode, so the order of TEventSetMode values must match this
    // array; without a scripter the first entry, epReplaceCall, is used.
    static constexpr TluEventPlacement placements[] = {epReplaceCall, epTopCall, epBottomCall};
    const TEventSetMode mode = m_scripter ? m_scripter->EventSetMode() : esReplaceEvent;
    CreateDispatcher(instance, propInfo, target, placements[mode], m_scripter, routine);
}

void TluScripterEventBroker::UnbindFromScript(TObject* instance, const TPropInfo* propInfo, TluScript& script)
{
    switch (m_scripter ? m_scripter->EventUnsetMode() : euReplaceNil) {
    case euReplaceNil:
        // A dispatcher that runs nothing takes the event; the replaced handler
        // stays recorded for later unbinding.
        CreateDispatcher(instance, propInfo, &script, epReplaceCall, m_scripter, QString());
        break;
    case euOriginalEvent:
        // Removes every dispatcher of this broker from the chain, giving the property back the
        // handler it had before the first binding unless a veto stops it.
        RemoveAllEvents(instance, propInfo);
        break;
    case euClearEvent:
        // Called only for its check, so a property that is not an event or has no adapter throws
        // before it is cleared.
        AdapterFor(propInfo);
        propInfo->SetMethod(instance, TMethod());
        break;
    case euPreviousEvent:
        // Removes only the topmost dispatcher bound through this scripter, whatever its routine.
        UnsetEvent(instance, propInfo, m_scripter, nullptr);
        break;
    }
}

} // namespace velmora
