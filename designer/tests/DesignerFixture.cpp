/*
 * Builds the shared designed form and drives it through real window input. SetUp first builds the
 * component tree, then shows the form and waits until the window is active. Only after that does
 * it activate the designer and flush events, so every test starts with the designer live. Helpers
 * turn client points into window coordinates and send mouse and key input through QTest on the
 * form's QWindow. TearDown destroys the form, which owns the controls and the designer, and then
 * flushes events.
 */
#include "DesignerFixture.h"

#include "designer/GrabHandles.h"
#include "host/gui/Application.h"
#include "host/gui/ExtCtrlsPanel.h"
#include "host/gui/ExtCtrlsTimer.h"
#include "host/gui/Form.h"
#include "host/gui/StdCtrlsButtons.h"
#include "host/gui/StdCtrlsEdit.h"
#include "host/gui/tests/GuiTestSupport.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace velmora {

void DesignerFixture::SetUp()
{
    RegisterGuiClasses();
    form = std::make_unique<TForm>(nullptr);
    form->SetName(QStringLiteral("Form1"));
    form->SetPosition(poDesigned);
    form->SetBounds(20, 20, 400, 300);
    // The client size is set after the outer bounds, so the client area is exactly 400x300
    // whatever the frame takes.
    form->SetClientWidth(400);
    form->SetClientHeight(300);
    button1 = new TButton(form.get());
    button1->SetName(QStringLiteral("Button1"));
    button1->SetParent(form.get());
    button1->SetBounds(16, 16, 75, 25);
    button1->SetCaption(QStringLiteral("Button1"));
    edit1 = new TEdit(form.get());
    edit1->SetName(QStringLiteral("Edit1"));
    edit1->SetParent(form.get());
    edit1->SetBounds(16, 64, 90, 21);
    panel1 = new TPanel(form.get());
    panel1->SetName(QStringLiteral("Panel1"));
    panel1->SetParent(form.get());
    panel1->SetBounds(120, 16, 185, 120);
    button2 = new TButton(form.get());
    button2->SetName(QStringLiteral("Button2"));
    button2->SetParent(panel1);
    button2->SetBounds(8, 8, 75, 25);
    timer1 = new TTimer(form.get());
    timer1->SetName(QStringLiteral("Timer1"));
    // The timer is not a control, so it has a design position instead of bounds.
    timer1->SetDesignPosition(300, 200);
    designer = new TKelCustomFormDesigner(form.get());
    designer->SetName(QStringLiteral("Designer"));
    designer->SetGridStep(8);
    form->Show();
    QApplication::setActiveWindow(form->Widget());
    // If the window never becomes active, SetUp stops here and the test does not run.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
    // The designer is activated only once the window is active, so its first input goes to an
    // active window.
    designer->SetActive(true);
    test::ProcessEvents();
}

void DesignerFixture::TearDown()
{
    form.reset();
    // Flushing runs deferred deletions, such as those of the grab handles, before the next test.
    test::ProcessEvents();
}

QWindow* DesignerFixture::Window() const
{
    return form->Widget()->windowHandle();
}

QPoint DesignerFixture::At(const TWinControl* parent, QPoint point) const
{
    const TWinControl* p = parent ? parent : form.get();
    // The form widget is the top-level window, so its coordinates are the QWindow coordinates that
    // QTest expects.
    return p->ClientOriginWidget()->mapTo(form->Widget(), point);
}

void DesignerFixture::Press(QPoint windowPos, Qt::KeyboardModifiers modifiers, Qt::MouseButton button)
{
    QTest::mousePress(Window(), button, modifiers, windowPos);
}

void DesignerFixture::MoveTo(QPoint windowPos, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseEvent(QTest::MouseMove, Window(), Qt::NoButton, modifiers, windowPos);
}

void DesignerFixture::Release(QPoint windowPos, Qt::KeyboardModifiers modifiers, Qt::MouseButton button)
{
    QTest::mouseRelease(Window(), button, modifiers, windowPos);
}

void DesignerFixture::Drag(QPoint from, QPoint delta, Qt::KeyboardModifiers modifiers)
{
    Press(from, modifiers);
    MoveTo(from + delta, modifiers);
    Release(from + delta, modifiers);
}

void DesignerFixture::Click(QPoint windowPos, Qt::KeyboardModifiers modifiers)
{
    Press(windowPos, modifiers);
    Release(windowPos, modifiers);
}

void DesignerFixture::Key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(Window(), key, modifiers);
}

QPoint DesignerFixture::HandleCentre(int index) const
{
    // The index must be 1..8, because Handle returns nullptr otherwise.
    QWidget* handle = designer->GrabHandles()->Handle(index);
    return handle->mapTo(form->Widget(), handle->rect().center());
}

} // namespace velmora
