// Painting the editor: only the visible rows, and of each row only the
// visible columns. Every UTF-16 unit is one fixed-width cell; control
// characters show as their pictures.
#include "editor/KelMemo.h"
#include "editor/KelMemoArea.h"

#include <QPainter>
#include <QPainterPath>

namespace velmora {

namespace {

// Each code below 0x20 becomes U+2400 plus that code, in the Unicode Control Pictures block, and
// DEL becomes U+2421. A tab (0x09) therefore shows as U+2409, and every unit still fills exactly
// one cell.
QString CellText(QStringView text)
{
    QString cells = text.toString();
    for (QChar& ch : cells)
        if (ch.unicode() < 0x20)
            ch = QChar(0x2400 + ch.unicode());
        else if (ch.unicode() == 0x7F)
            ch = QChar(0x2421);
    return cells;
}

// style is a bitmask indexed by the font-style enumerators. Bold plus italic sets both flags, and
// all other flags are cleared.
QFont StyledFont(const QFont& base, uint8_t style)
{
    QFont font = base;
    font.setBold(style & (1u << fsBold));
    font.setItalic(style & (1u << fsItalic));
    font.setUnderline(style & (1u << fsUnderline));
    font.setStrikeOut(style & (1u << fsStrikeOut));
    return font;
}

} // namespace

// A painter is built for each paint and snapshots geometry and selection in its constructor. Paint
// draws the background, the rows, the margin, the gutter and then the caret. This order puts the
// gutter over any text to its left and the caret over everything.
class TKelMemoPainter {
public:
    TKelMemoPainter(TKelCustomMemo& memo, QPainter& painter) : m(memo), p(painter), model(*memo.m_model)
    {
        font = memo.Font()->ToQFont();
        gutter = memo.GutterPixels();
        width = memo.m_area->viewport()->width();
        height = memo.m_area->viewport()->height();
        // cols is the number of whole cells that fit, plus two. With width 500, gutter 45 and
        // charWidth 8, that is 455 / 8 + 2 = 58.
        cols = (width - gutter) / memo.m_charWidth + 2;
        model.OrderedSelection(selFrom, selTo);
        hasSelection = model.HasSelection();
    }

    void Paint()
    {
        p.fillRect(QRect(gutter, 0, width - gutter, height), ColorToQColor(m.m_bkColor));
        // The extra row covers a partly visible bottom row: height 100 at lineHeight 16 gives 7
        // rows.
        const int rows = height / m.m_lineHeight + 1;
        for (int i = 0; i < rows; ++i) {
            const int row = m.m_topRow + i;
            if (row >= model.LineCount())
                break;
            PaintRow(row, i * m.m_lineHeight);
        }
        PaintRightMargin();
        PaintGutter(rows);
        PaintCaret();
    }

private:
    struct RowColours {
        TColor text, back;
        bool forced = false; // the whole row in one colour pair
    };

    // The active line, when shown, wins over a breakpoint. A breakpoint wins over the normal
    // colours.
    RowColours ColoursOf(int row) const
    {
        const TKelActiveLineSettings& active = *m.m_activeLineSettings;
        if (row == model.ActiveLine() && active.ShowActiveLine)
            return {active.ActiveLineTextColor, active.ActiveLineColor, true};
        if (model.IsBreakpoint(row))
            return {m.m_breakpointTextColor, m.m_breakpointColor, true};
        return {m.Font()->Color(), m.m_bkColor, false};
    }

