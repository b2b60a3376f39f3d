// The velmora binary run as a process: commands, exit status, standard
// output and standard error, units next to the script and in the current
// directory, bad files, and Ctrl+C on a runaway script.
#include "LibrariesTestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>

namespace velmora::test {
namespace {

const QString kBinary = QStringLiteral(VELMORA_BINARY);
const QString kSourceDir = QStringLiteral(VELMORA_SOURCE_DIR);

struct ProcessResult {
    int exitCode = -1;
    QString out;
    QString err;
};

ProcessResult RunVelmora(const QStringList& arguments, const QString& workingDirectory, const QByteArray& input = {})
{
    QProcess process;
    process.setProgram(kBinary);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingDirectory);
    process.start();
    ProcessResult result;
    // ADD_FAILURE is used instead of an ASSERT macro because ASSERT_* can only be used in
    // functions that return void. The result returned here keeps exitCode at -1, so it cannot
    // match any expected status.
    if (!process.waitForStarted(10000)) {
        ADD_FAILURE() << "cannot start " << kBinary.toStdString();
        return result;
    }
    // Input goes to standard input and the channel is closed right away. Without the close, a
    // script that reads lines would wait forever after the last one. In InputQueryReadsLines, the
    // third InputQuery finds end of input, so the loop ends and prints "end".
    process.write(input);
    process.closeWriteChannel();
    // After 60 s the process is killed and waited on again, so it does not outlive the test. It
    // then counts as a crash, and the status becomes -1.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "velmora did not finish";
    }
    // An exit code is only meaningful after a normal exit. A crash, or death by a signal, is
    // reported as -1 so it can never equal 0, 1 or 2.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Both streams are read only after the process has finished, so each holds the whole output,
    // decoded as UTF-8.
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// One row of the table drives one run: write the files, build the arguments, start in the working
// directory, feed the input, then compare status, stdout and stderr.
struct RunnerCase {
    const char* name;
    // Files written into a fresh directory (path relative to it, then text).
    std::vector<std::pair<const char*, const char*>> files;
    std::vector<const char*> arguments; // "@" stands for the directory
    // An empty string means the temporary directory itself, because the code appends it after
    // "root/".
    const char* workingDirectory;       // relative to the directory
    // Passed through QByteArray from a C string, so it ends at the first NUL; an empty string
    // sends nothing.
    const char* input;
    int exitCode;
    // An expected text that is empty or ends in a newline must match exactly. Any other text only
    // has to start the output.
    const char* out;
    const char* err; // "@" stands for the directory
};

// The exit codes seen here are 0 for success, 1 for a runtime error, and 2 for compile errors,
// unreadable files and usage errors. Expected stderr texts without a final newline, such as
// "RUNTIME ERROR", are checked as prefixes. An empty expected stderr demands complete silence. The
// text given for BinaryFile is replaced by raw bytes in the test body, and its expected stderr is
// not used.
const RunnerCase kCases[] = {
    {"TwoUnitsInOneFolder",
     {{"app/main.psc", "uses Helper;\nbegin\n  ShowMessage(Twice(21));\nend.\n"},
      {"app/Helper.psc", "function Twice(N: Integer): Integer;\nbegin\n  Result := N * 2;\nend;\n"}},
     {"run", "@/app/main.psc"}, "", "", 0, "42\n", ""},
    {"UnitFromTheCurrentDirectory",
     {{"app/main.psc", "uses Lib;\nbegin\n  ShowMessage(Greeting);\nend.\n"},
      {"work/Lib.psc", "function Greeting: String;\nbegin\n  Result := 'from cwd';\nend;\n"}},
     {"run", "@/app/main.psc"}, "work", "", 0, "from cwd\n", ""},
    {"RuntimeErrorExitsOne", {{"boom.psc", "begin\n  ShowMessage('before');\n  Raise('Boom');\nend.\n"}},
     {"run", "@/boom.psc"}, "", "", 1, "before\n", "RUNTIME ERROR\nFile library boom: Boom when evaluating instruction"},
    {"SyntaxErrorExitsTwo", {{"bad.psc", "begin\n  x := ;\nend.\n"}}, {"run", "@/bad.psc"}, "", "", 2, "",
     "Unit bad: Syntax error.\nSource position: 2,8\n"},
    {"MissingUnitExitsTwo", {{"m.psc", "uses Nope;\nbegin\nend.\n"}}, {"run", "@/m.psc"}, "", "", 2, "",
     "Unit m: INTERNAL ERROR\nLibrary 'Nope' not found.\nSource position: 1,10\n"},
    {"CheckCompilesWithoutRunning", {{"ok.psc", "begin\n  ShowMessage('ran');\nend.\n"}}, {"check", "@/ok.psc"}, "", "",
     0, "", ""},
    {"CheckReportsCompileErrors", {{"bad.psc", "begin\n  ?\nend.\n"}}, {"check", "@/bad.psc"}, "", "", 2, "",
     "Unit bad: Syntax error.\nSource position: 2,3\n"},
    {"InputQueryReadsLines",
     {{"ask.psc", "var S: String;\nbegin\n  while InputQuery('Q', 'Name?', S) do\n    ShowMessage('got ' + S);\n"
                  "  ShowMessage('end');\nend.\n"}},
     {"run", "@/ask.psc"}, "", "Ann\r\nBob\n", 0, "got Ann\ngot Bob\nend\n", ""},
    {"MissingFile", {}, {"run", "@/none.psc"}, "", "", 2, "", "velmora: cannot open \"@/none.psc\": no such file\n"},
    {"DirectoryIsNoFile", {{"d/x.txt", "x"}}, {"run", "@/d"}, "", "", 2, "", "velmora: cannot open \"@/d\": not a file\n"},
    {"BinaryFile", {{"bin.psc", "begin\n\x01\x02"}}, {"run", "@/bin.psc"}, "", "", 2, "", ""},
    {"BasicScriptRuns", {{"b.BSC", "Dim n = 20\r\nShowMessage(\"n=\" & (n + 1))\r\n"}}, {"run", "@/b.BSC"}, "", "",
     0, "n=21\n", ""},
    {"PascalUsesABasicUnit",
     {{"m.psc", "uses Counter;\nvar n: Integer;\nbegin\n  n := 5;\n  Twice(n);\n  ShowMessage(IntToStr(n));\n"
                "  ShowMessage(IntToStr(SumOfSquares(3, 4)));\n  ShowMessage(IntToStr(Counter.Total));\nend.\n"},
      {"Counter.bsc", "Public Total As Integer = 0\nPrivate Function Square(n)\n  Square = n * n\nEnd Function\n"
                      "Function SumOfSquares(a, b)\n  Total = Total + 1\n  SumOfSquares = Square(a) + Square(b)\n"
                      "End Function\nSub Twice(ByRef v)\n  Total = Total + 1\n  v = v * 2\nEnd Sub\n"}},
     {"run", "@/m.psc"}, "", "", 0, "10\n25\n2\n", ""},
    {"BasicUsesAPascalUnit",
     {{"m.bsc", "Uses Shapes\nDim s = 3\nGrow(s, 2)\nShowMessage(s)\nShowMessage(Area(2, 4))\n"},
      {"Shapes.psc", "function Area(W, H: Double): Double;\nbegin\n  Result := W * H;\nend;\n"
                     "procedure Grow(var Size: Double; Factor: Double);\nbegin\n  Size := Size * Factor;\nend;\n"}},
     {"run", "@/m.bsc"}, "", "", 0, "6\n8\n", ""},
    {"PrivateBasicRoutineStaysInside",
     {{"m.psc", "uses Counter;\nbegin\n  ShowMessage(IntToStr(Square(2)));\nend.\n"},
      {"Counter.bsc", "Private Function Square(n)\n  Square = n * n\nEnd Function\n"}},
     {"run", "@/m.psc"}, "", "", 2, "", "Unit m: Unknown method or routine: 'Square'"},
    {"PascalBasicCircle", {{"a.psc", "uses B;\nbegin\nend.\n"}, {"B.bsc", "Uses A\n"}}, {"run", "@/a.psc"}, "", "", 2,
     "", "Unit B: INTERNAL ERROR\nCircular reference for unit A."},
    {"BasicRuntimeErrorExitsOne", {{"r.bsc", "Dim a = 1\nShowMessage(a Div 0)\n"}}, {"run", "@/r.bsc"}, "", "", 1, "",
     "RUNTIME ERROR"},
    {"BasicExitSubInMainExitsTwo", {{"e.bsc", "ShowMessage(1)\nExit Sub\n"}}, {"check", "@/e.bsc"}, "", "", 2, "",
     "Unit e: Invalid EXIT.\nSource position: 2,8\n"},
    {"UnknownCommand", {}, {"launch", "x.psc"}, "", "", 2, "", "velmora: unknown command \"launch\"\nusage:"},
    {"NoArguments", {}, {}, "", "", 2, "", "usage: velmora run FILE"},
    {"MissingFileArgument", {}, {"run"}, "", "", 2, "", "usage: velmora run FILE"},
    {"Help", {}, {"--help"}, "", "", 0, "Velmora command-line runner\n\n  velmora run FILE", ""},
};

// The fixture has no state of its own; each instance receives one RunnerCase through GetParam.
class RunnerTest : public ::testing::TestWithParam<RunnerCase> {};

TEST_P(RunnerTest, ExitStatusAndOutput)
{
    const RunnerCase& c = GetParam();
    // A fresh directory per case, removed with everything in it when dir goes out of scope. This
    // keeps one case's files from being found as units by another.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    for (const auto& [path, text] : c.files)
        WriteFile(dir.filePath(QString::fromUtf8(path)), QString::fromUtf8(text));
    // The table's C strings cannot hold a NUL byte, so the binary content is written here, over
    // the placeholder text from the table. The length 8 is given explicitly; without it the
    // QByteArray would stop at the first "\0" and keep only 4 bytes.
    if (std::string(c.name) == "BinaryFile") {
        QFile file(dir.filePath(QStringLiteral("bin.psc")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\x7F" "ELF\0\0\0\x01", 8));
    }
    QStringList arguments;
    for (const char* argument : c.arguments)
        arguments << QString::fromUtf8(argument).replace(QLatin1Char('@'), root);
    const QString workingDirectory = root + QLatin1Char('/') + QString::fromUtf8(c.workingDirectory);
    // Created even when no file was written there, as with "work" holding only Lib.psc or "" for
    // root, so the process always has an existing directory to start in.
    QDir().mkpath(workingDirectory);

    const ProcessResult result = RunVelmora(arguments, workingDirectory, QByteArray(c.input));
    // The actual stderr is printed on mismatch, since it usually explains an unexpected status.
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
    const QString out = QString::fromUtf8(c.out);
    // '@' is replaced only in stderr, because only the file-error messages quote the path. For
    // example, "velmora: cannot open \"@/d\": not a file\n" must match with the real directory in
    // place.
    const QString err = QString::fromUtf8(c.err).replace(QLatin1Char('@'), root);
    // Expected texts that do not end a line are prefixes of the output.
    auto matches = [](const QString& actual, const QString& expected) {
        return expected.endsWith(QLatin1Char('\n')) || expected.isEmpty() ? actual == expected
                                                                           : actual.startsWith(expected);
    };
    // Expected stdout is used as written; no case puts a path into it.
    EXPECT_TRUE(matches(result.out, out)) << "stdout: " << result.out.toStdString();
    // The message for the binary file is only known by its ending, so a suffix check replaces the
    // table's comparison.
    if (std::string(c.name) == "BinaryFile")
        EXPECT_TRUE(result.err.endsWith(QStringLiteral("is not a text file\n"))) << result.err.toStdString();
    else
        EXPECT_TRUE(matches(result.err, err)) << "stderr: " << result.err.toStdString();
}

// Each case's name becomes the test name, so names must stay unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Velmora, RunnerTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RunnerCase>& info) { return std::string(info.param.name); });

TEST(Runner, HelloExampleRuns)
{
    // The shipped example is run with the source tree as the working directory.
    const ProcessResult result = RunVelmora({QStringLiteral("run"), kSourceDir + QStringLiteral("/examples/hello.psc")},
                                            kSourceDir);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, QStringLiteral("Hello from Velmora!\n"));
    EXPECT_EQ(result.err, QString());
}

TEST(Runner, TwoUnitExampleRuns)
{
    // The working directory is the system temp folder, so the second unit can only come from the
    // folder beside main.psc. The same expected output is reused by the compiled tests below.
    const ProcessResult result =
        RunVelmora({QStringLiteral("run"), kSourceDir + QStringLiteral("/examples/units/main.psc")}, QDir::tempPath());
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, QStringLiteral("Area: 12\nGrown side: 7.5\nCalls into Shapes: 2\n"));
}

// The benchmark workloads print what their Python versions print.
TEST(Runner, BenchmarkWorkloadsAgreeWithPython)
{
    // Without python3 there is nothing to compare against, so the test is skipped rather than
    // failed.
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    // Each workload has a .py and a .psc file with the same base name. Velmora's stdout must equal
    // Python's stdout exactly.
    for (const char* workload : {"fib", "loop", "calls"}) {
        const QString base = kSourceDir + QStringLiteral("/bench/workloads/") + QString::fromLatin1(workload);
        QProcess python;
        python.start(QStringLiteral("python3"), {base + QStringLiteral(".py")});
        // ASSERT ends the whole test if a Python run takes more than 120 s; Python's exit status
        // is not checked.
        ASSERT_TRUE(python.waitForFinished(120000));
        const QString expected = QString::fromUtf8(python.readAllStandardOutput());
        const ProcessResult result = RunVelmora({QStringLiteral("run"), base + QStringLiteral(".psc")}, kSourceDir);
        EXPECT_EQ(result.exitCode, 0) << workload << ": " << result.err.toStdString();
        EXPECT_EQ(result.out, expected) << workload;
    }
}

TEST(Runner, InterruptEndsARunawayScript)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("forever.psc"));
    WriteFile(path, QStringLiteral("var i: Integer;\nbegin\n  ShowMessage('started');\n  i := 0;\n"
                                   "  while True do\n    i := i + 1;\nend.\n"));
    QProcess process;
    // Started directly rather than through RunVelmora, because the test must signal the process
    // while it is still running.
    process.start(kBinary, {QStringLiteral("run"), path});
    ASSERT_TRUE(process.waitForStarted(10000));
    // Interrupt once the script is running, as Ctrl+C in a terminal would.
    ASSERT_TRUE(process.waitForReadyRead(30000));
    // The first output confirms the script has reached its endless loop before the signal is sent.
    EXPECT_EQ(process.readAllStandardOutput(), QByteArray("started\n"));
    ::kill(pid_t(process.processId()), SIGINT);
    const bool finished = process.waitForFinished(10000);
    // If the signal is ignored, the process is killed so the test does not leave it running.
    if (!finished) {
        process.kill();
        process.waitForFinished();
    }
    EXPECT_TRUE(finished) << "velmora did not stop on SIGINT";
    // QProcess reports CrashExit when a process ends by a signal. The expectation is therefore
    // that the runner dies of SIGINT rather than exiting normally.
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
}


