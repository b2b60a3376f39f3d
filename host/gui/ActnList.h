#pragma once
// Actions: commands with a caption, state and shortcut shared by the menu
// items and controls linked to them. TCustomActionList owns the actions (as
// its children in streams); OnUpdate handlers run when the program idles;
// executing runs the list's OnExecute first, then the action's.

#include "host/gui/ControlTypes.h"
#include "host/rtl/Component.h"

#include <vector>

namespace velmora {

class TBasicAction;
class TCustomActionList;
class TCustomImageList;
class TControl;
class TMenuItem;

VELMORA_EVENT_TYPE(TActionEvent, void(TBasicAction*, bool&))

// A client's connection to its action; the action tells its links of changes.
class TActionLink {
public:
    explicit TActionLink(TBasicAction* action);
    virtual ~TActionLink();
    TActionLink(const TActionLink&) = delete;
    TActionLink& operator=(const TActionLink&) = delete;

    TBasicAction* Action() const { return m_action; }
    // Executes the action for the component; true when something handled it.
    bool Execute(TComponent* component);
    bool OnExecuteEquals(const TMethod& handler) const;
    // Whether the action toggles its Checked itself (AutoCheck).
    bool HandlesCheck() const;
    // The action's properties changed (and once at linking).
    virtual void ActionChanged() = 0;

private:
    friend class TBasicAction;
    TBasicAction* m_action;
};

class TControlActionLink : public TActionLink {
public:
    TControlActionLink(TBasicAction* action, TControl* client);
    void ActionChanged() override;

private:
    TControl* m_client;
};

class TMenuActionLink : public TActionLink {
public:
    TMenuActionLink(TBasicAction* action, TMenuItem* client);
    void ActionChanged() override;

private:
    TMenuItem* m_client;
};

class TBasicAction : public TComponent {
    VELMORA_CLASS(TBasicAction, TComponent)

    explicit TBasicAction(TComponent* owner);
    ~TBasicAction() override;

    // Fires OnExecute; true when it is assigned.
    virtual bool Execute();
    // Fires OnUpdate; true when it is assigned.
    virtual bool Update();
    TComponent* ActionComponent() const { return m_actionComponent; }
    void SetActionComponent(TComponent* component) { m_actionComponent = component; }
    int LinkCount() const { return int(m_links.size()); }

    TNotifyEvent OnExecute;
    TNotifyEvent OnUpdate;
    TNotifyEvent GetOnExecute() const { return OnExecute; }
    void SetOnExecute(const TNotifyEvent& e) { OnExecute = e; }
    TNotifyEvent GetOnUpdate() const { return OnUpdate; }
    void SetOnUpdate(const TNotifyEvent& e) { OnUpdate = e; }

protected:
    // Tells the linked clients that the action changed.
    void Change();

private:
    friend class TActionLink;
    std::vector<TActionLink*> m_links;
    TComponent* m_actionComponent = nullptr;
};

class TContainedAction : public TBasicAction {
    VELMORA_CLASS(TContainedAction, TBasicAction)

    explicit TContainedAction(TComponent* owner);
    ~TContainedAction() override;

    TCustomActionList* ActionList() const { return m_actionList; }
    void SetActionList(TCustomActionList* list);
    QString Category() const { return m_category; }
    void SetCategory(const QString& category) { m_category = category; }
    int Index() const;
    void SetIndex(int index);

    bool Execute() override;
    bool Update() override;
    // In a list the action streams inside it; while being read it may be
    // on its way into one.
    bool HasParent() const override { return m_actionList != nullptr || HasState(csLoading); }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* parent) override;

private:
    TCustomActionList* m_actionList = nullptr;
    QString m_category;
};

class TCustomAction : public TContainedAction {
    VELMORA_CLASS(TCustomAction, TContainedAction)

    explicit TCustomAction(TComponent* owner);

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    bool Checked() const { return m_checked; }
    void SetChecked(bool checked);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    QString Hint() const { return m_hint; }
    void SetHint(const QString& hint);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index);
    TShortCut ShortCut() const { return m_shortCut; }
    void SetShortCut(TShortCut shortCut);
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int index);
    bool AutoCheck() const { return m_autoCheck; }
    void SetAutoCheck(bool autoCheck);
    int HelpContext() const { return m_helpContext; }
    void SetHelpContext(int context) { m_helpContext = context; }

    // Updates, then (when enabled) toggles an auto-check action and executes.
    bool Execute() override;

private:
    QString m_caption;
    bool m_checked = false;
    bool m_enabled = true;
    bool m_visible = true;
    bool m_autoCheck = false;
    QString m_hint;
    int m_imageIndex = -1;
    TShortCut m_shortCut = 0;
    int m_groupIndex = 0;
    int m_helpContext = 0;
};

class TAction : public TCustomAction {
    VELMORA_CLASS(TAction, TCustomAction)

    explicit TAction(TComponent* owner) : TCustomAction(owner) {}
    static void Publish();
};

class TCustomActionList : public TComponent {
    VELMORA_CLASS(TCustomActionList, TComponent)

    explicit TCustomActionList(TComponent* owner);
    ~TCustomActionList() override;

    int ActionCount() const { return int(m_actions.size()); }
    // Raises EListError for an index out of range.
    TContainedAction* Actions(int index) const;
    int IndexOf(const TContainedAction* action) const;
    TCustomImageList* Images() const { return m_images; }
    void SetImages(TCustomImageList* images);

    // The list's OnExecute; true when it handled the action.
    bool ExecuteAction(TBasicAction* action);
    bool UpdateAction(TBasicAction* action);
    // Executes the enabled action with that shortcut; true when there was one.
    bool IsShortCut(TShortCut shortCut);
    // Runs every action's update.
    void UpdateActions();

    TActionEvent OnExecute;
    TActionEvent OnUpdate;
    TActionEvent GetOnExecute() const { return OnExecute; }
    void SetOnExecute(const TActionEvent& e) { OnExecute = e; }
    TActionEvent GetOnUpdate() const { return OnUpdate; }
    void SetOnUpdate(const TActionEvent& e) { OnUpdate = e; }

    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;
    void SetChildOrder(TComponent* child, int order) override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TContainedAction;
    void AddAction(TContainedAction* action);
    void RemoveAction(TContainedAction* action);

    std::vector<TContainedAction*> m_actions;
    TCustomImageList* m_images = nullptr;
};

class TActionList : public TCustomActionList {
    VELMORA_CLASS(TActionList, TCustomActionList)

    explicit TActionList(TComponent* owner) : TCustomActionList(owner) {}
    static void Publish();
};

} // namespace velmora
