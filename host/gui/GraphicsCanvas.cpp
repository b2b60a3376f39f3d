/*
 * Implements TCanvas by sending every shape, text and image call through Paint, which sets up a
 * QPainter with the current pen, brush, font and pen-mode composition and then runs a drawing
 * lambda. Between BeginPaintEvent and EndPaintEvent the event's painter is used, with its state
 * saved and restored around each call. Otherwise a painter is opened on BackingImage, with
 * OnChanging fired before the drawing and Changed after it. The shape methods turn the canvas's
 * exclusive right and bottom coordinates into Qt's by subtracting one. TImageCanvas adds an
 * AfterChange callback that runs after OnChange.
 */
#include "host/gui/GraphicsCanvas.h"

#include "host/gui/GraphicsImages.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TCanvas)
VELMORA_IMPLEMENT_CLASS(TImageCanvas)

TCanvas::TCanvas()
    : m_font(std::make_unique<TFont>()), m_pen(std::make_unique<TPen>()), m_brush(std::make_unique<TBrush>())
{
}

TCanvas::~TCanvas() = default;

void TCanvas::BeginPaintEvent(QPainter* painter)
{
    m_eventPainter = painter;
}

void TCanvas::EndPaintEvent()
{
    m_eventPainter = nullptr;
}

void TCanvas::Changed()
{
    OnChange(this);
}

void TCanvas::Paint(const std::function<void(QPainter&)>& draw, bool usePen, bool useBrush)
{
    // The pen mode sets the composition for every primitive drawn through Paint, not only for
    // lines; any mode not tested here falls back to normal source-over painting.
    auto setUp = [&](QPainter& painter) {
        painter.setPen(usePen ? m_pen->ToQPen() : QPen(Qt::NoPen));
        painter.setBrush(useBrush ? m_brush->ToQBrush() : QBrush(Qt::NoBrush));
        painter.setFont(m_font->ToQFont());
        if (m_pen->Mode() == pmXor || m_pen->Mode() == pmNotXor)
            painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        else if (m_pen->Mode() == pmNot)
            painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        else
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    };
    if (m_eventPainter) {
        // Saving and restoring keeps pen, brush, font and composition from leaking into the rest
        // of the paint handler or into the next canvas call.
        m_eventPainter->save();
        setUp(*m_eventPainter);
        draw(*m_eventPainter);
        m_eventPainter->restore();
        return;
    }
    QImage* image = BackingImage();
    // With no backing image, or a null one, the drawing is dropped without firing OnChanging or
    // OnChange.
    if (!image || image->isNull())
        return;
    OnChanging(this);
    {
        QPainter painter(image);
        setUp(painter);
        draw(painter);
    }
    Changed();
}

void TCanvas::LineTo(int x, int y)
{
    const QPoint from = m_penPos;
    const QPoint to(x, y);
    Paint([&](QPainter& p) {
        // Qt's aliased lines leave out their last point, as GDI's do.
        if (from != to)
            p.drawLine(from, to);
    }, true, false);
    // The pen position moves to the end point even when nothing is drawn because the start and end
    // are the same point.
    m_penPos = to;
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    Paint([&](QPainter& p) {
        // Puts the corners in order and makes the far edges inclusive: Rectangle(20, 15, 10, 10)
        // gives a QRect from (10, 10) to (19, 14), 10 by 5 pixels.
        const QRect r(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2) - 1, std::max(y1, y2) - 1));
        if (r.isEmpty())
            return;
        // p.brush() is the canvas brush that setUp installed; a clear brush leaves the interior
        // untouched.
        if (m_brush->Style() != bsClear)
            p.fillRect(r, p.brush());
        if (p.pen().style() != Qt::NoPen) {
            p.setBrush(Qt::NoBrush);
            // An aliased outline of width w is centred on its line; move it
            // inside so the whole outline stays within the rectangle.
            const int w = std::max(1, m_pen->Width());
            // For a 10 by 5 rectangle at (10, 10) and pen width 3, the inset is 1 and the outline
            // is drawn as QRect(11, 11, 7, 2).
            const int inset = w / 2;
            p.drawRect(QRect(r.x() + inset, r.y() + inset, r.width() - w, r.height() - w));
        }
    }, true, true);
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3)
{
    Paint([&](QPainter& p) {
        // x3 and y3 are the corner ellipse's width and height, so they are halved to get the radii
        // Qt expects.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.drawRoundedRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1), x3 / 2.0, y3 / 2.0);
    }, true, true);
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    Paint([&](QPainter& p) { p.drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1)); }, true, true);
}

