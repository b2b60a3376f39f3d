#pragma once
// Private to the grids: the Qt table model and delegate that ask a
// TCustomGrid for its cells. Model rows and columns are the grid's minus its
// fixed row and column, which the headers show.

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

namespace velmora {

class TCustomGrid;

class TGridModel : public QAbstractTableModel {
public:
    explicit TGridModel(TCustomGrid* grid) : m_grid(grid) {}
    void Reshape();
    void CellsChanged();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    TCustomGrid* m_grid;
    int m_rows = 0;
    int m_cols = 0;
};

class TGridDelegate : public QStyledItemDelegate {
public:
    explicit TGridDelegate(TCustomGrid* grid) : m_grid(grid) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TCustomGrid* m_grid;
};

} // namespace velmora
