// The scripter component: unit resolution (libraries, loaded scripts, unit
// files), script-based libraries, error reporting with unit prefixes and the
// error events, the forwarding operations and the library list.
#include "LibrariesTestSupport.h"
#include "TestLibraries.h"

#include "engine/VirtualMachine.h"
#include "languages/BasicScript.h"
#include "languages/PascalScript.h"
#include "languages/ScripterScriptLibrary.h"
#include "libraries/SystemLibrary.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace velmora::test {
namespace {

// Fixture for the scripter tests: on top of the base fixture it registers the test libraries and
// clears TProbeLibrary::Action on both sides of every test.
class UnitTest : public ScripterTest {
protected:
    void SetUp() override
    {
        ScripterTest::SetUp();
        // Runs before every test; the LibraryNames test shows that registering a class already in
        // the list leaves the list size unchanged, so repeating this call adds no entries for it.
        RegisterTestLibraries();
        // Action is set by tests to lambdas capturing locals by reference, so it must start empty;
        // otherwise a Poke in one test could call a lambda from another.
        TProbeLibrary::Action = nullptr;
    }
    void TearDown() override
    {
        // Cleared again before the base teardown so no lambda outlives the locals it captured.
        TProbeLibrary::Action = nullptr;
        ScripterTest::TearDown();
    }
};

// --- Construction and the library list ---

TEST_F(UnitTest, EveryScripterLoadsTheSystemLibraryAndNothingExplicit)
{
    // A fresh scripter has the system library in front, named "Internal", and neither test library
    // is loaded until a script names it.
    ASSERT_FALSE(scripter->Libraries().empty());
    EXPECT_TRUE(scripter->Libraries().front()->Is<TluSystemLibrary>());
    EXPECT_EQ(scripter->Libraries().front()->LibraryName(), QStringLiteral("Internal"));
    EXPECT_EQ(scripter->FindLibrary(TGreeterLibrary::StaticClass()), nullptr);
    EXPECT_EQ(scripter->FindLibrary(TProbeLibrary::StaticClass()), nullptr);
    // UpperCase is reached both through the "Internal" name and unqualified, giving "A" + "B" =
    // "AB", so the system library acts as a named and a default instance at once.
    EXPECT_EQ(Run(QStringLiteral("begin\n  ShowMessage(Internal.UpperCase('a') + UpperCase('b'));\nend.\n")),
              QStringLiteral("AB\n"));
}

// The default rule drops a leading T whatever its case ("tfoo" gives "foo") and leaves other names
// as they are; LibraryNameOf gives "Probe" for TProbeLibrary, which the rule would not produce, so
// a registered name comes before the rule.
TEST(LibraryNames, DefaultRuleAndRegisteredNames)
{
    RegisterTestLibraries();
    EXPECT_EQ(DefaultLibraryName(QStringLiteral("TMathLibrary")), QStringLiteral("MathLibrary"));
    EXPECT_EQ(DefaultLibraryName(QStringLiteral("tfoo")), QStringLiteral("foo"));
    EXPECT_EQ(DefaultLibraryName(QStringLiteral("Xyz")), QStringLiteral("Xyz"));
    EXPECT_EQ(TluScripterLibrary::LibraryNameOf(TGreeterLibrary::StaticClass()), QStringLiteral("GreeterLibrary"));
    EXPECT_EQ(TluScripterLibrary::LibraryNameOf(TProbeLibrary::StaticClass()), QStringLiteral("Probe"));
    // Registering a class twice keeps its first entry.
    const size_t count = LibraryList().size();
    RegisterScripterLibrary<TGreeterLibrary>(false);
    EXPECT_EQ(LibraryList().size(), count);
}

// With `imports`, only the qualified call compiles; the unqualified Greet is a compile error.
TEST_F(UnitTest, ImportsReachesALibraryOnlyThroughItsName)
{
    EXPECT_EQ(Run(QStringLiteral("imports GreeterLibrary;\nbegin\n  ShowMessage(GreeterLibrary.Greet('Ann'));\nend.\n")),
              QStringLiteral("Hello, Ann\n"));
    // The library instance stays loaded after the run, so the next scripts reuse it.
    ASSERT_NE(scripter->FindLibrary(TGreeterLibrary::StaticClass()), nullptr);
    const QString unqualified = Run(QStringLiteral("imports GreeterLibrary;\nbegin\n  ShowMessage(Greet('Ann'));\nend.\n"));
    EXPECT_TRUE(unqualified.startsWith(QStringLiteral("EluCompileError: "))) << unqualified.toStdString();
    // `uses` afterwards makes the loaded instance a default instance.
    EXPECT_EQ(Run(QStringLiteral("uses GreeterLibrary;\nbegin\n  ShowMessage(Greet('Bo')); ShowMessage(Count);\nend.\n")),
              QStringLiteral("Hello, Bo\n2\n"));
}

// Removing a library finalizes it once, drops it from the library list and from the registry's
// objects, and breaks code compiled against it at run time rather than at compile time.
TEST_F(UnitTest, RemovedLibraryIsNoLongerReachable)
{
    ASSERT_EQ(Run(QStringLiteral("uses GreeterLibrary;\nbegin\n  ShowMessage(Greet('x'));\nend.\n")),
              QStringLiteral("Hello, x\n"));
    TluScripterLibrary* greeter = scripter->FindLibrary(TGreeterLibrary::StaticClass());
    // finalized is read before the removal so the check counts exactly one finalization caused by
    // RemoveLibrary.
    const int finalizedBefore = TGreeterLibrary::finalized;
    scripter->RemoveLibrary(greeter);
    EXPECT_EQ(TGreeterLibrary::finalized, finalizedBefore + 1);
    EXPECT_EQ(scripter->FindLibrary(TGreeterLibrary::StaticClass()), nullptr);
    // IndexOf returns -1 once the name is unregistered from the registry's object list.
    EXPECT_EQ(scripter->Registry().Objects().IndexOf(QStringLiteral("GreeterLibrary")), -1);
    // Code compiled against the library fails cleanly instead of reaching a freed object.
    const QString result = RunDefault();
    EXPECT_TRUE(result.startsWith(QStringLiteral("EluScripterRuntime: RUNTIME ERROR\nInvalid object reference")))
        << result.toStdString();
    // Compiled again, the name loads a new instance.
    EXPECT_EQ(Run(QStringLiteral("uses GreeterLibrary;\nbegin\n  ShowMessage(GreeterLibrary.Count);\nend.\n")),
              QStringLiteral("0\n"));
}

// An unknown library name fails the compile with an INTERNAL ERROR; in "uses Nowhere;" the name
// fills columns 6 to 12, so the reported position 1,13 is the semicolon.
TEST_F(UnitTest, UnknownLibraryIsAnInternalErrorReportedAsCompileError)
{
    EXPECT_EQ(Run(QStringLiteral("uses Nowhere;\nbegin\nend.\n")),
              QStringLiteral("EluCompileError: INTERNAL ERROR\nLibrary 'Nowhere' not found.\nSource position: 1,13"));
    // Called directly with one flag set, GetLibrary raises the same text without the period and
    // position the compiler adds.
    EXPECT_EQ(ErrorOf([&] { scripter->GetLibrary(QStringLiteral("Nowhere"), true); }),
              QStringLiteral("INTERNAL ERROR\nLibrary 'Nowhere' not found"));
    // With the third argument true, the same lookup returns null instead of raising.
    EXPECT_EQ(scripter->GetLibrary(QStringLiteral("Nowhere"), true, true), nullptr);
}

// --- Units in loaded scripts ---

TEST_F(UnitTest, UsesResolvesALoadedScriptByItsUnitName)
{
    // The unit is added as "FOO" but found by "uses Foo" and "foo", so unit names match regardless
    // of case; the calls give 21 * 2 = 42 and 2 * 2 = 4.
    AddUnit(QStringLiteral("FOO"), QStringLiteral("function Twice(X: Integer): Integer;\nbegin\n  Result := X * 2;\nend;\n"));
    EXPECT_EQ(Run(QStringLiteral("uses Foo;\nbegin\n  ShowMessage(Twice(21)); ShowMessage(Foo.Twice(2));\nend.\n")),
              QStringLiteral("42\n4\n"));
    // Run compiles the default script, which is a Pascal script here, so the cast gives access to
    // its list of used units.
    auto* main = dynamic_cast<TluPascalScript*>(scripter->DefaultScript());
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->UsedUnits().size(), 1u);
    EXPECT_TRUE(main->UsedUnits()[0].ScriptBased);
    ASSERT_NE(scripter->GetLibrary(QStringLiteral("foo"), true), nullptr);
    // The generated library class name carries the unit name as it was added ("FOO"), not as the
    // script spelled it.
    EXPECT_EQ(scripter->GetLibrary(QStringLiteral("foo"), true)->ClassName(), QStringLiteral("TluScriptBasedLibraryFOO"));
}

