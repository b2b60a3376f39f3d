/*
 * Puts the host's grid controls on a Qt table view. TCustomGrid owns a TGridModel whose rows and
 * columns are the grid's counts minus its fixed row and column, which the view's headers show
 * instead. The model and TGridDelegate add the fixed counts back before asking the grid for a cell
 * through the virtual CellText, EditText, SetEditText, CanEditCell and DrawCell, so only cells the
 * view asks for are read. Every shape setter ends in ApplyShape, which pushes header visibility,
 * sizes and options to the view and then resets the model. TCustomDrawGrid paints through
 * OnDrawCell on a canvas bound to the view's painter, and TStringGrid keeps texts in a sparse
 * hash.
 */
#include "host/gui/Grids.h"

#include "host/gui/ControlPublish.h"
#include "host/gui/ExceptionGuard.h"
#include "host/gui/GridsModel.h"

#include <QHeaderView>
#include <QPainter>
#include <QTableView>

namespace velmora {

VELMORA_IMPLEMENT_ENUM(TGridOption, "goFixedVertLine", "goFixedHorzLine", "goVertLine", "goHorzLine",
                       "goRangeSelect", "goDrawFocusSelected", "goRowSizing", "goColSizing", "goRowMoving",
                       "goColMoving", "goEditing", "goTabs", "goRowSelect", "goAlwaysShowEditor", "goThumbTracking")
VELMORA_IMPLEMENT_SET(TGridOptions, TGridOption)
VELMORA_IMPLEMENT_ENUM(TGridDrawStateItem, "gdSelected", "gdFocused", "gdFixed")
VELMORA_IMPLEMENT_SET(TGridDrawState, TGridDrawStateItem)
VELMORA_IMPLEMENT_EVENT_TYPE(TSelectCellEvent, "Sender: TObject; ACol, ARow: Integer; var CanSelect: Boolean")
VELMORA_IMPLEMENT_EVENT_TYPE(TDrawCellEvent,
                             "Sender: TObject; ACol, ARow: Integer; Rect: TRect; State: TGridDrawState")
VELMORA_IMPLEMENT_EVENT_TYPE(TGetEditEvent, "Sender: TObject; ACol, ARow: Integer; var Value: string")
VELMORA_IMPLEMENT_EVENT_TYPE(TSetEditEvent, "Sender: TObject; ACol, ARow: Integer; const Value: string")
VELMORA_IMPLEMENT_CLASS(TCustomGrid)
VELMORA_IMPLEMENT_CLASS(TCustomDrawGrid)
VELMORA_IMPLEMENT_CLASS(TDrawGrid)
VELMORA_IMPLEMENT_CLASS(TStringGrid)

// ---- the model ----

void TGridModel::Reshape()
{
    // A full reset, not row or column insertions, because both counts and the fixed offsets can
    // change at once. The cached counts must change between begin and end, e.g. RowCount 5 with
    // FixedRows 1 gives 4 model rows.
    beginResetModel();
    m_rows = m_grid->RowCount() - m_grid->FixedRows();
    m_cols = m_grid->ColCount() - m_grid->FixedCols();
    endResetModel();
}

void TGridModel::CellsChanged()
{
    // Each range is emitted only when non-empty, since index(-1, ...) is invalid. Both headers are
    // refreshed too, because their texts come from the fixed row and column.
    if (m_rows > 0 && m_cols > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, m_cols - 1));
    if (m_cols > 0)
        emit headerDataChanged(Qt::Horizontal, 0, m_cols - 1);
    if (m_rows > 0)
        emit headerDataChanged(Qt::Vertical, 0, m_rows - 1);
}

int TGridModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has children.
    return parent.isValid() ? 0 : m_rows;
}

int TGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_cols;
}

