// The standard controls' own members: memo lines over the document, sorted
// list and combo items with objects, check boxes and radio buttons that click
// when set in code, scroll bars, edit selections and label sizing.
#include "GuiTestSupport.h"

#include "host/gui/Buttons.h"
#include "host/gui/ExtCtrlsRadioGroup.h"
#include "host/gui/Form.h"
#include "host/gui/StdCtrlsButtons.h"
#include "host/gui/StdCtrlsEdit.h"
#include "host/gui/StdCtrlsLabel.h"
#include "host/gui/StdCtrlsLists.h"
#include "host/gui/StdCtrlsMisc.h"
#include "host/rtl/tests/QStringPrint.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace velmora {
namespace {

// Fixture that gives each test a fresh form of 400 by 300 pixels; the tests build their controls
// on it through Make.
class StdCtrls : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 400, 300);
    }
    // Passes the fixture's form both as the constructor argument and as the parent, so the control
    // sits inside the form and is shown once a test calls form->Show.
    template <class T>
    T* Make()
    {
        auto* control = new T(form.get());
        control->SetParent(form.get());
        return control;
    }
    std::unique_ptr<TForm> form;
};

// One row of the memo table: act runs against the memo's Lines, text is the whole expected memo
// text and count is the expected number of lines.
struct LinesCase {
    const char* name;
    std::function<void(TStrings&)> act;
    QString text;  // the memo's text afterwards (CR LF)
    int count;
};

TEST_F(StdCtrls, MemoLinesFollowTheDocument)
{
    // The rows pin down line-break handling: an unbroken last line stays unbroken, so SetText("x")
    // then Add("y") gives "x\r\ny" with no final break; Delete(1) on "a\r\nb" gives "a" and not
    // "a\r\n".
    const std::vector<LinesCase> cases = {
        {"add to empty", [](TStrings& l) { l.Add("a"); }, "a\r\n", 1},
        {"add two", [](TStrings& l) { l.Add("a"); l.Add("b"); }, "a\r\nb\r\n", 2},
        {"add empty line", [](TStrings& l) { l.Add(""); }, "\r\n", 1},
        {"insert first", [](TStrings& l) { l.Add("b"); l.Insert(0, "a"); }, "a\r\nb\r\n", 2},
        {"text without final break", [](TStrings& l) { l.SetText("x\r\ny"); }, "x\r\ny", 2},
        {"add after unbroken last line", [](TStrings& l) { l.SetText("x"); l.Add("y"); }, "x\r\ny", 2},
        {"delete middle", [](TStrings& l) { l.SetText("a\r\nb\r\nc\r\n"); l.Delete(1); }, "a\r\nc\r\n", 2},
        {"delete unbroken last", [](TStrings& l) { l.SetText("a\r\nb"); l.Delete(1); }, "a", 1},
        {"put", [](TStrings& l) { l.SetText("a\r\nb\r\n"); l.Put(0, "z"); }, "z\r\nb\r\n", 2},
        {"clear", [](TStrings& l) { l.Add("a"); l.Clear(); }, "", 0},
    };
    // Each row gets its own memo, which is freed afterwards, so no row sees lines left over from
    // an earlier one.
    for (const LinesCase& c : cases) {
        auto* memo = Make<TMemo>();
        c.act(*memo->Lines());
        EXPECT_EQ(memo->Text(), c.text) << c.name;
        EXPECT_EQ(memo->Lines()->Count(), c.count) << c.name;
        memo->Free();
    }
    auto* memo = Make<TMemo>();
    memo->Lines()->SetText(QStringLiteral("one\r\ntwo\r\n"));
    EXPECT_EQ(memo->Lines()->Get(1), u"two");
    // With two lines, index 2 is one past the end, so Get throws EStringListError; Delete(5)
    // throws the same way.
    EXPECT_THROW(memo->Lines()->Get(2), EStringListError);
    EXPECT_THROW(memo->Lines()->Delete(5), EStringListError);
    int changes = 0;
    memo->OnChange = [&](TObject*) { ++changes; };
    memo->Lines()->Add(QStringLiteral("three"));
    // Only "more than zero" is checked, because the test does not fix how many change events one
    // Add raises.
    EXPECT_GT(changes, 0);
}

TEST_F(StdCtrls, EditSelectionAndCase)
{
    auto* edit = Make<TEdit>();
    edit->SetText(QStringLiteral("Hello world"));
    // Start 6 with length 5 covers characters 6 to 10 of "Hello world", which spell "world".
    edit->SetSelStart(6);
    edit->SetSelLength(5);
    EXPECT_EQ(edit->SelText(), u"world");
    edit->SetSelText(QStringLiteral("there"));
    EXPECT_EQ(edit->Text(), u"Hello there");
    edit->SelectAll();
    EXPECT_EQ(edit->SelLength(), 11);
    // Switching the case setting also converts the text already there.
    edit->SetCharCase(ecUpperCase);
    EXPECT_EQ(edit->Text(), u"HELLO THERE");
    // The limit of 3 applies to typing, so of the six typed keys only "abc" lands, and the
    // upper-case setting still turns it into "ABC".
    edit->SetMaxLength(3);
    edit->Clear();
    QTest::keyClicks(edit->Widget(), QStringLiteral("abcdef"));
    EXPECT_EQ(edit->Text(), u"ABC");
    edit->SetSelStart(100);
    EXPECT_EQ(edit->SelStart(), 3) << "clamped to the text";
}