// Compiled code: the two-unit example compiled, its sources deleted, still
// runs and checks; a text file named like compiled code is refused.
TEST(RunnerCompiled, ExampleRunsFromCompiledUnitsAlone)
{
    QTemporaryDir dir;
    // Copies are made so the compile writes its .vlx files into the temporary folder, not into the
    // source tree.
    for (const char* name : {"main.psc", "Shapes.psc"})
        ASSERT_TRUE(QFile::copy(kSourceDir + QStringLiteral("/examples/units/") + QLatin1String(name),
                                dir.filePath(QLatin1String(name))));
    // Compiling two sources in one call writes one .vlx per source, named after it, in the working
    // directory.
    ProcessResult result = RunVelmora({QStringLiteral("compile"), QStringLiteral("main.psc"), QStringLiteral("Shapes.psc")},
                                      dir.path());
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("main.vlx"))));
    ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Shapes.vlx"))));
    // The sources are removed, so the run below can only succeed from the compiled units.
    QFile::remove(dir.filePath(QStringLiteral("main.psc")));
    QFile::remove(dir.filePath(QStringLiteral("Shapes.psc")));

    result = RunVelmora({QStringLiteral("run"), QStringLiteral("main.vlx")}, dir.path());
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, QStringLiteral("Area: 12\nGrown side: 7.5\nCalls into Shapes: 2\n"));
    EXPECT_EQ(result.err, QString());

    // check on compiled code succeeds and prints nothing.
    result = RunVelmora({QStringLiteral("check"), QStringLiteral("main.vlx")}, dir.path());
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, QString());

    // Compiled code is known by its signature, whatever the file's name.
    QFile::rename(dir.filePath(QStringLiteral("main.vlx")), dir.filePath(QStringLiteral("program.bin")));
    result = RunVelmora({QStringLiteral("run"), QStringLiteral("program.bin")}, dir.path());
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, QStringLiteral("Area: 12\nGrown side: 7.5\nCalls into Shapes: 2\n"));

    // A text file with the compiled extension is refused by both commands with exit 2 and an exact
    // message.
    WriteFile(dir.filePath(QStringLiteral("fake.vlx")), QStringLiteral("begin\nend.\n"));
    for (const char* command : {"run", "check"}) {
        result = RunVelmora({QString::fromLatin1(command), QStringLiteral("fake.vlx")}, dir.path());
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err, QStringLiteral("INTERNAL ERROR\nInvalid executable file signature\n"));
    }
}

