// The debugger through the scripter: breaks on lines, the debug wait driven
// by OnDebugHook, stepping, RunToLine, Halt, interrupts and the breakable
// lines. Each hook records where the run paused, then issues the next command.
#include "LibrariesTestSupport.h"

#include "engine/Breaks.h"
#include "engine/VirtualMachine.h"
#include "engine/Watches.h"

#include <atomic>
#include <functional>
#include <thread>

namespace velmora::test {
namespace {

// Rows: 1 var, 2 Bump on one row, 3 blank, 4 comment, 5 begin, 6..9 statements.
const QString kBump = QStringLiteral("var Total;\n"
                                     "procedure Bump; begin Total := Total + 1; end;\n"
                                     "\n"
                                     "// nothing here\n"
                                     "begin\n"
                                     "  Total := 0;\n"
                                     "  Bump;\n"
                                     "  Bump;\n"
                                     "  ShowMessage(IntToStr(Total));\n"
                                     "end.\n");

// Rows: 1 var, 2..4 Twice, 5 begin, 6 the call, 7 and 8 after it.
const QString kTwice = QStringLiteral("var X;\n"
                                      "function Twice(A); begin\n"
                                      "  Result := A * 2;\n"
                                      "end;\n"
                                      "begin\n"
                                      "  X := Twice(3);\n"
                                      "  X := X + 1;\n"
                                      "  ShowMessage(IntToStr(X));\n"
                                      "end.\n");

// SetUp routes every debug pause to Paused and counts breakpoint stops. The members below are the
// state each test reads after its run.
class DebuggerTest : public ScripterTest {
protected:
    void SetUp() override
    {
        ScripterTest::SetUp();
        scripter->OnDebugHook = [this](TObject*) { Paused(); };
        scripter->OnBreakpointStop = [this](TObject*) { ++stops; };
    }

    // One pause: records the line, then runs the next queued command, or
    // resumes when none is left.
    void Paused()
    {
        ++turns;
        // If more than 99 pauses occur, the debug wait never ended. The ASSERT fails and returns
        // from Paused without touching the queue.
        ASSERT_LT(turns, 100) << "the debug wait does not end";
        rows << scripter->CurrentLine();
        if (commands.isEmpty()) {
            // With no command queued, the run is resumed so that it can reach its end.
            scripter->SetPaused(false);
            return;
        }
        // The command is removed before it runs. A pause that happens inside the command, such as
        // a nested routine call, therefore takes the next command.
        commands.takeFirst()();
    }

    TluScript& Script() { return *scripter->DefaultScript(); }
    TluScriptBreaks& Breaks() { return Script().Breaks(); }

