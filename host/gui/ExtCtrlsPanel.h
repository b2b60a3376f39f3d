#pragma once
// TPanel (a container with bevels and a centred caption) and TBevel (a
// frame or line drawn on the parent).

#include "host/gui/ControlCustom.h"

namespace velmora {

enum TBevelShape : uint8_t { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
VELMORA_DECLARE_ENUM(TBevelShape)
enum TBevelStyle : uint8_t { bsLowered, bsRaised };
VELMORA_DECLARE_ENUM(TBevelStyle)

class TCustomPanel : public TCustomControl {
    VELMORA_CLASS(TCustomPanel, TCustomControl)

    explicit TCustomPanel(TComponent* owner);

    TBevelCut BevelInner() const { return m_bevelInner; }
    void SetBevelInner(TBevelCut cut);
    TBevelCut BevelOuter() const { return m_bevelOuter; }
    void SetBevelOuter(TBevelCut cut);
    int BevelWidth() const { return m_bevelWidth; }
    void SetBevelWidth(int width);
    int BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int width);
    TFormBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle style);
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment alignment);

    // Children are laid out inside the border and the bevels.
    void AdjustClientRect(TRect& rect) const override;

protected:
    void Paint() override;
    void TextChanged() override { Invalidate(); }

private:
    int FrameWidth() const;
    TBevelCut m_bevelInner = bvNone;
    TBevelCut m_bevelOuter = bvRaised;
    int m_bevelWidth = 1;
    int m_borderWidth = 0;
    TFormBorderStyle m_borderStyle = bsNone;
    TAlignment m_alignment = taCenter;
};

class TPanel : public TCustomPanel {
    VELMORA_CLASS(TPanel, TCustomPanel)

    explicit TPanel(TComponent* owner) : TCustomPanel(owner) {}
    static void Publish();
};

class TBevel : public TGraphicControl {
    VELMORA_CLASS(TBevel, TGraphicControl)

    explicit TBevel(TComponent* owner);
    static void Publish();

    TBevelShape Shape() const { return m_shape; }
    void SetShape(TBevelShape shape);
    TBevelStyle Style() const { return m_style; }
    void SetStyle(TBevelStyle style);

protected:
    void Paint() override;

private:
    TBevelShape m_shape = bsBox;
    TBevelStyle m_style = bsLowered;
};

// Draws a 3-D frame of the given width inside rect and shrinks rect by it.
void Frame3D(TCanvas* canvas, TRect& rect, TColor topLeft, TColor bottomRight, int width);

} // namespace velmora