    void PaintRow(int row, int y)
    {
        const QStringView line = model.Store().Line(row);
        const RowColours colours = ColoursOf(row);
        // A forced row fills its full width. Its runs then use the forced text colour and draw no
        // background of their own.
        if (colours.forced)
            p.fillRect(QRect(gutter, y, width - gutter, m.m_lineHeight), ColorToQColor(colours.back));
        runs.clear();
        // Without rules the whole line is one plain run. The runs buffer is reused from row to
        // row.
        if (const TStylerRules* rules = m.Rules())
            model.StyleCache().TokenizeRow(row, model.Store(), *rules, runs);
        else
            runs.push_back({0, int(line.size()), rsPlain});
        const int first = m.m_leftCol, last = m.m_leftCol + cols;
        for (const TTokenRun& run : runs) {
            // Each run is clipped to the visible columns [first, last), and runs that fall
            // entirely outside are skipped.
            const int start = std::max(run.start, first);
            const int end = std::min(run.start + run.length, last);
            if (start >= end)
                continue;
            TRunStyle style = m.Rules() ? m.Rules()->styles[size_t(run.style)] : TRunStyle{};
            // Without rules every run uses the font colour on the editor background.
            if (!m.Rules())
                style = {m.Font()->Color(), m.m_bkColor, 0};
            if (colours.forced)
                style.textColor = colours.text;
            else if (style.bkColor != m.m_bkColor)
                p.fillRect(CellRect(start, end, y), ColorToQColor(style.bkColor));
            DrawCells(line.mid(start, end - start), start, y, style.textColor, style.fontStyle);
        }
        PaintSelection(row, line, y);
    }

    QRect CellRect(int start, int end, int y) const
    {
        return QRect(gutter + (start - m.m_leftCol) * m.m_charWidth, y, (end - start) * m.m_charWidth, m.m_lineHeight);
    }

    void DrawCells(QStringView text, int col, int y, TColor color, uint8_t style)
    {
        p.setFont(StyledFont(font, style));
        p.setPen(ColorToQColor(color));
        const QString cells = CellText(text);
        // One cell per unit: draw unit by unit only where widths could differ.
        int x = gutter + (col - m.m_leftCol) * m.m_charWidth;
        p.drawText(x, y + m.m_ascent, cells);
    }

    // The selection is drawn after the text and covers it. On rows where the selection goes past
    // the line end, it reaches one cell beyond the text to mark the line break. For a 5-unit
    // middle row, cells 0 to 5 are filled and text is drawn for 0 to 4.
    void PaintSelection(int row, QStringView line, int y)
    {
        if (!hasSelection || row < selFrom.row || row > selTo.row)
            return;
        const int start = row == selFrom.row ? selFrom.col : 0;
        int end = row == selTo.row ? selTo.col : int(line.size()) + 1;
        const int from = std::max(start, m.m_leftCol), to = std::min(end, m.m_leftCol + cols);
        if (from >= to)
            return;
        p.fillRect(CellRect(from, to, y), ColorToQColor(m.m_selBkColor));
        const int textEnd = std::min(to, int(line.size()));
        if (textEnd > from)
            DrawCells(line.mid(from, textEnd - from), from, y, m.m_selColor, 0);
    }

    void PaintRightMargin()
    {
        if (!m.m_showRightMargin)
            return;
        // The margin line is drawn only when it falls strictly right of the gutter and inside the
        // view.
        const int x = gutter + (m.m_rightMargin - m.m_leftCol) * m.m_charWidth;
        if (x > gutter && x < width) {
            p.setPen(ColorToQColor(m.m_rightMarginColor));
            p.drawLine(x, 0, x, height);
        }
    }

