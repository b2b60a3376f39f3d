// Simulated input reaches the controls' events: clicks, mouse buttons with
// shift states and client coordinates, virtual-key codes and characters,
// form key preview, menu and action shortcuts, default and cancel buttons.
#include "GuiTestSupport.h"

#include "host/gui/ActnList.h"
#include "host/gui/Application.h"
#include "host/gui/ExtCtrlsPanel.h"
#include "host/gui/Form.h"
#include "host/gui/Menus.h"
#include "host/gui/StdCtrlsButtons.h"
#include "host/gui/StdCtrlsEdit.h"
#include "host/gui/UiServiceRecording.h"
#include "host/rtl/tests/QStringPrint.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace velmora {
namespace {

// Fixture: a shown 300x200 form parenting a panel, an edit and a button captioned "&Go". The
// controls are raw pointers the tests never delete themselves, so they live until the form is
// reset or a test frees them.
class Input : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(10, 10, 300, 200);
        panel = new TPanel(form.get());
        panel->SetParent(form.get());
        panel->SetBounds(10, 10, 100, 50);
        edit = new TEdit(form.get());
        edit->SetParent(form.get());
        edit->SetBounds(10, 80, 120, 21);
        button = new TButton(form.get());
        button->SetParent(form.get());
        button->SetBounds(150, 80, 75, 25);
        button->SetCaption(QStringLiteral("&Go"));
        // Shown and pumped once so the widgets exist and their pending show and layout events are
        // handled before any input is sent.
        form->Show();
        test::ProcessEvents();
    }
    void TearDown() override
    {
        form.reset();
        // Pumped after the reset so the deferred deletions of the form's widgets finish before the
        // next test.
        test::ProcessEvents();
    }

    std::unique_ptr<TForm> form;
    TPanel* panel = nullptr;
    TEdit* edit = nullptr;
    TButton* button = nullptr;
};

TEST_F(Input, AClickFiresOnClick)
{
    int clicks = 0;
    button->OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, button);
        ++clicks;
    };
    // Without a point, QTest clicks the widget's centre.
    QTest::mouseClick(button->Widget(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    // A click on a panel comes from the press and release inside it.
    int panelClicks = 0;
    panel->OnClick = [&](TObject*) { ++panelClicks; };
    // (20, 20) lies inside the 100x50 panel, so both press and release land in it.
    QTest::mouseClick(panel->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(panelClicks, 1);
}

TEST_F(Input, MouseDownCarriesButtonShiftAndClientCoordinates)
{
    struct Down {
        TMouseButton button;
        TShiftState shift;
        int x, y;
    };
    std::vector<Down> downs;
    std::vector<Down> ups;
    panel->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState s, int x, int y) { downs.push_back({b, s, x, y}); };
    panel->OnMouseUp = [&](TObject*, TMouseButton b, TShiftState s, int x, int y) { ups.push_back({b, s, x, y}); };
    // Shift is held while the left button goes down, so the state carries ssShift and also ssLeft
    // for the button itself, but not ssCtrl.
    QTest::mouseClick(panel->Widget(), Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 7));
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].button, mbLeft);
    EXPECT_TRUE(downs[0].shift.Contains(ssShift));
    EXPECT_TRUE(downs[0].shift.Contains(ssLeft));
    EXPECT_FALSE(downs[0].shift.Contains(ssCtrl));
    EXPECT_EQ(downs[0].x, 5);
    EXPECT_EQ(downs[0].y, 7);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].x, 5);

    downs.clear();
    // Press and release are sent separately with different modifiers. Only the down event is
    // checked, and its state must be exactly Ctrl, Alt and the right button.
    QTest::mousePress(panel->Widget(), Qt::RightButton, Qt::ControlModifier | Qt::AltModifier, QPoint(30, 12));
    QTest::mouseRelease(panel->Widget(), Qt::RightButton, Qt::NoModifier, QPoint(30, 12));
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].button, mbRight);
    EXPECT_EQ(downs[0].shift, (TShiftState{ssCtrl, ssAlt, ssRight}));
    EXPECT_EQ(downs[0].x, 30);
    EXPECT_EQ(downs[0].y, 12);
}

