/*
 * Implements component ownership, naming, free notification and the design position that
 * components stream. An owner keeps its components in m_components, and each component points back
 * through m_owner; InsertComponent and RemoveComponent keep both sides in step, while Insert and
 * Remove only edit the list. A name must be an identifier, and the owner's ValidateRename and
 * FindComponent keep it unique among siblings without regard to case. Destruction first runs
 * Destroying over the whole owned tree, then tells free-notification partners, then frees owned
 * components from the last one back, and finally leaves its own owner.
 */
#include "host/rtl/Component.h"

#include "host/rtl/ComponentFiler.h"
#include "host/rtl/ComponentReader.h"
#include "host/rtl/ComponentWriter.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/RttiAccess.h"
#include "host/rtl/RttiProperty.h"

#include <algorithm>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TComponent)

void TComponent::Publish()
{
    // The name travels in the object header of a stream, not as a property.
    RegisterProperty<TComponent>(QStringLiteral("Name"), &TComponent::Name, &TComponent::SetName).Stored(false);
    RegisterProperty<TComponent>(QStringLiteral("Tag"), &TComponent::Tag, &TComponent::SetTag).Default(0);
}

// QChar::isLetter accepts letters of any script, so 'Größe' and '_x1' pass, while '1x' fails on
// its first character and an empty view fails at once.
bool IsValidIdent(QStringView name)
{
    if (name.isEmpty())
        return false;
    if (!(name[0].isLetter() || name[0] == u'_'))
        return false;
    // The first character was already checked against the stricter rule, so only the rest is
    // walked.
    for (QChar c : name.mid(1))
        if (!(c.isLetterOrNumber() || c == u'_'))
            return false;
    return true;
}

// A null class is reported as "nil" in the message and is never called through.
TComponent* CreateComponent(TClass cls, TComponent* owner)
{
    if (!cls || !cls->InheritsFrom(TComponent::StaticClass()))
        Raise<EInvalidCast>(QStringLiteral("%1 is not a component class"),
                            cls ? cls->ClassName() : QStringLiteral("nil"));
    // The static cast is sound because the class was just checked to inherit from TComponent.
    return static_cast<TComponent*>(cls->Create(owner));
}

// Joining the owner goes through InsertComponent, so the owner's ValidateInsert and the cycle
// check apply even here; a new component has no name yet, so the name check cannot refuse it.
TComponent::TComponent(TComponent* owner)
{
    if (owner)
        owner->InsertComponent(this);
}

// Order matters: Destroying marks the whole owned tree and releases references before anything is
// notified, then partners hear opRemove, then owned components are freed, and the owner is left
// last, which sends opRemove to the owner's other components.
TComponent::~TComponent()
{
    Destroying();
    RemoveFreeNotifications();
    DestroyComponents();
    if (m_owner)
        m_owner->RemoveComponent(this);
}

TComponent* TComponent::Components(int index) const
{
    if (index < 0 || index >= ComponentCount())
        Raise<EListError>(QStringLiteral("List index out of bounds (%1)"), index);
    return m_components[size_t(index)];
}

// The owner's list is searched linearly; -1 also covers a component that is not found in that
// list.
int TComponent::ComponentIndex() const
{
    if (!m_owner)
        return -1;
    auto& list = m_owner->m_components;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : int(it - list.begin());
}

// The index is clamped to 0..count-1, so SetComponentIndex(99) with three siblings moves the
// component to the end (index 2); without an owner nothing happens.
void TComponent::SetComponentIndex(int index)
{
    if (!m_owner)
        return;
    auto& list = m_owner->m_components;
    int current = ComponentIndex();
    index = std::clamp(index, 0, int(list.size()) - 1);
    if (current < 0 || current == index)
        return;
    // After the erase the list is one shorter, so inserting at the clamped index, at most the new
    // size, stays in range.
    list.erase(list.begin() + current);
    list.insert(list.begin() + index, this);
}

