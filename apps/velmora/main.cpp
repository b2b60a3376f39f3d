// velmora: the command-line runner. Compiles a script unit and runs it, or
// compiles it only, or compiles units to compiled code files; a FILE holding
// compiled code runs without its source. Units it uses are found next to it
// and in the current directory. Exit status: 0 success, 1 runtime error, 2
// compile error, a file that cannot be read, written or loaded; usage errors also give 2.
#include "ConsoleUiService.h"

#include "engine/CompiledCode.h"
#include "engine/EngineErrors.h"
#include "engine/Script.h"
#include "engine/VirtualMachine.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/FormatSettings.h"
#include "host/rtl/MemoryGuard.h"
#include "host/rtl/Stream.h"
#include "host/rtl/TextFile.h"
#include "languages/Scripter.h"
#include "libraries/LibraryFramework.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

using namespace velmora;

enum ExitStatus { kSuccess = 0, kRuntimeError = 1, kCompileError = 2 };

const char kUsage[] = "usage: velmora run FILE      compile and run a script unit\n"
                      "       velmora check FILE    compile only and report errors\n"
                      "       velmora compile FILE... [-o OUT]\n"
                      "                             compile each unit to NAME.vlx beside it\n"
                      "       velmora --help        describe the commands\n"
                      "run takes --max-steps N and --max-memory SIZE before FILE\n";

const char kHelp[] =
    "Velmora command-line runner\n"
    "\n"
    "  velmora run FILE      compile the script unit FILE and run it\n"
    "  velmora check FILE    compile FILE only and report the first error\n"
    "  velmora compile FILE... [-o OUT]\n"
    "                        compile each unit to NAME.vlx beside it (-o: one\n"
    "                        FILE only, written to OUT)\n"
    "  velmora --help        show this text\n"
    "\n"
    "Options of run, given before FILE:\n"
    "  --max-steps N         stop the script with a runtime error after N\n"
    "                        instructions\n"
    "  --max-memory SIZE     stop the script with the runtime error \"Out of\n"
    "                        memory\" when its texts and arrays would take more\n"
    "                        than SIZE bytes (suffix K, M or G: 65536K, 256M, 1G)\n"
    "\n"
    "FILE is a Basic-syntax unit when its name ends in .bsc (in any case), else\n"
    "a Pascal-syntax unit (.psc), or compiled code (known by its signature,\n"
    "whatever its name): run runs it without its source, check loads, verifies\n"
    "and links it without running it. Units named in its uses clause are looked\n"
    "up as UNIT.vlx, then UNIT.psc and UNIT.bsc (FILE's syntax first) in FILE's\n"
    "directory, then in the current directory; each compiles in the syntax its\n"
    "extension names. A compiled unit older than the source beside it is still\n"
    "used, with a warning on standard error.\n"
    "ShowMessage(X) writes X and a line break to standard output; InputQuery\n"
    "reads one line from standard input and returns False at the end of input.\n"
    "\n"
    "Exit status: 0 on success, 1 when the script stops with a runtime error\n"
    "(or is aborted, or its compiled code names host members that are not\n"
    "registered), 2 when it does not compile, or a file cannot be read,\n"
    "written or loaded as compiled code. Outputs are replaced atomically.\n"
    "Errors are written to standard error.\n";

void PrintError(const QString& message)
{
    // Engine messages separate their lines with CR LF; a terminal wants LF.
    QString text = NormalizeLineEnds(message);
    if (!text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

void PrintRunnerError(const QString& message)
{
    PrintError(QStringLiteral("velmora: ") + message);
}

// Text files only: a NUL byte outside a UTF-16 file marks a binary file.
bool LooksBinary(const QByteArray& bytes)
{
    const bool utf16 = bytes.size() >= 2 && ((uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xFE) ||
                                             (uchar(bytes[0]) == 0xFE && uchar(bytes[1]) == 0xFF));
    return !utf16 && bytes.contains('\0');
}

bool ReadSource(const QString& path, QString& source)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        PrintRunnerError(QStringLiteral("cannot open \"%1\": no such file").arg(path));
        return false;
    }
    if (!info.isFile()) {
        PrintRunnerError(QStringLiteral("cannot open \"%1\": not a file").arg(path));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        PrintRunnerError(QStringLiteral("cannot open \"%1\": %2").arg(path, file.errorString()));
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        PrintRunnerError(QStringLiteral("cannot read \"%1\": %2").arg(path, file.errorString()));
        return false;
    }
    if (LooksBinary(bytes)) {
        PrintRunnerError(QStringLiteral("\"%1\" is not a text file").arg(path));
        return false;
    }
    source = DecodeText(bytes);
    return true;
}

