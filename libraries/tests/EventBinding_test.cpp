// Binding script routines to host events: a script assigns a routine name to
// TStringList.OnChange (a public event property described for the test) or
// to a published event of a small component, the host fires the event, and
// the order of script routines and host handlers shows up in the recorded
// messages.

#include "LibrariesTestSupport.h"

#include "engine/Classes.h"
#include "engine/MachineInterface.h"
#include "host/rtl/Component.h"
#include "host/rtl/RttiProperty.h"
#include "host/rtl/StringList.h"
#include "languages/EventAdapters.h"
#include "languages/EventBroker.h"

#include <QRegularExpression>

namespace velmora::test {

namespace {

// Registered in SetUp as the adapter class for TNotifyEvent and TCountEvent; apart from the
// class-registration macro it only inherits the base constructors.
class TTestDispatcher : public TluEventDispatcher {
    VELMORA_CLASS(TTestDispatcher, TluEventDispatcher)
    using TluEventDispatcher::TluEventDispatcher;
};

// TUnadaptedEvent gets no adapter in SetUp, so binding a routine to OnOdd fails. TCountEvent
// passes its value by reference, so a script routine with a var parameter can write back to the
// host.
VELMORA_EVENT_TYPE(TUnadaptedEvent, void(TObject*, int))
VELMORA_EVENT_TYPE(TCountEvent, void(TObject*, int&))

// A component with published events that a test fires when it likes.
class TEventSource : public TComponent {
    VELMORA_CLASS(TEventSource, TComponent)
    using TComponent::TComponent;

    TNotifyEvent GetOnPing() const { return m_onPing; }
    void SetOnPing(TNotifyEvent event) { m_onPing = std::move(event); }
    TUnadaptedEvent GetOnOdd() const { return m_onOdd; }
    void SetOnOdd(TUnadaptedEvent event) { m_onOdd = std::move(event); }
    TCountEvent GetOnCount() const { return m_onCount; }
    void SetOnCount(TCountEvent event) { m_onCount = std::move(event); }
    // Registers the three events as properties by name. The broker then finds them from the text
    // "OnPing", "OnOdd" or "OnCount"; a name not registered here, such as "OnNothing", is refused
    // by SetEvent.
    static void Publish()
    {
        RegisterProperty<TEventSource>("OnPing", &TEventSource::GetOnPing, &TEventSource::SetOnPing);
        RegisterProperty<TEventSource>("OnOdd", &TEventSource::GetOnOdd, &TEventSource::SetOnOdd);
        RegisterProperty<TEventSource>("OnCount", &TEventSource::GetOnCount, &TEventSource::SetOnCount);
    }

