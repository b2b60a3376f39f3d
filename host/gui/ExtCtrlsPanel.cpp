/*
 * Draws and lays out panels and bevels. Frame3D is the shared primitive: it draws nested one-pixel
 * rings with separate top-left and bottom-right colours and shrinks the rectangle it is given, so
 * successive frames are chained by passing the same rectangle on. Panel painting peels off the
 * single border, the outer bevel, the border width and the inner bevel in that order, and
 * FrameWidth adds up the same parts so AdjustClientRect keeps child controls inside what is drawn.
 * Each panel setter that changes the frame realigns the children as well as repainting. The bevel
 * control draws only lines and frames in shadow and highlight colours, swapped by Style.
 */
#include "host/gui/ExtCtrlsPanel.h"

#include "host/gui/ControlPublish.h"

#include <QWidget>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TCustomPanel)
VELMORA_IMPLEMENT_CLASS(TPanel)
VELMORA_IMPLEMENT_CLASS(TBevel)
VELMORA_IMPLEMENT_ENUM(TBevelShape, "bsBox", "bsFrame", "bsTopLine", "bsBottomLine", "bsLeftLine", "bsRightLine",
                       "bsSpacer")
VELMORA_IMPLEMENT_ENUM(TBevelStyle, "bsLowered", "bsRaised")

void Frame3D(TCanvas* canvas, TRect& rect, TColor topLeft, TColor bottomRight, int width)
{
    // Each pass of the loop draws one ring, so the pen is forced to width 1; the loop also stops
    // once the rectangle is empty, so a width larger than half the rectangle draws no more rings.
    TPen* pen = canvas->Pen();
    pen->SetWidth(1);
    for (int i = 0; i < width && !rect.IsEmpty(); ++i) {
        // Right and Bottom lie just outside the rectangle, so the last drawn column and row are
        // one less. With width 2 on (0, 0, 10, 10) the rings sit at 0..9 and 1..8, and rect ends
        // as (2, 2, 8, 8).
        const int right = rect.Right - 1, bottom = rect.Bottom - 1;
        pen->SetColor(topLeft);
        canvas->MoveTo(rect.Left, bottom);
        canvas->LineTo(rect.Left, rect.Top);
        canvas->LineTo(right, rect.Top);
        pen->SetColor(bottomRight);
        canvas->MoveTo(right, rect.Top);
        canvas->LineTo(right, bottom);
        canvas->LineTo(rect.Left - 1, bottom);
        rect = Rect(rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1);
    }
}

// ---- TCustomPanel ----

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner)
{
    // The panel takes no keyboard focus, both as a Qt widget and in tab order, which matches the
    // TabStop default of false published below.
    Widget()->setFocusPolicy(Qt::NoFocus);
    SetTabStop(false);
    SetBounds(0, 0, 185, 41);
}

