// The editor's scroll area; see KelMemoArea.h.
#include "editor/KelMemoArea.h"

#include "editor/KelMemo.h"
#include "host/gui/ExceptionGuard.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QWheelEvent>

namespace velmora {

TKelMemoArea::TKelMemoArea(TKelCustomMemo* memo) : m_memo(memo)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);
    // The control handled the viewport's mouse events already: they must
    // not reach the area (the control's own widget) a second time.
    viewport()->setAttribute(Qt::WA_NoMousePropagation);
}

void TKelMemoArea::paintEvent(QPaintEvent* event)
{
    if (!m_memo)
        return;
    QPainter painter(viewport());
    TKelCustomMemo* memo = m_memo;
    GuardedCall([&] { memo->PaintView(painter, event->rect()); });
}

void TKelMemoArea::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (TKelCustomMemo* memo = m_memo)
        GuardedCall([&] { memo->ViewResized(); });
}

void TKelMemoArea::scrollContentsBy(int, int)
{
    if (TKelCustomMemo* memo = m_memo)
        GuardedCall([&] { memo->ViewScrolled(); });
}

void TKelMemoArea::wheelEvent(QWheelEvent* event)
{
    const int notches = event->angleDelta().y() / 120;
    if (TKelCustomMemo* memo = m_memo; memo && notches)
        GuardedCall([&] { memo->WheelRows(-notches * 3); });
    event->accept();
}

void TKelMemoArea::keyPressEvent(QKeyEvent* event)
{
    // The control's key handling already ran; Qt's page scrolling must not.
    event->ignore();
}

void TKelMemoArea::inputMethodEvent(QInputMethodEvent* event)
{
    const QString text = event->commitString();
    if (TKelCustomMemo* memo = m_memo; memo && !text.isEmpty())
        GuardedCall([&] { memo->TypeText(text); });
    event->accept();
}

QVariant TKelMemoArea::inputMethodQuery(Qt::InputMethodQuery query) const
{
    return QAbstractScrollArea::inputMethodQuery(query);
}

void TKelMemoArea::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    if (TKelCustomMemo* memo = m_memo)
        GuardedCall([&] { memo->FocusChanged(true); });
}

void TKelMemoArea::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    if (TKelCustomMemo* memo = m_memo)
        GuardedCall([&] { memo->FocusChanged(false); });
}

bool TKelMemoArea::focusNextPrevChild(bool next)
{
    // Tab reaches here only when the control left it unhandled (WantTab off).
    return QAbstractScrollArea::focusNextPrevChild(next);
}

} // namespace velmora