    // Fires OnPing with the source itself as sender, so a bound routine runs inside this call and
    // may free the source (see RoutineFreeingItsSenderSkipsTheAfterHandler).
    void Ping() { m_onPing(this); }
    // The handler chain gets start by reference, and the method returns whatever start holds
    // afterwards. For example, with Twice bound ahead of a host handler, Count(21) returns 42.
    int Count(int start)
    {
        m_onCount(this, start);
        return start;
    }

private:
    TNotifyEvent m_onPing;
    TUnadaptedEvent m_onOdd;
    TCountEvent m_onCount;
};

// The parameter strings describe each signature to scripts; the var in TCountEvent's string
// matches the int& of its C++ signature.
VELMORA_IMPLEMENT_CLASS(TTestDispatcher)
VELMORA_IMPLEMENT_CLASS(TEventSource)
VELMORA_IMPLEMENT_EVENT_TYPE(TUnadaptedEvent, "Sender: TObject; Value: Integer")
VELMORA_IMPLEMENT_EVENT_TYPE(TCountEvent, "Sender: TObject; var Value: Integer")

const TPropInfo& OnChangeInfo()
{
    // The static local is built on the first call, so every call returns the same object: the one
    // imported into the script class in SetUp and the one passed to UnsetEvent by address.
    static const auto info =
        MakePublicProperty<TStringList>(QStringLiteral("OnChange"), &TStringList::GetOnChange, &TStringList::SetOnChange);
    return *info;
}

class EventBindingTest : public ScripterTest {
protected:
    // Order matters here: the adapters are defined before any script can bind an event,
    // TStringList is given OnChange and Add, and only then are the objects exposed to scripts.
    void SetUp() override
    {
        ScripterTest::SetUp();
        // Only these two event types get an adapter. TUnadaptedEvent is left without one, which
        // BindingFailuresReachTheScriptOnce expects.
        DefineEventAdapterFor<TNotifyEvent, TTestDispatcher>();
        DefineEventAdapterFor<TCountEvent, TTestDispatcher>();
        list = new TStringList();
        other = new TStringList();
        TluClasses& classes = scripter->Registry().Classes();
        TluClass& entry = classes.DefineClass(TStringList::StaticClass());
        classes.ImportProperty(entry, OnChangeInfo());
        // Add takes one argument and returns an integer. It calls the host Add, which fires
        // OnChange, so a script's SL.Add('x') runs the bound routines from inside a host call.
        entry.DefineMethod(QStringLiteral("Add"), 1, tkInteger, nullptr, TluHostLink([](TluVirtualMachine& machine) {
                               auto* strings = CurrentObjectAs<TStringList>(machine);
                               ReturnOutputArg(machine, Variant(strings->Add(GetInputArgAsString(machine, 0))));
                           }));
        // Created with no owner, so TearDown frees it, unless a test has set the pointer to null
        // first.
        source = new TEventSource(nullptr);
        // The objects are properties of a default instance, so scripts name them directly.
        TluClass& globals = scripter->AddObject(&holder, QStringLiteral("TestObjects"));
        globals.DefineObjectReference(QStringLiteral("SL"), list);
        globals.DefineObjectReference(QStringLiteral("SL2"), other);
        globals.DefineObjectReference(QStringLiteral("Source"), source);
        scripter->DefineClass(TEventSource::StaticClass());
    }

    // The scripter is destroyed first, while the objects it bound to still exist, so it can give
    // back their handlers. list and source are checked for null because some tests free them and
    // null the pointer.
    void TearDown() override
    {
        scripter.reset();
        if (list)
            list->Free();
        other->Free();
        if (source)
            source->Free();
        ScripterTest::TearDown();
    }

    // A host handler that records itself among the script's messages.
    void SetHostHandler()
    {
        // The lambda appends "host" to the same message list that ShowMessage fills, so the test
        // output shows where the host handler ran relative to the script routines. hostHandler
        // keeps a copy to compare with later.
        list->OnChange = TNotifyEvent([this](TObject*) { ui->messages.append(QStringLiteral("host")); });
        hostHandler = list->OnChange;
    }

    // Routines A and B that show their names, then the main block.
    QString RunWithRoutines(const QString& main)
    {
        return Run(QStringLiteral("procedure A(Sender: TObject);\nbegin\n  ShowMessage('A');\nend;\n"
                                  "procedure B(Sender: TObject);\nbegin\n  ShowMessage('B');\nend;\n"
                                  "begin\n")
                   + main + QStringLiteral("\nend.\n"));
    }

    QString Key(const QString& routine) const
    {
        // Builds the key a script sees when it reads an event bound to one of its routines: the
        // script id in brackets, then the routine name.
        return QStringLiteral("[%1]%2").arg(scripter->DefaultScript()->Id()).arg(routine);
    }

