/*
 * Implements actions, the links that tie controls and menu items to them, and the lists that hold
 * them. A TActionLink adds itself to its action's m_links when built and removes itself when
 * destroyed; if the action dies first, its destructor nulls every surviving link instead. Each
 * TCustomAction setter stores the value and calls Change, which calls ActionChanged on every link,
 * and the control or menu link copies the action's state onto its client. Execution runs the
 * list's OnExecute first and the action's own OnExecute only when the list did not handle it;
 * updates follow the same order. TCustomActionList registers with the application so that the idle
 * pass calls its UpdateActions.
 */
#include "host/gui/ActnList.h"

#include "host/gui/Application.h"
#include "host/gui/Control.h"
#include "host/gui/ImgList.h"
#include "host/gui/Menus.h"
#include "host/rtl/RttiProperty.h"

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TBasicAction)
VELMORA_IMPLEMENT_CLASS(TContainedAction)
VELMORA_IMPLEMENT_CLASS(TCustomAction)
VELMORA_IMPLEMENT_CLASS(TAction)
VELMORA_IMPLEMENT_CLASS(TCustomActionList)
VELMORA_IMPLEMENT_CLASS(TActionList)
VELMORA_IMPLEMENT_EVENT_TYPE(TActionEvent, "Action: TBasicAction; var Handled: Boolean")

// ---- links ----

TActionLink::TActionLink(TBasicAction* action) : m_action(action)
{
    // A null action leaves the link detached, and Action() then returns null.
    if (m_action)
        m_action->m_links.push_back(this);
}

TActionLink::~TActionLink()
{
    // m_action is already null when the action was destroyed first, because ~TBasicAction clears
    // each link's pointer, so there is no list to erase from.
    if (m_action)
        std::erase(m_action->m_links, this);
}

bool TActionLink::Execute(TComponent* component)
{
    if (!m_action)
        return false;
    // ActionComponent names the triggering client only while the call runs.
    m_action->SetActionComponent(component);
    // A handler may free the action; the weak reference lets the reset of ActionComponent be
    // skipped instead of writing into a freed object.
    TWeakRef<TBasicAction> alive(m_action);
    const bool handled = m_action->Execute();
    if (alive)
        m_action->SetActionComponent(nullptr);
    return handled;
}

bool TActionLink::OnExecuteEquals(const TMethod& handler) const
{
    // Compares the action's own handler only; it is false with no action.
    return m_action && m_action->OnExecute == handler;
}

bool TActionLink::HandlesCheck() const
{
    // Only TCustomAction has AutoCheck, so a plain TBasicAction never reports handling the check.
    auto* action = dynamic_cast<TCustomAction*>(m_action);
    return action && action->AutoCheck();
}

TControlActionLink::TControlActionLink(TBasicAction* action, TControl* client)
    : TActionLink(action), m_client(client)
{
}

void TControlActionLink::ActionChanged()
{
    // Action() is null once the action was destroyed, and nothing is copied then.
    if (m_client && Action())
        m_client->ActionChange(Action());
}

TMenuActionLink::TMenuActionLink(TBasicAction* action, TMenuItem* client) : TActionLink(action), m_client(client) {}

void TMenuActionLink::ActionChanged()
{
    // Only TCustomAction state is pushed; other action classes leave the menu item unchanged.
    auto* action = dynamic_cast<TCustomAction*>(Action());
    if (!m_client || !action)
        return;
    m_client->SetCaption(action->Caption());
    m_client->SetChecked(action->Checked());
    m_client->SetEnabled(action->Enabled());
    m_client->SetHint(action->Hint());
    m_client->SetVisible(action->Visible());
    m_client->SetShortCut(action->ShortCut());
    m_client->SetImageIndex(action->ImageIndex());
    m_client->SetGroupIndex(action->GroupIndex());
}

void TControl::ActionChange(TBasicAction* basic)
{
    // A control copies only caption, enabled, hint and visible; unlike the menu link, it ignores
    // checked, shortcut, image and group.
    auto* action = dynamic_cast<TCustomAction*>(basic);
    if (!action)
        return;
    SetCaption(action->Caption());
    SetEnabled(action->Enabled());
    SetHint(action->Hint());
    SetVisible(action->Visible());
}

