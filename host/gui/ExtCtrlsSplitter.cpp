/*
 * Implements a splitter that resizes the neighbouring control aligned the same way as the user
 * drags it. On a left-button press it finds that neighbour by touching edges and keeps a weak
 * reference to it, together with the press position and the neighbour's starting size. Each move
 * sets the neighbour's width or height, kept between MinSize and MaxSize, once OnCanResize agrees;
 * the release clears this state and fires OnMoved. Horizontal() decides whether heights or widths
 * are involved, and positions are taken in the parent's coordinates because the splitter itself
 * moves while the parent realigns.
 */
#include "host/gui/ExtCtrlsSplitter.h"

#include "host/gui/ControlPublish.h"
#include "host/gui/ExtCtrlsPanel.h"

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TSplitter)
VELMORA_IMPLEMENT_ENUM(TResizeStyle, "rsNone", "rsLine", "rsUpdate", "rsPattern")
VELMORA_IMPLEMENT_EVENT_TYPE(TCanResizeEvent, "Sender: TObject; var NewSize: Integer; var Accept: Boolean")

TSplitter::TSplitter(TComponent* owner) : TGraphicControl(owner)
{
    // Starts as a 3-pixel strip aligned left, with the horizontal-split cursor and its parent's
    // colour.
    SetParentColorField(true);
    SetBounds(0, 0, 3, 100);
    SetAlign(alLeft);
    SetCursor(crHSplit);
}

void TSplitter::Publish()
{
    RegisterProperty<TSplitter>("Align", &TControl::Align, &TControl::SetAlign).Default(alLeft);
    RegisterProperty<TSplitter>("AutoSnap", &TSplitter::AutoSnap, &TSplitter::SetAutoSnap).Default(true);
    RegisterProperty<TSplitter>("Beveled", &TSplitter::Beveled, &TSplitter::SetBeveled).Default(false);
    RegisterProperty<TSplitter>("Cursor", &TControl::Cursor, &TControl::SetCursor)
        .Type(TypeInfoTCursor())
        .Default(crHSplit);
    PublishColor<TSplitter>(clBtnFace, true);
    RegisterProperty<TSplitter>("MinSize", &TSplitter::MinSize, &TSplitter::SetMinSize).Default(30);
    RegisterProperty<TSplitter>("ResizeStyle", &TSplitter::ResizeStyle, &TSplitter::SetResizeStyle)
        .Default(rsPattern);
    RegisterProperty<TSplitter>("OnCanResize", &TSplitter::GetOnCanResize, &TSplitter::SetOnCanResize);
    RegisterProperty<TSplitter>("OnMoved", &TSplitter::GetOnMoved, &TSplitter::SetOnMoved);
}

void TSplitter::SetBeveled(bool beveled)
{
    m_beveled = beveled;
    Invalidate();
}

TControl* TSplitter::ResizeControl() const
{
    TWinControl* parent = Parent();
    // An unaligned or client-aligned splitter has no neighbour to resize.
    if (!parent || Align() == alNone || Align() == alClient)
        return nullptr;
    // The neighbour is a visible control with the same Align whose far edge touches the splitter:
    // a left-aligned splitter at Left 120 matches a left-aligned control whose Right is 120. The
    // first match in ControlList order is taken.
    for (TControl* control : parent->ControlList()) {
        if (control == this || !control->Visible() || control->Align() != Align())
            continue;
        const TRect r = control->BoundsRect();
        switch (Align()) {
        case alLeft: if (r.Right == Left()) return control; break;
        case alRight: if (r.Left == Left() + Width()) return control; break;
        case alTop: if (r.Bottom == Top()) return control; break;
        case alBottom: if (r.Top == Top() + Height()) return control; break;
        default: break;
        }
    }
    return nullptr;
}

int TSplitter::MaxSize() const
{
    TWinControl* parent = Parent();
    auto* control = static_cast<TControl*>(m_control.GetObject());
    // Without a parent or a dragged control the maximum falls back to MinSize, which pins the
    // clamp in MouseMove to MinSize.
    if (!parent || !control)
        return m_minSize;
    // What the bands across the same direction leave, keeping MinSize for the rest.
    int used = 0;
    // The splitter is not skipped, so its own size counts as used. Parent client width 500, a
    // 100-pixel left panel, a 3-pixel splitter and MinSize 30 give 500 - 103 - 30 = 367.
    for (TControl* c : parent->ControlList()) {
        if (!c->Visible() || c == control)
            continue;
        if (Horizontal() && (c->Align() == alTop || c->Align() == alBottom))
            used += c->Height();
        else if (!Horizontal() && (c->Align() == alLeft || c->Align() == alRight))
            used += c->Width();
    }
    const int total = Horizontal() ? parent->ClientHeight() : parent->ClientWidth();
    // The result is never below MinSize, so the lower bound passed to std::clamp in MouseMove
    // never exceeds the upper one.
    return std::max(m_minSize, total - used - m_minSize);
}

void TSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TGraphicControl::MouseDown(button, shift, x, y);
    // Only the left button starts a drag, and only when a neighbour is found.
    if (button != mbLeft)
        return;
    TControl* control = ResizeControl();
    if (!control)
        return;
    // The weak reference reads as null if the neighbour is destroyed during the drag, and
    // MouseMove then does nothing.
    m_control = TWeakRefBase(control);
    m_dragging = true;
    // Positions in the parent's coordinates: the splitter moves while dragged.
    m_downPos = Horizontal() ? Top() + y : Left() + x;
    m_startSize = Horizontal() ? control->Height() : control->Width();
}

void TSplitter::MouseMove(TShiftState shift, int x, int y)
{
    TGraphicControl::MouseMove(shift, x, y);
    auto* control = static_cast<TControl*>(m_control.GetObject());
    // A move counts only during a drag that still has the left button held.
    if (!m_dragging || !control || !shift.Contains(ssLeft))
        return;
    const int pos = Horizontal() ? Top() + y : Left() + x;
    int delta = pos - m_downPos;
    // For right and bottom splitters, moving toward the parent's start enlarges the neighbour:
    // pressing at 400 and moving to 380 gives delta -20, negated to 20, so the control grows by
    // 20.
    if (Align() == alRight || Align() == alBottom)
        delta = -delta;
    int size = std::clamp(m_startSize + delta, m_minSize, MaxSize());
    bool accept = true;
    // OnCanResize may change size or refuse; on refusal the neighbour keeps its current size.
    OnCanResize(this, size, accept);
    if (!accept)
        return;
    if (Horizontal())
        control->SetHeight(size);
    else
        control->SetWidth(size);
}

void TSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TGraphicControl::MouseUp(button, shift, x, y);
    if (!m_dragging || button != mbLeft)
        return;
    // The drag state is cleared before OnMoved, so the handler never sees a drag in progress.
    m_dragging = false;
    m_control.Reset();
    OnMoved(this);
}

void TSplitter::Paint()
{
    TControlCanvas* canvas = Canvas();
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(ClientRect());
    // Beveled adds a one-pixel raised frame over the filled background.
    if (m_beveled) {
        TRect rect = ClientRect();
        Frame3D(canvas, rect, clBtnHighlight, clBtnShadow, 1);
    }
}

} // namespace velmora
