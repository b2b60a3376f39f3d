// Grids on a table view: the fixed row and column as headers, a string grid
// storing only the cells that hold text, OnDrawCell drawing on the canvas,
// editing, refusing a cell, and a form text round trip.
#include "GuiTestSupport.h"

#include "host/gui/Application.h"
#include "host/gui/Form.h"
#include "host/gui/Grids.h"
#include "host/rtl/ComponentReader.h"
#include "host/rtl/ComponentWriter.h"
#include "host/rtl/ObjectTextParser.h"
#include "host/rtl/ObjectTextWriter.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(Grids, FixedRowAndColumnAreTheHeaders)
{
    // Here one fixed row and one fixed column are in place, so ColCount 3 and RowCount 4 give a
    // model of 2 columns and 3 rows.
    TStringGrid grid(nullptr);
    grid.SetColCount(3);
    grid.SetRowCount(4);
    // Cells takes (column, row): (1, 0) lies in the fixed row and becomes the header of model
    // column 0, and (0, 2) lies in the fixed column and becomes the header of model row 1.
    grid.SetCells(1, 0, QStringLiteral("Name"));
    grid.SetCells(0, 2, QStringLiteral("second"));
    grid.SetCells(2, 3, QStringLiteral("x"));
    QAbstractItemModel* model = grid.View()->model();
    EXPECT_EQ(model->columnCount(), 2);
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    EXPECT_EQ(model->headerData(1, Qt::Vertical).toString(), QStringLiteral("second"));
    // Grid cell (2, 3) is model index (row 2, column 1) once the fixed row and column are
    // subtracted.
    EXPECT_EQ(model->data(model->index(2, 1)).toString(), QStringLiteral("x"));
    EXPECT_EQ(grid.StoredCellCount(), 3);
    // Setting an empty string removes the stored cell, so the count drops from 3 to 2.
    grid.SetCells(2, 3, QString());
    EXPECT_EQ(grid.StoredCellCount(), 2);
    // Without a fixed row, all 4 rows become model rows and the horizontal header is hidden.
    grid.SetFixedRows(0);
    EXPECT_EQ(model->rowCount(), 4);
    EXPECT_FALSE(grid.View()->horizontalHeader()->isVisibleTo(grid.View()));
    // Both this FixedCols value and a negative column are refused with EInvalidGridOperation.
    EXPECT_THROW(grid.SetFixedCols(2), EInvalidGridOperation);
    EXPECT_THROW(grid.SetCells(-1, 0, QStringLiteral("no")), EInvalidGridOperation);
}

TEST(Grids, EditingStoresTheTextAndSelectCellCanRefuse)
{
    TForm form(nullptr);
    auto* grid = new TStringGrid(&form);
    grid->SetParent(&form);
    grid->SetOptions(grid->Options() + TGridOptions{goEditing});
    QStringList setTexts;
    grid->OnSetEditText = TSetEditEvent([&](TObject*, int c, int r, const QString& v) {
        setTexts << QStringLiteral("%1,%2=%3").arg(c).arg(r).arg(v);
    });
    grid->OnSelectCell = TSelectCellEvent([](TObject*, int c, int, bool& can) { can = c != 3; });
    form.Show();
    QAbstractItemModel* model = grid->View()->model();
    // Model index (0, 0) is grid cell (1, 1) because of the fixed row and column; editing through
    // the model stores the text and raises OnSetEditText with those grid coordinates.
    EXPECT_TRUE(model->setData(model->index(0, 0), QStringLiteral("typed"), Qt::EditRole));
    EXPECT_EQ(grid->Cells(1, 1), QStringLiteral("typed"));
    EXPECT_EQ(setTexts, QStringList{QStringLiteral("1,1=typed")});
    grid->SetCol(2);
    EXPECT_EQ(grid->Col(), 2);
    // Model column 2 is grid column 3, which OnSelectCell refuses, so Col stays 2.
    grid->View()->setCurrentIndex(model->index(0, 2)); // column 3 is refused
    EXPECT_EQ(grid->Col(), 2);
}

TEST(Grids, OnDrawCellDrawsOnTheCanvas)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    auto* grid = new TDrawGrid(&form);
    grid->SetParent(&form);
    grid->SetBounds(0, 0, 300, 200);
    std::vector<std::pair<int, int>> drawn;
    // Records each cell it is asked to draw and fills that cell red through the grid's canvas.
    grid->OnDrawCell = TDrawCellEvent([&](TObject* sender, int col, int row, TRect rect, TGridDrawState) {
        drawn.emplace_back(col, row);
        auto* g = static_cast<TDrawGrid*>(sender);
        g->Canvas()->Brush()->SetColor(clRed);
        g->Canvas()->FillRect(rect);
    });
    form.Show();
    QImage image = grid->Widget()->grab().toImage();
    EXPECT_FALSE(drawn.empty());
    // Only non-fixed cells reach OnDrawCell, so every recorded column and row is at least 1.
    for (const auto& [col, row] : drawn) {
        EXPECT_GE(col, 1);
        EXPECT_GE(row, 1);
    }
    TRect cell = grid->CellRect(1, 1);
    // CellRect gives viewport coordinates; the point 3 pixels inside the cell is mapped to widget
    // coordinates so it can be looked up in the grabbed image.
    QPoint inside = grid->View()->viewport()->mapTo(grid->Widget(), QPoint(cell.Left + 3, cell.Top + 3));
    EXPECT_EQ(image.pixelColor(inside), QColor(Qt::red));
    image.save(QStringLiteral("/tmp/velmora-drawgrid.png"));
}

TEST(Grids, StringGridFormTextRoundTrip)
{
    // Registers the GUI classes so the reader can create TForm and TStringGrid from their names.
    RegisterGuiClasses();
    const QString text = QStringLiteral(
        "object Form1: TForm\r\n"
        "  Left = 0\r\n"
        "  Top = 0\r\n"
        "  Caption = 'Grid'\r\n"
        "  ClientHeight = 200\r\n"
        "  ClientWidth = 300\r\n"
        "  Color = clBtnFace\r\n"
        "  Font.Charset = DEFAULT_CHARSET\r\n"
        "  Font.Color = clWindowText\r\n"
        "  Font.Height = -11\r\n"
        "  Font.Name = 'Tahoma'\r\n"
        "  Font.Style = []\r\n"
        "  object StringGrid1: TStringGrid\r\n"
        "    Left = 8\r\n"
        "    Top = 8\r\n"
        "    Width = 280\r\n"
        "    Height = 180\r\n"
        "    TabOrder = 0\r\n"
        "    ColCount = 3\r\n"
        "    DefaultColWidth = 80\r\n"
        "    FixedCols = 0\r\n"
        "    Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goEditing]\r\n"
        "    RowCount = 10\r\n"
        "  end\r\n"
        "end\r\n");
    TForm form(nullptr);
    TReader reader(&form);
    // Reads the text into the existing form, which creates StringGrid1 as its child.
    reader.ReadRootComponent(ParseObjectText(text));
    auto* grid = dynamic_cast<TStringGrid*>(form.FindComponent(u"StringGrid1"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->ColCount(), 3);
    EXPECT_EQ(grid->RowCount(), 10);
    EXPECT_EQ(grid->FixedCols(), 0);
    EXPECT_TRUE(grid->Options().Contains(goEditing));
    TWriter writer(&form);
    // Writing the form back must reproduce the text exactly, including the property order and the
    // CRLF line ends.
    EXPECT_EQ(ObjectTextString(writer.WriteRoot()), text);
}

} // namespace
} // namespace velmora