    // The default instance that TestObjects is added with; SL, SL2 and Source are object
    // references defined on it.
    TObject holder;
    TStringList* list = nullptr;
    TStringList* other = nullptr;
    TEventSource* source = nullptr;
    TNotifyEvent hostHandler;
};

} // namespace

// --- Stacking and order ---

TEST_F(EventBindingTest, AddedOnTopRunsNewestThenOlderThenTheHostHandler)
{
    SetHostHandler();
    // In this mode each new binding goes in front of the current handler, so B runs first, then A,
    // then the host handler.
    scripter->SetEventSetMode(esAddEventOnTop);
    EXPECT_EQ(RunWithRoutines(QStringLiteral("SL.OnChange := 'A'; SL.OnChange := 'B'; SL.Add('x');")),
              QStringLiteral("B\nA\nhost\n"));
}

TEST_F(EventBindingTest, AddedOnBottomRunsTheHostHandlerThenOlderThenNewest)
{
    SetHostHandler();
    // In this mode each new binding goes after the current handler: host, then A, then B.
    scripter->SetEventSetMode(esAddEventOnBottom);
    EXPECT_EQ(RunWithRoutines(QStringLiteral("SL.OnChange := 'A'; SL.OnChange := 'B'; SL.Add('x');")),
              QStringLiteral("host\nA\nB\n"));
}

TEST_F(EventBindingTest, ReplacingRunsOnlyTheNewestRoutine)
{
    SetHostHandler();
    // With no set mode chosen, B's binding replaces A's, and the host handler does not run either.
    EXPECT_EQ(RunWithRoutines(QStringLiteral("SL.OnChange := 'A'; SL.OnChange := 'B'; SL.Add('x');")),
              QStringLiteral("B\n"));
}

TEST_F(EventBindingTest, UnbindingTheOlderKeepsTheNewerAndTheHostHandler)
{
    SetHostHandler();
    scripter->SetEventSetMode(esAddEventOnTop);
    RunWithRoutines(QStringLiteral("SL.OnChange := 'A'; SL.OnChange := 'B';"));
    const QString older = Key(QStringLiteral("A"));
    // Unbinding uses the instance, the same property info, the scripter and the key of A. The
    // binding for B stays, so one dispatcher is left.
    EXPECT_TRUE(scripter->EventBroker().UnsetEvent(list, &OnChangeInfo(), scripter.get(), &older));
    list->Add(QStringLiteral("x"));
    EXPECT_EQ(ui->messages, QStringList({QStringLiteral("B"), QStringLiteral("host")}));
    EXPECT_EQ(scripter->EventBroker().Dispatchers().Count(), 1);
    // The newer one unbound too: the host handler is the event's handler again.
    EXPECT_TRUE(scripter->EventBroker().UnsetEvent(list, &OnChangeInfo(), nullptr, nullptr));
    // Compared as TMethod values; the expectation is that the handler from before any binding is
    // back.
    EXPECT_TRUE(TMethod(list->OnChange) == TMethod(hostHandler));
}

TEST_F(EventBindingTest, ReadingBackGivesTheRoutineKeyOfTheScript)
{
    // The routine Changed does not exist in the script; the binding is only read back, never
    // fired.
    EXPECT_EQ(RunWithRoutines(QStringLiteral("SL.OnChange := 'Changed'; ShowMessage(SL.OnChange);")),
              Key(QStringLiteral("Changed")) + QLatin1Char('\n'));
}

TEST_F(EventBindingTest, ReadingAHostHandlerShowsHandlesNotAddresses)
{
    SetHostHandler();
    const QString shown = RunWithRoutines(QStringLiteral("ShowMessage(SL.OnChange);"));
    // Expects an @, four to eight hex digits, a dash and four hex digits, with nothing else on the
    // line.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^@[0-9A-F]{4,8}-[0-9A-F]{4}\n$")).match(shown).hasMatch()) << shown.toStdString();
}

// --- Unbinding by assigning an empty value ---

struct UnsetCase {
    TEventUnsetMode mode;
    const char* messages; // after SL.Add, separated by |
    // Whether list->OnChange must still be assigned after the empty value is set.
    bool eventAssigned;
};

class EventUnsetModeTest : public EventBindingTest, public ::testing::WithParamInterface<UnsetCase> {};

// A is bound and then replaced by B before the empty value is set, so each mode shows its outcome:
// nothing runs, the host runs, or A comes back.
TEST_P(EventUnsetModeTest, EmptyValueUnbindsByTheMode)
{
    SetHostHandler();
    scripter->SetEventUnsetMode(GetParam().mode);
    const QString shown =
        RunWithRoutines(QStringLiteral("SL.OnChange := 'A'; SL.OnChange := 'B'; SL.OnChange := ''; SL.Add('x');"));
    EXPECT_EQ(shown, QString::fromLatin1(GetParam().messages));
    EXPECT_EQ(list->OnChange.IsAssigned(), GetParam().eventAssigned);
}

// euReplaceNil runs nothing but leaves the event assigned. euOriginalEvent runs the host handler.
// euClearEvent leaves the event unassigned. euPreviousEvent runs A, the binding B replaced.
INSTANTIATE_TEST_SUITE_P(Modes, EventUnsetModeTest,
                         ::testing::Values(UnsetCase{euReplaceNil, "", true}, UnsetCase{euOriginalEvent, "host\n", true},
                                           UnsetCase{euClearEvent, "", false},
                                           UnsetCase{euPreviousEvent, "A\n", true}));

TEST_F(EventBindingTest, OriginalEventModeBringsBackTheHandlerFromBeforeAnyBinding)
{
    SetHostHandler();
    scripter->SetEventUnsetMode(euOriginalEvent);
    // Null unbinds in the same way as ''. After two stacked or replaced bindings, this mode brings
    // back the host handler and leaves no dispatchers.
    RunWithRoutines(QStringLiteral("SL.OnChange := 'A'; SL.OnChange := 'B'; SL.OnChange := Null;"));
    EXPECT_TRUE(TMethod(list->OnChange) == TMethod(hostHandler));
    EXPECT_EQ(scripter->EventBroker().Dispatchers().Count(), 0);
}

// --- Values of any kind ---

struct ValueCase {
    const char* value;  // Pascal expression assigned to the event
    const char* routine; // the routine it binds; nullptr when it unbinds
};

class EventValueTest : public EventBindingTest, public ::testing::WithParamInterface<ValueCase> {};

// In euOriginalEvent mode, a value that unbinds restores the host handler with no dispatcher left;
// any other value binds one dispatcher whose routine name is taken from the value.
TEST_P(EventValueTest, BindsOrUnbindsByTheValue)
{
    SetHostHandler();
    scripter->SetEventUnsetMode(euOriginalEvent);
    RunWithRoutines(QStringLiteral("SL.OnChange := %1;").arg(QString::fromLatin1(GetParam().value)));
    if (GetParam().routine) {
        ASSERT_EQ(scripter->EventBroker().Dispatchers().Count(), 1);
        EXPECT_EQ(scripter->EventBroker().Dispatchers().Dispatcher(0)->RoutineName(),
                  QString::fromLatin1(GetParam().routine));
    } else {
        EXPECT_EQ(scripter->EventBroker().Dispatchers().Count(), 0);
        EXPECT_TRUE(TMethod(list->OnChange) == TMethod(hostHandler));
    }
}

// '', 0, Null, Unassigned, a variant array and False all unbind. Numbers bind by their text, so 12
// gives "12" and 2.5 gives "2.5". In each bracket case the whole text, brackets included, is kept
// as the routine name.
INSTANTIATE_TEST_SUITE_P(
    Values, EventValueTest,
    ::testing::Values(ValueCase{"''", nullptr}, ValueCase{"0", nullptr}, ValueCase{"Null", nullptr},
                      ValueCase{"Unassigned", nullptr}, ValueCase{"VarArrayOf([1, 2])", nullptr},
                      ValueCase{"False", nullptr}, ValueCase{"12", "12"}, ValueCase{"'['", "["},
                      ValueCase{"'[x]y'", "[x]y"}, ValueCase{"'[99999999999]y'", "[99999999999]y"},
                      ValueCase{"'[]y'", "[]y"}, ValueCase{"2.5", "2.5"}));

TEST_F(EventBindingTest, AMegabyteOfTextBindsAndFailsOnlyWhenFired)
{
    // Doubling 'x' twenty times gives 2^20 = 1048576 characters. Reading the event back adds the
    // key prefix of Key(QString()). Binding works, and only SL.Add fails, because no routine has
    // that name.
    const QString shown = Run(QStringLiteral("var S: string; I: Integer;\nbegin\n  S := 'x';\n"
                                             "  for I := 1 to 20 do S := S + S;\n"
                                             "  SL.OnChange := S; ShowMessage(IntToStr(Length(SL.OnChange)));\n"
                                             "  SL.Add('x');\nend.\n"));
    EXPECT_TRUE(shown.startsWith(QString::number(1048576 + Key(QString()).size())
                                 + QStringLiteral("\nEluScripterRuntime: RUNTIME ERROR\nSubroutine 'xxxx")))
        << shown.left(200).toStdString();
}

TEST_F(EventBindingTest, KeyReadFromAnotherEventBindsThatScriptsRoutine)
{
    // The key read from SL names routine A of this script, so SL2 fires A; the output is the key,
    // then A.
    EXPECT_EQ(RunWithRoutines(QStringLiteral("SL.OnChange := 'A'; SL2.OnChange := SL.OnChange; "
                                             "ShowMessage(SL2.OnChange); SL2.Add('x');")),
              Key(QStringLiteral("A")) + QStringLiteral("\nA\n"));
}

TEST_F(EventBindingTest, RoutinesGetTheLeadingArgumentsTheyDeclare)
{
    // NoArgs declares no parameters and is still called. Many gets the sender as its first
    // argument (non-zero, giving 1), and its extra parameter is Null (also 1).
    EXPECT_EQ(Run(QStringLiteral("procedure NoArgs;\nbegin\n  ShowMessage('none');\nend;\n"
                                 "procedure Many(Sender, Extra: Variant);\nbegin\n"
                                 "  ShowMessage(IntToStr(Ord(Sender <> 0)) + ' ' + IntToStr(Ord(VarIsNull(Extra))));\nend;\n"
                                 "begin\n  SL.OnChange := 'NoArgs'; SL.Add('x');\n"
                                 "  SL.OnChange := 'Many'; SL.Add('y');\nend.\n")),
              QStringLiteral("none\n1 1\n"));
}

TEST_F(EventBindingTest, VarArgumentChangesReachTheHostAndTheAfterHandler)
{
    int seenByAfter = 0;
    // The host handler is set before the script binds Twice on top, so Twice runs first and this
    // handler runs after it.
    source->SetOnCount(TCountEvent([&](TObject*, int& value) { seenByAfter = value; }));
    scripter->SetEventSetMode(esAddEventOnTop);
    Run(QStringLiteral("procedure Twice(Sender: TObject; var Value: Integer);\nbegin\n  Value := Value * 2;\nend;\n"
                       "begin\n  Source.OnCount := 'Twice';\nend.\n"));
    // 21 doubled by Twice comes back as 42 through the reference, both to Count's caller and to
    // the host handler.
    EXPECT_EQ(source->Count(21), 42);
    EXPECT_EQ(seenByAfter, 42);
}

TEST_F(EventBindingTest, StackingIsCapped)
{
    scripter->SetEventSetMode(esAddEventOnTop);
    // The loop has no exit of its own; it ends at the runtime error raised when the chain is full.
    const QString shown = RunWithRoutines(QStringLiteral("while True do SL.OnChange := 'A';"));
    EXPECT_TRUE(shown.contains(QStringLiteral("Too many routines bound to event 'OnChange': at most 10000 can be stacked")))
        << shown.toStdString();
    EXPECT_EQ(shown.count(QStringLiteral("Too many routines")), 1);
    // The chain stops at MaxChainLength dispatchers, and the error is reported once.
    EXPECT_EQ(scripter->EventBroker().Dispatchers().Count(), TluScripterEventBroker::MaxChainLength);
}

// --- Failures ---

TEST(EventAdapterDefinition, RefusesBrokenArguments)
{
    const QString type = QStringLiteral("Invalid procedure type information on DefineEventAdapter");
    const QString cls = QStringLiteral("Invalid class reference on DefineEventAdapter");
    const QString code = QStringLiteral("Invalid method pointer on DefineEventAdapter");
    // ErrorOf runs the lambda and returns the error text. VariantEventCode<T> supplies handler
    // code for event type T.
    const TMethodCode* notify = VariantEventCode<TNotifyEvent>();
    const TTypeInfo* notifyType = TNotifyEvent::EventTypeInfo();
    // A null type or a non-event type such as Integer gives the type message.
    EXPECT_EQ(ErrorOf([&] { DefineEventAdapter(nullptr, TTestDispatcher::StaticClass(), notify); }), type);
    EXPECT_EQ(ErrorOf([&] { DefineEventAdapter(TypeInfoInteger(), TTestDispatcher::StaticClass(), notify); }), type);
    // A null class, or the string list class in place of the dispatcher class, gives the class
    // message.
    EXPECT_EQ(ErrorOf([&] { DefineEventAdapter(notifyType, nullptr, notify); }), cls);
    EXPECT_EQ(ErrorOf([&] { DefineEventAdapter(notifyType, TStringList::StaticClass(), notify); }), cls);
    // Null code, or code made for TCountEvent's signature, gives the code message.
    EXPECT_EQ(ErrorOf([&] { DefineEventAdapter(notifyType, TTestDispatcher::StaticClass(), nullptr); }), code);
    // A handler of another signature than the type's.
    EXPECT_EQ(ErrorOf([&] {
                  DefineEventAdapter(notifyType, TTestDispatcher::StaticClass(), VariantEventCode<TCountEvent>());
              }),
              code);
}

TEST_F(EventBindingTest, BindingFailuresReachTheScriptOnce)
{
    // OnOdd's type has no adapter, so the binding fails. The error text names the property and its
    // type.
    const QString shown = RunWithRoutines(QStringLiteral("Source.OnOdd := 'A';"));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("EluScripterRuntime: RUNTIME ERROR\nEvent adapter not defined for "
                                                "'OnOdd' property (TUnadaptedEvent) when evaluating")))
        << shown.toStdString();
    EXPECT_EQ(shown.count(QStringLiteral("Event adapter not defined")), 1);
    TluScripterEventBroker& broker = scripter->EventBroker();
    // A null instance, an empty name and an unpublished name are each refused before any binding
    // is made.
    EXPECT_EQ(ErrorOf([&] { broker.SetEvent(nullptr, QStringLiteral("OnPing"), nullptr, epReplaceCall, nullptr, {}); }),
              QStringLiteral("Cannot set event without an instance and a published property name"));
    EXPECT_EQ(ErrorOf([&] { broker.SetEvent(source, QString(), nullptr, epReplaceCall, nullptr, {}); }),
              QStringLiteral("Cannot set event without an instance and a published property name"));
    EXPECT_EQ(ErrorOf([&] { broker.SetEvent(source, QStringLiteral("OnNothing"), nullptr, epReplaceCall, nullptr, {}); }),
              QStringLiteral("Invalid property (event) information or property is not published"));
}

