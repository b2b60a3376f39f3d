/*
 * Builds the ten navigator buttons, lays them out across the panel and keeps their enabled states
 * in step with the dataset. Link forwards activation, data change, scroll and editing change
 * notifications to UpdateButtons. A click calls BtnClick with the button's position. BtnClick
 * fires BeforeAction, makes the dataset call, updates the buttons and then fires OnClick. Index i
 * in kButtons, m_buttons and the enabled array always refers to the same TNavigateBtn value.
 */
#include "host/data/controls/DBNavigator.h"

#include "host/data/DataSet.h"
#include "host/data/controls/DBCtrls.h"
#include "host/gui/ControlPublish.h"
#include "host/gui/Dialogs.h"

namespace velmora {

VELMORA_IMPLEMENT_ENUM(TNavigateBtn, "nbFirst", "nbPrior", "nbNext", "nbLast", "nbInsert", "nbDelete", "nbEdit",
                       "nbPost", "nbCancel", "nbRefresh")
VELMORA_IMPLEMENT_SET(TButtonSet, TNavigateBtn)
VELMORA_IMPLEMENT_EVENT_TYPE(ENavClick, "Sender: TObject; Button: TNavigateBtn")
VELMORA_IMPLEMENT_CLASS(TNavButton)
VELMORA_IMPLEMENT_CLASS(TDBNavigator)

namespace {

struct ButtonText {
    const char16_t* caption;
    const char* hint;
};

// Captions and hints are indexed by TNavigateBtn value, so this order must follow the enum.
const ButtonText kButtons[10] = {
    {u"|\u25C0", "First record"}, {u"\u25C0", "Prior record"}, {u"\u25B6", "Next record"},
    {u"\u25B6|", "Last record"},  {u"+", "Insert record"},     {u"\u2212", "Delete record"},
    {u"\u25B2", "Edit record"},   {u"\u2713", "Post edit"},    {u"\u2717", "Cancel edit"},
    {u"\u21BB", "Refresh data"}};

// The initial VisibleButtons value, whose bits Publish also registers as the property's default.
constexpr TButtonSet kAllButtons{nbFirst, nbPrior, nbNext,   nbLast,   nbInsert,
                                 nbDelete, nbEdit, nbPost, nbCancel, nbRefresh};

} // namespace

// Hears the dataset and keeps the buttons' enabled states.
class TDBNavigator::Link : public TDataLink {
public:
    explicit Link(TDBNavigator* navigator) : m_navigator(navigator) {}
    void ActiveChanged() override { m_navigator->UpdateButtons(); }
    void DataSetChanged() override { m_navigator->UpdateButtons(); }
    void DataSetScrolled(int) override { m_navigator->UpdateButtons(); }
    void EditingChanged() override { m_navigator->UpdateButtons(); }

private:
    TDBNavigator* m_navigator;
};

TDBNavigator::TDBNavigator(TComponent* owner)
    : TCustomPanel(owner), m_link(std::make_unique<Link>(this)), m_visible(kAllButtons)
{
    SetBevelOuter(bvNone);
    SetCaption(QString());
    for (int i = 0; i < 10; ++i) {
        // Each button is owned by the navigator and parented to it; GetChildren leaves them out of
        // streaming, so this constructor always creates them.
        auto* button = new TNavButton(this);
        button->SetIndex(TNavigateBtn(i));
        button->SetCaption(QString::fromUtf16(kButtons[i].caption));
        button->SetHint(QString::fromLatin1(kButtons[i].hint));
        button->SetShowHint(true);
        button->SetFlat(false);
        // i is captured by value, so each button reports its own TNavigateBtn.
        button->OnClick = TNotifyEvent([this, i](TObject*) { BtnClick(TNavigateBtn(i)); });
        button->SetParent(this);
        m_buttons[size_t(i)] = button;
    }
    // Sets an initial 240 by 25 size, whose client width LayoutButtons then divides up.
    SetBounds(0, 0, 240, 25);
    LayoutButtons();
    UpdateButtons();
}

TDBNavigator::~TDBNavigator()
{
    ReleaseReferences();
    // Detaches the link before m_link itself is destroyed.
    m_link->SetDataSource(nullptr);
}

void TDBNavigator::Publish()
{
    RegisterProperty<TDBNavigator>("ConfirmDelete", &TDBNavigator::ConfirmDelete, &TDBNavigator::SetConfirmDelete)
        .Default(true);
    RegisterProperty<TDBNavigator>("DataSource", &TDBNavigator::DataSource, &TDBNavigator::SetDataSource);
    RegisterProperty<TDBNavigator>("TabStop", &TDBNavigator::TabStop, &TDBNavigator::SetTabStop).Default(false);
    RegisterProperty<TDBNavigator>("VisibleButtons", &TDBNavigator::VisibleButtons, &TDBNavigator::SetVisibleButtons)
        .Default(kAllButtons.Bits());
    RegisterProperty<TDBNavigator>("BeforeAction", &TDBNavigator::GetBeforeAction, &TDBNavigator::SetBeforeAction);
    RegisterProperty<TDBNavigator>("OnClick", &TDBNavigator::GetOnClick, &TDBNavigator::SetOnClick);
}

TDataSource* TDBNavigator::DataSource() const
{
    return m_link->DataSource();
}

void TDBNavigator::SetDataSource(TDataSource* source)
{
    LinkDataSource(this, *m_link, source);
    UpdateButtons();
}

void TDBNavigator::Notification(TComponent* component, TOperation operation)
{
    TCustomPanel::Notification(component, operation);
    // When the linked data source is being removed, the link drops it so that no later update
    // reaches it.
    if (operation == opRemove && m_link && component == m_link->DataSource())
        m_link->SetDataSource(nullptr);
}

void TDBNavigator::GetChildren(const std::function<void(TComponent*)>&, TComponent*)
{
    // The buttons belong to the navigator: they are not streamed.
}

void TDBNavigator::SetVisibleButtons(TButtonSet buttons)
{
    m_visible = buttons;
    LayoutButtons();
}

void TDBNavigator::Resize()
{
    TCustomPanel::Resize();
    LayoutButtons();
}

void TDBNavigator::LayoutButtons()
{
    int count = 0;
    // Counting the visible buttons first lets each one take its share of the width.
    for (int i = 0; i < 10; ++i)
        count += m_visible.Contains(TNavigateBtn(i)) ? 1 : 0;
    int x = 0;
    int shown = 0;
    for (int i = 0; i < 10; ++i) {
        TNavButton* button = m_buttons[size_t(i)];
        if (!button)
            continue;
        bool visible = m_visible.Contains(TNavigateBtn(i));
        button->SetVisible(visible);
        if (!visible)
            continue;
        ++shown;
        // The width is shared out evenly; the last buttons take the remainder.
        int right = count ? ClientWidth() * shown / count : 0;
        // With client width 100 and 3 visible buttons, the right edges are 33, 66 and 100, giving
        // widths 33, 33 and 34; hidden buttons leave no gap.
        button->SetBounds(x, 0, right - x, ClientHeight());
        x = right;
    }
}

void TDBNavigator::UpdateButtons()
{
    // An inactive link counts as no dataset, so every button disables.
    TDataSet* d = m_link->Active() ? m_link->DataSet() : nullptr;
    bool browsing = d && !m_link->Editing();
    bool upEnabled = browsing && !d->Bof();
    bool downEnabled = browsing && !d->Eof();
    bool canModify = d && d->CanModify();
    // By index: First and Prior need browsing not at Bof; Next and Last need browsing not at Eof;
    // Insert needs a modifiable dataset; Delete also needs a non-empty one while browsing; Edit
    // needs modifiable while browsing; Post and Cancel need modifiable while editing; Refresh
    // needs browsing.
    bool enabled[10] = {upEnabled,
                        upEnabled,
                        downEnabled,
                        downEnabled,
                        canModify,
                        canModify && !d->IsEmpty() && browsing,
                        canModify && browsing,
                        canModify && m_link->Editing(),
                        canModify && m_link->Editing(),
                        browsing};
    for (int i = 0; i < 10; ++i)
        if (m_buttons[size_t(i)])
            m_buttons[size_t(i)]->SetEnabled(enabled[i]);
}

void TDBNavigator::BtnClick(TNavigateBtn which)
{
    TDataSet* d = m_link->DataSet();
    // Without an active dataset the action and BeforeAction are skipped, but OnClick still fires.
    if (d && m_link->Active()) {
        BeforeAction(this, which);
        switch (which) {
        case nbFirst: d->First(); break;
        case nbPrior: d->Prior(); break;
        case nbNext: d->Next(); break;
        case nbLast: d->Last(); break;
        case nbInsert: d->Insert(); break;
        case nbEdit: d->Edit(); break;
        case nbPost: d->Post(); break;
        case nbCancel: d->Cancel(); break;
        case nbRefresh: d->Refresh(); break;
        case nbDelete:
            // With ConfirmDelete off the record is deleted at once; otherwise only an OK answer
            // deletes it.
            if (!m_confirmDelete || MessageDlg(QStringLiteral("Delete record?"), mtConfirmation, mbOKCancel) == mrOk)
                d->Delete();
            break;
        }
        // Buttons are updated again here, in addition to the link's own notifications.
        UpdateButtons();
    }
    OnClick(this, which);
}

} // namespace velmora
