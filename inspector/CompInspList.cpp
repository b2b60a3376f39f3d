/*
 * Turns the properties of one or more components into the flat row list of an inspector.
 * TCompInspList owns one TCompInspPropertyList per inspected component, and each list is a tree of
 * TCompInspProperty nodes that all point back to the same TCompInspList. Rebuild walks only the
 * first list's tree. It keeps the nodes that the node's own list accepts, descends into nodes
 * whose full name is marked expanded, and, with several components, drops rows that not every
 * component's class shares. The mode picks event (method-typed) or ordinary properties, and the
 * optional host may change filtering and sorting, decides whether several components are allowed
 * and hears the new row count. Each setter that changes instances, root, mode or expansion ends in
 * Rebuild.
 */
#include "inspector/CompInspList.h"

#include <unordered_set>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TCompInspProperty)
VELMORA_IMPLEMENT_CLASS(TCompInspPropertyList)
VELMORA_IMPLEMENT_CLASS(TCompInspList)

// ---- TCompInspProperty ----

TCompInspProperty::TCompInspProperty(TPropertyList* owner, TCompInspList* list, TCustomPropRef custom,
                                     const TPropInfo* info, TObject* instance, TComponent* root)
    : TProperty(owner, std::move(custom), info, instance, root), m_list(list)
{
}

// A nested list shares this property's TCompInspList and takes the mode of the list that owns this
// property, or imProperties when that owner is not a TCompInspPropertyList.
TPropertyList* TCompInspProperty::CreatePropertyList()
{
    const auto* owner = dynamic_cast<const TCompInspPropertyList*>(OwnerList());
    return new TCompInspPropertyList(this, m_list, owner ? owner->Mode() : imProperties);
}

// ---- TCompInspPropertyList ----

TCompInspPropertyList::TCompInspPropertyList(TProperty* owner, TCompInspList* list, TCompInspMode mode)
    : TPropertyList(owner), m_list(list), m_mode(mode)
{
}

// Every node of these lists is a TCompInspProperty, which the static_casts in Compare, Filter and
// AppendVisible rely on.
TProperty* TCompInspPropertyList::CreateProperty(const TPropInfo* info, TCustomPropRef custom)
{
    return new TCompInspProperty(this, m_list, std::move(custom), info, Instance(), Root());
}

int TCompInspPropertyList::Compare(const TProperty* a, const TProperty* b) const
{
    // A nested list asks the top-level one, which consults the hook once.
    if (Owner() && Owner()->OwnerList())
        return TPropertyList::Compare(a, b);
    // Starts from the base ordering and lets the host see the pair and the base result; whatever
    // result holds after the host call is returned.
    int result = TPropertyList::Compare(a, b);
    if (m_list && m_list->Host())
        m_list->Host()->CompareProperties(static_cast<const TCompInspProperty*>(a),
                                          static_cast<const TCompInspProperty*>(b), result);
    return result;
}

bool TCompInspPropertyList::Filter(TProperty* node)
{
    // A node stays when being an event (tkMethod) matches the mode and it is editable:
    // class-typed, custom, synthetic, or readable and writable. For example, a read-only property
    // is dropped, and a method property is dropped in imProperties mode; the host may then change
    // keep.
    const bool isEvent = node->TypeKind() == tkMethod;
    const TPropInfo* info = node->PropInfo();
    const bool editable = node->TypeKind() == tkClass || node->IsCustom() || node->IsSynthetic()
        || (info && info->IsReadable() && info->IsWritable());
    bool keep = isEvent == (m_mode == imEvents) && editable;
    if (m_list && m_list->Host())
        m_list->Host()->FilterProperty(static_cast<TCompInspProperty*>(node), keep);
    return keep;
}

void TCompInspPropertyList::SetMode(TCompInspMode mode)
{
    // Update runs only on a real change of mode.
    if (m_mode == mode)
        return;
    m_mode = mode;
    Update();
}

// ---- TCompInspList ----

TCompInspList::TCompInspList(ICompInspHost* host) : m_host(host) {}

TCompInspList::~TCompInspList() = default;

std::unique_ptr<TCompInspPropertyList> TCompInspList::NewList(TComponent* component)
{
    // With no owner property, this list counts as top-level, so its Compare consults the host.
    auto list = std::make_unique<TCompInspPropertyList>(nullptr, this, m_mode);
    list->SetRoot(Root());
    list->SetInstance(component);
    return list;
}

void TCompInspList::Rebuild()
{
    // Rows are cleared before lists are erased, so no row points into a removed list.
    m_rows.clear();
    // Components destroyed since the last rebuild are no longer inspected.
    std::erase_if(m_lists, [](const auto& list) { return list->Instance() == nullptr; });
    // Rows come only from the first list; the others take part only through SharedByAll. The host
    // hears the count even when it is zero.
    if (TCompInspPropertyList* first = Lists(0)) {
        for (int i = 0; i < first->Count(); ++i)
            AppendVisible(first->Items(i));
        if (m_lists.size() > 1)
            RemoveUnsharedRows();
    }
    if (m_host)
        m_host->RowCountChanged(RowCount());
}

// Appends the node when its list keeps it, then the visible children of an
// expanded node right after it, recursively.
void TCompInspList::AppendVisible(TProperty* node)
{
    // A node that its own list rejects is skipped together with its whole subtree, even if that
    // subtree is expanded.
    if (!node || !node->OwnerList()->Filter(node))
        return;
    m_rows.emplace_back(static_cast<TCompInspProperty*>(node));
    // Expansion is keyed by full name, so it survives rebuilds and applies to the same path in
    // whichever component comes first.
    if (!m_expanded.contains(node->FullName()))
        return;
    TPropertyList* children = node->Properties();
    for (int i = 0; children && i < children->Count(); ++i)
        AppendVisible(children->Items(i));
}

