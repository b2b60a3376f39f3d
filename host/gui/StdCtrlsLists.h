/*
 * The list box and combo box share one pattern: a Custom base class does the work, and the
 * TListBox and TComboBox leaf classes only add the static Publish that registers their streamed
 * properties. Each base owns its TStrings adapter through a unique_ptr and hands out the raw
 * pointer from Items(). Out-of-range ItemIndex values are turned into -1, not errors. Sorting
 * keeps equal texts in their order.
 */
#pragma once
// List controls: TListBox over QListWidget and TComboBox over QComboBox,
// each with its Items string list (an object per line), ItemIndex and
// sorting without regard to case.

#include "host/gui/WinControl.h"
#include "host/rtl/StringList.h"

class QComboBox;
class QListWidget;

namespace velmora {

// Only csDropDown and csSimple give an editable box; the other three behave as a non-editable
// list.
enum TComboBoxStyle : uint8_t { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
VELMORA_DECLARE_ENUM(TComboBoxStyle)

class TCustomListBox : public TWinControl {
    VELMORA_CLASS(TCustomListBox, TWinControl)

    explicit TCustomListBox(TComponent* owner);
    ~TCustomListBox() override;

    // The pointer stays owned by the control; it is valid until the control is destroyed.
    TStrings* Items() const { return m_items.get(); }
    void SetItems(TStrings* items);
    int Count() const { return m_items->Count(); }
    // -1 when nothing is selected; setting it does not fire OnClick.
    int ItemIndex() const;
    void SetItemIndex(int index);
    bool MultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool multi);
    bool Selected(int index) const;
    void SetSelected(int index, bool selected);
    // -1 unless MultiSelect is on.
    int SelCount() const;
    bool Sorted() const { return m_sorted; }
    void SetSorted(bool sorted);
    int ItemHeight() const;
    void SetItemHeight(int height);
    int TopIndex() const;
    void SetTopIndex(int index);
    void Clear() { m_items->Clear(); }
    void ClearSelection();
    void SelectAll();
    // The item at a client point; -1 when none.
    int ItemAtPos(QPoint point, bool existing = true) const;

    QListWidget* ListWidget() const;

protected:
    TColor DefaultColor() const override { return clWindow; }
    int ColorRole() const override;

private:
    // Adapter over the widget's rows; it also reads m_sorted by reference.
    std::unique_ptr<TStrings> m_items;
    bool m_multiSelect = false;
    bool m_sorted = false;
    // Stored only; SetItemHeight keeps it at least 1.
    int m_itemHeight = 13;
    // Set while the control itself moves the current row or selection, so the row-change handler
    // does not fire OnClick.
    bool m_settingIndex = false;
};

class TListBox : public TCustomListBox {
    VELMORA_CLASS(TListBox, TCustomListBox)

    explicit TListBox(TComponent* owner) : TCustomListBox(owner) {}
    static void Publish();
};

class TCustomComboBox : public TWinControl {
    VELMORA_CLASS(TCustomComboBox, TWinControl)

    explicit TCustomComboBox(TComponent* owner);
    ~TCustomComboBox() override;

    TComboBoxStyle Style() const { return m_style; }
    void SetStyle(TComboBoxStyle style);
    TStrings* Items() const { return m_items.get(); }
    void SetItems(TStrings* items);
    int ItemIndex() const;
    void SetItemIndex(int index);
    QString GetText() const override;
    // In a drop-down list the text selects the item of that text (or none).
    void SetText(const QString& text) override;
    bool Sorted() const { return m_sorted; }
    void SetSorted(bool sorted);
    int DropDownCount() const;
    void SetDropDownCount(int count);
    int MaxLength() const { return m_maxLength; }
    // 0 means unlimited.
    void SetMaxLength(int length);
    bool DroppedDown() const;
    void SetDroppedDown(bool dropped);
    void Clear();
    void SelectAll();

    QComboBox* ComboBox() const;

    VELMORA_EVENT_PROPERTY(TNotifyEvent, OnChange)
    VELMORA_EVENT_PROPERTY(TNotifyEvent, OnSelect)
    VELMORA_EVENT_PROPERTY(TNotifyEvent, OnDropDown)
    VELMORA_EVENT_PROPERTY(TNotifyEvent, OnCloseUp)

protected:
    virtual void Change();
    virtual void Select();
    TColor DefaultColor() const override { return clWindow; }
    int ColorRole() const override;

private:
    void AttachLineEdit();

    TComboBoxStyle m_style = csDropDown;
    std::unique_ptr<TStrings> m_items;
    bool m_sorted = false;
    // 0 means no limit; it is applied whenever a line edit is attached.
    int m_maxLength = 0;
};

class TComboBox : public TCustomComboBox {
    VELMORA_CLASS(TComboBox, TCustomComboBox)

    explicit TComboBox(TComponent* owner) : TCustomComboBox(owner) {}
    static void Publish();
};

} // namespace velmora
