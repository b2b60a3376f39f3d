/*
 * Keeps one process-wide list of event adapters, each pairing a method type's info with a
 * dispatcher class and the handler code that class installs. Define checks its three inputs and
 * throws EluScripterFatal at the first that fails, then either overwrites the newest entry for the
 * same type or appends a new one. Find and FindByHandler both scan from the back, so when
 * duplicates exist the most recently added entry wins.
 */
#include "languages/EventAdapters.h"

#include "engine/EngineErrors.h"
#include "host/rtl/Rtti.h"
#include "languages/EventDispatcher.h"

namespace velmora {

TluEventAdapters& TluEventAdapters::Global()
{
    // A function-local static, built on the first call and shared by every caller after that.
    static TluEventAdapters adapters;
    return adapters;
}

void TluEventAdapters::Define(const TTypeInfo* typeInfo, TClass dispatcherClass, const TMethodCode* handler,
                              bool replace)
{
    const TMethodTypeInfo* methodType = typeInfo ? typeInfo->AsMethod() : nullptr;
    if (!methodType)
        throw EluScripterFatal(QStringLiteral("Invalid procedure type information on DefineEventAdapter"));
    if (!dispatcherClass || !dispatcherClass->InheritsFrom(TluEventDispatcher::StaticClass())
        || !dispatcherClass->CanCreate())
        throw EluScripterFatal(QStringLiteral("Invalid class reference on DefineEventAdapter"));
    // The handler must take exactly the arguments the event passes.
    if (!handler || !handler->thunk || handler->signature != methodType->SignatureId())
        throw EluScripterFatal(QStringLiteral("Invalid method pointer on DefineEventAdapter"));
    const TluEventAdapter adapter{methodType, dispatcherClass, handler};
    // With replace set, only the newest entry for the type is overwritten; older duplicates,
    // appended earlier with replace false, stay in the list but are hidden by the backward search.
    if (replace) {
        for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
            if (it->TypeInfo == methodType) {
                *it = adapter;
                return;
            }
        }
    }
    // Reached when replace is false or when no entry has this type yet.
    m_items.push_back(adapter);
}

const TluEventAdapter* TluEventAdapters::Find(const TTypeInfo* typeInfo) const noexcept
{
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        if (it->TypeInfo == typeInfo)
            return &*it;
    }
    return nullptr;
}

const TluEventAdapter* TluEventAdapters::FindByHandler(const TMethodCode* handler) const noexcept
{
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        if (it->Handler == handler)
            return &*it;
    }
    return nullptr;
}

void DefineEventAdapter(const TTypeInfo* typeInfo, TClass dispatcherClass, const TMethodCode* handler, bool replace)
{
    TluEventAdapters::Global().Define(typeInfo, dispatcherClass, handler, replace);
}

} // namespace velmora
