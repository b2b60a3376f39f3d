#pragma once
// TluEventDispatcher: one binding of a script routine to an event property of
// a host object. The dispatcher is the data object of the method value it
// installs in the property (the adapter's handler code), keeps the handler
// that was there before, and when the event fires runs, in order: the
// broker's OnExecuteEvent, the before-handler, the script routine, the
// after-handler. The adapter's forwarder hands `var` changes from each one to
// the next.
//
// The instance is watched through its destruction hook, never through a
// pointer that could outlive it: once it dies the dispatcher is dropped
// without touching it. A dispatcher unbound while it runs leaves the event
// at once and is freed when its run ends.
//
// Libraries derive one empty dispatcher class per unit (TluClassesDispatcher…).

#include "host/rtl/Collection.h"
#include "host/rtl/Method.h"
#include "host/rtl/MethodAdapter.h"
#include "languages/EventAdapters.h"

#include <QString>
#include <cstdint>

namespace velmora {

class TPropInfo;
class TluCustomScripter;
class TluScripterEventBroker;
class TluScript;

class TluEventDispatcher : public TCollectionItem, public IVariantEventReceiver, public IDestructionObserver {
    VELMORA_CLASS(TluEventDispatcher, TCollectionItem)

    explicit TluEventDispatcher(TCollection* collection);
    ~TluEventDispatcher() override;

    // Run before and after the script routine (the handler this dispatcher
    // replaced, depending on the placement).
    TMethod BeforeHandler;
    TMethod AfterHandler;
    // The handler found in the property when this dispatcher was installed.
    TMethod PreviousHandler;

    const TluEventAdapter& Adapter() const noexcept { return m_adapter; }
    // The bound object; nullptr once it has been destroyed.
    TObject* Instance() const noexcept { return m_instance; }
    const TPropInfo* PropInfo() const noexcept { return m_propInfo; }
    TluScripterEventBroker* Broker() const noexcept { return m_broker; }
    TluCustomScripter* Scripter() const noexcept { return m_scripter; }
    int64_t ScriptId() const noexcept { return m_scriptId; }
    const QString& RoutineName() const noexcept { return m_routineName; }
    // "[" + script id + "]" + routine name.
    QString RoutineKey() const;
    // The method value this dispatcher installs: the adapter's handler on it.
    TMethod AsMethod() const { return TMethod(m_adapter.Handler, const_cast<TluEventDispatcher*>(this)); }
    // True while the event runs through it.
    bool Busy() const noexcept { return m_busy > 0; }

    // The dispatcher of a method value; nullptr when the value is not one.
    static TluEventDispatcher* FromMethod(const TMethod& method) noexcept;

    Variant ReceiveEvent(Variant* args, int count, IEventForwarder& forwarder) override;

private:
    friend class TluScripterEventBroker;
    void Bind(TluScripterEventBroker& broker, const TluEventAdapter& adapter, TObject* instance,
              const TPropInfo* propInfo, TluCustomScripter* scripter, int64_t scriptId, const QString& routineName);
    // Leaves the broker's list; freed at once, or when a running dispatch ends.
    void Release();
    Variant RunRoutine(Variant* args, int count);
    void ObjectDestroying(const TObject* object) override;

    TluEventAdapter m_adapter;
    TObject* m_instance = nullptr;
    const TPropInfo* m_propInfo = nullptr;
    TluScripterEventBroker* m_broker = nullptr;
    TluCustomScripter* m_scripter = nullptr;
    int64_t m_scriptId = 0;
    QString m_routineName;
    int m_busy = 0;
    bool m_released = false;
};

// Splits "[12]Name" into the script id and the routine name; false when the
// text does not start with a bracketed positive number.
bool ParseRoutineKey(const QString& key, int64_t& scriptId, QString& routineName);

// Runs a routine of the script with event arguments (by-reference values for
// `var` parameters): the routine gets the leading arguments it declares and
// Null for those the event lacks. Runs nothing while the machine halts.
Variant RunEventRoutine(TluScript& script, const QString& routineName, Variant* args, int count);

} // namespace velmora
