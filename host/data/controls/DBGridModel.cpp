/*
 * Serves a dataset's rows and fields to a Qt table view. CollectColumns builds one Column entry
 * per shown field. These come either from the grid's visible, ready TColumn items or, when there
 * are none, from every visible dataset field. Reset rebuilds the columns and the cached row count
 * inside beginResetModel/endResetModel. Refresh repaints cells and the row indicator, falling back
 * to a reset when the row count changed. data() reads display text by row from the dataset, and
 * setData writes only to the cursor row after putting the dataset into edit.
 */
#include "host/data/controls/DBGridModel.h"

#include "host/data/DataSet.h"
#include "host/data/Field.h"
#include "host/data/controls/DBGridColumns.h"
#include "host/gui/ExceptionGuard.h"

#include <algorithm>

namespace velmora {

void TDBGridModel::SetDataSet(TDataSet* dataSet)
{
    m_dataSet = dataSet;
    Reset();
}

void TDBGridModel::CollectColumns()
{
    m_columns.clear();
    // A missing or inactive dataset leaves no columns, so columnCount reports 0.
    if (!m_dataSet || !m_dataSet->Active())
        return;
    if (m_gridColumns && m_gridColumns->Count() > 0) {
        // A column naming a field the dataset lacks stays, empty.
        for (int i = 0; i < m_gridColumns->Count(); ++i) {
            // A column whose constructor still runs is skipped; its ColumnReady call rebuilds the
            // grid later.
            if (!m_gridColumns->IsReady(i))
                continue;
            const TColumn* c = m_gridColumns->Items(i);
            // Hidden columns are left out, so model indexes can differ from TColumn indexes: with
            // A, hidden B, C, model column 1 is C. An unknown field name gives a nullptr field, so
            // the column stays empty.
            if (c->Visible())
                m_columns.push_back({m_dataSet->FindField(c->FieldName()), c->Title()->Caption(), c->Width(),
                                     c->ReadOnly()});
        }
        return;
    }
    // Default columns have no title, width 0 and no column-level read-only flag, so headers fall
    // back to the field's DisplayLabel.
    for (TField* field : m_dataSet->Fields()->List())
        if (field->Visible())
            m_columns.push_back({field, QString(), 0, false});
}

void TDBGridModel::Reset()
{
    beginResetModel();
    CollectColumns();
    // The row count is cached so rowCount need not ask the dataset; Refresh compares against it to
    // detect growth or shrinkage.
    m_rows = m_dataSet && m_dataSet->Active() ? m_dataSet->DisplayRowCount() : 0;
    endResetModel();
}

void TDBGridModel::Refresh()
{
    int rows = m_dataSet && m_dataSet->Active() ? m_dataSet->DisplayRowCount() : 0;
    // A changed row count cannot be expressed with dataChanged, so the model resets instead.
    if (rows != m_rows) {
        Reset();
        return;
    }
    if (m_rows > 0 && !m_columns.empty())
        emit dataChanged(index(0, 0), index(m_rows - 1, int(m_columns.size()) - 1));
    // The vertical header is repainted too, because the indicator follows the cursor and the
    // dataset state.
    if (m_rows > 0)
        emit headerDataChanged(Qt::Vertical, 0, m_rows - 1);
}

void TDBGridModel::RefreshRow(int row)
{
    // Out-of-range rows, including -1, and a model without columns are ignored.
    if (row < 0 || row >= m_rows || m_columns.empty())
        return;
    emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
    emit headerDataChanged(Qt::Vertical, row, row);
}

TField* TDBGridModel::ColumnField(int column) const
{
    return column >= 0 && size_t(column) < m_columns.size() ? m_columns[size_t(column)].field : nullptr;
}

int TDBGridModel::ColumnOf(const TField* field) const
{
    auto it = std::find_if(m_columns.begin(), m_columns.end(), [&](const Column& c) { return c.field == field; });
    return it == m_columns.end() ? -1 : int(it - m_columns.begin());
}

int TDBGridModel::ColumnWidth(int column) const
{
    return column >= 0 && size_t(column) < m_columns.size() ? m_columns[size_t(column)].width : 0;
}

int TDBGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TDBGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TDBGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_dataSet || !m_dataSet->Active() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    TField* field = ColumnField(index.column());
    // Rows past the dataset's current display count yield nothing, covering a view that still
    // holds an older row count.
    if (!field || index.row() >= m_dataSet->DisplayRowCount())
        return {};
    // Counted only after the guards, so the counters reflect real text reads; tests use them to
    // check that only visible rows are fetched.
    ++m_requests;
    m_maxRow = std::max(m_maxRow, index.row());
    QString text;
    GuardedCall([&] {
        // The editor on the cursor row gets field->Text(), which includes an edit in progress;
        // every other cell comes from the row store by row number.
        if (role == Qt::EditRole && index.row() == m_dataSet->DisplayCursor())
            text = field->Text();
        else
            text = m_dataSet->DisplayTextAtRow(index.row(), field);
    });
    return text;
}

QVariant TDBGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal) {
        if (section < 0 || size_t(section) >= m_columns.size())
            return QString();
        const Column& c = m_columns[size_t(section)];
        return !c.title.isEmpty() ? c.title : (c.field ? c.field->DisplayLabel() : QString());
    }
    // The indicator: the current record, and whether it is being edited or inserted.
    if (!m_dataSet || section != m_dataSet->DisplayCursor())
        return QString();
    switch (m_dataSet->State()) {
    case dsEdit: return QStringLiteral("I");
    case dsInsert: return QStringLiteral("*");
    default: return QStringLiteral("\u25B6");
    }
}

Qt::ItemFlags TDBGridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    TField* field = ColumnField(index.column());
    // Editable only when the field exists, neither field nor grid column is read-only, and the
    // dataset can modify.
    if (field && !field->ReadOnly() && !m_columns[size_t(index.column())].readOnly && m_dataSet
        && m_dataSet->CanModify())
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TDBGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TField* field = ColumnField(index.column());
    if (role != Qt::EditRole || !field || !m_dataSet)
        return false;
    bool stored = false;
    GuardedCall([&] {
        // Only the cursor row accepts edits, since the field holds the current record; other rows
        // return false.
        if (index.row() != m_dataSet->DisplayCursor())
            return;
        QString text = value.toString();
        // Unchanged text in browse state starts no edit, so leaving an editor untouched does not
        // put the dataset into dsEdit.
        if (text == field->Text() && m_dataSet->State() == dsBrowse)
            return;
        m_dataSet->Edit();
        field->SetText(text);
        stored = true;
    });
    return stored;
}

} // namespace velmora
