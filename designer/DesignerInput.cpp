/*
 * Turns raw Qt input on the designed form into designer actions through an application-wide event
 * filter. eventFilter picks the mouse, key and context-menu events aimed at the form's widgets.
 * HandleEvent routes them to the handlers below and keeps the designer suspended while they run. A
 * drag is a state machine kept in the designer's m_dragState: a Start function sets state, limit
 * and start point; moves update m_dragRect, m_bandEnd or m_placeEnd and repaint the overlay; an
 * End function resets state and limit before applying the result. Added child widgets mark an idle
 * pass that switches new controls into design mode.
 */
#include "designer/DesignerInput.h"

#include "designer/ComponentContainer.h"
#include "designer/DesignerDrag.h"
#include "designer/DesignerHint.h"
#include "designer/DesignerOverlay.h"
#include "designer/FormDesigner.h"
#include "designer/GrabHandles.h"
#include "host/gui/Application.h"
#include "host/gui/ControlKeys.h"
#include "host/gui/ControlWidget.h"
#include "host/gui/ExceptionGuard.h"
#include "host/gui/Form.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QWidget>

namespace velmora {

namespace {

// The private message the designer posts to the form on a mouse press; a
// host that embeds the form takes the focus on it.
constexpr uint32_t kDesignerPressMessage = WM_USER + 1001;

// Offsets passed to ShowDragHint for the move, size and component hints respectively.
constexpr int kMoveHintOffset = 18;
constexpr int kSizeHintOffset = 8;
constexpr int kComponentHintOffset = 24;

QRect ToQRect(const TRect& r)
{
    return r.ToQRect();
}

} // namespace

TDesignerInput::TDesignerInput(TKelCustomFormDesigner* designer, TCustomForm* form)
    : m_designer(designer), m_form(form)
{
    // The filter sees every event in the application; IsFormWidget narrows it to the form. The
    // idle pass runs just before the event loop would block, and only after a ChildAdded set the
    // flag.
    qApp->installEventFilter(this);
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        m_idleConnection = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (m_idlePending)
                GuardedCall([this] { IdlePass(); });
        });
}

TDesignerInput::~TDesignerInput()
{
    qApp->removeEventFilter(this);
    disconnect(m_idleConnection);
}

bool TDesignerInput::IsFormWidget(const QObject* object) const
{
    // No widget counts as the form's while the form is being destroyed, so all input then passes
    // through untouched.
    if (!object->isWidgetType() || m_form->HasState(csDestroying))
        return false;
    const auto* widget = static_cast<const QWidget*>(object);
    QWidget* formWidget = m_form->Widget();
    return widget == formWidget || formWidget->isAncestorOf(widget);
}

QPoint TDesignerInput::FormClientPos(QWidget* widget, QPoint widgetPos) const
{
    QWidget* formWidget = m_form->Widget();
    // All drag state uses positions relative to the form's client origin widget, reached through
    // the form widget.
    const QPoint inForm = widget == formWidget ? widgetPos : widget->mapTo(formWidget, widgetPos);
    return m_form->ClientOriginWidget()->mapFrom(formWidget, inForm);
}

bool TDesignerInput::eventFilter(QObject* watched, QEvent* event)
{
    // Only input events go on to HandleEvent; ChildAdded, Move and Resize are only observed and
    // never swallowed.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
        break;
    case QEvent::ChildAdded:
        if (IsFormWidget(watched))
            m_idlePending = true;
        return false;
    case QEvent::Move:
    case QEvent::Resize:
        // The form moved or was resized by the user.
        if (watched == m_form->Widget() && m_form->Widget()->isVisible())
            m_designer->Modified = true;
        return false;
    default:
        return false;
    }
    if (!IsFormWidget(watched))
        return false;
    // A mouse event left to a control comes back here for each parent it propagates to.
    static QEvent* passedOn = nullptr;
    // Qt hands the same event object to each parent as it propagates, so an event already passed
    // on is not handled twice. A swallowed event clears the marker.
    if (event == passedOn)
        return false;
    bool swallow = false;
    GuardedCall([&] { swallow = HandleEvent(static_cast<QWidget*>(watched), event); });
    passedOn = swallow ? nullptr : event;
    return swallow;
}

