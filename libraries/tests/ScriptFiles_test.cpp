// Scripts with their expected output: every scripts/NAME.psc runs through a
// Pascal scripter (units from scripts/units) and must show exactly what
// scripts/NAME.expected holds; an error that ends the run follows the output
// as "Class: message" with LF line ends.
#include "LibrariesTestSupport.h"

#include <QDir>
#include <QFileInfo>

namespace velmora::test {
namespace {

const QString kScriptsDir = QStringLiteral(VELMORA_SCRIPT_TESTS_DIR);

std::vector<std::string> ScriptNames()
{
    std::vector<std::string> names;
    const QStringList files = QDir(kScriptsDir).entryList({QStringLiteral("*.psc")}, QDir::Files, QDir::Name);
    for (const QString& file : files)
        names.push_back(QFileInfo(file).completeBaseName().toStdString());
    return names;
}

class ScriptFileTest : public ScripterTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(ScriptFileTest, ShowsTheExpectedOutput)
{
    const QString name = QString::fromStdString(GetParam());
    const QString expectedPath = kScriptsDir + QLatin1Char('/') + name + QStringLiteral(".expected");
    ASSERT_TRUE(QFileInfo::exists(expectedPath)) << "missing " << expectedPath.toStdString();
    TScripterLibraryOptions& options = scripter->LibOptions();
    options.SearchPath().Clear();
    options.SearchPath().Add(kScriptsDir + QStringLiteral("/units"));
    options.SourceFileExt = QStringLiteral(".psc");
    options.UseScriptFiles = true;
    ui->answers = QStringList{QStringLiteral("first answer"), QStringLiteral("second answer")};
    scripter->DefaultScript()->SetUnitName(name);

    const QString output = Run(ReadTextFile(kScriptsDir + QLatin1Char('/') + name + QStringLiteral(".psc")));
    QString expected = ReadTextFile(expectedPath);
    // The file ends with a line break; an error text does not.
    if (expected.endsWith(QLatin1Char('\n')) && !output.endsWith(QLatin1Char('\n')))
        expected.chop(1);
    EXPECT_EQ(output, expected);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptFileTest, ::testing::ValuesIn(ScriptNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
} // namespace velmora::test
