// The editor model's text, line state, bookmarks and search, without widgets.
#include "editor/model/KelMemoStrings.h"
#include "editor/model/MemoModel.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/tests/QStringPrint.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

class CountingListener : public TMemoModelListener {
public:
    void ModelChanged() override { ++changes; }
    int changes = 0;
};

// Each edit is applied to the store and then replayed on a plain QStringList in the same order, so
// the two lists must agree after every step.
TEST(MemoLineStore, BlocksKeepLinesThroughBulkAndSingleEdits)
{
    TMemoLineStore store;
    QStringList lines;
    for (int i = 0; i < 1000; ++i)
        lines.append(QStringLiteral("line %1").arg(i));
    // A thousand lines, so the later edits land in the middle and at both ends of a large store.
    store.InsertLines(0, lines);
    store.InsertLine(500, u"inserted");
    store.RemoveLines(10, 300);
    store.EditLine(0, 2, 2, u"NE-");
    QStringList expected = lines;
    expected.insert(500, "inserted");
    // QList::remove(10, 300) drops 300 entries from index 10, matching RemoveLines(10, 300).
    expected.remove(10, 300);
    expected[0] = "liNE- 0";
    EXPECT_EQ(store.ToStringList(), expected);
    // The whole original list goes in again at row 5, a bulk insert into a store that has already
    // been edited.
    store.InsertLines(5, lines);
    for (int i = 0; i < lines.size(); ++i)
        expected.insert(5 + i, lines[i]);
    EXPECT_EQ(store.ToStringList(), expected);
    // Removing Count() lines from row 0 must leave an empty store.
    store.RemoveLines(0, store.Count());
    EXPECT_EQ(store.Count(), 0);
}

TEST(MemoModel, EnterSplitsAnIndentedLineBeforeItsLastWord)
{
    TKelMemoModel m;
    m.LoadLines({"    foo bar"});
    // Positions are {column, row}: column 8 is the 'b' of "    foo bar", so the space at column 7
    // does not stay at the end of the upper line.
    m.PlaceCaretRaw({8, 0});
    m.NewLine();
    EXPECT_EQ(m.Store().ToStringList(), (QStringList{"    foo", "    bar"}));
    // The new line gets the four spaces of indent, and the caret lands after them.
    EXPECT_EQ(m.Caret(), (TMemoPos{4, 1}));
    ASSERT_EQ(m.UndoList().Count(), 1);
    // The whole Enter is one undo record: a CR followed by the four indent spaces.
    EXPECT_EQ(m.UndoList().Items(0)->Text, "\r    ");
}

TEST(MemoModel, BookmarksFollowInsertedAndDeletedLines)
{
    TKelMemoModel m;
    m.LoadLines({"a", "b", "c", "d"});
    // Bookmark slot 3 is put on row 2 ("c"); the row's BookmarkMark flag must follow it as lines
    // move.
    m.SetBookmark(3, 2);
    // Inserting above row 2 pushes the bookmark down to row 3; deleting row 1 brings it back to 2.
    m.Lines()->Insert(1, "new");
    EXPECT_EQ(m.GetBookmark(3), 3);
    EXPECT_TRUE(m.LineProp(3)->BookmarkMark);
    m.Lines()->Delete(1);
    EXPECT_EQ(m.GetBookmark(3), 2);
    EXPECT_TRUE(m.LineProp(2)->BookmarkMark);
    // A line outside the text (marks restored onto a shorter file) is no bookmark.
    m.SetBookmark(4, 99);
    EXPECT_EQ(m.GetBookmark(4), -1);
    try {
        // Slot 10 is rejected with an exception, while a row outside the text only reads back as
        // -1.
        m.SetBookmark(10, 1);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Invalid bookmark index");
    }
    EXPECT_THROW(m.GetBookmark(-1), Exception);
}

TEST(MemoModel, PastingThreeLinesSplitsMarksAndUndoesInOneStep)
{
    TKelMemoModel m;
    m.LoadLines({"headtail", "other"});
    // The caret is between "head" and "tail"; the pasted text ends the first line, adds "two", and
    // "three" is put in front of "tail".
    m.PlaceCaretRaw({4, 0});
    m.InsertText(QStringLiteral("one\r\ntwo\r\nthree"));
    EXPECT_EQ(m.Store().ToStringList(), (QStringList{"headone", "two", "threetail", "other"}));
    // The caret ends after "three", at column 5 of row 2.
    EXPECT_EQ(m.Caret(), (TMemoPos{5, 2}));
    // Each of the three rows the paste touched is marked changed, and the row below is not.
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(m.IsLineChanged(row)) << row;
    EXPECT_FALSE(m.IsLineChanged(3));
    // A single Undo takes back the whole multi-line paste.
    m.Undo();
    EXPECT_EQ(m.Store().ToStringList(), (QStringList{"headtail", "other"}));
}