TEST(RunnerCompiled, CompileWritesWhereToldAndReportsErrors)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral("a.psc")), QStringLiteral("begin\n  ShowMessage('a');\nend.\n"));
    WriteFile(dir.filePath(QStringLiteral("bad.psc")), QStringLiteral("begin\n  ?\nend.\n"));
    // The -o target sits in a folder that does not exist yet, so the first attempt must fail with
    // 2.
    ProcessResult result = RunVelmora({QStringLiteral("compile"), QStringLiteral("a.psc"), QStringLiteral("-o"),
                                       QStringLiteral("out/x.code")},
                                      dir.path());
    EXPECT_EQ(result.exitCode, 2) << "the folder of -o does not exist";
    QDir(dir.path()).mkdir(QStringLiteral("out"));
    result = RunVelmora({QStringLiteral("compile"), QStringLiteral("a.psc"), QStringLiteral("-o"),
                         QStringLiteral("out/x.code")},
                        dir.path());
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The ".code" output still runs, since compiled code is recognised by its signature, not its
    // extension.
    result = RunVelmora({QStringLiteral("run"), QStringLiteral("out/x.code")}, dir.path());
    EXPECT_EQ(result.out, QStringLiteral("a\n"));
    // One bad source makes the whole compile fail with 2.
    result = RunVelmora({QStringLiteral("compile"), QStringLiteral("a.psc"), QStringLiteral("bad.psc"),
                         QStringLiteral("-o"), QStringLiteral("y.vlx")},
                        dir.path());
    EXPECT_EQ(result.exitCode, 2);
    result = RunVelmora({QStringLiteral("compile"), QStringLiteral("bad.psc")}, dir.path());
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, QStringLiteral("Unit bad: Syntax error.\nSource position: 2,3\n"));
    // A failed compile leaves no output file behind.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("bad.vlx"))));
}

