// Forms: modal showing with its own event loop, the close protocol, the
// events of showing and closing, and the main form ending the application.
#include "GuiTestSupport.h"

#include "host/gui/Application.h"
#include "host/gui/Form.h"
#include "host/gui/Menus.h"
#include "host/gui/StdCtrlsButtons.h"
#include "host/gui/StdCtrlsEdit.h"
#include "host/rtl/tests/QStringPrint.h"

#include <QMenuBar>
#include <QTest>
#include <QWidget>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace velmora {
namespace {

// Each test gets a fresh 240x160 form with an OK and a Cancel button; the weak reference lets
// TearDown tell whether the test already freed the form.
class Forms : public ::testing::Test {
public:
    void SetUp() override
    {
        form = new TForm(nullptr);
        form->SetBounds(20, 20, 240, 160);
        form->SetCaption(QStringLiteral("Dialog"));
        ok = AddButton(QStringLiteral("OK"), mrOk);
        cancel = AddButton(QStringLiteral("Cancel"), mrCancel);
        alive = TWeakRef<TForm>(form);
    }
    void TearDown() override
    {
        // Tests that free the form themselves, through caFree or Free inside the modal loop, clear
        // the weak reference, so the form is freed here only when it still exists.
        if (TForm* f = alive.Get())
            f->Free();
        // The main-form test sets the application's terminated flag; it is reset so each later
        // test starts from an application that is not terminated.
        Application()->ResetTerminated();
        // Runs pending events, such as a deferred deletion, before the next test starts.
        test::ProcessEvents();
    }
    TButton* AddButton(const QString& caption, TModalResult result)
    {
        auto* button = new TButton(form);
        button->SetParent(form);
        button->SetCaption(caption);
        button->SetModalResult(result);
        // SetParent runs first, so ControlCount already counts the new button: OK lands at x = 10
        // + 80 * 1 = 90 and Cancel at x = 10 + 80 * 2 = 170.
        button->SetBounds(10 + 80 * form->ControlCount(), 100, 75, 25);
        return button;
    }
    TModalResult RunModal(test::TQueuedSteps& steps)
    {
        // Starts at -1 so that a run in which ShowModal never returns leaves a value that matches
        // none of the expected results.
        TModalResult result = -1;
        // The queued steps act on the form while ShowModal's own event loop runs; the lambda
        // stores what ShowModal returns once that loop ends.
        steps.Run([&] { result = form->ShowModal(); });
        return result;
    }

