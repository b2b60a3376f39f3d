/*
 * Grid and geometry arithmetic for dragging on the design surface. It rounds values to a grid
 * step, turns a mouse delta into a move offset, and moves the edges a numbered grab handle stands
 * for. It also keeps an aspect ratio, orders and shifts rectangles, and places the eight handles
 * and picks their cursors. Handles 1 to 3 form the left column and 6 to 8 the right; 1, 4 and 6
 * are on top and 3, 5 and 8 at the bottom.
 */
#include "designer/DesignerDrag.h"

#include "host/gui/ControlTypes.h"

#include <cstdlib>

namespace velmora {

int SnapToStep(int value, int step)
{
    if (step <= 0)
        return value;
    // C++ division truncates toward zero, so a negative value leaves a negative remainder. The
    // correction below turns it into floor division: -3 with step 8 becomes quotient -1, remainder
    // 5.
    int quotient = value / step;
    int remainder = value % step;
    if (remainder < 0) {
        remainder += step;
        --quotient;
    }
    // remainder in 0..step-1: compare twice the remainder with the step.
    if (2 * remainder > step || (2 * remainder == step && (quotient & 1)))
        ++quotient;
    // Worked ties with step 8: 12 is quotient 1, remainder 4, odd, so it goes up to 16. 20 is
    // quotient 2, remainder 4, even, so it stays at 16. -3 snaps to 0.
    return quotient * step;
}

int AlignToStep(int value, int step)
{
    if (step <= 0)
        return value;
    // Same floor division as SnapToStep, but any remainder of at least step / 2 (integer division)
    // rounds up, with no tie rule.
    int quotient = value / step;
    int remainder = value % step;
    if (remainder < 0) {
        remainder += step;
        --quotient;
    }
    return step * (remainder >= step / 2 ? quotient + 1 : quotient);
}

QPoint DragOffset(QPoint delta, bool constrain, bool snap, int step)
{
    // Only the larger component survives; on equal magnitudes x is kept, so (4, -4) becomes (4, 0)
    // and (3, -7) becomes (0, -7).
    if (constrain && delta.x() != 0 && delta.y() != 0) {
        if (std::abs(delta.x()) < std::abs(delta.y()))
            delta.setX(0);
        else
            delta.setY(0);
    }
    // The offset is snapped, not the position, so a control at Left 13 moved by 10 with step 8
    // lands at 21 and stays off the grid.
    if (snap)
        delta = QPoint(SnapToStep(delta.x(), step), SnapToStep(delta.y(), step));
    return delta;
}

namespace {

struct HandleEdges {
    bool left, top, right, bottom;
};

HandleEdges EdgesOf(int handle)
{
    switch (handle) {
    case 1: return {true, true, false, false};
    case 2: return {true, false, false, false};
    case 3: return {true, false, false, true};
    case 4: return {false, true, false, false};
    case 5: return {false, false, false, true};
    case 6: return {false, true, true, false};
    case 7: return {false, false, true, false};
    case 8: return {false, false, true, true};
    default: return {false, false, false, false};
    }
}

} // namespace

TRect SizeByHandle(const TRect& bounds, int handle, QPoint delta, bool snap, int step)
{
    const HandleEdges edges = EdgesOf(handle);
    TRect r = bounds;
    if (edges.left)
        r.Left = snap ? SnapToStep(r.Left + delta.x(), step) : r.Left + delta.x();
    if (edges.top)
        r.Top = snap ? SnapToStep(r.Top + delta.y(), step) : r.Top + delta.y();
    // Right and bottom are snapped, then put one past the grid line. Right 50 dragged by 10 with
    // step 8: 60 ties with odd quotient 7, snaps to 64, and Right becomes 65. Unsnapped edges get
    // no extra pixel.
    if (edges.right)
        r.Right = snap ? SnapToStep(r.Right + delta.x(), step) + 1 : r.Right + delta.x();
    if (edges.bottom)
        r.Bottom = snap ? SnapToStep(r.Bottom + delta.y(), step) + 1 : r.Bottom + delta.y();
    return r;
}

TRect KeepAspect(const TRect& rect, int oldWidth, int oldHeight)
{
    if (oldWidth == 0 || oldHeight == 0)
        return rect;
    TRect r = rect;
    // Sizes go through long long so the cross products cannot overflow. The relatively larger side
    // is recomputed from the other: 100x50 resized to 120x50 gives 6000 >= 5000, so Right = Left +
    // 100*50/50 and the width is 100 again.
    const long long width = std::llabs(static_cast<long long>(r.Right) - r.Left);
    const long long height = std::llabs(static_cast<long long>(r.Bottom) - r.Top);
    // |w| / oldW >= |h| / oldH, compared without division.
    if (width * oldHeight >= height * oldWidth)
        r.Right = int(r.Left + static_cast<long long>(oldWidth) * (r.Bottom - r.Top) / oldHeight);
    else
        r.Bottom = int(r.Top + static_cast<long long>(oldHeight) * (r.Right - r.Left) / oldWidth);
    return r;
}

TRect NormalizeRect(const TRect& rect)
{
    TRect r = rect;
    if (r.Left > r.Right)
        std::swap(r.Left, r.Right);
    if (r.Top > r.Bottom)
        std::swap(r.Top, r.Bottom);
    return r;
}

TRect ShiftInto(const TRect& rect, const TRect& limit)
{
    TRect r = rect;
    // The high edge is fixed first and the low edge second, so the low edge wins. A 0..300 span in
    // limit 0..200 goes to -100..200, then back to 0..300.
    auto shift = [](int& low, int& high, int min, int max) {
        if (high > max) {
            low -= high - max;
            high = max;
        }
        // The low edge wins when the rectangle is wider than the limit.
        if (low < min) {
            high += min - low;
            low = min;
        }
    };
    shift(r.Left, r.Right, limit.Left, limit.Right);
    shift(r.Top, r.Bottom, limit.Top, limit.Bottom);
    return r;
}

TRect GrabHandleRect(int handle, const TRect& target, int size, int placement)
{
    int leftX, rightX, topY, bottomY;
    // Placement 1 keeps handles inside the target, 2 outside, others centre them on the edges.
    // With default placement, size 6, Left 10 and Right 110, leftX is 7, rightX 106 and middleX
    // 57.
    switch (placement) {
    case 1:
        leftX = target.Left;
        rightX = target.Right - size - 1;
        topY = target.Top;
        bottomY = target.Bottom - size - 1;
        break;
    case 2:
        leftX = target.Left - size;
        rightX = target.Right - 1;
        topY = target.Top - size;
        bottomY = target.Bottom - 1;
        break;
    default:
        leftX = target.Left - size / 2;
        rightX = target.Right - size / 2 - 1;
        topY = target.Top - size / 2;
        bottomY = target.Bottom - size / 2 - 1;
        break;
    }
    const int middleX = (target.Left + target.Right - size) / 2;
    const int middleY = (target.Top + target.Bottom - size) / 2;
    int x = middleX, y = middleY;
    if (handle >= 1 && handle <= 3)
        x = leftX;
    else if (handle >= 6 && handle <= 8)
        x = rightX;
    if (handle == 1 || handle == 4 || handle == 6)
        y = topY;
    else if (handle == 3 || handle == 5 || handle == 8)
        y = bottomY;
    return Bounds(x, y, size, size);
}

int16_t GrabHandleCursor(int handle)
{
    switch (handle) {
    case 1:
    case 8: return crSizeNWSE;
    case 2:
    case 7: return crSizeWE;
    case 3:
    case 6: return crSizeNESW;
    case 4:
    case 5: return crSizeNS;
    default: return crArrow;
    }
}

} // namespace velmora
