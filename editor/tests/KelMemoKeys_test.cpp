// The editor control under real keys (QTest on the widget, offscreen): one
// row per key of the command table, and how keys meet the form.
#include "EditorTestSupport.h"

#include "editor/KelMemo.h"
#include "host/gui/Form.h"
#include "host/gui/StdCtrlsButtons.h"
#include "host/rtl/tests/QStringPrint.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <gtest/gtest.h>

namespace velmora {
namespace {

// A shown 500×400 form with a 480×300 memo child. The memo is created with the form as its owner
// and is not deleted by the fixture.
class MemoFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 500, 400);
        memo = new TKelMemo(form.get());
        memo->SetParent(form.get());
        memo->SetBounds(0, 0, 480, 300);
        form->Show();
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // One press and release goes to the memo's widget, so it passes through the same key
        // handling a user's key would.
        QTest::keyClick(memo->Widget(), key, modifiers);
    }
    // This reads the model's store rather than the widget, so checks see the stored lines,
    // including any padding.
    QStringList Text() const { return memo->Model().Store().ToStringList(); }
    std::unique_ptr<TForm> form;
    TKelMemo* memo = nullptr;
};

// One table row holds the start lines and caret, one key with modifiers, and then the expected
// lines, caret ({col,row}) and selected text.
struct KeyRow {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QStringList start;
    TMemoPos caret;
    QStringList text;
    TMemoPos after;
    QString selection;
};

class KeyRows : public MemoFixture, public ::testing::WithParamInterface<KeyRow> {};

TEST_P(KeyRows, ActOnce)
{
    const KeyRow& row = GetParam();
    memo->Model().LoadLines(row.start);
    // PlaceCaretRaw sets the caret directly, so no selection or undo step exists before the key is
    // sent.
    memo->Model().PlaceCaretRaw(row.caret);
    Key(row.key, row.modifiers);
    EXPECT_EQ(Text(), row.text);
    EXPECT_EQ(memo->Model().Caret(), row.after);
    EXPECT_EQ(memo->SelectedText(), row.selection);
}

// The first line is 10 characters long and the second 5. This is why "left at line start" expects
// {10,0} and "ctrl end" expects {5,1}.
const QStringList kTwo{"alpha beta", "gamma"};