    // rows holds CurrentLine at each pause, in order. commands holds one action per pause, stops
    // is the OnBreakpointStop count and turns counts pauses for the guard.
    QList<int> rows;
    QList<std::function<void()>> commands;
    int stops = 0;
    int turns = 0;
};

TEST_F(DebuggerTest, ABreakOnAOneRowRoutinePausesAtEachHit)
{
    scripter->SetSourceText(kBump);
    // Positions are resolved first, so Patches() can be checked before any run.
    Script().ResolveSourcePositions(true);
    // Row 3 is blank and row 4 is a comment, so breaks there get no patch.
    EXPECT_TRUE(Breaks().Add(3).Patches().empty());
    EXPECT_TRUE(Breaks().Add(4).Patches().empty());
    TluScriptBreak* brk = Breaks().ToggleBreak(2);
    ASSERT_TRUE(brk);
    ASSERT_EQ(brk->Patches().size(), 1u);
    // Bump runs twice, so the one patch on row 2 is hit twice: two pauses, two stops and a
    // PassCount of 2.
    EXPECT_EQ(RunDefault(), QStringLiteral("2\n"));
    EXPECT_EQ(rows, (QList<int>{2, 2}));
    EXPECT_EQ(stops, 2);
    EXPECT_EQ(brk->Patches().front()->PassCount, 2);
}

TEST_F(DebuggerTest, ABreakRemovedWhilePausedOnItLetsTheRunGoOn)
{
    scripter->SetSourceText(kBump);
    Breaks().ToggleBreak(2);
    commands << [this] {
        // Toggling an existing break removes it and returns nullptr. The second call of Bump then
        // runs without a pause.
        EXPECT_EQ(Breaks().ToggleBreak(2), nullptr);
        scripter->SetPaused(false);
    };
    EXPECT_EQ(RunDefault(), QStringLiteral("2\n"));
    EXPECT_EQ(rows, (QList<int>{2}));
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(Breaks().Count(), 0);
}

TEST_F(DebuggerTest, SteppingFromACallLine)
{
    struct Case {
        const char* name;
        int breakLine;
        std::function<void(TluCustomScripter&)> step;
        QList<int> rows;
    };
    // Each case sets a break line, the step command issued at the first pause and the expected
    // pause rows. The output is always 7, because Twice(3) is 6 and then 1 is added.
    const std::vector<Case> cases = {
        {"StepOver runs the call and pauses on the next caller line", 6, [](TluCustomScripter& s) { s.StepOver(); }, {6, 7}},
        {"TraceInto pauses on the routine's first line", 6, [](TluCustomScripter& s) { s.TraceInto(); }, {6, 3}},
        {"RunUntilReturn pauses in the caller after the call", 3, [](TluCustomScripter& s) { s.RunUntilReturn(); },
         {3, 6}},
        {"TraceInto on a plain line pauses on the next one", 7, [](TluCustomScripter& s) { s.TraceInto(); }, {7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rows.clear();
        turns = 0;
        scripter->SetSourceText(kTwice);
        Breaks().Clear();
        Breaks().Add(c.breakLine);
        // The command captures c by reference; this is valid because the command runs inside this
        // iteration's RunDefault.
        commands << [&] { c.step(*scripter); };
        EXPECT_EQ(RunDefault(), QStringLiteral("7\n"));
        EXPECT_EQ(rows, c.rows);
    }
}

// StepOver across a recursive call and across a call that fails into the
// caller's except part: the stepped-over calls run unchecked and the pause
// still comes on the caller's next line.
TEST_F(DebuggerTest, StepOverRecursiveAndFailingCalls)
{
    scripter->SetSourceText(QStringLiteral("var G;\n"
                                           "function Fact(N); begin\n"
                                           "  if N <= 1 then Result := 1 else Result := N * Fact(N - 1);\n"
                                           "end;\n"
                                           "procedure Fail; begin\n"
                                           "  Raise('inner');\n"
                                           "end;\n"
                                           "begin\n"
                                           "  G := Fact(5);\n"
                                           "  try\n"
                                           "    Fail;\n"
                                           "  except\n"
                                           "    G := G + 1;\n"
                                           "  end;\n"
                                           "  ShowMessage(IntToStr(G));\n"
                                           "end.\n"));
    Breaks().Add(9);
    Breaks().Add(11);
    commands << [this] { scripter->StepOver(); };
    commands << [this] { scripter->SetPaused(false); };
    commands << [this] { scripter->StepOver(); };
    EXPECT_EQ(RunDefault(), QStringLiteral("121\n"));
    EXPECT_EQ(rows.mid(0, 4), (QList<int>{9, 10, 11, 13}));
}

TEST_F(DebuggerTest, RunToLineStopsThereOnceAndLeavesNoBreak)
{
    scripter->SetSourceText(kBump);
    scripter->Compile();
    scripter->RunToLine(8);
    EXPECT_EQ(rows, (QList<int>{8}));
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(Breaks().Count(), 0);
    // The output holds the "2" of the RunToLine run as well as this run's. rows stays {8}, so the
    // one-shot break did not survive.
    EXPECT_EQ(RunDefault(), QStringLiteral("2\n2\n"));
    EXPECT_EQ(rows, (QList<int>{8}));

    // From a pause: the user break stays, the one-shot goes.
    rows.clear();
    Breaks().Add(6);
    // Paused at the user break on 6, RunToLine(9) adds a one-shot break. The run pauses once more,
    // at 9, and afterwards only the user break remains.
    commands << [this] { scripter->RunToLine(9); };
    EXPECT_EQ(RunDefault(), QStringLiteral("2\n"));
    EXPECT_EQ(rows, (QList<int>{6, 9}));
    EXPECT_EQ(Breaks().Count(), 1);
}

TEST_F(DebuggerTest, AnUnreachedRunToLineDoesNotPauseALaterRun)
{
    const QString never = QStringLiteral("procedure Later; begin\n  ShowMessage('later');\nend;\nbegin\n");
    scripter->SetSourceText(never + QStringLiteral("  ShowMessage('first');\nend.\n"));
    scripter->Compile();
    scripter->RunToLine(2);
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_EQ(Breaks().Count(), 0);
    EXPECT_EQ(Run(never + QStringLiteral("  Later;\nend.\n")), QStringLiteral("first\nlater\n"));
    EXPECT_TRUE(rows.isEmpty());
}

// A one-shot on a line with a break, and a break moved onto a taken line,
// share the line's patch: one pause per hit, and removal in either order
// puts back the original record.
TEST_F(DebuggerTest, BreaksOnOneLineShareOnePatch)
{
    scripter->SetSourceText(kBump);
    Breaks().Add(6);
    Breaks().Add(8);
    commands << [this] { scripter->RunToLine(8); };
    EXPECT_EQ(RunDefault(), QStringLiteral("2\n"));
    EXPECT_EQ(rows, (QList<int>{6, 8}));
    EXPECT_EQ(stops, 2);
    ASSERT_EQ(Breaks().Count(), 2);

    for (bool firstMovedFirst : {true, false}) {
        SCOPED_TRACE(firstMovedFirst);
        Breaks().Clear();
        TluScriptBreak& a = Breaks().Add(7);
        TluScriptBreak& b = Breaks().Add(8);
        // Moving b from 8 onto 7, where a already sits, makes both breaks refer to the same patch
        // object.
        b.SetLine(7);
        ASSERT_EQ(a.Patches().size(), 1u);
        ASSERT_EQ(b.Patches().size(), 1u);
        EXPECT_EQ(a.Patches().front(), b.Patches().front());
        rows.clear();
        stops = 0;
        EXPECT_EQ(RunDefault(), QStringLiteral("2\n"));
        EXPECT_EQ(rows, (QList<int>{7}));
        Breaks().Remove(firstMovedFirst ? &a : &b);
        // At(0) is whichever break is left. Once both are removed, the next run does not pause,
        // which shows the line's record was put back.
        Breaks().Remove(&Breaks().At(0));
        EXPECT_EQ(Breaks().Count(), 0);
        rows.clear();
        EXPECT_EQ(RunDefault(), QStringLiteral("2\n"));
        EXPECT_TRUE(rows.isEmpty());
    }
}

// Paused at A, a handler run during the pause pauses at B, and A is removed
// there: the outer run still returns to A's record afterwards.
TEST_F(DebuggerTest, ABreakRemovedDuringANestedPauseKeepsItsCopyForTheOuterRun)
{
    scripter->SetSourceText(kBump);
    Breaks().Add(8);
    commands << [this] {
        Breaks().Add(2);
        scripter->SetPaused(false);
        // Paused at 8, Bump is called directly on the machine with a new break on 2, so it pauses
        // there nested. That nested pause removes break 8, yet the outer run goes on from 8's
        // record.
        Script().CurrentMachine().ExecuteSubroutine(QStringLiteral("Bump"));
    };
    commands << [this] {
        Breaks().Remove(Breaks().Find(8));
        scripter->SetPaused(false);
    };
    EXPECT_EQ(RunDefault(), QStringLiteral("3\n"));
    EXPECT_EQ(rows, (QList<int>{8, 2, 2}));
}

TEST_F(DebuggerTest, SteppingOutOfProtectedPartsRunsThemAsWritten)
{
    const QString source = QStringLiteral("var Total;\n"
                                          "procedure P; begin\n"
                                          "  try\n"
                                          "    Total := Total + 1;\n"
                                          "  finally\n"
                                          "    ShowMessage('finally');\n"
                                          "  end;\n"
                                          "end;\n"
                                          "begin\n"
                                          "  Total := 0;\n"
                                          "  P;\n"
                                          "  try\n"
                                          "    Total := 1 div (Total - 1);\n"
                                          "    Total := 5;\n"
                                          "  except\n"
                                          "    ShowMessage('caught');\n"
                                          "  end;\n"
                                          "end.\n");
    scripter->SetSourceText(source);
    Breaks().Add(4);
    Breaks().Add(13);
    // At the pause on 4, RunUntilReturn runs the finally part and pauses at 12, after P's call. At
    // 13, where Total is 1, the step raises a division by zero and pauses in except at 16.
    commands << [this] { scripter->RunUntilReturn(); };
    commands << [this] { scripter->SetPaused(false); };
    commands << [this] { scripter->StepOver(); };
    commands << [this] { scripter->StepOver(); };
    EXPECT_EQ(RunDefault(), QStringLiteral("finally\ncaught\n"));
    // Out of P to the statement after its call; the error of line 13 goes to the except part.
    EXPECT_EQ(rows.mid(0, 4), (QList<int>{4, 12, 13, 16}));
}

TEST_F(DebuggerTest, HaltWhilePausedEndsTheRun)
{
    scripter->SetSourceText(kBump);
    Breaks().Add(8);
    // Halt during the pause ends the run before ShowMessage, so the output is empty and the
    // scripter is neither running nor paused.
    commands << [this] { scripter->Halt(); };
    EXPECT_EQ(RunDefault(), QString());
    EXPECT_FALSE(scripter->Running());
    EXPECT_FALSE(scripter->Paused());
}

// A break in a unit's routine; stepping over its lines leaves it for the
// caller's line, on the caller's machine.
TEST_F(DebuggerTest, UnitCallsPauseAndStepAcrossMachines)
{
    const QString dir = QStringLiteral(VELMORA_SOURCE_DIR "/examples/units/");
    TluScript& shapes = AddUnit(QStringLiteral("Shapes"), ReadTextFile(dir + QStringLiteral("Shapes.psc")));
    shapes.Breaks().Add(9); // Result := Width * Height;
    QStringList stops;
    std::vector<TluStackFrame> firstStack;
    // Every pause inside Shapes steps over, so the run leaves Area for its caller. The first pause
    // in the main script halts the run; the call stack is captured at the first pause.
    scripter->OnDebugHook = [&](TObject*) {
        ASSERT_LT(stops.size(), 10);
        if (stops.isEmpty())
            firstStack = scripter->CallStack();
        const QString unit = scripter->DebugMachine().Script().UnitName();
        stops << QStringLiteral("%1:%2").arg(unit).arg(scripter->CurrentLine());
        if (unit == QStringLiteral("Shapes"))
            scripter->StepOver();
        else
            scripter->Halt();
    };
    EXPECT_EQ(Run(ReadTextFile(dir + QStringLiteral("main.psc"))), QString());
    ASSERT_GE(stops.size(), 2);
    EXPECT_EQ(stops.front(), QStringLiteral("Shapes:9"));
    // The main script's unit name is empty, so its pause is recorded as ":9".
    EXPECT_EQ(stops.back(), QStringLiteral(":9")) << stops.join(u' ').toStdString();
    EXPECT_FALSE(scripter->Running());
    // In Area, called from the main block's line 9: a unit call is a plain call.
    ASSERT_EQ(firstStack.size(), 2u);
    EXPECT_EQ(firstStack[0].Script, &shapes);
    EXPECT_EQ(firstStack[0].Routine, QStringLiteral("Area"));
    EXPECT_EQ(firstStack[0].Unit, QStringLiteral("Shapes"));
    EXPECT_EQ(firstStack[0].Row, 9);
    EXPECT_EQ(firstStack[1].Script, &Script());
    EXPECT_EQ(firstStack[1].Routine, QString());
    EXPECT_EQ(firstStack[1].Row, 9);
    EXPECT_FALSE(firstStack[0].EnteredByHost);
    EXPECT_FALSE(firstStack[1].EnteredByHost);
    // After the run is halted, no frames remain.
    EXPECT_TRUE(scripter->CallStack().empty());
}

// A routine run by the host while the script is paused is a frame entered by
// the host, above the paused one.
TEST_F(DebuggerTest, CallStackOfAHandlerRunDuringAPause)
{
    scripter->SetSourceText(kBump);
    Breaks().Add(8);
    std::vector<TluStackFrame> stack;
    commands << [this] {
        Breaks().Add(2);
        scripter->SetPaused(false);
        // Bump is run by the host during the pause at 8 and pauses at the new break on 2. The
        // stack is captured there, and break 2 is removed so that the script's own Bump calls do
        // not pause.
        Script().CurrentMachine().ExecuteSubroutine(QStringLiteral("Bump"));
    };
    commands << [&] {
        stack = scripter->CallStack();
        Breaks().Remove(Breaks().Find(2));
        scripter->SetPaused(false);
    };
    EXPECT_EQ(RunDefault(), QStringLiteral("3\n"));
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_EQ(stack[0].Routine, QStringLiteral("Bump"));
    EXPECT_EQ(stack[0].Row, 2);
    EXPECT_TRUE(stack[0].EnteredByHost);
    EXPECT_EQ(stack[1].Routine, QString());
    EXPECT_EQ(stack[1].Row, 8);
    // The host-run Bump sits on top and is marked EnteredByHost; below it is the paused main block
    // at row 8.
    EXPECT_FALSE(stack[1].EnteredByHost);
}

// Where a break patches a record is exactly what BreakableLines lists, also
// for rows outside the source.
TEST_F(DebuggerTest, BreakableLinesAreTheLinesWhereABreakPatches)
{
    const QString dir = QStringLiteral(VELMORA_SOURCE_DIR "/examples/units/");
    for (const QString& source : {kBump, kTwice, ReadTextFile(dir + QStringLiteral("Shapes.psc"))}) {
        scripter->SetSourceText(source);
        Script().ResolveSourcePositions(true);
        const std::vector<int>& breakable = Script().BreakableLines();
        EXPECT_FALSE(breakable.empty());
        const int lines = int(Script().SourceLines().size());
        // Rows from -2 to three past the last source line are tried, so out-of-range lines must
        // also have no patch and be absent from BreakableLines.
        for (int line = -2; line <= lines + 3; ++line) {
            TluScriptBreak& brk = Breaks().Add(line);
            const bool listed = std::find(breakable.begin(), breakable.end(), line) != breakable.end();
            EXPECT_EQ(!brk.Patches().empty(), listed) << "line " << line;
            Breaks().Remove(&brk);
        }
    }
}

TEST_F(DebuggerTest, BreaksBeyondAShrunkSourcePatchNothing)
{
    scripter->SetSourceText(kBump);
    // Of these lines, only 9 holds a statement of kBump. The three-line source that follows has
    // none of them, so no break patches there.
    for (int line : {0, -1, 9, 500})
        Breaks().Add(line);
    EXPECT_EQ(RunDefault(), QStringLiteral("2\n"));
    EXPECT_EQ(rows, (QList<int>{9}));
    rows.clear();
    EXPECT_EQ(Run(QStringLiteral("begin\n  ShowMessage('short');\nend.\n")), QStringLiteral("short\n"));
    EXPECT_TRUE(rows.isEmpty());
    for (int i = 0; i < Breaks().Count(); ++i)
        EXPECT_TRUE(Breaks().At(i).Patches().empty()) << Breaks().At(i).Line();
}

// Halting while paused in a unit's routine halts its caller too.
TEST_F(DebuggerTest, HaltInAUnitEndsTheWholeRun)
{
    AddUnit(QStringLiteral("Utils"), QStringLiteral("procedure Work;\nbegin\n  ShowMessage('work');\nend;\n"));
    scripter->Scripts().At(1).Breaks().Add(3);
    commands << [this] { scripter->Halt(); };
    EXPECT_EQ(Run(QStringLiteral("uses Utils;\nbegin\n  Work;\n  ShowMessage('after');\nend.\n")), QString());
    EXPECT_EQ(rows, (QList<int>{3}));
    EXPECT_FALSE(scripter->Running());
    EXPECT_EQ(Run(QStringLiteral("uses Utils;\nbegin\n  ShowMessage('again');\nend.\n")), QStringLiteral("again\n"));
}

// A watch that never ends runs out of its instruction budget.
TEST_F(DebuggerTest, AWatchThatLoopsForeverFailsOnItsBudget)
{
    scripter->SetSourceText(QStringLiteral("var G;\n"
                                           "function Spin; begin\n"
                                           "  while True do G := 1;\n"
                                           "end;\n"
                                           "procedure P; var L; begin\n"
                                           "  L := 1;\n"
                                           "end;\n"
                                           "begin\n"
                                           "  P;\n"
                                           "end.\n"));
    Breaks().Add(6);
    TluDebugWatch& watch = Script().CurrentMachine().Watches().Add(QStringLiteral("Spin()"));
    commands << [&] {
        // Spin never returns, so the evaluation stops on its instruction budget and the watch
        // takes state 3. The paused run then resumes and ends; P shows nothing, so the output is
        // empty.
        watch.Evaluate();
        EXPECT_EQ(watch.State(), 3);
        scripter->SetPaused(false);
    };
    EXPECT_EQ(RunDefault(), QString());
    EXPECT_EQ(rows, (QList<int>{6}));
}

TEST_F(DebuggerTest, GlobalInitializationLinesAreNotBreakable)
{
    scripter->SetSourceText(QStringLiteral("const A = 5;\nbegin\n  ShowMessage(IntToStr(A));\nend.\n"));
    Script().ResolveSourcePositions(true);
    EXPECT_TRUE(Breaks().Add(1).Patches().empty());
    EXPECT_EQ(RunDefault(), QStringLiteral("5\n"));
    EXPECT_TRUE(rows.isEmpty());
}

// A scripter whose interrupt hook pauses the run.
class PausingScripter : public TluScripter {
public:
    using TluScripter::TluScripter;
    // An interrupt request from another thread becomes a pause of the running machine, which then
    // reaches OnDebugHook.
    void InterruptRequested(TluVirtualMachine& machine) override { machine.Pause(); }
};

TEST_F(DebuggerTest, AnInterruptFromAnotherThreadPausesAScriptThatNeverYields)
{
    // Replacing the scripter drops the hooks set in SetUp, so the hook is set again here; it halts
    // at the first pause.
    scripter = std::make_unique<PausingScripter>(nullptr);
    scripter->OnDebugHook = [this](TObject*) {
        rows << scripter->CurrentLine();
        scripter->Halt();
    };
    scripter->SetSourceText(QStringLiteral("var X;\nbegin\n  while True do X := 1;\nend.\n"));
    scripter->Compile();
    std::atomic<bool> done = false;
    // The loop never yields, so only these repeated requests, every 5 ms, can stop it. They
    // continue until the run has returned.
    std::thread interrupter([&] {
        while (!done.load()) {
            scripter->RequestInterrupt();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    EXPECT_EQ(RunDefault(), QString());
    // done is set only after the run has returned, and the thread is joined before rows is
    // checked.
    done = true;
    interrupter.join();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.front(), 3);
}

TEST_F(DebuggerTest, APauseOffTheMainThreadWithoutAHookIsARuntimeError)
{
    scripter->OnDebugHook.Clear();
    scripter->SetSourceText(kBump);
    Breaks().Add(7);
    QString result;
    // With no debug hook, the break on 7 is hit off the main thread. The run fails with the
    // message checked below.
    std::thread worker([&] { result = RunDefault(); });
    worker.join();
    EXPECT_TRUE(result.contains(QStringLiteral("Script paused without a debug hook"))) << result.toStdString();
    EXPECT_FALSE(scripter->Running());
}


// --- Watches and Interpret ---

// Rows: 1 var, 2..5 Twice with a local, 6 begin, 7 the call, 8 after it.
const QString kLocal = QStringLiteral("var G;\n"
                                      "function Twice(A); var L; begin\n"
                                      "  L := A + 1;\n"
                                      "  Result := L * 2;\n"
                                      "end;\n"
                                      "begin\n"
                                      "  G := Twice(3);\n"
                                      "  ShowMessage(IntToStr(G));\n"
                                      "end.\n");

// state, value and changed of one watch, with defaulted equality. PrintTo lets a failing
// comparison print the triple.
struct WatchResult {
    int state;
    QString value;
    bool changed;
    bool operator==(const WatchResult&) const = default;
};

void PrintTo(const WatchResult& r, std::ostream* out)
{
    *out << "{" << r.state << ", " << r.value.toStdString() << ", " << r.changed << "}";
}

WatchResult ResultOf(const TluDebugWatch& watch)
{
    // The value text is taken only in state 1, so other states compare with an empty value.
    return WatchResult{watch.State(), watch.State() == 1 ? watch.Value().ToString() : QString(), watch.Changed()};
}

TEST_F(DebuggerTest, MachineWatchesInAndOutsideARoutine)
{
    scripter->SetSourceText(kLocal);
    Breaks().Add(4);
    Breaks().Add(8);
    TluVirtualMachine& vm = Script().CurrentMachine();
    TluDebugWatch& local = vm.Watches().Add(QStringLiteral("L"));
    TluDebugWatch& sum = vm.Watches().Add(QStringLiteral("L + A"));
    TluDebugWatch& broken = vm.Watches().Add(QStringLiteral("L +"));
    TluDebugWatch& failing = vm.Watches().Add(QStringLiteral("1 div 0"));
    int compileErrors = 0;
    int runtimeErrors = 0;
    scripter->OnCompileError = [&](TObject*, QString&, int, int, bool&) { ++compileErrors; };
    scripter->OnRuntimeError = [&](TObject*, QString&, int, int, bool&) { ++runtimeErrors; };
    QList<QList<WatchResult>> seen;
    auto evaluate = [&] {
        vm.Watches().EvaluateAll();
        seen << QList<WatchResult>{ResultOf(local), ResultOf(sum), ResultOf(broken), ResultOf(failing)};
    };
    commands << [&] {
        // At the break on 4, L is 4 and L + A is 7. The first evaluation reports changed and the
        // second, with the same values, does not. "L +" gives state 2 and "1 div 0" gives state 3.
        evaluate();
        evaluate();
        scripter->SetPaused(false);
    };
    commands << [&] {
        evaluate(); // in the main block: the routine's local is unknown there
        scripter->SetPaused(false);
    };
    const int scripts = scripter->Scripts().Count();
    // The output is 8 because Twice(3) sets L to 4 and returns 8. Watch failures raise neither
    // OnCompileError nor OnRuntimeError.
    EXPECT_EQ(RunDefault(), QStringLiteral("8\n"));
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[0], (QList<WatchResult>{{1, "4", true}, {1, "7", true}, {2, "", false}, {3, "", false}}));
    EXPECT_EQ(seen[1], (QList<WatchResult>{{1, "4", false}, {1, "7", false}, {2, "", false}, {3, "", false}}));
    EXPECT_EQ(seen[2][0].state, 2);
    EXPECT_EQ(compileErrors, 0);
    EXPECT_EQ(runtimeErrors, 0);
    // Outside a run the watch cannot be prepared.
    local.Evaluate();
    EXPECT_EQ(local.State(), 2);
    vm.Watches().Clear();
    // Clearing the watches leaves the scripter with as many scripts as it had before the watches
    // were evaluated.
    EXPECT_EQ(scripter->Scripts().Count(), scripts);
}

// Reusing prepared watch scripts changes nothing: through pauses in other
// routines, at other recursion and stack depths, and across a recompile.
TEST_F(DebuggerTest, WatchResultsAreTheSameWithAndWithoutTheCache)
{
    const QString source = QStringLiteral("var G;\n"
                                          "function Fact(N); var L; begin\n"
                                          "  L := N;\n"
                                          "  if N <= 1 then Result := 1\n"
                                          "  else Result := N * Fact(N - 1);\n"
                                          "end;\n"
                                          "procedure Other(S); var L; begin\n"
                                          "  L := S + '!';\n"
                                          "end;\n"
                                          "begin\n"
                                          "  G := Fact(3);\n"
                                          "  Other('x' + IntToStr(G));\n"
                                          "  G := G + 1;\n"
                                          "end.\n");
    const QStringList expressions = {QStringLiteral("L"), QStringLiteral("N"), QStringLiteral("G"),
                                     QStringLiteral("N * 10 + Length(S)"), QStringLiteral("L +"),
                                     QStringLiteral("Fact(4)")};
    // Runs the same pauses with the cache on or off. Each pause evaluates every watch and records
    // "line state:value:changed" per watch, then resumes.
    auto record = [&](bool cache) {
        TluDebugWatches::SetCacheEnabled(cache);
        TluVirtualMachine& vm = Script().CurrentMachine();
        vm.Watches().Clear();
        for (const QString& expression : expressions)
            vm.Watches().Add(expression);
        QStringList seen;
        scripter->OnDebugHook = [&](TObject*) {
            vm.Watches().EvaluateAll();
            QString line = QString::number(scripter->CurrentLine());
            for (int i = 0; i < vm.Watches().Count(); ++i) {
                const TluDebugWatch& w = vm.Watches().At(i);
                line += QStringLiteral(" %1:%2:%3").arg(w.State()).arg(w.State() == 1 ? w.Value().DumpText() : QString()).arg(w.Changed());
            }
            seen << line;
            scripter->SetPaused(false);
        };
        for (int run = 0; run < 2; ++run) {
            scripter->SetSourceText(source); // recompiled for each run
            Breaks().Clear();
            // Fact(3) pauses at 3 for N = 3, 2 and 1, then Other pauses at 8 and the main block at
            // 13. That is five pauses per run, and ten over the two runs.
            for (int line : {3, 8, 13})
                Breaks().Add(line);
            EXPECT_EQ(RunDefault(), QString());
        }
        vm.Watches().Clear();
        return seen;
    };
    const QStringList cached = record(true);
    const QStringList uncached = record(false);
    // The cache is turned back on for later tests, because SetCacheEnabled is a static setting.
    TluDebugWatches::SetCacheEnabled(true);
    EXPECT_EQ(cached.size(), 10); // Fact at three depths, Other, the main block; twice
    EXPECT_EQ(cached, uncached);
    EXPECT_EQ(scripter->Scripts().Count(), 1);
}

TEST_F(DebuggerTest, ScripterWatchesReportStateFourWhenNothingRuns)
{
    scripter->SetSourceText(kLocal);
    Breaks().Add(4);
    TluScripterWatch& watch = scripter->Watches().Add(QStringLiteral("L * 10"));
    watch.Evaluate();
    // Before any run, a scripter watch reports state 4.
    EXPECT_EQ(watch.State(), 4);
    commands << [&] {
        watch.Evaluate();
        scripter->SetPaused(false);
    };
    EXPECT_EQ(RunDefault(), QStringLiteral("8\n"));
    // The watch was evaluated at the pause on 4, where L is 4, so it reads 40.
    EXPECT_EQ(watch.State(), 1);
    EXPECT_EQ(watch.Value().ToString(), QStringLiteral("40"));
}

// A failing watch leaves the paused except block's exception as it was.
TEST_F(DebuggerTest, AWatchRunPutsTheExceptionStateBack)
{
    scripter->SetSourceText(QStringLiteral("function Fail; begin\n"
                                           "  Raise('second');\n"
                                           "end;\n"
                                           "procedure P; var L; begin\n"
                                           "  try\n"
                                           "    Raise('first');\n"
                                           "  except\n"
                                           "    L := 1;\n"
                                           "    ShowMessage(LastExceptionMessage);\n"
                                           "  end;\n"
                                           "end;\n"
                                           "begin\n"
                                           "  P;\n"
                                           "end.\n"));
    Breaks().Add(8);
    TluDebugWatch& watch = Script().CurrentMachine().Watches().Add(QStringLiteral("Fail()"));
    int runtimeErrors = 0;
    scripter->OnRuntimeError = [&](TObject*, QString&, int, int, bool&) { ++runtimeErrors; };
    commands << [&] {
        // Fail() raises while the script is paused inside an except block, so the watch takes
        // state 3. LastExceptionMessage still shows 'first', and no runtime error event fires.
        watch.Evaluate();
        EXPECT_EQ(watch.State(), 3);
        scripter->SetPaused(false);
    };
    EXPECT_EQ(RunDefault(), QStringLiteral("first\n"));
    EXPECT_EQ(rows, (QList<int>{8}));
    EXPECT_EQ(runtimeErrors, 0);
}

TEST_F(DebuggerTest, InterpretRunsStatementsInTheCallersContext)
{
    EXPECT_EQ(Run(QStringLiteral("var Total;\n"
                                 "procedure P; var X; begin\n"
                                 "  X := 1;\n"
                                 "  Interpret('X := X + 1');\n"
                                 "  ShowMessage(IntToStr(X));\n"
                                 "end;\n"
                                 "begin\n"
                                 "  Interpret('Total := 99');\n"
                                 "  ShowMessage(IntToStr(Total));\n"
                                 "  P;\n"
                                 "  try\n"
                                 "    Interpret('X :=');\n"
                                 "  except\n"
                                 "    ShowMessage('caught');\n"
                                 "  end;\n"
                                 "end.\n")),
              QStringLiteral("99\n2\ncaught\n"));
    // Interpret runs in the calling context: it sets the global in the main block and P's local X,
    // which becomes 2. Its compile failure is caught by the try, and no extra script is left.
    EXPECT_EQ(scripter->Scripts().Count(), 1);
}

TEST_F(DebuggerTest, InterpretOutsideARunIsAnInternalError)
{
    scripter->SetSourceText(kBump);
    scripter->Compile();
    EXPECT_EQ(ErrorOf([&] { Script().CurrentMachine().Interpret(QStringLiteral("Total := 1")); }),
              QStringLiteral("INTERNAL ERROR\nScript is not running for debug"));
    // An uncompiled debug script cannot be run; it is freed afterwards.
    TluScript& empty = *scripter->CreateDebugScript(Script());
    EXPECT_EQ(ErrorOf([&] { Script().CurrentMachine().RunDebugScript(empty); }),
              QStringLiteral("INTERNAL ERROR\nDebugger script not compiled"));
    scripter->FreeDebugScript(empty);
}

TEST_F(DebuggerTest, InterpretNestingIsBoundedAndFreesItsScripts)
{
    // R interprets a call to itself until the nesting limit of 16 is passed. The error ends the
    // run, and all interpreted scripts are freed.
    const QString result = Run(QStringLiteral("procedure R; begin\n  Interpret('R()');\nend;\nbegin\n  R;\nend.\n"));
    EXPECT_TRUE(result.contains(QStringLiteral("Interpret is nested more than 16 deep"))) << result.toStdString();
    EXPECT_EQ(scripter->Scripts().Count(), 1);
}

} // namespace
} // namespace velmora::test
