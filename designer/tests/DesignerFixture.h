#pragma once
// The designed form most designer tests start from: a client area of
// 400 x 300, shown and active; Button1 (16,16,75x25), Edit1, Panel1
// (120,16,185x120) holding Button2 at (8,8), and Timer1; grid step 8. The
// designer is owned by the form and active. Input goes through QTest on the
// form's QWindow, so it takes the same road as a user's.

#include "designer/FormDesigner.h"

#include <QPoint>
#include <Qt>
#include <gtest/gtest.h>
#include <memory>

class QWindow;

namespace velmora {

class TForm;
class TButton;
class TEdit;
class TPanel;
class TTimer;
class TWinControl;

class DesignerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QWindow* Window() const;
    // A point in parent's client coordinates (the form when nullptr) as a window point.
    QPoint At(const TWinControl* parent, QPoint point) const;
    void Press(QPoint windowPos, Qt::KeyboardModifiers modifiers = Qt::NoModifier, Qt::MouseButton button = Qt::LeftButton);
    void MoveTo(QPoint windowPos, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void Release(QPoint windowPos, Qt::KeyboardModifiers modifiers = Qt::NoModifier, Qt::MouseButton button = Qt::LeftButton);
    // Press at from, one move to from + delta carrying the button, release there.
    void Drag(QPoint from, QPoint delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void Click(QPoint windowPos, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The centre of handle index of the current control, as a window point.
    QPoint HandleCentre(int index) const;

    std::unique_ptr<TForm> form;
    TKelCustomFormDesigner* designer = nullptr;
    TButton* button1 = nullptr;
    TEdit* edit1 = nullptr;
    TPanel* panel1 = nullptr;
    TButton* button2 = nullptr;
    TTimer* timer1 = nullptr;
};

} // namespace velmora
