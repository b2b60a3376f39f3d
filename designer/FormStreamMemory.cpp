#include "designer/FormStreamMemory.h"

#include <QHash>

namespace velmora {

const char* const kUnknownClassPlaceholder = "TUnknownClassControl";

namespace {

const TStreamProperty* FindIn(const std::vector<TStreamProperty>& properties, const QString& name)
{
    for (const TStreamProperty& property : properties)
        if (property.name.compare(name, Qt::CaseInsensitive) == 0)
            return &property;
    return nullptr;
}

// Matches children by name, and nameless ones by their order among the nameless.
class TChildMatcher {
public:
    explicit TChildMatcher(const std::vector<TStreamObject>* children)
    {
        if (!children)
            return;
        for (const TStreamObject& child : *children) {
            if (child.name.isEmpty())
                m_nameless.push_back(&child);
            else
                m_named.insert(child.name.toLower(), &child);
        }
    }
    const TStreamObject* Find(const TStreamObject& node, int namelessIndex) const
    {
        if (!node.name.isEmpty())
            return m_named.value(node.name.toLower(), nullptr);
        return namelessIndex < int(m_nameless.size()) ? m_nameless[size_t(namelessIndex)] : nullptr;
    }

private:
    QHash<QString, const TStreamObject*> m_named;
    std::vector<const TStreamObject*> m_nameless;
};

std::vector<TStreamProperty> MergeProperties(const std::vector<TStreamProperty>& fresh,
                                             const std::vector<TStreamProperty>& original,
                                             const std::vector<TStreamProperty>* baseline)
{
    auto unchanged = [baseline](const TStreamProperty& now) {
        const TStreamProperty* then = baseline ? FindIn(*baseline, now.name) : nullptr;
        return then && then->value == now.value;
    };
    std::vector<TStreamProperty> merged;
    merged.reserve(original.size() + 4);
    for (const TStreamProperty& old : original) {
        if (const TStreamProperty* now = FindIn(fresh, old.name)) {
            merged.push_back(unchanged(*now) ? old : *now);
            continue;
        }
        // Absent now: gone to its default when the writer wrote it at load
        // time; otherwise something we do not model, kept as it was.
        if (!(baseline && FindIn(*baseline, old.name)))
            merged.push_back(old);
    }
    // Properties the original did not have: new values go after the
    // property the writer put before them.
    for (size_t i = 0; i < fresh.size(); ++i) {
        const TStreamProperty& now = fresh[i];
        if (FindIn(original, now.name) || unchanged(now))
            continue;
        size_t at = 0;
        for (size_t j = i; j-- > 0;) {
            const auto it = std::find_if(merged.begin(), merged.end(), [&](const TStreamProperty& p) {
                return p.name.compare(fresh[j].name, Qt::CaseInsensitive) == 0;
            });
            if (it != merged.end()) {
                at = size_t(it - merged.begin()) + 1;
                break;
            }
        }
        merged.insert(merged.begin() + ptrdiff_t(at), now);
    }
    return merged;
}

TStreamObject MergeNode(const TStreamObject& fresh, const TStreamObject& original, const TStreamObject* baseline)
{
    TStreamObject merged = fresh;
    merged.properties =
        MergeProperties(fresh.properties, original.properties, baseline ? &baseline->properties : nullptr);
    if (fresh.className == QLatin1String(kUnknownClassPlaceholder)) {
        // Everything below a component of an unknown class is the original text.
        merged.className = original.className;
        merged.kind = original.kind;
        merged.hasPosition = original.hasPosition;
        merged.position = original.position;
        merged.children = original.children;
        return merged;
    }
    if (fresh.className.compare(original.className, Qt::CaseInsensitive) == 0)
        merged.className = original.className;
    const TChildMatcher originals(&original.children);
    const TChildMatcher baselines(baseline ? &baseline->children : nullptr);
    // Children in the original order first, then the new ones in the writer's order.
    std::vector<const TStreamObject*> freshByOriginal(original.children.size(), nullptr);
    std::vector<const TStreamObject*> added;
    int nameless = 0;
    std::vector<std::pair<const TStreamObject*, const TStreamObject*>> pairs; // fresh, original
    for (const TStreamObject& child : fresh.children) {
        const int index = child.name.isEmpty() ? nameless++ : 0;
        const TStreamObject* old = originals.Find(child, index);
        if (old)
            freshByOriginal[size_t(old - original.children.data())] = &child;
        else
            added.push_back(&child);
    }
    merged.children.clear();
    nameless = 0;
    for (size_t i = 0; i < original.children.size(); ++i) {
        const TStreamObject* now = freshByOriginal[i];
        if (!now) {
            // Never read at load time (no place for it here): kept as it was.
            // Read then and gone now: deleted.
            if (!baselines.Find(original.children[i], 0))
                merged.children.push_back(original.children[i]);
            continue;
        }
        const TStreamObject* then = baselines.Find(*now, now->name.isEmpty() ? nameless++ : 0);
        merged.children.push_back(MergeNode(*now, original.children[i], then));
    }
    for (const TStreamObject* now : added)
        merged.children.push_back(*now);
    return merged;
}

} // namespace

void TFormStreamMemory::Clear()
{
    m_original.reset();
    m_baseline.reset();
}

void TFormStreamMemory::Remember(TStreamObject original, TStreamObject baseline)
{
    m_original = std::make_unique<TStreamObject>(std::move(original));
    m_baseline = std::make_unique<TStreamObject>(std::move(baseline));
}

TStreamObject TFormStreamMemory::Merge(const TStreamObject& fresh) const
{
    if (!m_original)
        return fresh;
    TStreamObject merged = MergeNode(fresh, *m_original, m_baseline.get());
    // The root keeps the class and name of the text it came from while its name is unchanged.
    if (fresh.name.compare(m_original->name, Qt::CaseInsensitive) == 0) {
        merged.className = m_original->className;
        merged.name = m_original->name;
    }
    return merged;
}

} // namespace velmora
