// INI files: case-insensitive sections and keys, typed reads, layout kept
// through a round trip, and atomic writing.
#include "host/rtl/Exceptions.h"
#include "host/rtl/IniFile.h"
#include "host/rtl/StringList.h"

#include <QFile>
#include <array>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares unequal to the
// expected bytes instead of throwing.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // In a void helper, ASSERT_TRUE only leaves this function on failure; the calling test carries
    // on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// CRLF endings, a ';' comment and a '#' comment, a blank line and the spaced "File1 = main.psc"
// let the round trip check that the layout survives byte for byte. The reads show that the spaces
// around '=' belong to neither the key nor the value.
const QByteArray kProject =
    "; project settings\r\n"
    "[Files]\r\n"
    "File1 = main.psc\r\n"
    "# the language of file 1\r\n"
    "Language1=Pascal\r\n"
    "\r\n"
    "[Options]\r\n"
    "Count=$1F\r\n"
    "Ratio=2.5\r\n"
    "Debug=1\r\n"
    "Flag=True\r\n";

TEST(IniFile, ReadsWithoutRegardToCase)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.vlproj");
    WriteBytes(path, kProject);
    TMemIniFile ini(path);
    EXPECT_EQ(ini.ReadString("files", "FILE1", "?"), "main.psc");
    EXPECT_EQ(ini.ReadString("Files", "Missing", "?"), "?");
    EXPECT_EQ(ini.ReadSections(), QStringList({"Files", "Options"}));
    // Keys come back in file order with their stored spelling, and comment lines are not entries.
    EXPECT_EQ(ini.ReadSection("FILES"), QStringList({"File1", "Language1"}));
    EXPECT_EQ(ini.ReadSectionValues("Files"), QStringList({"File1=main.psc", "Language1=Pascal"}));
    EXPECT_TRUE(ini.SectionExists("options"));
    EXPECT_FALSE(ini.SectionExists("Other"));
    EXPECT_TRUE(ini.ValueExists("OPTIONS", "ratio"));

    TStringList names;
    ini.ReadSection("Options", names);
    // The TStringList overload fills the given list, here with the four Options keys.
    EXPECT_EQ(names.Count(), 4);
}

// One stored text with the expected results of ReadInteger (default -1), ReadBool (default true)
// and ReadFloat (default -1).
struct TypedCase {
    const char* value;
    int integer;
    bool boolean;
    double real;
};

TEST(IniFile, TypedReadsFallBackToTheDefault)
{
    // "$1F" reads as the hex integer 31, but as a float it falls back to -1. "$FFFFFFFF" wraps to
    // the integer -1. "True" is a boolean but not an integer. "99999999999" overflows int and
    // gives the default, yet reads fine as a float. "" gives every default.
    const std::vector<TypedCase> cases = {
        {"42", 42, true, 42},
        {"-7", -7, true, -7},
        {"$1F", 31, true, -1},
        {"0x10", 16, true, -1},
        {"$FFFFFFFF", -1, true, -1},
        {"0", 0, false, 0},
        {"True", -1, true, -1},
        {"false", -1, false, -1},
        {"2.5", -1, true, 2.5},
        {"1e3", -1, true, 1000},
        {"abc", -1, true, -1},
        {"99999999999", -1, true, 99999999999.0},
        {"", -1, true, -1},
    };
    // An empty path gives an in-memory file with nothing loaded; UpdateFile is never called on it.
    TMemIniFile ini{QString()};
    for (const TypedCase& c : cases) {
        // Every case overwrites the same key, so each read sees only the current text.
        ini.WriteString("S", "K", c.value);
        EXPECT_EQ(ini.ReadInteger("S", "K", -1), c.integer) << c.value;
        EXPECT_EQ(ini.ReadBool("S", "K", true), c.boolean) << c.value;
        EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "K", -1), c.real) << c.value;
    }
    ini.WriteInteger("S", "I", -12);
    ini.WriteBool("S", "B", false);
    ini.WriteFloat("S", "F", 0.1);
    EXPECT_EQ(ini.ReadString("S", "I", ""), "-12");
    EXPECT_EQ(ini.ReadString("S", "B", ""), "0");
    // EXPECT_EQ, not a near-equality check: WriteFloat must keep enough digits for 0.1 to read
    // back as the very same double.
    EXPECT_EQ(ini.ReadFloat("S", "F", 0), 0.1);
}