QVariant TGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // Model coordinates exclude the fixed row and column, so they are shifted back to grid
    // coordinates: with one fixed column, model column 0 is grid column 1.
    int col = index.column() + m_grid->FixedCols();
    int row = index.row() + m_grid->FixedRows();
    QString text;
    // If the guarded call does not complete, text keeps its empty value. Roles other than display
    // and edit get an empty QVariant so the view uses its defaults.
    if (role == Qt::DisplayRole)
        GuardedCall([&] { text = m_grid->CellText(col, row); });
    else if (role == Qt::EditRole)
        GuardedCall([&] { text = m_grid->EditText(col, row); });
    else
        return {};
    return text;
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    QString text;
    // Column headers read the fixed row (row 0), row headers the fixed column (column 0); without
    // that fixed line the header text stays empty. E.g. horizontal section 2 with FixedCols 1
    // reads CellText(3, 0).
    GuardedCall([&] {
        if (orientation == Qt::Horizontal && m_grid->FixedRows() > 0)
            text = m_grid->CellText(section + m_grid->FixedCols(), 0);
        else if (orientation == Qt::Vertical && m_grid->FixedCols() > 0)
            text = m_grid->CellText(0, section + m_grid->FixedRows());
    });
    return text;
}

Qt::ItemFlags TGridModel::flags(const QModelIndex& index) const
{
    // Editability is added per cell from CanEditCell, so both goEditing and any override of
    // CanEditCell decide it.
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid()
        && m_grid->CanEditCell(index.column() + m_grid->FixedCols(), index.row() + m_grid->FixedRows()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only edit-role writes to a real cell are taken; the result is what GuardedCall returns for
    // the SetEditText call.
    if (role != Qt::EditRole || !index.isValid())
        return false;
    return GuardedCall([&] {
        m_grid->SetEditText(index.column() + m_grid->FixedCols(), index.row() + m_grid->FixedRows(),
                            value.toString());
    });
}

void TGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Only selection and focus are mapped; gdFixed is never set here because fixed cells are the
    // headers, which this delegate does not paint.
    TGridDrawState state;
    if (option.state.testFlag(QStyle::State_Selected))
        state.Include(gdSelected);
    if (option.state.testFlag(QStyle::State_HasFocus))
        state.Include(gdFocused);
    const QRect r = option.rect;
    // QRect's right and bottom are inclusive while TRect's are one past, hence +1: a 64-pixel cell
    // at x 0 gives left 0, right 64.
    TRect rect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    bool drawn = false;
    GuardedCall([&] {
        drawn = m_grid->DrawCell(*painter, index.column() + m_grid->FixedCols(), index.row() + m_grid->FixedRows(),
                                 rect, state);
    });
    // When DrawCell returns false, or the guarded call ends before setting drawn, the styled
    // delegate paints the model's text.
    if (!drawn)
        QStyledItemDelegate::paint(painter, option, index);
}

// ---- TCustomGrid ----

TCustomGrid::TCustomGrid(TComponent* owner) : TWinControl(owner), m_model(std::make_unique<TGridModel>(this))
{
    SetColorField(clWindow);
    // The view goes to InitWidget while the model stays owned by m_model, which is why the
    // destructor detaches it.
    auto* view = new QTableView();
    view->setModel(m_model.get());
    view->setItemDelegate(new TGridDelegate(this));
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setWordWrap(false);
    // Row heights stay fixed while the user can drag column widths.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    InitWidget(view, true);
    AddInputWidget(view->viewport(), true, true);
    view->setFocusPolicy(Qt::StrongFocus);
    // Each change of the current cell asks SelectCell (OnSelectCell) in grid coordinates; a
    // refusal moves the cursor back to previous. m_settingCurrent marks that move so the handler
    // does not ask SelectCell about it again.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, view,
                     [this](const QModelIndex& current, const QModelIndex& previous) {
                         if (m_settingCurrent || !current.isValid())
                             return;
                         GuardedCall([&] {
                             if (SelectCell(current.column() + m_fixedCols, current.row() + m_fixedRows))
                                 return;
                             // Refused: back to where the cursor was.
                             m_settingCurrent = true;
                             View()->setCurrentIndex(previous);
                             m_settingCurrent = false;
                         });
                     });
    // Needs the view to exist because it reads View(); with the defaults (5 × 5, one fixed row and
    // column) the model starts at 4 × 4.
    ApplyShape();
    SetBounds(0, 0, 320, 120);
}

