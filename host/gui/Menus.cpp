/*
 * Keeps a tree of TMenuItem objects mirrored into Qt. Each item owns a QAction whose text, check
 * state, font and icon are copied from its fields, and an item with sub-items also owns a QMenu
 * listing its children's actions. The setters funnel into Changed, which refreshes the action,
 * rebuilds the item's QMenu when the tree changed, then tells the owning TMenu through
 * MenuChanged. A TMenu holds a root item whose m_rootOf points back at it, and TMainMenu and
 * TPopupMenu override MenuChanged to refill their menu bars or popup QMenu when the top level
 * changes. Qt objects are released through DisposeLater because teardown can begin inside one of
 * their own signals.
 */
#include "host/gui/Menus.h"

#include "host/gui/ActnList.h"
#include "host/gui/Control.h"
#include "host/gui/ExceptionGuard.h"
#include "host/gui/Form.h"
#include "host/gui/ImgList.h"
#include "host/rtl/RttiProperty.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TMenuItem)
VELMORA_IMPLEMENT_CLASS(TMenu)
VELMORA_IMPLEMENT_CLASS(TMainMenu)
VELMORA_IMPLEMENT_CLASS(TPopupMenu)

namespace {

// All connections are cut before deletion is handed to the event loop, so no further signal from
// the object reaches an item being torn down; a null object is ignored.
void DisposeLater(QObject* object)
{
    if (!object)
        return;
    // It may be emitting the signal that led here.
    QObject::disconnect(object, nullptr, nullptr, nullptr);
    object->deleteLater();
}

} // namespace

// ---- TMenuItem ----

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), m_action(new QAction())
{
    // The connection uses m_action as its context object, so it ends when the action is disposed,
    // and Click runs inside GuardedCall.
    QObject::connect(m_action, &QAction::triggered, m_action, [this] { GuardedCall([this] { Click(); }); });
}

TMenuItem::~TMenuItem()
{
    ReleaseReferences();
    m_actionLink.reset();
    // Frees every sub-item before this item leaves its own parent.
    Clear();
    // Removing this item makes the parent run Changed(true), which refills the parent's QMenu
    // without this item's action before the action is disposed below.
    if (m_parent)
        m_parent->Remove(this);
    if (m_menu)
        DisposeLater(m_menu);
    DisposeLater(m_action);
}