// Unit routines keep var parameters, and a unit's global is reachable as a property: Total set to
// 10, one Swap adds 1 for 11, which Report shows, and Total + 1 shows 12.
TEST_F(UnitTest, UnitRoutinesTakeVarArgumentsAndGlobalsAreProperties)
{
    AddUnit(QStringLiteral("Utils"), QStringLiteral("var Total: Integer;\n"
                                                    "procedure Swap(var A, B: Variant);\nvar T: Variant;\n"
                                                    "begin\n  T := A; A := B; B := T; Total := Total + 1;\nend;\n"
                                                    "procedure Report;\nbegin\n  ShowMessage('total ' + IntToStr(Total));\nend;\n"));
    EXPECT_EQ(Run(QStringLiteral("uses Utils;\nvar X, Y: Variant;\nbegin\n  Utils.Total := 10;\n"
                                 "  X := 'left'; Y := 'right'; Swap(X, Y); ShowMessage(X + ' ' + Y);\n"
                                 "  Report; ShowMessage(Total + 1);\nend.\n")),
              QStringLiteral("right left\ntotal 11\n12\n"));
}

// Main uses A, A uses B, and B uses A while A is still being compiled, so B reports the cycle; in
// "uses A;" the semicolon after A is column 7.
TEST_F(UnitTest, CircularUnitsAreRefused)
{
    AddUnit(QStringLiteral("A"), QStringLiteral("uses B;\nprocedure InA;\nbegin\nend;\n"));
    AddUnit(QStringLiteral("B"), QStringLiteral("uses A;\nprocedure InB;\nbegin\nend;\n"));
    const QString result = Run(QStringLiteral("uses A;\nbegin\nend.\n"));
    EXPECT_EQ(result,
              QStringLiteral("EluCompileError: Unit B: INTERNAL ERROR\nCircular reference for unit A..\nSource position: 1,7"));
}