TEST_F(StdCtrls, ListBoxItemsSortingAndIndex)
{
    auto* list = Make<TListBox>();
    TObject tag;
    list->Items()->AddObject(QStringLiteral("pear"), &tag);
    list->Items()->Add(QStringLiteral("Apple"));
    // Turning on sorting reorders the two lines added earlier, and the later Add goes straight to
    // its sorted place.
    list->SetSorted(true);
    list->Items()->Add(QStringLiteral("banana"));
    EXPECT_EQ(list->Items()->ToStringList(), (QStringList{"Apple", "banana", "pear"}));
    // The tag was added with "pear" at index 0 and must end up at index 2 beside it.
    EXPECT_EQ(list->Items()->Objects(2), &tag) << "objects move with their lines";
    int clicks = 0;
    list->OnClick = [&](TObject*) { ++clicks; };
    list->SetItemIndex(1);
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_EQ(clicks, 0) << "setting ItemIndex in code is no click";
    // With three items, index 7 is out of range; it leaves the list with no item chosen and raises
    // nothing.
    list->SetItemIndex(7);
    EXPECT_EQ(list->ItemIndex(), -1);
    // The form must be shown before key presses reach the list widget.
    form->Show();
    QTest::keyClick(list->Widget(), Qt::Key_Down);
    EXPECT_EQ(clicks, 1) << "choosing an item does click";
    list->SetMultiSelect(true);
    list->SetSelected(0, true);
    list->SetSelected(2, true);
    EXPECT_EQ(list->SelCount(), 2);
    EXPECT_THROW(list->Selected(9), EListError);
}

TEST_F(StdCtrls, ComboBoxStylesAndText)
{
    auto* combo = Make<TComboBox>();
    combo->Items()->AddStrings(QStringList{"red", "green", "blue"});
    EXPECT_EQ(combo->ItemIndex(), -1);
    // Three items are added and the text stays empty with no item chosen.
    EXPECT_EQ(combo->Text(), QString()) << "adding items leaves the edit text alone";
    combo->SetText(QStringLiteral("purple"));
    EXPECT_EQ(combo->Text(), u"purple");
    EXPECT_EQ(combo->ItemIndex(), -1);
    combo->SetText(QStringLiteral("green"));
    EXPECT_EQ(combo->ItemIndex(), 1);

    // A drop-down list makes the Qt combo box read-only, so SetText can only choose an item whose
    // text matches.
    combo->SetStyle(csDropDownList);
    EXPECT_FALSE(combo->ComboBox()->isEditable());
    combo->SetText(QStringLiteral("blue"));
    EXPECT_EQ(combo->ItemIndex(), 2);
    combo->SetText(QStringLiteral("nothing like it"));
    EXPECT_EQ(combo->ItemIndex(), -1) << "a list selects only an item's text";

    std::vector<QString> events;
    combo->OnChange = [&](TObject*) { events.push_back(QStringLiteral("change")); };
    combo->OnSelect = [&](TObject*) { events.push_back(QStringLiteral("select")); };
    // Emitting the Qt signal directly stands in for a user's choice; OnSelect must run before
    // OnChange.
    combo->ComboBox()->activated(0);
    EXPECT_EQ(events, (std::vector<QString>{"select", "change"}));

    combo->SetStyle(csDropDown);
    combo->SetSorted(true);
    EXPECT_EQ(combo->Items()->ToStringList(), (QStringList{"blue", "green", "red"}));
}

TEST_F(StdCtrls, CheckBoxesAndRadioButtonsClickWhenSetInCode)
{
    auto* check = Make<TCheckBox>();
    int clicks = 0;
    check->OnClick = [&](TObject*) { ++clicks; };
    // Setting the same state twice clicks only once, so clicks is 1 after both calls.
    check->SetChecked(true);
    check->SetChecked(true);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(check->State(), cbChecked);
    // Going to grayed turns AllowGrayed on and counts as a second click; the mouse click at x = 7
    // on the box's middle row makes the third.
    check->SetState(cbGrayed);
    EXPECT_TRUE(check->AllowGrayed());
    EXPECT_FALSE(check->Checked());
    form->Show();
    QTest::mouseClick(check->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(7, check->Height() / 2));
    EXPECT_EQ(clicks, 3);

    auto* a = Make<TRadioButton>();
    auto* b = Make<TRadioButton>();
    int radioClicks = 0;
    b->OnClick = [&](TObject*) { ++radioClicks; };
    // The two buttons share a parent, so checking b unchecks a; only b has a handler, so
    // radioClicks counts b's single change.
    a->SetChecked(true);
    b->SetChecked(true);
    EXPECT_FALSE(a->Checked()) << "one checked radio button per parent";
    EXPECT_TRUE(b->Checked());
    EXPECT_EQ(radioClicks, 1);
}