// Units next to the file first, then in the current directory, in either syntax.
void ConfigureUnits(TluScripter& scripter, const QFileInfo& file)
{
    TScripterLibraryOptions& options = scripter.LibOptions();
    options.SearchPath().Clear();
    options.SearchPath().Add(file.absolutePath());
    options.SearchPath().Add(QStringLiteral("$(CURDIR)"));
    options.PascalFileExt = QStringLiteral(".psc");
    options.BasicFileExt = QStringLiteral(".bsc");
    options.CompiledFileExt = QStringLiteral(".vlx");
    options.UseScriptFiles = true;
    scripter.OnNotice = [](TluCustomScripter&, const QString& notice) { PrintRunnerError(notice); };
}

// Compiled code is known by its signature; a file named like compiled code
// is loaded as such too, so that a damaged one is reported as damaged.
bool IsCompiledCode(const QFileInfo& info, const QByteArray& head)
{
    QByteArray expected;
    for (QChar c : compiled_code::Signature())
        expected.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return head.startsWith(expected) || info.suffix().compare(QStringLiteral("vlx"), Qt::CaseInsensitive) == 0;
}

QByteArray FileHead(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(64) : QByteArray();
}

// A .bsc file (in any case) is a Basic unit; anything else is Pascal.
TScriptLanguage LanguageOfFile(const QFileInfo& file)
{
    return file.suffix().compare(QStringLiteral("bsc"), Qt::CaseInsensitive) == 0 ? slBasic : slPascal;
}

// Limits of the run (0: none).
struct RunLimits {
    int64_t maxSteps = 0;
    int64_t maxMemory = 0;
};

// Reads "--max-steps N" and "--max-memory SIZE" from the front of args and
// leaves the rest; false (after a message) for a bad or unknown option.
bool ParseRunOptions(QStringList& args, RunLimits& limits)
{
    while (!args.isEmpty() && args.front().startsWith(QStringLiteral("--"))) {
        const QString option = args.takeFirst();
        const bool steps = option == QStringLiteral("--max-steps");
        if (!steps && option != QStringLiteral("--max-memory")) {
            PrintRunnerError(QStringLiteral("unknown option \"%1\"").arg(option));
            return false;
        }
        const QString value = args.isEmpty() ? QString() : args.takeFirst();
        if (steps) {
            bool ok = false;
            limits.maxSteps = value.toLongLong(&ok);
            if (!ok || limits.maxSteps <= 0) {
                PrintRunnerError(QStringLiteral("--max-steps needs a positive number of instructions"));
                return false;
            }
        } else {
            limits.maxMemory = ParseByteSize(value);
            if (limits.maxMemory <= 0) {
                PrintRunnerError(QStringLiteral("--max-memory needs a size such as 65536K, 256M or 1G"));
                return false;
            }
        }
    }
    return true;
}

// Runs one step of a script run and turns how it ended into the exit status:
// an error is printed (an Abort silently) and gives the runtime-error status.
template <typename Step>
int ExitStatusOfRun(const Step& step)
{
    try {
        step();
    } catch (const EAbort&) {
        return kRuntimeError;
    } catch (const Exception& e) {
        PrintError(e.Message());
        return kRuntimeError;
    } catch (const std::bad_alloc&) {
        PrintError(QStringLiteral("Out of memory"));
        return kRuntimeError;
    }
    return kSuccess;
}

// Runs (or loads, verifies and links) a compiled code file.
int RunCompiledFile(const QString& path, bool run, const RunLimits& limits)
{
    const QFileInfo info(path);
    TluScripter scripter(nullptr);
    ConfigureUnits(scripter, info);
    scripter.SetMaxSteps(limits.maxSteps);
    scripter.SetMaxMemory(limits.maxMemory);
    TluScript& script = *scripter.DefaultScript();
    script.SetUnitName(info.completeBaseName());
    try {
        scripter.LoadCodeFromFile(path);
    } catch (const EAbort&) {
        return kCompileError;
    } catch (const Exception& e) {
        PrintError(e.Message());
        return kCompileError;
    } catch (const std::bad_alloc&) {
        PrintError(QStringLiteral("Out of memory"));
        return kCompileError;
    }
    return ExitStatusOfRun([&] {
        if (run)
            scripter.Execute();
        else
            script.CurrentMachine().Link();
    });
}

