#pragma once
// Graphic controls of the extended set: TShape (a figure with pen and
// brush), TPaintBox (drawn by its OnPaint) and TImage (shows a picture;
// its canvas draws on the picture's bitmap).

#include "host/gui/ControlCustom.h"
#include "host/gui/GraphicsImages.h"

namespace velmora {

enum TShapeType : uint8_t { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };
VELMORA_DECLARE_ENUM(TShapeType)

class TShape : public TGraphicControl {
    VELMORA_CLASS(TShape, TGraphicControl)

    explicit TShape(TComponent* owner);
    ~TShape() override;
    static void Publish();

    TShapeType Shape() const { return m_shape; }
    void SetShape(TShapeType shape);
    TPen* Pen() const { return m_pen.get(); }
    void SetPen(TPen* pen) { m_pen->Assign(pen); }
    TBrush* Brush() const { return m_brush.get(); }
    void SetBrush(TBrush* brush) { m_brush->Assign(brush); }

protected:
    void Paint() override;

private:
    TShapeType m_shape = stRectangle;
    std::unique_ptr<TPen> m_pen;
    std::unique_ptr<TBrush> m_brush;
};

class TPaintBox : public TGraphicControl {
    VELMORA_CLASS(TPaintBox, TGraphicControl)

    explicit TPaintBox(TComponent* owner);
    static void Publish();

    VELMORA_EVENT_PROPERTY(TNotifyEvent, OnPaint)

protected:
    void Paint() override;
};

class TImage : public TGraphicControl {
    VELMORA_CLASS(TImage, TGraphicControl)

    explicit TImage(TComponent* owner);
    ~TImage() override;
    static void Publish();

    TPicture* Picture() const { return m_picture.get(); }
    void SetPicture(TPicture* picture) { m_picture->Assign(picture); }
    // The canvas of the picture's bitmap (made, of the control's size, when
    // the picture is empty); EInvalidOperation for a picture that is not a bitmap.
    TCanvas* ImageCanvas();
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool stretch);
    bool Center() const { return m_center; }
    void SetCenter(bool center);
    bool Proportional() const { return m_proportional; }
    void SetProportional(bool proportional);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool transparent);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool autoSize);
    // Where the picture is drawn in the client area.
    TRect DestRect() const;

protected:
    void Paint() override;

private:
    void PictureChanged();

    std::unique_ptr<TPicture> m_picture;
    bool m_stretch = false;
    bool m_center = false;
    bool m_proportional = false;
    bool m_transparent = false;
    bool m_autoSize = false;
};

} // namespace velmora
