/*
 * Keeps a set of Qt radio buttons in step with a string list and a checked index. Any change to
 * Items rebuilds all buttons through the list's OnChange, and ArrangeButtons lays them out in
 * columns, filled top to bottom, whenever the items, the size, the font or the column count
 * change. A button click stores its index and fires Click inside GuardedCall so no exception
 * reaches Qt; SetItemIndex does the same from code. While the form is loading, range checks on the
 * index wait until Loaded, since ItemIndex may be read before Items.
 */
#include "host/gui/ExtCtrlsRadioGroup.h"

#include "host/gui/ControlPublish.h"
#include "host/gui/ExceptionGuard.h"

#include <QRadioButton>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TCustomRadioGroup)
VELMORA_IMPLEMENT_CLASS(TRadioGroup)

TCustomRadioGroup::TCustomRadioGroup(TComponent* owner)
    : TCustomGroupBox(owner), m_items(std::make_unique<TStringList>())
{
    m_items->OnChange = [this](TObject*) { ItemsChanged(); };
}

TCustomRadioGroup::~TCustomRadioGroup()
{
    // Clearing the callback means no change notification from the list reaches this group once its
    // destructor has begun.
    m_items->OnChange = TNotifyEvent();
}

void TRadioGroup::Publish()
{
    PublishCaption<TRadioGroup>();
    PublishColor<TRadioGroup>(clBtnFace, true);
    RegisterProperty<TRadioGroup>("Columns", &TRadioGroup::Columns, &TRadioGroup::SetColumns).Default(1);
    PublishFont<TRadioGroup>();
    RegisterProperty<TRadioGroup>("Items", &TRadioGroup::Items, &TRadioGroup::SetItems);
    RegisterProperty<TRadioGroup>("ItemIndex", &TRadioGroup::ItemIndex, &TRadioGroup::SetItemIndex).Default(-1);
    // The group itself takes no focus; its buttons do.
    RegisterProperty<TRadioGroup>("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop).Default(false);
    RegisterProperty<TRadioGroup>("OnClick", &TControl::GetOnClick, &TControl::SetOnClick);
    RegisterProperty<TRadioGroup>("OnEnter", &TWinControl::GetOnEnter, &TWinControl::SetOnEnter);
    RegisterProperty<TRadioGroup>("OnExit", &TWinControl::GetOnExit, &TWinControl::SetOnExit);
}

QRadioButton* TCustomRadioGroup::Button(int index) const
{
    return index >= 0 && index < int(m_buttons.size()) ? m_buttons[size_t(index)] : nullptr;
}

void TCustomRadioGroup::ItemsChanged()
{
    for (QRadioButton* button : m_buttons) {
        button->hide();
        // Old buttons are hidden at once, but deleteLater defers their destruction to the event
        // loop, so a button whose click handler led here is not deleted under it.
        button->deleteLater();
    }
    m_buttons.clear();
    for (int i = 0; i < m_items->Count(); ++i) {
        auto* button = new QRadioButton(m_items->Get(i), Widget());
        button->setFocusPolicy(Qt::StrongFocus);
        // The button is the connection's context, so the connection ends with it; the index is
        // captured by value, and clicking the item that is already checked fires nothing.
        QObject::connect(button, &QRadioButton::clicked, button, [this, i] {
            GuardedCall([this, i] {
                if (i == m_itemIndex)
                    return;
                m_itemIndex = i;
                Click();
            });
        });
        button->show();
        m_buttons.push_back(button);
    }
    // The checked item stays checked when it still exists (not while reading:
    // ItemIndex may come after the items).
    if (!IsLoading() && m_itemIndex >= m_items->Count())
        m_itemIndex = -1;
    // The rebuilt buttons start unchecked, so the current index is applied again; Qt's
    // auto-exclusive radio buttons uncheck the others.
    if (QRadioButton* checked = Button(m_itemIndex))
        checked->setChecked(true);
    ArrangeButtons();
}

void TCustomRadioGroup::SetItemIndex(int index)
{
    // While loading, the value is stored without range checks or Click; Loaded checks it later.
    if (IsLoading()) {
        m_itemIndex = index;
        return;
    }
    // Anything out of range, including values below -1, becomes -1: with 3 items, SetItemIndex(5)
    // clears the selection.
    if (index < -1 || index >= m_items->Count())
        index = -1;
    if (index == m_itemIndex)
        return;
    m_itemIndex = index;
    if (QRadioButton* button = Button(index)) {
        button->setChecked(true);
    } else {
        // An auto-exclusive Qt radio button refuses to be unchecked directly, so exclusivity is
        // switched off for a moment to clear every button.
        for (QRadioButton* b : m_buttons) {
            b->setAutoExclusive(false);
            b->setChecked(false);
            b->setAutoExclusive(true);
        }
    }
    // Choosing an item in code clicks the group, as the host library does.
    Click();
}

void TCustomRadioGroup::SetColumns(int columns)
{
    // Column counts are kept between 1 and 16.
    columns = std::clamp(columns, 1, 16);
    if (columns == m_columns)
        return;
    m_columns = columns;
    ArrangeButtons();
}

void TCustomRadioGroup::Loaded()
{
    TCustomGroupBox::Loaded();
    // By now Items are read too, so an index past the end of the list becomes -1.
    if (m_itemIndex >= m_items->Count())
        m_itemIndex = -1;
    if (QRadioButton* button = Button(m_itemIndex))
        button->setChecked(true);
    ArrangeButtons();
}

void TCustomRadioGroup::BoundsChanged(bool sizeChanged)
{
    TCustomGroupBox::BoundsChanged(sizeChanged);
    if (sizeChanged)
        ArrangeButtons();
}

void TCustomRadioGroup::FontChanged()
{
    TCustomGroupBox::FontChanged();
    ArrangeButtons();
}

void TCustomRadioGroup::ArrangeButtons()
{
    if (m_buttons.empty())
        return;
    TRect rect = ClientRect();
    AdjustClientRect(rect);
    const int count = int(m_buttons.size());
    // Rows are the item count divided by the columns, rounded up; 5 items in 2 columns give 3
    // rows, items 0 to 2 in the first column and 3 to 4 in the second.
    const int rows = (count + m_columns - 1) / m_columns;
    // Buttons are indented 8 pixels from the left edge; a 200-pixel client area with 2 columns
    // gives columns (200 - 8) / 2 = 96 wide. Both sizes are at least 1.
    const int columnWidth = std::max(1, (rect.Width() - 8) / m_columns);
    const int rowHeight = std::max(1, rect.Height() / std::max(1, rows));
    for (int i = 0; i < count; ++i) {
        const int column = i / rows, row = i % rows;
        m_buttons[size_t(i)]->setGeometry(rect.Left + 8 + column * columnWidth, rect.Top + row * rowHeight,
                                          columnWidth, rowHeight);
    }
}

} // namespace velmora
