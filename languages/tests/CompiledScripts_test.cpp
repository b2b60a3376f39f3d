// Every Pascal test script, compiled and saved, runs
// from its compiled code alone: loaded into another script of the compiling
// owner and into a fresh owner, it prints the expected output, and saving
// the loaded script gives the same bytes again. Loaded code has no source,
// so positions in error messages read 0,0.

#include "languages/tests/PascalTestSupport.h"

#include "host/rtl/Stream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

QString SourceDir()
{
    return QStringLiteral(VELMORA_SOURCE_DIR);
}

std::vector<std::string> ScriptPaths()
{
    std::vector<std::string> paths;
    const QDir scripts(SourceDir() + QStringLiteral("/languages/tests/scripts/pascal"));
    for (const QString& file : scripts.entryList({QStringLiteral("*.psc")}, QDir::Files, QDir::Name))
        paths.push_back(scripts.filePath(file).toStdString());
    return paths;
}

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

QString WithoutPositions(QString text)
{
    static const QRegularExpression position(QStringLiteral("Source position: \\d+,\\d+"));
    return text.replace(position, QStringLiteral("Source position: 0,0"));
}

QByteArray Save(TluScript& script)
{
    TMemoryStream stream;
    script.SaveCodeToStream(stream);
    return stream.Bytes();
}

// Loads the bytes into the script and runs it: the fixture's output as Run gives it.
QString RunLoaded(test::PascalFixture& fixture, TluScript& script, const QByteArray& bytes)
{
    fixture.output.clear();
    TMemoryStream stream;
    stream.WriteBytes(bytes);
    stream.SetPosition(0);
    try {
        script.LoadCodeFromStream(stream);
    } catch (const Exception& e) {
        return QStringLiteral("LOAD ERROR: ") + e.Message();
    }
    try {
        script.CurrentMachine().Execute();
    } catch (const Exception& e) {
        fixture.output << QStringLiteral("RUNTIME ERROR: ") +
                              QString(e.Message()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    return fixture.output.join(u'\n');
}

class CompiledScripts : public ::testing::TestWithParam<std::string> {};

TEST_P(CompiledScripts, RunFromCompiledCodeAlone)
{
    const QString path = QString::fromStdString(GetParam());
    const QString source = ReadText(path);
    const QString outPath = path.left(path.size() - 4) + QStringLiteral(".out");
    test::PascalFixture compiling;
    const QString direct = compiling.Run(source);
    if (direct.startsWith(QStringLiteral("COMPILE ERROR")))
        GTEST_SKIP() << "the script is a compile error test";
    const QString expected = ReadText(outPath);
    EXPECT_EQ(direct, expected);
    const QByteArray bytes = Save(compiling.script);
    ASSERT_FALSE(bytes.isEmpty());

    // Another script of an owner that compiled the same source.
    test::PascalFixture same;
    same.script.SetSourceText(source);
    same.script.Compile();
    TluPascalScript other(&same.owner);
    EXPECT_EQ(RunLoaded(same, other, bytes), WithoutPositions(expected));
    EXPECT_EQ(Save(other), bytes);

    // A fresh owner that never saw the source.
    test::PascalFixture fresh;
    TluPascalScript loaded(&fresh.owner);
    EXPECT_EQ(RunLoaded(fresh, loaded, bytes), WithoutPositions(expected));
    EXPECT_EQ(Save(loaded), bytes);
}

INSTANTIATE_TEST_SUITE_P(Pascal, CompiledScripts, ::testing::ValuesIn(ScriptPaths()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return QFileInfo(QString::fromStdString(info.param)).completeBaseName().toStdString();
                         });

} // namespace
} // namespace velmora