TCustomGrid::~TCustomGrid()
{
    ReleaseReferences();
    // m_model is freed after this body runs, so the view is detached first to keep it from holding
    // a dangling model pointer.
    if (QTableView* view = View())
        view->setModel(nullptr);
}

void TCustomGrid::Publish()
{
    // The registered defaults match the member initializers in the header; change both together.
    RegisterProperty<TCustomGrid>("ColCount", &TCustomGrid::ColCount, &TCustomGrid::SetColCount).Default(5);
    RegisterProperty<TCustomGrid>("DefaultColWidth", &TCustomGrid::DefaultColWidth, &TCustomGrid::SetDefaultColWidth)
        .Default(64);
    RegisterProperty<TCustomGrid>("DefaultRowHeight", &TCustomGrid::DefaultRowHeight,
                                  &TCustomGrid::SetDefaultRowHeight).Default(24);
    RegisterProperty<TCustomGrid>("FixedCols", &TCustomGrid::FixedCols, &TCustomGrid::SetFixedCols).Default(1);
    RegisterProperty<TCustomGrid>("FixedRows", &TCustomGrid::FixedRows, &TCustomGrid::SetFixedRows).Default(1);
    RegisterProperty<TCustomGrid>("Options", &TCustomGrid::Options, &TCustomGrid::SetOptions)
        .Default(TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect}.Bits());
    RegisterProperty<TCustomGrid>("RowCount", &TCustomGrid::RowCount, &TCustomGrid::SetRowCount).Default(5);
}

QTableView* TCustomGrid::View() const
{
    // qobject_cast gives null if there is no widget or it is not a table view; only the destructor
    // checks for that.
    return qobject_cast<QTableView*>(Widget());
}

void TCustomGrid::ApplyShape()
{
    QTableView* view = View();
    // A fixed row becomes the column header and a fixed column the row header, so each header is
    // shown only when its fixed line exists.
    view->horizontalHeader()->setVisible(m_fixedRows > 0);
    view->verticalHeader()->setVisible(m_fixedCols > 0);
    view->horizontalHeader()->setDefaultSectionSize(m_defaultColWidth);
    view->verticalHeader()->setDefaultSectionSize(m_defaultRowHeight);
    // The view has one grid-line switch, so either line option turns on lines in both directions.
    view->setShowGrid(m_options.Contains(goVertLine) || m_options.Contains(goHorzLine));
    view->setSelectionBehavior(m_options.Contains(goRowSelect) ? QAbstractItemView::SelectRows
                                                               : QAbstractItemView::SelectItems);
    // goEditing starts editing on double-click, the edit key or any typed key; flags() still
    // decides per cell through CanEditCell.
    view->setEditTriggers(m_options.Contains(goEditing)
                              ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                    | QAbstractItemView::AnyKeyPressed
                              : QAbstractItemView::NoEditTriggers);
    // Reshape comes last so the model reads the final counts.
    m_model->Reshape();
}

void TCustomGrid::SetColCount(int count)
{
    // Negative counts throw, 0 is allowed. Shrinking to the fixed count or below pulls FixedCols
    // down, e.g. ColCount 1 with FixedCols 1 leaves FixedCols 0.
    if (count < 0)
        throw EInvalidGridOperation(QStringLiteral("Grid index out of range"));
    m_colCount = count;
    if (m_fixedCols >= m_colCount && m_colCount > 0)
        m_fixedCols = m_colCount - 1;
    ApplyShape();
}

void TCustomGrid::SetRowCount(int count)
{
    // Same rules as SetColCount, for rows and FixedRows.
    if (count < 0)
        throw EInvalidGridOperation(QStringLiteral("Grid index out of range"));
    m_rowCount = count;
    if (m_fixedRows >= m_rowCount && m_rowCount > 0)
        m_fixedRows = m_rowCount - 1;
    ApplyShape();
}

// Limits the count to 0 or 1 and below ColCount, but skips the ColCount check while csLoading is
// set, so a stored FixedCols is accepted whatever ColCount is at that moment.
void TCustomGrid::SetFixedCols(int count)
{
    // The fixed column is the row header: a grid on a table view has one at most.
    if (count < 0 || count > 1 || (count >= m_colCount && !HasState(csLoading)))
        throw EInvalidGridOperation(QStringLiteral("Fixed column count must be 0 or 1 and less than ColCount"));
    m_fixedCols = count;
    ApplyShape();
}

