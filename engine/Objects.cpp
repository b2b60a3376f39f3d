/*
 * Keeps a list of named default instances, each pairing a name, a weak reference to the host
 * object and the class entry registered for its type. AddObject derives a name when none is given.
 * For a name already registered with a class, it returns the existing entry instead of adding a
 * second item. Name lookups ignore case. The member searches run from the newest entry back to the
 * first, so a later instance hides an earlier one that offers the same member.
 */
#include "engine/Objects.h"

#include "engine/Classes.h"
#include "engine/EngineErrors.h"

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TluInternalObject)

TluNamedInstance::~TluNamedInstance() = default;

QString LibraryInstanceName(const QString& className)
{
    // Drops one leading T in either case, e.g. TTimer gives Timer; other names are returned
    // unchanged.
    if (className.startsWith(QLatin1Char('T'), Qt::CaseInsensitive))
        return className.mid(1);
    return className;
}

TluObjects::~TluObjects() = default;

TluClass& TluObjects::AddObject(TObject* instance, const QString& name, const QString& className)
{
    if (!instance)
        throw EluDefinitionError(QStringLiteral("Invalid luPascal default instance"));
    QString instanceName = name;
    // Name order: the given name, then the InstanceName of a TluNamedInstance, then the class
    // name.
    if (instanceName.isEmpty()) {
        if (const auto* named = dynamic_cast<const TluNamedInstance*>(instance))
            instanceName = named->InstanceName();
        else
            instanceName = instance->ClassName();
    }
    const int existing = IndexOf(instanceName);
    // A duplicate name that already has a class entry adds nothing and returns that entry.
    if (existing >= 0 && m_items[size_t(existing)].Class)
        return *m_items[size_t(existing)].Class;
    TluClass& entry = m_classes.ClassByType(instance->ClassType(), className);
    // The instance is held through TWeakRef, not owned by the list.
    m_items.push_back(TluObject{instanceName, TWeakRef<TObject>(instance), &entry});
    return entry;
}

TluClass& TluObjects::AddInternalObject(std::unique_ptr<TluInternalObject> instance, const QString& name)
{
    // m_internal owns the object, and the list entry only refers to it.
    m_internal = std::move(instance);
    return AddObject(m_internal.get(), name);
}

int TluObjects::IndexOf(const QString& name) const
{
    for (int i = 0; i < Count(); ++i) {
        if (m_items[size_t(i)].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int TluObjects::IndexOfInstance(const TObject* instance) const
{
    for (int i = 0; i < Count(); ++i) {
        if (m_items[size_t(i)].Instance.Get() == instance)
            return i;
    }
    return -1;
}

void TluObjects::Remove(int index)
{
    // Out-of-range indexes are ignored. Later entries shift down by one, so positions stored
    // elsewhere may then name a different instance.
    if (index >= 0 && index < Count())
        m_items.erase(m_items.begin() + index);
}

int TluObjects::FindMethod(const QString& name, TluMethod*& method) const
{
    // The search runs newest first and skips entries with no class.
    for (int i = Count() - 1; i >= 0; --i) {
        if (TluClass* entry = m_items[size_t(i)].Class) {
            if ((method = entry->FindMethod(name)))
                return i;
        }
    }
    method = nullptr;
    return -1;
}

int TluObjects::FindProperty(const QString& name, TluProperty*& property) const
{
    for (int i = Count() - 1; i >= 0; --i) {
        if (TluClass* entry = m_items[size_t(i)].Class) {
            if ((property = entry->FindProperty(name)))
                return i;
        }
    }
    property = nullptr;
    return -1;
}

} // namespace velmora