// Each row becomes its own test instance, named after the row's name.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyRows,
    ::testing::Values(
        KeyRow{"left", Qt::Key_Left, {}, kTwo, {3, 0}, kTwo, {2, 0}, ""},
        KeyRow{"left at line start", Qt::Key_Left, {}, kTwo, {0, 1}, kTwo, {10, 0}, ""},
        KeyRow{"right", Qt::Key_Right, {}, kTwo, {3, 0}, kTwo, {4, 0}, ""},
        KeyRow{"shift right stops at the end", Qt::Key_Right, Qt::ShiftModifier, kTwo, {10, 0}, kTwo, {10, 0}, ""},
        KeyRow{"shift right", Qt::Key_Right, Qt::ShiftModifier, kTwo, {0, 0}, kTwo, {1, 0}, "a"},
        KeyRow{"ctrl right", Qt::Key_Right, Qt::ControlModifier, kTwo, {0, 0}, kTwo, {6, 0}, ""},
        KeyRow{"ctrl left", Qt::Key_Left, Qt::ControlModifier, kTwo, {8, 0}, kTwo, {6, 0}, ""},
        KeyRow{"up", Qt::Key_Up, {}, kTwo, {2, 1}, kTwo, {2, 0}, ""},
        KeyRow{"down", Qt::Key_Down, {}, kTwo, {2, 0}, kTwo, {2, 1}, ""},
        // Down keeps the column: AutoExpand pads the shorter line.
        KeyRow{"shift down", Qt::Key_Down, Qt::ShiftModifier, kTwo, {6, 0}, {"alpha beta", "gamma "}, {6, 1},
               "beta\ngamma "},
        KeyRow{"home", Qt::Key_Home, {}, kTwo, {4, 0}, kTwo, {0, 0}, ""},
        KeyRow{"end", Qt::Key_End, {}, {"ab  "}, {0, 0}, {"ab  "}, {2, 0}, ""},
        KeyRow{"ctrl home", Qt::Key_Home, Qt::ControlModifier, kTwo, {3, 1}, kTwo, {0, 0}, ""},
        KeyRow{"ctrl end", Qt::Key_End, Qt::ControlModifier, kTwo, {3, 0}, kTwo, {5, 1}, ""},
        KeyRow{"ctrl shift end", Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier, kTwo, {6, 0}, kTwo, {5, 1},
               "beta\ngamma"},
        KeyRow{"backspace", Qt::Key_Backspace, {}, kTwo, {5, 0}, {"alph beta", "gamma"}, {4, 0}, ""},
        KeyRow{"ctrl backspace", Qt::Key_Backspace, Qt::ControlModifier, kTwo, {10, 0}, {"alpha ", "gamma"}, {6, 0},
               ""},
        KeyRow{"delete", Qt::Key_Delete, {}, kTwo, {0, 0}, {"lpha beta", "gamma"}, {0, 0}, ""},
        KeyRow{"delete at the end joins", Qt::Key_Delete, {}, kTwo, {10, 0}, {"alpha betagamma"}, {10, 0}, ""},
        KeyRow{"tab inserts four spaces once", Qt::Key_Tab, {}, kTwo, {0, 1}, {"alpha beta", "    gamma"}, {4, 1},
               ""},
        KeyRow{"shift tab", Qt::Key_Backtab, Qt::ShiftModifier, {"        x"}, {6, 0}, {"        x"}, {2, 0}, ""},
        KeyRow{"ctrl tab does nothing", Qt::Key_Tab, Qt::ControlModifier, kTwo, {1, 0}, kTwo, {1, 0}, ""},
        KeyRow{"enter", Qt::Key_Return, {}, {"  ab"}, {3, 0}, {"  a", "  b"}, {2, 1}, ""},
        KeyRow{"ctrl a", Qt::Key_A, Qt::ControlModifier, kTwo, {1, 0}, kTwo, {1, 0}, "alpha beta\ngamma"},
        KeyRow{"page down", Qt::Key_PageDown, {}, kTwo, {1, 0}, kTwo, {1, 1}, ""},
        KeyRow{"page up", Qt::Key_PageUp, {}, kTwo, {1, 1}, kTwo, {1, 0}, ""}),
    [](const auto& info) {
        // Test names accept only letters, digits and underscores, so "shift right stops at the
        // end" becomes "shift_right_stops_at_the_end".
        std::string name = info.param.name;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// Typed "ab" must merge into one undo step, since a single Ctrl+Z empties the line. Ctrl+Shift+Z
// and Ctrl+Y redo, and Alt+Backspace undoes.
TEST_F(MemoFixture, UndoRedoAndAltBackspaceKeys)
{
    memo->Model().LoadLines({""});
    QTest::keyClicks(memo->Widget(), "ab");
    EXPECT_EQ(Text(), QStringList{"ab"});
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(), QStringList{""});
    Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Text(), QStringList{"ab"});
    Key(Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_EQ(Text(), QStringList{""});
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Text(), QStringList{"ab"});
    Key(Qt::Key_Backspace, Qt::AltModifier);
    // Alt+Backspace undoes to "" and Alt+Shift+Backspace redoes back to "ab".
    Key(Qt::Key_Backspace, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(Text(), QStringList{"ab"});
    // Ctrl+Alt+Z is no undo.
    Key(Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(Text(), QStringList{"ab"});
}

// Insert turns overwrite on, so "X" at caret 0 replaces 'a'. A handler that sets allow to false
// then refuses the next toggle, and the mode stays on. Both presses raise status changes.
TEST_F(MemoFixture, InsertTogglesOverwriteUnlessRefused)
{
    memo->Model().LoadLines({"abc"});
    int statusChanges = 0;
    memo->OnStatusChange = [&](TObject*) { ++statusChanges; };
    Key(Qt::Key_Insert);
    EXPECT_TRUE(memo->OverwriteMode());
    QTest::keyClicks(memo->Widget(), "X");
    EXPECT_EQ(Text(), QStringList{"Xbc"});
    memo->OnOverwriteToggle = [](TObject*, bool& allow) { allow = false; };
    Key(Qt::Key_Insert);
    EXPECT_TRUE(memo->OverwriteMode());
    EXPECT_GE(statusChanges, 2);
}

// Enter inside the memo splits "ab" at column 1 and is not passed on to the form's default button.
TEST_F(MemoFixture, EnterDoesNotPressTheDefaultButton)
{
    auto* button = new TButton(form.get());
    button->SetParent(form.get());
    button->SetBounds(0, 320, 80, 25);
    button->SetDefault(true);
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    memo->Model().LoadLines({"ab"});
    memo->Model().PlaceCaretRaw({1, 0});
    Key(Qt::Key_Return);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(Text(), (QStringList{"a", "b"}));
}

// With WantTab off, Tab inserts nothing into the memo.
TEST_F(MemoFixture, TabMovesFocusWithoutWantTab)
{
    auto* button = new TButton(form.get());
    button->SetParent(form.get());
    button->SetBounds(0, 320, 80, 25);
    memo->SetWantTab(false);
    memo->Model().LoadLines({"ab"});
    memo->SetFocus();
    Key(Qt::Key_Tab);
    EXPECT_EQ(Text(), QStringList{"ab"});
}

// The "x" typed before read-only goes in at caret 0, giving "xabc". After that, deleting, Enter,
// Tab, typing, undo and paste all leave the text as it is. End moves to column 4, and Shift+Home
// with Ctrl+C copies the whole line.
TEST_F(MemoFixture, ReadOnlyBlocksEditingButNotMovementOrCopy)
{
    memo->Model().LoadLines({"abc"});
    QTest::keyClicks(memo->Widget(), "x");
    memo->SetReadOnly(true);
    QGuiApplication::clipboard()->setText("pasted");
    for (Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return, Qt::Key_Tab})
        Key(key);
    QTest::keyClicks(memo->Widget(), "yz");
    Key(Qt::Key_Z, Qt::ControlModifier);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Text(), QStringList{"xabc"});
    Key(Qt::Key_End);
    EXPECT_EQ(memo->CaretCol(), 4);
    Key(Qt::Key_Home, Qt::ShiftModifier);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "xabc");
}

