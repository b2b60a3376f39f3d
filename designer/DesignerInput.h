#pragma once
// The designer's input: one application event filter per active designer,
// called before the controls' own filters, that takes the mouse, key,
// context-menu and shortcut-override events addressed to the designed
// form's window and turns them into selecting, moving, sizing, rubber-band
// selection and placing. Swallowing an event is returning true; every call
// into the designer runs inside the exception guard. Positions come from the
// events, never from the global cursor; the mouse capture is Qt's implicit
// grab; the cursor clip of a drag is a clamp of the event position.

#include "designer/DesignerTypes.h"
#include "host/gui/GraphicsTypes.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>

class QMouseEvent;
class QKeyEvent;
class QWidget;

namespace velmora {

class TKelCustomFormDesigner;
class TCustomForm;
class TControl;
class TWinControl;

class TDesignerInput : public QObject {
public:
    TDesignerInput(TKelCustomFormDesigner* designer, TCustomForm* form);
    ~TDesignerInput() override;

    void SetPreviousWindowProc(std::function<void(TMessage&)> proc) { m_previousWindowProc = std::move(proc); }
    const std::function<void(TMessage&)>& PreviousWindowProc() const { return m_previousWindowProc; }

    // Ends any drag without applying it (Esc, deactivation).
    void CancelDrag();
    void ReleaseGrab();
    // Recomputes what the overlay shows: drag frames, band, placement
    // rectangle, guides and the marks of a multiple selection.
    void PaintOverlay();
    // Something was added to the form: the next idle pass looks at it.
    void MarkIdle() { m_idlePending = true; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsFormWidget(const QObject* object) const;
    bool HandleEvent(QWidget* widget, QEvent* event);
    bool MousePress(QWidget* widget, QMouseEvent* event);
    bool MouseMove(QWidget* widget, QMouseEvent* event);
    bool MouseRelease(QWidget* widget, QMouseEvent* event);
    bool DoubleClick(QWidget* widget, QMouseEvent* event);
    bool RightPress(QWidget* widget, QMouseEvent* event);
    bool RightRelease(QWidget* widget, QMouseEvent* event);
    bool Key(QKeyEvent* event, bool down);
    bool KeysForDesigner() const;

    void StartMoveSize(TControl* control, int handle, QPoint pos);
    void DragMoveSize(QPoint pos, Qt::KeyboardModifiers modifiers);
    void EndMoveSize();
    void StartBand(TControl* hit, QPoint pos);
    void EndBand();
    void StartPlacing(QWidget* widget, QPoint widgetPos, QPoint pos);
    void EndPlacing();
    void UpdateComponentHint(QWidget* widget, QPoint widgetPos);
    // The point clamped to the limit rectangle of the drag (form client coordinates).
    QPoint Clamp(QPoint pos) const;
    QPoint FormClientPos(QWidget* widget, QPoint widgetPos) const;
    TRect PlacementRect() const;
    void AddGuides(struct TOverlayContent& content, const TRect& box, const QRect& boxInForm);
    void IdlePass();

    TKelCustomFormDesigner* m_designer;
    TCustomForm* m_form;
    std::function<void(TMessage&)> m_previousWindowProc;

    // Drag state 1: moving or sizing.
    QPoint m_start;         // press point, form client coordinates
    int m_handle = 0;       // 0 moves, 1..8 sizes
    TRect m_dragRect;       // the current control's prospective bounds
    QRect m_limit;          // where the cursor may go, form client coordinates
    // Drag state 2: rubber band in the container's client coordinates.
    TWinControl* m_bandContainer = nullptr;
    QPoint m_bandEnd;
    // Drag state 3: placing into m_placeParent.
    TWinControl* m_placeParent = nullptr;
    QPoint m_placeStart, m_placeEnd; // parent client coordinates
    // Double clicks count only where the last press was.
    QPoint m_lastPress;
    QPointer<QWidget> m_lastPressWidget;
    TControl* m_contextControl = nullptr;
    TControl* m_hintControl = nullptr;
    bool m_idlePending = true;
    QMetaObject::Connection m_idleConnection;
};

} // namespace velmora