bool TDesignerInput::HandleEvent(QWidget* widget, QEvent* event)
{
    const bool suspended = m_designer->SuspendCount() > 0;
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
        event->type() == QEvent::MouseMove) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (suspended) {
            // While suspended only placing is design input.
            if (!m_designer->Placing()) {
                // The mouse event is reported as the matching move, press or release message and
                // left to the control.
                TMessage message;
                message.Msg = event->type() == QEvent::MouseMove ? WM_MOUSEMOVE
                            : event->type() == QEvent::MouseButtonPress ? WM_LBUTTONDOWN : WM_LBUTTONUP;
                m_designer->OnSuspendedMessage(m_designer, message);
                return false;
            }
            // During placing only the left button counts; other presses and releases are
            // swallowed. Moves and the release update the end point, clamped to the parent's
            // client area and converted to the place parent's coordinates.
            if (mouse->button() != Qt::LeftButton && event->type() != QEvent::MouseMove)
                return true;
            const QPoint pos = FormClientPos(widget, mouse->position().toPoint());
            if (event->type() == QEvent::MouseButtonPress) {
                StartPlacing(widget, mouse->position().toPoint(), pos);
            } else if (m_designer->DragState() == TDragState::Placing) {
                const QPoint clamped = Clamp(pos);
                m_placeEnd = m_placeParent == m_form ? clamped
                                                     : m_placeParent->ClientOriginWidget()->mapFrom(
                                                           m_form->ClientOriginWidget(), clamped);
                if (event->type() == QEvent::MouseButtonRelease)
                    EndPlacing();
                else
                    PaintOverlay();
            }
            return true;
        }
    }
    // Double-clicks, keys and context menus are never design input while suspended, and nothing is
    // while InputAllowed fails.
    if (suspended || !m_designer->InputAllowed())
        return false;
    // Nested handling (a handler that pumps events) is not design input.
    m_designer->Suspend();
    // The guard undoes the Suspend on every return path. It checks the count so that a handler
    // that already resumed does not drive it below zero.
    const auto resume = qScopeGuard([this] {
        if (m_designer->m_suspendCount > 0)
            --m_designer->m_suspendCount;
    });
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            return MousePress(widget, mouse);
        if (mouse->button() == Qt::RightButton)
            return RightPress(widget, mouse);
        return true;
    }
    case QEvent::MouseMove: return MouseMove(widget, static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            return MouseRelease(widget, mouse);
        if (mouse->button() == Qt::RightButton)
            return RightRelease(widget, mouse);
        return true;
    }
    case QEvent::MouseButtonDblClick: return DoubleClick(widget, static_cast<QMouseEvent*>(event));
    case QEvent::ContextMenu: {
        // The context-menu event is swallowed except over a transparent control; the designer's
        // own menu opens from RightRelease.
        TControl* hit = m_designer->ControlAt(widget, static_cast<QContextMenuEvent*>(event)->pos());
        return !(hit && m_designer->IsTransparent(hit));
    }
    case QEvent::ShortcutOverride: {
        if (!KeysForDesigner())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Escape:
        case Qt::Key_Delete:
            // Delivered as a key press to the designer, not run as a shortcut.
            key->accept();
            return true;
        default: return false;
        }
    }
    case QEvent::KeyPress: return Key(static_cast<QKeyEvent*>(event), true);
    case QEvent::KeyRelease: return Key(static_cast<QKeyEvent*>(event), false);
    default: return false;
    }
}

bool TKelCustomFormDesigner::InputAllowed() const
{
    // Input is for the designer only when the designer is active, the form is alive, and the
    // form's top-level window is the application's active window.
    TCustomForm* form = DesignedForm();
    if (!form || !m_active || form->HasState(csDestroying))
        return false;
    QWidget* active = QApplication::activeWindow();
    return active && active == form->Widget()->window();
}

TControl* TKelCustomFormDesigner::ControlAt(QWidget* widget, QPoint)
{
    TCustomForm* form = DesignedForm();
    TControl* control = nullptr;
    // The first ancestor widget that maps to a control gives the control. The search then climbs
    // to one owned by the form and past protected controls. Null means the form itself or nothing.
    for (QWidget* w = widget; w && !control; w = w->parentWidget())
        control = WidgetControl(w);
    // Climb to a component of the form, then past protected controls.
    while (control && control != form && control->Owner() != form)
        control = control->Parent();
    while (control && control != form && IsProtected(control))
        control = control->Parent();
    return control == form ? nullptr : control;
}

TWinControl* TKelCustomFormDesigner::ContainerOf(TControl* control) const
{
    // The nearest control, itself included, that accepts children and is not being destroyed. When
    // none qualifies, or control is null, the designed form is returned.
    for (TControl* c = control; c; c = c->Parent())
        if (auto* win = dynamic_cast<TWinControl*>(c); win && AcceptsControls(win) && !c->HasState(csDestroying))
            return win;
    return DesignedForm();
}

TRect TKelCustomFormDesigner::LimitRect(TControl* control)
{
    TWinControl* parent = control->Parent();
    // The parent's client rectangle, or the form's for a control without a parent; OnGetLimitRect
    // may then change it.
    TRect limit = parent ? parent->ClientRect() : DesignedForm()->ClientRect();
    OnGetLimitRect(this, control, limit);
    return limit;
}

void TKelCustomFormDesigner::ApplySizeConstraints(TControl* control, TRect& rect)
{
    // By default there is no limit. The maximum is raised to at least the minimum so std::clamp
    // always gets lo <= hi; min 20 with max 10 gives every rectangle width 20.
    QSize maxSize(INT_MAX, INT_MAX), minSize(0, 0);
    OnGetSizeConstraints(this, control, maxSize, minSize);
    rect.Right = rect.Left + std::clamp(rect.Width(), minSize.width(), std::max(minSize.width(), maxSize.width()));
    rect.Bottom = rect.Top + std::clamp(rect.Height(), minSize.height(), std::max(minSize.height(), maxSize.height()));
}

