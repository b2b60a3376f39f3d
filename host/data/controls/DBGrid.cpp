/*
 * Shows a dataset in a QTableView through TDBGridModel, with TDBGridColumns describing the columns
 * and a nested TDataLink feeding dataset events in. Dataset events refresh the model and call
 * SyncCurrent, which moves the view's current cell to the dataset's display cursor. Moves made in
 * the view go the other way through CurrentMoved, which sets the dataset's record number.
 * m_syncing breaks the loop between the two directions, and m_destroying stops column changes from
 * touching the model during teardown. KeyDown maps Insert, Down, Esc and Ctrl+Delete onto dataset
 * operations.
 */
#include "host/data/controls/DBGrid.h"

#include "host/data/DataSet.h"
#include "host/data/controls/DBCtrls.h"
#include "host/data/controls/DBGridColumns.h"
#include "host/data/controls/DBGridModel.h"
#include "host/gui/ControlPublish.h"
#include "host/gui/Dialogs.h"
#include "host/gui/ExceptionGuard.h"

#include <QHeaderView>
#include <QTableView>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TDBGrid)

class TDBGrid::Link : public TDataLink {
public:
    explicit Link(TDBGrid* grid) : m_grid(grid) {}
    void ActiveChanged() override
    {
        // An inactive dataset clears the model. Widths are reapplied after the model changes
        // because they are set per view column.
        m_grid->m_model->SetDataSet(Active() ? DataSet() : nullptr);
        m_grid->ApplyColumnWidths();
        m_grid->SyncCurrent();
    }
    void LayoutChanged() override { ActiveChanged(); }
    void DataSetChanged() override
    {
        m_grid->m_model->Refresh();
        m_grid->SyncCurrent();
    }
    void DataSetScrolled(int) override
    {
        m_grid->m_model->Refresh();
        m_grid->SyncCurrent();
    }
    // Only the display cursor's row is refreshed, not the whole model.
    void RecordChanged(TField*) override
    {
        if (DataSet())
            m_grid->m_model->RefreshRow(DataSet()->DisplayCursor());
    }
    // Entering or leaving edit mode takes the full refresh path.
    void EditingChanged() override { DataSetChanged(); }

private:
    TDBGrid* m_grid;
};

TDBGrid::TDBGrid(TComponent* owner)
    : TWinControl(owner), m_columns(std::make_unique<TDBGridColumns>(this)),
      m_model(std::make_unique<TDBGridModel>(m_columns.get())), m_link(std::make_unique<Link>(this))
{
    SetColorField(clWindow);
    auto* view = new QTableView();
    view->setModel(m_model.get());
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                          | QAbstractItemView::AnyKeyPressed);
    // One fixed height for every row: the view never measures contents.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(m_rowHeight);
    view->verticalHeader()->setMinimumWidth(14);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view->setWordWrap(false);
    InitWidget(view, true);
    AddInputWidget(view->viewport(), true, true);
    view->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, view,
                     [this](const QModelIndex& current) {
                         // Moves made by SyncCurrent set m_syncing and are ignored here, so the
                         // dataset is not sent to where it already is. Exceptions from
                         // CurrentMoved pass through GuardedCall.
                         if (m_syncing || !current.isValid())
                             return;
                         GuardedCall([&] { CurrentMoved(current.row()); });
                     });
    SetBounds(0, 0, 320, 120);
}

TDBGrid::~TDBGrid()
{
    ReleaseReferences();
    // The columns die after the model and the view: they report to nobody.
    m_destroying = true;
    // The link is detached, and the view is released from the model, before the members are
    // destroyed.
    m_link->SetDataSource(nullptr);
    // The model member is destroyed right after this body, so the view must not keep pointing at
    // it.
    if (QTableView* view = View())
        view->setModel(nullptr);
}

void TDBGrid::Publish()
{
    RegisterProperty<TDBGrid>("Columns", &TDBGrid::Columns, &TDBGrid::SetColumns).Stored(&TDBGrid::HasColumns);
    RegisterProperty<TDBGrid>("DataSource", &TDBGrid::DataSource, &TDBGrid::SetDataSource);
    RegisterProperty<TDBGrid>("DefaultRowHeight", &TDBGrid::DefaultRowHeight, &TDBGrid::SetDefaultRowHeight)
        .Default(18);
    RegisterProperty<TDBGrid>("ReadOnly", &TDBGrid::ReadOnly, &TDBGrid::SetReadOnly).Default(false);
    PublishColor<TDBGrid>(clWindow, false);
    PublishFont<TDBGrid>();
    PublishMouseEvents<TDBGrid>();
    PublishKeyEvents<TDBGrid>();
}

void TDBGrid::SetColumns(TDBGridColumns* columns)
{
    // A null argument is ignored; otherwise its contents are assigned to the grid's own
    // collection, which stays owned by the grid.
    if (columns)
        m_columns->Assign(columns);
}

bool TDBGrid::HasColumns() const
{
    return m_columns->Count() > 0;
}

void TDBGrid::ColumnsChanged()
{
    // Skipped during destruction and before the model exists, since the column collection is
    // constructed before the model.
    if (m_destroying || !m_model)
        return;
    m_model->Reset();
    ApplyColumnWidths();
    SyncCurrent();
}

