#pragma once
// TDBNavigator: ten speed buttons on a panel that move through a dataset and
// edit it (first, prior, next, last, insert, delete, edit, post, cancel,
// refresh). The buttons enable themselves from the dataset's state; Delete
// asks "Delete record?" first when ConfirmDelete is set.

#include "host/data/DataSource.h"
#include "host/gui/Buttons.h"
#include "host/gui/ExtCtrlsPanel.h"

#include <array>
#include <memory>

namespace velmora {

enum TNavigateBtn : uint8_t { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };
VELMORA_DECLARE_ENUM(TNavigateBtn)
using TButtonSet = TSet<TNavigateBtn>;
VELMORA_DECLARE_SET(TButtonSet, TNavigateBtn)

VELMORA_EVENT_TYPE(ENavClick, void(TObject*, TNavigateBtn))

class TDBNavigator;

class TNavButton : public TSpeedButton {
    VELMORA_CLASS(TNavButton, TSpeedButton)
    explicit TNavButton(TComponent* owner) : TSpeedButton(owner) {}
    TNavigateBtn Index() const { return m_index; }
    void SetIndex(TNavigateBtn index) { m_index = index; }

private:
    TNavigateBtn m_index = nbFirst;
};

class TDBNavigator : public TCustomPanel {
    VELMORA_CLASS(TDBNavigator, TCustomPanel)

    explicit TDBNavigator(TComponent* owner);
    ~TDBNavigator() override;
    static void Publish();

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);
    TButtonSet VisibleButtons() const { return m_visible; }
    void SetVisibleButtons(TButtonSet buttons);
    bool ConfirmDelete() const { return m_confirmDelete; }
    void SetConfirmDelete(bool confirm) { m_confirmDelete = confirm; }
    TNavButton* Button(TNavigateBtn which) const { return m_buttons[which]; }
    // Does what the button does, as a click on it would.
    void BtnClick(TNavigateBtn which);

    VELMORA_EVENT_PROPERTY(ENavClick, OnClick)
    VELMORA_EVENT_PROPERTY(ENavClick, BeforeAction)

    void Resize() override;
    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    class Link;
    void UpdateButtons();
    void LayoutButtons();
    std::unique_ptr<Link> m_link;
    std::array<TNavButton*, 10> m_buttons{};
    TButtonSet m_visible;
    bool m_confirmDelete = true;
};

} // namespace velmora
