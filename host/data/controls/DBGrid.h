#pragma once
// TDBGrid: a dataset's rows in a table view. The model reads the row store
// without moving the cursor, so only the rows on screen are ever read; the
// current cell follows the dataset and moving to another row moves the
// dataset (which posts a pending edit). Rows have one fixed height. Keys:
// Insert inserts, Down on the last row appends, Esc cancels, Ctrl+Del deletes
// after "Delete record?".

#include "host/data/DataSource.h"
#include "host/gui/WinControl.h"

#include <memory>

class QTableView;

namespace velmora {

class TDBGridModel;
class TDBGridColumns;

class TDBGrid : public TWinControl {
    VELMORA_CLASS(TDBGrid, TWinControl)

    explicit TDBGrid(TComponent* owner);
    ~TDBGrid() override;
    static void Publish();

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    int DefaultRowHeight() const { return m_rowHeight; }
    void SetDefaultRowHeight(int height);
    // The column of the current cell (0-based among the shown fields).
    int SelectedIndex() const;
    void SetSelectedIndex(int index);
    TField* SelectedField() const;
    // The row of the current cell (0-based display row), -1 when none.
    int CurrentRow() const;

    // The columns shown; without any, every visible field.
    TDBGridColumns* Columns() const { return m_columns.get(); }
    void SetColumns(TDBGridColumns* columns);
    bool HasColumns() const;
    void ColumnsChanged();

    QTableView* View() const;
    TDBGridModel* Model() const { return m_model.get(); }

    void KeyDown(uint16_t& key, TShiftState shift) override;
    bool WantsKey(uint16_t key, TShiftState shift) const override;

protected:
    void Notification(TComponent* component, TOperation operation) override;
    TColor DefaultColor() const override { return clWindow; }

private:
    class Link;
    void SyncCurrent();
    void CurrentMoved(int row);
    void ApplyColumnWidths();
    std::unique_ptr<TDBGridColumns> m_columns;
    std::unique_ptr<TDBGridModel> m_model;
    std::unique_ptr<Link> m_link;
    bool m_readOnly = false;
    bool m_syncing = false;
    bool m_destroying = false;
    int m_rowHeight = 18;
};

} // namespace velmora
