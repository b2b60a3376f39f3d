// String lists: text conversions, name/value lines, sorting and duplicates,
// change notifications and files.
#include "host/rtl/Exceptions.h"
#include "host/rtl/Stream.h"
#include "host/rtl/StringList.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Records the notifications it receives as method values.
class ChangeListener : public TObject {
public:
    // One entry per notification, in the order they arrive, so a test can check both what was sent
    // and how often.
    QStringList events;
    void Changing(TObject*) { events << "changing"; }
    // The sender is cast to TStringList, so this handler fits only lists of that class, and it
    // records their Count at the moment of the change.
    void Changed(TObject* sender) { events << QString("change %1").arg(static_cast<TStringList*>(sender)->Count()); }
};

QStringList Lines(const TStrings& list)
{
    return list.ToStringList();
}

TEST(StringList, TextUsesCrLfAndAcceptsEveryLineEnd)
{
    TStringList list;
    // CRLF, LF and a lone CR each end a line. The CRLF after "d" ends that line and the next CRLF
    // gives one empty line, with no further item after the last line end.
    list.SetText("a\r\nb\nc\rd\r\n\r\n");
    EXPECT_EQ(Lines(list), QStringList({"a", "b", "c", "d", ""}));
    // Text writes CRLF after every line, the last one included.
    EXPECT_EQ(list.Text(), "a\r\nb\r\nc\r\nd\r\n\r\n");
    // Empty text gives no lines at all, not one empty line.
    list.SetText("");
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Text(), "");
}

// One row of the table: a name for failure messages, the items and the CommaText expected for
// them.
struct DelimitedCase {
    const char* name;
    QStringList items;
    QString commaText;
};