// ---- left button ----

bool TDesignerInput::MousePress(QWidget* widget, QMouseEvent* event)
{
    const QPoint widgetPos = event->position().toPoint();
    const QPoint pos = FormClientPos(widget, widgetPos);
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // A release that never came (its widget went away) ends the old drag here.
    if (m_designer->DragState() != TDragState::None)
        CancelDrag();
    m_lastPress = pos;
    m_lastPressWidget = widget;
    m_designer->HideHint();
    TGrabHandles* handles = m_designer->GrabHandles();
    // The handle under the point, found by geometry: the handle widgets are
    // small and the press may reach the widget below one.
    int handle = handles ? handles->IndexOf(widget) : 0;
    for (int index = 1; handles && !handle && index <= 8; ++index) {
        QWidget* candidate = handles->Handle(index);
        if (candidate && candidate->isVisible() &&
            QRect(candidate->mapTo(m_form->ClientOriginWidget(), QPoint(0, 0)), candidate->size()).contains(pos))
            handle = index;
    }
    // A handle wins over any control beneath it; with neither, the press is on the bare form.
    TControl* hit = handle ? nullptr : m_designer->ControlAt(widget, widgetPos);
    const bool onForm = !hit && !handle;
    // With MultiSelect, a press on the design container, with Ctrl held, or on the bare form
    // starts a rubber band, unless it hits a transparent control.
    if (m_designer->MultiSelect &&
        ((hit && hit == m_designer->DesignContainer()) || (modifiers & Qt::ControlModifier) || onForm) &&
        !(hit && m_designer->IsTransparent(hit))) {
        StartBand(hit, pos);
        return true;
    }
    // A transparent control keeps the click, because false lets the event through. With
    // TransparentFocus 0 and a control other than the current one, the selection is cleared and
    // the control focused.
    if (!handle && hit && m_designer->IsTransparent(hit)) {
        if (m_designer->TransparentFocus == 0 && hit != m_designer->Control()) {
            m_designer->SelectOnly(nullptr);
            if (auto* win = dynamic_cast<TWinControl*>(hit); win && win->CanFocus())
                win->SetFocus();
        }
        return false;
    }
    m_form->SetActiveControl(nullptr);
    if (handles)
        handles->Hide();
    TControl* current = m_designer->Control();
    // A handle press resizes the current control unless it is locked; a locked one only gets its
    // handles shown again.
    if (handle && current) {
        if (!m_designer->IsLocked(current))
            StartMoveSize(current, handle, pos);
        else
            m_designer->UpdateGrabHandles();
    } else if (hit && m_designer->MultiSelect && (modifiers & Qt::ShiftModifier)) {
        // Shift toggles membership but never removes the last selected control.
        if (m_designer->IndexOfControl(hit) < 0)
            m_designer->AddControl(hit);
        else if (m_designer->ControlCount() > 1)
            m_designer->RemoveControl(hit);
        m_designer->UpdateGrabHandles();
        return true;
    } else if (hit) {
        bool stop = false;
        // A press on a control already in a multiple selection keeps the selection so all of it
        // moves. A true result from KeepSiblingsOf, or a locked single control, stops the drag
        // from starting.
        if (m_designer->IndexOfControl(hit) < 0 || m_designer->ControlCount() < 2) {
            m_designer->SelectOnly(hit);
            stop = m_designer->IsLocked(hit);
        } else {
            stop = m_designer->KeepSiblingsOf(hit);
        }
        m_designer->UpdateGrabHandles();
        if (!stop && m_designer->Control())
            StartMoveSize(m_designer->Control(), 0, pos);
    } else {
        m_designer->SelectOnly(nullptr);
    }
    m_form->PostMessage(kDesignerPressMessage);
    return true;
}

void TDesignerInput::StartMoveSize(TControl* control, int handle, QPoint pos)
{
    m_handle = handle;
    m_start = pos;
    // The drag rectangle starts as the control's bounds in its parent's coordinates; the start
    // point and limit are in form client coordinates.
    m_dragRect = control->BoundsRect();
    const TRect limit = m_designer->LimitRect(control);
    QRect limitInForm(m_designer->ToFormClient(control->Parent(), QPoint(limit.Left, limit.Top)),
                      QSize(limit.Width(), limit.Height()));
    // Each side of the cursor limit moves in by the distance from the press to that side of the
    // box. A box left of 50 in the form and a press at 60 raise the limit's left by 10, so the box
    // can reach the parent's left edge but not pass it.
    if (m_designer->BoundedMove && handle == 0 && control->Parent()) {
        // The box around all of the parent's controls stays inside the parent.
        QRect box;
        for (TControl* sibling : control->Parent()->ControlList())
            box |= sibling->BoundsRect().ToQRect();
        const QPoint boxInForm = m_designer->ToFormClient(control->Parent(), box.topLeft());
        limitInForm.adjust(pos.x() - boxInForm.x(), pos.y() - boxInForm.y(),
                           -(boxInForm.x() + box.width() - pos.x()), -(boxInForm.y() + box.height() - pos.y()));
    }
    m_limit = limitInForm;
    m_designer->m_dragState = TDragState::MoveSize;
    PaintOverlay();
    if (m_designer->ShowMoveSizeHint) {
        if (handle == 0)
            m_designer->ShowDragHint(QStringLiteral("%1, %2").arg(control->Left()).arg(control->Top()), pos,
                                     kMoveHintOffset);
        else
            m_designer->ShowDragHint(QStringLiteral("%1 x %2").arg(control->Width()).arg(control->Height()), pos,
                                     kSizeHintOffset);
    }
}