TBasicAction* TControl::Action() const
{
    return m_actionLink ? m_actionLink->Action() : nullptr;
}

void TControl::SetAction(TBasicAction* action)
{
    // Assigning the same action again returns early, so no second link or free notification is
    // made.
    if (action == Action())
        return;
    if (TBasicAction* old = Action())
        old->RemoveFreeNotification(this);
    // Destroying the old link removes it from the old action's m_links.
    m_actionLink.reset();
    if (!action)
        return;
    m_actionLink = std::make_unique<TControlActionLink>(action, this);
    action->FreeNotification(this);
    // While the control is loading, the action's state is not pushed onto it.
    if (!IsLoading())
        m_actionLink->ActionChanged();
}

TBasicAction* TMenuItem::Action() const
{
    return m_actionLink ? m_actionLink->Action() : nullptr;
}

void TMenuItem::SetAction(TBasicAction* action)
{
    if (action == Action())
        return;
    if (TBasicAction* old = Action())
        old->RemoveFreeNotification(this);
    m_actionLink.reset();
    if (!action)
        return;
    m_actionLink = std::make_unique<TMenuActionLink>(action, this);
    action->FreeNotification(this);
    // Unlike TControl::SetAction, the state is copied even during loading.
    m_actionLink->ActionChanged();
}

// ---- TBasicAction ----

TBasicAction::TBasicAction(TComponent* owner) : TComponent(owner) {}

TBasicAction::~TBasicAction()
{
    ReleaseReferences();
    // Links are detached, not deleted: each client still owns its link and sees Action() return
    // null.
    for (TActionLink* link : m_links)
        link->m_action = nullptr;
    m_links.clear();
}

bool TBasicAction::Execute()
{
    // Returning false without a handler lets callers tell an unhandled action from a handled one.
    if (!OnExecute.IsAssigned())
        return false;
    OnExecute(this);
    return true;
}

bool TBasicAction::Update()
{
    if (!OnUpdate.IsAssigned())
        return false;
    OnUpdate(this);
    return true;
}

void TBasicAction::Change()
{
    // Iterates a copy, because an ActionChanged handler may change m_links, for instance by
    // assigning a new action to its client through SetAction.
    for (TActionLink* link : std::vector<TActionLink*>(m_links))
        link->ActionChanged();
}

// ---- TContainedAction ----

TContainedAction::TContainedAction(TComponent* owner) : TBasicAction(owner) {}

TContainedAction::~TContainedAction()
{
    ReleaseReferences();
    // Leaving the list here keeps it from holding a pointer to a destroyed action.
    SetActionList(nullptr);
}

void TContainedAction::SetActionList(TCustomActionList* list)
{
    // The early return keeps an action from being added to the same list twice; AddAction itself
    // does not check.
    if (list == m_actionList)
        return;
    if (m_actionList)
        m_actionList->RemoveAction(this);
    m_actionList = list;
    if (list)
        list->AddAction(this);
}

int TContainedAction::Index() const
{
    return m_actionList ? m_actionList->IndexOf(this) : -1;
}

void TContainedAction::SetIndex(int index)
{
    if (!m_actionList)
        return;
    // Edits the list's vector through friendship. The action is erased first and the index clamped
    // to the shorter size: in a list of 3, SetIndex(10) leaves 2 entries, clamps to 2 and appends;
    // a negative index inserts at the front.
    auto& list = m_actionList->m_actions;
    std::erase(list, this);
    index = std::clamp(index, 0, int(list.size()));
    list.insert(list.begin() + index, this);
}

TComponent* TContainedAction::GetParentComponent() const
{
    return m_actionList;
}

void TContainedAction::SetParentComponent(TComponent* parent)
{
    // Parents that are not action lists are ignored and the current list stays.
    if (auto* list = dynamic_cast<TCustomActionList*>(parent))
        SetActionList(list);
}

bool TContainedAction::Execute()
{
    // When the list's handler sets Handled, the action's own OnExecute is skipped.
    if (m_actionList && m_actionList->ExecuteAction(this))
        return true;
    return TBasicAction::Execute();
}

bool TContainedAction::Update()
{
    // Same order as Execute: a handled list update skips the action's OnUpdate.
    if (m_actionList && m_actionList->UpdateAction(this))
        return true;
    return TBasicAction::Update();
}