    TForm* form = nullptr;
    TButton* ok = nullptr;
    TButton* cancel = nullptr;
    TWeakRef<TForm> alive;
};

TEST_F(Forms, ShowModalReturnsTheModalResultOfTheButtonPressed)
{
    struct Case {
        const char* name;
        std::function<void(Forms&)> act;
        TModalResult expected;
    };
    // Close and closing the window both end the loop with mrCancel, while setting ModalResult from
    // code ends it with that value.
    const std::vector<Case> cases = {
        {"OK button", [](Forms& t) { QTest::mouseClick(t.ok->Widget(), Qt::LeftButton); }, mrOk},
        {"Cancel button", [](Forms& t) { QTest::mouseClick(t.cancel->Widget(), Qt::LeftButton); }, mrCancel},
        {"Close", [](Forms& t) { t.form->Close(); }, mrCancel},
        {"window close", [](Forms& t) { t.form->Widget()->close(); }, mrCancel},
        {"ModalResult in code", [](Forms& t) { t.form->SetModalResult(mrRetry); }, mrRetry},
    };
    // The same form is shown modally once per case, so each case also checks that the previous
    // loop left the form hidden and not modal.
    for (const Case& c : cases) {
        bool visibleWhileModal = false;
        test::TQueuedSteps steps;
        // The first step only records state, checking that the form is visible and modal while the
        // loop runs; the second step performs the case's action.
        steps.Then([&] { visibleWhileModal = form->Widget()->isVisible() && form->Modal(); })
            .Then([&] { c.act(*this); });
        EXPECT_EQ(RunModal(steps), c.expected) << c.name;
        EXPECT_TRUE(visibleWhileModal) << c.name;
        EXPECT_FALSE(form->Visible()) << c.name << ": the form hides when the loop ends";
        EXPECT_FALSE(form->Modal()) << c.name;
    }
}

TEST_F(Forms, OnCloseQueryCanRefuseTheClose)
{
    int queries = 0;
    // Refuses the first close (queries == 1) and allows the second, so the OK click is refused and
    // the Cancel click ends the loop.
    form->OnCloseQuery = [&](TObject*, bool& canClose) {
        ++queries;
        canClose = queries > 1;
    };
    bool stillShownAfterRefusal = false;
    test::TQueuedSteps steps;
    steps.Then([&] { QTest::mouseClick(ok->Widget(), Qt::LeftButton); })
        .Then([&] { stillShownAfterRefusal = form->Widget()->isVisible() && form->ModalResult() == mrNone; })
        .Then([&] { QTest::mouseClick(cancel->Widget(), Qt::LeftButton); });
    EXPECT_EQ(RunModal(steps), mrCancel);
    EXPECT_EQ(queries, 2);
    EXPECT_TRUE(stillShownAfterRefusal);
}

TEST_F(Forms, OnCloseChoosesWhatCloseDoes)
{
    form->Show();
    TCloseAction choice = caNone;
    std::vector<QString> events;
    // The handler checks the default action, caHide, and then replaces it with choice.
    form->OnClose = [&](TObject*, TCloseAction& action) {
        EXPECT_EQ(action, caHide) << "the default action of a normal form";
        action = choice;
        events.push_back(QStringLiteral("close"));
    };
    form->OnHide = [&](TObject*) { events.push_back(QStringLiteral("hide")); };

    // With caNone the form stays visible and OnHide does not fire, which is why events holds one
    // "hide", after the second close.
    form->Close();
    EXPECT_TRUE(form->Visible()) << "caNone keeps the form";
    choice = caHide;
    form->Close();
    EXPECT_FALSE(form->Visible());
    EXPECT_EQ(events, (std::vector<QString>{"close", "close", "hide"}));

    form->Show();
    choice = caFree;
    // caFree defers the deletion: the form survives until pending events are processed.
    form->Close();
    EXPECT_TRUE(alive) << "the form is freed after the events being handled";
    test::ProcessEvents();
    EXPECT_FALSE(alive);
}

TEST_F(Forms, ShowAndCreateEventsAndShowModalOnAVisibleForm)
{
    std::vector<QString> events;
    form->OnCreate = [&](TObject*) { events.push_back(QStringLiteral("create")); };
    form->OnShow = [&](TObject*) { events.push_back(QStringLiteral("show")); };
    form->OnDestroy = [&](TObject*) { events.push_back(QStringLiteral("destroy")); };
    form->DoCreate();
    // The second DoCreate adds nothing to events, because OnCreate fires once.
    form->DoCreate();
    form->Show();
    EXPECT_TRUE(form->Widget()->isVisible());
    // ShowModal refuses a form that is already visible.
    EXPECT_THROW(form->ShowModal(), EInvalidOperation);
    form->Free();
    EXPECT_EQ(events, (std::vector<QString>{"create", "show", "destroy"}));

    // A form deleted outright fires OnDestroy too, once.
    int destroyed = 0;
    auto other = std::make_unique<TForm>(nullptr);
    other->OnDestroy = [&](TObject*) { ++destroyed; };
    // Deleting the form with reset, without calling Free, still runs OnDestroy.
    other.reset();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(Forms, AFormFreedInsideItsModalLoopEndsTheLoop)
{
    // Freeing the form from its own button click ends the modal loop with mrCancel; alive is
    // cleared, so TearDown skips the Free.
    ok->OnClick = [this](TObject*) { form->Free(); };
    test::TQueuedSteps steps;
    steps.Then([&] { QTest::mouseClick(ok->Widget(), Qt::LeftButton); });
    EXPECT_EQ(RunModal(steps), mrCancel);
    EXPECT_FALSE(alive);
}

TEST_F(Forms, ClosingTheMainFormEndsTheApplication)
{
    // The first form created through the application becomes its main form, as the assertion
    // checks.
    auto* main = static_cast<TForm*>(Application()->CreateForm(TForm::StaticClass()));
    ASSERT_EQ(Application()->MainForm(), main);
    main->Show();
    // Closing the main form sets the application's terminated flag; TearDown resets it.
    main->Close();
    EXPECT_TRUE(Application()->Terminated());
    main->Free();
    EXPECT_EQ(Application()->MainForm(), nullptr);
}

TEST_F(Forms, ClientAreaAndMenuBar)
{
    // Without a menu the client area fills the form, so the client size and the outer size agree.
    form->SetClientWidth(300);
    form->SetClientHeight(200);
    EXPECT_EQ(form->Width(), 300);
    EXPECT_EQ(form->Height(), 200);
    auto* menu = new TMainMenu(form);
    auto* item = new TMenuItem(form);
    item->SetCaption(QStringLiteral("&Edit"));
    menu->Items()->Add(item);
    form->SetMenu(menu);
    ASSERT_NE(form->MenuBar(), nullptr);
    const int bar = form->MenuBar()->sizeHint().height();
    EXPECT_GT(bar, 0);
    EXPECT_EQ(form->ClientHeight(), 200) << "the client area keeps its size";
    // The bar is added above the client area: with a 20-pixel bar the form grows to 220 and the
    // client widget sits at (0, 20, 300, 200).
    EXPECT_EQ(form->Height(), 200 + bar);
    EXPECT_EQ(form->ClientWidget()->geometry(), QRect(0, bar, 300, 200));
    EXPECT_EQ(form->MenuBar()->actions().size(), 1);
    // Freeing the menu takes the bar away.
    menu->Free();
    // Freeing the menu clears both Menu and MenuBar, and the client height stays 200.
    EXPECT_EQ(form->Menu(), nullptr);
    EXPECT_EQ(form->MenuBar(), nullptr);
    EXPECT_EQ(form->ClientHeight(), 200);
}

TEST_F(Forms, ActiveControlFollowsFocusAndDies)
{
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    form->SetActiveControl(edit);
    EXPECT_EQ(form->ActiveControl(), edit);
    // A form cannot be its own active control.
    EXPECT_THROW(form->SetActiveControl(form), EInvalidOperation);
    edit->Free();
    // Freeing the active control resets ActiveControl to null.
    EXPECT_EQ(form->ActiveControl(), nullptr);
}

// The test support itself: a modal loop nobody ends fails the test after the
// watchdog's time instead of stalling the run.
TEST(Watchdog, AHangingModalLoopFailsInsteadOfStalling)
{
    // Static because the statement in EXPECT_NONFATAL_FAILURE may not refer to local variables,
    // and the lambda captures nothing.
    static TForm* form = nullptr;
    form = new TForm(nullptr);
    // No step ends the loop, so the watchdog whose time is passed to TQueuedSteps must end it and
    // report a non-fatal failure whose message contains "watchdog".
    EXPECT_NONFATAL_FAILURE(
        {
            test::TQueuedSteps steps(200);
            steps.Run([] { form->ShowModal(); });
        },
        "watchdog");
    // After the watchdog ends the loop, the form is no longer modal and can be freed normally.
    EXPECT_FALSE(form->Modal());
    form->Free();
    Application()->ResetTerminated();
}

} // namespace
} // namespace velmora
