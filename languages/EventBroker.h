#pragma once
// TluScripterEventBroker: the event binding of one scripter. It owns the
// dispatchers that bind the scripter's routines to host events, binds and
// unbinds them (SetEvent, UnsetEvent), and is the registry's event support:
// a script reading an event property gets the bound routine's key, a script
// writing one binds or unbinds according to the scripter's EventSetMode and
// EventUnsetMode.
//
// Dispatchers of one event property form a chain: the property holds the
// newest, each keeps the handler it replaced. Unbinding one links the chain
// around it, so the others keep working.

#include "engine/Classes.h"
#include "host/rtl/Collection.h"
#include "host/rtl/Component.h"
#include "host/rtl/Method.h"
#include "languages/EventDispatcher.h"

#include <QString>

namespace velmora {

class TluCustomScripter;
class TluScript;

enum TluEventPlacement : uint8_t { epReplaceCall, epTopCall, epBottomCall };

// (AEventDispatcher, var AExecute)
VELMORA_EVENT_TYPE(TExecuteEventProc, void(TluEventDispatcher*, bool&))
// (Sender, AInstance, APropName, ARoutineName, AScripter, APlacement, var AProcede)
VELMORA_EVENT_TYPE(TSettingEventProc, void(TObject*, TObject*, const QString&, const QString&, TluCustomScripter*,
                                           TluEventPlacement, bool&))
// (AEventDispatcher)
VELMORA_EVENT_TYPE(TSetEventProc, void(TluEventDispatcher*))
// (AEventDispatcher, var AProcede)
VELMORA_EVENT_TYPE(TUnsetEventProc, void(TluEventDispatcher*, bool&))

class TluEventDispatchers : public TCollection {
    VELMORA_CLASS(TluEventDispatchers, TCollection)
    TluEventDispatchers();
    TluEventDispatcher* Dispatcher(int index) const { return static_cast<TluEventDispatcher*>(Items(index)); }
};

class TluScripterEventBroker : public TComponent, public TluEventSupport {
    VELMORA_CLASS(TluScripterEventBroker, TComponent)

    // Dispatchers stacked on one event property at most; binding more raises.
    static constexpr int MaxChainLength = 10000;

    explicit TluScripterEventBroker(TluCustomScripter* scripter);
    ~TluScripterEventBroker() override;

    TluCustomScripter* Scripter() const noexcept { return m_scripter; }
    TluEventDispatchers& Dispatchers() noexcept { return m_dispatchers; }

    TExecuteEventProc OnExecuteEvent;
    TSettingEventProc OnSettingEvent;
    TSetEventProc OnSetEvent;
    TUnsetEventProc OnUnsettingEvent;

    // Binds a routine to a published event property (script forms). Raises
    // "Cannot set event without an instance and a published property name";
    // nullptr when OnSettingEvent refused.
    TluEventDispatcher* SetEvent(TObject* instance, const QString& propName, TluScript* script,
                                 TluEventPlacement placement, TluCustomScripter* scripter, const QString& routineName);
    // Installs a new dispatcher on the property (script nullptr: the
    // scripter's default script; an empty routine name runs no routine).
    TluEventDispatcher* CreateDispatcher(TObject* instance, const TPropInfo* propInfo, TluScript* script,
                                         TluEventPlacement placement, TluCustomScripter* scripter,
                                         const QString& routineName);
    // Unbinds the newest dispatcher of this broker on the property that
    // belongs to the scripter (any when nullptr) and has the key (any when
    // nullptr); false when there is none or OnUnsettingEvent refused.
    bool UnsetEvent(TObject* instance, const TPropInfo* propInfo, TluCustomScripter* scripter,
                    const QString* routineKey);
    // Unbinds every dispatcher of this broker from the property.
    void RemoveAllEvents(TObject* instance, const TPropInfo* propInfo);

    // Unbinds the dispatchers that run in the script (the script is cleared or destroyed).
    void UnbindScript(int64_t scriptId);
    // Unbinds the dispatchers of the script whose routine it no longer has (after a compile).
    void UnbindMissingRoutines(TluScript& script);

    // --- TluEventSupport ---
    Variant GetEventValue(TObject* instance, const TluProperty& property) override;
    void SetEventValue(TObject* instance, const TluProperty& property, TluVirtualMachine& machine) override;

    // Whether the broker is shutting down (its scripter is being destroyed):
    // events fired now run nothing.
    bool ShuttingDown() const noexcept { return m_shuttingDown; }

private:
    friend class TluEventDispatcher;
    // Unbinds one dispatcher: links the chain around it and frees it.
    bool Unbind(TluEventDispatcher& dispatcher, bool allowVeto);
    TluEventDispatcher* FindInChain(TObject* instance, const TPropInfo* propInfo, TluEventDispatcher*& before,
                                    const std::function<bool(const TluEventDispatcher&)>& match) const;
    void BindFromScript(TObject* instance, const TPropInfo* propInfo, TluScript& script, const QString& text);
    void UnbindFromScript(TObject* instance, const TPropInfo* propInfo, TluScript& script);

    TluCustomScripter* m_scripter;
    TluEventDispatchers m_dispatchers;
    bool m_shuttingDown = false;
};

} // namespace velmora
