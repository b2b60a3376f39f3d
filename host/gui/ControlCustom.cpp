/*
 * Implements the canvas for controls that paint themselves, and the two control bases that use it.
 * Drawing on the canvas outside a paint event lands in a backing image sized to the client area.
 * During a paint, PaintWithCanvas hands the event's painter to the canvas, runs the control's
 * Paint, then draws the backing image over the result. Every canvas change invalidates the
 * control, so the next paint shows it.
 */
#include "host/gui/ControlCustom.h"

#include "host/gui/ControlWidget.h"

#include <QPainter>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TControlCanvas)
VELMORA_IMPLEMENT_CLASS(TGraphicControl)
VELMORA_IMPLEMENT_CLASS(TCustomControl)

QImage* TControlCanvas::BackingImage() const
{
    if (!m_control)
        return nullptr;
    // The size is clamped to at least 1x1 so a zero-sized client area still gets a usable image; a
    // 0x20 client gives a 1x20 image.
    const QSize size(std::max(1, m_control->ClientWidth()), std::max(1, m_control->ClientHeight()));
    if (m_backing.size() != size) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // On a size change the old contents are copied to the top-left of the new transparent
        // image, so growing keeps earlier drawing and shrinking crops it.
        if (!m_backing.isNull()) {
            QPainter painter(&image);
            painter.drawImage(0, 0, m_backing);
        }
        m_backing = image;
    }
    return &m_backing;
}

QImage TControlCanvas::Snapshot() const
{
    // With a widget, the snapshot is the widget's rendered pixels rather than the canvas's own
    // image.
    if (m_control && m_control->Widget())
        return m_control->Widget()->grab().toImage();
    return TCanvas::Snapshot();
}

void TControlCanvas::Changed()
{
    TCanvas::Changed();
    if (m_control)
        m_control->Invalidate();
}

void PaintWithCanvas(TControlCanvas& canvas, QPainter& painter, const std::function<void()>& paint)
{
    canvas.BeginPaintEvent(&painter);
    // EndPaintEvent runs on both normal and exceptional exit, so the canvas never keeps a painter
    // that outlives this paint event; the exception is then rethrown.
    try {
        paint();
    } catch (...) {
        canvas.EndPaintEvent();
        throw;
    }
    canvas.EndPaintEvent();
    // Drawn last, so drawing made outside paint events appears on top of what Paint drew.
    if (!canvas.Backing().isNull())
        painter.drawImage(0, 0, canvas.Backing());
}

TGraphicControl::TGraphicControl(TComponent* owner)
    : TControl(owner), m_canvas(std::make_unique<TControlCanvas>(this))
{
    auto* widget = new TPaintWidget(this);
    widget->setFocusPolicy(Qt::NoFocus);
    InitWidget(widget);
}

TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::PaintWidget(QPainter& painter)
{
    // The font is copied on every paint so changes to the control's Font reach the canvas.
    m_canvas->Font()->Assign(Font());
    PaintWithCanvas(*m_canvas, painter, [this] { Paint(); });
}

TCustomControl::TCustomControl(TComponent* owner)
    : TWinControl(owner), m_canvas(std::make_unique<TControlCanvas>(this))
{
    auto* widget = new TPaintWidget(this);
    widget->setFocusPolicy(Qt::StrongFocus);
    InitWidget(widget);
}

TCustomControl::~TCustomControl() = default;

void TCustomControl::PaintWidget(QPainter& painter)
{
    m_canvas->Font()->Assign(Font());
    PaintWithCanvas(*m_canvas, painter, [this] { Paint(); });
}

} // namespace velmora
