// The text form of component streams: parsing into the intermediate tree,
// writing it back byte for byte, the binary round trip and hostile input.
#include "host/rtl/Exceptions.h"
#include "host/rtl/ObjectBinary.h"
#include "host/rtl/ObjectTextParser.h"
#include "host/rtl/ObjectTextWriter.h"
#include "host/rtl/Stream.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cmath>

using namespace velmora;

namespace {

// Turns each LF into CRLF so expected writer output can be typed with plain \n. Writer output is
// compared byte for byte, so the CRLF ends matter. Text that already holds CRLF would gain a
// second CR.
QByteArray Crlf(const char* text)
{
    return QByteArray(text).replace("\n", "\r\n");
}

// Writing leaves a memory stream's position at its end, as ReaderStopsAfterTheObject shows. So
// each stream is rewound to 0 before the next step reads it; otherwise the converter would start
// reading at the end. Parser or reader exceptions pass straight out to the caller.
QByteArray TextToBinaryToText(const QByteArray& text)
{
    TMemoryStream textIn, binary, textOut;
    textIn.WriteBytes(text);
    textIn.SetPosition(0);
    ObjectTextToBinary(textIn, binary);
    binary.SetPosition(0);
    ObjectBinaryToText(binary, textOut);
    return textOut.Bytes();
}

// One literal uses every construct the format offers. These include negative and 64-bit integers,
// the s, c and d suffixed floats, #codes inside strings, identifiers, dotted references, sets,
// booleans, nil, Null, binary data, lists and collections with an item index. It also has child
// objects with a position, inherited and inline objects, and an object with no name.
TEST(ObjectText, EveryConstructRoundTripsByteForByte)
{
    const QByteArray text = Crlf(
        "object Form1: TForm1\n"
        "  Left = -8\n"
        "  Tag = 3000000000\n"
        "  Ratio = 0.547337048607005300\n"
        "  Big = 40273.000000000000000000\n"
        "  Scale = 1.5s\n"
        "  Price = 12.5c\n"
        "  When = 45000.25d\n"
        "  Caption = 'It'#39's'#13#10#233't'#233\n"
        "  Empty = ''\n"
        "  Color = clBtnFace\n"
        "  Link = Form2.Table1\n"
        "  Flags = [akLeft, akTop]\n"
        "  None = []\n"
        "  Yes = True\n"
        "  No = False\n"
        "  Nothing = nil\n"
        "  Absent = Null\n"
        "  Small = {0A0B}\n"
        "  NoBytes = {}\n"
        "  Lines.Strings = (\n"
        "    'one'\n"
        "    ''\n"
        "    7)\n"
        "  EmptyList = ()\n"
        "  Columns = <\n"
        "    item\n"
        "      Caption = 'A'\n"
        "    end\n"
        "    item [4]\n"
        "      Width = 10\n"
        "    end>\n"
        "  NoItems = <>\n"
        "  object Button1: TButton [2]\n"
        "    Caption = 'OK'\n"
        "  end\n"
        "  inherited Panel1: TPanel\n"
        "    inline Frame1: TFrame1\n"
        "    end\n"
        "  end\n"
        "  object TMenuItem\n"
        "  end\n"
        "end\n");
    const TStreamObject tree = ParseObjectText(text);
    // The writer must give back the exact input, so the literal is already in the writer's layout:
    // two-space indent, CRLF and "name: class".
    EXPECT_EQ(WriteObjectText(tree), text);
    // The binary form must keep enough detail to give the same bytes again, such as the float
    // suffixes and the item index.
    EXPECT_EQ(TextToBinaryToText(text), text);

    EXPECT_EQ(tree.name, "Form1");
    EXPECT_EQ(tree.className, "TForm1");
    // Only the direct children count: Button1, Panel1 and the nameless TMenuItem. Frame1 sits one
    // level down, under Panel1.
    ASSERT_EQ(tree.children.size(), 3u);
    // The "[2]" after the class name is stored as the position, not as part of the class.
    EXPECT_EQ(tree.children[0].position, 2);
    EXPECT_EQ(tree.children[1].kind, TStreamObjectKind::Inherited);
    EXPECT_EQ(tree.children[1].children[0].kind, TStreamObjectKind::Inline);
    // A header with a single word and no colon fills only the class name.
    EXPECT_TRUE(tree.children[2].name.isEmpty());
    // Property lookup ignores case. The quoted runs and #codes join into one string: 'It', #39,
    // 's', #13#10, #233, 't', #233 give It's, CR LF, then the characters with code 233 around 't'.
    EXPECT_EQ(tree.FindProperty("caption")->value.text, QString::fromUtf8("It's\r\n\xC3\xA9t\xC3\xA9"));
    // 3000000000 is above 2147483647, so it cannot be a 32-bit integer and is kept as Int64.
    EXPECT_EQ(tree.FindProperty("Tag")->value.kind, TStreamValueKind::Int64);
    // A currency value is held as an integer scaled by 10000, so 12.5c becomes 12.5 × 10000 =
    // 125000.
    EXPECT_EQ(tree.FindProperty("Price")->value.integer, 125000);
    EXPECT_EQ(tree.FindProperty("Caption")->line, 9);
}

// Strings longer than 64 characters start on the next line one level deeper
// and break after every 64 characters; #codes count as one character.
TEST(ObjectText, LongStringsWrapEverySixtyFourCharacters)
{
    TStreamObject root;
    root.name = "F";
    root.className = "TF";
    // Exactly 64 characters is still short enough to stay on the property line, as Exact shows.
    const QString sixtyFour = QString(64, u'a');
    root.properties.push_back({"Exact", TStreamValue::String(sixtyFour), 0});
    // 129 characters split into 64 + 64 + 1, giving three quoted pieces joined by " +".
    root.properties.push_back({"Long", TStreamValue::String(sixtyFour + sixtyFour + "b"), 0});
    // 63 'x', a tab and "yz" make 66 characters, so the string wraps. The tab is written as #9 and
    // counts as one character, so the first piece ends after it, at 64.
    root.properties.push_back({"Codes", TStreamValue::String(QString(63, u'x') + "\t" + "yz"), 0});
    // A list item that needs wrapping starts on its own line holding only the indent, and its
    // pieces go one level deeper than the list.
    TStreamProperty list{"Items.Strings", TStreamValue::MakeList({TStreamValue::String(sixtyFour + "c")}), 0};
    root.properties.push_back(list);

    const QByteArray expected = Crlf(
        "object F: TF\n"
        "  Exact = 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'\n"
        "  Long = \n"
        "    'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa' +\n"
        "    'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa' +\n"
        "    'b'\n"
        "  Codes = \n"
        "    'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'#9 +\n"
        "    'yz'\n"
        "  Items.Strings = (\n"
        "    \n"
        "      'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa' +\n"
        "      'c')\n"
        "end\n");
    EXPECT_EQ(WriteObjectText(root), expected);
    EXPECT_EQ(ParseObjectText(expected), root);
}

TEST(ObjectText, BinaryDataOfThirtyTwoBytesOrMoreGoesInLines)
{
    TStreamObject root;
    // With no name the header is just "object TImage", with no colon.
    root.className = "TImage";
    QByteArray data;
    // i * 7 is cut to a char, so 39 × 7 = 273 wraps to 0x11, the last byte in the expected text.
    for (int i = 0; i < 40; ++i)
        data.append(char(i * 7));
    root.properties.push_back({"Picture.Data", TStreamValue::Bytes(data), 0});
    // 40 bytes is at least 32, so the data leaves the property line. A full line holds 32 bytes
    // (64 upper-case hex digits), and the remaining 8 close the brace on the next line.
    const QByteArray expected = Crlf(
        "object TImage\n"
        "  Picture.Data = {\n"
        "    00070E151C232A31383F464D545B626970777E858C939AA1A8AFB6BDC4CBD2D9\n"
        "    E0E7EEF5FC030A11}\n"
        "end\n");
    EXPECT_EQ(WriteObjectText(root), expected);
    EXPECT_EQ(ParseObjectText(expected).properties[0].value.binary, data);
}

TEST(ObjectText, NonAsciiNamesMakeUtf8WithByteOrderMark)
{
    TStreamObject root;
    // A non-ASCII name is written as raw UTF-8, so the whole file gets the byte order mark.
    root.name = QString::fromUtf8("Fen\xC3\xAAtre");
    root.className = "TForm";
    root.properties.push_back({"Caption", TStreamValue::String(QString::fromUtf8("\xC3\xA9")), 0});
    const QByteArray bytes = WriteObjectText(root);
    // The non-ASCII caption is still written as #233, not as raw bytes.
    EXPECT_EQ(bytes, QByteArray("\xEF\xBB\xBF") + Crlf("object Fen\xC3\xAAtre: TForm\n  Caption = #233\nend\n"));
    EXPECT_EQ(ParseObjectText(bytes), root);

    // The caption is still non-ASCII, yet no mark appears. A string written as #codes does not
    // bring the mark on its own; only the name did.
    root.name = "Plain";
    EXPECT_FALSE(WriteObjectText(root).startsWith("\xEF\xBB\xBF"));
}

TEST(ObjectText, FloatsAreWrittenWithoutLosingDigits)
{
    struct Case {
        long double value;
        const char* text;
    };
    // Fixed notation has 18 decimals but at most 16 significant digits: 1/3 gives sixteen 3s and
    // then zeros. Very large or very small magnitudes, and a 17-digit integer, switch to the
    // shortest E form with no plus sign or exponent padding.
    const std::vector<Case> cases = {
        {0.0L, "0.000000000000000000"},
        {-2.5L, "-2.500000000000000000"},
        {1.0L / 3.0L, "0.333333333333333300"},
        {0.0001L, "0.000100000000000000"},
        {1e20L, "1E20"},
        {1.25e-25L, "1.25E-25"},
        {12345678901234567.0L, "1.234567890123457E16"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatStreamExtended(c.value), QString::fromLatin1(c.text)) << c.text;
        // Each text reads back to a value that writes the same text.
        TStreamObject root;
        root.className = "T";
        root.properties.push_back({"X", TStreamValue::Float(c.value), 0});
        const QByteArray text = WriteObjectText(root);
        // Only the text has to stay the same when read back and written again; the long double
        // value may differ.
        EXPECT_EQ(WriteObjectText(ParseObjectText(text)), text) << c.text;
    }
    // The float 0.1 is widened before formatting, so its binary error shows in the 15 significant
    // digits.
    EXPECT_EQ(FormatStreamGeneral(0.1f), "0.100000001490116");
    EXPECT_EQ(FormatStreamGeneral(2.5e-7), "2.5E-7");
    // The integer is divided by 10000 and trailing zeros are dropped: -1234500 becomes -123.45.
    EXPECT_EQ(FormatStreamCurrency(-1234500), "-123.45");
    // The most negative 64-bit value still keeps all four decimal places: -9223372036854775808 /
    // 10000.
    EXPECT_EQ(FormatStreamCurrency(INT64_MIN), "-922337203685477.5808");
}

TEST(ObjectText, ReaderAcceptsLenientSpellings)
{
    // The reader accepts keywords in any case, a space before the colon, no indent, $ hex
    // integers, "+" across lines, #$ hex character codes (#$41 gives the final A), raw UTF-8
    // inside quotes and a last line with no newline. This input goes through the QString overload.
    const TStreamObject tree = ParseObjectText(QString::fromUtf8(
        "OBJECT Form1 : TForm1\n"
        "Hex = $FF\n"
        "Joined = 'ab' +\n  'cd' + #$41\n"
        "Raw = '\xC3\xA9'\n"
        "Flag = TRUE\n"
        "end"));
    EXPECT_EQ(tree.FindProperty("Hex")->value.integer, 255);
    EXPECT_EQ(tree.FindProperty("Joined")->value.text, "abcdA");
    EXPECT_EQ(tree.FindProperty("Raw")->value.text, QString::fromUtf8("\xC3\xA9"));
    EXPECT_EQ(tree.FindProperty("Flag")->value.kind, TStreamValueKind::True);

    // Windows-1252 bytes without a mark decode as such.
    const TStreamObject legacy = ParseObjectText(QByteArray("object A: TA\r\n  S = '\x80'\r\nend\r\n"));
    EXPECT_EQ(legacy.properties[0].value.text, QString(QChar(0x20AC)));
    // Several objects one after the other, as on the clipboard.
    EXPECT_EQ(ParseObjectTexts("object A: TA\nend\nobject B: TB\nend\n").size(), 2u);
}

// One malformed input; the name only labels failures.
struct BadText {
    const char* name;
    QByteArray text;
    const char* message; // expected to appear in the error
};

TEST(ObjectText, BadInputRaisesParserErrorNamingProblemAndLine)
{
    const QByteArray deep = QByteArray("object A: TA\n  X = ") + QByteArray(300, '(') + QByteArray(300, ')') + "\nend\n";
    QByteArray deepObjects;
    for (int i = 0; i < 300; ++i)
        deepObjects += "object A: TA\n";
    const std::vector<BadText> cases = {
        {"empty", "", "Object expected on line 1"},
        {"no keyword", "thing A: TA\nend\n", "'object', 'inherited' or 'inline' expected on line 1"},
        {"truncated", "object A: TA\n  Left = 1\n", "'end' expected on line 3"},
        {"missing equals", "object A: TA\n  Left 1\nend\n", "'=' expected on line 2"},
        {"missing value", "object A: TA\n  Left =\n", "Property value expected on line 3"},
        {"bad value", "object A: TA\n  Left = ?\nend\n", "Invalid property value on line 2"},
        {"unterminated string", "object A: TA\n  S = 'abc\nend\n", "Unterminated string on line 2"},
        {"string ends in plus", "object A: TA\n  S = 'abc' +\nend\n", "String expected on line 3"},
        {"char code too big", "object A: TA\n  S = #70000\nend\n", "Invalid character code on line 2"},
        {"char code without digits", "object A: TA\n  S = #\nend\n", "Invalid character code on line 2"},
        {"integer too big", "object A: TA\n  N = 99999999999999999999\nend\n", "Integer value out of range on line 2"},
        {"glued number", "object A: TA\n  N = 12abc\nend\n", "Invalid number on line 2"},
        {"odd binary", "object A: TA\n  B = {ABC}\nend\n", "odd number of digits on line 2"},
        {"bad binary digit", "object A: TA\n  B = {AZ}\nend\n", "Invalid binary value on line 2"},
        {"open binary", "object A: TA\n  B = {AB", "'}' expected on line 2"},
        {"open set", "object A: TA\n  S = [a, b\nend\n", "']' expected on line 3"},
        {"open list", "object A: TA\n  L = (\n  1\n", "')' expected on line 4"},
        {"collection without item", "object A: TA\n  C = <\n    Width = 1\n  >\nend\n", "'item' expected on line 3"},
        {"property after child", "object A: TA\n  object B: TB\n  end\n  Left = 1\nend\n", "'end' expected on line 4"},
        {"trailing text", "object A: TA\nend\nrubbish\n", "Unexpected text after the end of the object on line 3"},
        {"deep lists", deep, "Nesting too deep on line 2"},
        {"deep objects", deepObjects, "Nesting too deep on line 257"},
    };
    // Only EParserError is caught, so any other exception fails the test. The message is matched
    // as a substring, so extra context around it is allowed.
    for (const BadText& c : cases) {
        try {
            ParseObjectText(c.text);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EParserError& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.message))) << c.name << ": " << e.Message().toStdString();
        }
    }
}

