#pragma once
// Event adapters: for each event type (the type info of a method type such as
// TNotifyEvent) the dispatcher class that binds script routines to it and the
// handler code a dispatcher installs in the event property. The list is
// global; libraries define their adapters when they register at start-up, so
// binding never depends on which library a scripter loaded first.

#include "host/rtl/Method.h"
#include "host/rtl/MethodAdapter.h"
#include "host/rtl/Object.h"

#include <vector>

namespace velmora {

class TTypeInfo;
class TMethodTypeInfo;

struct TluEventAdapter {
    const TMethodTypeInfo* TypeInfo = nullptr;
    TClass DispatcherClass = nullptr; // a TluEventDispatcher class
    const TMethodCode* Handler = nullptr;
};

class TluEventAdapters {
public:
    // The process-wide list.
    static TluEventAdapters& Global();

    // Checks the arguments ("Invalid procedure type information on
    // DefineEventAdapter", "Invalid class reference on DefineEventAdapter",
    // "Invalid method pointer on DefineEventAdapter", raised as
    // EluScripterFatal), then with `replace` updates the adapter of the type
    // or else appends one.
    void Define(const TTypeInfo* typeInfo, TClass dispatcherClass, const TMethodCode* handler, bool replace);
    // The adapter of the type, searched from the last defined; nullptr when none.
    const TluEventAdapter* Find(const TTypeInfo* typeInfo) const noexcept;
    // The adapter whose handler is this code; nullptr when none.
    const TluEventAdapter* FindByHandler(const TMethodCode* handler) const noexcept;

    int Count() const noexcept { return int(m_items.size()); }
    const TluEventAdapter& At(int index) const { return m_items.at(size_t(index)); }

private:
    std::vector<TluEventAdapter> m_items;
};

void DefineEventAdapter(const TTypeInfo* typeInfo, TClass dispatcherClass, const TMethodCode* handler,
                        bool replace = true);

// The adapter of an event type for a dispatcher class:
//   DefineEventAdapterFor<TNotifyEvent, TluClassesDispatcher>();
template <class Event, class Dispatcher>
void DefineEventAdapterFor()
{
    DefineEventAdapter(Event::EventTypeInfo(), Dispatcher::StaticClass(), VariantEventCode<Event>(), true);
}

} // namespace velmora