namespace {

// The angle (in 1/16 degrees, Qt's unit) of point (x, y) seen from the centre of r.
int AngleOf(const QRectF& r, int x, int y)
{
    const QPointF c = r.center();
    // y is negated because screen y grows downward while Qt angles turn counter-clockwise from
    // three o'clock. Scaling each offset by the other axis's length follows the ellipse's shape:
    // in a 100 by 50 box, the point 50 right and 25 up of the centre gives atan2(2500, 2500), 45
    // degrees.
    const double angle = std::atan2(-(y - c.y()) * r.width(), (x - c.x()) * r.height());
    // Radians become sixteenths of a degree, so 45 degrees gives 720.
    return int(std::lround(angle * 180.0 / M_PI * 16.0));
}

int SpanOf(int start, int end)
{
    // Arcs run counter-clockwise from the start radial to the end radial.
    int span = end - start;
    // Equal start and end angles give a full circle of 5760; start 5000 and end 1000 give -4000 +
    // 5760 = 1760.
    while (span <= 0)
        span += 360 * 16;
    return span;
}

} // namespace

void TCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    Paint([&](QPainter& p) {
        const QRectF r(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
        const int start = AngleOf(r, x3, y3);
        p.drawArc(r, start, SpanOf(start, AngleOf(r, x4, y4)));
    }, true, false);
}

void TCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    Paint([&](QPainter& p) {
        const QRectF r(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
        const int start = AngleOf(r, x3, y3);
        p.drawPie(r, start, SpanOf(start, AngleOf(r, x4, y4)));
    }, true, true);
}

void TCanvas::Polygon(const std::vector<QPoint>& points)
{
    if (points.empty())
        return;
    Paint([&](QPainter& p) { p.drawPolygon(points.data(), int(points.size())); }, true, true);
}

void TCanvas::Polyline(const std::vector<QPoint>& points)
{
    if (points.empty())
        return;
    Paint([&](QPainter& p) { p.drawPolyline(points.data(), int(points.size())); }, true, false);
    // As with LineTo, the pen position ends at the last point.
    m_penPos = points.back();
}

void TCanvas::FillRect(const TRect& rect)
{
    // The pen is off, so only the brush is painted, over the whole rectangle.
    Paint([&](QPainter& p) { p.fillRect(rect.ToQRect(), m_brush->ToQBrush()); }, false, true);
}

void TCanvas::FrameRect(const TRect& rect)
{
    Paint([&](QPainter& p) {
        const QRect r = rect.ToQRect();
        if (r.isEmpty())
            return;
        // Only the brush colour is used, not its style. The frame is four one-pixel strips along
        // the converted rectangle's edges.
        const QColor color = ColorToQColor(m_brush->Color());
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), color);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), color);
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), color);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), color);
    }, false, false);
}

void TCanvas::PrepareText(QPainter& painter) const
{
    painter.setFont(m_font->ToQFont());
    painter.setPen(ColorToQColor(m_font->Color()));
}

