// The velmora runner against hostile scripts, run as a process: the
// instruction budget and the memory limit of `run`, their option errors, and
// sources and runs that go deep or big (recursion, nesting, huge lines, long
// chains of arrays) all end with a clear error and an exit status, never a
// crash.
#include "LibrariesTestSupport.h"

#include <QProcess>
#include <QTemporaryDir>

namespace velmora::test {
namespace {

// Path of the runner executable, given at build time through the VELMORA_BINARY macro.
const QString kVelmora = QStringLiteral(VELMORA_BINARY);

// The defaults describe a failed run, so an outcome returned early (the process did not start or
// did not finish) counts as crashed with exit code -1.
struct Outcome {
    bool crashed = true;
    int exitCode = -1;
    QString out;
    QString err;
};

Outcome RunVelmora(const QStringList& arguments)
{
    QProcess process;
    process.start(kVelmora, arguments);
    Outcome outcome;
    if (!process.waitForStarted(10000)) {
        ADD_FAILURE() << "cannot start " << kVelmora.toStdString();
        return outcome;
    }
    // Closing standard input at once means a script that reads it gets end of input instead of
    // waiting.
    process.closeWriteChannel();
    // A run that takes over two minutes is killed, then waited for so the process is reaped before
    // the failure is reported.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "velmora did not finish";
        return outcome;
    }
    // A process killed by a signal or by kill() has a crash exit status; its exit code is then not
    // meaningful.
    outcome.crashed = process.exitStatus() != QProcess::NormalExit;
    outcome.exitCode = process.exitCode();
    outcome.out = QString::fromUtf8(process.readAllStandardOutput());
    outcome.err = QString::fromUtf8(process.readAllStandardError());
    return outcome;
}

class RunnerLimits : public ::testing::Test {
protected:
    // Every test gets its own temporary directory, which is deleted together with its scripts when
    // the fixture is destroyed.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Writes the source (as UTF-8, without changing its line ends) and returns its path.
    QString Script(const QString& name, const QByteArray& source)
    {
        // The QFile is closed when it goes out of scope on return, so the bytes are on disk before
        // the runner opens the path.
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(source);
        return path;
    }

private:
    QTemporaryDir m_dir;
};

TEST_F(RunnerLimits, MaxStepsStopsAnEndlessLoop)
{
    const QString path = Script(QStringLiteral("spin.psc"), "begin\n  while True do begin end;\nend.\n");
    // With a budget of 1000000 the endless loop must stop with exit status 1; the error names the
    // script after its file name without the extension ("spin").
    const Outcome result = RunVelmora({QStringLiteral("run"), QStringLiteral("--max-steps"),
                                       QStringLiteral("1000000"), path});
    EXPECT_FALSE(result.crashed);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.startsWith(QStringLiteral("RUNTIME ERROR\nFile library spin: Instruction budget of "
                                                     "1000000 steps exhausted when evaluating instruction ")))
        << result.err.toStdString();
    // Row 2 is the while loop, so the error points at the instruction that used up the budget.
    EXPECT_TRUE(result.err.contains(QStringLiteral("Source position: 2,")));
}

TEST_F(RunnerLimits, MaxMemoryStopsADoublingText)
{
    // S doubles on every pass, so its size grows exponentially until the 256M limit is hit.
    const QString path = Script(QStringLiteral("grow.psc"), "var S: String;\nbegin\n  S := 'x';\n"
                                                            "  while True do\n    S := S + S;\nend.\n");
    const Outcome result = RunVelmora({QStringLiteral("run"), QStringLiteral("--max-memory"), QStringLiteral("256M"),
                                       path});
    EXPECT_FALSE(result.crashed);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.startsWith(QStringLiteral("RUNTIME ERROR\nFile library grow: Out of memory when evaluating "
                                                     "instruction ")))
        << result.err.left(1000).toStdString();
    // The text on the stack is cut, not printed in full.
    EXPECT_LT(result.err.size(), 4000);
}

TEST_F(RunnerLimits, LimitsLeaveAnOrdinaryScriptAlone)
{
    // Summing 1..1000 gives 500500 and the text grows to 1000 characters, both well within 100000
    // steps and 64M.
    const QString path = Script(QStringLiteral("fine.psc"),
                                "var I, S: Integer; T: String;\nbegin\n  S := 0;\n  T := '';\n  for I := 1 to 1000 do\n"
                                "  begin\n    S := S + I;\n    T := T + 'x';\n  end;\n"
                                "  ShowMessage(S);\n  ShowMessage(Length(T));\nend.\n");
    const Outcome result = RunVelmora({QStringLiteral("run"), QStringLiteral("--max-steps"), QStringLiteral("100000"),
                                       QStringLiteral("--max-memory"), QStringLiteral("64M"), path});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, QStringLiteral("500500\n1000\n"));
    // Standard error must stay empty, so the limits add no warnings to a run that ends normally.
    EXPECT_EQ(result.err, QString());
}

