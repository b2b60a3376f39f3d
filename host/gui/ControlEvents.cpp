// The input layer: Qt's mouse, keyboard, focus and window events become the
// controls' events, always inside the exception guard.
#include "host/gui/ControlKeys.h"
#include "host/gui/ControlWidget.h"
#include "host/gui/ExceptionGuard.h"
#include "host/gui/Form.h"
#include "host/gui/Menus.h"
#include "host/gui/WinControl.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace velmora {

void TControlEventFilter::AddInputWidget(QWidget* widget, bool mouse, bool keys)
{
    // QPointer lets an inner widget that has been deleted compare as null instead of matching a
    // stale address.
    m_inputWidgets.emplace_back(QPointer<QWidget>(widget), std::make_pair(mouse, keys));
    widget->installEventFilter(this);
    if (mouse)
        widget->setMouseTracking(true);
}

bool TControlEventFilter::IsInputWidget(QObject* object, bool keys) const
{
    for (const auto& [widget, kinds] : m_inputWidgets)
        if (widget == object)
            return keys ? kinds.second : kinds.first;
    return false;
}

bool TControlEventFilter::eventFilter(QObject* watched, QEvent* event)
{
    // Once destruction has begun or the control is gone, every event passes on to Qt untouched.
    if (!m_control || !watched->isWidgetType() || m_control->HasState(csDestroying))
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    const bool isMain = widget == m_control->Widget();
    bool eaten = false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        if (isMain || IsInputWidget(watched, false))
            GuardedCall([&] { eaten = MouseEvent(widget, static_cast<QMouseEvent*>(event)); });
        return eaten;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // KeyEvent resends altered keys with sendEvent, which passes through this filter again;
        // letting them through avoids handling one key twice.
        if (m_resending)
            return false;
        if (isMain) {
            // A key that an input widget of ours saw already and left unhandled.
            QWidget* focus = QApplication::focusWidget();
            if (focus && focus != widget && IsInputWidget(focus, true))
                return false;
            GuardedCall([&] { eaten = KeyEvent(widget, static_cast<QKeyEvent*>(event), true); });
            // Whatever happened, the key belongs to this control: it never
            // reaches the parent controls.
            event->accept();
            return true;
        }
        if (IsInputWidget(watched, true))
            GuardedCall([&] { eaten = KeyEvent(widget, static_cast<QKeyEvent*>(event), false); });
        return eaten;
    }
    case QEvent::FocusIn:
        // Entering a control is leaving the one entered before: the form
        // fires both, so another window taking the focus and giving it back
        // is neither an exit nor an entry.
        if (isMain || IsInputWidget(watched, true))
            if (auto* win = dynamic_cast<TWinControl*>(m_control))
                GuardedCall([&] {
                    // A control on a form reports to the form, which fires the exit and entry
                    // events; a control with no form fires its own entry; the form itself gets
                    // neither.
                    if (TCustomForm* form = win->ParentForm(); form && form != win)
                        form->ControlEntered(win);
                    else if (!form)
                        win->DoEnter();
                });
        // Focus events are never consumed, so the widget still takes the focus.
        return false;
    case QEvent::Enter:
    case QEvent::Leave:
        if (isMain) {
            const uint32_t message = event->type() == QEvent::Enter ? CM_MOUSEENTER : CM_MOUSELEAVE;
            GuardedCall([&] { m_control->Perform(message); });
        }
        return false;
    case QEvent::ContextMenu:
        // With a popup menu the event is consumed so the widget's own context menu does not also
        // appear.
        if (TPopupMenu* menu = m_control->PopupMenu()) {
            const QPoint global = static_cast<QContextMenuEvent*>(event)->globalPos();
            GuardedCall([&] { menu->Popup(global.x(), global.y(), m_control); });
            return true;
        }
        return false;
    case QEvent::Resize:
    case QEvent::Move:
        if (isMain && widget->isWindow())
            GuardedCall([&] { m_control->WidgetGeometryChanged(); });
        return false;
    default:
        return false;
    }
}