TEST_F(Input, FormMouseCoordinatesAreClientCoordinates)
{
    auto* menu = new TMainMenu(form.get());
    auto* item = new TMenuItem(form.get());
    item->SetCaption(QStringLiteral("&File"));
    menu->Items()->Add(item);
    form->SetMenu(menu);
    QPoint seen;
    form->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) { seen = QPoint(x, y); };
    // With a main menu set, the client widget starts below the menu bar, so a click at (200, 150)
    // in it must come back unshifted by the bar's height.
    QTest::mouseClick(form->ClientWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
    EXPECT_EQ(seen, QPoint(200, 150)) << "below the menu bar, the client area starts at 0";
}

// One row per key: what QTest sends (key, text, modifiers), the virtual key and shift state
// OnKeyDown must report, and the character OnKeyPress must get.
struct KeyCase {
    Qt::Key qtKey;
    char text; // what the keyboard types (0: nothing)
    Qt::KeyboardModifiers modifiers;
    uint16_t vk;
    TShiftState shift;
    QChar ch; // null: no OnKeyPress
};

TEST_F(Input, KeysFireKeyDownWithVirtualKeysAndKeyPressWithCharacters)
{
    // Some virtual keys are derived: F5 is VK_F1 + 4, and keypad 5 carries KeypadModifier and
    // becomes VK_NUMPAD0 + 5. Rows with text 0 expect no OnKeyPress, and held modifiers show in
    // the state, e.g. Ctrl+Home gives {ssCtrl}.
    const std::vector<KeyCase> cases = {
        {Qt::Key_A, 'a', Qt::NoModifier, 'A', {}, u'a'},
        {Qt::Key_A, 'A', Qt::ShiftModifier, 'A', {ssShift}, u'A'},
        {Qt::Key_7, '7', Qt::NoModifier, '7', {}, u'7'},
        {Qt::Key_F5, 0, Qt::NoModifier, VK_F1 + 4, {}, QChar()},
        {Qt::Key_Left, 0, Qt::NoModifier, VK_LEFT, {}, QChar()},
        {Qt::Key_Delete, 0, Qt::NoModifier, VK_DELETE, {}, QChar()},
        {Qt::Key_Home, 0, Qt::ControlModifier, VK_HOME, {ssCtrl}, QChar()},
        {Qt::Key_Return, '\r', Qt::NoModifier, VK_RETURN, {}, u'\r'},
        {Qt::Key_Backspace, '\b', Qt::NoModifier, VK_BACK, {}, QChar(8)},
        {Qt::Key_Comma, ',', Qt::NoModifier, VK_OEM_COMMA, {}, u','},
        {Qt::Key_5, '5', Qt::KeypadModifier, VK_NUMPAD0 + 5, {}, u'5'},
    };
    for (const KeyCase& c : cases) {
        std::vector<std::pair<uint16_t, TShiftState>> downs, ups;
        std::vector<QChar> presses;
        // The modifier keys come as keys of their own (QTest presses them too); leave them out.
        auto isModifier = [](uint16_t key) { return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU; };
        // Handlers are reassigned on each pass so they capture this iteration's vectors by
        // reference.
        edit->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState shift) {
            if (!isModifier(key))
                downs.emplace_back(key, shift);
        };
        edit->OnKeyUp = [&](TObject*, uint16_t& key, TShiftState shift) {
            if (!isModifier(key))
                ups.emplace_back(key, shift);
        };
        edit->OnKeyPress = [&](TObject*, QChar& key) { presses.push_back(key); };
        // QTest::Click sends a press and a release, hence one down and one up are expected.
        QTest::sendKeyEvent(QTest::Click, edit->Widget(), c.qtKey, c.text, c.modifiers);
        const std::string what = QTest::toString(c.qtKey);
        ASSERT_EQ(downs.size(), 1u) << what;
        EXPECT_EQ(downs[0].first, c.vk) << what;
        EXPECT_EQ(downs[0].second, c.shift) << what;
        ASSERT_EQ(ups.size(), 1u) << what;
        EXPECT_EQ(ups[0].first, c.vk) << what;
        if (c.ch.isNull()) {
            EXPECT_TRUE(presses.empty()) << what;
        } else {
            ASSERT_EQ(presses.size(), 1u) << what;
            EXPECT_EQ(presses[0], c.ch) << what;
        }
    }
}

