// Memory, file and string streams: positions, short reads, the buffer
// helpers' errors, copying and the file open errors.
#include "host/rtl/Exceptions.h"
#include "host/rtl/Stream.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

// A nine-byte stream is built here, "hello", three zero bytes and "!", and the later steps read,
// seek and shrink that same stream.
TEST(MemoryStream, ReadWriteSeekAndSize)
{
    TMemoryStream stream;
    stream.WriteBytes("hello");
    EXPECT_EQ(stream.Position(), 5);
    EXPECT_EQ(stream.Size(), 5);

    // Writing after a seek past the end fills the gap with zeros.
    stream.SetPosition(8);
    stream.WriteBytes("!");
    EXPECT_EQ(stream.Bytes(), QByteArray("hello\0\0\0!", 9));

    char buffer[4] = {};
    // Seeking 2 back from the end of the 9 bytes lands at offset 7, so the first read of 4 gets
    // only the zero byte and "!" at offsets 7 and 8, and the next read, starting at the end, gets
    // 0.
    stream.Seek(-2, soEnd);
    EXPECT_EQ(stream.Read(buffer, 4), 2); // a short read says how much it got
    EXPECT_EQ(stream.Read(buffer, 4), 0);

    // The position was 9 before the shrink, so cutting the size to 2 also pulls the position back
    // to the new end.
    stream.SetSize(2);
    EXPECT_EQ(stream.Position(), 2);
    EXPECT_EQ(stream.Bytes(), "he");
    // A seek to before the start raises EStreamError; the position is not clamped to 0.
    EXPECT_THROW(stream.Seek(-1, soBeginning), EStreamError);
}

TEST(MemoryStream, BufferHelpersInsistOnEveryByte)
{
    TMemoryStream stream;
    stream.WriteBytes("abc");
    stream.SetPosition(1);
    char buffer[8];
    try {
        // From position 1 only "bc" remains, so asking for 3 bytes makes ReadBuffer raise
        // EReadError, where Read would have returned 2.
        stream.ReadBuffer(buffer, 3);
        FAIL() << "no error";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), "Stream read error");
    }
    stream.SetPosition(0);
    stream.ReadBuffer(buffer, 3);
    EXPECT_EQ(QByteArray(buffer, 3), "abc");
}

TEST(FileStream, WriteBufferFailsOnReadOnlyFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("data.bin");
    {
        // The inner scope closes this stream before the reader below opens the same file.
        TFileStream create(path, fmCreate);
        create.WriteBytes("0123456789");
    }
    TFileStream reader(path, fmOpenRead);
    EXPECT_EQ(reader.Size(), 10);
    try {
        // The stream was opened with fmOpenRead, so no byte is written and WriteBuffer raises
        // EWriteError.
        reader.WriteBuffer("x", 1);
        FAIL() << "no error";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), "Stream write error");
    }

    // fmOpenWrite keeps the contents and writes over them.
    {
        TFileStream writer(path, fmOpenWrite);
        writer.SetPosition(2);
        writer.WriteBytes("ab");
        char c;
        // Six bytes lie after the position, yet the read returns 0, because a stream opened with
        // fmOpenWrite does not read.
        EXPECT_EQ(writer.Read(&c, 1), 0);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "01ab456789");
}

TEST(FileStream, OpenAndCreateErrorsNameTheFile)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.txt");
    try {
        TFileStream stream(missing, fmOpenRead);
        FAIL() << "no error";
    } catch (const EFOpenError& e) {
        // Only the start of the message is checked, because the system's reason for the failure
        // follows the quoted path.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot open file \"%1\"").arg(missing))) << e.Message().toStdString();
    }
    const QString inMissingFolder = dir.filePath("no/such/folder/file.txt");
    try {
        // A file in a folder that does not exist cannot be created, and this case raises
        // EFCreateError rather than EFOpenError.
        TFileStream stream(inMissingFolder, fmCreate);
        FAIL() << "no error";
    } catch (const EFCreateError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot create file \"%1\"").arg(inMissingFolder)));
    }
}

TEST(Stream, CopyFromCopiesCountOrWholeSource)
{
    TMemoryStream source;
    source.WriteBytes("abcdef");
    TMemoryStream target;
    source.SetPosition(2);
    EXPECT_EQ(target.CopyFrom(source, 3), 3);
    EXPECT_EQ(target.Bytes(), "cde");
    // With a count of 0 the source is rewound and all 6 bytes are copied, appended at the target's
    // position 3.
    EXPECT_EQ(target.CopyFrom(source, 0), 6); // 0: everything from the start
    EXPECT_EQ(target.Bytes(), "cdeabcdef");
    source.SetPosition(5);
    // From position 5 only 1 byte is left, so a count of 2 cannot be met and EReadError is raised.
    EXPECT_THROW(target.CopyFrom(source, 2), EReadError);
}

TEST(MemoryStream, FileRoundTripAndMissingFile)
{
    QTemporaryDir dir;
    TMemoryStream stream;
    // The explicit length of 9 keeps the leading zero byte, which would otherwise end the C
    // string.
    stream.WriteBytes(QByteArray("\0\1\2binary", 9));
    stream.SaveToFile(dir.filePath("m.bin"));
    TMemoryStream loaded;
    loaded.LoadFromFile(dir.filePath("m.bin"));
    EXPECT_EQ(loaded.Bytes(), stream.Bytes());
    EXPECT_EQ(loaded.Position(), 0);
    EXPECT_THROW(loaded.LoadFromFile(dir.filePath("none.bin")), EFOpenError);
    EXPECT_EQ(loaded.Bytes(), stream.Bytes()); // a failed load leaves the contents
}

TEST(StringStream, DataStringIsUtf8)
{
    TStringStream stream(QString::fromUtf8("gr\xC3\xBC\xC3\x9F"));
    // The two letters take 1 byte each and the two other characters take 2 UTF-8 bytes each, so 2
    // + 2 + 2 = 6.
    EXPECT_EQ(stream.Size(), 6);
    stream.SetPosition(stream.Size());
    stream.WriteString(QStringLiteral("!"));
    EXPECT_EQ(stream.DataString(), QString::fromUtf8("gr\xC3\xBC\xC3\x9F!"));
    stream.SetPosition(0);
    // ReadString counts bytes, so 2 here reads the two one-byte letters from position 0.
    EXPECT_EQ(stream.ReadString(2), "gr");
}

} // namespace