// The Default values given here match the field initialisers in the header.
void TMenuItem::Publish()
{
    RegisterProperty<TMenuItem>("Action", &TMenuItem::Action, &TMenuItem::SetAction);
    RegisterProperty<TMenuItem>("AutoCheck", &TMenuItem::AutoCheck, &TMenuItem::SetAutoCheck).Default(false);
    RegisterProperty<TMenuItem>("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption);
    RegisterProperty<TMenuItem>("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked).Default(false);
    RegisterProperty<TMenuItem>("Default", &TMenuItem::Default, &TMenuItem::SetDefault).Default(false);
    RegisterProperty<TMenuItem>("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled).Default(true);
    RegisterProperty<TMenuItem>("GroupIndex", &TMenuItem::GroupIndex, &TMenuItem::SetGroupIndex).Default(0);
    RegisterProperty<TMenuItem>("Hint", &TMenuItem::Hint, &TMenuItem::SetHint);
    RegisterProperty<TMenuItem>("ImageIndex", &TMenuItem::ImageIndex, &TMenuItem::SetImageIndex).Default(-1);
    RegisterProperty<TMenuItem>("RadioItem", &TMenuItem::RadioItem, &TMenuItem::SetRadioItem).Default(false);
    RegisterProperty<TMenuItem>("ShortCut", &TMenuItem::ShortCut, &TMenuItem::SetShortCut)
        .Type(TypeInfoTShortCut())
        .Default(0);
    RegisterProperty<TMenuItem>("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible).Default(true);
    RegisterProperty<TMenuItem>("OnClick", &TMenuItem::GetOnClick, &TMenuItem::SetOnClick);
}

// Like most setters below, an unchanged value returns early, and Changed(false) refreshes only
// this item's QAction and notifies the menu without rebuilding any QMenu.
void TMenuItem::SetCaption(const QString& caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    Changed(false);
}

// Checking a radio item clears the other checked items of its group; unchecking touches no
// sibling, so a group can end with none checked.
void TMenuItem::SetChecked(bool checked)
{
    if (checked == m_checked)
        return;
    m_checked = checked;
    if (checked && m_radioItem)
        UncheckSiblings();
    Changed(false);
}

// Only siblings under the same parent with RadioItem set and the same GroupIndex are cleared.
// Their fields are written directly rather than through SetChecked, so UncheckSiblings does not
// recurse, and each cleared sibling gets its own Changed. With three radio items in group 1,
// checking the second clears the first and third.
void TMenuItem::UncheckSiblings()
{
    if (!m_parent)
        return;
    for (TMenuItem* sibling : m_parent->m_items)
        if (sibling != this && sibling->m_radioItem && sibling->m_groupIndex == m_groupIndex && sibling->m_checked) {
            sibling->m_checked = false;
            sibling->Changed(false);
        }
}

void TMenuItem::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    Changed(false);
}

void TMenuItem::SetVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    Changed(false);
}

void TMenuItem::SetRadioItem(bool radio)
{
    if (radio == m_radioItem)
        return;
    m_radioItem = radio;
    if (radio && m_checked)
        UncheckSiblings();
    Changed(false);
}

// Moving a checked radio item into a group clears the checked item already there; no Changed
// follows, since UpdateAction reads nothing from the group index.
void TMenuItem::SetGroupIndex(int index)
{
    if (index == m_groupIndex)
        return;
    m_groupIndex = index;
    if (m_radioItem && m_checked)
        UncheckSiblings();
}

void TMenuItem::SetShortCut(TShortCut shortCut)
{
    if (shortCut == m_shortCut)
        return;
    m_shortCut = shortCut;
    Changed(false);
}

// Unlike the other setters, Changed runs even when the hint is unchanged.
void TMenuItem::SetHint(const QString& hint)
{
    m_hint = hint;
    Changed(false);
}

void TMenuItem::SetImageIndex(int index)
{
    if (index == m_imageIndex)
        return;
    m_imageIndex = index;
    Changed(false);
}

void TMenuItem::SetDefault(bool isDefault)
{
    if (isDefault == m_default)
        return;
    m_default = isDefault;
    Changed(false);
}

TMenuItem* TMenuItem::Items(int index) const
{
    if (index < 0 || index >= Count())
        Raise<EListError>(QStringLiteral("List index out of bounds (%1)"), index);
    return m_items[size_t(index)];
}

int TMenuItem::IndexOf(const TMenuItem* item) const
{
    const auto it = std::find(m_items.begin(), m_items.end(), item);
    return it == m_items.end() ? -1 : int(it - m_items.begin());
}

int TMenuItem::MenuIndex() const
{
    return m_parent ? m_parent->IndexOf(this) : -1;
}

// The index is clamped before this item is erased, so insertion stays in range: with 4 items,
// SetMenuIndex(9) becomes 3, erasing leaves 3 items, and inserting at 3 puts the item last. An
// item without a parent is left alone.
void TMenuItem::SetMenuIndex(int index)
{
    if (!m_parent)
        return;
    TMenuItem* parent = m_parent;
    index = std::clamp(index, 0, parent->Count() - 1);
    std::erase(parent->m_items, this);
    parent->m_items.insert(parent->m_items.begin() + index, this);
    parent->Changed(true);
}

void TMenuItem::Add(TMenuItem* item)
{
    Insert(Count(), item);
}

// A null item is ignored. An item that already has a parent, or that is this item or one of its
// ancestors (which would make a cycle), is rejected with the same message. An index equal to Count
// appends.
void TMenuItem::Insert(int index, TMenuItem* item)
{
    if (!item)
        return;
    if (item->m_parent)
        throw EMenuError(QStringLiteral("Menu inserted twice"));
    for (TMenuItem* p = this; p; p = p->m_parent)
        if (p == item)
            throw EMenuError(QStringLiteral("Menu inserted twice"));
    if (index < 0 || index > Count())
        Raise<EMenuError>(QStringLiteral("Menu index out of range"));
    m_items.insert(m_items.begin() + index, item);
    item->m_parent = this;
    Changed(true);
}

// Items checks the index, raising EListError, before anything is erased; the item is detached but
// not freed.
void TMenuItem::Delete(int index)
{
    TMenuItem* item = Items(index);
    m_items.erase(m_items.begin() + index);
    item->m_parent = nullptr;
    Changed(true);
}

void TMenuItem::Remove(TMenuItem* item)
{
    const int index = IndexOf(item);
    if (index < 0)
        throw EMenuError(QStringLiteral("Sub-menu is not in menu"));
    Delete(index);
}

// The loop ends only because each freed item's destructor removes it from m_items through
// m_parent->Remove.
void TMenuItem::Clear()
{
    while (!m_items.empty())
        m_items.back()->Free();
}

// Only direct sub-items are searched, and both captions are stripped of hot-key marks and compared
// without regard to case, so Find("&file") matches "F&ile".
TMenuItem* TMenuItem::Find(const QString& caption) const
{
    const QString wanted = StripHotkey(caption);
    for (TMenuItem* item : m_items)
        if (StripHotkey(item->Caption()).compare(wanted, Qt::CaseInsensitive) == 0)
            return item;
    return nullptr;
}

// Only a menu's root item has m_rootOf set, so an item in a tree not attached to a menu yields
// nullptr.
TMenu* TMenuItem::GetParentMenu() const
{
    const TMenuItem* item = this;
    while (item->m_parent)
        item = item->m_parent;
    return item->m_rootOf;
}

// A top-level item reports the TMenu rather than the root item, so the root item never appears as
// a parent component.
TComponent* TMenuItem::GetParentComponent() const
{
    if (!m_parent)
        return nullptr;
    if (m_parent->m_rootOf)
        return m_parent->m_rootOf;
    return m_parent;
}

// The item first leaves its current parent; a parent that is neither a TMenu nor a TMenuItem
// leaves it with none.
void TMenuItem::SetParentComponent(TComponent* parent)
{
    if (m_parent)
        m_parent->Remove(this);
    if (auto* menu = dynamic_cast<TMenu*>(parent))
        menu->Items()->Add(this);
    else if (auto* item = dynamic_cast<TMenuItem*>(parent))
        item->Add(this);
}

// A copy of m_items is walked, so proc may change the list; only items owned by root are reported.
void TMenuItem::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root)
{
    for (TMenuItem* item : std::vector<TMenuItem*>(m_items))
        if (item->Owner() == root)
            proc(item);
}

void TMenuItem::SetChildOrder(TComponent* child, int order)
{
    if (auto* item = dynamic_cast<TMenuItem*>(child); item && item->m_parent == this)
        item->SetMenuIndex(order);
}

// The auto-check toggle runs first unless the action link handles checking. An OnClick that
// differs from the action's execute handler runs alone. Otherwise the action executes, and if
// there is no link or Execute returns false, OnClick is called. The weak reference stops the later
// steps when the item was destroyed by code run during the toggle.
void TMenuItem::Click()
{
    TWeakRef<TMenuItem> alive(this);
    if (m_autoCheck && !(m_actionLink && m_actionLink->HandlesCheck()))
        SetChecked(!m_checked);
    if (OnClick.IsAssigned() && !(m_actionLink && m_actionLink->OnExecuteEquals(OnClick))) {
        OnClick(this);
        return;
    }
    if (alive && m_actionLink && m_actionLink->Execute(this))
        return;
    if (alive)
        OnClick(this);
}

// The action is refreshed before the QMenu is rebuilt, and the menu is told last; a menu in
// csDestroying is skipped.
void TMenuItem::Changed(bool structure)
{
    UpdateAction();
    if (structure)
        RebuildMenu();
    if (TMenu* menu = GetParentMenu(); menu && !menu->HasState(csDestroying))
        menu->MenuChanged(this, structure);
}

// Caption and shortcut text are joined by a tab, so "Save" with Ctrl+S becomes "Save\tCtrl+S". The
// action is checkable when the item is checked, radio or auto-check, Default is shown in bold, and
// the icon is cleared unless the menu has Images and ImageIndex is at least 0.
void TMenuItem::UpdateAction()
{
    if (!m_action)
        return;
    m_action->setSeparator(IsLine());
    QString text = m_caption;
    if (m_shortCut)
        text += u'\t' + ShortCutToText(m_shortCut);
    m_action->setText(text);
    m_action->setCheckable(m_checked || m_radioItem || m_autoCheck);
    m_action->setChecked(m_checked);
    m_action->setEnabled(m_enabled);
    m_action->setVisible(m_visible);
    m_action->setStatusTip(m_hint);
    QFont font = m_action->font();
    font.setBold(m_default);
    m_action->setFont(font);
    TMenu* menu = GetParentMenu();
    if (menu && menu->Images() && m_imageIndex >= 0)
        m_action->setIcon(menu->Images()->Icon(m_imageIndex));
    else
        m_action->setIcon(QIcon());
}

// The root item never gets a QMenu, because TMainMenu and TPopupMenu place its children
// themselves. An item whose last child left drops its QMenu; otherwise the QMenu is created once
// and refilled in m_items order.
void TMenuItem::RebuildMenu()
{
    if (m_rootOf)
        return;
    if (m_items.empty()) {
        if (m_menu) {
            m_action->setMenu(nullptr);
            DisposeLater(m_menu);
            m_menu = nullptr;
        }
        return;
    }
    if (!m_menu) {
        m_menu = new QMenu();
        m_action->setMenu(m_menu);
    }
    m_menu->clear();
    for (TMenuItem* item : m_items)
        m_menu->addAction(item->m_action);
}

// Freeing the linked action unlinks it from this item.
void TMenuItem::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == opRemove && m_actionLink && component == m_actionLink->Action())
        SetAction(nullptr);
}