// ---- TCustomAction ----

TCustomAction::TCustomAction(TComponent* owner) : TContainedAction(owner) {}

void TCustomAction::SetCaption(const QString& caption)
{
    // Each setter returns early on an unchanged value, so the links are notified only of real
    // changes.
    if (caption == m_caption)
        return;
    m_caption = caption;
    Change();
}

void TCustomAction::SetChecked(bool checked)
{
    if (checked == m_checked)
        return;
    // Group 0 or below is never exclusive. Example: A and B are both in group 2 and B is checked;
    // A.SetChecked(true) clears B and notifies B's links before A's.
    m_checked = checked;
    // Checked actions of one group exclude each other.
    if (checked && m_groupIndex > 0 && ActionList())
        for (int i = 0; i < ActionList()->ActionCount(); ++i)
            if (auto* other = dynamic_cast<TCustomAction*>(ActionList()->Actions(i));
                other && other != this && other->m_groupIndex == m_groupIndex && other->m_checked) {
                // Writes the field directly, not through SetChecked, so the group loop is not
                // entered again.
                other->m_checked = false;
                other->Change();
            }
    Change();
}

void TCustomAction::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    Change();
}

void TCustomAction::SetVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    Change();
}

void TCustomAction::SetHint(const QString& hint)
{
    if (hint == m_hint)
        return;
    m_hint = hint;
    Change();
}

void TCustomAction::SetImageIndex(int index)
{
    if (index == m_imageIndex)
        return;
    m_imageIndex = index;
    Change();
}

void TCustomAction::SetShortCut(TShortCut shortCut)
{
    if (shortCut == m_shortCut)
        return;
    m_shortCut = shortCut;
    Change();
}

void TCustomAction::SetGroupIndex(int index)
{
    if (index == m_groupIndex)
        return;
    m_groupIndex = index;
    Change();
}

void TCustomAction::SetAutoCheck(bool autoCheck)
{
    if (autoCheck == m_autoCheck)
        return;
    m_autoCheck = autoCheck;
    Change();
}

bool TCustomAction::Execute()
{
    // Update can run handlers that free this action, so the weak reference is checked before any
    // member is read.
    TWeakRef<TCustomAction> alive(this);
    Update();
    // An action still disabled after its update runs no handler.
    if (!alive || !m_enabled)
        return false;
    // Toggles when unchecked or ungrouped. A checked action in group 1 stays checked when
    // executed, while a checked action in group 0 becomes unchecked.
    if (m_autoCheck && (!m_checked || m_groupIndex == 0))
        SetChecked(!m_checked);
    // The toggle comes first, so OnExecute sees the new Checked value.
    return TContainedAction::Execute();
}

void TAction::Publish()
{
    // The Default values match the field initialisers in TCustomAction.
    RegisterProperty<TAction>("AutoCheck", &TAction::AutoCheck, &TAction::SetAutoCheck).Default(false);
    RegisterProperty<TAction>("Caption", &TAction::Caption, &TAction::SetCaption);
    RegisterProperty<TAction>("Category", &TAction::Category, &TAction::SetCategory);
    RegisterProperty<TAction>("Checked", &TAction::Checked, &TAction::SetChecked).Default(false);
    RegisterProperty<TAction>("Enabled", &TAction::Enabled, &TAction::SetEnabled).Default(true);
    RegisterProperty<TAction>("GroupIndex", &TAction::GroupIndex, &TAction::SetGroupIndex).Default(0);
    RegisterProperty<TAction>("HelpContext", &TAction::HelpContext, &TAction::SetHelpContext).Default(0);
    RegisterProperty<TAction>("Hint", &TAction::Hint, &TAction::SetHint);
    RegisterProperty<TAction>("ImageIndex", &TAction::ImageIndex, &TAction::SetImageIndex).Default(-1);
    RegisterProperty<TAction>("ShortCut", &TAction::ShortCut, &TAction::SetShortCut)
        .Type(TypeInfoTShortCut())
        .Default(0);
    RegisterProperty<TAction>("Visible", &TAction::Visible, &TAction::SetVisible).Default(true);
    RegisterProperty<TAction>("OnExecute", &TAction::GetOnExecute, &TAction::SetOnExecute);
    RegisterProperty<TAction>("OnUpdate", &TAction::GetOnUpdate, &TAction::SetOnUpdate);
}