void TPanel::Publish()
{
    // Panel properties are published only through TPanel; each default matches the initial value
    // of the member it reads.
    RegisterProperty<TPanel>("Alignment", &TPanel::Alignment, &TPanel::SetAlignment).Default(taCenter);
    RegisterProperty<TPanel>("BevelInner", &TPanel::BevelInner, &TPanel::SetBevelInner).Default(bvNone);
    RegisterProperty<TPanel>("BevelOuter", &TPanel::BevelOuter, &TPanel::SetBevelOuter).Default(bvRaised);
    RegisterProperty<TPanel>("BevelWidth", &TPanel::BevelWidth, &TPanel::SetBevelWidth).Default(1);
    RegisterProperty<TPanel>("BorderStyle", &TPanel::BorderStyle, &TPanel::SetBorderStyle)
        .Type(TypeInfoTBorderStyle())
        .Default(bsNone);
    RegisterProperty<TPanel>("BorderWidth", &TPanel::BorderWidth, &TPanel::SetBorderWidth).Default(0);
    PublishCaption<TPanel>();
    PublishColor<TPanel>(clBtnFace, false);
    PublishFont<TPanel>();
    RegisterProperty<TPanel>("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop).Default(false);
    PublishMouseEvents<TPanel>();
    PublishResize<TPanel>();
    RegisterProperty<TPanel>("OnEnter", &TWinControl::GetOnEnter, &TWinControl::SetOnEnter);
    RegisterProperty<TPanel>("OnExit", &TWinControl::GetOnExit, &TWinControl::SetOnExit);
}

void TCustomPanel::SetBevelInner(TBevelCut cut)
{
    if (cut == m_bevelInner)
        return;
    m_bevelInner = cut;
    // Realign comes before Invalidate because a bevel change alters FrameWidth and therefore the
    // area AdjustClientRect hands to the children.
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelOuter(TBevelCut cut)
{
    if (cut == m_bevelOuter)
        return;
    m_bevelOuter = cut;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelWidth(int width)
{
    // A bevel width below 1 becomes 1, so a bevel that is shown always takes at least one pixel.
    width = std::max(1, width);
    if (width == m_bevelWidth)
        return;
    m_bevelWidth = width;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBorderWidth(int width)
{
    // Negative border widths become 0.
    width = std::max(0, width);
    if (width == m_borderWidth)
        return;
    m_borderWidth = width;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBorderStyle(TFormBorderStyle style)
{
    // Any style other than bsNone is stored as bsSingle, the only border that FrameWidth and Paint
    // draw.
    style = style == bsNone ? bsNone : bsSingle;
    if (style == m_borderStyle)
        return;
    m_borderStyle = style;
    Realign();
    Invalidate();
}

void TCustomPanel::SetAlignment(TAlignment alignment)
{
    // Alignment affects only the caption, so no realign is needed.
    m_alignment = alignment;
    Invalidate();
}

int TCustomPanel::FrameWidth() const
{
    // Border width 2, both bevels set with width 3 and a single border give 2 + 3 + 3 + 1 = 9.
    // bvSpace counts like a drawn bevel, matching the inset Paint makes for it.
    int width = m_borderWidth;
    if (m_bevelOuter != bvNone)
        width += m_bevelWidth;
    if (m_bevelInner != bvNone)
        width += m_bevelWidth;
    if (m_borderStyle == bsSingle)
        width += 1;
    return width;
}

void TCustomPanel::AdjustClientRect(TRect& rect) const
{
    const int frame = FrameWidth();
    rect = Rect(rect.Left + frame, rect.Top + frame, rect.Right - frame, rect.Bottom - frame);
}

void TCustomPanel::Paint()
{
    TControlCanvas* canvas = Canvas();
    TRect rect = ClientRect();
    // The background is filled first so the frames and the caption are drawn over it.
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(rect);
    if (m_borderStyle == bsSingle)
        Frame3D(canvas, rect, clWindowFrame, clWindowFrame, 1);
    // bvSpace leaves a blank band of the bevel width; a lowered bevel puts the shadow top-left, a
    // raised one puts the highlight there.
    auto bevel = [&](TBevelCut cut) {
        if (cut == bvNone)
            return;
        if (cut == bvSpace) {
            rect = Rect(rect.Left + m_bevelWidth, rect.Top + m_bevelWidth, rect.Right - m_bevelWidth,
                        rect.Bottom - m_bevelWidth);
            return;
        }
        const bool lowered = cut == bvLowered;
        Frame3D(canvas, rect, lowered ? clBtnShadow : clBtnHighlight, lowered ? clBtnHighlight : clBtnShadow,
                m_bevelWidth);
    };
    bevel(m_bevelOuter);
    // The border width is left as background between the outer and the inner bevel.
    rect = Rect(rect.Left + m_borderWidth, rect.Top + m_borderWidth, rect.Right - m_borderWidth,
                rect.Bottom - m_borderWidth);
    bevel(m_bevelInner);
    if (!Caption().isEmpty()) {
        // A clear brush keeps the text from painting a box over the panel colour; the caption is
        // centred vertically in what the frames leave, and an ampersand shows as an underlined
        // mnemonic.
        canvas->Brush()->SetStyle(bsClear);
        const int align = m_alignment == taLeftJustify    ? Qt::AlignLeft
                          : m_alignment == taRightJustify ? Qt::AlignRight
                                                          : Qt::AlignHCenter;
        canvas->DrawTextRect(rect, Caption(), align | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic);
    }
}

// ---- TBevel ----

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner)
{
    SetBounds(0, 0, 50, 50);
}

void TBevel::Publish()
{
    RegisterProperty<TBevel>("Shape", &TBevel::Shape, &TBevel::SetShape).Default(bsBox);
    RegisterProperty<TBevel>("Style", &TBevel::Style, &TBevel::SetStyle).Default(bsLowered);
}

void TBevel::SetShape(TBevelShape shape)
{
    m_shape = shape;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle style)
{
    m_style = style;
    Invalidate();
}

void TBevel::Paint()
{
    TControlCanvas* canvas = Canvas();
    // The two colours swap with Style, so a lowered bevel is shadowed top-left and a raised one
    // highlighted there.
    const TColor dark = m_style == bsLowered ? clBtnShadow : clBtnHighlight;
    const TColor light = m_style == bsLowered ? clBtnHighlight : clBtnShadow;
    TRect rect = ClientRect();
    TPen* pen = canvas->Pen();
    auto line = [&](int x1, int y1, int x2, int y2, TColor color) {
        pen->SetColor(color);
        canvas->MoveTo(x1, y1);
        canvas->LineTo(x2, y2);
    };
    const int w = Width(), h = Height();
    switch (m_shape) {
    case bsBox: Frame3D(canvas, rect, dark, light, 1); break;
    case bsFrame: {
        // The dark ring over (0, 0, w - 1, h - 1) and the light ring over (1, 1, w, h) overlap
        // offset by one pixel, giving a double etched line; for a 50x50 bevel the dark ring runs
        // 0..48 and the light one 1..49.
        TRect outer = Rect(0, 0, w - 1, h - 1);
        Frame3D(canvas, outer, dark, dark, 1);
        TRect inner = Rect(1, 1, w, h);
        Frame3D(canvas, inner, light, light, 1);
        break;
    }
    case bsTopLine:
        // Each line is two pixels thick: the dark line first, then the light one beside it; the
        // bottom and right lines use the last two rows or columns.
        line(0, 0, w, 0, dark);
        line(0, 1, w, 1, light);
        break;
    case bsBottomLine:
        line(0, h - 2, w, h - 2, dark);
        line(0, h - 1, w, h - 1, light);
        break;
    case bsLeftLine:
        line(0, 0, 0, h, dark);
        line(1, 0, 1, h, light);
        break;
    case bsRightLine:
        line(w - 2, 0, w - 2, h, dark);
        line(w - 1, 0, w - 1, h, light);
        break;
    // A spacer draws nothing and only takes up room in the layout.
    case bsSpacer: break;
    }
}

} // namespace velmora