void TCustomGrid::SetFixedRows(int count)
{
    // As for columns: 0 or 1, below RowCount except while the component is loading.
    if (count < 0 || count > 1 || (count >= m_rowCount && !HasState(csLoading)))
        throw EInvalidGridOperation(QStringLiteral("Fixed row count must be 0 or 1 and less than RowCount"));
    m_fixedRows = count;
    ApplyShape();
}

void TCustomGrid::SetDefaultColWidth(int width)
{
    // Widths clamp at 0 and heights at 1, so -5 becomes 0 or 1 respectively.
    m_defaultColWidth = std::max(0, width);
    ApplyShape();
}

void TCustomGrid::SetDefaultRowHeight(int height)
{
    m_defaultRowHeight = std::max(1, height);
    ApplyShape();
}

void TCustomGrid::SetOptions(TGridOptions options)
{
    // No comparison with the old set: each call reapplies the shape and resets the model.
    m_options = options;
    ApplyShape();
}

int TCustomGrid::Col() const
{
    // Without a current index the first non-fixed cell is reported: with FixedCols 1, Col() gives
    // 1.
    QModelIndex current = View()->currentIndex();
    return (current.isValid() ? current.column() : 0) + m_fixedCols;
}

int TCustomGrid::Row() const
{
    QModelIndex current = View()->currentIndex();
    return (current.isValid() ? current.row() : 0) + m_fixedRows;
}

void TCustomGrid::SetCol(int col)
{
    // Only non-fixed cells can become current; the row is kept from Row(). Setting the index fires
    // the currentChanged handler and so OnSelectCell, which may move it back.
    if (col < m_fixedCols || col >= m_colCount)
        throw EInvalidGridOperation(QStringLiteral("Grid index out of range"));
    View()->setCurrentIndex(m_model->index(Row() - m_fixedRows, col - m_fixedCols));
}

void TCustomGrid::SetRow(int row)
{
    if (row < m_fixedRows || row >= m_rowCount)
        throw EInvalidGridOperation(QStringLiteral("Grid index out of range"));
    View()->setCurrentIndex(m_model->index(row - m_fixedRows, Col() - m_fixedCols));
}

void TCustomGrid::InvalidateGrid()
{
    m_model->CellsChanged();
}

void TCustomGrid::InvalidateCell(int col, int row)
{
    // A fixed cell is a header and has no model index, so all cells and both headers are refreshed
    // instead.
    if (row < m_fixedRows || col < m_fixedCols) {
        m_model->CellsChanged();
        return;
    }
    QModelIndex index = m_model->index(row - m_fixedRows, col - m_fixedCols);
    emit m_model->dataChanged(index, index);
}

QString TCustomGrid::CellText(int, int) const
{
    // The base grid holds no text; TStringGrid overrides this.
    return {};
}

QString TCustomGrid::EditText(int col, int row)
{
    // Starts from the displayed text and lets OnGetEditText replace it before the editor shows it.
    QString text = CellText(col, row);
    OnGetEditText(this, col, row, text);
    return text;
}

void TCustomGrid::SetEditText(int col, int row, const QString& text)
{
    OnSetEditText(this, col, row, text);
}

bool TCustomGrid::CanEditCell(int col, int row) const
{
    // Fixed cells are never editable, even with goEditing set.
    return m_options.Contains(goEditing) && col >= m_fixedCols && row >= m_fixedRows;
}

bool TCustomGrid::DrawCell(QPainter&, int, int, const TRect&, TGridDrawState)
{
    return false;
}

bool TCustomGrid::SelectCell(int col, int row)
{
    // Selection is allowed unless OnSelectCell clears CanSelect.
    bool canSelect = true;
    OnSelectCell(this, col, row, canSelect);
    return canSelect;
}

// ---- TCustomDrawGrid ----

namespace {
// Drawing in OnDrawCell happens inside the view's paint event, so the canvas
// needs no backing image of its own.
class TCellCanvas : public TCanvas {
protected:
    QImage* BackingImage() const override { return nullptr; }
};
} // namespace