// ---- TCustomActionList ----

TCustomActionList::TCustomActionList(TComponent* owner) : TComponent(owner)
{
    // Registration puts the list into the application's idle pass.
    Application()->RegisterActionList(this);
}

TCustomActionList::~TCustomActionList()
{
    ReleaseReferences();
    Application()->UnregisterActionList(this);
    // SetActionList(nullptr) removes the last action through RemoveAction, so the vector shrinks
    // on every turn; the actions themselves are not destroyed here.
    while (!m_actions.empty())
        m_actions.back()->SetActionList(nullptr);
}

TContainedAction* TCustomActionList::Actions(int index) const
{
    if (index < 0 || index >= ActionCount())
        Raise<EListError>(QStringLiteral("List index out of bounds (%1)"), index);
    return m_actions[size_t(index)];
}

int TCustomActionList::IndexOf(const TContainedAction* action) const
{
    const auto it = std::find(m_actions.begin(), m_actions.end(), action);
    return it == m_actions.end() ? -1 : int(it - m_actions.begin());
}

void TCustomActionList::AddAction(TContainedAction* action)
{
    m_actions.push_back(action);
}

void TCustomActionList::RemoveAction(TContainedAction* action)
{
    std::erase(m_actions, action);
}

void TCustomActionList::SetImages(TCustomImageList* images)
{
    if (images == m_images)
        return;
    if (m_images)
        m_images->RemoveFreeNotification(this);
    m_images = images;
    // The free notification lets Notification clear m_images when the image list is freed.
    if (images)
        images->FreeNotification(this);
}

void TCustomActionList::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    // Without this, Images() would return a freed object.
    if (operation == opRemove && component == m_images)
        m_images = nullptr;
}

bool TCustomActionList::ExecuteAction(TBasicAction* action)
{
    // handled starts false; only a handler that sets it stops the action's own OnExecute.
    bool handled = false;
    OnExecute(action, handled);
    return handled;
}

bool TCustomActionList::UpdateAction(TBasicAction* action)
{
    bool handled = false;
    OnUpdate(action, handled);
    return handled;
}

bool TCustomActionList::IsShortCut(TShortCut shortCut)
{
    // Zero means no shortcut, so it never matches the actions that have none.
    if (!shortCut)
        return false;
    // A copy, because executing an action may add or remove actions.
    for (TContainedAction* contained : std::vector<TContainedAction*>(m_actions)) {
        auto* action = dynamic_cast<TCustomAction*>(contained);
        if (!action || action->ShortCut() != shortCut)
            continue;
        TWeakRef<TCustomAction> alive(action);
        action->Update();
        // The first match returns true even when it stayed disabled or was freed during Update, so
        // the key counts as handled without any execution.
        if (alive && action->Enabled())
            action->Execute();
        return true;
    }
    return false;
}

void TCustomActionList::UpdateActions()
{
    // An update handler may free this list, and the loop stops when that happens.
    TWeakRef<TCustomActionList> alive(this);
    for (TContainedAction* action : std::vector<TContainedAction*>(m_actions)) {
        if (!alive)
            return;
        // An earlier handler may have removed or freed a later action; a freed action leaves the
        // list in its destructor, so only actions still present are updated.
        if (IndexOf(action) >= 0)
            action->Update();
    }
}

void TCustomActionList::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root)
{
    for (TContainedAction* action : std::vector<TContainedAction*>(m_actions))
        if (action->Owner() == root)
            proc(action);
}

void TCustomActionList::SetChildOrder(TComponent* child, int order)
{
    // Only actions already in this list are reordered; any other child is ignored.
    if (auto* action = dynamic_cast<TContainedAction*>(child); action && action->ActionList() == this)
        action->SetIndex(order);
}

void TActionList::Publish()
{
    RegisterProperty<TActionList>("Images", &TActionList::Images, &TActionList::SetImages);
    RegisterProperty<TActionList>("OnExecute", &TActionList::GetOnExecute, &TActionList::SetOnExecute);
    RegisterProperty<TActionList>("OnUpdate", &TActionList::GetOnUpdate, &TActionList::SetOnUpdate);
}

} // namespace velmora