// ---- TMenu ----

TMenu::TMenu(TComponent* owner) : TComponent(owner), m_items(new TMenuItem(nullptr))
{
    // The root item has no owner, so this menu deletes it in its destructor.
    m_items->m_rootOf = this;
}

TMenu::~TMenu()
{
    ReleaseReferences();
    // Sub-items are cleared while m_rootOf still points here, so the Changed each removal causes
    // finds this menu and tests its csDestroying state.
    m_items->Clear();
    m_items->m_rootOf = nullptr;
    delete m_items;
}

void TMenu::Publish()
{
    RegisterProperty<TMenu>("Images", &TMenu::Images, &TMenu::SetImages);
}

// Free notification moves to the new list so that Notification clears m_images when the list is
// freed. A nullptr item with structure true is treated by both overrides as a change to the whole
// menu.
void TMenu::SetImages(TCustomImageList* images)
{
    if (images == m_images)
        return;
    if (m_images)
        m_images->RemoveFreeNotification(this);
    m_images = images;
    if (images)
        images->FreeNotification(this);
    MenuChanged(nullptr, true);
}

void TMenu::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == m_images) {
        m_images = nullptr;
        if (!HasState(csDestroying))
            MenuChanged(nullptr, true);
    }
}

// The base menu ignores changes.
void TMenu::MenuChanged(TMenuItem*, bool) {}