// Binary input is untrusted as well: damaged bytes raise EReadError naming the offset.
TEST(ObjectBinary, DamagedStreamsRaiseReadError)
{
    TMemoryStream good;
    // The stream holds a string property and a list, so there are length-prefixed and nested
    // values to damage.
    WriteObjectBinary(ParseObjectText(QByteArray("object A: TA\n  S = 'x'\n  L = (1 2)\nend\n")), good);
    const QByteArray bytes = good.Bytes();

    struct Case {
        const char* name;
        QByteArray bytes;
        const char* message;
    };
    QByteArray badKind = bytes;
    // This is the index of the value tag of property S, per the trailing comment.
    const qsizetype valueTag = bytes.indexOf("\x01S") + 2; // after the property name "S"
    // An unknown tag must be refused by number, and the message names the 99.
    badKind[valueTag] = char(99);
    // The stream keeps everything up to the tag and then five bytes, which the reader decodes as
    // the length 4294967295. That length must be refused by value.
    QByteArray hugeString = bytes.left(valueTag + 1) + QByteArray("\xFF\xFF\xFF\xFF\x0F", 5);
    // The five leading bytes of the good stream, followed by 300 copies of one six-byte record
    // naming class TA, so the nesting goes past the reader's limit.
    QByteArray deep = bytes.left(5);
    for (int i = 0; i < 300; ++i)
        deep += QByteArray("\xF0\x02TA\x00\x00", 6);
    const std::vector<Case> cases = {
        {"empty", QByteArray(), "Invalid stream format"},
        {"text instead", "object A: TA", "Invalid stream format"},
        {"truncated", bytes.left(bytes.size() - 3), "Unexpected end of stream"},
        {"unknown value kind", badKind, "Invalid value kind 99"},
        {"huge length", hugeString, "Invalid length 4294967295"},
        {"deep nesting", deep, "Nesting too deep"},
        {"class name with a blank", bytes.left(5) + QByteArray("\xF0\x03" "A B" "\x00\x00\x00", 8), "Invalid class name"},
        {"property name with a blank", bytes.left(5) + QByteArray("\xF0\x02" "TA" "\x00\x03" "a b" "\x0E\x00\x00", 12),
         "Invalid property name"},
    };
    // Every failure must be an EReadError, and its message must also give the offset where reading
    // stopped.
    for (const Case& c : cases) {
        TMemoryStream stream;
        stream.WriteBytes(c.bytes);
        stream.SetPosition(0);
        try {
            ReadObjectBinary(stream);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EReadError& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.message))) << c.name << ": " << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QLatin1String("at offset"))) << c.name;
        }
    }
    // Every truncation of a valid stream fails cleanly.
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        TMemoryStream stream;
        stream.WriteBytes(bytes.left(n));
        stream.SetPosition(0);
        EXPECT_THROW(ReadObjectBinary(stream), EReadError) << n;
    }
}