TEST_F(Input, HandlersCanSwallowOrReplaceKeys)
{
    edit->SetText(QString());
    // Typing "axqa" traces as: a becomes b, x is swallowed by nulling the character, q is stopped
    // earlier by zeroing its virtual key 'Q' in OnKeyDown, and the last a becomes b, leaving "bb".
    edit->OnKeyPress = [](TObject*, QChar& key) {
        if (key == u'x')
            key = QChar();
        else if (key == u'a')
            key = u'b';
    };
    edit->OnKeyDown = [](TObject*, uint16_t& key, TShiftState) {
        if (key == 'Q')
            key = 0;
    };
    QTest::keyClicks(edit->Widget(), QStringLiteral("axqa"));
    EXPECT_EQ(edit->Text(), u"bb");
}

TEST_F(Input, KeyPreviewLetsTheFormSeeKeysFirst)
{
    std::vector<QString> order;
    form->SetKeyPreview(true);
    // With preview on, the form's OnKeyDown runs before the edit's. Zeroing F2 (VK_F1 + 1) there
    // keeps it from the edit, so F3 then F2 give form, edit, form.
    form->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState) {
        order.push_back(QStringLiteral("form"));
        if (key == VK_F1 + 1)
            key = 0;
    };
    edit->OnKeyDown = [&](TObject*, uint16_t&, TShiftState) { order.push_back(QStringLiteral("edit")); };
    QTest::keyClick(edit->Widget(), Qt::Key_F3);
    QTest::keyClick(edit->Widget(), Qt::Key_F2);
    EXPECT_EQ(order, (std::vector<QString>{"form", "edit", "form"}));

    order.clear();
    form->SetKeyPreview(false);
    QTest::keyClick(edit->Widget(), Qt::Key_F3);
    EXPECT_EQ(order, std::vector<QString>{"edit"}) << "without preview the form does not see the control's keys";
}