    // The modified strip is 3 px wide and sits 5 px left of the gutter edge. Line numbers are
    // offset by LineNumberStart, so with a start of 1, row 0 shows "1". Marks are at most 10 px
    // square.
    void PaintGutter(int rows)
    {
        const TKelGutter& g = *m.m_gutter;
        p.fillRect(QRect(0, 0, gutter, height), ColorToQColor(clBtnFace));
        p.setPen(ColorToQColor(clBtnShadow));
        p.drawLine(gutter - 1, 0, gutter - 1, height);
        p.setFont(g.Font()->ToQFont());
        const int markX = 2, markSize = std::min(m.m_lineHeight - 4, 10);
        for (int i = 0; i < rows; ++i) {
            const int row = m.m_topRow + i;
            if (row >= model.LineCount())
                break;
            const int y = i * m.m_lineHeight;
            const TLineProp* prop = model.LineProp(row);
            if (g.ShowModified && prop && prop->ChangedMark)
                p.fillRect(QRect(gutter - 5, y, 3, m.m_lineHeight), ColorToQColor(g.ModifiedColorBkg));
            if (g.ShowLineNumbers) {
                p.setPen(ColorToQColor(clBtnText));
                p.drawText(QRect(0, y, gutter - 8, m.m_lineHeight), Qt::AlignRight | Qt::AlignVCenter,
                           QString::number(row + g.LineNumberStart));
            }
            const QRect mark(markX, y + (m.m_lineHeight - markSize) / 2, markSize, markSize);
            p.setRenderHint(QPainter::Antialiasing, true);
            // A breakpoint circle takes precedence over the small code-line dot. Antialiasing is
            // switched on for the marks and off again at the end of each row.
            if (prop && prop->BreakMark) {
                p.setPen(Qt::NoPen);
                p.setBrush(ColorToQColor(m.m_breakpointColor));
                p.drawEllipse(mark);
            } else if (prop && prop->CodeLine) {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0, 128, 0));
                p.drawEllipse(mark.center(), 2, 2);
            }
            if (prop && prop->BookmarkMark)
                PaintBookmark(row, QRect(markX + markSize + 1, mark.top(), markSize, markSize));
            if (row == model.ActiveLine() && m.m_activeLineSettings->ShowActiveLineIndicator)
                PaintIndicator(mark);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setBrush(Qt::NoBrush);
        }
    }

    // The label is the first bookmark slot from 0 to 9 whose row matches this row. The gutter font
    // is restored afterwards because later rows draw their numbers with it.
    void PaintBookmark(int row, const QRect& box)
    {
        int index = 0;
        for (; index < 10 && model.GetBookmark(index) != row; ++index) {
        }
        p.setPen(ColorToQColor(clBlack));
        p.setBrush(QColor(255, 255, 200));
        p.drawRect(box.adjusted(0, 0, -1, -1));
        QFont small = font;
        small.setPixelSize(std::max(6, box.height() - 2));
        p.setFont(small);
        p.drawText(box, Qt::AlignCenter, QString::number(index));
        p.setFont(m.m_gutter->Font()->ToQFont());
    }

    void PaintIndicator(const QRect& mark)
    {
        // An arrow pointing at the active (execution or error) line.
        QPainterPath arrow;
        // The shaft spans the middle half of the mark's height. The head runs from the horizontal
        // middle to the right edge.
        arrow.moveTo(mark.left(), mark.top() + mark.height() / 4.0);
        arrow.lineTo(mark.left() + mark.width() / 2.0, mark.top() + mark.height() / 4.0);
        arrow.lineTo(mark.left() + mark.width() / 2.0, mark.top());
        arrow.lineTo(mark.right() + 1, mark.center().y());
        arrow.lineTo(mark.left() + mark.width() / 2.0, mark.bottom() + 1);
        arrow.lineTo(mark.left() + mark.width() / 2.0, mark.top() + mark.height() * 0.75);
        arrow.lineTo(mark.left(), mark.top() + mark.height() * 0.75);
        arrow.closeSubpath();
        p.setPen(ColorToQColor(clBlack));
        p.setBrush(QColor(255, 255, 0));
        p.drawPath(arrow);
    }

    void PaintCaret()
    {
        // No caret is drawn when the memo is unfocused, blinked off, or scrolled out of view.
        // Overwrite mode shows a translucent block one cell wide. Insert mode shows a 2 px bar in
        // the text colour.
        if (!m.m_focused || !m.m_caretVisible)
            return;
        const TMemoPos caret = model.Caret();
        if (caret.row < m.m_topRow || caret.col < m.m_leftCol)
            return;
        const int x = gutter + (caret.col - m.m_leftCol) * m.m_charWidth;
        const int y = (caret.row - m.m_topRow) * m.m_lineHeight;
        if (x >= width || y >= height)
            return;
        if (model.OverwriteMode)
            p.fillRect(QRect(x, y, m.m_charWidth, m.m_lineHeight), QColor(0, 0, 0, 110));
        else
            p.fillRect(QRect(x, y, 2, m.m_lineHeight), ColorToQColor(m.Font()->Color()));
    }

    TKelCustomMemo& m;
    QPainter& p;
    TKelMemoModel& model;
    QFont font;
    int gutter = 0, width = 0, height = 0, cols = 0;
    TMemoPos selFrom, selTo;
    bool hasSelection = false;
    std::vector<TTokenRun> runs;
};

void TKelCustomMemo::PaintView(QPainter& painter, const QRect&)
{
    // The dirty rectangle is ignored, so every paint redraws the whole view.
    TKelMemoPainter(*this, painter).Paint();
}

} // namespace velmora
