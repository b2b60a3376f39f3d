/*
 * Two mouse-transparent child widgets cover the designed form's client area. The overlay sits on
 * top and draws drag frames, the rubber band, the placement rectangle, coloured guide lines and
 * selection marks. The grid sits at the bottom and tiles a dotted background. Each filters its
 * client's events to keep its geometry equal to the client rectangle. SetContent repaints only the
 * union of the old and new regions, so Region must cover every pixel paintEvent draws.
 */
#include "designer/DesignerOverlay.h"

#include <QChildEvent>
#include <QEvent>
#include <QPainter>
#include <QPaintEvent>

namespace velmora {

namespace {

const QColor kFrameColor(0x80, 0x80, 0x80);
constexpr int kFrameWidth = 2;

} // namespace

bool TOverlayContent::operator==(const TOverlayContent& other) const
{
    // Pixmaps are compared by cache key, which is cheaper than comparing pixels but treats a
    // redrawn image with equal pixels as different.
    return frames == other.frames && band == other.band && placement == other.placement &&
           guides == other.guides && marks == other.marks &&
           markImage.cacheKey() == other.markImage.cacheKey();
}

TDesignerOverlay::TDesignerOverlay(QWidget* client) : QWidget(client)
{
    setObjectName(QStringLiteral("DesignerOverlay"));
    // The overlay lets mouse events fall through to the form's widgets underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    client->installEventFilter(this);
    FollowClient();
    show();
}

void TDesignerOverlay::FollowClient()
{
    if (QWidget* client = parentWidget()) {
        setGeometry(client->rect());
        raise();
    }
}

bool TDesignerOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget()) {
        // A child added later would cover the overlay: stay on top.
        if (event->type() == QEvent::ChildAdded && static_cast<QChildEvent*>(event)->child() != this)
            FollowClient();
        else if (event->type() == QEvent::Resize)
            FollowClient();
    }
    return false;
}

QRegion TDesignerOverlay::Region(const TOverlayContent& content) const
{
    QRegion region;
    auto frame = [&region](const QRect& r) {
        if (r.isNull())
            return;
        // The dirty ring runs from one pixel outside r to kFrameWidth+1 pixels inside it. For
        // example, r at (10,10) and 20×20 gives an outer rectangle of 9..30 minus an inner one
        // starting at 13 and 14 wide.
        const QRect outer = r.adjusted(-1, -1, 1, 1);
        region += QRegion(outer).subtracted(QRegion(r.adjusted(kFrameWidth + 1, kFrameWidth + 1, -kFrameWidth - 1, -kFrameWidth - 1)));
    };
    for (const QRect& r : content.frames)
        frame(r);
    frame(content.band);
    frame(content.placement);
    for (const auto& [line, color] : content.guides)
        region += QRect(line.p1(), line.p2()).normalized().adjusted(-1, -1, 1, 1);
    for (const QPoint& mark : content.marks)
        region += QRect(mark, content.markImage.size());
    return region;
}

void TDesignerOverlay::SetContent(TOverlayContent content)
{
    if (content == m_content)
        return;
    // Both regions are repainted, so the old frames are erased and the new ones drawn.
    const QRegion dirty = Region(m_content) + Region(content);
    m_content = std::move(content);
    update(dirty);
}

void TDesignerOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QPen pen(kFrameColor, kFrameWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A frame covers the rectangle's outline, 2 pixels wide, inside its edges.
    auto frame = [&painter](const QRect& r) {
        if (!r.isNull())
            painter.drawRect(QRectF(r).adjusted(1, 1, -1, -1));
    };
    for (const QRect& r : m_content.frames)
        frame(r);
    frame(m_content.band);
    frame(m_content.placement);
    for (const auto& [line, color] : m_content.guides) {
        // Each guide sets its own 1-pixel pen in its colour. This is why guides are drawn after
        // all frames.
        painter.setPen(QPen(color, 1));
        painter.drawLine(line);
    }
    for (const QPoint& mark : m_content.marks)
        painter.drawPixmap(mark, m_content.markImage);
}

TDesignerGrid::TDesignerGrid(QWidget* client) : QWidget(client)
{
    setObjectName(QStringLiteral("DesignerGrid"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    client->installEventFilter(this);
    FollowClient();
}

bool TDesignerGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return false;
}

void TDesignerGrid::FollowClient()
{
    if (QWidget* client = parentWidget()) {
        setGeometry(client->rect());
        // The grid is lowered below its sibling widgets. Its filter then follows only resizes.
        lower();
    }
}

void TDesignerGrid::SetTile(int step, QColor background, QColor gridColor)
{
    // A tile of several steps keeps the number of brush repetitions low.
    const int cells = std::max(1, 64 / step);
    // For example, step 8 gives 8 cells and a 64×64 tile, while step 100 gives one 100×100 cell.
    QImage tile(step * cells, step * cells, QImage::Format_RGB32);
    tile.fill(background);
    for (int y = 0; y < tile.height(); y += step)
        for (int x = 0; x < tile.width(); x += step)
            tile.setPixelColor(x, y, gridColor);
    m_tile = QPixmap::fromImage(tile);
    update();
}

void TDesignerGrid::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // The brush origin is the client's origin, so dots sit at multiples of the step.
    painter.fillRect(event->rect(), QBrush(m_tile));
}

} // namespace velmora
