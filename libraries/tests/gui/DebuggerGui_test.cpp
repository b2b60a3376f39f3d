// The debugger inside a Qt program: a paused script waits in a nested event
// loop (no debug hook), where queued steps resume it, a clicked button's
// failing handler ends it with that error, and an interrupt from another
// thread lets a queued Pause reach a script that never yields.
#include "GuiTestSupport.h"
#include "LibrariesTestSupport.h"

#include "engine/Breaks.h"
#include "engine/VirtualMachine.h"
#include "host/gui/Application.h"
#include "host/gui/Form.h"
#include "host/gui/StdCtrlsButtons.h"

#include <QTest>
#include <atomic>
#include <thread>

namespace velmora::test {
namespace {

class DebuggerGui : public ScripterTest {
protected:
    // Frees the form first, then processes pending events so anything queued by it is handled
    // before the base teardown.
    void TearDown() override
    {
        if (form)
            form->Free();
        ProcessEvents();
        ScripterTest::TearDown();
    }

    // Breakpoints belong to the default script, so they apply to code run by RunDefault or by
    // Compile then Execute.
    TluScriptBreaks& Breaks() { return scripter->DefaultScript()->Breaks(); }

    TForm* form = nullptr;
};

TEST_F(DebuggerGui, QueuedStepsResumeAPausedScript)
{
    scripter->SetSourceText(QStringLiteral("begin\n"
                                           "  ShowMessage('one');\n"
                                           "  ShowMessage('two');\n"
                                           "  ShowMessage('three');\n"
                                           "end.\n"));
    Breaks().Add(2);
    QList<int> rows;
    QStringList shown;
    TQueuedSteps steps;
    steps.Then([&] {
             rows << scripter->CurrentLine();
             scripter->StepOver();
         })
        .Then([&] {
            rows << scripter->CurrentLine();
            shown = ui->messages;
            // Unpausing lets the rest run to the end, so the output still holds all three
            // messages.
            scripter->SetPaused(false);
        });
    QString output;
    EXPECT_TRUE(steps.Run([&] { output = RunDefault(); }));
    EXPECT_EQ(rows, (QList<int>{2, 3}));
    EXPECT_EQ(shown, QStringList{QStringLiteral("one")});
    EXPECT_EQ(output, QStringLiteral("one\ntwo\nthree\n"));
}

TEST_F(DebuggerGui, AHandlerErrorDuringAPauseEndsTheScriptWithIt)
{
    form = new TForm(nullptr);
    auto* button = new TButton(form);
    button->SetParent(form);
    button->SetBounds(10, 10, 75, 25);
    button->OnClick = [](TObject*) { throw Exception(QStringLiteral("Boom")); };
    form->Show();
    scripter->SetSourceText(QStringLiteral("begin\n  ShowMessage('before');\n  ShowMessage('after');\nend.\n"));
    Breaks().Add(3);
    int reports = 0;
    scripter->OnRuntimeError = [&](TObject*, QString&, int, int, bool&) { ++reports; };
    TQueuedSteps steps;
    steps.Then([&] { QTest::mouseClick(button->Widget(), Qt::LeftButton); });
    QString message;
    EXPECT_TRUE(steps.Run([&] {
        scripter->Compile();
        try {
            scripter->Execute();
        } catch (const EluScripterRuntime& e) {
            message = NormalizeLineEnds(e.Message());
        }
    }));
    EXPECT_TRUE(message.contains(QStringLiteral("Boom"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Source position: 3,"))) << message.toStdString();
    // The runtime error reaches OnRuntimeError exactly once even though it also surfaces as the
    // caught exception.
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(ui->messages, QStringList{QStringLiteral("before")});
    EXPECT_FALSE(scripter->Running());
}

TEST_F(DebuggerGui, AnInterruptLetsAQueuedPauseReachABusyScript)
{
    // The loop body never yields to the event loop, so queued steps could not run without the
    // interrupts.
    scripter->SetSourceText(QStringLiteral("var X;\nbegin\n  while True do X := 1;\nend.\n"));
    scripter->Compile();
    bool pausedThere = false;
    TQueuedSteps steps;
    steps.Then([&] { scripter->SetPaused(true); })
        .Then([&] {
            pausedThere = scripter->Paused() && scripter->CurrentLine() == 3;
            scripter->Halt();
        });
    std::atomic<bool> done = false;
    std::thread interrupter([&] {
        while (!done.load()) {
            scripter->RequestInterrupt();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    QString output;
    EXPECT_TRUE(steps.Run([&] { output = RunDefault(); }));
    // Stop and join the thread before the checks so it no longer calls into the scripter. It is
    // atomic because it is read from the other thread.
    done = true;
    interrupter.join();
    EXPECT_TRUE(pausedThere);
    // The script was halted inside the loop, so it produced no output and is no longer running.
    EXPECT_EQ(output, QString());
    EXPECT_FALSE(scripter->Running());
}

} // namespace
} // namespace velmora::test
