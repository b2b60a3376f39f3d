// TPropertyList: the nodes of one object or the children of one node.
#include "inspector/PropertyList.h"

#include "host/rtl/RttiAccess.h"

#include <algorithm>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TPropertyList)

TPropertyList::TPropertyList(TProperty* owner) : m_owner(owner)
{
    if (owner)
        m_root = owner->Root();
}

TPropertyList::~TPropertyList()
{
    Clear();
}

TProperty* TPropertyList::CreateProperty(const TPropInfo* info, TCustomPropRef custom)
{
    return new TProperty(this, std::move(custom), info, Instance(), Root());
}

TProperty* TPropertyList::AddNode(const TPropInfo* info, TCustomPropRef custom, TPropertyNodeKind kind, int element,
                                  bool filtered)
{
    std::unique_ptr<TProperty> node(CreateProperty(info, std::move(custom)));
    node->Initialize(kind, element);
    if (filtered && !Filter(node.get()))
        return nullptr;
    m_items.push_back(std::move(node));
    return m_items.back().get();
}

// The synthetic children read and write the node's value, so they share its
// instance; they are appended without Filter, in ordinal order.
void TPropertyList::AddElements(TProperty* node)
{
    if (!node)
        return;
    m_instance = node->Instance();
    m_root = node->Root();
    if (node->TypeKind() == tkVariant) {
        AddNode(nullptr, nullptr, TPropertyNodeKind::VariantType, -1, false);
        return;
    }
    const TSetTypeInfo* set = node->TypeInfo() ? node->TypeInfo()->AsSet() : nullptr;
    const TOrdinalTypeInfo* comp = set ? set->CompType() : nullptr;
    if (!comp)
        return;
    const int64_t first = std::max<int64_t>(0, comp->MinValue());
    const int64_t last = std::min<int64_t>(31, comp->MaxValue());
    for (int64_t element = first; element <= last; ++element)
        AddNode(nullptr, nullptr, TPropertyNodeKind::SetElement, int(element), false);
}

void TPropertyList::Update()
{
    Clear();
    if (m_owner && (m_owner->TypeKind() == tkSet || m_owner->TypeKind() == tkVariant) && !m_owner->IsCustom()) {
        AddElements(m_owner);
        return;
    }
    const TObject* instance = Instance();
    if (!instance)
        return;
    const TClass cls = instance->ClassType();
    const bool topLevel = m_owner == nullptr;
    AddPublishedNodes(cls, topLevel);
    if (topLevel)
        AddCustomNodes(cls);
    Sort();
}

// Published properties in name order; at the top level a custom property of
// the same name (without regard to case) takes a published one's place.
void TPropertyList::AddPublishedNodes(TClass cls, bool topLevel)
{
    const std::vector<const TPropInfo*>& properties = cls->PropList();
    m_items.reserve(properties.size());
    for (const TPropInfo* info : properties) {
        TCustomPropRef custom = topLevel ? FindCustomProperty(cls, info->Name()) : nullptr;
        if (custom)
            AddNode(nullptr, std::move(custom), TPropertyNodeKind::Custom, -1, true);
        else
            AddNode(info, nullptr, TPropertyNodeKind::Published, -1, true);
    }
}

// Custom properties whose names no node has yet (exact comparison).
void TPropertyList::AddCustomNodes(TClass cls)
{
    for (TCustomPropRef& custom : CustomPropertiesOf(cls)) {
        if (IndexOfName(custom->name) < 0)
            AddNode(nullptr, std::move(custom), TPropertyNodeKind::Custom, -1, true);
    }
}

void TPropertyList::Sort()
{
    std::stable_sort(m_items.begin(), m_items.end(),
                     [this](const std::unique_ptr<TProperty>& a, const std::unique_ptr<TProperty>& b) {
                         return Compare(a.get(), b.get()) < 0;
                     });
}

// Names in ordinal, case-sensitive order; nested lists ask the top-level
// list, so one rule holds at every depth.
int TPropertyList::Compare(const TProperty* a, const TProperty* b) const
{
    if (m_owner && m_owner->OwnerList())
        return m_owner->OwnerList()->Compare(a, b);
    return QString::compare(a->Name(), b->Name(), Qt::CaseSensitive);
}

bool TPropertyList::Filter(TProperty*)
{
    return true;
}

void TPropertyList::SetRoot(TComponent* root)
{
    if (Root() == root && (root || !m_root.WasSet()))
        return;
    m_root = root;
    Update();
}

void TPropertyList::SetInstance(TObject* instance)
{
    if (Instance() == instance && (instance || !m_instance.WasSet()))
        return;
    m_instance = instance;
    Update();
}

TProperty* TPropertyList::Items(int index) const
{
    return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr;
}

int TPropertyList::IndexOfName(QStringView name) const
{
    for (int i = 0; i < Count(); ++i) {
        if (m_items[size_t(i)]->Name() == name)
            return i;
    }
    return -1;
}

TProperty* TPropertyList::FindProperty(QStringView path) const
{
    if (path.isEmpty())
        return nullptr;
    const TPropertyList* list = this;
    TProperty* node = nullptr;
    for (QStringView step : path.split(u'.')) {
        if (!list)
            return nullptr;
        node = list->Items(list->IndexOfName(step));
        if (!node)
            return nullptr;
        list = node->Properties();
    }
    return node;
}

void TPropertyList::Clear()
{
    // Nodes go last-first so children never outlive the lists they point into.
    while (!m_items.empty())
        m_items.pop_back();
}

int TPropertyList::Level() const
{
    return m_owner ? m_owner->Level() + 1 : 0;
}

const TPropertyList* TPropertyList::TopList() const
{
    const TPropertyList* list = this;
    while (list->m_owner && list->m_owner->OwnerList())
        list = list->m_owner->OwnerList();
    return list;
}

} // namespace velmora
