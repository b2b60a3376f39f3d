// Pascal scripts with their expected output: every NAME.psc under
// scripts/pascal is compiled and run, and what it prints (through the test
// library's Print and Dump) must equal NAME.out. A script that fails prints
// "COMPILE ERROR: ..." or "RUNTIME ERROR: ..." as its last output.

#include "languages/tests/PascalTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

QDir ScriptsDir()
{
    // From the build, not from __FILE__: the compiler launcher may make source paths relative.
    return QDir(QStringLiteral(VELMORA_PASCAL_SCRIPTS_DIR));
}

std::vector<std::string> ScriptNames()
{
    std::vector<std::string> names;
    const QStringList files = ScriptsDir().entryList({QStringLiteral("*.psc")}, QDir::Files, QDir::Name);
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

class PascalScripts : public ::testing::TestWithParam<std::string> {};

TEST_P(PascalScripts, PrintTheExpectedOutput)
{
    const QString name = QString::fromStdString(GetParam());
    const QDir dir = ScriptsDir();
    test::PascalFixture fixture;
    const QString output = fixture.Run(ReadText(dir.filePath(name + QStringLiteral(".psc"))));
    EXPECT_EQ(output, ReadText(dir.filePath(name + QStringLiteral(".out"))));
}

TEST(PascalScriptFiles, EveryScriptHasItsExpectedOutput)
{
    const std::vector<std::string> names = ScriptNames();
    ASSERT_FALSE(names.empty()) << "no scripts in " << ScriptsDir().absolutePath().toStdString();
    for (const std::string& name : names)
        EXPECT_TRUE(ScriptsDir().exists(QString::fromStdString(name) + QStringLiteral(".out"))) << name;
}

INSTANTIATE_TEST_SUITE_P(Pascal, PascalScripts, ::testing::ValuesIn(ScriptNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
} // namespace velmora