QPoint TDesignerInput::Clamp(QPoint pos) const
{
    // A null limit means no clamping is active. The upper bound is kept at least the lower so
    // std::clamp gets a valid range.
    if (m_limit.isNull())
        return pos;
    return QPoint(std::clamp(pos.x(), m_limit.left(), std::max(m_limit.left(), m_limit.right())),
                  std::clamp(pos.y(), m_limit.top(), std::max(m_limit.top(), m_limit.bottom())));
}

void TDesignerInput::DragMoveSize(QPoint pos, Qt::KeyboardModifiers modifiers)
{
    TControl* current = m_designer->Control();
    if (!current) {
        CancelDrag();
        return;
    }
    // The delta is measured from the press after clamping, so a cursor outside the limit holds the
    // drag at its edge.
    const QPoint delta = Clamp(pos) - m_start;
    const bool snap = m_designer->SnapToGrid() && !(modifiers & Qt::AltModifier);
    const bool constrain = m_designer->CtrlConstrainsMove && (modifiers & Qt::ControlModifier);
    const TRect bounds = current->BoundsRect();
    TRect rect;
    // Moving snaps the offset. Resizing snaps the moved edges inside SizeByHandle, so its delta is
    // only constrained here.
    if (m_handle == 0) {
        const QPoint offset = DragOffset(delta, constrain, snap, m_designer->GridStep());
        rect = Bounds(bounds.Left + offset.x(), bounds.Top + offset.y(), bounds.Width(), bounds.Height());
    } else {
        rect = SizeByHandle(bounds, m_handle, DragOffset(delta, constrain, false, 1), snap, m_designer->GridStep());
        if (modifiers & Qt::ShiftModifier)
            rect = KeepAspect(rect, bounds.Width(), bounds.Height());
    }
    // An unchanged rectangle skips the repaint and the hint update.
    if (rect == m_dragRect)
        return;
    m_dragRect = rect;
    m_designer->HideHint();
    PaintOverlay();
    if (!m_designer->ShowMoveSizeHint)
        return;
    if (m_handle == 0) {
        // The move hint shows where the selection's top-left corner would land: the smallest Left
        // and Top over all selected controls, plus the offset.
        int left = INT_MAX, top = INT_MAX;
        for (TControl* selected : m_designer->Selection()) {
            left = std::min(left, selected->Left());
            top = std::min(top, selected->Top());
        }
        left += rect.Left - bounds.Left;
        top += rect.Top - bounds.Top;
        m_designer->ShowDragHint(QStringLiteral("%1, %2").arg(left).arg(top), pos, kMoveHintOffset);
    } else {
        // Sizes are shown as absolute values because the rectangle may stay inverted until
        // EndMoveSize normalizes it.
        m_designer->ShowDragHint(QStringLiteral("%1 x %2").arg(std::abs(rect.Width())).arg(std::abs(rect.Height())),
                                 pos, kSizeHintOffset);
    }
}

void TDesignerInput::EndMoveSize()
{
    // State and limit are reset first, so the PaintOverlay calls below draw no drag frames.
    m_designer->m_dragState = TDragState::None;
    m_limit = QRect();
    TControl* current = m_designer->Control();
    if (!current) {
        PaintOverlay();
        return;
    }
    const TRect bounds = current->BoundsRect();
    // A single control takes the whole rectangle, with size constraints only after a handle
    // resize. Several controls are only moved, each by the current control's offset.
    if (m_designer->ControlCount() == 1) {
        TRect rect = NormalizeRect(m_dragRect);
        if (m_handle != 0)
            m_designer->ApplySizeConstraints(current, rect);
        if (!(rect == bounds)) {
            current->SetBoundsRect(rect);
            m_designer->DoControlsChanged(current);
            m_designer->DoChange();
        }
        // Synced with the real bounds, which the constraints or SetBoundsRect may have changed.
        m_dragRect = current->BoundsRect();
    } else {
        const int dx = m_dragRect.Left - bounds.Left;
        const int dy = m_dragRect.Top - bounds.Top;
        if (dx != 0 || dy != 0) {
            // The selection is copied, so changes to it during SetBounds or the notifications
            // cannot disturb the loop.
            for (TControl* control : std::vector<TControl*>(m_designer->Selection())) {
                control->SetBounds(control->Left() + dx, control->Top() + dy, control->Width(), control->Height());
                m_designer->DoControlsChanged(control);
            }
            m_designer->DoChange();
        }
    }
    m_designer->UpdateGrabHandles();
    PaintOverlay();
}