TCustomDrawGrid::TCustomDrawGrid(TComponent* owner) : TCustomGrid(owner), m_canvas(std::make_unique<TCellCanvas>()) {}

TCustomDrawGrid::~TCustomDrawGrid() = default;

TRect TCustomDrawGrid::CellRect(int col, int row) const
{
    QRect r = View()->visualRect(View()->model()->index(row - FixedRows(), col - FixedCols()));
    return TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

bool TCustomDrawGrid::DrawCell(QPainter& painter, int col, int row, const TRect& rect, TGridDrawState state)
{
    // Without an OnDrawCell handler the delegate falls back to painting the text.
    if (!OnDrawCell.IsAssigned())
        return false;
    // DefaultDrawing first clears the cell to the highlight or base colour, so the handler draws
    // on a fresh background.
    if (m_defaultDrawing)
        painter.fillRect(rect.ToQRect(), View()->palette().color(state.Contains(gdSelected) ? QPalette::Highlight
                                                                                          : QPalette::Base));
    // The painter state is saved and the canvas bound to it only while the handler runs; the catch
    // path undoes both before rethrowing, so the view's painter is left as it was when the
    // exception reaches the delegate's GuardedCall.
    painter.save();
    m_canvas->BeginPaintEvent(&painter);
    try {
        OnDrawCell(this, col, row, rect, state);
    } catch (...) {
        m_canvas->EndPaintEvent();
        painter.restore();
        throw;
    }
    m_canvas->EndPaintEvent();
    painter.restore();
    return true;
}

void TDrawGrid::Publish()
{
    // The true default matches m_defaultDrawing's initializer.
    RegisterProperty<TDrawGrid>("DefaultDrawing", &TDrawGrid::DefaultDrawing, &TDrawGrid::SetDefaultDrawing)
        .Default(true);
    RegisterProperty<TDrawGrid>("OnDrawCell", &TDrawGrid::GetOnDrawCell, &TDrawGrid::SetOnDrawCell);
    RegisterProperty<TDrawGrid>("OnGetEditText", &TDrawGrid::GetOnGetEditText, &TDrawGrid::SetOnGetEditText);
    RegisterProperty<TDrawGrid>("OnSelectCell", &TDrawGrid::GetOnSelectCell, &TDrawGrid::SetOnSelectCell);
    RegisterProperty<TDrawGrid>("OnSetEditText", &TDrawGrid::GetOnSetEditText, &TDrawGrid::SetOnSetEditText);
    PublishColor<TDrawGrid>(clWindow, false);
    PublishFont<TDrawGrid>();
    PublishMouseEvents<TDrawGrid>();
    PublishKeyEvents<TDrawGrid>();
}

// ---- TStringGrid ----

namespace {
quint64 CellKey(int col, int row)
{
    // The column fills the high 32 bits and the row the low 32, so each non-negative pair has its
    // own key: column 2, row 3 gives 0x0000000200000003.
    return (quint64(quint32(col)) << 32) | quint32(row);
}
} // namespace

void TStringGrid::Publish() {}

QString TStringGrid::Cells(int col, int row) const
{
    // Cells without a stored text give an empty string.
    return m_cells.value(CellKey(col, row));
}

void TStringGrid::SetCells(int col, int row, const QString& text)
{
    // Indexes are not checked against ColCount or RowCount. An empty text removes the entry, so
    // only non-empty cells are stored and counted by StoredCellCount.
    if (col < 0 || row < 0)
        throw EInvalidGridOperation(QStringLiteral("Grid index out of range"));
    if (text.isEmpty())
        m_cells.remove(CellKey(col, row));
    else
        m_cells.insert(CellKey(col, row), text);
    // Repaints just this cell, or everything when the cell is fixed and so a header.
    InvalidateCell(col, row);
}

void TStringGrid::SetEditText(int col, int row, const QString& text)
{
    // Stores first, then the inherited call fires OnSetEditText, so the handler already sees the
    // new text in Cells.
    SetCells(col, row, text);
    TDrawGrid::SetEditText(col, row, text);
}

} // namespace velmora
