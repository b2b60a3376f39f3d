#pragma once
// TCanvas: drawing with the pen, brush and font over QPainter.
//
// A canvas draws either through the painter of a paint event in progress
// (BeginPaintEvent/EndPaintEvent) or, outside one, onto its backing image:
// a bitmap's own pixels, or a control's backing image that the next paint
// shows. Coordinates are those of the host library: rectangles exclude their
// right and bottom edges.

#include "host/gui/GraphicsObjects.h"

#include <QImage>
#include <QPoint>
#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace velmora {

class TGraphic;

class TCanvas : public TPersistent {
    VELMORA_CLASS(TCanvas, TPersistent)

    TCanvas();
    ~TCanvas() override;

    TFont* Font() const { return m_font.get(); }
    void SetFont(TFont* font) { m_font->Assign(font); }
    TPen* Pen() const { return m_pen.get(); }
    void SetPen(TPen* pen) { m_pen->Assign(pen); }
    TBrush* Brush() const { return m_brush.get(); }
    void SetBrush(TBrush* brush) { m_brush->Assign(brush); }
    QPoint PenPos() const { return m_penPos; }
    void SetPenPos(QPoint pos) { m_penPos = pos; }

    void MoveTo(int x, int y) { m_penPos = QPoint(x, y); }
    // Draws from the pen position to (x, y), excluding the end point.
    void LineTo(int x, int y);
    // Outline with the pen, interior with the brush.
    void Rectangle(int x1, int y1, int x2, int y2);
    void Rectangle(const TRect& rect) { Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom); }
    void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
    void Ellipse(int x1, int y1, int x2, int y2);
    void Ellipse(const TRect& rect) { Ellipse(rect.Left, rect.Top, rect.Right, rect.Bottom); }
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void Polygon(const std::vector<QPoint>& points);
    void Polyline(const std::vector<QPoint>& points);
    // The brush only.
    void FillRect(const TRect& rect);
    // A one-pixel frame in the brush colour.
    void FrameRect(const TRect& rect);

    // Text with its top-left corner at (x, y); the background is the brush
    // unless the brush is clear. Moves the pen position to the text's end.
    void TextOut(int x, int y, const QString& text);
    // Text clipped to rect.
    void TextRect(const TRect& rect, int x, int y, const QString& text);
    // Text laid out in rect by Qt alignment and wrapping flags (Qt::AlignmentFlag | Qt::TextFlag).
    void DrawTextRect(const TRect& rect, const QString& text, int flags);
    int TextWidth(const QString& text) const;
    int TextHeight(const QString& text) const;
    QSize TextExtent(const QString& text) const;

    // Draws a graphic at its natural size, or stretched into rect.
    void Draw(int x, int y, TGraphic* graphic);
    void StretchDraw(const TRect& rect, TGraphic* graphic);
    // Copies (and scales) the pixels of source's rectangle into dest.
    void CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect);

    // The pixel at (x, y) of the backing image; clNone outside it.
    TColor Pixels(int x, int y) const;
    void SetPixels(int x, int y, TColor color);

    // The area drawing can reach.
    TRect ClipRect() const;

    // A copy of what the canvas holds, for CopyRect and tests.
    virtual QImage Snapshot() const;

    // While a paint event is running, drawing goes through its painter.
    void BeginPaintEvent(QPainter* painter);
    void EndPaintEvent();
    bool IsPainting() const { return m_eventPainter != nullptr; }

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    // The image that drawing outside a paint event goes to; nullptr when
    // there is none (nothing is drawn then).
    virtual QImage* BackingImage() const = 0;
    // Called after drawing outside a paint event.
    virtual void Changed();

private:
    void Paint(const std::function<void(QPainter&)>& draw, bool usePen, bool useBrush);
    void PrepareText(QPainter& painter) const;
    QImage GraphicImage(TGraphic* graphic) const;

    std::unique_ptr<TFont> m_font;
    std::unique_ptr<TPen> m_pen;
    std::unique_ptr<TBrush> m_brush;
    QPoint m_penPos;
    QPainter* m_eventPainter = nullptr;
};

// A canvas over an image it does not own (a bitmap's pixels).
class TImageCanvas : public TCanvas {
    VELMORA_CLASS(TImageCanvas, TCanvas)

    explicit TImageCanvas(std::function<QImage*()> image = {}) : m_image(std::move(image)) {}
    std::function<void()> AfterChange;

protected:
    QImage* BackingImage() const override { return m_image ? m_image() : nullptr; }
    void Changed() override;

private:
    std::function<QImage*()> m_image;
};

} // namespace velmora
