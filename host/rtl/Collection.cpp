/*
 * Keeps an ordered list of items in which every item points back to its collection and registers
 * itself: building an item with a collection inserts it, destroying it removes it, and
 * SetCollection moves it. The collection keeps the items in m_items and gives each an id from a
 * counter that only grows. Changes are reported through Notify and Update, and Update is held back
 * while BeginUpdate calls outnumber EndUpdate calls. Name paths are built from the owner's path,
 * the owner's property that holds the collection and the item's index.
 */
#include "host/rtl/Collection.h"

#include "host/rtl/Exceptions.h"
#include "host/rtl/RttiAccess.h"

#include <algorithm>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TCollectionItem)
VELMORA_IMPLEMENT_CLASS(TCollection)
VELMORA_IMPLEMENT_CLASS(TOwnedCollection)

[[noreturn]] static void RaiseIndex(int index)
{
    Raise<EListError>(QStringLiteral("List index out of bounds (%1)"), index);
}

// ---- TCollectionItem ----

TCollectionItem::TCollectionItem(TCollection* collection)
{
    // While the base is being built the object does not know its final class
    // yet, so the item-class check is left to Add and SetCollection.
    if (collection)
        collection->InsertItem(this, false);
}

// Leaving the collection on destruction takes the item out of m_items, so freeing an item is how
// Delete and Clear remove it.
TCollectionItem::~TCollectionItem()
{
    SetCollection(nullptr);
}

void TCollectionItem::SetCollection(TCollection* collection)
{
    if (m_collection == collection)
        return;
    // Refuse a foreign item before leaving the old collection, so a failed
    // move keeps the item where it was instead of orphaning it.
    if (collection)
        collection->CheckItemClass(this);
    if (m_collection)
        m_collection->RemoveItem(this);
    if (collection)
        collection->InsertItem(this, false);
}

int TCollectionItem::Index() const
{
    // Detached items have no index; otherwise the index is found by a linear search of m_items.
    if (!m_collection)
        return -1;
    auto& items = m_collection->m_items;
    auto it = std::find(items.begin(), items.end(), this);
    return it == items.end() ? -1 : int(it - items.begin());
}

void TCollectionItem::SetIndex(int index)
{
    int current = Index();
    // Detached items and moves to the same place are ignored; MoveItem throws if the target is
    // outside 0 to Count-1.
    if (current < 0 || current == index)
        return;
    m_collection->MoveItem(current, index);
    Changed(true);
}

QString TCollectionItem::DisplayName() const
{
    return ClassName();
}

QString TCollectionItem::GetNamePath() const
{
    if (!m_collection)
        return ClassName();
    // For example, an owner path "Form1" with the property "Columns" makes the third item
    // "Form1.Columns[2]".
    return QStringLiteral("%1[%2]").arg(m_collection->GetNamePath()).arg(Index());
}

void TCollectionItem::Changed(bool allItems)
{
    // Inside an update nothing is reported here; the collection's EndUpdate reports later.
    if (m_collection && m_collection->m_updateCount == 0)
        m_collection->Update(allItems ? nullptr : this);
}

TPersistent* TCollectionItem::GetOwner() const
{
    return m_collection;
}

// ---- TCollection ----

TCollection::TCollection(TClass itemClass) : m_itemClass(itemClass)
{
    // A null class or one that does not inherit TCollectionItem is refused with EInvalidCast.
    if (!itemClass || !itemClass->InheritsFrom(TCollectionItem::StaticClass()))
        Raise<EInvalidCast>(QStringLiteral("%1 is not a collection item class"),
                            itemClass ? itemClass->ClassName() : QStringLiteral("nil"));
}

TCollection::~TCollection()
{
    // No update reports while the collection dies.
    m_updateCount = 1;
    // Clear's own BeginUpdate and EndUpdate take the count from 1 to 2 and back to 1, never to 0,
    // so Changed does not call Update here.
    Clear();
}

TCollectionItem* TCollection::Items(int index) const
{
    if (index < 0 || index >= Count())
        RaiseIndex(index);
    return m_items[size_t(index)];
}

void TCollection::SetItem(int index, TCollectionItem* value)
{
    // Copies value into the existing item through Assign; the item at that index stays in place.
    Items(index)->Assign(value);
}