void TMenu::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root)
{
    m_items->GetChildren(proc, root);
}

void TMenu::SetChildOrder(TComponent* child, int order)
{
    m_items->SetChildOrder(child, order);
}

namespace {

// Depth-first in item order; a hidden or disabled item is skipped along with all of its sub-items,
// and the first match wins.
TMenuItem* FindShortCut(TMenuItem* parent, TShortCut shortCut)
{
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* item = parent->Items(i);
        if (!item->Visible() || !item->Enabled())
            continue;
        if (item->ShortCut() == shortCut)
            return item;
        if (TMenuItem* found = FindShortCut(item, shortCut))
            return found;
    }
    return nullptr;
}

} // namespace

TMenuItem* TMenu::FindItemByShortCut(TShortCut shortCut) const
{
    // A zero shortcut, which items without a shortcut hold, returns nullptr at once.
    return shortCut ? FindShortCut(m_items, shortCut) : nullptr;
}

bool TMenu::IsShortCut(TShortCut shortCut)
{
    TMenuItem* item = FindItemByShortCut(shortCut);
    if (!item)
        return false;
    item->Click();
    return true;
}

// ---- TMainMenu ----

TMainMenu::TMainMenu(TComponent* owner) : TMenu(owner) {}

// Each bar is remembered once through a QPointer so that MenuChanged can refill it later. Only
// top-level actions are added; deeper levels come from each action's own QMenu.
void TMainMenu::FillMenuBar(QMenuBar* bar)
{
    if (std::find(m_bars.begin(), m_bars.end(), bar) == m_bars.end())
        m_bars.emplace_back(bar);
    bar->clear();
    for (int i = 0; i < Items()->Count(); ++i)
        bar->addAction(Items()->Items(i)->QtAction());
}

