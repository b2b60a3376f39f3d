/*
 * Tests the text-file helpers against files in a temporary folder. Decoding goes by byte-order
 * mark, then UTF-8, then Windows-1252, and CRLF, LF and a lone CR all become one line end. Writing
 * gives UTF-8 with no mark and CRLF, and errors are raised for files that cannot be opened,
 * created or written. The fixture gives each test its own folder and helpers that write and read
 * raw bytes, so results are compared byte for byte without going through the code under test. A
 * save file whose writes fail lets one test check that the old file survives.
 */
#include "host/rtl/TextFile.h"

#include "host/rtl/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include "host/rtl/tests/QStringPrint.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Each test gets a fresh temporary folder, removed with the fixture, plus helpers for raw file
// bytes.
class TextFileTest : public ::testing::Test {
protected:
    QString PathOf(const QString& name) const { return m_dir.filePath(name); }

    QString WriteBytes(const QString& name, const QByteArray& bytes) const
    {
        const QString path = PathOf(name);
        QFile file(path);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // that return void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QByteArray BytesOf(const QString& path) const
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // Hidden files are listed too, so that no file left behind in the folder escapes the check.
    QStringList Entries() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir m_dir;
};

// A save file whose every write fails, as on a full disk.
class FailingSaveFile : public QSaveFile {
public:
    using QSaveFile::QSaveFile;

protected:
    // Every write fails with an error string, and the test below expects that string to appear in
    // the raised message.
    qint64 writeData(const char*, qint64) override
    {
        setErrorString(QStringLiteral("No space left on device"));
        return -1;
    }
};

} // namespace

TEST_F(TextFileTest, DecodesByMarkThenUtf8ThenWindows1252)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString expected;
    };
    // A mark at the start chooses the encoding and is dropped; a mark further in is kept as
    // U+FEFF. Bytes that are not valid UTF-8 fall back to Windows-1252, whose undefined bytes map
    // to the code point of the same number.
    const Case cases[] = {
        {"utf8 with mark", QByteArray("\xEF\xBB\xBF" "caf\xC3\xA9"), QStringLiteral("café")},
        {"utf8 without mark", QByteArray("caf\xC3\xA9 \xE2\x82\xAC"), QStringLiteral("café €")},
        {"utf16 le", QByteArray("\xFF\xFE" "c\0a\0f\0\xE9\0", 10), QStringLiteral("café")},
        {"utf16 be", QByteArray("\xFE\xFF" "\0c\0a\0f\0\xE9", 10), QStringLiteral("café")},
        {"windows-1252", QByteArray("caf\xE9 \x80 \x93q\x94 \x85"), QStringLiteral("café € “q” …")},
        {"windows-1252 undefined bytes", QByteArray("\x81\x8D\x8F\x90\x9D"), QStringLiteral("\u0081\u008D\u008F\u0090\u009D")},
        {"ascii", QByteArray("plain"), QStringLiteral("plain")},
        {"empty", QByteArray(), QString()},
        {"only a mark", QByteArray("\xEF\xBB\xBF"), QString()},
        {"mark kept inside", QByteArray("\xEF\xBB\xBF" "a\xEF\xBB\xBF" "b"), QStringLiteral("a\uFEFFb")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeText(c.bytes), c.expected) << c.name;
}

TEST_F(TextFileTest, Windows1252WithCrLineEndsReadsBack)
{
    // The file uses lone CRs and Windows-1252 bytes, and ReadTextFile turns each line end into LF.
    const QString path = WriteBytes("legacy.psc", QByteArray("begin\r  s := 'Gr\xFC\xDF" "e \x80';\rend.\r"));
    EXPECT_EQ(ReadTextFile(path), QStringLiteral("begin\n  s := 'Grüße €';\nend.\n"));
    // ReadTextLines drops the final line end instead of yielding an empty last line.
    EXPECT_EQ(ReadTextLines(path), (QStringList{"begin", QStringLiteral("  s := 'Grüße €';"), "end."}));
}

TEST_F(TextFileTest, AllLineEndConventionsBecomeOne)
{
    // "\r\r\n" is a lone CR followed by CRLF, so it gives two line ends, and the trailing "\n\r"
    // also gives two.
    EXPECT_EQ(NormalizeLineEnds(QStringLiteral("a\r\nb\rc\nd\r\r\ne\n\r")), QStringLiteral("a\nb\nc\nd\n\ne\n\n"));
    // The optional second argument chooses the line end to write in place of LF.
    EXPECT_EQ(NormalizeLineEnds(QStringLiteral("a\nb"), QStringLiteral("\r\n")), QStringLiteral("a\r\nb"));

    struct Case {
        QByteArray bytes;
        QStringList lines;
    };
    // "a\r\rb" has an empty line between two CRs, "\n" is one empty line, and an empty file has no
    // lines.
    const Case cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"", {}},
        {"\n", {""}},
        {"x", {"x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadTextLines(WriteBytes("lines.txt", c.bytes)), c.lines) << c.bytes.toStdString();
}

TEST_F(TextFileTest, WritesUtf8WithoutMarkAndCrLf)
{
    const QString path = PathOf("unit.psc");
    // Every kind of line end is written as CRLF, in UTF-8 without a mark, and no line end is added
    // after "ü".
    WriteTextFile(path, QStringLiteral("a\nb\r\nc\rü"));
    EXPECT_EQ(BytesOf(path), QByteArray("a\r\nb\r\nc\r\n\xC3\xBC"));
    EXPECT_EQ(ReadTextFile(path), QStringLiteral("a\nb\nc\nü"));

    // Unlike WriteTextFile, WriteTextLines ends the last line with CRLF too.
    WriteTextLines(path, {"one", QStringLiteral("zwei ä")});
    EXPECT_EQ(BytesOf(path), QByteArray("one\r\nzwei \xC3\xA4\r\n"));
    EXPECT_EQ(ReadTextLines(path), (QStringList{"one", QStringLiteral("zwei ä")}));
}

TEST_F(TextFileTest, FailedWriteLeavesTheOldFileIntact)
{
    const QString path = WriteBytes("form.sfm", "old contents\r\n");
    // The file already exists with old contents; this overload of WriteTextFile writes through the
    // given save file.
    FailingSaveFile file(path);
    try {
        WriteTextFile(file, QStringLiteral("new contents"));
        FAIL() << "the failed write was reported as success";
    } catch (const EInOutError& e) {
        // The message quotes the path and then adds the device's error string.
        EXPECT_EQ(e.Message(), QStringLiteral("Cannot write file \"%1\". No space left on device").arg(path));
    }
    EXPECT_EQ(BytesOf(path), QByteArray("old contents\r\n"));
    EXPECT_EQ(Entries(), QStringList{"form.sfm"}) << "no temporary file is left behind";
}

TEST_F(TextFileTest, UncreatableFileRaisesAndKeepsNothing)
{
    // The parent folder does not exist, so the file cannot be created.
    const QString path = PathOf("missing-folder/unit.psc");
    try {
        WriteTextFile(path, QStringLiteral("text"));
        FAIL() << "nothing raised";
    } catch (const EFCreateError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(path)))
            << e.Message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(path));
    // Nothing at all was created in the test folder, not even a partial file.
    EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(TextFileTest, MissingFileRaisesOnRead)
{
    const QString path = PathOf("absent.psc");
    try {
        ReadTextFile(path);
        FAIL() << "nothing raised";
    } catch (const EFOpenError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot open file \"%1\". ").arg(path)))
            << e.Message().toStdString();
    }
    // ReadTextLines fails the same way as ReadTextFile.
    EXPECT_THROW(ReadTextLines(path), EFOpenError);
}