// Unit precedence: in one folder the compiled unit beats the source (in any
// letter case); a source in an earlier folder beats a compiled unit in a
// later one; a compiled unit older than its source is used with a warning.
TEST(RunnerCompiled, CompiledUnitsOnTheUnitSearch)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("app"));
    QDir(dir.path()).mkpath(QStringLiteral("work"));
    const QString main = dir.filePath(QStringLiteral("app/main.psc"));
    WriteFile(main, QStringLiteral("uses Utils;\nbegin\n  ShowMessage(Where);\nend.\n"));
    // Each copy of the unit returns its own label from Where, so the output shows which copy the
    // search chose.
    auto unit = [](const char* where) {
        return QStringLiteral("function Where: String;\nbegin\n  Result := '%1';\nend;\n").arg(QLatin1String(where));
    };
    // A compiled unit in the current directory, its source gone.
    WriteFile(dir.filePath(QStringLiteral("work/Utils.psc")), unit("compiled in work"));
    // Run inside work, so the compile writes work/Utils.vlx; the source is deleted right after.
    ASSERT_EQ(RunVelmora({QStringLiteral("compile"), QStringLiteral("Utils.psc")}, dir.filePath(QStringLiteral("work")))
                  .exitCode,
              0);
    QFile::remove(dir.filePath(QStringLiteral("work/Utils.psc")));
    // The working directory is work while main.psc is in app. The only Utils available is the
    // compiled one in the current directory.
    ProcessResult result = RunVelmora({QStringLiteral("run"), main}, dir.filePath(QStringLiteral("work")));
    EXPECT_EQ(result.out, QStringLiteral("compiled in work\n")) << result.err.toStdString();

    // A source beside main.psc (an earlier folder) beats it.
    WriteFile(dir.filePath(QStringLiteral("app/Utils.psc")), unit("source in app"));
    result = RunVelmora({QStringLiteral("run"), main}, dir.filePath(QStringLiteral("work")));
    EXPECT_EQ(result.out, QStringLiteral("source in app\n")) << result.err.toStdString();

    // A compiled unit in the same folder beats the source, whatever its case.
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("work/Utils.vlx")), dir.filePath(QStringLiteral("app/UTILS.VLX"))));
    QFile source(dir.filePath(QStringLiteral("app/Utils.psc")));
    ASSERT_TRUE(source.open(QIODevice::ReadWrite));
    // The source is made an hour older than the compiled copy, so no warning is expected and
    // stderr must be empty.
    source.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    source.close();
    result = RunVelmora({QStringLiteral("run"), main}, dir.filePath(QStringLiteral("work")));
    EXPECT_EQ(result.out, QStringLiteral("compiled in work\n")) << result.err.toStdString();
    EXPECT_EQ(result.err, QString());

    // The source changed after the compile: still the compiled unit, with a warning.
    ASSERT_TRUE(source.open(QIODevice::ReadWrite));
    // The source is made an hour newer, which triggers the warning while the compiled unit is
    // still used.
    source.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime);
    source.close();
    result = RunVelmora({QStringLiteral("run"), main}, dir.filePath(QStringLiteral("work")));
    EXPECT_EQ(result.out, QStringLiteral("compiled in work\n"));
    EXPECT_TRUE(result.err.startsWith(QStringLiteral("velmora: Warning: compiled unit "))) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("is older than its source"))) << result.err.toStdString();
    // The warning must be exactly one line.
    EXPECT_EQ(result.err.count(u'\n'), 1);
}

} // namespace
} // namespace velmora::test
