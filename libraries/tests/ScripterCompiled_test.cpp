// The scripter and compiled code: the default script saved to and loaded
// from files, compiled units on the unit search (used again by a second
// `uses`, circles refused), and the nesting bound counting loads.
#include "LibrariesTestSupport.h"

#include "engine/VirtualMachine.h"
#include "host/rtl/Stream.h"

#include <QTemporaryDir>

namespace velmora::test {
namespace {

class ScripterCompiledTest : public ScripterTest {
protected:
    void SetUp() override
    {
        ScripterTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        UseFolder(*scripter);
    }
    void UseFolder(TluCustomScripter& s, const QString& folder = QString())
    {
        s.LibOptions().SearchPath().Clear();
        s.LibOptions().SearchPath().Add(folder.isEmpty() ? dir.path() : folder);
        s.LibOptions().SourceFileExt = QStringLiteral(".psc");
        s.LibOptions().CompiledFileExt = QStringLiteral(".vlx");
        s.LibOptions().UseScriptFiles = true;
    }
    QString Path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    // Compiles a unit's source in a scripter of its own, with the units of
    // the folder, and writes its compiled code to the test's folder.
    void CompileUnit(const char* name, const QString& source, const QString& folder = QString())
    {
        // A separate scripter compiles the unit, so the fixture's scripter keeps no trace of it.
        // The folder argument only changes where that compile looks for units; the .vlx always
        // goes into the test's folder.
        TluScripter compiler(nullptr);
        UseFolder(compiler, folder);
        compiler.DefaultScript()->SetUnitName(QLatin1String(name));
        compiler.SetSourceText(source);
        compiler.Compile();
        compiler.SaveCodeToFile(Path(name) + QStringLiteral(".vlx"));
    }

    QTemporaryDir dir;
};

TEST_F(ScripterCompiledTest, DefaultScriptSavedToAFileRunsInAFreshScripter)
{
    EXPECT_EQ(Run(QStringLiteral("var i: Integer;\nbegin\n  for i := 1 to 3 do\n    ShowMessage(IntToStr(i * i));\nend.\n")),
              QStringLiteral("1\n4\n9\n"));
    scripter->SaveCodeToFile(Path("squares.vlx"));

    // A new scripter holds only what the file gives back. An empty SourceCode shows that nothing
    // came from source.
    scripter = std::make_unique<TluScripter>(nullptr);
    scripter->LoadCodeFromFile(Path("squares.vlx"));
    EXPECT_TRUE(scripter->Compiled());
    EXPECT_TRUE(scripter->SourceCode().isEmpty());
    EXPECT_EQ(RunDefault(), QStringLiteral("1\n4\n9\n"));

    // Saving the loaded code again must give exactly the bytes of the file.
    TMemoryStream again;
    scripter->SaveCodeToStream(again);
    TMemoryStream file;
    file.LoadFromFile(Path("squares.vlx"));
    EXPECT_EQ(again.Bytes(), file.Bytes());
}

TEST_F(ScripterCompiledTest, ASecondUsesReusesTheLoadedUnit)
{
    CompileUnit("Counter", QStringLiteral("var Hits: Integer;\nfunction Hit: Integer;\nbegin\n  Hits := Hits + 1;\n"
                                          "  Result := Hits;\nend;\n"));
    WriteFile(Path("Other.psc"), QStringLiteral("uses Counter;\nfunction Twice: Integer;\nbegin\n  Hit;\n"
                                               "  Result := Hit;\nend;\n"));
    // Hits is set to 0, Hit makes it 1, then Twice calls Hit twice, giving 2 and 3. An output of 3
    // shows that Other's own uses Counter reached the same loaded unit and did not load a second
    // copy.
    EXPECT_EQ(Run(QStringLiteral("uses Counter, Other;\nbegin\n  Counter.Hits := 0;\n  Hit;\n  ShowMessage(IntToStr(Twice));\nend.\n")),
              QStringLiteral("3\n"));
    // Counter and Other were loaded from files; Counter comes first, from its .vlx, with no
    // source.
    ASSERT_EQ(scripter->FileLoadedScripts().size(), 2u);
    EXPECT_EQ(scripter->ScriptFileName(scripter->FileLoadedScripts()[0]), Path("Counter.vlx"));
    EXPECT_TRUE(scripter->FileLoadedScripts()[0]->CodeWithoutSource());
}

TEST_F(ScripterCompiledTest, CircularCompiledUnitsAreRefused)
{
    // A.vlx uses B, B.vlx uses A: each compiled beside a plain version of the other.
    WriteFile(Path("forA/B.psc"), QStringLiteral("procedure FromB;\nbegin\nend;\n"));
    // Each unit compiles against a plain version of the other in its own folder. Only the compiled
    // A and B in the test folder then use each other.
    CompileUnit("A", QStringLiteral("uses B;\nprocedure FromA;\nbegin\n  FromB;\nend;\n"), Path("forA"));
    WriteFile(Path("forB/A.psc"), QStringLiteral("procedure FromA;\nbegin\nend;\n"));
    CompileUnit("B", QStringLiteral("uses A;\nprocedure FromB;\nbegin\n  FromA;\nend;\n"), Path("forB"));

    const QString result = Run(QStringLiteral("uses A;\nbegin\n  FromA;\nend.\n"));
    EXPECT_TRUE(result.contains(QStringLiteral("Circular reference for unit A."))) << result.toStdString();
}

TEST_F(ScripterCompiledTest, LoadsCountTowardsTheNestingBound)
{
    WriteFile(Path("Leaf.psc"), QStringLiteral("procedure Leaf;\nbegin\nend;\n"));
    // Middle is compiled while Leaf.psc exists. Leaf is then compiled too, so both loads come from
    // .vlx files.
    CompileUnit("Middle", QStringLiteral("uses Leaf;\nprocedure Middle;\nbegin\n  Leaf;\nend;\n"));
    CompileUnit("Leaf", QStringLiteral("procedure Leaf;\nbegin\nend;\n"));
    // A bound of 1 is exceeded by Middle loading Leaf; 2 allows it.
    scripter->SetMaxNestedUnits(1);
    const QString result = Run(QStringLiteral("uses Middle;\nbegin\n  Middle;\nend.\n"));
    EXPECT_TRUE(result.contains(QStringLiteral("Units nested too deeply"))) << result.toStdString();
    scripter->SetMaxNestedUnits(2);
    EXPECT_EQ(Run(QStringLiteral("uses Middle;\nbegin\n  Middle;\n  ShowMessage('ok');\nend.\n")), QStringLiteral("ok\n"));
}

} // namespace
} // namespace velmora::test
