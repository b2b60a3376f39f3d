#pragma once
// Private to the GUI layer: the Qt side of controls. TControlEventFilter
// turns the widget's events into the control's events inside the exception
// guard; TPaintWidget is the widget of painted controls; WidgetControl finds
// the control of a widget.

#include "host/gui/Control.h"

#include <QCursor>
#include <QObject>
#include <QPointer>
#include <QWidget>

class QKeyEvent;
class QMouseEvent;

namespace velmora {

class TControlEventFilter : public QObject {
public:
    explicit TControlEventFilter(TControl* control) : m_control(control) {}
    // The control dies before the widget: from then on events pass through.
    void Detach() { m_control = nullptr; }
    TControl* Control() const { return m_control; }
    void AddInputWidget(QWidget* widget, bool mouse, bool keys);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool MouseEvent(QWidget* widget, QMouseEvent* event);
    bool KeyEvent(QWidget* widget, QKeyEvent* event, bool eatAndDeliver);
    bool IsInputWidget(QObject* object, bool keys) const;

    TControl* m_control;
    std::vector<std::pair<QPointer<QWidget>, std::pair<bool, bool>>> m_inputWidgets;
    bool m_pressedInside = false;
    bool m_resending = false;
};

// The widget of controls that paint themselves (graphic and custom controls,
// panels, forms' client areas).
class TPaintWidget : public QWidget {
public:
    explicit TPaintWidget(TControl* control, QWidget* parent = nullptr);
    void Detach() { m_control = nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TControl* m_control;
};

// The control that owns the widget (or one of its input widgets); nullptr when none.
TControl* WidgetControl(const QWidget* widget);
void SetWidgetControl(QWidget* widget, TControl* control);
QCursor CursorToQCursor(TCursor cursor);

} // namespace velmora