TEST_F(EventBindingTest, AnUnknownScriptIdNamesNoRoutine)
{
    // No script has id 999999999, so the key names no routine; the error shows the key unchanged.
    EXPECT_EQ(ErrorOf([&] { scripter->ExecuteRoutine(QStringLiteral("[999999999]A"), nullptr, 0); }),
              QStringLiteral("RUNTIME ERROR\nSubroutine '[999999999]A' does not exist in script"));
}

TEST_F(EventBindingTest, AnErrorInARoutineFiredFromAHostCallReachesTheScriptOnce)
{
    const QString shown = Run(QStringLiteral("procedure Changed(Sender: TObject);\nbegin\n  Sender := 1 div 0;\nend;\n"
                                             "begin\n  SL.OnChange := 'Changed';\n  SL.Add('x');\nend.\n"));
    EXPECT_EQ(shown.count(QStringLiteral("RUNTIME ERROR")), 1) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Source position: 3,"))) << shown.toStdString();
}

// --- Life of the bindings ---

TEST_F(EventBindingTest, ScriptSetEventHonoursTheSettingVeto)
{
    // The script is run first so that routine Ping exists before the broker binds it directly.
    Run(QStringLiteral("procedure Ping(Sender: TObject);\nbegin\n  ShowMessage('ping');\nend;\nbegin\nend.\n"));
    TluScripterEventBroker& broker = scripter->EventBroker();
    int set = 0;
    broker.OnSetEvent = TSetEventProc([&](TluEventDispatcher*) { ++set; });
    broker.OnSettingEvent = TSettingEventProc([](TObject*, TObject*, const QString&, const QString& routine,
                                                 TluCustomScripter*, TluEventPlacement, bool& proceed) {
        // The veto refuses only the routine "Refused". A refused SetEvent returns nullptr, and
        // OnSetEvent counts only the accepted binding, so set ends at 1.
        proceed = routine != QStringLiteral("Refused");
    });
    EXPECT_EQ(broker.SetEvent(source, QStringLiteral("OnPing"), nullptr, epReplaceCall, scripter.get(),
                              QStringLiteral("Refused")),
              nullptr);
    EXPECT_NE(broker.SetEvent(source, QStringLiteral("OnPing"), nullptr, epReplaceCall, scripter.get(),
                              QStringLiteral("Ping")),
              nullptr);
    EXPECT_EQ(set, 1);
    source->Ping();
    EXPECT_EQ(ui->messages, QStringList{QStringLiteral("ping")});
}