// A unit naming itself is refused like any cycle; "uses Self1;" puts the semicolon at column 11.
TEST_F(UnitTest, AUnitUsingItselfIsCircular)
{
    TluScript& unit = AddUnit(QStringLiteral("Self1"), QStringLiteral("uses Self1;\nbegin\nend.\n"));
    EXPECT_EQ(ErrorOf([&] { unit.Compile(); }),
              QStringLiteral("Unit Self1: INTERNAL ERROR\nCircular reference for unit Self1..\nSource position: 1,11"));
}

// A unit with a form directive is refused with a RUNTIME ERROR carrying the "File library" prefix,
// which the run still reports as a compile error.
TEST_F(UnitTest, UnitsThatDeclareAFormAreRefusedUntilScriptFormsExist)
{
    AddUnit(QStringLiteral("MainForm"), QStringLiteral("{$FORM TMainForm, MainForm.sfm}\nprocedure Show1;\nbegin\nend;\n"));
    const QString result = Run(QStringLiteral("uses MainForm;\nbegin\nend.\n"));
    EXPECT_TRUE(result.startsWith(QStringLiteral("EluCompileError: RUNTIME ERROR\nFile library MainForm: Units that "
                                                 "declare a form are not supported yet.")))
        << result.toStdString();
}

// U0 uses U1, U1 uses U2, U2 uses U3, and Fi returns i; with a limit of 3, U2 fails when starting
// U3 because U0, U1 and U2 are already compiling, so the main script is not counted.
TEST_F(UnitTest, ChainsOfUnitsAreBounded)
{
    scripter->SetMaxNestedUnits(3);
    // Only U0 to U2 get a uses clause; U3 ends the chain so the chain is four units deep.
    for (int i = 0; i < 4; ++i)
        AddUnit(QStringLiteral("U%1").arg(i), (i < 3 ? QStringLiteral("uses U%1;\n").arg(i + 1) : QString()) +
                                                  QStringLiteral("function F%1: Integer;\nbegin\n  Result := %1;\nend;\n").arg(i));
    const QString tooDeep = Run(QStringLiteral("uses U0;\nbegin\n  ShowMessage(F0);\nend.\n"));
    EXPECT_TRUE(tooDeep.startsWith(QStringLiteral("EluCompileError: Unit U2: INTERNAL ERROR\nUnits nested too deeply: more "
                                                  "than 3 units are being compiled at once")))
        << tooDeep.toStdString();
    scripter->SetMaxNestedUnits(4);
    // With a limit of 4 the whole chain compiles, and F0 + F3 = 0 + 3 shows 3.
    EXPECT_EQ(Run(QStringLiteral("uses U0;\nbegin\n  ShowMessage(F0 + F3);\nend.\n")), QStringLiteral("3\n"));
}

// Changing a unit's source drops its library and marks the main script uncompiled; compiling the
// unit unchanged keeps its library; a further source change removes it.
TEST_F(UnitTest, RecompiledUnitRefreshesItsLibraryAndClearsTheOtherScripts)
{
    TluScript& unit = AddUnit(QStringLiteral("Calc"), QStringLiteral("function F: Integer;\nbegin\n  Result := 1;\nend;\n"));
    ASSERT_EQ(Run(QStringLiteral("uses Calc;\nbegin\n  ShowMessage(F);\nend.\n")), QStringLiteral("1\n"));
    ASSERT_TRUE(scripter->Compiled());
    unit.SetSourceText(QStringLiteral("function F: Integer;\nbegin\n  Result := 2;\nend;\n"
                                      "function G: Integer;\nbegin\n  Result := 3;\nend;\n"));
    // The unit's library went with the old code, and the main script must be compiled again.
    EXPECT_FALSE(scripter->Compiled());
    // Recompiled, the new code is used: F + G = 2 + 3 = 5.
    EXPECT_EQ(Run(QStringLiteral("uses Calc;\nbegin\n  ShowMessage(F + G);\nend.\n")), QStringLiteral("5\n"));
    // Compiled again without a change, the unit keeps its library.
    TluScripterLibrary* library = scripter->GetLibrary(QStringLiteral("Calc"), true);
    // The class is kept so the library can be looked up after the object it came from may be gone.
    const TClass unitClass = library->ClassType();
    unit.Compile();
    // Compiling the unit again without a new source keeps the same library object.
    EXPECT_EQ(scripter->FindLibrary(unitClass), library);
    EXPECT_EQ(Run(QStringLiteral("uses Calc;\nbegin\n  ShowMessage(G);\nend.\n")), QStringLiteral("3\n"));
    // A new source removes it.
    unit.SetSourceText(QStringLiteral("function H: Integer;\nbegin\n  Result := 8;\nend;\n"));
    // SetSourceText alone removes the library, before any compile.
    EXPECT_EQ(scripter->FindLibrary(unitClass), nullptr);
}