TEST(MemoModel, LoadingExpandsTabsAndClearsHistory)
{
    TKelMemoModel m;
    // Typing before the load leaves an undo record, which SetText must discard.
    m.TypeChar(u'x');
    m.SetTabSize(2);
    m.Lines()->SetText(QStringLiteral("\ta\r\nb\tc\n"));
    // Each tab becomes TabSize spaces, not padding to the next stop: "b\tc" gives two spaces after
    // "b". A bare LF also ends a line, and the final line break adds no empty line.
    EXPECT_EQ(m.Store().ToStringList(), (QStringList{"  a", "b  c"}));
    EXPECT_FALSE(m.CanUndo());
    // SetTabSize clamps to the range 1 to 64.
    m.SetTabSize(0);
    EXPECT_EQ(m.TabSize(), 1);
    m.SetTabSize(1000);
    EXPECT_EQ(m.TabSize(), 64);
}

TEST(MemoModel, CaretPastTheEndPadsSilently)
{
    TKelMemoModel m;
    CountingListener listener;
    m.SetListener(&listener);
    m.LoadLines({"ab", "c"});
    // Moving the caret past the end of "ab" pads the line with spaces up to column 6, with no
    // change notice, no undo record and no changed mark.
    m.SetCaret(6, 0);
    EXPECT_EQ(m.LineText(0), "ab    ");
    EXPECT_EQ(listener.changes, 0);
    EXPECT_FALSE(m.CanUndo());
    EXPECT_FALSE(m.IsLineChanged(0));
    // Padding stops at column 10,000 unless the line is longer.
    m.SetCaret(50000, 1);
    EXPECT_EQ(m.CaretCol(), 10000);
    // With AutoExpand off, the caret stops at the line's length, which is 6 here because of the
    // padding from before.
    m.AutoExpand = false;
    m.SetCaret(50, 0);
    EXPECT_EQ(m.CaretCol(), 6);
}

TEST(MemoModel, CaretColumnBelowZeroGoesToThePreviousLineEnd)
{
    TKelMemoModel m;
    m.LoadLines({"abc", "de"});
    m.SetCaret(0, 1);
    // Column -1 on row 1 moves to the end of row 0 ("abc", column 3); on row 0 there is no
    // previous line, so the caret stays at {0, 0}.
    m.SetCaretCol(-1);
    EXPECT_EQ(m.Caret(), (TMemoPos{3, 0}));
    m.SetCaret(0, 0);
    m.SetCaretCol(-1);
    EXPECT_EQ(m.Caret(), (TMemoPos{0, 0}));
}

TEST(MemoModel, LineStateIgnoresLinesOutsideTheText)
{
    TKelMemoModel m;
    m.LoadLines({"a", "b"});
    // Rows 5, -1 and 2 lie outside the two-line text; these calls must neither throw nor mark
    // anything.
    m.SetBreakpoint(5, true);
    m.SetLineChanged(-1, true);
    m.SetCodeLine(2, true);
    EXPECT_FALSE(m.IsBreakpoint(5));
    EXPECT_FALSE(m.IsCodeLine(2));
    m.SetBreakpoint(1, true);
    m.SetCodeLine(0, true);
    EXPECT_TRUE(m.IsBreakpoint(1));
    EXPECT_TRUE(m.IsCodeLine(0));
    m.ClearCodeLines();
    m.ClearBreakpoints();
    EXPECT_FALSE(m.IsBreakpoint(1));
    EXPECT_FALSE(m.IsCodeLine(0));
}

TEST(MemoModel, MarksMoveWithTheirLineAndAJoinKeepsTheUpperOnes)
{
    TKelMemoModel m;
    m.LoadLines({"one", "two", "three"});
    m.SetBreakpoint(1, true);
    m.SetCodeLine(2, true);
    m.PlaceCaretRaw({0, 0});
    // Deleting row 0 moves the breakpoint from row 1 to row 0 and the code line from row 2 to row
    // 1.
    m.DeleteLine();
    EXPECT_TRUE(m.IsBreakpoint(0));
    EXPECT_TRUE(m.IsCodeLine(1));
    // Column 3 is the end of "two", so DeleteChar joins the next line onto it.
    m.PlaceCaretRaw({3, 0});
    m.DeleteChar(); // joins "three" to "two"
    EXPECT_EQ(m.LineText(0), "twothree");
    EXPECT_TRUE(m.IsBreakpoint(0));
    // After the join, the upper line's breakpoint stays and the lower line's code-line mark is
    // gone.
    EXPECT_FALSE(m.IsCodeLine(0));
}

