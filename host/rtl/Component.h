#pragma once
// TComponent: owned, named objects with free notification and a state.
//
// A component's owner destroys it; its Name is an identifier unique (without
// regard to case) among the components of its owner. A component that keeps
// a pointer to another component it does not own asks for free notification
// and clears the pointer in Notification(…, opRemove). Destroying a
// component first invalidates its script handle and every weak reference
// (so method values bound to it are not called any more), then notifies.

#include "host/rtl/Persistent.h"
#include "host/rtl/RttiSet.h"

#include <functional>
#include <vector>

namespace velmora {

enum TOperation : uint8_t { opInsert, opRemove };

enum TComponentStateFlag : uint8_t {
    csLoading,
    csReading,
    csWriting,
    csDestroying,
    csDesigning,
    csAncestor,
    csUpdating,
    csFixups,
    csFreeNotification,
    csInline,
    csDesignInstance,
};
using TComponentState = TSet<TComponentStateFlag>;

class TComponent : public TPersistent {
    VELMORA_CLASS(TComponent, TPersistent)

    using OwnerType = TComponent;
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    static void Publish();

    TComponent* Owner() const noexcept { return m_owner; }
    int ComponentCount() const noexcept { return int(m_components.size()); }
    // Raises EListError "List index out of bounds (%d)".
    TComponent* Components(int index) const;
    const std::vector<TComponent*>& ComponentList() const noexcept { return m_components; }
    // Position in the owner's list; -1 without owner.
    int ComponentIndex() const;
    void SetComponentIndex(int index);

    const QString& Name() const noexcept { return m_name; }
    // Raises EComponentError "'%s' is not a valid component name" or "A
    // component named %s already exists".
    virtual void SetName(const QString& name);
    int Tag() const noexcept { return m_tag; }
    void SetTag(int tag) noexcept { m_tag = tag; }
    // Where a component without a published position (a timer, a menu) sits
    // on the design surface; streamed as Left and Top.
    int DesignLeft() const noexcept { return m_designLeft; }
    int DesignTop() const noexcept { return m_designTop; }
    void SetDesignPosition(int left, int top) noexcept
    {
        m_designLeft = left;
        m_designTop = top;
    }

    TComponentState ComponentState() const noexcept { return m_state; }
    bool HasState(TComponentStateFlag flag) const noexcept { return m_state.Contains(flag); }
    // For the streaming code and the designer: csLoading, csReading, csWriting…
    void IncludeState(TComponentStateFlag flag) noexcept { m_state.Include(flag); }
    void ExcludeState(TComponentStateFlag flag) noexcept { m_state.Exclude(flag); }
    void SetDesigning(bool designing, bool setChildren = true);

    // The owned component of that name, without regard to case; nullptr when none.
    TComponent* FindComponent(QStringView name) const;
    // Takes ownership, moving the component from its old owner; raises
    // EComponentError when its name is taken here or it would own itself.
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);
    void DestroyComponents();
    // Marks the component (and its owned components) as being destroyed.
    void Destroying();
    void BeforeDestruction() override { Destroying(); }

    // Asks for Notification(component, opRemove) when `component` is destroyed
    // (and the other way round).
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);

    QString GetNamePath() const override;

    // ---- streaming hooks ----
    // Calls `proc` for each child that streaming writes inside this
    // component: by default the owned components without a parent component.
    virtual void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root);
    // The owner for children read inside this component (nullptr: the root).
    virtual TComponent* GetChildOwner() { return nullptr; }
    // The parent for children read inside this component.
    virtual TComponent* GetChildParent() { return this; }
    virtual void SetChildOrder(TComponent* child, int order);
    virtual bool HasParent() const { return false; }
    virtual TComponent* GetParentComponent() const { return nullptr; }
    virtual void SetParentComponent(TComponent*) {}
    // Called once the whole tree has been read; clears csLoading.
    virtual void Loaded();
    void DefineProperties(TFiler* filer) override;

    virtual void Notification(TComponent* component, TOperation operation);

protected:
    // Checks that `component` (owned by this one) may change its name from
    // curName to newName; raises the uniqueness error.
    virtual void ValidateRename(TComponent* component, const QString& curName, const QString& newName);
    virtual void ValidateInsert(TComponent*) {}
    // Sets the name without checks.
    void ChangeName(const QString& name) { m_name = name; }
    TPersistent* GetOwner() const override { return m_owner; }

private:
    void Insert(TComponent* component);
    void Remove(TComponent* component);
    void RemoveNotification(TComponent* component);
    void RemoveFreeNotifications();

    TComponent* m_owner = nullptr;
    std::vector<TComponent*> m_components;
    std::vector<TComponent*> m_freeNotifies;
    QString m_name;
    int m_tag = 0;
    int m_designLeft = 0;
    int m_designTop = 0;
    TComponentState m_state;
};

// A component name is an identifier: a letter or '_' then letters, digits
// or '_' (letters of any script).
bool IsValidIdent(QStringView name);

// Creates a component of the class with the owner; raises EInvalidCast when
// the class is not a component class.
TComponent* CreateComponent(TClass cls, TComponent* owner);

} // namespace velmora