TEST(IniFile, RoundTripKeepsCommentsBlankLinesAndOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.ini");
    WriteBytes(path, kProject);
    {
        TMemIniFile ini(path);
        // The inner scope ends this first instance before the bytes are read, and rewriting
        // unchanged data must reproduce the input exactly.
        ini.UpdateFile();
    }
    EXPECT_EQ(ReadBytes(path), kProject);

    TMemIniFile ini(path);
    ini.WriteString("FILES", "file1", "other.psc"); // existing key keeps its place and spelling
    ini.WriteString("Files", "FileCount", "1");     // a new key follows the last entry
    ini.DeleteKey("Options", "Flag");
    ini.WriteString("New", "Key", "Value");         // a new section goes last
    ini.UpdateFile();
    // File1 keeps its stored spelling but loses the spaces around '='. FileCount lands after
    // Language1, ahead of the blank line. Flag is gone, and a blank line now separates the new
    // [New] section.
    EXPECT_EQ(ReadBytes(path),
              "; project settings\r\n"
              "[Files]\r\n"
              "File1=other.psc\r\n"
              "# the language of file 1\r\n"
              "Language1=Pascal\r\n"
              "FileCount=1\r\n"
              "\r\n"
              "[Options]\r\n"
              "Count=$1F\r\n"
              "Ratio=2.5\r\n"
              "Debug=1\r\n"
              "\r\n"
              "[New]\r\n"
              "Key=Value\r\n");
    // Section names match regardless of case, so "options" removes [Options], but only in memory.
    ini.EraseSection("options");
    EXPECT_EQ(ini.ReadSections(), QStringList({"Files", "New"}));
    TMemIniFile reread(path);
    EXPECT_EQ(reread.ReadString("Options", "Debug", ""), "1"); // nothing written until UpdateFile
}

TEST(IniFile, FailedUpdateLeavesTheOldFileIntact)
{
    QTemporaryDir dir;
    // The longest name a folder allows: the temporary file beside it cannot
    // be created, so writing fails before the old file is touched.
    const QString path = dir.filePath(QString(250, u'n') + ".ini");
    WriteBytes(path, kProject);
    TMemIniFile ini(path);
    ini.WriteString("Files", "File1", "changed.psc");
    try {
        ini.UpdateFile();
        FAIL() << "no error";
    } catch (const EIniFileException& e) {
        // Only the start of the message is checked: it must name the full target path.
        EXPECT_TRUE(e.Message().startsWith("Unable to write to " + path)) << e.Message().toStdString();
    }
    EXPECT_EQ(ReadBytes(path), kProject);

    // TIniFile writes through, and undoes a change it could not write.
    TIniFile direct(path);
    EXPECT_THROW(direct.WriteString("Files", "File1", "changed.psc"), EIniFileException);
    // The in-memory value is rolled back as well, not only the file on disk.
    EXPECT_EQ(direct.ReadString("Files", "File1", ""), "main.psc");
    EXPECT_EQ(ReadBytes(path), kProject);
}

TEST(IniFile, IniFileWritesEveryChangeAtOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("direct.ini");
    TIniFile ini(path);
    ini.WriteInteger("Window", "Left", 10);
    // A fresh TMemIniFile rereads the file after each call, which shows the change reached disk
    // without any UpdateFile.
    EXPECT_EQ(TMemIniFile(path).ReadInteger("Window", "Left", 0), 10);
    ini.DeleteKey("Window", "Left");
    EXPECT_FALSE(TMemIniFile(path).ValueExists("Window", "Left"));
    ini.EraseSection("Window");
    EXPECT_FALSE(TMemIniFile(path).SectionExists("Window"));
}

TEST(IniFile, RefusesNamesAndValuesThatWouldCorruptTheFile)
{
    TMemIniFile ini{QString()};
    // Each triple would break the line format: a newline in a value, '=' in a key, an empty key,
    // ']' in a section name, or a key starting with the ';' comment marker.
    const std::vector<std::array<QString, 3>> bad = {
        {"S", "K", "two\nlines"},
        {"S", "A=B", "v"},
        {"S", "", "v"},
        {"S]x", "K", "v"},
        {"S", ";K", "v"},
    };
    for (const auto& [section, key, value] : bad)
        EXPECT_THROW(ini.WriteString(section, key, value), EIniFileException) << key.toStdString();
    // A refused write leaves nothing behind, not even the section it named.
    EXPECT_TRUE(ini.ReadSections().isEmpty());
}

} // namespace