TEST_F(Input, TheMenuShortcutFiresItsItem)
{
    auto* menu = new TMainMenu(form.get());
    auto* file = new TMenuItem(form.get());
    file->SetCaption(QStringLiteral("&File"));
    auto* save = new TMenuItem(form.get());
    save->SetCaption(QStringLiteral("&Save"));
    save->SetShortCut(TextToShortCut(QStringLiteral("Ctrl+S")));
    menu->Items()->Add(file);
    file->Add(save);
    form->SetMenu(menu);
    int saves = 0;
    save->OnClick = [&](TObject*) { ++saves; };
    int keyDowns = 0;
    // Counts only S key-downs; the Ctrl key-down itself is not counted.
    edit->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState) { keyDowns += key == 'S'; };

    QTest::keyClick(edit->Widget(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(keyDowns, 1) << "the control sees the key before the shortcut";
    EXPECT_EQ(edit->Text(), QString()) << "a shortcut is no typing";

    // Disabling the item alone is enough to stop the shortcut from firing it.
    save->SetEnabled(false);
    QTest::keyClick(edit->Widget(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves, 1) << "a disabled item does not fire";
    // The item's action shows the shortcut text.
    EXPECT_TRUE(save->QtAction()->text().endsWith(QStringLiteral("\tCtrl+S")));
}

TEST_F(Input, ActionShortcutsAndLinkedControls)
{
    auto* list = new TActionList(form.get());
    auto* action = new TAction(form.get());
    action->SetActionList(list);
    action->SetCaption(QStringLiteral("&Run"));
    action->SetShortCut(TextToShortCut(QStringLiteral("F9")));
    int runs = 0;
    action->OnExecute = [&](TObject*) { ++runs; };
    // Linking the action copies its caption to the button and routes the button's click to
    // OnExecute.
    button->SetAction(action);
    EXPECT_EQ(button->Caption(), u"&Run");

    // F9 is pressed in the edit, not on the button, so the action's shortcut fires from another
    // control of the form.
    QTest::keyClick(edit->Widget(), Qt::Key_F9);
    EXPECT_EQ(runs, 1);
    QTest::mouseClick(button->Widget(), Qt::LeftButton);
    EXPECT_EQ(runs, 2) << "the linked button executes the action";

    // OnUpdate disables the action when UpdateActions runs, and the button, as the action's
    // client, must follow.
    action->OnUpdate = [](TObject* sender) { static_cast<TAction*>(sender)->SetEnabled(false); };
    Application()->UpdateActions();
    EXPECT_FALSE(button->Enabled()) << "the action's state reaches its client";
    QTest::keyClick(edit->Widget(), Qt::Key_F9);
    EXPECT_EQ(runs, 2) << "a disabled action does not execute";
}

TEST_F(Input, ActionsUpdateWhenTheProgramIdlesAfterInput)
{
    auto* list = new TActionList(form.get());
    auto* action = new TAction(form.get());
    action->SetActionList(list);
    int updates = 0;
    action->OnUpdate = [&](TObject*) { ++updates; };
    int idles = 0;
    Application()->OnIdle = [&](TObject*, bool&) { ++idles; };
    QTest::keyClick(edit->Widget(), Qt::Key_A);
    // The key press alone, without any UpdateActions call, must lead to an OnUpdate within 3 s
    // once the program idles.
    EXPECT_TRUE(test::WaitUntil([&] { return updates > 0; }, 3000, QStringLiteral("an action update")));
    // Idling is no busy loop: a quiet event loop runs the idle work rarely.
    idles = 0;
    QElapsedTimer quiet;
    quiet.start();
    // This runs 300 ms of event processing with no input. Fewer than 10 OnIdle calls shows the
    // idle work is not repeated on every pass of the loop.
    while (quiet.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_LT(idles, 10);
    // Reset to an empty handler so later tests never call a lambda holding references to this
    // test's dead locals.
    Application()->OnIdle = TIdleEvent();
}

TEST_F(Input, ReturnAndEscapePressTheDefaultAndCancelButtons)
{
    auto* ok = button;
    ok->SetDefault(true);
    auto* cancel = new TButton(form.get());
    cancel->SetParent(form.get());
    cancel->SetCancel(true);
    std::vector<QString> pressed;
    ok->OnClick = [&](TObject*) { pressed.push_back(QStringLiteral("ok")); };
    cancel->OnClick = [&](TObject*) { pressed.push_back(QStringLiteral("cancel")); };
    // Both keys are sent to the edit, not the buttons: Return clicks the default button and Escape
    // the cancel one.
    QTest::keyClick(edit->Widget(), Qt::Key_Return);
    QTest::keyClick(edit->Widget(), Qt::Key_Escape);
    EXPECT_EQ(pressed, (std::vector<QString>{"ok", "cancel"}));

    // A memo keeps its Return.
    auto* memo = new TMemo(form.get());
    memo->SetParent(form.get());
    pressed.clear();
    // A memo consumes Return itself, so no default button is clicked and its text gets a CR LF
    // line break.
    QTest::keyClick(memo->Widget(), Qt::Key_Return);
    EXPECT_TRUE(pressed.empty());
    EXPECT_EQ(memo->Text(), u"\r\n");
}

TEST_F(Input, AnExceptionInOnClickIsShownAndTheProgramGoesOn)
{
    // ui records what the UI service is asked to show, so the error box is counted instead of
    // blocking the test.
    TRecordingUiScope ui;
    int clicks = 0;
    button->OnClick = [&](TObject*) {
        ++clicks;
        // Only the first click throws, so the second shows whether the program still handles
        // clicks.
        if (clicks == 1)
            throw EConvertError(QStringLiteral("'abc' is not a valid integer value"));
    };
    QTest::mouseClick(button->Widget(), Qt::LeftButton);
    ASSERT_EQ(ui->Count(QStringLiteral("message")), 1);
    const auto* shown = ui->Last(QStringLiteral("message"));
    // The shown text gains a full stop that the exception message lacks.
    EXPECT_EQ(shown->text, u"'abc' is not a valid integer value.");
    EXPECT_EQ(shown->caption, Application()->Title());
    EXPECT_EQ(shown->message.type, mtError);
    // The application keeps running: the next click works.
    QTest::mouseClick(button->Widget(), Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(ui->Count(QStringLiteral("message")), 1);

    // EAbort stays silent.
    button->OnClick = [](TObject*) { throw EAbort(QStringLiteral("Operation aborted")); };
    QTest::mouseClick(button->Widget(), Qt::LeftButton);
    EXPECT_EQ(ui->Count(QStringLiteral("message")), 1);
}

TEST_F(Input, OnExceptionTakesOverTheErrorBox)
{
    TRecordingUiScope ui;
    QString seen;
    // OnException replaces the error box: the handler gets the exception and no message is
    // recorded.
    Application()->OnException = [&](TObject*, Exception* e) { seen = e->Message(); };
    button->OnClick = [](TObject*) { throw EListError(QStringLiteral("List index out of bounds (3)")); };
    QTest::mouseClick(button->Widget(), Qt::LeftButton);
    // Cleared right after the click, before any check, so the handler holding a reference to seen
    // cannot outlive this test.
    Application()->OnException = TExceptionEvent();
    EXPECT_EQ(seen, u"List index out of bounds (3)");
    EXPECT_EQ(ui->Count(QStringLiteral("message")), 0);
}

TEST_F(Input, FreeingAButtonInItsOwnOnClickDoesNotCrash)
{
    // weak turns false once the button is destroyed, without touching the freed pointer.
    TWeakRef<TButton> weak(button);
    int mouseUps = 0;
    button->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { ++mouseUps; };
    button->OnClick = [](TObject* sender) { static_cast<TButton*>(sender)->Free(); };
    // The button frees itself in OnClick; its OnMouseUp never runs, and the form keeps only the
    // panel and the edit.
    QTest::mouseClick(button->Widget(), Qt::LeftButton);
    EXPECT_FALSE(weak);
    EXPECT_EQ(mouseUps, 0) << "a freed control gets no more events";
    EXPECT_EQ(form->ControlCount(), 2);
    // Flushes the deferred deletion of the first button before the next case.
    test::ProcessEvents();
    // Freeing and then processing messages inside the same handler is safe too.
    auto* second = new TButton(form.get());
    second->SetParent(form.get());
    second->OnClick = [](TObject* sender) {
        static_cast<TButton*>(sender)->Free();
        Application()->ProcessMessages();
    };
    QTest::mouseClick(second->Widget(), Qt::LeftButton);
    // Both buttons are gone; the panel and the edit remain.
    EXPECT_EQ(form->ControlCount(), 2);
    // The same for a panel freed by its mouse press, and for an edit by its key.
    panel->OnMouseDown = [](TObject* sender, TMouseButton, TShiftState, int, int) {
        static_cast<TPanel*>(sender)->Free();
    };
    QTest::mouseClick(panel->Widget(), Qt::LeftButton);
    edit->OnKeyDown = [](TObject* sender, uint16_t&, TShiftState) { static_cast<TEdit*>(sender)->Free(); };
    QTest::keyClick(edit->Widget(), Qt::Key_A);
    // After the deferred deletions run, every control of the form has been freed.
    test::ProcessEvents();
    EXPECT_EQ(form->ControlCount(), 0);
}

} // namespace
} // namespace velmora
