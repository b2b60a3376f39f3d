/*
 * Implements the dispatcher's life and its run. Bind records the binding and registers the
 * dispatcher with the instance's destruction hook, which the destructor undoes. ReceiveEvent runs
 * the broker's veto, the before-handler, the script routine looked up by script id, and the
 * after-handler, while a busy count holds off deletion. Release and ObjectDestroying mark the
 * dispatcher released and free it at once or when the last run ends. ParseRoutineKey reverses
 * RoutineKey, and RunEventRoutine hands the arguments to the script's virtual machine.
 */
#include "languages/EventDispatcher.h"

#include "engine/HostArgs.h"
#include "engine/RoutineInfo.h"
#include "engine/Script.h"
#include "engine/ScriptIds.h"
#include "engine/ScriptInfo.h"
#include "engine/VirtualMachine.h"
#include "languages/EventBroker.h"

#include <algorithm>
#include <vector>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TluEventDispatcher)

TluEventDispatcher::TluEventDispatcher(TCollection* collection) : TCollectionItem(collection) {}

TluEventDispatcher::~TluEventDispatcher()
{
    // Only a dispatcher that still holds its instance unregisters; ObjectDestroying has already
    // cleared it if the instance began dying, so a dying object is never called.
    if (m_instance)
        m_instance->RemoveDestructionObserver(this);
}

void TluEventDispatcher::Bind(TluScripterEventBroker& broker, const TluEventAdapter& adapter, TObject* instance,
                              const TPropInfo* propInfo, TluCustomScripter* scripter, int64_t scriptId,
                              const QString& routineName)
{
    m_broker = &broker;
    m_adapter = adapter;
    m_instance = instance;
    m_propInfo = propInfo;
    m_scripter = scripter;
    m_scriptId = scriptId;
    m_routineName = routineName;
    // Registering here is what lets the instance's destruction reach ObjectDestroying.
    instance->AddDestructionObserver(this);
}

QString TluEventDispatcher::RoutineKey() const
{
    // Example: script id 12 and routine "Click" give "[12]Click".
    return QLatin1Char('[') + QString::number(m_scriptId) + QLatin1Char(']') + m_routineName;
}

bool ParseRoutineKey(const QString& key, int64_t& scriptId, QString& routineName)
{
    if (!key.startsWith(QLatin1Char('[')))
        return false;
    // close is the first ']'. Below 2 rejects "[]", and above 20 rejects more than 19 characters
    // between the brackets. For "[12]Click" close is 3, mid(1, 2) is "12" and the routine name is
    // "Click"; "[12]" gives an empty name.
    const qsizetype close = key.indexOf(QLatin1Char(']'));
    if (close < 2 || close > 20)
        return false;
    bool ok = false;
    const int64_t id = QStringView(key).mid(1, close - 1).toLongLong(&ok);
    // toLongLong fails on non-digit text or on overflow; zero and negative ids are refused as
    // well.
    if (!ok || id <= 0)
        return false;
    scriptId = id;
    routineName = key.mid(close + 1);
    return true;
}

TluEventDispatcher* TluEventDispatcher::FromMethod(const TMethod& method) noexcept
{
    auto* dispatcher = dynamic_cast<TluEventDispatcher*>(method.Data());
    // Both checks are needed: a method whose data is a dispatcher but whose code is another
    // handler is not this dispatcher's installed value.
    return dispatcher && method.Code() == dispatcher->m_adapter.Handler ? dispatcher : nullptr;
}

void TluEventDispatcher::ObjectDestroying(const TObject*)
{
    // The instance is half destroyed: forget it without touching it.
    m_instance = nullptr;
    Release();
}

void TluEventDispatcher::Release()
{
    // A second call, such as the instance dying after an unbind during a run, does nothing.
    if (m_released)
        return;
    m_released = true;
    SetCollection(nullptr);
    // The instance stays watched until the dispatcher is freed: a running
    // dispatch must still learn whether it died.
    if (!Busy())
        delete this;
}

Variant TluEventDispatcher::ReceiveEvent(Variant* args, int count, IEventForwarder& forwarder)
{
    // A released dispatcher or a shutting-down broker returns an empty Variant and calls nothing,
    // not even the previous handler.
    if (m_released || !m_broker || m_broker->ShuttingDown())
        return Variant();
    // Keeps this object alive while the event runs through it: a handler may
    // unbind it or free the instance.
    struct BusyScope {
        TluEventDispatcher& self;
        explicit BusyScope(TluEventDispatcher& d) : self(d) { ++self.m_busy; }
        ~BusyScope()
        {
            // The count allows re-entry: a handler that fires the same event nests a run, and
            // deletion waits for the outermost one.
            if (--self.m_busy == 0 && self.m_released)
                delete &self;
        }
    } busy(*this);

    bool execute = true;
    // A false execute skips the before-handler, the routine and the after-handler alike.
    m_broker->OnExecuteEvent(this, execute);
    if (!execute)
        return Variant();
    // The before-handler's result stands unless a routine runs.
    Variant result = forwarder.Forward(BeforeHandler);
    // Shutdown is checked again because the before-handler may have started it; an empty routine
    // name makes a dispatcher that only forwards.
    if (m_scripter && !m_routineName.isEmpty() && !m_broker->ShuttingDown())
        result = RunRoutine(args, count);
    // A null instance means it died during the run, so the after-handler is skipped; its result is
    // discarded.
    if (m_instance && !m_broker->ShuttingDown())
        forwarder.Forward(AfterHandler);
    return result;
}

Variant TluEventDispatcher::RunRoutine(Variant* args, int count)
{
    // The script is found by id on each run, so a script destroyed since binding runs nothing.
    TluScript* script = ScriptIds::Find(m_scriptId);
    if (!script)
        return Variant();
    return RunEventRoutine(*script, m_routineName, args, count);
}

Variant RunEventRoutine(TluScript& script, const QString& routineName, Variant* args, int count)
{
    TluVirtualMachine& machine = script.CurrentMachine();
    if (machine.Halting())
        return Variant();
    if (!script.Compiled())
        script.Compile();
    // The routine gets the leading arguments it declares; those the event
    // lacks arrive as Null.
    const TluRoutineInfo* routine = script.ScriptInfo().FindRoutine(routineName);
    // Example: an event with 3 arguments and a routine declaring 2 passes 2; a routine declaring 4
    // gets 3. A routine not found gets none but is still called by name.
    const int passed = routine ? std::min(count, routine->ArgCount) : 0;
    // values is sized once and never grows, so the pointers stored in hostArgs stay valid.
    std::vector<Variant> values(size_t(std::max(passed, 0)));
    std::vector<THostArg> hostArgs;
    hostArgs.reserve(values.size());
    for (int i = 0; i < passed; ++i) {
        // `var` arguments arrive by reference and stay so; others go as copies.
        Variant* target = args[i].RefTarget();
        // Non-reference arguments are copied, so the routine's changes do not reach the event's
        // values.
        if (!target) {
            values[size_t(i)] = args[i];
            target = &values[size_t(i)];
        }
        hostArgs.push_back(THostArg::VariantRef(target));
    }
    return machine.ExecuteSubroutineArgs(routineName, hostArgs);
}

} // namespace velmora