TCollectionItem* TCollection::Add()
{
    // The item's constructor inserts it into this collection.
    return static_cast<TCollectionItem*>(m_itemClass->Create(this));
}

TCollectionItem* TCollection::Insert(int index)
{
    // Index may equal Count; for example, with 3 items Insert(3) adds the new item at index 3 and
    // SetIndex returns without moving it.
    if (index < 0 || index > Count())
        RaiseIndex(index);
    TCollectionItem* item = Add();
    item->SetIndex(index);
    return item;
}

void TCollection::Delete(int index)
{
    TCollectionItem* item = Items(index);
    // Deleting is announced before Free; the item's destructor then removes it through RemoveItem,
    // which reports extracting.
    Notify(item, cnDeleting);
    item->Free();
}

void TCollection::Clear()
{
    if (m_items.empty())
        return;
    // Each freed item erases itself from m_items, so the loop ends once the list is empty; the
    // update hold turns all the removals into one report, and on an exception the count is
    // restored before the exception is rethrown.
    BeginUpdate();
    try {
        while (!m_items.empty())
            m_items.back()->Free();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

TCollectionItem* TCollection::FindItemID(int id) const
{
    // Ids come from a counter that only grows, so within one collection at most one item matches;
    // returns null when none does.
    for (TCollectionItem* item : m_items)
        if (item->m_id == id)
            return item;
    return nullptr;
}

void TCollection::EndUpdate()
{
    // The count never drops below zero, and Changed runs even after an unbalanced call.
    if (m_updateCount > 0)
        --m_updateCount;
    Changed();
}

void TCollection::Changed()
{
    if (m_updateCount == 0)
        Update(nullptr);
}

void TCollection::CheckItemClass(const TCollectionItem* item) const
{
    if (!item->InheritsFrom(m_itemClass))
        Raise<EInvalidCast>(QStringLiteral("Invalid collection item: %1 is not a %2"), item->ClassName(),
                            m_itemClass->ClassName());
}

void TCollection::InsertItem(TCollectionItem* item, bool checkClass)
{
    if (checkClass)
        CheckItemClass(item);
    // New items always go to the end of the list, and each gets the next id.
    m_items.push_back(item);
    item->m_collection = this;
    item->m_id = m_nextID++;
    Notify(item, cnAdded);
    Changed();
}

void TCollection::RemoveItem(TCollectionItem* item)
{
    Notify(item, cnExtracting);
    // The back pointer is cleared and a change is reported even if the item was not in the list.
    auto it = std::find(m_items.begin(), m_items.end(), item);
    if (it != m_items.end())
        m_items.erase(it);
    item->m_collection = nullptr;
    Changed();
}

void TCollection::MoveItem(int from, int to)
{
    // Only the target index is checked, since the source index comes from Index and is already
    // valid.
    if (to < 0 || to >= Count())
        RaiseIndex(to);
    TCollectionItem* item = m_items[size_t(from)];
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, item);
}

void TCollection::Assign(TPersistent* source)
{
    auto* other = dynamic_cast<TCollection*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // Assigning to itself is skipped, because Clear would empty the source before the copy loop
    // runs.
    if (other == this)
        return;
    BeginUpdate();
    try {
        Clear();
        for (TCollectionItem* item : other->m_items)
            Add()->Assign(item);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

QString TCollection::PropName() const
{
    TPersistent* owner = GetOwner();
    if (!owner)
        return {};
    // Looks among the owner's readable class-typed properties for the one that returns this
    // collection; if none does, the name is empty.
    for (const TPropInfo* p : GetPropList(owner, TypeKindBit(tkClass)))
        if (p->IsReadable() && p->GetObject(owner) == this)
            return p->Name();
    return {};
}

QString TCollection::GetNamePath() const
{
    TPersistent* owner = GetOwner();
    if (!owner)
        return ClassName();
    QString ownerPath = owner->GetNamePath();
    // An owner with an empty path gives the class name, just as having no owner does.
    if (ownerPath.isEmpty())
        return ClassName();
    QString prop = PropName();
    return prop.isEmpty() ? ownerPath : ownerPath + u'.' + prop;
}

} // namespace velmora
