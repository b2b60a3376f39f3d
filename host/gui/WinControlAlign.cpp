// The layout of a TWinControl's children: Align bands, then anchors.
#include "host/gui/WinControl.h"

#include <algorithm>

namespace velmora {

// Returns at once while an alignment pass is running, so a nested call caused by placing a child
// cannot replace the control being favoured. m_alignControl is read only by DoAlign's tie-break
// and is cleared once Realign returns. If Realign only marks the layout as pending, the preference
// is gone and the later pass orders ties by list position.
void TWinControl::RealignFor(TControl* control)
{
    if (m_aligning)
        return;
    m_alignControl = control;
    Realign();
    m_alignControl = nullptr;
}

void TWinControl::Realign()
{
    // Disabled, loading or destroying: only the wish is recorded, and EnableAlign runs the pass
    // once when the disable count reaches zero.
    if (m_alignDisabled > 0 || HasState(csLoading) || HasState(csDestroying)) {
        m_alignPending = true;
        return;
    }
    // Placing children can lead back here; a nested call while a pass runs does nothing, which
    // stops the layout from recursing.
    if (m_aligning)
        return;
    m_alignPending = false;
    m_aligning = true;
    // m_aligning must be cleared even when a child's placement throws; otherwise every later
    // Realign would return at once.
    try {
        TRect rect = ClientRect();
        AdjustClientRect(rect);
        AlignControls(rect);
    } catch (...) {
        m_aligning = false;
        throw;
    }
    m_aligning = false;
}

void TWinControl::EnableAlign()
{
    // A surplus EnableAlign at count zero does nothing, so the count never goes negative. Example:
    // DisableAlign twice, then Realign marks pending; the first EnableAlign brings the count to 1
    // and does nothing, the second brings it to 0 and lays out once.
    if (m_alignDisabled > 0 && --m_alignDisabled == 0 && m_alignPending)
        Realign();
}

void TWinControl::AlignControls(TRect rect)
{
    // rect is shrunk in place, so the order decides who gets space: top and bottom bands span the
    // full width, left and right bands get only the height left between them, and alClient gets
    // the rest. Example: client 320x240 with a 41-high alTop leaves a rect starting at Top 41, so
    // an alLeft control is 199 high.
    for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient})
        DoAlign(align, rect);
    // Anchors are measured against the whole client size, not against the rect the bands left
    // over.
    ApplyAnchors();
}

namespace {

// The order in which the controls of one band kind take their places: the
// one nearest to the edge the band grows from comes first; ties keep the
// list order.
bool ComesBefore(TAlign align, const TControl* a, const TControl* b)
{
    switch (align) {
    case alTop: return a->Top() < b->Top();
    // Bottom bands stack upward from the parent's bottom edge, so the control whose bottom edge is
    // lower takes its place first.
    case alBottom: return a->Top() + a->Height() > b->Top() + b->Height();
    case alLeft: return a->Left() < b->Left();
    case alRight: return a->Left() + a->Width() > b->Left() + b->Width();
    // alClient has no order of its own; returning false both ways lets stable_sort keep the list
    // order.
    default: return false;
    }
}

} // namespace

void TWinControl::DoAlign(TAlign align, TRect& rect)
{
    std::vector<TControl*> band;
    for (TControl* control : m_controls)
        if (control->Align() == align && (control->Visible() || control->HasState(csDesigning)))
            band.push_back(control);
    TControl* changed = m_alignControl;
    // When neither control's position comes first, the control passed to RealignFor goes ahead.
    // Example: alTop controls A at Top 0 and B at Top 41; B is moved to Top 0 and RealignFor(B)
    // runs, so B is placed at 0 and A goes below it.
    std::stable_sort(band.begin(), band.end(), [align, changed](const TControl* a, const TControl* b) {
        if (ComesBefore(align, a, b))
            return true;
        if (ComesBefore(align, b, a))
            return false;
        return a == changed && b != changed;
    });
    for (TControl* control : band) {
        // Bands can use up more than the space there is, leaving rect inverted; the negative
        // extent is clamped to zero before it is handed to a control.
        const int width = rect.Width();
        const int height = rect.Height();
        switch (align) {
        case alTop:
            control->AlignBounds(rect.Left, rect.Top, std::max(0, width), control->Height());
            rect.Top += control->Height();
            break;
        case alBottom:
            control->AlignBounds(rect.Left, rect.Bottom - control->Height(), std::max(0, width), control->Height());
            rect.Bottom -= control->Height();
            break;
        case alLeft:
            control->AlignBounds(rect.Left, rect.Top, control->Width(), std::max(0, height));
            rect.Left += control->Width();
            break;
        case alRight:
            control->AlignBounds(rect.Right - control->Width(), rect.Top, control->Width(), std::max(0, height));
            rect.Right -= control->Width();
            break;
        case alClient:
            // alClient does not shrink rect, so several alClient controls all get the same
            // remaining area.
            control->AlignBounds(rect.Left, rect.Top, std::max(0, width), std::max(0, height));
            break;
        default: break;
        }
    }
}

void TWinControl::ApplyAnchors()
{
    const QSize client(ClientWidth(), ClientHeight());
    for (TControl* control : m_controls) {
        if (control->Align() != alNone)
            continue;
        const TAnchors anchors = control->Anchors();
        // Left and top anchoring keeps the bounds as they are, so these controls are not touched.
        if (anchors == TAnchors{akLeft, akTop})
            continue;
        const QSize base = control->AnchorParentSize();
        // Without a recorded parent size there is nothing to measure growth against, so the
        // control is left where it is.
        if (!base.isValid() || base.isEmpty())
            continue;
        const TRect origin = control->AnchorBase();
        // dx and dy are growth since the recorded size. Example: a button at Left 232, Width 75,
        // anchored top and right, in a 320-wide client; at width 400, dx is 80 and Left becomes
        // 312.
        const int dx = client.width() - base.width();
        const int dy = client.height() - base.height();
        int left = origin.Left, width = origin.Width();
        if (anchors.Contains(akRight)) {
            if (anchors.Contains(akLeft))
                width += dx;
            else
                left += dx;
        } else if (!anchors.Contains(akLeft)) {
            // Anchored to neither side: keep the same place relative to the middle.
            left += dx / 2;
        }
        int top = origin.Top, height = origin.Height();
        if (anchors.Contains(akBottom)) {
            if (anchors.Contains(akTop))
                height += dy;
            else
                top += dy;
        } else if (!anchors.Contains(akTop)) {
            // Integer halving truncates toward zero, so a shrink of 5 moves the control by 2.
            top += dy / 2;
        }
        // Bounds are always derived from the recorded origin and not from the current bounds, so
        // resizing back gives the exact original rectangle with no drift; a shrink past zero
        // clamps the size to 0.
        control->AlignBounds(left, top, std::max(0, width), std::max(0, height));
    }
}

} // namespace velmora