// An empty name skips the identifier check, so a name can be cleared. Without an owner the
// component's own ValidateRename runs with a null component, and the base version then checks
// nothing.
void TComponent::SetName(const QString& name)
{
    if (m_name == name)
        return;
    if (!name.isEmpty() && !IsValidIdent(name))
        Raise<EComponentError>(QStringLiteral("'%1' is not a valid component name"), name);
    if (m_owner)
        m_owner->ValidateRename(this, m_name, name);
    else
        ValidateRename(nullptr, m_name, name);
    ChangeName(name);
}

void TComponent::ValidateRename(TComponent* component, const QString& curName, const QString& newName)
{
    // A change of case alone, from 'button1' to 'Button1', is not checked, since FindComponent
    // would only find the component itself; only components owned by this one are checked.
    if (component && curName.compare(newName, Qt::CaseInsensitive) != 0 && component->m_owner == this) {
        TComponent* existing = FindComponent(newName);
        if (existing && existing != component)
            Raise<EComponentError>(QStringLiteral("A component named %1 already exists"), newName);
    }
}

// Lengths are compared first as a cheap filter before the case-insensitive compare; an empty name
// never matches, so unnamed components cannot be found.
TComponent* TComponent::FindComponent(QStringView name) const
{
    if (name.isEmpty())
        return nullptr;
    for (TComponent* c : m_components)
        if (c->m_name.size() == name.size() && QStringView(c->m_name).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component)
{
    // Inserting a component this one already owns does nothing.
    if (!component || component->m_owner == this)
        return;
    // Walks up from this component through its owners: if the component turns up among them,
    // taking it would close a cycle, for example a form inserting the component that owns it.
    for (TComponent* walk = this; walk; walk = walk->m_owner)
        if (walk == component)
            Raise<EComponentError>(QStringLiteral("Component %1 cannot own itself"), component->GetNamePath());
    ValidateInsert(component);
    // The name must be free among the new siblings; checked before the
    // component leaves its old owner so a refusal changes nothing.
    if (!component->m_name.isEmpty() && FindComponent(component->m_name))
        Raise<EComponentError>(QStringLiteral("A component named %1 already exists"), component->m_name);
    // The old owner's components hear opRemove before this owner's components hear opInsert.
    if (component->m_owner)
        component->m_owner->RemoveComponent(component);
    Insert(component);
    // A component joining a designing owner becomes designing together with its whole owned tree.
    if (HasState(csDesigning))
        component->SetDesigning(true);
    Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component)
{
    if (!component || component->m_owner != this)
        return;
    // The owner's components are notified while the component is still in the list and still
    // owned.
    Notification(component, opRemove);
    Remove(component);
}

void TComponent::Insert(TComponent* component)
{
    m_components.push_back(component);
    component->m_owner = this;
}

void TComponent::Remove(TComponent* component)
{
    auto it = std::find(m_components.begin(), m_components.end(), component);
    if (it != m_components.end())
        m_components.erase(it);
    component->m_owner = nullptr;
}

void TComponent::DestroyComponents()
{
    // The owner tells the others of a dying component only when someone asked
    // for free notification of it; a plain removal is enough otherwise.
    while (!m_components.empty()) {
        // Remove and RemoveComponent both clear m_owner, so when Free runs the component's
        // destructor, that destructor finds no owner to call back into.
        TComponent* last = m_components.back();
        if (last->HasState(csFreeNotification))
            RemoveComponent(last);
        else
            Remove(last);
        last->Free();
    }
}

// The csDestroying flag makes this run once per component, even though both BeforeDestruction and
// the destructor call it and owners also reach it by recursion.
void TComponent::Destroying()
{
    if (HasState(csDestroying))
        return;
    m_state.Include(csDestroying);
    // From here on no script handle, weak reference or method value reaches this object.
    ReleaseReferences();
    // Owned components are marked before any of them is freed, so the whole subtree stops serving
    // references at the same time.
    for (TComponent* c : m_components)
        c->Destroying();
}

void TComponent::Notification(TComponent* component, TOperation operation)
{
    // A component that goes away is unlinked from this one in both directions first, so it is not
    // notified again when this one dies.
    if (operation == opRemove && component)
        RemoveFreeNotification(component);
    // Owned components may go away while they are notified: walk defensively.
    for (int i = ComponentCount() - 1; i >= 0; --i) {
        if (i >= ComponentCount())
            i = ComponentCount() - 1;
        if (i < 0)
            break;
        m_components[size_t(i)]->Notification(component, operation);
    }
}

void TComponent::FreeNotification(TComponent* component)
{
    if (!component || component == this)
        return;
    // Siblings hear of each other's removal through their owner anyway.
    if (!m_owner || component->m_owner != m_owner) {
        if (std::find(m_freeNotifies.begin(), m_freeNotifies.end(), component) == m_freeNotifies.end()) {
            m_freeNotifies.push_back(component);
            component->FreeNotification(this);
        }
    }
    // The flag is set even for siblings, where no link is made; DestroyComponents uses it to send
    // opRemove through the owner.
    m_state.Include(csFreeNotification);
}

void TComponent::RemoveNotification(TComponent* component)
{
    auto it = std::find(m_freeNotifies.begin(), m_freeNotifies.end(), component);
    if (it != m_freeNotifies.end())
        m_freeNotifies.erase(it);
}

void TComponent::RemoveFreeNotification(TComponent* component)
{
    if (!component)
        return;
    RemoveNotification(component);
    component->RemoveNotification(this);
}

void TComponent::RemoveFreeNotifications()
{
    // Unlink each partner before notifying it, so a Notification override
    // that does not call the inherited one cannot loop here.
    while (!m_freeNotifies.empty()) {
        TComponent* partner = m_freeNotifies.back();
        m_freeNotifies.pop_back();
        partner->RemoveNotification(this);
        partner->Notification(this, opRemove);
    }
}

// With setChildren false only this component changes; the default recurses through the whole owned
// tree.
void TComponent::SetDesigning(bool designing, bool setChildren)
{
    if (designing)
        m_state.Include(csDesigning);
    else
        m_state.Exclude(csDesigning);
    if (setChildren)
        for (TComponent* c : m_components)
            c->SetDesigning(designing, true);
}

QString TComponent::GetNamePath() const
{
    // At this level the path is only the name, with no owner prefix.
    return m_name;
}

void TComponent::GetChildren(const std::function<void(TComponent*)>& proc, TComponent*)
{
    // The loop runs over a copy of the list, so proc may add or remove owned components safely;
    // components that have a parent are left for that parent to stream.
    for (TComponent* c : std::vector<TComponent*>(m_components))
        if (!c->HasParent())
            proc(c);
}

void TComponent::SetChildOrder(TComponent*, int) {}

void TComponent::Loaded()
{
    m_state.Exclude(csLoading);
}

void TComponent::DefineProperties(TFiler* filer)
{
    TPersistent::DefineProperties(filer);
    // Controls publish their own Left and Top; every other component keeps
    // its design position here, written only when it is not at the origin.
    if (GetPropInfo(ClassType(), u"Left") || GetPropInfo(ClassType(), u"Top"))
        return;
    // Both values are written or neither: a component at (0, 40) still writes Left = 0, because
    // one flag covers the pair.
    const bool placed = m_designLeft != 0 || m_designTop != 0;
    filer->DefineProperty(
        QStringLiteral("Left"), [this](TReader& reader) { m_designLeft = int(reader.ReadInteger()); },
        [this](TWriter& writer) { writer.WriteInteger(m_designLeft); }, placed);
    filer->DefineProperty(
        QStringLiteral("Top"), [this](TReader& reader) { m_designTop = int(reader.ReadInteger()); },
        [this](TWriter& writer) { writer.WriteInteger(m_designTop); }, placed);
}

} // namespace velmora