// Deleting a unit script removes exactly one library, and its name is then unknown: "uses Gone;"
// puts the semicolon at column 10.
TEST_F(UnitTest, DeletingAUnitScriptRemovesItsLibrary)
{
    TluScript& unit = AddUnit(QStringLiteral("Gone"), QStringLiteral("procedure P;\nbegin\nend;\n"));
    ASSERT_EQ(Run(QStringLiteral("uses Gone;\nbegin\n  P; ShowMessage('ok');\nend.\n")), QStringLiteral("ok\n"));
    const size_t libraries = scripter->Libraries().size();
    scripter->DeleteScript(&unit);
    EXPECT_EQ(scripter->Libraries().size(), libraries - 1);
    EXPECT_EQ(Run(QStringLiteral("uses Gone;\nbegin\nend.\n")),
              QStringLiteral("EluCompileError: INTERNAL ERROR\nLibrary 'Gone' not found.\nSource position: 1,10"));
}

// --- Error reporting ---

TEST_F(UnitTest, CompileErrorOfUnitUtilsAtRow3Col5)
{
    // The body line "    ?;" is row 3 with the question mark at column 5 after four spaces.
    TluScript& unit = AddUnit(QStringLiteral("Utils"), QStringLiteral("var x: Integer;\nbegin\n    ?;\nend.\n"));
    try {
        unit.Compile();
        FAIL() << "no compile error";
    } catch (const EluCompileError& e) {
        // The exception text carries the "Unit Utils: " prefix and joins the message and position
        // with a CR LF pair.
        EXPECT_EQ(e.Message(), QStringLiteral("Unit Utils: Syntax error.\r\nSource position: 3,5"));
    }
}

// OnCompileError gets the scripter as sender, the message without period or position, and the row
// and column; clearing show turns the error into EAbort and leaves the unit uncompiled.
TEST_F(UnitTest, CompileErrorHandlerSeesTheErrorAndCanSuppressIt)
{
    QString seen;
    int row = 0, col = 0;
    // show is a reference parameter; setting it to false suppresses the normal error report.
    scripter->OnCompileError = [&](TObject* sender, QString& message, int r, int c, bool& show) {
        EXPECT_EQ(sender, scripter.get());
        seen = message;
        row = r;
        col = c;
        show = false;
    };
    TluScript& unit = AddUnit(QStringLiteral("Utils"), QStringLiteral("var x: Integer;\nbegin\n    ?;\nend.\n"));
    EXPECT_THROW(unit.Compile(), EAbort);
    EXPECT_EQ(seen, QStringLiteral("Unit Utils: Syntax error"));
    EXPECT_EQ(row, 3);
    EXPECT_EQ(col, 5);
    EXPECT_FALSE(unit.Compiled());
}

TEST_F(UnitTest, CompileErrorHandlerCanRewriteTheMessage)
{
    // A handler that changes the message changes the reported text, while the period and position
    // (row 2, column 3 of "  ?") are still appended.
    scripter->OnCompileError = [](TObject*, QString& message, int, int, bool&) { message = QStringLiteral("Rewritten"); };
    EXPECT_EQ(Run(QStringLiteral("begin\n  ?\nend.\n")),
              QStringLiteral("EluCompileError: Rewritten.\nSource position: 2,3"));
}

// A runtime error raised inside a unit routine reaches OnRuntimeError once, with the "File library
// Utils:" prefix and row and column 0.
TEST_F(UnitTest, RuntimeErrorInAUnitCarriesItsPrefixAndIsReportedOnce)
{
    int reports = 0;
    scripter->OnRuntimeError = [&](TObject*, QString& message, int row, int col, bool&) {
        ++reports;
        EXPECT_TRUE(message.startsWith(QStringLiteral("File library Utils: Broken when evaluating"))) << message.toStdString();
        EXPECT_EQ(row, 0);
        EXPECT_EQ(col, 0);
    };
    AddUnit(QStringLiteral("Utils"), QStringLiteral("procedure Fail;\nbegin\n  Raise('Broken');\nend;\n"));
    const QString result = Run(QStringLiteral("uses Utils;\nbegin\n  ShowMessage('start');\n  Fail;\nend.\n"));
    // Output shown before the error comes first, so "start" precedes the error text.
    EXPECT_TRUE(result.startsWith(QStringLiteral("start\nEluScripterRuntime: RUNTIME ERROR\nFile library Utils: Broken "
                                                 "when evaluating instruction CallProc")))
        << result.toStdString();
    // One report, although the error passes from the unit's code into the main script.
    EXPECT_EQ(reports, 1);
}

