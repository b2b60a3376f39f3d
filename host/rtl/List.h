#pragma once
// TList: a list of untyped references (Items, Count, Add, Insert, Delete,
// IndexOf, Remove, Extract, Exchange, Move, Pack, Sort, Capacity). Index
// errors raise EListError "List index out of bounds (%d)"; a bad capacity or
// count "List capacity out of bounds (%d)" / "List count out of bounds (%d)".

#include "host/rtl/Object.h"

#include <functional>
#include <vector>

namespace velmora {

enum TListNotification : uint8_t { lnAdded, lnExtracted, lnDeleted };

class TList : public TObject {
    VELMORA_CLASS(TList, TObject)

    TList() = default;
    ~TList() override;

    int Count() const noexcept { return int(m_items.size()); }
    // Growing the count appends nullptr entries; shrinking deletes from the end.
    void SetCount(int count);
    int Capacity() const noexcept { return int(m_items.capacity()); }
    void SetCapacity(int capacity);

    void* Items(int index) const;
    void SetItems(int index, void* item);
    void* First() const { return Items(0); }
    void* Last() const { return Items(Count() - 1); }

    int Add(void* item);
    void Insert(int index, void* item);
    void Delete(int index);
    // Index of the first occurrence; -1 when absent.
    int IndexOf(const void* item) const noexcept;
    // Deletes the first occurrence; returns its former index or -1.
    int Remove(void* item);
    // Removes the first occurrence without the deletion notice; returns it or nullptr.
    void* Extract(void* item);
    void Exchange(int index1, int index2);
    void Move(int curIndex, int newIndex);
    // Drops the nullptr entries.
    void Pack();
    void Clear();
    // Stable sort with a three-way comparison (negative, zero, positive).
    void Sort(const std::function<int(const void*, const void*)>& compare);
    void Assign(const TList& source);
    const std::vector<void*>& Data() const noexcept { return m_items; }

protected:
    // Hears of every non-nil item added, extracted or deleted. The base
    // destructor cannot reach an override, so a descendant that acts on
    // lnDeleted clears the list in its own destructor.
    virtual void Notify(void*, TListNotification) {}

private:
    void CheckIndex(int index) const;
    std::vector<void*> m_items;
};

} // namespace velmora