TEST_F(EventBindingTest, ExecuteEventCanSkipTheWholeDispatch)
{
    SetHostHandler();
    scripter->SetEventSetMode(esAddEventOnTop);
    RunWithRoutines(QStringLiteral("SL.OnChange := 'A';"));
    // With execute set to false, neither A nor the host handler behind it runs.
    scripter->EventBroker().OnExecuteEvent = TExecuteEventProc([](TluEventDispatcher*, bool& execute) { execute = false; });
    list->Add(QStringLiteral("x"));
    EXPECT_TRUE(ui->messages.isEmpty());
}

TEST_F(EventBindingTest, FreedInstanceDropsItsDispatchersWithoutVeto)
{
    RunWithRoutines(QStringLiteral("SL.OnChange := 'A'; SL2.OnChange := 'B';"));
    int vetoes = 0;
    scripter->EventBroker().OnUnsettingEvent = TUnsetEventProc([&](TluEventDispatcher*, bool& proceed) {
        ++vetoes;
        proceed = false;
    });
    // Freeing SL removes its dispatcher, so only SL2's is left, and the unset veto is never asked.
    FreeAndNil(list);
    EXPECT_EQ(scripter->EventBroker().Dispatchers().Count(), 1);
    EXPECT_EQ(vetoes, 0);
    scripter->Clear();
    scripter.reset();
    // Fires SL2's event after the scripter is destroyed; the test only requires this call to
    // complete.
    other->Add(QStringLiteral("x"));
}