// A runtime error in a unit routine can be caught by the calling script, where its class reads
// EluScripterRuntime, and execution continues after the except block.
TEST_F(UnitTest, RuntimeErrorOfAUnitIsCaughtByTheCaller)
{
    AddUnit(QStringLiteral("Utils"), QStringLiteral("procedure Fail;\nbegin\n  Raise('Broken');\nend;\n"));
    const QString result = Run(QStringLiteral(
        "uses Utils;\nbegin\n  try\n    Fail;\n  except\n    ShowMessage(LastExceptionClassName);\n  end;\n"
        "  ShowMessage('after');\nend.\n"));
    EXPECT_EQ(result, QStringLiteral("EluScripterRuntime\nafter\n"));
}

TEST_F(UnitTest, RuntimeErrorHandlerCanStopTheScriptSilently)
{
    // Clearing show makes Execute throw EAbort, and the scripter is no longer running afterwards.
    scripter->OnRuntimeError = [](TObject*, QString&, int, int, bool& show) { show = false; };
    scripter->SetSourceText(QStringLiteral("begin\n  Raise('quiet');\nend.\n"));
    scripter->Compile();
    EXPECT_THROW(scripter->Execute(), EAbort);
    EXPECT_FALSE(scripter->Running());
}

// ScriptFileError raises a RUNTIME ERROR with the "File library" prefix plus the unit name ahead
// of the given message.
TEST_F(UnitTest, ScriptFileErrorUsesTheLibraryPrefix)
{
    TluScript& unit = AddUnit(QStringLiteral("Forms1"), QString());
    EXPECT_EQ(ErrorOf([&] { scripter->ScriptFileError(unit, QStringLiteral("Cannot find form file \"x.sfm\".")); }),
              QStringLiteral("RUNTIME ERROR\nFile library Forms1: Cannot find form file \"x.sfm\"."));
}

// --- Unit files ---

class UnitFileTest : public UnitTest {
protected:
    // The search path is replaced by the temporary directory alone, so only files written by the
    // test can be found, and unit files are enabled with the .psc extension.
    void SetUp() override
    {
        UnitTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        TScripterLibraryOptions& options = scripter->LibOptions();
        options.SearchPath().Clear();
        options.SearchPath().Add(dir.path());
        options.SourceFileExt = QStringLiteral(".psc");
        options.UseScriptFiles = true;
    }
    QString Path(const QString& name) const { return dir.filePath(name); }

    // Created per test; QTemporaryDir removes the directory and its files when the fixture is
    // destroyed.
    QTemporaryDir dir;
};

// A unit file is loaded once on first use, recorded with its path, and named after its base name;
// 3 * 4 gives 12.
TEST_F(UnitFileTest, UsesLoadsAUnitFileOnceAndReusesIt)
{
    WriteFile(Path(QStringLiteral("Shapes.psc")), QStringLiteral("function Area(W, H: Integer): Integer;\nbegin\n"
                                                                 "  Result := W * H;\nend;\n"));
    EXPECT_EQ(Run(QStringLiteral("uses Shapes;\nbegin\n  ShowMessage(Area(3, 4));\nend.\n")), QStringLiteral("12\n"));
    ASSERT_EQ(scripter->FileLoadedScripts().size(), 1u);
    TluScript* unit = scripter->FileLoadedScripts()[0];
    EXPECT_EQ(scripter->ScriptFileName(unit), Path(QStringLiteral("Shapes.psc")));
    EXPECT_EQ(unit->UnitName(), QStringLiteral("Shapes"));

    // The second unit spells the name in upper case; the loaded file is reused, not read again.
    TluScript& second = AddUnit(QStringLiteral("Second"), QStringLiteral("uses SHAPES;\nfunction Twice: Integer;\n"
                                                                         "begin\n  Result := Area(2, 1) * 2;\nend;\n"));
    second.Compile();
    EXPECT_EQ(scripter->FileLoadedScripts().size(), 1u);
    // Three scripts: the default script, the loaded Shapes file and the added Second unit.
    EXPECT_EQ(scripter->Scripts().Count(), 3);
}

// Turning UseScriptFiles off makes an existing unit file invisible; the semicolon of "uses
// Shapes;" is column 12.
TEST_F(UnitFileTest, WithoutScriptFilesAUnitFileIsNotFound)
{
    WriteFile(Path(QStringLiteral("Shapes.psc")), QStringLiteral("procedure P;\nbegin\nend;\n"));
    scripter->LibOptions().UseScriptFiles = false;
    EXPECT_EQ(Run(QStringLiteral("uses Shapes;\nbegin\nend.\n")),
              QStringLiteral("EluCompileError: INTERNAL ERROR\nLibrary 'Shapes' not found.\nSource position: 1,12"));
}

// Errors in a unit file carry the unit name and the row and column inside that file: "  ?" is row
// 3, column 3.
TEST_F(UnitFileTest, CompileErrorInAUnitFileNamesTheUnitAndItsPosition)
{
    WriteFile(Path(QStringLiteral("Broken.psc")), QStringLiteral("procedure P;\nbegin\n  ?\nend;\n"));
    EXPECT_EQ(Run(QStringLiteral("uses Broken;\nbegin\nend.\n")),
              QStringLiteral("EluCompileError: Unit Broken: Syntax error.\nSource position: 3,3"));
}

