/*
 * Wraps QListWidget and QComboBox as the list box and combo box controls. Each control owns a
 * private TStrings adapter that reads and writes the Qt widget's rows directly, so the widget
 * itself is the only store of the items. Each row's TObject pointer is kept as an integer under a
 * custom item-data role. The adapter holds a reference to the control's m_sorted flag, so flipping
 * Sorted is seen without rebuilding it. Qt signals reach the control's events through GuardedCall,
 * and changes the control makes to the widget itself are kept from firing OnClick.
 */
#include "host/gui/StdCtrlsLists.h"

#include "host/gui/ControlPublish.h"
#include "host/gui/ExceptionGuard.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TCustomListBox)
VELMORA_IMPLEMENT_CLASS(TListBox)
VELMORA_IMPLEMENT_CLASS(TCustomComboBox)
VELMORA_IMPLEMENT_CLASS(TComboBox)
VELMORA_IMPLEMENT_ENUM(TComboBoxStyle, "csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed",
                       "csOwnerDrawVariable")

namespace {

// Role under which each row keeps its TObject pointer, stored as a quintptr and cast back on read;
// every insert goes through InsertObject, which writes it, null included.
constexpr int kObjectRole = Qt::UserRole + 1;

// Where a text belongs in a list sorted without regard to case.
template <class Get>
int SortedPosition(int count, const QString& text, Get get)
{
    // Upper-bound binary search over a list already in case-insensitive order: it returns the
    // index after every entry that compares equal, so a duplicate goes after its equals. Example:
    // "apple","Banana","cherry" with text "banana": mid=1 compares equal, so low=2; mid=2 "cherry"
    // is greater, so high=2; the result is 2. An empty list gives 0.
    int low = 0, high = count;
    while (low < high) {
        const int mid = (low + high) / 2;
        if (QString::compare(get(mid), text, Qt::CaseInsensitive) <= 0)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

// TStrings view over a QListWidget that the adapter does not own; the sorted flag is a reference
// into the owning control, so the control must outlive the adapter.
class TListBoxStrings final : public TStrings {
public:
    TListBoxStrings(QListWidget* list, const bool& sorted) : m_list(list), m_sorted(sorted) {}

    int Count() const override { return m_list->count(); }
    QString Get(int index) const override
    {
        CheckIndex(index, Count());
        return m_list->item(index)->text();
    }
    // Changes only the text; a sorted list is not re-sorted here.
    void Put(int index, const QString& text) override
    {
        CheckIndex(index, Count());
        m_list->item(index)->setText(text);
    }
    TObject* GetObject(int index) const override
    {
        CheckIndex(index, Count());
        return reinterpret_cast<TObject*>(m_list->item(index)->data(kObjectRole).value<quintptr>());
    }
    void PutObject(int index, TObject* object) override
    {
        CheckIndex(index, Count());
        m_list->item(index)->setData(kObjectRole, QVariant::fromValue(quintptr(object)));
    }
    // Sorted lists ignore the append position and insert at the binary-search position; the
    // returned index is where the row actually landed.
    int AddObject(const QString& text, TObject* object) override
    {
        int index = Count();
        if (m_sorted)
            index = SortedPosition(Count(), text, [this](int i) { return m_list->item(i)->text(); });
        InsertObject(index, text, object);
        return index;
    }
    void Insert(int index, const QString& text) override { InsertObject(index, text, nullptr); }
    // index may equal Count() to append; anything outside 0..Count() goes to IndexError before any
    // item is created.
    void InsertObject(int index, const QString& text, TObject* object) override
    {
        if (index < 0 || index > Count())
            IndexError(index);
        auto* item = new QListWidgetItem(text);
        item->setData(kObjectRole, QVariant::fromValue(quintptr(object)));
        m_list->insertItem(index, item);
    }
    void Delete(int index) override
    {
        CheckIndex(index, Count());
        // takeItem detaches the row from the widget and hands it back, so it must be deleted here.
        delete m_list->takeItem(index);
    }
    void Clear() override { m_list->clear(); }

private:
    QListWidget* m_list;
    const bool& m_sorted;
};

// Same adapter for a QComboBox, with the same lifetime rule for the referenced sorted flag.
class TComboBoxStrings final : public TStrings {
public:
    TComboBoxStrings(QComboBox* combo, const bool& sorted) : m_combo(combo), m_sorted(sorted) {}

    int Count() const override { return m_combo->count(); }
    QString Get(int index) const override
    {
        CheckIndex(index, Count());
        return m_combo->itemText(index);
    }
    void Put(int index, const QString& text) override
    {
        CheckIndex(index, Count());
        m_combo->setItemText(index, text);
    }
    TObject* GetObject(int index) const override
    {
        CheckIndex(index, Count());
        return reinterpret_cast<TObject*>(m_combo->itemData(index, kObjectRole).value<quintptr>());
    }
    void PutObject(int index, TObject* object) override
    {
        CheckIndex(index, Count());
        m_combo->setItemData(index, QVariant::fromValue(quintptr(object)), kObjectRole);
    }
    int AddObject(const QString& text, TObject* object) override
    {
        int index = Count();
        if (m_sorted)
            index = SortedPosition(Count(), text, [this](int i) { return m_combo->itemText(i); });
        InsertObject(index, text, object);
        return index;
    }
    void Insert(int index, const QString& text) override { InsertObject(index, text, nullptr); }
    void InsertObject(int index, const QString& text, TObject* object) override
    {
        if (index < 0 || index > Count())
            IndexError(index);
        // Inserting into an editable combo box must not change its text.
        const QString edit = m_combo->isEditable() ? m_combo->currentText() : QString();
        const int current = m_combo->currentIndex();
        // Inserted with empty user data, then the object pointer is stored under kObjectRole, so
        // row and object stay at the same index.
        m_combo->insertItem(index, text, QVariant());
        m_combo->setItemData(index, QVariant::fromValue(quintptr(object)), kObjectRole);
        // Only when nothing was current is the state undone: the index goes back to -1 and an
        // editable box gets its saved text again.
        if (current < 0) {
            m_combo->setCurrentIndex(-1);
            if (m_combo->isEditable())
                m_combo->setEditText(edit);
        }
    }
    void Delete(int index) override
    {
        CheckIndex(index, Count());
        m_combo->removeItem(index);
    }
    void Clear() override { m_combo->clear(); }

private:
    QComboBox* m_combo;
    const bool& m_sorted;
};

} // namespace

// ---- TCustomListBox ----

TCustomListBox::TCustomListBox(TComponent* owner) : TWinControl(owner)
{
    // Starts with the window colour, which DefaultColor also reports.
    SetColorField(clWindow);
    auto* list = new QListWidget();
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    InitWidget(list, true);
    // The viewport is registered as an input widget because a scroll area receives its mouse input
    // on the viewport, not on the list itself.
    AddInputWidget(list->viewport(), true, false);
    list->setFocusPolicy(Qt::StrongFocus);
    // The adapter binds to m_sorted by reference, so later SetSorted calls change how it adds
    // items.
    m_items = std::make_unique<TListBoxStrings>(list, m_sorted);
    QObject::connect(list, &QListWidget::currentRowChanged, list, [this] {
        // Changes made by the control itself (m_settingIndex) or during loading do not fire Click;
        // only user-driven row changes do.
        if (m_settingIndex || IsLoading())
            return;
        GuardedCall([this] { Click(); });
    });
    // Default size 121 by 97.
    SetBounds(0, 0, 121, 97);
}

TCustomListBox::~TCustomListBox()
{
    // The adapter is released in the body, before the base class tears down the widget it points
    // at.
    m_items.reset();
}

void TListBox::Publish()
{
    PublishColor<TListBox>(clWindow, false);
    PublishFont<TListBox>();
    // The defaults given here match the field initialisers, such as m_itemHeight = 13 and m_sorted
    // = false.
    RegisterProperty<TListBox>("ItemHeight", &TListBox::ItemHeight, &TListBox::SetItemHeight).Default(13);
    RegisterProperty<TListBox>("Items", &TListBox::Items, &TListBox::SetItems);
    RegisterProperty<TListBox>("MultiSelect", &TListBox::MultiSelect, &TListBox::SetMultiSelect).Default(false);
    RegisterProperty<TListBox>("Sorted", &TListBox::Sorted, &TListBox::SetSorted).Default(false);
    PublishMouseEvents<TListBox>();
    PublishKeyEvents<TListBox>();
}

QListWidget* TCustomListBox::ListWidget() const
{
    return qobject_cast<QListWidget*>(Widget());
}

int TCustomListBox::ColorRole() const
{
    return QPalette::Base;
}

void TCustomListBox::SetItems(TStrings* items)
{
    // The given list is copied by Assign and not kept; a null argument empties the items.
    if (items)
        m_items->Assign(*items);
    else
        m_items->Clear();
}

int TCustomListBox::ItemIndex() const
{
    return ListWidget()->currentRow();
}

void TCustomListBox::SetItemIndex(int index)
{
    // Out-of-range indexes become -1 instead of raising; with 3 items, SetItemIndex(5) leaves no
    // current row and clears the selection.
    if (index < -1 || index >= Count())
        index = -1;
    // The guard makes the currentRowChanged handler skip Click for this change.
    m_settingIndex = true;
    ListWidget()->setCurrentRow(index);
    if (index < 0)
        ListWidget()->clearSelection();
    m_settingIndex = false;
}

void TCustomListBox::SetMultiSelect(bool multi)
{
    m_multiSelect = multi;
    // Multi-select uses extended selection (shift and ctrl ranges); single mode lets only one row
    // be selected.
    ListWidget()->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

bool TCustomListBox::Selected(int index) const
{
    if (index < 0 || index >= Count())
        Raise<EListError>(QStringLiteral("List index out of bounds (%1)"), index);
    return ListWidget()->item(index)->isSelected();
}

void TCustomListBox::SetSelected(int index, bool selected)
{
    if (index < 0 || index >= Count())
        Raise<EListError>(QStringLiteral("List index out of bounds (%1)"), index);
    m_settingIndex = true;
    // In single-select mode, selecting moves the current row so the old selection goes away;
    // deselecting, or any change in multi-select mode, toggles just that row's flag.
    if (!m_multiSelect && selected)
        ListWidget()->setCurrentRow(index);
    else
        ListWidget()->item(index)->setSelected(selected);
    m_settingIndex = false;
}

int TCustomListBox::SelCount() const
{
    // -1 in single-select mode, not the count of selected rows.
    return m_multiSelect ? int(ListWidget()->selectedItems().size()) : -1;
}

void TCustomListBox::SetSorted(bool sorted)
{
    if (sorted == m_sorted)
        return;
    m_sorted = sorted;
    // Turning sorting off keeps the current order.
    if (!sorted)
        return;
    std::vector<std::pair<QString, TObject*>> items;
    for (int i = 0; i < Count(); ++i)
        items.emplace_back(m_items->Get(i), m_items->GetObject(i));
    // Stable sort, so entries equal without regard to case keep their relative order; each text
    // stays paired with its object.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    m_items->Clear();
    // Appending at Count() rebuilds the already sorted order directly, with no binary search per
    // row.
    for (const auto& [text, object] : items)
        m_items->InsertObject(m_items->Count(), text, object);
}

int TCustomListBox::ItemHeight() const
{
    return m_itemHeight;
}

void TCustomListBox::SetItemHeight(int height)
{
    // Heights below 1 are raised to 1.
    m_itemHeight = std::max(1, height);
}

int TCustomListBox::TopIndex() const
{
    // itemAt works in viewport coordinates, so (0,0) is the first visible row; an empty list gives
    // 0.
    QListWidgetItem* item = ListWidget()->itemAt(0, 0);
    return item ? ListWidget()->row(item) : 0;
}

void TCustomListBox::SetTopIndex(int index)
{
    // An index with no row gives a null item and nothing scrolls.
    if (QListWidgetItem* item = ListWidget()->item(index))
        ListWidget()->scrollToItem(item, QAbstractItemView::PositionAtTop);
}

void TCustomListBox::ClearSelection()
{
    m_settingIndex = true;
    ListWidget()->clearSelection();
    m_settingIndex = false;
}

void TCustomListBox::SelectAll()
{
    // Does nothing in single-select mode.
    if (m_multiSelect)
        ListWidget()->selectAll();
}

int TCustomListBox::ItemAtPos(QPoint point, bool existing) const
{
    // The point is in the control's coordinates and is mapped into the viewport before the lookup.
    QListWidgetItem* item = ListWidget()->itemAt(ListWidget()->viewport()->mapFrom(Widget(), point));
    if (item)
        return ListWidget()->row(item);
    // With existing false a miss gives Count(), the position after the last row; with 3 rows a
    // point below them gives 3.
    return existing ? -1 : Count();
}

// ---- TCustomComboBox ----

TCustomComboBox::TCustomComboBox(TComponent* owner) : TWinControl(owner)
{
    SetColorField(clWindow);
    auto* combo = new QComboBox();
    // NoInsert keeps pressing Enter in the edit from adding the typed text as a new item.
    combo->setInsertPolicy(QComboBox::NoInsert);
    // 8 matches the published DropDownCount default.
    combo->setMaxVisibleItems(8);
    InitWidget(combo);
    combo->setFocusPolicy(Qt::StrongFocus);
    m_items = std::make_unique<TComboBoxStrings>(combo, m_sorted);
    // Editable to match the default csDropDown style; the line edit only exists once the box is
    // editable, so AttachLineEdit has to come after.
    combo->setEditable(true);
    AttachLineEdit();
    // activated fires only for the user's choice of an item. The weak reference stops Change from
    // running when a Select handler has destroyed the control.
    QObject::connect(combo, &QComboBox::activated, combo, [this] {
        GuardedCall([this] {
            TWeakRef<TCustomComboBox> alive(this);
            Select();
            if (alive)
                Change();
        });
    });
    // Default size 145 by 21.
    SetBounds(0, 0, 145, 21);
}

TCustomComboBox::~TCustomComboBox()
{
    // Released first for the same reason as in the list box: the adapter points at the widget.
    m_items.reset();
}

void TComboBox::Publish()
{
    PublishColor<TComboBox>(clWindow, false);
    RegisterProperty<TComboBox>("DropDownCount", &TComboBox::DropDownCount, &TComboBox::SetDropDownCount)
        .Default(8);
    PublishFont<TComboBox>();
    RegisterProperty<TComboBox>("MaxLength", &TComboBox::MaxLength, &TComboBox::SetMaxLength).Default(0);
    RegisterProperty<TComboBox>("Sorted", &TComboBox::Sorted, &TComboBox::SetSorted).Default(false);
    RegisterProperty<TComboBox>("Style", &TComboBox::Style, &TComboBox::SetStyle).Default(csDropDown);
    // The items come before the index and the text that refer to them.
    RegisterProperty<TComboBox>("Items", &TComboBox::Items, &TComboBox::SetItems);
    RegisterProperty<TComboBox>("ItemIndex", &TComboBox::ItemIndex, &TComboBox::SetItemIndex).Default(-1);
    PublishText<TComboBox>();
    RegisterProperty<TComboBox>("OnChange", &TComboBox::GetOnChange, &TComboBox::SetOnChange);
    RegisterProperty<TComboBox>("OnClick", &TControl::GetOnClick, &TControl::SetOnClick);
    RegisterProperty<TComboBox>("OnCloseUp", &TComboBox::GetOnCloseUp, &TComboBox::SetOnCloseUp);
    RegisterProperty<TComboBox>("OnDblClick", &TControl::GetOnDblClick, &TControl::SetOnDblClick);
    RegisterProperty<TComboBox>("OnDropDown", &TComboBox::GetOnDropDown, &TComboBox::SetOnDropDown);
    RegisterProperty<TComboBox>("OnSelect", &TComboBox::GetOnSelect, &TComboBox::SetOnSelect);
    PublishKeyEvents<TComboBox>();
}

QComboBox* TCustomComboBox::ComboBox() const
{
    return qobject_cast<QComboBox*>(Widget());
}

int TCustomComboBox::ColorRole() const
{
    return QPalette::Base;
}

void TCustomComboBox::AttachLineEdit()
{
    // A non-editable box has no line edit, so there is nothing to attach.
    QLineEdit* edit = ComboBox()->lineEdit();
    if (!edit)
        return;
    AddInputWidget(edit, true, true);
    // Zero means no limit, so the edit's own maximum is left alone.
    if (m_maxLength > 0)
        edit->setMaxLength(m_maxLength);
    // textEdited reports only typing, not programmatic changes, so setting Text or ItemIndex does
    // not fire OnChange here.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [this] {
        if (!IsLoading())
            GuardedCall([this] { Change(); });
    });
}

void TCustomComboBox::SetStyle(TComboBoxStyle style)
{
    if (style == m_style)
        return;
    m_style = style;
    // Only csDropDown and csSimple are editable; the other three styles give a plain drop-down
    // list.
    const bool editable = style == csDropDown || style == csSimple;
    if (editable != ComboBox()->isEditable()) {
        // The text is read before the switch, and when the box becomes editable it is set again in
        // the new line edit, which is created then and needs its signals attached.
        const QString text = GetText();
        ComboBox()->setEditable(editable);
        if (editable) {
            AttachLineEdit();
            ComboBox()->setEditText(text);
        }
    }
}

void TCustomComboBox::SetItems(TStrings* items)
{
    if (items)
        m_items->Assign(*items);
    else
        m_items->Clear();
}

int TCustomComboBox::ItemIndex() const
{
    return ComboBox()->currentIndex();
}

void TCustomComboBox::SetItemIndex(int index)
{
    // Out-of-range indexes become -1.
    if (index < -1 || index >= m_items->Count())
        index = -1;
    ComboBox()->setCurrentIndex(index);
    // Clearing the index alone can leave the old text in the edit, so an editable box is emptied
    // explicitly.
    if (index < 0 && ComboBox()->isEditable())
        ComboBox()->setEditText(QString());
}

QString TCustomComboBox::GetText() const
{
    return ComboBox()->currentText();
}

void TCustomComboBox::SetText(const QString& text)
{
    // No change and no CM_TEXTCHANGED when the text is already equal.
    if (text == GetText())
        return;
    if (ComboBox()->isEditable()) {
        // MatchFixedString matches without regard to case, so a found item only becomes current
        // when its text is also equal with case; for example "Abc" with the item "abc" leaves the
        // index at -1 and shows "Abc" in the edit.
        const int index = ComboBox()->findText(text, Qt::MatchFixedString);
        ComboBox()->setCurrentIndex(index >= 0 && ComboBox()->itemText(index) == text ? index : -1);
        ComboBox()->setEditText(text);
    } else {
        // A drop-down list cannot show free text: a match, ignoring case, becomes current, and no
        // match gives -1.
        ComboBox()->setCurrentIndex(ComboBox()->findText(text, Qt::MatchFixedString));
    }
    Perform(CM_TEXTCHANGED);
}

void TCustomComboBox::SetSorted(bool sorted)
{
    if (sorted == m_sorted)
        return;
    m_sorted = sorted;
    if (sorted) {
        QStringList texts = m_items->ToStringList();
        // Stable, case-insensitive sort; the items are then cleared and added again while m_sorted
        // is already true.
        std::stable_sort(texts.begin(), texts.end(),
                         [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
        const QString text = GetText();
        m_items->Clear();
        m_items->AddStrings(texts);
        // Puts back the text saved before the clear, which also reselects the item with that text.
        SetText(text);
    }
}

int TCustomComboBox::DropDownCount() const
{
    return ComboBox()->maxVisibleItems();
}

void TCustomComboBox::SetDropDownCount(int count)
{
    // At least one row is shown in the drop-down.
    ComboBox()->setMaxVisibleItems(std::max(1, count));
}

void TCustomComboBox::SetMaxLength(int length)
{
    // Negative lengths become 0; the line edit gets 32767 for 0, meaning no limit.
    m_maxLength = std::max(0, length);
    if (QLineEdit* edit = ComboBox()->lineEdit())
        edit->setMaxLength(m_maxLength == 0 ? 32767 : m_maxLength);
}

bool TCustomComboBox::DroppedDown() const
{
    return ComboBox()->view() && ComboBox()->view()->isVisible();
}

void TCustomComboBox::SetDroppedDown(bool dropped)
{
    if (dropped) {
        // OnDropDown runs before the popup opens and OnCloseUp after it closes; both fire even if
        // the popup was already in that state.
        OnDropDown(this);
        ComboBox()->showPopup();
    } else {
        ComboBox()->hidePopup();
        OnCloseUp(this);
    }
}

void TCustomComboBox::Clear()
{
    m_items->Clear();
    // Empties the edit too, since clearing the items may leave typed text behind.
    if (ComboBox()->isEditable())
        ComboBox()->setEditText(QString());
}

void TCustomComboBox::SelectAll()
{
    if (QLineEdit* edit = ComboBox()->lineEdit())
        edit->selectAll();
}

void TCustomComboBox::Change()
{
    OnChange(this);
}

void TCustomComboBox::Select()
{
    // OnSelect runs before OnClick.
    OnSelect(this);
    OnClick(this);
}

} // namespace velmora
