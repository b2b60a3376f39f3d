#pragma once
// Helpers for the library and scripter tests: a recording UI service, a
// fixture with a Pascal scripter whose ShowMessage output is recorded, and a
// runner that turns a compile and run into one text (output lines, then the
// error that ended the run).

#include "engine/EngineErrors.h"
#include "engine/Script.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/TextFile.h"
#include "languages/Scripter.h"
#include "libraries/LibraryFramework.h"
#include "libraries/ScriptUiService.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

// Readable QString values in assertion messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace velmora::test {

// Records what scripts show and answers input queries from a queue.
class TRecordingUiService : public TScriptUiService {
public:
    struct Query {
        QString caption;
        QString prompt;
        QString value;
    };

    void ShowMessage(const QString& text) override { messages.append(text); }
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override
    {
        queries.push_back(Query{caption, prompt, value});
        if (answers.isEmpty())
            return false;
        value = answers.takeFirst();
        return true;
    }
    void Beep() override { ++beeps; }

    QStringList messages;
    QStringList answers; // consumed in order; none left means the user cancelled
    std::vector<Query> queries;
    int beeps = 0;
};

// The text of an error as the tests compare it: class name, colon, message
// with LF line ends.
inline QString ErrorText(const Exception& e)
{
    return QString::fromLatin1(e.ClassName()) + QStringLiteral(": ") + NormalizeLineEnds(e.Message());
}

// A Pascal scripter with the standard libraries and a recording UI service.
class ScripterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterStandardLibraries();
        auto service = std::make_unique<TRecordingUiService>();
        ui = service.get();
        m_previousUi = SetScriptUiService(std::move(service));
        scripter = std::make_unique<TluScripter>(nullptr);
    }

    void TearDown() override
    {
        scripter.reset();
        SetScriptUiService(std::move(m_previousUi));
    }

    // Compiles and runs the source in the default script; the result is the
    // shown messages, one per line, followed by the error that ended the run.
    QString Run(const QString& source)
    {
        scripter->SetSourceText(source);
        return RunDefault();
    }

    // Runs the default script as it is, compiling it only when it is not compiled.
    QString RunDefault()
    {
        QString error;
        try {
            if (!scripter->Compiled())
                scripter->Compile();
            scripter->Execute();
        } catch (const Exception& e) {
            error = ErrorText(e);
        }
        QString output;
        for (const QString& message : ui->messages)
            output += message + QLatin1Char('\n');
        ui->messages.clear();
        return output + error;
    }

    // A script of the collection with a unit name and source.
    TluScript& AddUnit(const QString& unitName, const QString& source)
    {
        TluScript& script = scripter->AddScript();
        script.SetUnitName(unitName);
        script.SetSourceText(source);
        return script;
    }

    std::unique_ptr<TluScripter> scripter;
    TRecordingUiService* ui = nullptr;

private:
    std::unique_ptr<TScriptUiService> m_previousUi;
};

// Writes a text file (UTF-8, CR LF), creating its directory.
inline void WriteFile(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    WriteTextFile(path, text);
}

// The message of the exception a call raises; empty when it raises none.
template <class F>
QString ErrorOf(F f)
{
    try {
        f();
    } catch (const Exception& e) {
        return NormalizeLineEnds(e.Message());
    }
    return QString();
}

} // namespace velmora::test