TEST_F(RunnerLimits, BadOptionsAreUsageErrors)
{
    const QString path = Script(QStringLiteral("ok.psc"), "begin\nend.\n");
    struct Case {
        QStringList options;
        const char* error;
    };
    // Zero, a word and a negative number are all rejected as step counts; an unknown suffix and a
    // zero size are rejected as memory sizes; every usage error exits with status 2.
    const std::vector<Case> cases = {
        {{QStringLiteral("--max-steps"), QStringLiteral("0")},
         "velmora: --max-steps needs a positive number of instructions\n"},
        {{QStringLiteral("--max-steps"), QStringLiteral("many")},
         "velmora: --max-steps needs a positive number of instructions\n"},
        {{QStringLiteral("--max-steps"), QStringLiteral("-5")},
         "velmora: --max-steps needs a positive number of instructions\n"},
        {{QStringLiteral("--max-memory"), QStringLiteral("12Q")},
         "velmora: --max-memory needs a size such as 65536K, 256M or 1G\n"},
        {{QStringLiteral("--max-memory"), QStringLiteral("0M")},
         "velmora: --max-memory needs a size such as 65536K, 256M or 1G\n"},
        {{QStringLiteral("--fast")}, "velmora: unknown option \"--fast\"\n"},
    };
    for (const Case& c : cases) {
        // Labels each failure with the options of the case it came from.
        SCOPED_TRACE(c.options.join(QLatin1Char(' ')).toStdString());
        const Outcome result = RunVelmora(QStringList{QStringLiteral("run")} + c.options + QStringList{path});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err, QString::fromUtf8(c.error));
    }
    // An option without its value, or without a file after it.
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("run"), QStringLiteral("--max-steps")},
          QStringList{QStringLiteral("run"), QStringLiteral("--max-steps"), QStringLiteral("10")}}) {
        const Outcome result = RunVelmora(arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_FALSE(result.err.isEmpty());
    }
}

// Sources and runs that go deep or big, each with the exit status and the
// start of the error it must end with.
struct HostileCase {
    const char* name;
    QByteArray source;
    int exitCode;
    const char* error; // a part of standard error
};

QByteArray Repeated(const char* text, int count)
{
    return QByteArray(text).repeated(count);
}

std::vector<HostileCase> HostileCases()
{
    // 100000 levels, beyond what the nesting checks in these cases allow.
    const int deep = 100000;
    // The expected status is 2 for the nesting, syntax and unterminated-text cases and 1 for stack
    // overflows and the raised text; the try blocks nest 5000 deep, past the 2000 nested calls the
    // message reports.
    return {
        {"RecursionWithoutLocals", "procedure R(N: Integer);\nbegin\n  R(N + 1);\nend;\nbegin\n  R(0);\nend.\n", 1,
         "Stack overflow"},
        {"RecursionWithLocals",
         "procedure R(N: Integer);\nvar A, B, C, D, E: Integer; S: String;\nbegin\n  A := N; S := 'x';\n"
         "  R(N + 1);\nend;\nbegin\n  R(0);\nend.\n",
         1, "Stack overflow"},
        {"MutualRecursionInTryFinally",
         "procedure B(N: Integer); forward;\nprocedure A(N: Integer);\nbegin\n  try B(N) finally end;\nend;\n"
         "procedure B(N: Integer);\nbegin\n  A(N + 1);\nend;\nbegin\n  A(0);\nend.\n",
         1, "Stack overflow"},
        {"NestedParentheses", "begin\n  ShowMessage(" + Repeated("(", deep) + "1" + Repeated(")", deep) + ");\nend.\n",
         2, "nested too deeply"},
        {"SourceOfParenthesesOnly", Repeated("(", deep) + Repeated(")", deep), 2, "Syntax error"},
        {"DeeplyNestedExpression",
         "var X: Integer;\nbegin\n  X := " + Repeated("(1+", 20000) + "1" + Repeated(")", 20000) + ";\nend.\n", 1,
         "Stack overflow"},
        {"DeeplyNestedBlocks", "begin\n" + Repeated("begin ", 200000) + Repeated("end; ", 200000) + "\nend.\n", 2,
         "nested too deeply"},
        {"DeeplyNestedIfs", "var X: Integer;\nbegin\n" + Repeated("if X = 1 then ", deep) + "X := 1;\nend.\n", 2,
         "nested too deeply"},
        {"DeeplyNestedTryBlocks",
         "var X: Integer;\nbegin\n" + Repeated("try ", 5000) + "X := 1;" + Repeated(" finally end;", 5000) +
             "\nend.\n",
         1, "Stack overflow: more than 2000 nested calls"},
        {"FiveMegabyteLineWithAnOpenString",
         "var S: String; begin S := '" + QByteArray(5 * 1024 * 1024, 'a') + " ; end.", 2, "Unit "},
        {"ChainOfAMillionArrays",
         "var A, B: Variant; I: Integer;\nbegin\n  A := 0;\n  for I := 1 to 1000000 do\n  begin\n"
         "    B := VarArrayCreate([0, 0], 12);\n    B[0] := A;\n    A := B;\n  end;\n  A := 0; B := 0;\n"
         "  Raise('freed');\nend.\n",
         1, "freed"},
    };
}

class RunnerHostileSources : public ::testing::TestWithParam<HostileCase> {};

TEST_P(RunnerHostileSources, EndWithAClearErrorNotACrash)
{
    const HostileCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("hostile.psc"));
    {
        // The file is closed at the end of this inner scope, before the runner reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.source);
    }
    const Outcome result = RunVelmora({QStringLiteral("run"), path});
    EXPECT_FALSE(result.crashed) << "the runner died";
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err.left(1000).toStdString();
    EXPECT_TRUE(result.err.contains(QString::fromUtf8(c.error))) << result.err.left(1000).toStdString();
    // The message stays readable: no echo of megabytes of source.
    EXPECT_LT(result.err.size(), 4000);
}

// Parameters come from HostileCases(), and each test is named after its case.
INSTANTIATE_TEST_SUITE_P(Velmora, RunnerHostileSources, ::testing::ValuesIn(HostileCases()),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace velmora::test