// velmora compile FILE... [-o OUT]: each unit compiled on its own and its
// code written to NAME.vlx beside it (or to OUT).
int CompileFiles(QStringList args)
{
    QString output;
    const qsizetype dashO = args.indexOf(QStringLiteral("-o"));
    if (dashO >= 0) {
        if (dashO + 1 >= args.size()) {
            PrintRunnerError(QStringLiteral("-o needs an output file"));
            return kCompileError;
        }
        output = args[dashO + 1];
        args.remove(dashO, 2);
        if (args.size() != 1) {
            PrintRunnerError(QStringLiteral("-o takes exactly one FILE to compile"));
            return kCompileError;
        }
    }
    if (args.isEmpty()) {
        std::fputs(kUsage, stderr);
        return kCompileError;
    }
    for (const QString& path : args) {
        const QFileInfo info(path);
        QString source;
        if (!ReadSource(path, source))
            return kCompileError;
        TluScripter scripter(nullptr, LanguageOfFile(info));
        ConfigureUnits(scripter, info);
        TluScript& script = *scripter.DefaultScript();
        script.SetUnitName(info.completeBaseName());
        script.SetSourceText(source);
        const QString target =
            output.isEmpty() ? info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".vlx")
                             : output;
        try {
            scripter.Compile();
            scripter.SaveCodeToFile(target);
        } catch (const EAbort&) {
            return kCompileError;
        } catch (const Exception& e) {
            PrintError(e.Message());
            return kCompileError;
        } catch (const std::bad_alloc&) {
            PrintError(QStringLiteral("Out of memory"));
            return kCompileError;
        }
    }
    return kSuccess;
}

int RunFile(const QString& path, bool run, const RunLimits& limits = {})
{
    const QFileInfo info(path);
    if (info.isFile() && IsCompiledCode(info, FileHead(path)))
        return RunCompiledFile(path, run, limits);
    QString source;
    if (!ReadSource(path, source))
        return kCompileError;

    TluScripter scripter(nullptr, LanguageOfFile(info));
    ConfigureUnits(scripter, info);
    scripter.SetMaxSteps(limits.maxSteps);
    scripter.SetMaxMemory(limits.maxMemory);
    TluScript& script = *scripter.DefaultScript();
    script.SetUnitName(info.completeBaseName());
    script.SetSourceText(source);

    try {
        scripter.Compile();
    } catch (const EAbort&) {
        return kCompileError;
    } catch (const Exception& e) {
        PrintError(e.Message());
        return kCompileError;
    } catch (const std::bad_alloc&) {
        PrintError(QStringLiteral("Out of memory"));
        return kCompileError;
    }
    if (!run) {
        // A compile-only run is done: taking the compiled unit apart again
        // would cost a tenth of the check, and nothing is left to write.
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(kSuccess);
    }

    return ExitStatusOfRun([&] { scripter.Execute(); });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Number and date texts follow the user's locale.
    InitFormatSettingsFromSystem();
    RegisterStandardLibraries();
    SetScriptUiService(std::make_unique<TConsoleUiService>(stdin, stdout));

    const QStringList args = QCoreApplication::arguments();
    const QString command = args.size() > 1 ? args[1] : QString();
    if (command == QStringLiteral("--help") || command == QStringLiteral("-h") || command == QStringLiteral("help")) {
        std::fputs(kHelp, stdout);
        return kSuccess;
    }
    if (command == QStringLiteral("check") && args.size() == 3)
        return RunFile(args[2], false);
    if (command == QStringLiteral("compile"))
        return CompileFiles(args.mid(2));
    if (command == QStringLiteral("run") && args.size() >= 3) {
        QStringList rest = args.mid(2);
        RunLimits limits;
        if (!ParseRunOptions(rest, limits))
            return kCompileError;
        if (rest.size() == 1)
            return RunFile(rest.front(), true, limits);
    }
    if (!command.isEmpty() && command != QStringLiteral("run") && command != QStringLiteral("check") &&
        command != QStringLiteral("compile"))
        PrintRunnerError(QStringLiteral("unknown command \"%1\"").arg(command));
    std::fputs(kUsage, stderr);
    return kCompileError;
}
