// TFileClass: reading by the host text-file rules with byte positions,
// writing UTF-8 with CR LF, and its input/output errors.
#include "LibrariesTestSupport.h"

#include "libraries/FileClass.h"

#include <QTemporaryDir>

namespace velmora::test {
namespace {

// Writes the bytes exactly as given and truncates any earlier content; an ASSERT failure here
// returns only from this helper, not from the calling test.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A file that cannot be opened reads as an empty byte array, so a missing file and an empty one
// compare the same.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every line with the position after it: "<line>@pos|...".
QString ReadAll(TFileClass& file)
{
    // Eof is checked before every ReadLn, so an empty file gives the empty text and the position
    // is sampled after each line, including its line end.
    QString result;
    while (!file.Eof()) {
        const QString line = file.ReadLn();
        result += QStringLiteral("<%1>@%2|").arg(line).arg(file.FilePos());
    }
    return result;
}

// startPos is the position right after the byte order mark: 3 for the UTF-8 mark, 2 for the UTF-16
// one, 0 without a mark.
struct ReadCase {
    const char* name;
    QByteArray bytes;
    const char* expected; // UTF-8
    int startPos;
};

class FileReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(FileReadTest, LinesAndPositions)
{
    // Each case writes its raw bytes to a fresh temporary directory, so no case sees another's
    // file.
    const ReadCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("in.txt"));
    WriteBytes(path, c.bytes);
    TFileClass file(path);
    file.Reset();
    // FileSize counts raw bytes, the byte order mark included.
    EXPECT_EQ(file.FileSize(), c.bytes.size());
    EXPECT_EQ(file.FilePos(), c.startPos);
    EXPECT_EQ(ReadAll(file), QString::fromUtf8(c.expected));
    EXPECT_EQ(file.ReadLn(), QString()); // past the end: the empty text
}

// Positions count bytes, not characters: for "one\r\ntwo\r\n" the pair CR LF ends a line, so "one"
// ends at 3+2=5 and "two" at 10; in EmptyLinesKept "\r\n" gives 2, "\n" gives 3 and "x\n" gives 5;
// without a mark, bytes that are not UTF-8 are read as Windows-1252 and still advance one position
// per byte.
const ReadCase kReadCases[] = {
    {"CrLf", QByteArray("one\r\ntwo\r\n"), "<one>@5|<two>@10|", 0},
    {"LfAndNoFinalLineEnd", QByteArray("one\ntwo"), "<one>@4|<two>@7|", 0},
    {"CrOnly", QByteArray("a\rb\r"), "<a>@2|<b>@4|", 0},
    {"EmptyLinesKept", QByteArray("\r\n\nx\n"), "<>@2|<>@3|<x>@5|", 0},
    {"Utf8WithMark", QByteArray("\xEF\xBB\xBF\xC3\xA9t\xC3\xA9\r\n"), "<\xC3\xA9t\xC3\xA9>@10|", 3},
    {"Windows1252", QByteArray("\x80 5\n\xE9t\xE9\n"), "<\xE2\x82\xAC 5>@4|<\xC3\xA9t\xC3\xA9>@8|", 0},
    {"Utf16LittleEndian", QByteArray("\xFF\xFE" "a\0b\0\r\0\n\0c\0", 12), "<ab>@10|<c>@12|", 2},
    {"EmptyFile", QByteArray(), "", 0},
};

// The lambda names each instantiated test after its case, so failures read as
// FileClass/FileReadTest.LinesAndPositions/CrLf.
INSTANTIATE_TEST_SUITE_P(FileClass, FileReadTest, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(FileClass, RewriteTruncatesAndAppendAddsWithCrLfLineEnds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    WriteBytes(path, QByteArray("old content that is longer\n"));
    TFileClass file(path);
    // Rewrite truncates: the longer old content must be gone afterwards.
    file.Rewrite();
    file.Write(QStringLiteral("a\nb"));
    file.WriteLn(QString::fromUtf8("\xC3\xA9"));
    // The LF inside "a\nb" is written as CR LF, so 'a', CR, LF and 'b' take 4 bytes, the UTF-8
    // character 2 and WriteLn's CR LF 2 more, giving 8.
    EXPECT_EQ(file.FilePos(), 8);
    // Write flushes: the bytes are in the file before it is closed.
    EXPECT_EQ(ReadBytes(path), QByteArray("a\r\nb\xC3\xA9\r\n"));
    file.Close();
    file.Append();
    file.WriteLn(QStringLiteral("c"));
    // Append keeps the 8 bytes and adds "c" with CR LF, so 8+3=11.
    EXPECT_EQ(file.FileSize(), 11);
    file.Close();
    EXPECT_EQ(ReadBytes(path), QByteArray("a\r\nb\xC3\xA9\r\nc\r\n"));
}

TEST(FileClass, AppendCreatesAMissingFileAndTheDestructorCloses)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("new.txt"));
    {
        // The object is destroyed at the closing brace, so the check below only passes if the
        // destructor wrote out and closed the file.
        TFileClass file(path);
        file.Append();
        file.WriteLn(QStringLiteral("kept"));
    }
    EXPECT_EQ(ReadBytes(path), QByteArray("kept\r\n"));
}