TEST_F(UnitFileTest, UnitFileThatCannotBeReadIsReported)
{
    const QString path = Path(QStringLiteral("Locked.psc"));
    WriteFile(path, QStringLiteral("procedure P;\nbegin\nend;\n"));
    // Empty permissions make the file unreadable for ordinary users.
    QFile::setPermissions(path, QFileDevice::Permissions());
    // A process allowed to read it anyway cannot show the failure, so the test is skipped.
    if (QFile(path).open(QIODevice::ReadOnly))
        GTEST_SKIP() << "running with permissions that read any file";
    const QString result = Run(QStringLiteral("uses Locked;\nbegin\nend.\n"));
    EXPECT_TRUE(result.startsWith(QStringLiteral("EluCompileError: Cannot open file \"%1\".").arg(path)))
        << result.toStdString();
    // A file that fails to load leaves no loaded-script entry and no extra script beyond the
    // default one.
    EXPECT_TRUE(scripter->FileLoadedScripts().empty());
    EXPECT_EQ(scripter->Scripts().Count(), 1);
}

TEST_F(UnitFileTest, APipeNamedLikeAUnitIsNoUnitFile)
{
    const QString path = Path(QStringLiteral("Pipe.psc"));
    // A named pipe takes the file name of a unit; 0600 gives the owner read and write only.
    ASSERT_EQ(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
    // Reading it would block for ever; it is not found instead.
    EXPECT_EQ(scripter->FindUnitFile(QStringLiteral("Pipe")), QString());
    EXPECT_EQ(scripter->FindUnitFile(QStringLiteral("PIPE")), QString());
    EXPECT_EQ(Run(QStringLiteral("uses Pipe;\nbegin\nend.\n")),
              QStringLiteral("EluCompileError: INTERNAL ERROR\nLibrary 'Pipe' not found.\nSource position: 1,10"));
}

// With a compiled extension set and only a .vpc file present, a file without a valid signature is
// reported and not kept as a loaded script.
TEST_F(UnitFileTest, DamagedCompiledUnitFileIsReported)
{
    scripter->LibOptions().CompiledFileExt = QStringLiteral(".vpc");
    WriteFile(Path(QStringLiteral("Fast.vpc")), QStringLiteral("not really compiled code"));
    const QString result = Run(QStringLiteral("uses Fast;\nbegin\nend.\n"));
    EXPECT_TRUE(result.contains(QStringLiteral("Invalid executable file signature"))) << result.toStdString();
    EXPECT_TRUE(scripter->FileLoadedScripts().empty());
}

// --- Search path ---

struct SearchCase {
    const char* name;
    std::vector<const char*> files;   // created, relative to the temporary directory
    std::vector<const char*> entries; // search path entries; "@" stands for the temporary directory
    const char* expected;             // relative to the temporary directory; "" for none
};

class SearchPathTest : public ::testing::TestWithParam<SearchCase> {};

// Each case gets its own directory and options, and FindFile is asked for both the compiled and
// the source name of one unit.
TEST_P(SearchPathTest, FindUnitFile)
{
    const SearchCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* file : c.files)
        WriteFile(dir.filePath(QString::fromUtf8(file)), QStringLiteral("x"));
    TScripterLibraryOptions options;
    options.SearchPath().Clear();
    for (const char* entry : c.entries)
        options.SearchPath().Add(QString::fromUtf8(entry).replace(QLatin1Char('@'), dir.path()));
    options.CompiledFileExt = QStringLiteral(".vpc");
    options.SourceFileExt = QStringLiteral(".psc");
    const QString found = options.FindFile(QStringLiteral("Utils.vpc"), QStringLiteral("Utils.psc"));
    // An empty expected string stands for no match, compared against a null QString.
    const QString expected = *c.expected ? dir.filePath(QString::fromUtf8(c.expected)) : QString();
    EXPECT_EQ(found, expected);
}

const SearchCase kSearchCases[] = {
    {"CompiledWinsInOneDirectory", {"a/Utils.psc", "a/Utils.vpc"}, {"@/a"}, "a/Utils.vpc"},
    {"EarlierDirectoryWins", {"a/Utils.psc", "b/Utils.vpc"}, {"@/a", "@/b"}, "a/Utils.psc"},
    {"LaterDirectoryWhenEarlierHasNone", {"b/Utils.psc"}, {"@/a", "@/b"}, "b/Utils.psc"},
    {"CaseInsensitiveMatch", {"a/UTILS.PSC"}, {"@/a"}, "a/UTILS.PSC"},
    {"ExactNameBeforeOtherCase", {"a/utils.psc", "a/Utils.psc"}, {"@/a"}, "a/Utils.psc"},
    {"TrailingSlashAddsNone", {"a/Utils.psc"}, {"@/a/"}, "a/Utils.psc"},
    {"BackslashesAndSemicolons", {"b/Utils.psc"}, {"  @\\a ; ;@\\b  "}, "b/Utils.psc"},
    {"BlankEntriesSkipped", {"a/Utils.psc"}, {"", "   ", "@/a"}, "a/Utils.psc"},
    {"DirectoryIsNoFile", {"a/Utils.psc/x"}, {"@/a"}, ""},
    {"NothingFound", {}, {"@/a"}, ""},
};

