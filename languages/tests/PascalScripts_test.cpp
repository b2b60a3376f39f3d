// Scripts with their expected output: every NAME.psc under scripts/pascal
// and every NAME.bsc under scripts/basic is compiled and run, and what it
// prints (through the test library's Print and Dump) must equal NAME.out. A
// script that fails prints "COMPILE ERROR: ..." or "RUNTIME ERROR: ..." as
// its last output.

#include "languages/tests/PascalTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

struct ScriptLanguage {
    TScriptLanguage Language;
    const char* Folder;
    const char* Extension;
};

const ScriptLanguage kPascal{slPascal, "pascal", ".psc"};
const ScriptLanguage kBasic{slBasic, "basic", ".bsc"};

QDir ScriptsDir(const ScriptLanguage& language)
{
    // From the build, not from __FILE__: the compiler launcher may make source paths relative.
    return QDir(QStringLiteral(VELMORA_SCRIPTS_DIR "/") + QLatin1String(language.Folder));
}

std::vector<std::string> ScriptNames(const ScriptLanguage& language)
{
    std::vector<std::string> names;
    const QStringList files = ScriptsDir(language).entryList({u'*' + QLatin1String(language.Extension)}, QDir::Files,
                                                             QDir::Name);
    for (const QString& file : files)
        names.push_back(QFileInfo(file).completeBaseName().toStdString());
    return names;
}

// The file's text with LF line ends and no trailing line break.
QString ReadText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<cannot read %1>").arg(path);
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

void ExpectOutput(const ScriptLanguage& language, const std::string& script)
{
    const QString name = QString::fromStdString(script);
    const QDir dir = ScriptsDir(language);
    test::PascalFixture fixture(language.Language);
    const QString output = fixture.Run(ReadText(dir.filePath(name + QLatin1String(language.Extension))));
    EXPECT_EQ(output, ReadText(dir.filePath(name + QStringLiteral(".out")))) << output.toStdString();
}

void ExpectEveryScriptHasItsOutput(const ScriptLanguage& language)
{
    const std::vector<std::string> names = ScriptNames(language);
    ASSERT_FALSE(names.empty()) << "no scripts in " << ScriptsDir(language).absolutePath().toStdString();
    for (const std::string& name : names)
        EXPECT_TRUE(ScriptsDir(language).exists(QString::fromStdString(name) + QStringLiteral(".out"))) << name;
}

std::string ParamName(const ::testing::TestParamInfo<std::string>& info)
{
    return info.param;
}

class PascalScripts : public ::testing::TestWithParam<std::string> {};

TEST_P(PascalScripts, PrintTheExpectedOutput)
{
    ExpectOutput(kPascal, GetParam());
}

class BasicScripts : public ::testing::TestWithParam<std::string> {};

TEST_P(BasicScripts, PrintTheExpectedOutput)
{
    ExpectOutput(kBasic, GetParam());
}

TEST(ScriptFiles, EveryScriptHasItsExpectedOutput)
{
    ExpectEveryScriptHasItsOutput(kPascal);
    ExpectEveryScriptHasItsOutput(kBasic);
}

INSTANTIATE_TEST_SUITE_P(Pascal, PascalScripts, ::testing::ValuesIn(ScriptNames(kPascal)), ParamName);
INSTANTIATE_TEST_SUITE_P(Basic, BasicScripts, ::testing::ValuesIn(ScriptNames(kBasic)), ParamName);

} // namespace
} // namespace velmora
