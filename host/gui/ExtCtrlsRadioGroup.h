#pragma once
// TRadioGroup: a group box with one radio button per line of Items, laid out
// in Columns; ItemIndex is the checked button.

#include "host/gui/StdCtrlsMisc.h"
#include "host/rtl/StringList.h"

#include <vector>

class QRadioButton;

namespace velmora {

class TCustomRadioGroup : public TCustomGroupBox {
    VELMORA_CLASS(TCustomRadioGroup, TCustomGroupBox)

    explicit TCustomRadioGroup(TComponent* owner);
    ~TCustomRadioGroup() override;

    TStrings* Items() const { return m_items.get(); }
    void SetItems(TStrings* items) { m_items->Assign(*items); }
    // -1 when no button is checked.
    int ItemIndex() const { return m_itemIndex; }
    void SetItemIndex(int index);
    int Columns() const { return m_columns; }
    void SetColumns(int columns);
    // The button widget of an item (for tests and the designer).
    QRadioButton* Button(int index) const;

    void Loaded() override;

protected:
    void BoundsChanged(bool sizeChanged) override;
    void FontChanged() override;

private:
    void ItemsChanged();
    void ArrangeButtons();

    std::unique_ptr<TStringList> m_items;
    std::vector<QRadioButton*> m_buttons;
    int m_itemIndex = -1;
    int m_columns = 1;
    bool m_updating = false;
};

class TRadioGroup : public TCustomRadioGroup {
    VELMORA_CLASS(TRadioGroup, TCustomRadioGroup)

    explicit TRadioGroup(TComponent* owner) : TCustomRadioGroup(owner) {}
    static void Publish();
};

} // namespace velmora