bool TDesignerInput::MouseMove(QWidget* widget, QMouseEvent* event)
{
    const QPoint pos = FormClientPos(widget, event->position().toPoint());
    const bool leftDown = event->buttons() & Qt::LeftButton;
    switch (m_designer->DragState()) {
    case TDragState::MoveSize:
        // A move with no left button during a drag means the release went elsewhere, so this move
        // ends the drag.
        if (!leftDown) {
            EndMoveSize();
            return true;
        }
        DragMoveSize(pos, event->modifiers());
        return true;
    case TDragState::RubberBand:
        if (!leftDown) {
            EndBand();
            return true;
        }
        // The band end is kept in the band container's client coordinates, unlike m_start, which
        // stays in the form's.
        m_bandEnd = m_bandContainer == m_form ? Clamp(pos)
                                              : m_bandContainer->ClientOriginWidget()->mapFrom(
                                                    m_form->ClientOriginWidget(), Clamp(pos));
        PaintOverlay();
        return true;
    default: break;
    }
    // The component hint follows the mouse only while no button is down.
    if (!leftDown)
        UpdateComponentHint(widget, event->position().toPoint());
    TControl* hit = m_designer->ControlAt(widget, event->position().toPoint());
    // Moves over transparent controls or grab-handle widgets return false, so those widgets
    // receive them.
    return !(hit && m_designer->IsTransparent(hit)) && !m_designer->GrabHandles()->IndexOf(widget);
}

bool TDesignerInput::MouseRelease(QWidget* widget, QMouseEvent* event)
{
    m_designer->HideHint();
    switch (m_designer->DragState()) {
    case TDragState::MoveSize:
        // One last drag step at the release point takes the release's modifiers into account
        // before the result is committed.
        DragMoveSize(FormClientPos(widget, event->position().toPoint()), event->modifiers());
        EndMoveSize();
        return true;
    case TDragState::RubberBand: EndBand(); return true;
    default: break;
    }
    TControl* current = m_designer->Control();
    if (!current || !m_designer->IsTransparent(current))
        m_designer->UpdateGrabHandles();
    TControl* hit = m_designer->ControlAt(widget, event->position().toPoint());
    return !(hit && m_designer->IsTransparent(hit));
}

bool TDesignerInput::DoubleClick(QWidget* widget, QMouseEvent* event)
{
    const QPoint pos = FormClientPos(widget, event->position().toPoint());
    // A double-click counts only at the exact point of the last press and with the left button;
    // any other is swallowed.
    if (pos != m_lastPress || event->button() != Qt::LeftButton)
        return true;
    TControl* hit = m_designer->ControlAt(widget, event->position().toPoint());
    if (hit && m_designer->IsTransparent(hit))
        return false;
    // A double-click on bare form space edits the form itself.
    m_designer->EditComponent(hit ? static_cast<TComponent*>(hit) : m_form);
    return true;
}

// ---- rubber band ----

void TDesignerInput::StartBand(TControl* hit, QPoint pos)
{
    if (TGrabHandles* handles = m_designer->GrabHandles())
        handles->Hide();
    m_designer->SelectOnly(nullptr);
    // ContainerOf yields the designed form when hit is null. The limit is the container's client
    // area in form coordinates, while m_bandEnd is relative to the container.
    m_bandContainer = m_designer->ContainerOf(hit);
    const QPoint origin = m_designer->ToFormClient(m_bandContainer, QPoint(0, 0));
    m_limit = QRect(origin, QSize(m_bandContainer->ClientWidth(), m_bandContainer->ClientHeight()));
    m_start = pos;
    m_bandEnd = pos - origin;
    m_form->SetActiveControl(nullptr);
    m_designer->m_dragState = TDragState::RubberBand;
    PaintOverlay();
}

void TDesignerInput::EndBand()
{
    m_designer->m_dragState = TDragState::None;
    m_limit = QRect();
    TWinControl* container = m_bandContainer;
    m_bandContainer = nullptr;
    const QPoint origin = m_designer->ToFormClient(container, QPoint(0, 0));
    const QPoint start = m_start - origin;
    // m_start is shifted from form into container coordinates before the band is built, and
    // OnRubberBand may then change the band.
    TRect band = NormalizeRect(Rect(start.x(), start.y(), m_bandEnd.x(), m_bandEnd.y()));
    m_designer->OnRubberBand(m_designer, band);
    const QRect area = band.ToQRect();
    // A copy is walked. Protected, transparent, hidden non-designing, non-intersecting and already
    // selected children are skipped, and every child is skipped when the container is not showing.
    for (TControl* child : std::vector<TControl*>(container->ControlList())) {
        if (m_designer->IsProtected(child) || m_designer->IsTransparent(child))
            continue;
        if (!(child->HasState(csDesigning) || child->Visible()) || !container->Showing())
            continue;
        if (!child->BoundsRect().ToQRect().intersects(area))
            continue;
        if (m_designer->IndexOfControl(child) >= 0)
            continue;
        // Each newly caught control goes to the front of the selection; the change is announced
        // once, after the loop.
        m_designer->m_selection.insert(m_designer->m_selection.begin(), child);
        child->FreeNotification(m_designer);
        m_designer->DoAddControl(child);
        m_designer->DoSelectControl(child);
    }
    m_designer->FireSelectionChange();
    m_designer->UpdateGrabHandles();
    PaintOverlay();
}

