#pragma once
// The designer's hint window: a tool-tip label that shows the position or
// size while dragging and, after the application's hint pause, the name and
// class of the component the mouse rests on.

#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>

class QLabel;
class QTimer;
class QWidget;

namespace velmora {

class TDesignerHint {
public:
    TDesignerHint();
    ~TDesignerHint();
    TDesignerHint(const TDesignerHint&) = delete;
    TDesignerHint& operator=(const TDesignerHint&) = delete;

    // Shows text with its top-left corner at the global point.
    void ShowAt(const QString& text, QPoint globalPos);
    void Hide();
    bool Visible() const;
    QString Text() const;

    // The component hint: after the pause `textAt` is asked for the text.
    void StartPause(int pauseMs, std::function<void()> onPause);
    void StopPause();
    bool Pausing() const;

private:
    QPointer<QLabel> m_label;
    QTimer* m_timer;
    std::function<void()> m_onPause;
};

} // namespace velmora