void TDBGrid::ApplyColumnWidths()
{
    QTableView* view = View();
    // Columns with a width of 0 or less keep the view's current width.
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (int width = m_model->ColumnWidth(c); width > 0)
            view->setColumnWidth(c, width);
}

QTableView* TDBGrid::View() const
{
    return qobject_cast<QTableView*>(Widget());
}

TDataSource* TDBGrid::DataSource() const
{
    return m_link->DataSource();
}

void TDBGrid::SetDataSource(TDataSource* source)
{
    LinkDataSource(this, *m_link, source);
    // Called directly so that the model and the current cell follow the new source at once.
    m_link->ActiveChanged();
}

void TDBGrid::Notification(TComponent* component, TOperation operation)
{
    TWinControl::Notification(component, operation);
    if (operation == opRemove && m_link && component == m_link->DataSource())
        m_link->SetDataSource(nullptr);
}

void TDBGrid::SetReadOnly(bool readOnly)
{
    // The grid's flag is kept for KeyDown, the link's flag for the dataset, and the edit triggers
    // for editing inside a cell.
    m_readOnly = readOnly;
    m_link->SetReadOnly(readOnly);
    View()->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                     : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                           | QAbstractItemView::AnyKeyPressed);
}

void TDBGrid::SetDefaultRowHeight(int height)
{
    // Heights below 8 are raised to 8: 4 becomes 8, while 20 stays 20.
    m_rowHeight = std::max(8, height);
    View()->verticalHeader()->setDefaultSectionSize(m_rowHeight);
}

int TDBGrid::CurrentRow() const
{
    QModelIndex current = View()->currentIndex();
    // Returns -1 when the view has no current cell.
    return current.isValid() ? current.row() : -1;
}

int TDBGrid::SelectedIndex() const
{
    QModelIndex current = View()->currentIndex();
    // Returns column 0 when there is no current cell.
    return current.isValid() ? current.column() : 0;
}

void TDBGrid::SetSelectedIndex(int index)
{
    QModelIndex current = View()->currentIndex();
    int row = current.isValid() ? current.row() : 0;
    // Keeps the current row, or uses row 0 when there is none.
    View()->setCurrentIndex(m_model->index(row, index));
}

TField* TDBGrid::SelectedField() const
{
    return m_model->ColumnField(SelectedIndex());
}

void TDBGrid::SyncCurrent()
{
    TDataSet* d = m_model->DataSet();
    // DisplayCursor is the dataset's row in the view. With no dataset, row is -1 and nothing
    // moves.
    int row = d ? d->DisplayCursor() : -1;
    m_syncing = true;
    // With no columns there is no valid index to move to.
    if (row >= 0 && m_model->columnCount() > 0) {
        QModelIndex target = m_model->index(row, std::max(0, SelectedIndex()));
        if (View()->currentIndex() != target)
            View()->setCurrentIndex(target);
        // scrollTo runs even when the cell already matches, so the current row is brought into
        // view after each refresh.
        View()->scrollTo(target);
    }
    m_syncing = false;
}

void TDBGrid::CurrentMoved(int row)
{
    TDataSet* d = m_model->DataSet();
    // Does nothing without an active dataset, or when the view already sits on the dataset's row.
    if (!d || !d->Active() || row == d->DisplayCursor())
        return;
    try {
        // RecNo counts from 1 and view rows count from 0, so row 4 goes to record 5.
        d->SetRecNo(row + 1);
    } catch (...) {
        // If the move fails, the view is put back on the dataset's row before the exception
        // continues.
        SyncCurrent();
        throw;
    }
    SyncCurrent();
}

bool TDBGrid::WantsKey(uint16_t key, TShiftState shift) const
{
    TDataSet* d = m_model->DataSet();
    // Esc is claimed while a record is being edited or inserted, so that KeyDown can cancel it.
    if (key == VK_ESCAPE && d && (d->State() == dsEdit || d->State() == dsInsert))
        return true;
    return TWinControl::WantsKey(key, shift);
}

void TDBGrid::KeyDown(uint16_t& key, TShiftState shift)
{
    TWinControl::KeyDown(key, shift);
    TDataSet* d = m_model->DataSet();
    // A key already zeroed by the base handler is left alone.
    if (!key || !d || !d->Active())
        return;
    // Editing needs both the grid and the dataset to allow it.
    bool editable = !m_readOnly && d->CanModify();
    if (key == VK_INSERT && shift.IsEmpty() && editable) {
        d->Insert();
        key = 0;
    } else if (key == VK_DOWN && shift.IsEmpty() && editable && d->State() != dsInsert
               && (d->IsEmpty() || d->DisplayCursor() == d->DisplayRowCount() - 1)) {
        // Down on the last row, or in an empty dataset, appends a record: with 5 rows and the
        // cursor on row 4, a new record is added. This does not happen while already inserting, so
        // a second Down does not append again.
        d->Append();
        key = 0;
    } else if (key == VK_ESCAPE && (d->State() == dsEdit || d->State() == dsInsert)) {
        d->Cancel();
        key = 0;
    } else if (key == VK_DELETE && shift.Contains(ssCtrl) && editable && !d->IsEmpty()) {
        // Ctrl+Delete asks before deleting; the key is consumed whichever button is chosen.
        if (MessageDlg(QStringLiteral("Delete record?"), mtConfirmation, mbOKCancel) == mrOk)
            d->Delete();
        key = 0;
    }
}

} // namespace velmora
