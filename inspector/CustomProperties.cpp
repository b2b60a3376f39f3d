/*
 * Keeps a single process-wide list of custom property entries, filled by RegisterCustomProperty
 * and emptied by ClearCustomProperties. Lookups walk a class and then its ancestors, matching
 * names without regard to case. An ancestor's entry counts only if its descendants flag is set, so
 * the nearest applying entry wins.
 */
#include "inspector/CustomProperties.h"

namespace velmora {

namespace {

std::vector<TCustomPropRef>& Registry()
{
    // A function-local static, so the list exists before the first registration call from any
    // file.
    static std::vector<TCustomPropRef> registry;
    return registry;
}

bool SameName(const QString& a, QStringView b)
{
    return QStringView(a).compare(b, Qt::CaseInsensitive) == 0;
}

// The entry made for exactly `owner` under that name, whatever its flag.
const TCustomPropRef* EntryOf(TClass owner, QStringView name)
{
    // Matches the owner class exactly; ancestry is handled by the caller's loop.
    for (const TCustomPropRef& entry : Registry()) {
        if (entry->ownerClass == owner && SameName(entry->name, name))
            return &entry;
    }
    return nullptr;
}

} // namespace

void RegisterCustomProperty(TClass cls, const QString& name, const TTypeInfo* typeInfo, bool descendants,
                            TCustomPropGetter getter, TCustomPropSetter setter)
{
    // A null class, an empty name, or a second entry of the same name for the same class is
    // dropped silently, so the first registration keeps its getter and setter.
    if (!cls || name.isEmpty() || EntryOf(cls, name))
        return;
    auto entry = std::make_shared<TCustomPropData>();
    entry->ownerClass = cls;
    entry->name = name;
    entry->typeInfo = typeInfo;
    entry->descendants = descendants;
    entry->getter = std::move(getter);
    entry->setter = std::move(setter);
    Registry().push_back(std::move(entry));
}

TCustomPropRef FindCustomProperty(TClass cls, QStringView name)
{
    if (Registry().empty())
        return nullptr;
    // Walks from the class up through its parents. Example: C derives from B, and B registered
    // "Foo" without descendants, so C's lookup skips B's entry and goes on to B's ancestors.
    for (TClass owner = cls; owner; owner = owner->ClassParent()) {
        const TCustomPropRef* entry = EntryOf(owner, name);
        if (entry && (owner == cls || (*entry)->descendants))
            return *entry;
    }
    return nullptr;
}

bool IsCustomProperty(TClass cls, QStringView name)
{
    return FindCustomProperty(cls, name) != nullptr;
}

std::vector<TCustomPropRef> CustomPropertiesOf(TClass cls)
{
    std::vector<TCustomPropRef> result;
    for (const TCustomPropRef& entry : Registry()) {
        // Resolves each registered name for this class, so a name registered at several levels
        // yields only the nearest applying entry; the inner check keeps it from being added again
        // when a later entry shares the name.
        TCustomPropRef applying = FindCustomProperty(cls, entry->name);
        if (!applying)
            continue;
        bool seen = false;
        for (const TCustomPropRef& taken : result)
            seen = seen || taken == applying;
        if (!seen)
            result.push_back(std::move(applying));
    }
    return result;
}

void ClearCustomProperties()
{
    Registry().clear();
}

} // namespace velmora