TEST_F(EventBindingTest, DestroyingTheScripterGivesBackTheHostHandler)
{
    SetHostHandler();
    scripter->SetEventSetMode(esAddEventOnTop);
    RunWithRoutines(QStringLiteral("SL.OnChange := 'A'; SL.OnChange := 'B';"));
    // The veto refuses every unset, yet destroying the scripter still restores the host handler,
    // and only "host" is shown when the list changes.
    scripter->EventBroker().OnUnsettingEvent = TUnsetEventProc([](TluEventDispatcher*, bool& proceed) { proceed = false; });
    scripter.reset();
    EXPECT_TRUE(TMethod(list->OnChange) == TMethod(hostHandler));
    list->Add(QStringLiteral("x"));
    EXPECT_EQ(ui->messages, QStringList{QStringLiteral("host")});
}

TEST_F(EventBindingTest, ClearingTheScriptUnbindsItsRoutines)
{
    SetHostHandler();
    scripter->SetEventSetMode(esAddEventOnTop);
    RunWithRoutines(QStringLiteral("SL.OnChange := 'A';"));
    // Clearing the script restores the host handler and leaves no dispatchers.
    scripter->Clear();
    EXPECT_TRUE(TMethod(list->OnChange) == TMethod(hostHandler));
    EXPECT_EQ(scripter->EventBroker().Dispatchers().Count(), 0);
}