TEST_F(StdCtrls, RadioGroupItems)
{
    auto* group = Make<TRadioGroup>();
    group->Items()->AddStrings(QStringList{"One", "Two", "Three"});
    int clicks = 0;
    group->OnClick = [&](TObject*) { ++clicks; };
    // Setting the index in code clicks once, and the mouse click on the first button makes the
    // second click.
    group->SetItemIndex(2);
    EXPECT_TRUE(group->Button(2)->isChecked());
    EXPECT_EQ(clicks, 1);
    form->Show();
    QTest::mouseClick(group->Button(0), Qt::LeftButton, Qt::NoModifier, QPoint(7, group->Button(0)->height() / 2));
    EXPECT_EQ(group->ItemIndex(), 0);
    EXPECT_EQ(clicks, 2);
    group->Items()->Delete(2);
    // After the delete only two items are left, so index 5 leaves the group with no item chosen.
    group->SetItemIndex(5);
    EXPECT_EQ(group->ItemIndex(), -1);
}

TEST_F(StdCtrls, ScrollBarRangeAndScroll)
{
    auto* bar = Make<TScrollBar>();
    int changes = 0;
    bar->OnChange = [&](TObject*) { ++changes; };
    // Position 50 lies inside the range 10 to 60; SetPosition(99) is clamped to 60, and each of
    // the two moves raises one change.
    bar->SetParams(50, 10, 60);
    EXPECT_EQ(bar->Position(), 50);
    bar->SetPosition(99);
    EXPECT_EQ(bar->Position(), 60);
    EXPECT_EQ(changes, 2);
    // A minimum of 10 above a maximum of 5 is refused with EInvalidOperation.
    EXPECT_THROW(bar->SetParams(0, 10, 5), EInvalidOperation);
    std::vector<TScrollCode> codes;
    // The handler gets the position by reference and overwrites it with 20, so the bar ends at 20
    // whatever the step would have given.
    bar->OnScroll = [&](TObject*, TScrollCode code, int& pos) {
        codes.push_back(code);
        pos = 20;
    };
    bar->SetPosition(30);
    static_cast<QAbstractSlider*>(bar->Widget())->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    ASSERT_EQ(codes, std::vector<TScrollCode>{scLineDown});
    EXPECT_EQ(bar->Position(), 20) << "the handler's position wins";
}

TEST_F(StdCtrls, LabelsSizeToTheirText)
{
    auto* label = Make<TLabel>();
    // The ampersand marks the hot key and is not drawn, so the width is measured on the text
    // without it.
    label->SetCaption(QStringLiteral("&Name and more"));
    const QFontMetrics metrics(label->Font()->ToQFont());
    EXPECT_EQ(label->Width(), metrics.horizontalAdvance(QStringLiteral("Name and more")))
        << "the hot-key mark takes no room";
    EXPECT_EQ(label->Height(), metrics.height());
    // Once right-justified, the label keeps its right edge when it shrinks; with AutoSize off, its
    // width no longer follows the caption at all.
    label->SetAlignment(taRightJustify);
    const int right = label->Left() + label->Width();
    label->SetCaption(QStringLiteral("A"));
    EXPECT_EQ(label->Left() + label->Width(), right) << "right-aligned labels keep their right edge";
    label->SetAutoSize(false);
    label->SetCaption(QStringLiteral("a much longer caption than before"));
    EXPECT_EQ(label->Left() + label->Width(), right);
}

TEST_F(StdCtrls, BitButtonKinds)
{
    auto* button = Make<TBitBtn>();
    // A kind sets the caption, the modal result and, for OK, Default together.
    button->SetKind(bkOK);
    EXPECT_EQ(button->Caption(), u"OK");
    EXPECT_EQ(button->ModalResult(), mrOk);
    EXPECT_TRUE(button->Default());
    button->SetKind(bkNo);
    EXPECT_EQ(button->Caption(), u"&No") << "the caption of the old kind gives way";
    EXPECT_EQ(button->ModalResult(), mrNo);
    button->SetCaption(QStringLiteral("Nope"));
    // Captions set by hand are not replaced when the kind changes; only a kind's own caption is.
    button->SetKind(bkCancel);
    EXPECT_EQ(button->Caption(), u"Nope") << "a caption of one's own stays";
}

TEST_F(StdCtrls, SpeedButtonGroups)
{
    auto* a = Make<TSpeedButton>();
    auto* b = Make<TSpeedButton>();
    // Buttons with the same nonzero group index act together, so at most one of them is down.
    a->SetGroupIndex(1);
    b->SetGroupIndex(1);
    a->Click();
    EXPECT_TRUE(a->Down());
    b->Click();
    EXPECT_TRUE(b->Down());
    EXPECT_FALSE(a->Down()) << "one down per group";
    b->Click();
    EXPECT_TRUE(b->Down()) << "the last one stays down without AllowAllUp";
    // AllowAllUp is set on b, which lets a click release the button that is down.
    b->SetAllowAllUp(true);
    b->Click();
    EXPECT_FALSE(b->Down());
}

} // namespace
} // namespace velmora
