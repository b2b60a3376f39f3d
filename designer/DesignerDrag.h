#pragma once
// The arithmetic of dragging on the design surface: snapping offsets and
// edges to the grid, moving the edges a grab handle stands for, keeping the
// aspect ratio, aligning to the grid and placing the eight grab handles.
// Pure functions, so the rules can be tested without widgets.

#include "host/gui/GraphicsTypes.h"

namespace velmora {

// value / step rounded to the nearest integer, ties to even, times step.
int SnapToStep(int value, int step);
// Left 3 with step 8 becomes 0, Left 4 becomes 8 (halves go up).
int AlignToStep(int value, int step);

// The offset of a drag: with constrain, the smaller component (by absolute
// value) becomes 0 when both are nonzero; with snap, each component is
// snapped to the grid.
QPoint DragOffset(QPoint delta, bool constrain, bool snap, int step);

// The rectangle after dragging handle (1..8) by delta; with snap each moved
// edge lands on the grid (right and bottom edges one pixel past it).
TRect SizeByHandle(const TRect& bounds, int handle, QPoint delta, bool snap, int step);
// Keeps the width/height ratio of the old size (skipped when it is 0).
TRect KeepAspect(const TRect& rect, int oldWidth, int oldHeight);
// Puts left <= right and top <= bottom.
TRect NormalizeRect(const TRect& rect);
// Shifts rect (without shrinking it) into limit: left and top win when it does not fit.
TRect ShiftInto(const TRect& rect, const TRect& limit);

// The rectangle of handle (1..8) around target (in the target's parent
// coordinates) for placement 0 (centred), 1 (inside) or 2 (outside).
TRect GrabHandleRect(int handle, const TRect& target, int size, int placement);
// The cursor of a handle (index 0: an arrow).
int16_t GrabHandleCursor(int handle);

} // namespace velmora
