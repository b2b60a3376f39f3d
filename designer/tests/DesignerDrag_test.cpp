// The drag arithmetic: snapping ties to even, aligning halves up, handle
// edges, the aspect ratio, shifting into a limit and the handle rectangles.
#include "designer/DesignerDrag.h"
#include "host/gui/ControlTypes.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// With a step of 8, 12 is 1.5 steps and snaps to 16 (2 is even), while 4 is 0.5 steps and snaps to
// 0. Aligning rounds 4 up to 8 and -12 up to -8.
TEST(DesignerDrag, SnapRoundsHalvesToEvenAndAlignRoundsThemUp)
{
    struct Case {
        int value, snapped, aligned;
    };
    const Case cases[] = {
        {13, 16, 16}, {12, 16, 16}, {4, 0, 8}, {3, 0, 0}, {20, 16, 24}, {-12, -16, -8}, {-4, 0, 0}, {0, 0, 0},
        {28, 32, 32},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SnapToStep(c.value, 8), c.snapped) << c.value;
        EXPECT_EQ(AlignToStep(c.value, 8), c.aligned) << c.value;
    }
}

TEST(DesignerDrag, OffsetConstrainsToTheLargerAxisThenSnaps)
{
    // With the first flag only the axis with the larger magnitude is kept: (3,-9) keeps -9. With
    // the second flag each component snaps: 13 goes to 16 and 3 goes to 0.
    EXPECT_EQ(DragOffset({30, 4}, true, false, 8), QPoint(30, 0));
    EXPECT_EQ(DragOffset({3, -9}, true, false, 8), QPoint(0, -9));
    EXPECT_EQ(DragOffset({13, 3}, false, true, 8), QPoint(16, 0));
    EXPECT_EQ(DragOffset({20, -12}, false, true, 8), QPoint(16, -16));
    EXPECT_EQ(DragOffset({13, 3}, false, false, 8), QPoint(13, 3));
}

TEST(DesignerDrag, HandlesMoveTheirEdgesAndSnapRightAndBottomOnePixelPast)
{
    const TRect bounds = Bounds(16, 16, 75, 25);
    // Handle 8 moves the right and bottom edges of (16,16,91,41) by 10. With snapping they land at
    // 105 = 104 + 1 and 49 = 48 + 1.
    EXPECT_EQ(SizeByHandle(bounds, 8, {10, 10}, true, 8), Rect(16, 16, 105, 49));
    EXPECT_EQ(SizeByHandle(bounds, 1, {-5, 3}, false, 8), Rect(11, 19, 91, 41));
    // Handle 4 moves only the top edge (16 + 7 = 23), and handle 7 moves only the right edge (91 +
    // 7 = 98).
    EXPECT_EQ(SizeByHandle(bounds, 4, {7, 7}, false, 8), Rect(16, 23, 91, 41));
    EXPECT_EQ(SizeByHandle(bounds, 7, {7, 7}, false, 8), Rect(16, 16, 98, 41));
    EXPECT_EQ(SizeByHandle(bounds, 3, {-3, 2}, false, 8), Rect(13, 16, 91, 43));
}

TEST(DesignerDrag, AspectKeepsTheRatioAndSkipsAZeroSize)
{
    // 80 x 40 dragged to 120 x 45: the height rules, width 90.
    EXPECT_EQ(KeepAspect(Rect(0, 0, 120, 45), 80, 40), Rect(0, 0, 90, 45));
    // For 85x80 the width rules: 85 / 2 = 42.5 gives a height of 42.
    EXPECT_EQ(KeepAspect(Rect(0, 0, 85, 80), 80, 40), Rect(0, 0, 85, 42));
    // A zero width or height in the ratio leaves the rectangle as it was.
    EXPECT_EQ(KeepAspect(Rect(0, 0, 30, 30), 0, 40), Rect(0, 0, 30, 30));
    EXPECT_EQ(KeepAspect(Rect(0, 0, 30, 30), 10, 0), Rect(0, 0, 30, 30));
}

TEST(DesignerDrag, ShiftIntoKeepsTheSizeAndLetsLeftAndTopWin)
{
    // The right edge 350 + 75 = 425 passes 398, so the left edge moves to 398 - 75 = 323.
    EXPECT_EQ(ShiftInto(Bounds(350, 10, 75, 25), Rect(0, 0, 398, 298)), Bounds(323, 10, 75, 25));
    EXPECT_EQ(ShiftInto(Bounds(-1, -5, 75, 25), Rect(0, 0, 398, 298)), Bounds(0, 0, 75, 25));
    // Wider than the limit: the left edge wins, nothing is undefined.
    EXPECT_EQ(ShiftInto(Bounds(10, 10, 500, 25), Rect(0, 0, 398, 298)), Bounds(0, 10, 500, 25));
}

TEST(DesignerDrag, HandleRectanglesForEachPlacement)
{
    const TRect button = Bounds(16, 16, 75, 25);
    struct Case {
        int placement, handle, x, y;
    };
    // For handle 1, placement 0 puts it two pixels before the corner (14,14), placement 1 at the
    // corner (16,16), and placement 2 a full handle before it (11,11).
    const Case cases[] = {
        {0, 1, 14, 14}, {0, 4, 51, 14}, {0, 8, 88, 38}, {0, 2, 14, 26}, {0, 5, 51, 38},
        {1, 1, 16, 16}, {1, 8, 85, 35}, {1, 7, 85, 26},
        {2, 1, 11, 11}, {2, 8, 90, 40}, {2, 6, 90, 11},
    };
    for (const Case& c : cases) {
        const TRect r = GrabHandleRect(c.handle, button, 5, c.placement);
        EXPECT_EQ(QPoint(r.Left, r.Top), QPoint(c.x, c.y)) << c.placement << "/" << c.handle;
        EXPECT_EQ(r.Width(), 5);
    }
    // Corner handles get diagonal cursors, handle 7 a horizontal one, handle 5 a vertical one, and
    // index 0 the arrow.
    EXPECT_EQ(GrabHandleCursor(1), crSizeNWSE);
    EXPECT_EQ(GrabHandleCursor(3), crSizeNESW);
    EXPECT_EQ(GrabHandleCursor(7), crSizeWE);
    EXPECT_EQ(GrabHandleCursor(5), crSizeNS);
    EXPECT_EQ(GrabHandleCursor(0), crArrow);
}

} // namespace
} // namespace velmora
