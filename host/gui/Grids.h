#pragma once
// Grids on a table view: TCustomGrid keeps the host's cell coordinates
// (ColCount × RowCount with FixedCols/FixedRows of 0 or 1 shown as the
// headers) and lets its own model ask the grid for each cell's text, so the
// view reads only the cells on screen. TDrawGrid draws cells through
// OnDrawCell on a canvas; TStringGrid keeps a text per cell (sparse).

#include "host/gui/ControlCustom.h"
#include "host/gui/GraphicsCanvas.h"
#include "host/gui/WinControl.h"

#include <QHash>
#include <memory>

class QTableView;

namespace velmora {

VELMORA_DECLARE_EXCEPTION(EInvalidGridOperation, Exception)

enum TGridOption : uint8_t {
    goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goDrawFocusSelected, goRowSizing,
    goColSizing, goRowMoving, goColMoving, goEditing, goTabs, goRowSelect, goAlwaysShowEditor, goThumbTracking,
};
VELMORA_DECLARE_ENUM(TGridOption)
using TGridOptions = TSet<TGridOption>;
VELMORA_DECLARE_SET(TGridOptions, TGridOption)

enum TGridDrawStateItem : uint8_t { gdSelected, gdFocused, gdFixed };
VELMORA_DECLARE_ENUM(TGridDrawStateItem)
using TGridDrawState = TSet<TGridDrawStateItem>;
VELMORA_DECLARE_SET(TGridDrawState, TGridDrawStateItem)

VELMORA_EVENT_TYPE(TSelectCellEvent, void(TObject*, int, int, bool&))
VELMORA_EVENT_TYPE(TDrawCellEvent, void(TObject*, int, int, TRect, TGridDrawState))
VELMORA_EVENT_TYPE(TGetEditEvent, void(TObject*, int, int, QString&))
VELMORA_EVENT_TYPE(TSetEditEvent, void(TObject*, int, int, const QString&))

class TGridModel;

class TCustomGrid : public TWinControl {
    VELMORA_CLASS(TCustomGrid, TWinControl)

    explicit TCustomGrid(TComponent* owner);
    ~TCustomGrid() override;
    static void Publish();

    int ColCount() const { return m_colCount; }
    void SetColCount(int count);
    int RowCount() const { return m_rowCount; }
    void SetRowCount(int count);
    // 0 or 1: the fixed row is the column header, the fixed column the row header.
    int FixedCols() const { return m_fixedCols; }
    void SetFixedCols(int count);
    int FixedRows() const { return m_fixedRows; }
    void SetFixedRows(int count);
    int DefaultColWidth() const { return m_defaultColWidth; }
    void SetDefaultColWidth(int width);
    int DefaultRowHeight() const { return m_defaultRowHeight; }
    void SetDefaultRowHeight(int height);
    TGridOptions Options() const { return m_options; }
    void SetOptions(TGridOptions options);
    // The current cell in grid coordinates (fixed cells counted).
    int Col() const;
    void SetCol(int col);
    int Row() const;
    void SetRow(int row);
    // Asks the model to show the cells again.
    void InvalidateGrid();
    void InvalidateCell(int col, int row);

    QTableView* View() const;

    VELMORA_EVENT_PROPERTY(TSelectCellEvent, OnSelectCell)
    VELMORA_EVENT_PROPERTY(TGetEditEvent, OnGetEditText)
    VELMORA_EVENT_PROPERTY(TSetEditEvent, OnSetEditText)

    // ---- what the model asks ----
    virtual QString CellText(int col, int row) const;
    virtual QString EditText(int col, int row);
    virtual void SetEditText(int col, int row, const QString& text);
    virtual bool CanEditCell(int col, int row) const;
    // Draws a cell itself; false lets the view draw the text.
    virtual bool DrawCell(QPainter& painter, int col, int row, const TRect& rect, TGridDrawState state);
    virtual bool SelectCell(int col, int row);

protected:
    TColor DefaultColor() const override { return clWindow; }

private:
    void ApplyShape();
    std::unique_ptr<TGridModel> m_model;
    int m_colCount = 5;
    int m_rowCount = 5;
    int m_fixedCols = 1;
    int m_fixedRows = 1;
    int m_defaultColWidth = 64;
    int m_defaultRowHeight = 24;
    TGridOptions m_options{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
    bool m_settingCurrent = false;
};

class TCustomDrawGrid : public TCustomGrid {
    VELMORA_CLASS(TCustomDrawGrid, TCustomGrid)

    explicit TCustomDrawGrid(TComponent* owner);
    ~TCustomDrawGrid() override;
    TCanvas* Canvas() const { return m_canvas.get(); }
    bool DefaultDrawing() const { return m_defaultDrawing; }
    void SetDefaultDrawing(bool on) { m_defaultDrawing = on; }
    // The rectangle of a cell in the view's viewport.
    TRect CellRect(int col, int row) const;

    VELMORA_EVENT_PROPERTY(TDrawCellEvent, OnDrawCell)

    bool DrawCell(QPainter& painter, int col, int row, const TRect& rect, TGridDrawState state) override;

private:
    std::unique_ptr<TCanvas> m_canvas;
    bool m_defaultDrawing = true;
};

class TDrawGrid : public TCustomDrawGrid {
    VELMORA_CLASS(TDrawGrid, TCustomDrawGrid)
    explicit TDrawGrid(TComponent* owner) : TCustomDrawGrid(owner) {}
    static void Publish();
};

class TStringGrid : public TDrawGrid {
    VELMORA_CLASS(TStringGrid, TDrawGrid)

    explicit TStringGrid(TComponent* owner) : TDrawGrid(owner) {}
    static void Publish();

    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString& text);
    // Cells that hold a text (the store keeps only those).
    int StoredCellCount() const { return int(m_cells.size()); }

    QString CellText(int col, int row) const override { return Cells(col, row); }
    void SetEditText(int col, int row, const QString& text) override;

private:
    QHash<quint64, QString> m_cells;
};

} // namespace velmora