// ---- placing ----

void TDesignerInput::StartPlacing(QWidget* widget, QPoint widgetPos, QPoint pos)
{
    TControl* hit = m_designer->ControlAt(widget, widgetPos);
    // The new component's parent is the container under the press, or the form. Start and end are
    // in that parent's client coordinates; the limit is in the form's.
    m_placeParent = hit ? m_designer->ContainerOf(hit) : m_form;
    const QPoint origin = m_designer->ToFormClient(m_placeParent, QPoint(0, 0));
    m_placeStart = m_placeEnd = pos - origin;
    m_limit = QRect(origin, QSize(m_placeParent->ClientWidth(), m_placeParent->ClientHeight()));
    m_designer->m_dragState = TDragState::Placing;
    PaintOverlay();
}

TRect TDesignerInput::PlacementRect() const
{
    // The preview snaps like SizeByHandle, with right and bottom one past the grid line. Start (3,
    // 5) to end (30, 20) with step 8 gives left 0, top 8, right 33 and bottom 17.
    TRect r = NormalizeRect(Rect(m_placeStart.x(), m_placeStart.y(), m_placeEnd.x(), m_placeEnd.y()));
    if (m_designer->SnapToGrid()) {
        const int step = m_designer->GridStep();
        r = Rect(SnapToStep(r.Left, step), SnapToStep(r.Top, step), SnapToStep(r.Right, step) + 1,
                 SnapToStep(r.Bottom, step) + 1);
    }
    return r;
}

void TDesignerInput::EndPlacing()
{
    m_designer->m_dragState = TDragState::None;
    m_limit = QRect();
    TWinControl* parent = m_placeParent;
    m_placeParent = nullptr;
    PaintOverlay();
    // The class and the unsnapped, normalized rectangle are read before CancelPlacing.
    // PlaceComponent runs last, with the captured parent.
    TClass cls = m_designer->PlacingClass();
    const TRect raw = NormalizeRect(Rect(m_placeStart.x(), m_placeStart.y(), m_placeEnd.x(), m_placeEnd.y()));
    m_designer->CancelPlacing();
    if (cls && parent)
        m_designer->PlaceComponent(cls, parent, raw);
}

// ---- right button ----

bool TDesignerInput::RightPress(QWidget* widget, QMouseEvent* event)
{
    TControl* hit = m_designer->ControlAt(widget, event->position().toPoint());
    if (hit && m_designer->IsTransparent(hit)) {
        m_contextControl = nullptr;
        return false;
    }
    // The press target is kept for the release. An unselected control becomes the only selection,
    // while a selected one keeps the current selection.
    m_contextControl = hit ? hit : m_form;
    if (hit && m_designer->IndexOfControl(hit) < 0)
        m_designer->SelectOnly(hit);
    return true;
}

bool TDesignerInput::RightRelease(QWidget* widget, QMouseEvent* event)
{
    TControl* context = m_contextControl;
    m_contextControl = nullptr;
    // Only a release that follows a swallowed right press is handled.
    if (!context)
        return false;
    bool handled = false;
    // OnContextPopup can take over. Otherwise the menu opens only if the release is over the
    // pressed control or the press was on the form.
    m_designer->OnContextPopup(m_designer, handled);
    if (handled)
        return true;
    TControl* hit = m_designer->ControlAt(widget, event->position().toPoint());
    if (hit == context || context == m_form)
        m_designer->PopupContextMenu(event->globalPosition().toPoint());
    return true;
}

// ---- keys ----

bool TDesignerInput::KeysForDesigner() const
{
    // With TransparentFocus other than 1, the designer always takes the keys.
    if (m_designer->TransparentFocus != 1)
        return true;
    // A transparent control with the focus keeps its own keys.
    QWidget* focus = QApplication::focusWidget();
    TControl* control = nullptr;
    for (QWidget* w = focus; w && !control; w = w->parentWidget())
        control = WidgetControl(w);
    return !(control && m_designer->IsTransparent(control));
}

bool TDesignerInput::Key(QKeyEvent* event, bool down)
{
    if (!KeysForDesigner())
        return false;
    // Backtab is passed on as Tab with Shift added, so Shift+Tab reaches HandleKey in a single
    // form.
    const uint16_t key = QtKeyToVirtualKey(event->key() == Qt::Key_Backtab ? Qt::Key_Tab : event->key(),
                                           event->modifiers());
    TShiftState shift = KeyboardShiftState(event->modifiers());
    if (event->key() == Qt::Key_Backtab)
        shift.Include(ssShift);
    return m_designer->HandleKey(key, shift, down);
}

// ---- hints ----