// Each instance is named after its case so failures show which search rule broke.
INSTANTIATE_TEST_SUITE_P(Scripter, SearchPathTest, ::testing::ValuesIn(kSearchCases),
                         [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

// The defaults are the current and the application directory; macros match whatever their case,
// and $(APPDIR) expands with a trailing slash so "$(appdir)units" needs no separator.
TEST(SearchPath, DirectoryMacrosExpandWithoutRegardToCase)
{
    TScripterLibraryOptions options;
    EXPECT_EQ(options.Directories(), (QStringList{QStringLiteral("."), ApplicationDirectory()}));
    options.SearchPath().Clear();
    options.SearchPath().Add(QStringLiteral("$(appdir)units"));
    options.SearchPath().Add(QStringLiteral("$(CurDir)/lib"));
    // "$(CurDir)" expands to ".", giving "./lib".
    EXPECT_EQ(options.Directories(),
              (QStringList{QCoreApplication::applicationDirPath() + QStringLiteral("/units"), QStringLiteral("./lib")}));
    EXPECT_TRUE(ApplicationDirectory().endsWith(QLatin1Char('/')));
}

TEST(SearchPath, CurrentDirectoryEntryFindsFilesThere)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteFile(dir.filePath(QStringLiteral("Here.psc")), QStringLiteral("x"));
    const QString previous = QDir::currentPath();
    // The current directory is changed for the search and restored before the check, so later
    // tests start in the original one.
    QDir::setCurrent(dir.path());
    TScripterLibraryOptions options; // "$(CURDIR)" first
    const QString found = options.FindFile(QStringLiteral("Here"), QStringLiteral("Here.psc"));
    QDir::setCurrent(previous);
    // Canonical paths let a result built from the "." entry equal the absolute path of the file.
    EXPECT_EQ(QFileInfo(found).canonicalFilePath(), QFileInfo(dir.filePath(QStringLiteral("Here.psc"))).canonicalFilePath());
}

// FindFormFile tries the name as given before adding the form extension: only Main.sfm matches
// first, then the plain Main file wins, and an unknown name gives an empty string.
TEST_F(UnitFileTest, FindFormFileTriesTheNameThenTheFormExtension)
{
    scripter->LibOptions().FormFileExt = QStringLiteral(".sfm");
    WriteFile(Path(QStringLiteral("Main.sfm")), QStringLiteral("object"));
    EXPECT_EQ(scripter->FindFormFile(QStringLiteral("Main")), Path(QStringLiteral("Main.sfm")));
    WriteFile(Path(QStringLiteral("Main")), QStringLiteral("object"));
    EXPECT_EQ(scripter->FindFormFile(QStringLiteral("Main")), Path(QStringLiteral("Main")));
    EXPECT_EQ(scripter->FindFormFile(QStringLiteral("Other")), QString());
}

// Fresh options search $(CURDIR) then $(APPDIR) and have script files off; Assign overwrites all
// five settings.
TEST(LibOptions, AssignCopiesAllFiveSettings)
{
    TScripterLibraryOptions source;
    source.SearchPath().Clear();
    source.SearchPath().Add(QStringLiteral("/a"));
    source.SourceFileExt = QStringLiteral(".psc");
    source.CompiledFileExt = QStringLiteral(".vpc");
    source.FormFileExt = QStringLiteral(".sfm");
    source.UseScriptFiles = true;
    TScripterLibraryOptions target;
    EXPECT_EQ(target.SearchPath().ToStringList(), (QStringList{QStringLiteral("$(CURDIR)"), QStringLiteral("$(APPDIR)")}));
    EXPECT_FALSE(target.UseScriptFiles);
    target.Assign(&source);
    EXPECT_EQ(target.SearchPath().ToStringList(), QStringList{QStringLiteral("/a")});
    EXPECT_EQ(target.SourceFileExt, QStringLiteral(".psc"));
    EXPECT_EQ(target.CompiledFileExt, QStringLiteral(".vpc"));
    EXPECT_EQ(target.FormFileExt, QStringLiteral(".sfm"));
    EXPECT_TRUE(target.UseScriptFiles);
}

// --- Forwarding and state ---

TEST_F(UnitTest, ForwardingWithoutADefaultScriptIsAnInternalError)
{
    // Without a default script, every forwarding call raises the same internal error.
    scripter->DeleteScript(scripter->DefaultScript());
    ASSERT_EQ(scripter->DefaultScript(), nullptr);
    const QString expected = QStringLiteral("INTERNAL ERROR\nDefault script is not available");
    EXPECT_EQ(ErrorOf([&] { scripter->SourceCode(); }), expected);
    EXPECT_EQ(ErrorOf([&] { scripter->SetSourceText(QStringLiteral("begin end.")); }), expected);
    EXPECT_EQ(ErrorOf([&] { scripter->Compile(); }), expected);
    EXPECT_EQ(ErrorOf([&] { scripter->Execute(); }), expected);
    EXPECT_EQ(ErrorOf([&] { scripter->SetCompiled(true); }), expected);
    EXPECT_EQ(ErrorOf([&] { scripter->SetCallExecHookEvent(true); }), expected);
    EXPECT_EQ(ErrorOf([&] { scripter->Halt(); }), expected);
}

// Poke calls TProbeLibrary::Action during the run, where SetCompiled is refused; once the run has
// ended the property can be set both ways.
TEST_F(UnitTest, CompiledCannotChangeWhileTheScriptRuns)
{
    QString refused;
    bool running = false;
    TProbeLibrary::Action = [&](TluVirtualMachine&) {
        running = scripter->Running();
        refused = ErrorOf([&] { scripter->SetCompiled(false); });
    };
    EXPECT_EQ(Run(QStringLiteral("uses Probe;\nbegin\n  Poke; ShowMessage('done');\nend.\n")), QStringLiteral("done\n"));
    EXPECT_TRUE(running);
    EXPECT_EQ(refused, QStringLiteral("Cannot change compiled property while script is running."));
    EXPECT_FALSE(scripter->Running());
    scripter->SetCompiled(false);
    EXPECT_FALSE(scripter->Compiled());
    scripter->SetCompiled(true);
    EXPECT_TRUE(scripter->Compiled());
}

// The exec hook is off by default; enabled, it fires more than the 10 times the loop shows a line,
// since each iteration runs several instructions.
TEST_F(UnitTest, ExecHookFiresAfterEveryInstructionWhileEnabled)
{
    int hooks = 0;
    scripter->OnExecHook = [&](TObject* sender) {
        EXPECT_EQ(sender, scripter.get());
        ++hooks;
    };
    scripter->SetSourceText(QStringLiteral("var i: Integer;\nbegin\n  for i := 1 to 10 do ShowMessage(i);\nend.\n"));
    // Ten loop iterations show ten lines, confirming the script ran before the hook is checked.
    ASSERT_EQ(RunDefault().count(QLatin1Char('\n')), 10);
    EXPECT_EQ(hooks, 0);
    scripter->SetCallExecHookEvent(true);
    EXPECT_TRUE(scripter->CallExecHookEvent());
    RunDefault();
    EXPECT_GT(hooks, 10);
}

// Deleting the default script during its own run is refused, and the script survives; the run
// shows nothing, so the output is empty.
TEST_F(UnitTest, DeletingARunningScriptIsRefused)
{
    QString refused;
    TProbeLibrary::Action = [&](TluVirtualMachine&) {
        refused = ErrorOf([&] { scripter->DeleteScript(scripter->DefaultScript()); });
    };
    EXPECT_EQ(Run(QStringLiteral("uses Probe;\nbegin\n  Poke;\nend.\n")), QString());
    EXPECT_EQ(refused, QStringLiteral("Cannot delete script while script is running."));
    EXPECT_NE(scripter->DefaultScript(), nullptr);
}

// AddScript without a language uses the default language, and passing one does not change the
// default; the count 3 includes the default script.
TEST_F(UnitTest, ScriptsOfEitherSyntaxAreAdded)
{
    scripter->SetDefaultLanguage(slBasic);
    EXPECT_NE(dynamic_cast<TluBasicScript*>(&scripter->AddScript()), nullptr);
    EXPECT_NE(dynamic_cast<TluPascalScript*>(&scripter->AddScript(slPascal)), nullptr);
    EXPECT_EQ(scripter->DefaultLanguage(), slBasic);
    EXPECT_EQ(scripter->Scripts().Count(), 3);
}

TEST_F(UnitTest, ComponentsAreCreatedThroughTheirClassWithAnOwner)
{
    TComponent owner(nullptr);
    owner.SetName(QStringLiteral("Owner1"));
    // The owner is made visible to scripts by name through the registry's internal class.
    scripter->Registry().InternalClass().DefineObjectReference(QStringLiteral("Owner1"), &owner);
    EXPECT_EQ(Run(QStringLiteral("var C: Variant;\nbegin\n  C := TComponent.Create(Owner1);\n"
                                 "  ShowMessage(C is TComponent);\nend.\n")),
              QStringLiteral("True\n"));
    // Creating with an owner adds the new component to that owner's components.
    EXPECT_EQ(owner.ComponentCount(), 1);
}

struct HandlerNameCase {
    const char* component;
    const char* event;
    const char* expected;
};

// The handler name is the component name plus the event with a leading "On" removed regardless of
// case; "On" alone leaves only the component name.
TEST(EventHandlerName, ComponentNameAndEventWithoutOn)
{
    const HandlerNameCase cases[] = {
        {"Button1", "OnClick", "Button1Click"},
        {"Form1", "onCreate", "Form1Create"},
        {"Edit1", "Change", "Edit1Change"},
        {"List", "On", "List"},
    };
    for (const HandlerNameCase& c : cases) {
        TComponent component(nullptr);
        component.SetName(QString::fromUtf8(c.component));
        EXPECT_EQ(TluCustomScripter::EventHandlerName(&component, QString::fromUtf8(c.event)), QString::fromUtf8(c.expected));
    }
}

} // namespace
} // namespace velmora::test