TEST(ObjectBinary, ReaderStopsAfterTheObject)
{
    TMemoryStream stream;
    // Some bytes sit before the object so that the reader starts mid-stream rather than at 0.
    stream.WriteBytes("prefix");
    const int64_t start = stream.Position();
    WriteObjectBinary(ParseObjectText(QByteArray("object A: TA\nend\n")), stream);
    const int64_t end = stream.Position();
    stream.WriteBytes("tail");
    stream.SetPosition(start);
    // IsObjectBinary only peeks: it must leave the position where it was so that the real read can
    // follow.
    EXPECT_TRUE(IsObjectBinary(stream));
    EXPECT_EQ(stream.Position(), start);
    EXPECT_EQ(ReadObjectBinary(stream).className, "TA");
    // The reader stops exactly after the object and leaves "tail" unread.
    EXPECT_EQ(stream.Position(), end);
}

QString CorpusFolder()
{
    // The environment variable comes first, then a path under the source tree, then a fixed path.
    // An unset variable yields an empty string, which the check below skips.
    const QStringList candidates = {
        qEnvironmentVariable("VELMORA_FORMS_CORPUS"),
        QStringLiteral(VELMORA_SOURCE_DIR "/../shared/forms-corpus"),
        QStringLiteral("/work/shared/forms-corpus"),
    };
    for (const QString& folder : candidates)
        if (!folder.isEmpty() && QDir(folder).exists())
            return folder;
    // An empty result means there is no corpus, and the test skips.
    return QString();
}

// Real form files from another designer: each parses, and text -> binary ->
// text gives the same text (line ends aside).
TEST(ObjectTextCorpus, EveryFileRoundTrips)
{
    const QString folder = CorpusFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "form corpus not present";
    QStringList files;
    // Only files one folder level down are collected; files directly in the corpus folder are
    // ignored.
    for (const QString& sub : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QString& name : QDir(folder + "/" + sub).entryList({"*.dfm", "*.sfm"}, QDir::Files))
            files.append(folder + "/" + sub + "/" + name);
    if (files.isEmpty())
        GTEST_SKIP() << "form corpus is empty";
    for (const QString& path : files) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        QByteArray original = file.readAll();
        // Line ends are reduced to LF on both sides, since the writer emits CRLF while corpus
        // files may use either.
        original.replace("\r\n", "\n");
        try {
            const QByteArray again = TextToBinaryToText(original);
            QByteArray normalized = again;
            normalized.replace("\r\n", "\n");
            EXPECT_EQ(normalized, original) << path.toStdString();
        } catch (const Exception& e) {
            ADD_FAILURE() << path.toStdString() << ": " << e.Message().toStdString();
        }
    }
}

} // namespace
