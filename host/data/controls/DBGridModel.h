#pragma once
// Private to TDBGrid: the Qt table model over a dataset's rows. It reads
// the row store directly (data() never moves the dataset's cursor) and counts
// what the view asks for, so tests can see that only visible rows are read.

#include <QAbstractTableModel>
#include <QPointer>

namespace velmora {

class TDataSet;
class TField;
class TDBGridColumns;

class TDBGridModel : public QAbstractTableModel {
public:
    explicit TDBGridModel(const TDBGridColumns* columns) : m_gridColumns(columns) {}

    void SetDataSet(TDataSet* dataSet);
    TDataSet* DataSet() const { return m_dataSet; }
    // The fields shown, one per column.
    TField* ColumnField(int column) const;
    int ColumnOf(const TField* field) const;
    // The column's width from its TColumn; 0 for the default.
    int ColumnWidth(int column) const;
    // Rebuilds rows and columns.
    void Reset();
    // Repaints rows and the indicator; a changed row count resets.
    void Refresh();
    void RefreshRow(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Diagnostics for tests: how many display texts were asked for and the highest row.
    int DataRequests() const { return m_requests; }
    int MaxRowAsked() const { return m_maxRow; }
    void ResetCounters()
    {
        m_requests = 0;
        m_maxRow = -1;
    }

private:
    struct Column {
        TField* field = nullptr;
        QString title;
        int width = 0;
        bool readOnly = false;
    };
    void CollectColumns();
    const TDBGridColumns* m_gridColumns;
    TDataSet* m_dataSet = nullptr;
    std::vector<Column> m_columns;
    int m_rows = 0;
    mutable int m_requests = 0;
    mutable int m_maxRow = -1;
};

} // namespace velmora