TEST(StringList, CommaTextQuotesOnlyWhatNeedsIt)
{
    const std::vector<DelimitedCase> cases = {
        {"plain", {"a", "b"}, "a,b"},
        {"blank inside", {"a b", "c"}, "\"a b\",c"},
        {"quote inside", {"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {"comma inside", {"x,y"}, "\"x,y\""},
        {"empty middle", {"a", "", "b"}, "a,,b"},
        {"single empty", {""}, "\"\""},
        {"none", {}, ""},
    };
    // Each case is checked both ways: the items must give the text, and the text must give the
    // items back.
    for (const DelimitedCase& c : cases) {
        TStringList list;
        list.AddStrings(c.items);
        EXPECT_EQ(list.CommaText(), c.commaText) << c.name;
        TStringList back;
        back.SetCommaText(c.commaText);
        EXPECT_EQ(Lines(back), c.items) << c.name;
    }
    // Unquoted blanks separate items too; a trailing comma adds an empty item.
    TStringList list;
    // The leading blank is skipped, the blank between "a" and "b" splits them, and the blank
    // before the comma ends "b" without adding an empty item.
    list.SetCommaText(" a b ,c,");
    EXPECT_EQ(Lines(list), QStringList({"a", "b", "c", ""}));
}

TEST(StringList, DelimitedTextWithOwnDelimiterAndStrictMode)
{
    TStringList list;
    list.SetDelimiter(u';');
    list.SetQuoteChar(u'\'');
    // The quoted "two;2" keeps its semicolon. Strict mode is still off, so the blank in "three
    // four" splits it.
    list.SetDelimitedText("one;'two;2';three four");
    EXPECT_EQ(Lines(list), QStringList({"one", "two;2", "three", "four"}));
    list.SetStrictDelimiter(true);
    // In strict mode only the delimiter splits, so the inner blank stays and the blank after ";"
    // starts " five".
    list.SetDelimitedText("three four; five");
    EXPECT_EQ(Lines(list), QStringList({"three four", " five"}));
    // With blanks no longer splitting, no item needs quoting, and the text comes back as it was
    // read.
    EXPECT_EQ(list.DelimitedText(), "three four; five");
    // CommaText keeps its own delimiter and quote whatever these are.
    EXPECT_EQ(list.CommaText(), "\"three four\",\" five\"");
}

TEST(StringList, NamesAndValues)
{
    TStringList list;
    // A name ends at the first "=", so "Caption" keeps "a=b" as its value. "plain" has no "=", so
    // its name is empty.
    list.SetText("Left=10\nCaption=a=b\nplain\n");
    EXPECT_EQ(list.Names(0), "Left");
    EXPECT_EQ(list.Names(2), "");
    EXPECT_EQ(list.Values("caption"), "a=b"); // names compare without regard to case
    EXPECT_EQ(list.ValueFromIndex(1), "a=b");
    EXPECT_EQ(list.IndexOfName("LEFT"), 0);
    // "Top" is not in the list yet, so it is appended. "left" matches "Left" and replaces the
    // whole line, taking the spelling given here.
    list.SetValues("Top", "5");
    list.SetValues("left", "20");
    EXPECT_EQ(Lines(list), QStringList({"left=20", "Caption=a=b", "plain", "Top=5"}));
    // Setting an empty value removes the line instead of leaving "Caption=".
    list.SetValues("Caption", "");
    EXPECT_EQ(list.IndexOfName("Caption"), -1);
}

TEST(StringList, IndexOfRespectsCaseSensitive)
{
    TStringList list;
    list.AddStrings(QStringList{"Alpha", "beta"});
    // Lists compare without regard to case until CaseSensitive is set.
    EXPECT_EQ(list.IndexOf("ALPHA"), 0);
    list.SetCaseSensitive(true);
    EXPECT_EQ(list.IndexOf("ALPHA"), -1);
    EXPECT_EQ(list.IndexOf("Alpha"), 0);
}

struct DuplicatesCase {
    TDuplicates duplicates;
    QStringList expected;
    bool raises;
};

TEST(StringList, SortedListsPlaceItemsAndApplyDuplicates)
{
    // Sorted order ignores case, which gives apple, Banana, cherry. dupIgnore drops the second
    // "banana" silently, and dupError keeps the list as it was but raises.
    const std::vector<DuplicatesCase> cases = {
        {dupIgnore, {"apple", "Banana", "cherry"}, false},
        {dupAccept, {"apple", "banana", "Banana", "cherry"}, false}, // before its equal
        {dupError, {"apple", "Banana", "cherry"}, true},
    };
    for (const DuplicatesCase& c : cases) {
        TStringList list;
        list.SetSorted(true);
        list.SetDuplicates(c.duplicates);
        list.Add("cherry");
        list.Add("Banana");
        list.Add("apple");
        if (c.raises) {
            try {
                list.Add("banana");
                ADD_FAILURE() << "no error";
            } catch (const EStringListError& e) {
                EXPECT_EQ(e.Message(), "String list does not allow duplicates");
            }
        } else {
            list.Add("banana");
        }
        EXPECT_EQ(Lines(list), c.expected) << int(c.duplicates);
        int index = -1;
        // Find ignores case too, and in all three lists "Banana" or "banana" sits at index 1.
        EXPECT_TRUE(list.Find("BANANA", index));
        EXPECT_EQ(index, 1);
        // When Find fails it still sets the index to where the item would go. "blueberry" sorts
        // just before "cherry", so the index is 2, or 3 in the dupAccept list.
        EXPECT_FALSE(list.Find("blueberry", index));
        EXPECT_EQ(index, c.expected.indexOf("cherry"));
        // A sorted list refuses both inserting at a chosen position and overwriting a line, since
        // either could break the order.
        EXPECT_THROW(list.Insert(0, "x"), EStringListError);
        EXPECT_THROW(list.SetStrings(0, "x"), EStringListError);
    }
}

TEST(StringList, SortCustomSortExchangeMove)
{
    TStringList list;
    list.AddStrings(QStringList{"b", "C", "a"});
    // Sort ignores case, so "C" comes after "b".
    list.Sort();
    EXPECT_EQ(Lines(list), QStringList({"a", "b", "C"}));
    // Sort by length, longest first; equal lengths keep their order.
    list.AddStrings(QStringList{"ddd", "ee"});
    // The comparer returns a positive number when j is longer than i, which puts i after j and so
    // moves longer strings first.
    list.CustomSort([](TStringList& l, int i, int j) { return int(l[j].size() - l[i].size()); });
    EXPECT_EQ(Lines(list), QStringList({"ddd", "ee", "a", "b", "C"}));
    list.Exchange(0, 4);
    EXPECT_EQ(Lines(list), QStringList({"C", "ee", "a", "b", "ddd"}));
    // Move takes "C" out of index 0 and puts it at index 3 of the list that remains, which is ee,
    // a, b, ddd.
    list.Move(0, 3);
    EXPECT_EQ(Lines(list), QStringList({"ee", "a", "b", "C", "ddd"}));
}

TEST(StringList, IndexErrorsNameTheIndex)
{
    TStringList list;
    list.Add("x");
    const std::vector<std::function<void()>> calls = {
        [&] { list.Get(1); },
        [&] { list.Delete(-1); },
        [&] { list.Insert(2, "y"); },
        [&] { list.Exchange(0, 5); },
        [&] { list.SetObjects(3, nullptr); },
    };
    // Each message names the index that is out of range: the 5 in Exchange(0, 5), and 2 for an
    // insert into a list of one line.
    const QStringList expected = {"(1)", "(-1)", "(2)", "(5)", "(3)"};
    for (size_t i = 0; i < calls.size(); ++i) {
        try {
            calls[i]();
            ADD_FAILURE() << "call " << i << " raised nothing";
        } catch (const EStringListError& e) {
            EXPECT_EQ(e.Message(), "List index out of bounds " + expected[int(i)]);
        }
    }
    // None of the failed calls changed the list.
    EXPECT_EQ(Lines(list), QStringList{"x"});
}

TEST(StringList, NotificationsWaitForTheLastEndUpdate)
{
    TStringList list;
    ChangeListener listener;
    QStringList& events = listener.events;
    // MakeMethod binds the member function to this listener, so the list calls it on that object.
    list.OnChanging = MakeMethod<&ChangeListener::Changing>(&listener);
    list.OnChange = MakeMethod<&ChangeListener::Changed>(&listener);
    list.Add("a");
    EXPECT_EQ(events, QStringList({"changing", "change 1"}));
    events.clear();
    // The updates are nested. OnChanging fires at the first edit inside them, and OnChange waits
    // for the outer EndUpdate.
    list.BeginUpdate();
    list.BeginUpdate();
    list.Add("b");
    list.Delete(0);
    list.EndUpdate();
    // The inner EndUpdate sends nothing, since one update level is still open.
    EXPECT_EQ(events, QStringList({"changing"}));
    list.EndUpdate();
    // A single OnChange closes the whole update and reports the count after both edits: "b" added
    // and "a" deleted leave 1 line.
    EXPECT_EQ(events, QStringList({"changing", "change 1"}));
}

TEST(StringList, ObjectsTravelWithTheirLines)
{
    TObject a, b;
    TObject* objectA = &a;
    TObject* objectB = &b;
    TStringList list;
    list.AddObject("b", objectB);
    list.AddObject("a", objectA);
    // Sorting moves each object along with its line, so objectA follows "a" to index 0.
    list.Sort();
    EXPECT_EQ(list.Objects(0), objectA);
    EXPECT_EQ(list.IndexOfObject(objectB), 1);
    TStringList copy;
    copy.Assign(list);
    EXPECT_EQ(copy.Objects(1), objectB);
    copy.Assign(copy); // assigning a list to itself keeps it
    EXPECT_EQ(copy.Count(), 2);
    TStringList viaPersistent;
    // Assign through a TPersistent pointer still copies the lines, but a null source raises
    // EConvertError.
    viaPersistent.Assign(static_cast<TPersistent*>(&list));
    EXPECT_EQ(Lines(viaPersistent), Lines(list));
    EXPECT_THROW(viaPersistent.Assign(static_cast<TPersistent*>(nullptr)), EConvertError);
    // Adding a list to itself appends its two lines once, without looping over the lines being
    // added.
    copy.AddStrings(copy);
    EXPECT_EQ(Lines(copy), QStringList({"a", "b", "a", "b"}));
}

TEST(StringList, FilesFollowTheTextFileRules)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("lines.txt");
    TStringList list;
    list.AddStrings(QStringList{QString::fromUtf8("caf\xC3\xA9"), "two"});
    // SaveToFile writes UTF-8 with no byte-order mark and ends every line, the last included, with
    // CRLF.
    list.SaveToFile(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "caf\xC3\xA9\r\ntwo\r\n");
    file.close();

    struct Encoded {
        QByteArray bytes;
        QString first;
    };
    // Each input pairs raw bytes with the first line expected after loading. The inputs cover a
    // byte-order mark with LF, a lone CR, CRLF, and bytes that are not valid UTF-8.
    const std::vector<Encoded> inputs = {
        {"\xEF\xBB\xBFutf\xC3\xA9\nx", QString::fromUtf8("utf\xC3\xA9")},
        {"caf\xE9\rx", QString::fromUtf8("caf\xC3\xA9")},          // Windows-1252
        {"\x93q\x94\r\nx", QString::fromUtf8("\xE2\x80\x9Cq\xE2\x80\x9D")},
    };
    for (const Encoded& input : inputs) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(input.bytes);
        file.close();
        TStringList loaded;
        loaded.LoadFromFile(path);
        EXPECT_EQ(Lines(loaded), QStringList({input.first, "x"}));
    }
    TStringList untouched;
    untouched.Add("keep");
    // A load that fails to open the file leaves the list's lines as they were.
    EXPECT_THROW(untouched.LoadFromFile(dir.filePath("missing.txt")), EFOpenError);
    EXPECT_EQ(Lines(untouched), QStringList{"keep"});
}

} // namespace
