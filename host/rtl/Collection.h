#pragma once
// TCollection and TCollectionItem: owned lists of items of one class, as
// used by published list properties (columns, panels, fields…).
//
// Items are created through the collection's item class (a metaclass whose
// virtual constructor takes the collection). Every change reaches the
// virtual Update once, or once at the last EndUpdate of a batch.

#include "host/rtl/Persistent.h"

#include <vector>

namespace velmora {

class TCollection;

enum TCollectionNotification : uint8_t { cnAdded, cnExtracting, cnDeleting };

class TCollectionItem : public TPersistent {
    VELMORA_CLASS(TCollectionItem, TPersistent)

    using OwnerType = TCollection;
    explicit TCollectionItem(TCollection* collection);
    ~TCollectionItem() override;

    TCollection* Collection() const noexcept { return m_collection; }
    // Moves the item into another collection (nullptr: into none).
    void SetCollection(TCollection* collection);
    // Unique within its collection, never reused.
    int ID() const noexcept { return m_id; }
    // Position in the collection; -1 outside one.
    int Index() const;
    // Moves the item; raises EListError for an index out of the list.
    virtual void SetIndex(int index);
    virtual QString DisplayName() const;
    virtual void SetDisplayName(const QString&) {}
    QString GetNamePath() const override;

protected:
    // Reports a change of this item (or of all items) to the collection.
    void Changed(bool allItems);
    TPersistent* GetOwner() const override;

private:
    friend class TCollection;
    TCollection* m_collection = nullptr;
    int m_id = 0;
};

class TCollection : public TPersistent {
    VELMORA_CLASS(TCollection, TPersistent)

    // Raises EInvalidCast when itemClass is not a TCollectionItem class.
    explicit TCollection(TClass itemClass);
    ~TCollection() override;

    TClass ItemClass() const noexcept { return m_itemClass; }
    int Count() const noexcept { return int(m_items.size()); }
    // Raises EListError "List index out of bounds (%d)".
    TCollectionItem* Items(int index) const;
    // Assigns the value to the item at index.
    void SetItem(int index, TCollectionItem* value);
    TCollectionItem* Add();
    TCollectionItem* Insert(int index);
    void Delete(int index);
    void Clear();
    TCollectionItem* FindItemID(int id) const;

    void BeginUpdate() { ++m_updateCount; }
    void EndUpdate();
    int UpdateCount() const noexcept { return m_updateCount; }

    // From another collection: the same number of items, each assigned.
    void Assign(TPersistent* source) override;
    // The owner's name path and the property that holds the collection
    // ("Form1.ListView1.Columns"); the class name without owner.
    QString GetNamePath() const override;
    // The published property of the owner that holds this collection; empty when none.
    QString PropName() const;

protected:
    // Called after changes: item is the changed item, or nullptr for many.
    virtual void Update(TCollectionItem*) {}
    // cnAdded arrives while the item's own constructor is still running
    // (only its TCollectionItem part exists yet); cnExtracting while it dies.
    virtual void Notify(TCollectionItem*, TCollectionNotification) {}
    // Runs Update(nullptr) unless a batch is open.
    void Changed();

private:
    friend class TCollectionItem;
    void CheckItemClass(const TCollectionItem* item) const;
    void InsertItem(TCollectionItem* item, bool checkClass);
    void RemoveItem(TCollectionItem* item);
    void MoveItem(int from, int to);

    TClass m_itemClass;
    std::vector<TCollectionItem*> m_items;
    int m_nextID = 0;
    int m_updateCount = 0;
};

// A collection that knows its owner (for the name path and the designer).
class TOwnedCollection : public TCollection {
    VELMORA_CLASS(TOwnedCollection, TCollection)

    TOwnedCollection(TPersistent* owner, TClass itemClass) : TCollection(itemClass), m_owner(owner) {}

protected:
    TPersistent* GetOwner() const override { return m_owner; }

private:
    TPersistent* m_owner;
};

} // namespace velmora
