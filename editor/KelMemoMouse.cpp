// The editor's mouse: a press places the caret, Shift+press extends the
// selection, dragging selects (scrolling while the mouse is outside), a
// double click selects a word, and the gutter reports clicked lines.
#include "editor/KelMemo.h"
#include "editor/KelMemoArea.h"

#include <QTimer>

namespace velmora {

// Mouse coordinates are relative to the scroll area's viewport when one exists, and to the
// control's own widget otherwise.
QWidget* TKelCustomMemo::ClientOriginWidget() const
{
    return m_area ? m_area->viewport() : Widget();
}

// A negative y is forced to the row above the top, because integer division would truncate -5/16
// to 0. The row is then clamped to the text. Adding half a cell rounds the column to the nearest
// cell boundary: with gutter 40 and charWidth 8, x = 45 gives (5 + 4) / 8 = 1.
TMemoPos TKelCustomMemo::PositionAt(int x, int y) const
{
    const int row = std::clamp(m_topRow + (y < 0 ? -1 : y / m_lineHeight), 0, std::max(0, m_model->LineCount() - 1));
    const int col = std::max(0, m_leftCol + (x - GutterPixels() + m_charWidth / 2) / m_charWidth);
    return {col, row};
}

void TKelCustomMemo::SelectWordAt(TMemoPos pos)
{
    // The word rule matches IsWordChar in the key code. The caret goes to the word end, and the
    // word becomes the selection. A click on a non-word character gives an empty selection at that
    // column.
    const QStringView line = m_model->Store().Line(pos.row);
    auto isWord = [](QChar ch) { return ch.isLetterOrNumber() || ch == u'_'; };
    int start = std::min(pos.col, int(line.size()));
    int end = start;
    while (start > 0 && isWord(line[start - 1]))
        --start;
    while (end < line.size() && isWord(line[end]))
        ++end;
    m_model->PlaceCaretRaw({end, pos.row});
    m_model->SetSelection({start, pos.row}, {end, pos.row});
}

void TKelCustomMemo::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TWinControl::MouseDown(button, shift, x, y);
    // In the gutter, clicks below the last line are ignored. A left single click goes to
    // GutterClick and a right click to OnGutterRightClick. A double left click does nothing there.
    if (x < GutterPixels()) {
        if (y < 0)
            return;
        const int line = m_topRow + y / m_lineHeight;
        if (line >= m_model->LineCount())
            return;
        if (button == mbLeft && !shift.Contains(ssDouble))
            GutterClick(line);
        else if (button == mbRight)
            OnGutterRightClick(this, line);
        return;
    }
    // In the text area only the left button acts. A double click selects a word and does not start
    // a drag.
    if (button != mbLeft)
        return;
    if (CanFocus() && !Focused())
        SetFocus();
    SyncCorrectionList();
    const TMemoPos pos = PositionAt(x, y);
    if (shift.Contains(ssDouble)) {
        SelectWordAt(pos);
        return;
    }
    if (shift.Contains(ssShift)) {
        m_model->ExtendSelectionTo(pos);
    } else {
        m_model->ClearSelection();
        m_model->SetCaret(pos.col, pos.row);
        m_model->ClearSelection();
    }
    m_dragging = true;
}

void TKelCustomMemo::MouseMove(TShiftState shift, int x, int y)
{
    TWinControl::MouseMove(shift, x, y);
    // m_dragPoint keeps the last point for AutoScrollStep. The timer runs only while the pointer
    // is above or below the viewport, and stops once it comes back inside.
    if (!m_dragging || !shift.Contains(ssLeft))
        return;
    m_dragPoint = QPoint(x, y);
    m_model->ExtendSelectionTo(PositionAt(x, y));
    const bool outside = y < 0 || y >= m_area->viewport()->height();
    if (outside && !m_dragTimer->isActive())
        m_dragTimer->start();
    else if (!outside)
        m_dragTimer->stop();
}

void TKelCustomMemo::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TWinControl::MouseUp(button, shift, x, y);
    if (button == mbLeft) {
        m_dragging = false;
        m_dragTimer->stop();
    }
}

void TKelCustomMemo::AutoScrollStep()
{
    // While a drag holds the mouse above or below the view: one row a tick.
    if (!m_dragging) {
        m_dragTimer->stop();
        return;
    }
    const int height = m_area->viewport()->height();
    // A y of -1 maps to the row above the top, and the viewport height maps to the row just below
    // the view. PositionAt clamps both to the text.
    const int rowY = m_dragPoint.y() < 0 ? -1 : height;
    m_model->ExtendSelectionTo(PositionAt(m_dragPoint.x(), rowY));
}

} // namespace velmora