bool TControlEventFilter::MouseEvent(QWidget* widget, QMouseEvent* event)
{
    TControl* control = m_control;
    // Any handler below may free the control; the weak reference is checked before each later
    // call.
    TWeakRef<TControl> alive(control);
    QWidget* origin = control->ClientOriginWidget();
    QPoint p = event->position().toPoint();
    // Positions from an inner widget go through global coordinates into client coordinates: a
    // viewport at (2,30) in the client widget turns a press at (5,5) into (7,35).
    if (origin && widget != origin)
        p = origin->mapFromGlobal(widget->mapToGlobal(p));
    TShiftState shift = MouseShiftState(event->modifiers(), event->buttons());
    const TMouseButton button = QtButtonToMouseButton(event->button());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (button == mbLeft)
            m_pressedInside = true;
        control->MouseDown(button, shift, p.x(), p.y());
        break;
    case QEvent::MouseButtonDblClick:
        // A double click arrives as a MouseDown carrying ssDouble, and only the left button also
        // fires DblClick.
        shift.Include(ssDouble);
        control->MouseDown(button, shift, p.x(), p.y());
        if (alive && button == mbLeft)
            control->DblClick();
        break;
    case QEvent::MouseMove: control->MouseMove(shift, p.x(), p.y()); break;
    case QEvent::MouseButtonRelease: {
        // With a 100x20 client area, a release at (50,25) lies outside, so it is not a click.
        const bool click = button == mbLeft && m_pressedInside &&
                           QRect(0, 0, control->ClientWidth(), control->ClientHeight()).contains(p);
        if (button == mbLeft)
            m_pressedInside = false;
        // The widget handles the release first, which makes it emit its click signal; the event is
        // then consumed so Qt does not deliver it a second time.
        if (control->ClicksFromWidget() && widget == control->Widget()) {
            // The widget clicks first (its signal fires the event), then the
            // mouse goes up: the host order for buttons.
            static_cast<QObject*>(widget)->event(event);
            if (alive)
                control->MouseUp(button, shift, p.x(), p.y());
            return true;
        }
        if (click && !control->ClicksFromWidget())
            control->Click();
        if (alive)
            control->MouseUp(button, shift, p.x(), p.y());
        break;
    }
    default: break;
    }
    // A control freed by its handler gets no more of the event.
    return !alive;
}

bool TControlEventFilter::KeyEvent(QWidget* widget, QKeyEvent* event, bool eatAndDeliver)
{
    // Only windowed controls take key events; for others the key goes on to Qt.
    auto* win = dynamic_cast<TWinControl*>(m_control);
    if (!win)
        return false;
    TWeakRef<TWinControl> alive(win);
    TCustomForm* form = win->ParentForm();
    TWeakRef<TCustomForm> formAlive(form);
    const TShiftState shift = KeyboardShiftState(event->modifiers());
    uint16_t key = QtKeyToVirtualKey(event->key(), event->modifiers());
    // For the main widget the key is handed to the widget directly, since the filter consumes it
    // anyway; for an inner widget an unchanged event is left to Qt, and an altered copy is sent
    // with m_resending set.
    auto deliver = [&](QKeyEvent* e) {
        if (!alive)
            return true;
        if (eatAndDeliver) {
            static_cast<QObject*>(widget)->event(e);
            return true;
        }
        if (e == event)
            return false;
        m_resending = true;
        QCoreApplication::sendEvent(widget, e);
        m_resending = false;
        return true;
    };

    // With KeyPreview the form sees the key before the control; the key is rechecked after each
    // handler, and a key cleared to zero is swallowed.
    if (event->type() == QEvent::KeyRelease) {
        if (key) {
            if (form && form != win && form->KeyPreview())
                form->KeyUp(key, shift);
            if (key && alive)
                win->KeyUp(key, shift);
            if (!key)
                return true;
        }
        return deliver(event);
    }

    if (key) {
        if (form && form != win && form->KeyPreview())
            form->KeyDown(key, shift);
        if (key && alive)
            win->KeyDown(key, shift);
        // A key that is one of the form's shortcuts is swallowed after the control's KeyDown.
        if (key && formAlive && form->IsShortCut(key, shift))
            key = 0;
        if (!key || !alive)
            return true;
    }

    const QString text = event->text();
    QString replaced = text;
    // KeyPress fires only for text typed without Ctrl; a handler that nulls the character swallows
    // the key, and one that changes it rewrites the first character of the text.
    if (!text.isEmpty() && !event->modifiers().testFlag(Qt::ControlModifier)) {
        QChar ch = text[0];
        const QChar original = ch;
        if (formAlive && form != win && form->KeyPreview())
            form->KeyPress(ch);
        if (!ch.isNull() && alive)
            win->KeyPress(ch);
        if (ch.isNull() || !alive)
            return true;
        if (ch != original)
            replaced = QString(ch) + text.mid(1);
    }

    // Return and Escape go to the form's default and cancel handling unless the control wants the
    // key itself.
    if ((key == VK_RETURN || key == VK_ESCAPE) && !win->WantsKey(key, shift) && formAlive &&
        form->DialogKey(key, shift))
        return true;

    if (replaced != text) {
        // A copy carries the replaced text, since the original event's text cannot be changed.
        QKeyEvent copy(event->type(), event->key(), event->modifiers(), replaced, event->isAutoRepeat(),
                       ushort(event->count()));
        return deliver(&copy);
    }
    return deliver(event);
}

TPaintWidget::TPaintWidget(TControl* control, QWidget* parent) : QWidget(parent), m_control(control) {}

void TPaintWidget::paintEvent(QPaintEvent*)
{
    if (!m_control)
        return;
    QPainter painter(this);
    TControl* control = m_control;
    // Painting runs inside the guard, so an exception in Paint does not escape the widget's paint
    // event.
    GuardedCall([&] { control->PaintWidget(painter); });
}

} // namespace velmora
