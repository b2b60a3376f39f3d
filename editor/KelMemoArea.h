#pragma once
// Private to the editor: the scroll area that is TKelCustomMemo's widget.
// Its viewport paints through the control inside the exception guard; keys
// are the control's (Qt's own scrolling keys are not used); the wheel
// scrolls three rows; input-method commits are typed as characters.

#include <QAbstractScrollArea>

namespace velmora {

class TKelCustomMemo;

class TKelMemoArea : public QAbstractScrollArea {
public:
    explicit TKelMemoArea(TKelCustomMemo* memo);
    void Detach() { m_memo = nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    TKelCustomMemo* m_memo;
};

} // namespace velmora