void TDesignerInput::UpdateComponentHint(QWidget* widget, QPoint widgetPos)
{
    TControl* hit = m_designer->ControlAt(widget, widgetPos);
    // The hint is dropped when component hints are off or the mouse is not over a designed
    // control.
    if (!m_designer->ShowComponentHint || !hit || !m_designer->IsDesigned(hit)) {
        m_hintControl = nullptr;
        m_designer->HideHint();
        return;
    }
    // The same control keeps its running pause or its visible hint.
    if (hit == m_hintControl)
        return;
    m_hintControl = hit;
    const QPoint pos = FormClientPos(widget, widgetPos);
    // show asks for the text, shows it if not empty, then starts a second pause of HintHidePause
    // that hides it.
    auto show = [this, pos] {
        QString text;
        m_designer->GetHintText(m_hintControl, text);
        if (!text.isEmpty())
            m_designer->ShowDragHint(text, pos, kComponentHintOffset);
        m_designer->Hint()->StartPause(m_designer->HintHidePause, [this] { m_designer->Hint()->Hide(); });
    };
    // An already visible hint is replaced at once by the next component's; otherwise the hint
    // waits for HintPause.
    if (m_designer->Hint()->Visible()) {
        show();
        return;
    }
    m_designer->Hint()->StartPause(m_designer->HintPause, show);
}

// ---- drag end and overlay ----

void TDesignerInput::CancelDrag()
{
    // Ends any drag without applying it: state, containers and limit are cleared, and the overlay
    // is repainted without drag content.
    m_designer->m_dragState = TDragState::None;
    m_bandContainer = nullptr;
    m_placeParent = nullptr;
    m_limit = QRect();
    m_designer->HideHint();
    PaintOverlay();
    if (m_designer->GrabHandles())
        m_designer->UpdateGrabHandles();
}

void TDesignerInput::ReleaseGrab()
{
    // Only a mouse grab held by one of the form's widgets is released.
    if (QWidget* grabber = QWidget::mouseGrabber(); grabber && IsFormWidget(grabber))
        grabber->releaseMouse();
}

void TDesignerInput::PaintOverlay()
{
    TDesignerOverlay* overlay = m_designer->Overlay();
    if (!overlay)
        return;
    // The content is rebuilt on every call, so with no drag running only the multi-selection marks
    // remain.
    TOverlayContent content;
    TControl* current = m_designer->Control();
    switch (m_designer->DragState()) {
    case TDragState::MoveSize:
        if (current) {
            const TRect bounds = current->BoundsRect();
            const int dx = m_dragRect.Left - bounds.Left, dy = m_dragRect.Top - bounds.Top;
            QRect box;
            for (TControl* control : m_designer->Selection()) {
                // The current control shows the normalized drag rectangle; the others show their
                // bounds moved by its offset. Frames are in form coordinates, and their union is
                // the reference for the guides.
                const TRect r = control == current ? NormalizeRect(m_dragRect)
                                                   : Bounds(control->Left() + dx, control->Top() + dy,
                                                            control->Width(), control->Height());
                const QRect inForm(m_designer->ToFormClient(control->Parent(), QPoint(r.Left, r.Top)),
                                   QSize(r.Width(), r.Height()));
                content.frames.push_back(inForm);
                box |= inForm;
            }
            if (!m_designer->GuideLines.IsEmpty()) {
                const QPoint origin = m_designer->ToFormClient(current->Parent(), QPoint(0, 0));
                AddGuides(content, TRect::FromQRect(box.translated(-origin)), box);
            }
        }
        break;
    case TDragState::RubberBand: {
        const QPoint origin = m_designer->ToFormClient(m_bandContainer, QPoint(0, 0));
        // m_bandEnd is moved back into form coordinates to pair with m_start.
        content.band = QRect(m_start, m_bandEnd + origin).normalized();
        break;
    }
    case TDragState::Placing: {
        const QPoint origin = m_designer->ToFormClient(m_placeParent, QPoint(0, 0));
        content.placement = PlacementRect().ToQRect().translated(origin);
        break;
    }
    default: break;
    }
    // With several controls selected, each gets four corner marks drawn with handle 1's image. A
    // 50x30 control at (10, 10) with size 5 gets marks at (10, 10), (10, 35), (55, 10) and (55,
    // 35).
    if (m_designer->ControlCount() > 1 && m_designer->GrabHandles()) {
        content.markImage = m_designer->GrabHandles()->Image(1);
        const int size = m_designer->GrabSize();
        for (TControl* control : m_designer->Selection()) {
            if (!control->Parent())
                continue;
            const QPoint tl = m_designer->ToFormClient(control->Parent(), QPoint(control->Left(), control->Top()));
            const int w = control->Width(), h = control->Height();
            content.marks.push_back(tl);
            content.marks.push_back(tl + QPoint(0, h - size));
            content.marks.push_back(tl + QPoint(w - size, 0));
            content.marks.push_back(tl + QPoint(w - size, h - size));
        }
    }
    overlay->SetContent(std::move(content));
}