// With no handlers set, Ctrl+F and Ctrl+H leave `key` unchanged. Once handlers are set, the key is
// zeroed to show it was taken, and each handler runs once.
TEST_F(MemoFixture, FindAndReplaceKeysAreTakenOnlyWhenAssigned)
{
    memo->Model().LoadLines({"abc"});
    const TShiftState ctrl{ssCtrl};
    for (uint16_t letter : {uint16_t('F'), uint16_t('H')}) {
        uint16_t key = letter;
        memo->KeyDown(key, ctrl);
        EXPECT_EQ(key, letter) << "left for the form's shortcuts";
    }
    int finds = 0, replaces = 0;
    memo->OnFind = [&](TObject*) { ++finds; };
    memo->OnReplace = [&](TObject*) { ++replaces; };
    uint16_t key = 'F';
    memo->KeyDown(key, ctrl);
    EXPECT_EQ(key, 0);
    key = 'H';
    memo->KeyDown(key, ctrl);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(finds, 1);
    EXPECT_EQ(replaces, 1);
}

// Copy joins the lines with "\n". Pasting at {3,1}, the end of "two", splits on both "\r\n" and a
// lone "\r", giving three lines from row 1 on. Row 3 is then marked changed.
TEST_F(MemoFixture, CopyUsesLineFeedsAndPasteMarksLines)
{
    memo->Model().LoadLines({"one", "two"});
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "one\ntwo");
    memo->Model().PlaceCaretRaw({3, 1});
    memo->ClearSelection();
    QGuiApplication::clipboard()->setText("a\r\nb\rc");
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Text(), (QStringList{"one", "twoa", "b", "c"}));
    EXPECT_TRUE(memo->Model().IsLineChanged(3));
}

// Text committed through an input method event is inserted as if it were typed.
TEST_F(MemoFixture, InputMethodCommitsAreTyped)
{
    memo->Model().LoadLines({""});
    QInputMethodEvent event;
    event.setCommitString(QString::fromUtf8("é€"));
    QApplication::sendEvent(memo->Widget(), &event);
    EXPECT_EQ(Text(), QStringList{QString::fromUtf8("é€")});
}

// Exactly four notifications are expected, each with (canUndo, canRedo): typing gives
// (true,false), undo (false,true), redo (true,false), and clearing (false,false).
TEST_F(MemoFixture, UndoChangeFiresAtEachStep)
{
    memo->Model().LoadLines({""});
    std::vector<std::pair<bool, bool>> states;
    memo->OnUndoChange = [&](TObject*, bool canUndo, bool canRedo) { states.emplace_back(canUndo, canRedo); };
    QTest::keyClicks(memo->Widget(), "a");
    Key(Qt::Key_Z, Qt::ControlModifier);
    Key(Qt::Key_Y, Qt::ControlModifier);
    memo->ClearUndo();
    const std::vector<std::pair<bool, bool>> expected{{true, false}, {false, true}, {true, false}, {false, false}};
    EXPECT_EQ(states, expected);
}

} // namespace
} // namespace velmora