TEST(FileClass, ResetAfterWritingReadsWhatWasWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TFileClass file(dir.filePath(QStringLiteral("x.txt")));
    file.Rewrite();
    file.WriteLn(QStringLiteral("1"));
    file.Reset(); // closes the writer first
    // "1" plus CR LF is 3 bytes, hence @3.
    EXPECT_EQ(ReadAll(file), QStringLiteral("<1>@3|"));
}

// Each action runs on a fresh object that names the missing file; %1 is replaced with that path
// before comparing.
struct ErrorCase {
    const char* name;
    std::function<void(TFileClass&)> action;
    const char* expected; // %1 is the file name
};

TEST(FileClass, ErrorsNameTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("missing.txt"));
    // The parent directory "none" never exists, so nothing can be created at this path.
    const QString noDir = dir.filePath(QStringLiteral("none/out.txt"));
    const ErrorCase cases[] = {
        {"ResetMissing", [](TFileClass& f) { f.Reset(); }, "Cannot open file \"%1\". No such file or directory"},
        {"ReadClosed", [](TFileClass& f) { f.ReadLn(); }, "File \"%1\" is not open"},
        {"EofClosed", [](TFileClass& f) { f.Eof(); }, "File \"%1\" is not open"},
        {"PosClosed", [](TFileClass& f) { f.FilePos(); }, "File \"%1\" is not open"},
        {"WriteClosed", [](TFileClass& f) { f.Write(QStringLiteral("x")); }, "File \"%1\" is not open"},
        {"ReadWhileWriting",
         [](TFileClass& f) {
             f.Rewrite();
             f.ReadLn();
         },
         "File \"%1\" is not open for reading"},
    };
    // Only EInOutError is caught: an action that does not raise one adds a failure, and any other
    // exception ends the test.
    for (const ErrorCase& c : cases) {
        TFileClass file(missing);
        try {
            c.action(file);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.expected).arg(missing)) << c.name;
        }
        // ReadWhileWriting's Rewrite creates the file, so it is removed after every case to keep
        // the next case's file missing.
        QFile::remove(missing);
    }
    TFileClass nowhere(noDir);
    try {
        nowhere.Rewrite();
        ADD_FAILURE() << "Rewrite into a missing directory succeeded";
    } catch (const EInOutError& e) {
        // Only the prefix is compared; the text after it is left unchecked.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot create file \"%1\".").arg(noDir)))
            << e.Message().toStdString();
    }
    // The object is made before the file exists; only Reset opens it, after the bytes are written.
    TFileClass reading(missing);
    WriteBytes(missing, QByteArray("x\n"));
    reading.Reset();
    // A file opened by Reset rejects writes.
    EXPECT_THROW(reading.Write(QStringLiteral("y")), EInOutError);
}

} // namespace
} // namespace velmora::test