void TCanvas::TextOut(int x, int y, const QString& text)
{
    // The extent is measured with the canvas font before painting and serves both as the
    // background box and as the step for the new pen position.
    const QSize extent = TextExtent(text);
    Paint([&](QPainter& p) {
        PrepareText(p);
        const QRect box(x, y, extent.width(), extent.height());
        if (m_brush->Style() != bsClear)
            p.fillRect(box, ColorToQColor(m_brush->Color()));
        p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    }, false, false);
    // Text 40 pixels wide drawn at (5, 5) leaves the pen at (45, 5).
    m_penPos = QPoint(x + extent.width(), y);
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const QString& text)
{
    const QSize extent = TextExtent(text);
    Paint([&](QPainter& p) {
        PrepareText(p);
        const QRect clip = rect.ToQRect();
        // The clip covers both the background fill and the text, so text that starts outside rect
        // shows only where it overlaps rect.
        p.setClipRect(clip);
        if (m_brush->Style() != bsClear)
            p.fillRect(clip, ColorToQColor(m_brush->Color()));
        p.drawText(QRect(x, y, extent.width(), extent.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   text);
    }, false, false);
}

void TCanvas::DrawTextRect(const TRect& rect, const QString& text, int flags)
{
    Paint([&](QPainter& p) {
        PrepareText(p);
        const QRect box = rect.ToQRect();
        if (m_brush->Style() != bsClear)
            p.fillRect(box, ColorToQColor(m_brush->Color()));
        p.setClipRect(box);
        p.drawText(box, flags, text);
    }, false, false);
}

QSize TCanvas::TextExtent(const QString& text) const
{
    const QFontMetrics metrics(m_font->ToQFont());
    // The height is the font's line height whatever the text, so an empty string measures 0 wide
    // but a full line high.
    return QSize(metrics.horizontalAdvance(text), metrics.height());
}

int TCanvas::TextWidth(const QString& text) const
{
    return TextExtent(text).width();
}

int TCanvas::TextHeight(const QString& text) const
{
    return TextExtent(text).height();
}

QImage TCanvas::GraphicImage(TGraphic* graphic) const
{
    return graphic ? graphic->ToImage() : QImage();
}

void TCanvas::Draw(int x, int y, TGraphic* graphic)
{
    const QImage image = GraphicImage(graphic);
    if (image.isNull())
        return;
    Paint([&](QPainter& p) { p.drawImage(QPoint(x, y), image); }, false, false);
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic* graphic)
{
    const QImage image = GraphicImage(graphic);
    if (image.isNull())
        return;
    Paint([&](QPainter& p) {
        // Smooth pixmap scaling is turned off, so stretched pixels are repeated and stay sharp.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(rect.ToQRect(), image);
    }, false, false);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect)
{
    if (!source)
        return;
    // Only the source's backing image is copied; a source with none copies nothing.
    const QImage image = source->Snapshot();
    if (image.isNull())
        return;
    // When the two rectangles differ in size, drawImage scales the source part to fit dest.
    Paint([&](QPainter& p) { p.drawImage(dest.ToQRect(), image, sourceRect.ToQRect()); }, false, false);
}

QImage TCanvas::Snapshot() const
{
    const QImage* image = BackingImage();
    return image ? *image : QImage();
}

TColor TCanvas::Pixels(int x, int y) const
{
    const QImage* image = BackingImage();
    // Reads the backing image even during a paint event, so it does not see what the event painter
    // has drawn.
    if (!image || !image->valid(x, y))
        return clNone;
    return QColorToColor(image->pixelColor(x, y));
}

void TCanvas::SetPixels(int x, int y, TColor color)
{
    // During a paint event the pixel is a one-point line in the given colour, still under the pen
    // mode's composition set up by Paint.
    if (m_eventPainter) {
        Paint([&](QPainter& p) {
            p.setPen(ColorToQColor(color));
            p.drawPoint(x, y);
        }, false, false);
        return;
    }
    QImage* image = BackingImage();
    if (!image || !image->valid(x, y))
        return;
    // Outside a paint event the pixel is written straight into the image, bypassing the pen mode,
    // but still bracketed by OnChanging and Changed.
    OnChanging(this);
    image->setPixelColor(x, y, ColorToQColor(color));
    Changed();
}

TRect TCanvas::ClipRect() const
{
    const QImage* image = BackingImage();
    if (!image)
        return {};
    // The clip area is the whole backing image, and empty when there is none.
    return Rect(0, 0, image->width(), image->height());
}

void TImageCanvas::Changed()
{
    TCanvas::Changed();
    // AfterChange runs after OnChange; TBitmap uses it to route canvas drawing into its own
    // Changed.
    if (AfterChange)
        AfterChange();
}

} // namespace velmora
