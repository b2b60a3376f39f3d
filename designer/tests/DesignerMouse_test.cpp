// Mouse input on the design surface, driven through the form's QWindow:
// selecting, moving with and without the grid, sizing by grab handles,
// multiple selection, rubber bands, hints, double-clicks and the context menu.
#include "DesignerFixture.h"

#include "designer/ComponentEditor.h"
#include "designer/DesignerOverlay.h"
#include "designer/GrabHandles.h"
#include "host/gui/Application.h"
#include "host/gui/ExtCtrlsPanel.h"
#include "host/gui/Form.h"
#include "host/gui/Menus.h"
#include "host/gui/StdCtrlsButtons.h"
#include "host/gui/StdCtrlsEdit.h"
#include "host/gui/tests/GuiTestSupport.h"
#include "host/rtl/StringList.h"
#include "host/rtl/tests/QStringPrint.h"

#include <QMenu>
#include <QTest>
#include <QWidget>

namespace velmora {
namespace {

using DesignerMouse = DesignerFixture;

QPoint TopLeft(const TControl* control)
{
    return QPoint(control->Left(), control->Top());
}

TEST_F(DesignerMouse, SnappedMovesSnapTheOffsetTiesToEven)
{
    designer->SetSnapToGrid(true);
    struct Case {
        QPoint delta;
        Qt::KeyboardModifiers modifiers;
        QPoint expected;
    };
    // Button1 sits at (16,16). With snapping, (12,4) snaps to (16,0) and gives (32,16), and
    // (20,-12) snaps to (16,-16) and gives (32,0). With Alt the offset is used as it is: (13,3)
    // gives (29,19).
    const Case cases[] = {
        {{13, 3}, Qt::NoModifier, {32, 16}},
        {{12, 4}, Qt::NoModifier, {32, 16}},
        {{20, -12}, Qt::NoModifier, {32, 0}},
        {{13, 3}, Qt::AltModifier, {29, 19}},
    };
    for (const Case& c : cases) {
        button1->SetBounds(16, 16, 75, 25);
        Drag(At(nullptr, {50, 30}), c.delta, c.modifiers);
        EXPECT_EQ(TopLeft(button1), c.expected) << c.delta.x() << "," << c.delta.y();
        EXPECT_EQ(designer->Control(), button1);
    }
}

TEST_F(DesignerMouse, CtrlConstrainsTheMoveToOneAxisAndOffGridLeftStaysOffGrid)
{
    designer->CtrlConstrainsMove = true;
    // This first drag, with Ctrl held from the press, checks nothing; the button is reset right
    // after it.
    Drag(At(nullptr, {50, 30}), {30, 4}, Qt::ControlModifier);
    // Ctrl starts a rubber band on a press; here Ctrl is held from the first move only.
    button1->SetBounds(16, 16, 75, 25);
    Press(At(nullptr, {50, 30}));
    MoveTo(At(nullptr, {80, 34}), Qt::ControlModifier);
    Release(At(nullptr, {80, 34}), Qt::ControlModifier);
    // The move of (30,4) is constrained to (30,0), so Left goes from 16 to 46.
    EXPECT_EQ(TopLeft(button1), QPoint(46, 16));

    designer->SetSnapToGrid(true);
    button1->SetBounds(3, 16, 75, 25);
    Drag(At(nullptr, {10, 28}), {8, 0});
    // Snapping snaps the offset, not the position: 3 + 8 = 11 stays off the grid.
    EXPECT_EQ(button1->Left(), 11);
    designer->SelectComponent(button1);
    button1->SetLeft(3);
    designer->AlignToGrid();
    // AlignToGrid moves Left 3 to 0 and Left 4 to 8, because a half step rounds up.
    EXPECT_EQ(button1->Left(), 0);
    button1->SetLeft(4);
    designer->AlignToGrid();
    EXPECT_EQ(button1->Left(), 8);
}

TEST_F(DesignerMouse, AMultipleSelectionMovesTogetherWithOneChange)
{
    int controlChanges = 0, changes = 0;
    designer->OnControlChanged = [&](TObject*, TControl*) { ++controlChanges; };
    designer->OnChange = [&](TObject*) { ++changes; };
    Click(At(nullptr, {50, 30}));
    Click(At(nullptr, {30, 70}), Qt::ShiftModifier);
    ASSERT_EQ(designer->ControlCount(), 2);
    // Snapping is off here, so both controls move by exactly (16,8).
    Drag(At(nullptr, {30, 70}), {16, 8});
    EXPECT_EQ(TopLeft(button1), QPoint(32, 24));
    EXPECT_EQ(TopLeft(edit1), QPoint(32, 72));
    // Each moved control fires OnControlChanged once, while the whole drag fires OnChange once.
    EXPECT_EQ(controlChanges, 2);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(designer->ControlCount(), 2);
    EXPECT_TRUE(designer->Modified);
}

TEST_F(DesignerMouse, ClickReplacesShiftClickTogglesButKeepsTheLastOne)
{
    Click(At(nullptr, {50, 30}));
    Click(At(nullptr, {30, 70}), Qt::ShiftModifier);
    EXPECT_EQ(designer->ControlCount(), 2);
    // Shift-clicking a selected control removes it from the selection.
    Click(At(nullptr, {30, 70}), Qt::ShiftModifier);
    EXPECT_EQ(designer->ControlCount(), 1);
    EXPECT_EQ(designer->Control(), button1);
    // Shift-clicking the last selected control keeps it, so the selection never becomes empty this
    // way.
    Click(At(nullptr, {50, 30}), Qt::ShiftModifier);
    EXPECT_EQ(designer->ControlCount(), 1);
    // The point (20,20) in Panel1 falls inside Button2 at (8,8) 75x25, so the inner control is
    // selected.
    Click(At(panel1, {20, 20}));
    EXPECT_EQ(designer->ControlCount(), 1);
    EXPECT_EQ(designer->Control(), button2);
}

TEST_F(DesignerMouse, RubberBandsSelectWhatTheyMeet)
{
    int selectionChanges = 0;
    designer->OnSelectionChange = [&](TObject*) { ++selectionChanges; };
    // The band from (5,5) to (205,75) meets Button1, Edit1 and Panel1. Button2 is a child of
    // Panel1 and is not taken.
    Drag(At(nullptr, {5, 5}), {200, 70});
    EXPECT_EQ(designer->ControlCount(), 3);
    EXPECT_GE(designer->IndexOfControl(button1), 0);
    EXPECT_GE(designer->IndexOfControl(edit1), 0);
    EXPECT_GE(designer->IndexOfControl(panel1), 0);
    EXPECT_EQ(designer->IndexOfControl(button2), -1);
    EXPECT_EQ(selectionChanges, 2); // emptied on the press, filled on the release
    // With Ctrl over Panel1 only its child is taken, and the old selection goes.
    Drag(At(panel1, {2, 2}), {40, 20}, Qt::ControlModifier);
    EXPECT_EQ(designer->ControlCount(), 1);
    EXPECT_EQ(designer->Control(), button2);
}

TEST_F(DesignerMouse, KindsAndNameListsDecideWhatMovesAndWhatIsSelected)
{
    // The lists hold control names, so NameListsChanged must follow a change to them.
    designer->LockedControls()->Add(QStringLiteral("Button1"));
    designer->NameListsChanged();
    Drag(At(nullptr, {50, 30}), {20, 20});
    EXPECT_EQ(designer->Control(), button1);
    EXPECT_EQ(TopLeft(button1), QPoint(16, 16)) << "locked controls do not move";
    EXPECT_TRUE(designer->IsLocked(button1));

    // A protected control selects its nearest unprotected ancestor.
    designer->ProtectedControls()->Add(QStringLiteral("Form1.Button2"));
    Click(At(panel1, {20, 20}));
    EXPECT_EQ(designer->Control(), panel1);

    // LockMode 1 with Panel1 listed locks the panel's children.
    designer->LockedControls()->Clear();
    designer->LockedControls()->Add(QStringLiteral("Panel1"));
    designer->LockMode = 1;
    // With LockMode 1, listing Panel1 locks its children but not Button1; with mode 0, Button2 is
    // no longer locked.
    EXPECT_TRUE(designer->IsLocked(button2));
    EXPECT_FALSE(designer->IsLocked(button1));
    designer->LockMode = 0;
    EXPECT_FALSE(designer->IsLocked(button2));
    designer->LockedInverse = true;
    // LockedInverse locks what is not listed: Panel1 is listed, so Button1 becomes locked.
    EXPECT_TRUE(designer->IsLocked(button1));

    // A transparent button keeps running: its click reaches OnClick.
    designer->LockedInverse = false;
    designer->ProtectedControls()->Clear();
    int clicks = 0;
    button1->OnClick = [&](TObject*) { ++clicks; };
    designer->OnGetComponentKind = [&](TObject*, TComponent* c, uint8_t& kind) {
        if (c == button1)
            kind = dkTransparent;
    };
    Click(At(nullptr, {50, 30}));
    EXPECT_EQ(clicks, 1);
    // A transparent control gets the click and is not selected.
    EXPECT_NE(designer->Control(), button1);
}

TEST_F(DesignerMouse, GrabHandlesSitAroundTheSoleSelection)
{
    designer->SelectComponent(button1);
    const struct {
        int placement, handle;
        QPoint at;
    } cases[] = {{0, 1, {14, 14}}, {0, 4, {51, 14}}, {0, 8, {88, 38}}, {1, 1, {16, 16}}, {2, 8, {90, 40}}};
    for (const auto& c : cases) {
        designer->SetGrabPlacement(c.placement);
        QWidget* handle = designer->GrabHandles()->Handle(c.handle);
        EXPECT_TRUE(handle->isVisible());
        EXPECT_EQ(handle->geometry(), QRect(c.at, QSize(5, 5))) << c.placement << "/" << c.handle;
    }
    // A second control in the selection hides all eight handles.
    designer->AddControl(edit1);
    for (int i = 1; i <= 8; ++i)
        EXPECT_FALSE(designer->GrabHandles()->Handle(i)->isVisible());
}

// A component editor with a default action and two verbs.
class TTestButtonEditor : public TIDEComponentEditor {
    VELMORA_CLASS(TTestButtonEditor, TIDEComponentEditor)
public:
    explicit TTestButtonEditor(TComponent* owner) : TIDEComponentEditor(owner) {}
    // The log is static and shared across tests, so it is cleared before use.
    static std::vector<QString> log;
    void Edit() override { log.push_back(QStringLiteral("edit ") + EditedComponent()->Name()); }
    bool HasDefaultAction() override { return true; }
    int GetVerbCount() override { return 2; }
    void GetVerb(int index, QString& caption) override { caption = index == 0 ? QStringLiteral("First") : QStringLiteral("Second"); }
    void ExecuteVerb(int index) override { log.push_back(QStringLiteral("verb %1").arg(index)); }
};
std::vector<QString> TTestButtonEditor::log;
VELMORA_IMPLEMENT_CLASS(TTestButtonEditor)

TEST_F(DesignerMouse, DoubleClickRunsTheEditorAndTheContextMenuListsItsVerbs)
{
    // The default editor is registered again at the end, so other tests do not get this editor.
    RegisterComponentEditor(TButton::StaticClass(), TTestButtonEditor::StaticClass());
    TTestButtonEditor::log.clear();
    designer->OnEditComponent = [&](TObject*, TComponent* c) { TTestButtonEditor::log.push_back(QStringLiteral("event ") + c->Name()); };
    QTest::mouseDClick(Window(), Qt::LeftButton, Qt::NoModifier, At(nullptr, {50, 30}));
    // The editor's Edit runs before the OnEditComponent event.
    ASSERT_EQ(TTestButtonEditor::log.size(), 2u);
    EXPECT_EQ(TTestButtonEditor::log[0], QStringLiteral("edit Button1"));
    EXPECT_EQ(TTestButtonEditor::log[1], QStringLiteral("event Button1"));

    auto* menu = new TPopupMenu(nullptr);
    auto* own = new TMenuItem(menu);
    own->SetCaption(QStringLiteral("Own"));
    menu->Items()->Add(own);
    designer->SetPopupMenu(menu);
    Press(At(nullptr, {50, 30}), Qt::NoModifier, Qt::RightButton);
    Release(At(nullptr, {50, 30}), Qt::NoModifier, Qt::RightButton);
    // The editor's two verbs come before the menu's own item.
    ASSERT_EQ(menu->Items()->Count(), 3);
    EXPECT_EQ(menu->Items()->Items(0)->Caption(), QStringLiteral("First"));
    EXPECT_EQ(menu->Items()->Items(1)->Caption(), QStringLiteral("Second"));
    EXPECT_EQ(menu->Items()->Items(2)->Caption(), QStringLiteral("Own"));
    menu->Items()->Items(1)->Click();
    EXPECT_EQ(TTestButtonEditor::log.back(), QStringLiteral("verb 1"));
    // A second popup replaces the verbs instead of adding more.
    Press(At(nullptr, {50, 30}), Qt::NoModifier, Qt::RightButton);
    Release(At(nullptr, {50, 30}), Qt::NoModifier, Qt::RightButton);
    // A second popup still has three items, so the old verbs were replaced rather than added
    // again.
    EXPECT_EQ(menu->Items()->Count(), 3);
    // The Qt menu opened by the right click is hidden, and the designer's popup menu is cleared
    // before the menu is deleted, so the designer holds no pointer to a deleted menu.
    menu->QtMenu()->hide();
    designer->SetPopupMenu(nullptr);
    delete menu;
    RegisterComponentEditor(TButton::StaticClass(), TIDEComponentEditor::StaticClass());
}

} // namespace
} // namespace velmora