TEST_F(EventBindingTest, ACompileKeepsBindingsWhoseRoutineStays)
{
    RunWithRoutines(QStringLiteral("SL.OnChange := 'A'; SL2.OnChange := 'B';"));
    // Compiling the unchanged source keeps both bindings.
    scripter->DefaultScript()->Compile();
    EXPECT_EQ(scripter->EventBroker().Dispatchers().Count(), 2);
    // A compile of a source without B drops the binding to B.
    scripter->DefaultScript()->SetSourceText(
        QStringLiteral("procedure A(Sender: TObject);\nbegin\n  ShowMessage('A2');\nend;\nbegin\nend.\n"));
    EXPECT_EQ(scripter->EventBroker().Dispatchers().Count(), 0);
}

TEST_F(EventBindingTest, RoutineUnbindingItsOwnEventRunsToTheEnd)
{
    SetHostHandler();
    scripter->SetEventSetMode(esAddEventOnTop);
    scripter->SetEventUnsetMode(euOriginalEvent);
    // Once unbinds its own event and still runs to the end. In euOriginalEvent mode the host
    // handler is restored, so the first Add shows once and host, and the second shows only host.
    EXPECT_EQ(Run(QStringLiteral("procedure Once(Sender: TObject);\nbegin\n  SL.OnChange := '';\n"
                                 "  ShowMessage('once');\nend;\n"
                                 "begin\n  SL.OnChange := 'Once'; SL.Add('x'); SL.Add('y');\nend.\n")),
              QStringLiteral("once\nhost\nhost\n"));
    EXPECT_EQ(scripter->EventBroker().Dispatchers().Count(), 0);
}

TEST_F(EventBindingTest, RoutineFreeingItsSenderSkipsTheAfterHandler)
{
    int after = 0;
    // Set before the script binds Gone on top, so this handler would run after Gone.
    source->SetOnPing(TNotifyEvent([&](TObject*) { ++after; }));
    scripter->SetEventSetMode(esAddEventOnTop);
    Run(QStringLiteral("procedure Gone(Sender: TObject);\nbegin\n  Sender.Free;\nend;\n"
                       "begin\n  Source.OnPing := 'Gone';\nend.\n"));
    // The pointer is nulled before the source is freed inside Ping, so TearDown does not free it
    // again.
    TEventSource* doomed = std::exchange(source, nullptr);
    doomed->Ping();
    // Because Gone freed the sender, the later handler is skipped and its dispatcher is gone.
    EXPECT_EQ(after, 0);
    EXPECT_EQ(scripter->EventBroker().Dispatchers().Count(), 0);
}

} // namespace velmora::test