void TDesignerInput::AddGuides(TOverlayContent& content, const TRect& box, const QRect& boxInForm)
{
    TControl* current = m_designer->Control();
    const TDesignerGuides guides = m_designer->GuideLines;
    const bool across = m_designer->GuidesAcrossParents;
    const int h = m_handle;
    // Only edges the drag moves get guides: all four for a move, otherwise those of the handle,
    // matching EdgesOf.
    const bool wantLeft = guides.Contains(dgLeft) && (h == 0 || (h >= 1 && h <= 3));
    const bool wantTop = guides.Contains(dgTop) && (h == 0 || h == 1 || h == 4 || h == 6);
    const bool wantRight = guides.Contains(dgRight) && (h == 0 || h >= 6);
    const bool wantBottom = guides.Contains(dgBottom) && (h == 0 || h == 3 || h == 5 || h == 8);
    // Candidates in form coordinates (across parents) or the parent's.
    std::vector<QRect> others;
    // Candidates are designed controls whose parents are showing, limited to the current control's
    // parent unless GuidesAcrossParents is set.
    for (TComponent* component : m_form->ComponentList()) {
        auto* control = dynamic_cast<TControl*>(component);
        if (!control || !control->Parent() || !control->Parent()->Showing() || !m_designer->IsDesigned(control))
            continue;
        if (!across && control->Parent() != current->Parent())
            continue;
        const QRect r = control->BoundsRect().ToQRect();
        others.push_back(across ? r.translated(m_designer->ToFormClient(control->Parent(), QPoint(0, 0))) : r);
    }
    // ref and the candidates share one coordinate system. When that system is the parent's, toForm
    // shifts the drawn lines into form coordinates.
    const TRect ref = across ? TRect::FromQRect(boxInForm) : box;
    const QPoint toForm = across ? QPoint(0, 0) : boxInForm.topLeft() - QPoint(box.Left, box.Top);
    const QColor designer = ColorToQColor(m_designer->DesignerColor() == clNone ? m_form->Color()
                                                                                : m_designer->DesignerColor());
    // Each guide colour is XORed channel by channel with the designer colour, or with the form
    // colour when that is clNone.
    auto xorColor = [&designer](TColor guide) {
        const QColor g = ColorToQColor(guide);
        return QColor(g.red() ^ designer.red(), g.green() ^ designer.green(), g.blue() ^ designer.blue());
    };
    // A guide appears only when another rectangle shares the edge, and spans to the farthest
    // match. Ref left 40, top 10, bottom 30 plus a match at left 40, top 50, height 20 give a line
    // at x 38 from y 10 to 70.
    auto vertical = [&](bool want, auto edgeOf, int at, TColor color) {
        if (!want)
            return;
        int low = ref.Top, high = ref.Bottom;
        bool any = false;
        for (const QRect& r : others)
            if (edgeOf(TRect::FromQRect(r)) == edgeOf(ref)) {
                any = true;
                low = std::min(low, r.top());
                high = std::max(high, r.top() + r.height());
            }
        if (any)
            content.guides.push_back({QLine(QPoint(at, low) + toForm, QPoint(at, high) + toForm), xorColor(color)});
    };
    auto horizontal = [&](bool want, auto edgeOf, int at, TColor color) {
        if (!want)
            return;
        int low = ref.Left, high = ref.Right;
        bool any = false;
        for (const QRect& r : others)
            if (edgeOf(TRect::FromQRect(r)) == edgeOf(ref)) {
                any = true;
                low = std::min(low, r.left());
                high = std::max(high, r.left() + r.width());
            }
        if (any)
            content.guides.push_back({QLine(QPoint(low, at) + toForm, QPoint(high, at) + toForm), xorColor(color)});
    };
    vertical(wantLeft, [](const TRect& r) { return r.Left; }, ref.Left - 2, m_designer->GuideLeftColor);
    vertical(wantRight, [](const TRect& r) { return r.Right; }, ref.Right + 1, m_designer->GuideRightColor);
    horizontal(wantTop, [](const TRect& r) { return r.Top; }, ref.Top - 2, m_designer->GuideTopColor);
    horizontal(wantBottom, [](const TRect& r) { return r.Bottom; }, ref.Bottom + 1, m_designer->GuideBottomColor);
}

void TDesignerInput::IdlePass()
{
    // The flag is cleared first, so a pass skipped during a drag or during form destruction runs
    // again only after another ChildAdded.
    m_idlePending = false;
    if (m_form->HasState(csDestroying) || m_designer->DragState() != TDragState::None)
        return;
    // A copy is walked. Forms, transparent controls and controls of a not-designed kind are
    // skipped; the rest are switched to design mode if not already in it.
    for (TComponent* component : std::vector<TComponent*>(m_form->ComponentList())) {
        auto* control = dynamic_cast<TControl*>(component);
        if (!control || dynamic_cast<TCustomForm*>(control) || m_designer->IsTransparent(control))
            continue;
        const uint8_t kind = m_designer->GetComponentKind(control);
        if (kind >= dkNormalNotDesigned && kind <= dkLockedNotDesigned)
            continue;
        if (!control->HasState(csDesigning))
            m_designer->SetComponentDesigning(control, true);
    }
    // A non-transparent active control is cleared so no designed control holds the form's focus,
    // and the containers are created last.
    if (TWinControl* active = m_form->ActiveControl(); active && !m_designer->IsTransparent(active))
        m_form->SetActiveControl(nullptr);
    m_designer->CreateContainers();
}

} // namespace velmora
