#pragma once
// Controls that paint themselves: TGraphicControl (no focus, no children)
// and TCustomControl (a TWinControl with a canvas). Both paint in Paint()
// with their Canvas; drawing on the canvas outside a paint event goes to a
// backing image that the next paint shows.

#include "host/gui/GraphicsCanvas.h"
#include "host/gui/WinControl.h"

namespace velmora {

// A control's canvas: the paint event's painter while painting, the
// control's backing image otherwise.
class TControlCanvas : public TCanvas {
    VELMORA_CLASS(TControlCanvas, TCanvas)

    explicit TControlCanvas(TControl* control = nullptr) : m_control(control) {}
    TControl* Control() const { return m_control; }
    // The backing image with what was drawn outside paint events (may be null).
    const QImage& Backing() const { return m_backing; }
    // Forgets what was drawn outside paint events.
    void ClearBacking() { m_backing = QImage(); }
    QImage Snapshot() const override;

protected:
    QImage* BackingImage() const override;
    void Changed() override;

private:
    TControl* m_control;
    mutable QImage m_backing;
};

class TGraphicControl : public TControl {
    VELMORA_CLASS(TGraphicControl, TControl)

    explicit TGraphicControl(TComponent* owner);
    ~TGraphicControl() override;
    TControlCanvas* Canvas() const { return m_canvas.get(); }
    void PaintWidget(QPainter& painter) override;

protected:
    virtual void Paint() {}

private:
    std::unique_ptr<TControlCanvas> m_canvas;
};

class TCustomControl : public TWinControl {
    VELMORA_CLASS(TCustomControl, TWinControl)

    explicit TCustomControl(TComponent* owner);
    ~TCustomControl() override;
    TControlCanvas* Canvas() const { return m_canvas.get(); }
    void PaintWidget(QPainter& painter) override;

protected:
    virtual void Paint() {}

private:
    std::unique_ptr<TControlCanvas> m_canvas;
};

// Runs a paint: the canvas takes the painter, paint() draws, then what was
// drawn outside paint events is shown on top.
void PaintWithCanvas(TControlCanvas& canvas, QPainter& painter, const std::function<void()>& paint);

} // namespace velmora
