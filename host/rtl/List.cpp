/*
 * Keeps untyped pointers in a vector and sends every item that enters or leaves through Notify.
 * Add, Insert, SetItems, Delete and Extract send the notices; SetCount, Clear, Remove and Assign
 * work through Add and Delete, so a descendant hears of each non-nil item. Exchange, Move and Sort
 * only reorder, and Pack drops only nullptr entries, so none of them notifies. Indexes and sizes
 * are checked before the vector is touched and raise EListError.
 */
#include "host/rtl/List.h"

#include "host/rtl/Exceptions.h"

#include <algorithm>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TList)

namespace {
// Far beyond any sensible list, well inside memory the machine has.
constexpr int kMaxListSize = 128 * 1024 * 1024;
} // namespace

TList::~TList()
{
    Clear();
}

void TList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        Raise<EListError>(QStringLiteral("List index out of bounds (%1)"), index);
}

void TList::SetCount(int count)
{
    if (count < 0 || count > kMaxListSize)
        Raise<EListError>(QStringLiteral("List count out of bounds (%1)"), count);
    if (count > Count()) {
        m_items.resize(size_t(count), nullptr);
        return;
    }
    // Deleting one at a time from the end gives each non-nil item its lnDeleted notice. Growing
    // only appends nullptr and announces nothing.
    while (Count() > count)
        Delete(Count() - 1);
}

void TList::SetCapacity(int capacity)
{
    if (capacity < Count() || capacity > kMaxListSize)
        Raise<EListError>(QStringLiteral("List capacity out of bounds (%1)"), capacity);
    // reserve only grows. A smaller request that is still at least Count falls to shrink_to_fit,
    // which is non-binding, so the resulting capacity may lie anywhere between Count and the old
    // capacity.
    if (capacity > int(m_items.capacity()))
        m_items.reserve(size_t(capacity));
    else
        m_items.shrink_to_fit();
}

void* TList::Items(int index) const
{
    CheckIndex(index);
    return m_items[size_t(index)];
}

void TList::SetItems(int index, void* item)
{
    CheckIndex(index);
    void* old = m_items[size_t(index)];
    // Storing the pointer already there sends no notices; otherwise the old item is announced
    // deleted before the new one is announced added.
    if (old == item)
        return;
    m_items[size_t(index)] = item;
    if (old)
        Notify(old, lnDeleted);
    if (item)
        Notify(item, lnAdded);
}

int TList::Add(void* item)
{
    if (Count() >= kMaxListSize)
        Raise<EListError>(QStringLiteral("List count out of bounds (%1)"), Count() + 1);
    m_items.push_back(item);
    if (item)
        Notify(item, lnAdded);
    return Count() - 1;
}

void TList::Insert(int index, void* item)
{
    // index == Count is allowed and appends.
    if (index < 0 || index > Count())
        Raise<EListError>(QStringLiteral("List index out of bounds (%1)"), index);
    m_items.insert(m_items.begin() + index, item);
    if (item)
        Notify(item, lnAdded);
}

void TList::Delete(int index)
{
    CheckIndex(index);
    void* item = m_items[size_t(index)];
    // Erased before the notice, so Notify sees the list already without the item.
    m_items.erase(m_items.begin() + index);
    if (item)
        Notify(item, lnDeleted);
}

int TList::IndexOf(const void* item) const noexcept
{
    auto it = std::find(m_items.begin(), m_items.end(), item);
    return it == m_items.end() ? -1 : int(it - m_items.begin());
}

int TList::Remove(void* item)
{
    int index = IndexOf(item);
    if (index >= 0)
        Delete(index);
    return index;
}

void* TList::Extract(void* item)
{
    int index = IndexOf(item);
    if (index < 0)
        return nullptr;
    m_items.erase(m_items.begin() + index);
    Notify(item, lnExtracted);
    return item;
}

void TList::Exchange(int index1, int index2)
{
    CheckIndex(index1);
    CheckIndex(index2);
    std::swap(m_items[size_t(index1)], m_items[size_t(index2)]);
}

void TList::Move(int curIndex, int newIndex)
{
    // Equal indexes return before any check, so Move(n, n) raises nothing even when n is out of
    // range.
    if (curIndex == newIndex)
        return;
    CheckIndex(curIndex);
    CheckIndex(newIndex);
    void* item = m_items[size_t(curIndex)];
    // Erase then insert leaves the item at newIndex in the final list: [A, B, C] with Move(0, 2)
    // gives [B, C, A].
    m_items.erase(m_items.begin() + curIndex);
    m_items.insert(m_items.begin() + newIndex, item);
}

void TList::Pack()
{
    m_items.erase(std::remove(m_items.begin(), m_items.end(), nullptr), m_items.end());
}

void TList::Clear()
{
    while (!m_items.empty())
        Delete(Count() - 1);
    m_items.shrink_to_fit();
}

void TList::Sort(const std::function<int(const void*, const void*)>& compare)
{
    // The three-way result becomes a strict less-than; the stable sort keeps items that compare
    // equal in their old order.
    std::stable_sort(m_items.begin(), m_items.end(),
                     [&](const void* a, const void* b) { return compare(a, b) < 0; });
}

void TList::Assign(const TList& source)
{
    // Without this guard, Clear would empty the source before anything was copied.
    if (&source == this)
        return;
    Clear();
    m_items.reserve(source.m_items.size());
    // Adding through Add sends lnAdded for each non-nil copied item.
    for (void* item : source.m_items)
        Add(item);
}

} // namespace velmora