// With several components a row stays when every class among them has it:
// a custom property registered for each, any other node at the same path
// with the same type. Name is never shown for several components.
bool TCompInspList::SharedByAll(const TProperty* row) const
{
    const QString fullName = row->FullName();
    // The name check ignores case through toUpper.
    if (fullName.toUpper() == QLatin1String("NAME"))
        return false;
    std::unordered_set<TClass> seen;
    for (const auto& list : m_lists) {
        const TObject* instance = list->Instance();
        // Each class is checked once, and lists whose instance is gone are skipped.
        if (!instance || !seen.insert(instance->ClassType()).second)
            continue;
        if (row->IsCustom()) {
            if (!IsCustomProperty(instance->ClassType(), row->Name()))
                return false;
            continue;
        }
        const TProperty* other = list->FindProperty(fullName);
        // The property must sit at the same full name and have the identical TypeInfo pointer.
        if (!other || other->TypeInfo() != row->TypeInfo())
            return false;
    }
    return true;
}

void TCompInspList::RemoveUnsharedRows()
{
    std::vector<TWeakRef<TCompInspProperty>> kept;
    kept.reserve(m_rows.size());
    for (auto& row : m_rows) {
        // Rows whose property has been freed are null and are dropped here as well.
        if (row && SharedByAll(row.Get()))
            kept.push_back(std::move(row));
    }
    m_rows = std::move(kept);
}

void TCompInspList::AddInstance(TComponent* component)
{
    // Without multi-select, adding a component replaces the current one; a null or already
    // inspected component is ignored.
    if (!m_host || !m_host->MultiSelect()) {
        SetInstance(component);
        return;
    }
    if (!component || IndexOfInstance(component) >= 0)
        return;
    m_lists.push_back(NewList(component));
    Rebuild();
}

void TCompInspList::RemoveInstance(TComponent* component)
{
    const int index = IndexOfInstance(component);
    // An unknown or null component leaves the lists unchanged and triggers no rebuild.
    if (index < 0)
        return;
    m_lists.erase(m_lists.begin() + index);
    Rebuild();
}

TComponent* TCompInspList::Instance() const
{
    const TCompInspPropertyList* first = Lists(0);
    return first ? dynamic_cast<TComponent*>(first->Instance()) : nullptr;
}

void TCompInspList::SetInstance(TComponent* component)
{
    // In multi-select mode, the list already built for component is kept with its nodes while all
    // other lists go; a null component leaves no lists.
    if (m_host && m_host->MultiSelect()) {
        std::unique_ptr<TCompInspPropertyList> kept;
        const int index = IndexOfInstance(component);
        if (index >= 0)
            kept = std::move(m_lists[size_t(index)]);
        m_lists.clear();
        if (kept)
            m_lists.push_back(std::move(kept));
        else if (component)
            m_lists.push_back(NewList(component));
    } else {
        m_lists.clear();
        if (component)
            m_lists.push_back(NewList(component));
    }
    Rebuild();
}

void TCompInspList::SetInstances(const std::vector<TComponent*>& components)
{
    // Nulls and duplicates are skipped. Without multi-select, only the first non-null component
    // gets a list.
    const bool several = m_host && m_host->MultiSelect();
    m_lists.clear();
    for (TComponent* component : components) {
        if (component && IndexOfInstance(component) < 0)
            m_lists.push_back(NewList(component));
        if (!several && !m_lists.empty())
            break;
    }
    Rebuild();
}

void TCompInspList::SetRoot(TComponent* root)
{
    m_root = root;
    // The new root reaches every list before the rows are rebuilt.
    for (auto& list : m_lists)
        list->SetRoot(root);
    Rebuild();
}

void TCompInspList::SetMode(TCompInspMode mode)
{
    if (m_mode == mode)
        return;
    m_mode = mode;
    // Each list refilters for the new mode before Rebuild collects the rows.
    for (auto& list : m_lists)
        list->SetMode(mode);
    Rebuild();
}

TCompInspPropertyList* TCompInspList::Lists(int index) const
{
    // Returns null for an out-of-range index, which is how Rebuild and Instance detect that no
    // component is inspected.
    return index >= 0 && index < InstanceCount() ? m_lists[size_t(index)].get() : nullptr;
}

int TCompInspList::IndexOfInstance(const TComponent* component) const
{
    for (int i = 0; i < InstanceCount(); ++i) {
        // A null component never matches, so -1 is returned for it.
        if (m_lists[size_t(i)]->Instance() == component && component)
            return i;
    }
    return -1;
}

TCompInspProperty* TCompInspList::Rows(int index) const
{
    return index >= 0 && index < RowCount() ? m_rows[size_t(index)].Get() : nullptr;
}

QStringList TCompInspList::Expanded() const
{
    QStringList names(m_expanded.begin(), m_expanded.end());
    // Sorted so the names always come out in the same order.
    names.sort();
    return names;
}

void TCompInspList::SetExpanded(const QString& fullName, bool expanded)
{
    // Asking for the state already held costs no rebuild.
    if (expanded == m_expanded.contains(fullName))
        return;
    if (expanded)
        m_expanded.insert(fullName);
    else
        m_expanded.remove(fullName);
    Rebuild();
}

} // namespace velmora
