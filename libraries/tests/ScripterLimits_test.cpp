// The scripter's limits: MaxSteps and MaxMemory reach the machine of every
// script, units included, stop runaway scripts with a runtime error, and an
// out-of-memory error can be handled by the script itself.
#include "LibrariesTestSupport.h"

#include "engine/VirtualMachine.h"
#include "host/rtl/MemoryGuard.h"

#include <QTemporaryDir>

namespace velmora::test {
namespace {

// Bytes in one mebibyte: 1048576.
constexpr int64_t MiB = 1024 * 1024;

class ScripterLimitsTest : public ScripterTest {};

TEST_F(ScripterLimitsTest, LimitsAreOffByDefaultAndReachEveryScript)
{
    // A unit added before any limit is set, to show that later setters also reach scripts that
    // already exist.
    TluScript& before = AddUnit(QStringLiteral("Before"), QString());
    EXPECT_EQ(scripter->MaxSteps(), 0);
    EXPECT_EQ(scripter->MaxMemory(), 0);
    EXPECT_EQ(before.CurrentMachine().MaxSteps(), 0);
    EXPECT_EQ(before.CurrentMachine().MaxMemory(), 0);

    scripter->SetMaxSteps(5000);
    scripter->SetMaxMemory(64 * MiB);
    TluScript& after = AddUnit(QStringLiteral("After"), QString());
    for (TluScript* script : {scripter->DefaultScript(), &before, &after}) {
        EXPECT_EQ(script->CurrentMachine().MaxSteps(), 5000);
        EXPECT_EQ(script->CurrentMachine().MaxMemory(), 64 * MiB);
    }
    // A negative value, like zero, turns the limit off; the stored value reads back as 0
    // everywhere.
    scripter->SetMaxSteps(-1); // anything below 1 turns it off
    EXPECT_EQ(scripter->MaxSteps(), 0);
    EXPECT_EQ(after.CurrentMachine().MaxSteps(), 0);
}

TEST_F(ScripterLimitsTest, TheBudgetStopsEndlessLoopsInTheScriptAndInItsUnits)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The spinning loop sits in a unit loaded from a file, so the budget must also reach a
    // file-loaded unit's machine.
    WriteFile(dir.filePath(QStringLiteral("Spinner.psc")),
              QStringLiteral("procedure Spin;\nbegin\n  while True do begin end;\nend;\n"));
    TScripterLibraryOptions& options = scripter->LibOptions();
    options.SearchPath().Clear();
    options.SearchPath().Add(dir.path());
    options.SourceFileExt = QStringLiteral(".psc");
    options.UseScriptFiles = true;
    scripter->SetMaxSteps(100000);

    struct Case {
        const char* name;
        const char* source;
    };
    // None of these loops ends on its own. In the recursion case, the except branch recurses
    // again, so only the budget stops it.
    const Case cases[] = {
        {"while", "begin\n  ShowMessage('start');\n  while True do begin end;\nend."},
        {"repeat", "var I: Integer;\nbegin\n  I := 0;\n  repeat I := I + 1 until False;\nend."},
        {"recursion in a try",
         "procedure Again;\nbegin\n  try\n    Again;\n  except\n    Again;\n  end;\nend;\nbegin\n  Again;\nend."},
        {"unit loaded from a file", "uses Spinner;\nbegin\n  Spin;\nend."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString output = Run(QString::fromUtf8(c.source));
        EXPECT_TRUE(output.contains(QStringLiteral("EluScripterRuntime: RUNTIME ERROR\n")) &&
                    output.contains(QStringLiteral("Instruction budget of 100000 steps exhausted")))
            << output.toStdString();
        // The scripter must not be left marked as running after the budget error.
        EXPECT_FALSE(scripter->Running());
    }
}

TEST_F(ScripterLimitsTest, TheMemoryLimitStopsADoublingText)
{
    scripter->SetMaxMemory(32 * MiB);
    // S doubles on each pass, so its length is 2 to the power of the pass count, until the 32 MiB
    // limit stops it.
    const QString output = Run(QStringLiteral("var S: String;\nbegin\n  S := 'x';\n  while True do\n"
                                              "    S := S + S;\nend."));
    EXPECT_TRUE(output.startsWith(QStringLiteral("EluScripterRuntime: RUNTIME ERROR\n")) &&
                output.contains(QStringLiteral("Out of memory when evaluating instruction")))
        << output.left(2000).toStdString();
    // Long texts on the stack are cut in the message.
    EXPECT_LT(output.size(), 4000);
    // No memory guard may stay installed after the run ends with the error.
    EXPECT_EQ(ActiveMemoryGuard(), nullptr);
    // The same scripter runs a harmless script afterwards.
    EXPECT_EQ(Run(QStringLiteral("begin\n  ShowMessage('fine');\nend.")), QStringLiteral("fine\n"));
}

TEST_F(ScripterLimitsTest, AScriptCanHandleOutOfMemory)
{
    scripter->SetMaxMemory(32 * MiB);
    // The first handler shows the exception class and message. Length(S) > 1000000 printing True
    // shows that S kept a large value from before the failing step. The second loop must also fail
    // with the same message, which the script catches.
    const QString output = Run(QStringLiteral(
        "var S: String; A: Variant; I: Integer;\n"
        "begin\n"
        "  S := 'x';\n"
        "  try\n"
        "    while True do S := S + S;\n"
        "  except\n"
        "    ShowMessage(LastExceptionClassName + ': ' + LastExceptionMessage);\n"
        "  end;\n"
        "  ShowMessage(Length(S) > 1000000);\n"
        "  try\n"
        "    for I := 1 to 100000 do A := VarArrayCreate([0, 1000000], 12);\n"
        "  except\n"
        "    ShowMessage(LastExceptionMessage);\n"
        "  end;\n"
        "end."));
    EXPECT_EQ(output, QStringLiteral("EOutOfMemory: Out of memory\nTrue\nOut of memory\n"));
}

} // namespace
} // namespace velmora::test
