// Exact undo and redo of every editing operation of the editor model: one
// table of operations, each run with SmartTabs and TrimTrailingSpaces off
// and on; undoing everything restores the text and caret from before,
// redoing everything the text and caret from after.
#include "editor/model/KelMemoStrings.h"
#include "editor/model/MemoModel.h"
#include "host/rtl/tests/QStringPrint.h"

#include <gtest/gtest.h>
#include <functional>

using namespace velmora;

namespace {

// One table entry: the text, caret and optional selection to start from, and the edits to run.
struct UndoCase {
    const char* name;
    QStringList lines;
    TMemoPos caret;
    TMemoPos selStart, selEnd; // equal: no selection
    std::function<void(TKelMemoModel&)> action;
};

// Sends each character through TypeChar, as single keystrokes.
void Type(TKelMemoModel& m, const QString& text)
{
    for (QChar ch : text)
        m.TypeChar(ch);
}

// Every case must change the text, because the test asserts that the action made a difference.
std::vector<UndoCase> UndoCases()
{
    return {
        {"typing", {"hello", "world"}, {2, 0}, {}, {}, [](auto& m) { Type(m, "abc"); }},
        {"typing past the end", {"ab"}, {5, 0}, {}, {}, [](auto& m) { Type(m, "xy"); }},
        {"overwrite typing", {"abcdef"}, {1, 0}, {}, {}, [](auto& m) {
             // The mode is switched back off inside the action, so the later Undo and Redo run
             // with it off and must rely on the records alone.
             m.OverwriteMode = true;
             Type(m, "XYZ");
             m.OverwriteMode = false;
         }},
        {"overwrite typing over the end", {"abc"}, {2, 0}, {}, {}, [](auto& m) {
             m.OverwriteMode = true;
             Type(m, "XYZ");
             m.OverwriteMode = false;
         }},
        {"enter with auto indent", {"    foo  bar  ", "next"}, {9, 0}, {}, {}, [](auto& m) { m.NewLine(); }},
        {"enter without auto indent", {"    foo  bar  "}, {9, 0}, {}, {}, [](auto& m) {
             m.AutoIndent = false;
             m.NewLine();
             m.AutoIndent = true;
         }},
        {"enter then typing", {"  x"}, {3, 0}, {}, {}, [](auto& m) {
             m.NewLine();
             Type(m, "ab  ");
             m.NewLine();
         }},
        {"backspace across a line end", {"one", "two"}, {0, 1}, {}, {}, [](auto& m) { m.Backspace(); }},
        {"backspaces", {"abcdef"}, {5, 0}, {}, {}, [](auto& m) {
             m.Backspace();
             m.Backspace();
             m.Backspace();
         }},
        {"delete across a line end", {"one", "two"}, {3, 0}, {}, {}, [](auto& m) { m.DeleteChar(); }},
        {"deletes", {"abcdef", "x"}, {4, 0}, {}, {}, [](auto& m) {
             m.DeleteChar();
             m.DeleteChar();
             m.DeleteChar();
         }},
        {"ctrl backspace", {"foo bar baz"}, {11, 0}, {}, {}, [](auto& m) { m.DeleteWordBack(); }},
        {"delete first line", {"a", "b", "c"}, {1, 0}, {}, {}, [](auto& m) { m.DeleteLine(); }},
        {"delete middle line", {"a", "b", "c"}, {1, 1}, {}, {}, [](auto& m) { m.DeleteLine(); }},
        {"delete last line", {"a", "b", "c"}, {1, 2}, {}, {}, [](auto& m) { m.DeleteLine(); }},
        {"delete only line", {"abc"}, {2, 0}, {}, {}, [](auto& m) { m.DeleteLine(); }},
        {"forward selection delete", {"abc  ", "def", "ghi"}, {1, 2}, {2, 0}, {1, 2},
         [](auto& m) { m.DeleteSelection(); }},
        {"backward selection delete", {"abc", "def", "ghi"}, {2, 0}, {1, 2}, {2, 0},
         [](auto& m) { m.DeleteSelection(); }},
        {"selection ending at column 0", {"abc", "def", "ghi"}, {0, 2}, {1, 0}, {0, 2},
         [](auto& m) { m.DeleteSelection(); }},
        {"insert text over a backward selection", {"abcdef", "ghi"}, {1, 0}, {4, 1}, {1, 0},
         [](auto& m) { m.InsertText(QStringLiteral("X\r\nYY\r\nZ")); }},
        {"auto correct", {""}, {0, 0}, {}, {}, [](auto& m) {
             // The old and new lists pair by position: "teh" becomes "the" when the space is
             // typed.
             m.AutoCorrectOld = QStringList{"teh"};
             m.AutoCorrectNew = QStringList{"the"};
             Type(m, "teh ");
         }},
        {"backspace in leading spaces", {"    if x then", "        y"}, {8, 1}, {}, {}, [](auto& m) {
             m.Backspace();
             m.Backspace();
         }},
        {"tab", {"    if x then", "y"}, {0, 1}, {}, {}, [](auto& m) { m.InsertChar(u'\t'); }},
    };
}

// The state compared before and after: the text and the caret.
struct Snapshot {
    QStringList lines;
    TMemoPos caret;
};

Snapshot Take(const TKelMemoModel& m)
{
    return {m.Store().ToStringList(), m.Caret()};
}

// Parameters: index into UndoCases(), SmartTabs, TrimTrailingSpaces.
class ExactUndo : public ::testing::TestWithParam<std::tuple<size_t, bool, bool>> {};

TEST_P(ExactUndo, RestoresTextAndCaret)
{
    const auto [index, smartTabs, trim] = GetParam();
    // UndoCases() returns a temporary vector, so the case is copied; a reference would dangle
    // after this line.
    const UndoCase c = UndoCases()[index];
    SCOPED_TRACE(c.name);
    TKelMemoModel m;
    m.LoadLines(c.lines);
    m.SmartTabs = smartTabs;
    m.TrimTrailingSpaces = trim;
    m.PlaceCaretRaw(c.caret);
    if (!(c.selStart == c.selEnd))
        m.SetSelection(c.selStart, c.selEnd);
    const Snapshot before = Take(m);
    c.action(m);
    const Snapshot after = Take(m);
    // Guards against an action that changed nothing, since that would make the undo and redo
    // checks pass trivially.
    ASSERT_NE(before.lines, after.lines);
    // Undoes and redoes until the history runs out, so merged and separate records are both
    // covered.
    while (m.CanUndo())
        m.Undo();
    EXPECT_EQ(m.Store().ToStringList(), before.lines);
    EXPECT_EQ(m.Caret(), before.caret);
    while (m.CanRedo())
        m.Redo();
    EXPECT_EQ(m.Store().ToStringList(), after.lines);
    EXPECT_EQ(m.Caret(), after.caret);
}

// Every case is run with both flags off and on, four runs each.
INSTANTIATE_TEST_SUITE_P(Operations, ExactUndo,
                         ::testing::Combine(::testing::Range<size_t>(0, UndoCases().size()), ::testing::Bool(),
                                            ::testing::Bool()));

// Keeps each (canUndo, canRedo) report in order.
class RecordingListener : public TMemoModelListener {
public:
    void ModelChanged() override { ++changes; }
    void ModelUndoChanged(bool canUndo, bool canRedo) override { undoStates.emplace_back(canUndo, canRedo); }
    int changes = 0;
    std::vector<std::pair<bool, bool>> undoStates;
};

TEST(MemoUndo, TypingIsOneRecordAndUndoReportsEachStep)
{
    TKelMemoModel m;
    RecordingListener listener;
    m.SetListener(&listener);
    m.LoadLines({"xy"});
    m.PlaceCaretRaw({1, 0});
    // Drops any reports made during setup, so only typing, undo and redo are compared.
    listener.undoStates.clear();
    Type(m, "abc");
    // Three keystrokes merge into one record but still report three times.
    EXPECT_EQ(m.UndoList().Count(), 1);
    EXPECT_EQ(m.LineText(0), "xabcy");
    m.Undo();
    EXPECT_EQ(m.LineText(0), "xy");
    EXPECT_EQ(m.Caret(), (TMemoPos{1, 0}));
    m.Redo();
    // Three reports from typing, one from Undo (nothing left to undo, one to redo) and one from
    // Redo.
    const std::vector<std::pair<bool, bool>> expected{
        {true, false}, {true, false}, {true, false}, {false, true}, {true, false}};
    EXPECT_EQ(listener.undoStates, expected);
}

TEST(MemoUndo, RepeatedBackspaceAndDeleteMergeInOrder)
{
    TKelMemoModel m;
    m.LoadLines({"abcdef"});
    m.PlaceCaretRaw({5, 0});
    m.Backspace();
    m.Backspace();
    m.Backspace();
    EXPECT_EQ(m.LineText(0), "abf");
    ASSERT_EQ(m.UndoList().Count(), 1);
    // The merged record holds the deleted text in text order, "cde", not in the order it was
    // removed.
    EXPECT_EQ(m.UndoList().Items(0)->Text, "cde");
    m.Undo();
    EXPECT_EQ(m.LineText(0), "abcdef");

    // Clears the history, so the count below covers only the deletes.
    m.ClearUndo();
    m.PlaceCaretRaw({1, 0});
    m.DeleteChar();
    m.DeleteChar();
    m.DeleteChar();
    // From column 1, three DeleteChar calls remove "bcd".
    EXPECT_EQ(m.LineText(0), "aef");
    ASSERT_EQ(m.UndoList().Count(), 1);
    EXPECT_EQ(m.UndoList().Items(0)->Text, "bcd");
    m.Undo();
    EXPECT_EQ(m.LineText(0), "abcdef");
}

TEST(MemoUndo, LimitDropsTheOldestAndNewEditsDropRedo)
{
    TKelMemoModel m;
    m.LoadLines({""});
    for (int i = 0; i < 101; ++i) {
        m.PlaceCaretRaw({0, 0}); // a new place each time: no merging
        m.InsertChar(u'a');
        m.PlaceCaretRaw({0, 0});
        m.InsertChar(u'b');
    }
    // 101 rounds of two unmerged insertions make 202 records; only the newest 100 are kept.
    EXPECT_EQ(m.UndoList().Count(), 100);
    m.Undo();
    EXPECT_TRUE(m.CanRedo());
    // A new edit after an Undo discards the redo step.
    m.InsertChar(u'z');
    EXPECT_FALSE(m.CanRedo());

    // The limit cannot go above 100 or below 1, and setting it empties the history.
    m.SetUndoLimit(500);
    EXPECT_EQ(m.UndoLimit(), 100);
    EXPECT_FALSE(m.CanUndo());
    m.SetUndoLimit(0);
    EXPECT_EQ(m.UndoLimit(), 1);
}

TEST(MemoUndo, DeleteLineUndoReinsertsAtItsIndex)
{
    // Covers the first, middle and last rows; the line count shows that undo leaves no extra empty
    // line behind.
    for (int row = 0; row < 3; ++row) {
        TKelMemoModel m;
        m.LoadLines({"a", "b", "c"});
        m.PlaceCaretRaw({0, row});
        m.DeleteLine();
        m.Undo();
        EXPECT_EQ(m.Store().ToStringList(), (QStringList{"a", "b", "c"})) << row;
        EXPECT_EQ(m.LineCount(), 3);
    }
}

TEST(MemoUndo, ReadOnlyRefusesUndoAndRedo)
{
    TKelMemoModel m;
    m.LoadLines({""});
    Type(m, "ab");
    // While ReadOnly is set, Undo, Redo and typing all leave the text as it is.
    m.ReadOnly = true;
    m.Undo();
    EXPECT_EQ(m.LineText(0), "ab");
    Type(m, "c");
    EXPECT_EQ(m.LineText(0), "ab");
    m.ReadOnly = false;
    m.Undo();
    EXPECT_EQ(m.LineText(0), "");
    m.ReadOnly = true;
    m.Redo();
    EXPECT_EQ(m.LineText(0), "");
}

TEST(MemoUndo, TrimmedSpacesOfALeftLineComeBack)
{
    TKelMemoModel m;
    m.TrimTrailingSpaces = true;
    m.LoadLines({"", "x"});
    Type(m, "ab  ");
    // Leaving row 0 trims its two trailing spaces.
    m.SetCaretRow(1);
    EXPECT_EQ(m.LineText(0), "ab");
    // A single Undo brings the line back to empty, so the trim needs no undo step of its own; Redo
    // gives "ab", without the spaces.
    m.Undo();
    EXPECT_EQ(m.LineText(0), "");
    m.Redo();
    EXPECT_EQ(m.LineText(0), "ab");
}

} // namespace