TEST(MemoModel, SurrogatePairsAreNeverSplit)
{
    TKelMemoModel m;
    // An emoji outside the BMP, stored as two UTF-16 units at columns 1 and 2.
    const QString pair = QString::fromUcs4(U"\U0001F600");
    m.LoadLines({"a" + pair + "b"});
    // Column 3 is just after the pair; Backspace removes both units.
    m.PlaceCaretRaw({3, 0});
    m.Backspace();
    EXPECT_EQ(m.LineText(0), "ab");
    m.Undo();
    // Column 1 is just before the pair; DeleteChar removes both units.
    m.PlaceCaretRaw({1, 0});
    m.DeleteChar();
    EXPECT_EQ(m.LineText(0), "ab");
}

// One search case: the caret, an optional selection, the expected result index (-1 for no match)
// and the expected caret after a hit.
struct FindRow {
    const char* name;
    QString text;
    int options;
    TMemoPos caret;
    TMemoPos selStart, selEnd;
    int result;
    TMemoPos matchStart;
};

class FindTextRows : public ::testing::TestWithParam<FindRow> {};

TEST_P(FindTextRows, FindsFromTheCaretRow)
{
    const FindRow& row = GetParam();
    TKelMemoModel m;
    m.LoadLines({"begin", "  Foo foo", "xfoo foo", "end"});
    m.PlaceCaretRaw(row.caret);
    // Equal start and end mean the case has no selection.
    if (!(row.selStart == row.selEnd))
        m.SetSelection(row.selStart, row.selEnd);
    EXPECT_EQ(m.FindText(row.text, row.options), row.result);
    // On a hit, the caret is at the match start and the match is selected.
    if (row.result >= 0) {
        EXPECT_EQ(m.Caret(), row.matchStart);
        EXPECT_EQ(m.SelectedText(), m.LineText(row.matchStart.row).mid(row.matchStart.col, row.text.size()));
    } else {
        // A miss leaves no selection, even where one was set before.
        EXPECT_FALSE(m.HasSelection());
    }
}

// Options without frDown search upward. A downward search starts after a selection and an upward
// one before it. For example, row 2 begins at index 7 + 9 + 2 = 18, so "foo" at column 5 there
// gives 23, and the "foo" inside "xfoo" gives 19.
INSTANTIATE_TEST_SUITE_P(
    Rows, FindTextRows,
    ::testing::Values(
        // index counts each CR LF as 2: "begin\r\n" is 7 characters
        FindRow{"down", "foo", frDown, {0, 0}, {}, {}, 9, {2, 1}},
        FindRow{"down with case", "foo", frDown | frMatchCase, {0, 0}, {}, {}, 13, {6, 1}},
        FindRow{"down whole word", "foo", frDown | frWholeWord, {0, 2}, {}, {}, 23, {5, 2}},
        FindRow{"down after the selection", "foo", frDown, {2, 1}, {2, 1}, {5, 1}, 13, {6, 1}},
        FindRow{"up", "foo", 0, {0, 3}, {}, {}, 23, {5, 2}},
        FindRow{"up before the selection", "foo", 0, {5, 2}, {5, 2}, {8, 2}, 19, {1, 2}},
        FindRow{"up with case", "Foo", frMatchCase, {0, 3}, {}, {}, 9, {2, 1}},
        FindRow{"missing", "bar", frDown, {0, 0}, {0, 0}, {3, 0}, -1, {}},
        FindRow{"missing up", "end", 0, {0, 2}, {}, {}, -1, {}}),
    [](const auto& info) {
        // Test-name suffixes must be alphanumeric or '_', so spaces become '_'; the cast to
        // unsigned char keeps isalnum defined for negative chars.
        std::string name = info.param.name;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(MemoModel, FindTextComparesWithoutChangingLengths)
{
    TKelMemoModel m;
    // Lower-casing "İ" gives two characters; comparing in place keeps columns right.
    m.LoadLines({QString::fromUtf8("İİ abc")});
    // Each "İ" is one UTF-16 unit, so "abc" starts at column 3 and index 3 of row 0.
    EXPECT_EQ(m.FindText("ABC", frDown), 3);
    EXPECT_EQ(m.Caret(), (TMemoPos{3, 0}));
}

} // namespace