void TMainMenu::MenuChanged(TMenuItem* item, bool structure)
{
    // Only a structural change of the whole menu, of the root, or of the root's direct children
    // refills the bars; deeper changes are already held in the changed item's QMenu.
    if (!structure || (item && item != Items() && item->Parent() != Items()))
        return;
    // Bars that Qt destroyed have become null and are dropped; the copy is walked because
    // FillMenuBar may add to m_bars.
    std::erase_if(m_bars, [](const QPointer<QMenuBar>& bar) { return bar.isNull(); });
    for (const QPointer<QMenuBar>& bar : std::vector<QPointer<QMenuBar>>(m_bars))
        FillMenuBar(bar);
    // The bar may have appeared or changed height.
    if (auto* form = dynamic_cast<TCustomForm*>(Owner()); form && form->Menu() == this)
        form->MenuChanged();
}

// ---- TPopupMenu ----

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) {}

TPopupMenu::~TPopupMenu()
{
    ReleaseReferences();
    if (m_qmenu)
        DisposeLater(m_qmenu);
}

void TPopupMenu::Publish()
{
    RegisterProperty<TPopupMenu>("AutoPopup", &TPopupMenu::AutoPopup, &TPopupMenu::SetAutoPopup).Default(true);
    RegisterProperty<TPopupMenu>("OnPopup", &TPopupMenu::GetOnPopup, &TPopupMenu::SetOnPopup);
}

void TPopupMenu::Rebuild()
{
    if (!m_qmenu)
        m_qmenu = new QMenu();
    m_qmenu->clear();
    for (int i = 0; i < Items()->Count(); ++i)
        m_qmenu->addAction(Items()->Items(i)->QtAction());
}

// Nothing is rebuilt before the QMenu exists; Popup creates it on first use.
void TPopupMenu::MenuChanged(TMenuItem* item, bool structure)
{
    if (structure && m_qmenu && (!item || item == Items() || item->Parent() == Items()))
        Rebuild();
}

TControl* TPopupMenu::PopupComponent() const
{
    return static_cast<TControl*>(m_popupComponent.GetObject());
}

void TPopupMenu::Popup(int x, int y, TControl* component)
{
    // The control is held weakly, so PopupComponent gives null once that control is gone.
    m_popupComponent = TWeakRefBase(component);
    // OnPopup fires before Rebuild, so items its handler adds or removes appear in the menu shown.
    OnPopup(this);
    Rebuild();
    m_qmenu->popup(QPoint(x, y));
}

} // namespace velmora
