#pragma once
// Menus: TMenuItem trees shown as QActions and QMenus, TMainMenu on a form's
// menu bar and TPopupMenu on controls. Captions use "&" for the hot key and
// "-" for a separator; a shortcut is dispatched by the form's key handling
// (not by Qt), so every key goes through OnKeyDown first.

#include "host/gui/MenusShortCut.h"
#include "host/rtl/Component.h"
#include "host/rtl/Exceptions.h"

#include <QPointer>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;

namespace velmora {

class TMenu;
class TBasicAction;
class TCustomImageList;
class TControl;
class TMenuActionLink;

VELMORA_DECLARE_EXCEPTION(EMenuError, Exception)

class TMenuItem : public TComponent {
    VELMORA_CLASS(TMenuItem, TComponent)

    explicit TMenuItem(TComponent* owner);
    ~TMenuItem() override;
    static void Publish();

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    bool Checked() const { return m_checked; }
    void SetChecked(bool checked);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    bool RadioItem() const { return m_radioItem; }
    void SetRadioItem(bool radio);
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int index);
    bool AutoCheck() const { return m_autoCheck; }
    void SetAutoCheck(bool autoCheck) { m_autoCheck = autoCheck; }
    TShortCut ShortCut() const { return m_shortCut; }
    void SetShortCut(TShortCut shortCut);
    QString Hint() const { return m_hint; }
    void SetHint(const QString& hint);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index);
    bool Default() const { return m_default; }
    void SetDefault(bool isDefault);
    TBasicAction* Action() const;
    void SetAction(TBasicAction* action);

    int Count() const { return int(m_items.size()); }
    // Raises EListError for an index out of range.
    TMenuItem* Items(int index) const;
    TMenuItem* Parent() const { return m_parent; }
    int MenuIndex() const;
    void SetMenuIndex(int index);
    int IndexOf(const TMenuItem* item) const;
    // Raises EMenuError "Menu inserted twice" when the item has a parent.
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    void Delete(int index);
    void Remove(TMenuItem* item);
    // Frees the sub-items.
    void Clear();
    // The first sub-item with that caption (hot-key marks ignored); nullptr when none.
    TMenuItem* Find(const QString& caption) const;
    bool IsLine() const { return m_caption == u"-"; }
    // The menu the item belongs to (nullptr when none).
    TMenu* GetParentMenu() const;

    // Toggles an auto-check item, then fires OnClick or the action.
    virtual void Click();

    TNotifyEvent OnClick;
    TNotifyEvent GetOnClick() const { return OnClick; }
    void SetOnClick(const TNotifyEvent& event) { OnClick = event; }

    // The item's Qt action; items with sub-items carry a QMenu.
    QAction* QtAction() const { return m_action; }
    QMenu* QtMenu() const { return m_menu; }

    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* parent) override;
    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;
    void SetChildOrder(TComponent* child, int order) override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TMenu;
    void UpdateAction();
    void RebuildMenu();
    void Changed(bool structure);
    void UncheckSiblings();

    QString m_caption;
    bool m_checked = false;
    bool m_enabled = true;
    bool m_visible = true;
    bool m_radioItem = false;
    bool m_autoCheck = false;
    bool m_default = false;
    int m_groupIndex = 0;
    TShortCut m_shortCut = 0;
    QString m_hint;
    int m_imageIndex = -1;
    TMenuItem* m_parent = nullptr;
    TMenu* m_rootOf = nullptr;
    std::vector<TMenuItem*> m_items;
    QAction* m_action = nullptr;
    QMenu* m_menu = nullptr;
    std::unique_ptr<TMenuActionLink> m_actionLink;
};

class TMenu : public TComponent {
    VELMORA_CLASS(TMenu, TComponent)

    explicit TMenu(TComponent* owner);
    ~TMenu() override;
    static void Publish();

    // The root item (not streamed as an object; its sub-items are the menu's).
    TMenuItem* Items() const { return m_items; }
    TCustomImageList* Images() const { return m_images; }
    void SetImages(TCustomImageList* images);

    // Clicks the enabled, visible item with that shortcut; true when one was found.
    bool IsShortCut(TShortCut shortCut);
    TMenuItem* FindItemByShortCut(TShortCut shortCut) const;

    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;
    TComponent* GetChildParent() override { return this; }
    void SetChildOrder(TComponent* child, int order) override;
    void Notification(TComponent* component, TOperation operation) override;

    // After an item or the item tree changed.
    virtual void MenuChanged(TMenuItem* item, bool structure);

private:
    TMenuItem* m_items;
    TCustomImageList* m_images = nullptr;
};

class TMainMenu : public TMenu {
    VELMORA_CLASS(TMainMenu, TMenu)

    explicit TMainMenu(TComponent* owner);
    // Puts the top-level items on the bar (and keeps it up to date).
    void FillMenuBar(QMenuBar* bar);
    void MenuChanged(TMenuItem* item, bool structure) override;

private:
    std::vector<QPointer<QMenuBar>> m_bars;
};

class TPopupMenu : public TMenu {
    VELMORA_CLASS(TPopupMenu, TMenu)

    explicit TPopupMenu(TComponent* owner);
    ~TPopupMenu() override;
    static void Publish();

    bool AutoPopup() const { return m_autoPopup; }
    void SetAutoPopup(bool autoPopup) { m_autoPopup = autoPopup; }
    // The control the menu was last shown for.
    TControl* PopupComponent() const;
    // Fires OnPopup, then shows the menu at the screen position without
    // waiting for it to close.
    void Popup(int x, int y, TControl* component = nullptr);
    QMenu* QtMenu() const { return m_qmenu; }

    TNotifyEvent OnPopup;
    TNotifyEvent GetOnPopup() const { return OnPopup; }
    void SetOnPopup(const TNotifyEvent& event) { OnPopup = event; }

    void MenuChanged(TMenuItem* item, bool structure) override;

private:
    void Rebuild();
    QMenu* m_qmenu = nullptr;
    bool m_autoPopup = true;
    TWeakRefBase m_popupComponent;
};

} // namespace velmora
