// Our own layout: Align bands in the host order with alClient taking what
// remains, the client area of panels and group boxes, anchors on resize,
// hidden controls, and the parent chain of widgets and geometry.
#include "GuiTestSupport.h"

#include "host/gui/ExtCtrlsPanel.h"
#include "host/gui/ExtCtrlsSplitter.h"
#include "host/gui/Form.h"
#include "host/gui/StdCtrlsMisc.h"

#include <QFontMetrics>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace velmora {
namespace {

// Fixture: a form with a 400x300 client area, not shown. Add creates a panel constructed with the
// form, under any parent.
class Layout : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm>(nullptr);
        form->SetClientWidth(400);
        form->SetClientHeight(300);
    }
    TPanel* Add(TWinControl* parent, TAlign align, TRect bounds)
    {
        auto* panel = new TPanel(form.get());
        // Bounds are set before the alignment, so their height (top or bottom band) or width (left
        // or right band) becomes the band's thickness.
        panel->SetParent(parent);
        panel->SetBoundsRect(bounds);
        panel->SetAlign(align);
        return panel;
    }
    std::unique_ptr<TForm> form;
};

TEST_F(Layout, BandsInHostOrderAndClientTakesTheRest)
{
    // Created in an order that is not the layout order.
    TPanel* client = Add(form.get(), alClient, Bounds(0, 0, 10, 10));
    TPanel* right = Add(form.get(), alRight, Bounds(0, 0, 50, 10));
    TPanel* bottom = Add(form.get(), alBottom, Bounds(0, 0, 10, 30));
    TPanel* left = Add(form.get(), alLeft, Bounds(0, 0, 60, 10));
    TPanel* top = Add(form.get(), alTop, Bounds(0, 0, 10, 40));

    // In 400x300, top takes 40 at full width and bottom takes 30 at y = 300 - 30 = 270. Left and
    // right share the 230 in between from y = 40, with right at x = 400 - 50 = 350. The client
    // gets 400 - 60 - 50 = 290.
    EXPECT_EQ(top->BoundsRect(), Bounds(0, 0, 400, 40));
    EXPECT_EQ(bottom->BoundsRect(), Bounds(0, 270, 400, 30));
    EXPECT_EQ(left->BoundsRect(), Bounds(0, 40, 60, 230));
    EXPECT_EQ(right->BoundsRect(), Bounds(350, 40, 50, 230));
    EXPECT_EQ(client->BoundsRect(), Bounds(60, 40, 290, 230));

    // Resizing to 500x400 relays out: bottom moves to 370, right moves to 450 with height 330, and
    // the client widens to 390.
    form->SetClientWidth(500);
    form->SetClientHeight(400);
    EXPECT_EQ(bottom->BoundsRect(), Bounds(0, 370, 500, 30));
    EXPECT_EQ(right->BoundsRect(), Bounds(450, 40, 50, 330));
    EXPECT_EQ(client->BoundsRect(), Bounds(60, 40, 390, 330));
    EXPECT_EQ(client->Widget()->geometry(), QRect(60, 40, 390, 330));
}

TEST_F(Layout, BandsOfOneKindKeepTheirPositions)
{
    // Created in reverse order. Bands of one alignment are stacked by their current top, so second
    // (y 100) goes below first (y 0, height 30).
    TPanel* second = Add(form.get(), alTop, Bounds(0, 100, 10, 20));
    TPanel* first = Add(form.get(), alTop, Bounds(0, 0, 10, 30));
    EXPECT_EQ(first->Top(), 0);
    EXPECT_EQ(second->Top(), 30);
    // Moving a band below another swaps them.
    first->SetTop(200);
    // first, moved to 200, now sorts after second, so second takes 0 and first follows at its
    // height, 20.
    EXPECT_EQ(second->Top(), 0);
    EXPECT_EQ(first->Top(), 20);

    TPanel* lower = Add(form.get(), alBottom, Bounds(0, 290, 10, 10));
    TPanel* upper = Add(form.get(), alBottom, Bounds(0, 0, 10, 15));
    EXPECT_EQ(lower->BoundsRect(), Bounds(0, 290, 400, 10)) << "the lowest bottom band sits at the edge";
    // upper sits just above lower: 300 - 10 - 15 = 275.
    EXPECT_EQ(upper->BoundsRect(), Bounds(0, 275, 400, 15));
}

TEST_F(Layout, HiddenControlsTakeNoSpace)
{
    TPanel* top = Add(form.get(), alTop, Bounds(0, 0, 10, 40));
    TPanel* client = Add(form.get(), alClient, Bounds(0, 0, 10, 10));
    top->SetVisible(false);
    // With the top band hidden, the client fills the whole 400x300; shown again, it loses 40 and
    // is 260 high.
    EXPECT_EQ(client->BoundsRect(), Bounds(0, 0, 400, 300));
    top->SetVisible(true);
    EXPECT_EQ(client->BoundsRect(), Bounds(0, 40, 400, 260));
}

TEST_F(Layout, PanelsAndGroupBoxesAlignInsideTheirFrames)
{
    TPanel* outer = Add(form.get(), alClient, Bounds(0, 0, 10, 10));
    outer->SetBevelOuter(bvRaised);
    outer->SetBevelInner(bvLowered);
    outer->SetBevelWidth(2);
    outer->SetBorderWidth(3);
    TPanel* inner = Add(outer, alClient, Bounds(0, 0, 10, 10));
    // The inner client is inset by 2 + 2 + 3 = 7 on each side, hence 14 off each dimension.
    EXPECT_EQ(inner->BoundsRect(), Bounds(7, 7, 400 - 14, 300 - 14)) << "two bevels of 2 and a border of 3";

    auto* group = new TGroupBox(form.get());
    group->SetParent(form.get());
    group->SetBounds(10, 10, 200, 100);
    TPanel* content = Add(group, alClient, Bounds(0, 0, 10, 10));
    // A group box also leaves room for its caption, one line of its font in height, plus 2.
    const int caption = QFontMetrics(group->Font()->ToQFont()).height();
    EXPECT_EQ(content->BoundsRect(), Rect(2, caption + 2, 198, 98));
}

struct AnchorCase {
    const char* name;
    TAnchors anchors;
    TRect after; // the control after the parent grows by 100 x 50
};

TEST_F(Layout, AnchorsKeepDistancesWhenTheParentResizes)
{
    // The parent grows by 100 x 50. A right anchor adds 100 to left (120), and left plus right
    // adds it to width (200). A bottom anchor adds 50 to top (80). No anchor keeps the centre by
    // moving half, to (70, 55).
    const std::vector<AnchorCase> cases = {
        {"left top", {akLeft, akTop}, Bounds(20, 30, 100, 40)},
        {"right", {akTop, akRight}, Bounds(120, 30, 100, 40)},
        {"left right", {akLeft, akTop, akRight}, Bounds(20, 30, 200, 40)},
        {"bottom", {akLeft, akBottom}, Bounds(20, 80, 100, 40)},
        {"all", {akLeft, akTop, akRight, akBottom}, Bounds(20, 30, 200, 90)},
        {"none", {}, Bounds(70, 55, 100, 40)},
    };
    for (const AnchorCase& c : cases) {
        // Each case starts from 400x300 so its numbers hold whatever the previous one did.
        form->SetClientWidth(400);
        form->SetClientHeight(300);
        TPanel* panel = Add(form.get(), alNone, Bounds(20, 30, 100, 40));
        panel->SetAnchors(c.anchors);
        form->SetClientWidth(500);
        form->SetClientHeight(350);
        EXPECT_EQ(panel->BoundsRect(), c.after) << c.name;
        form->SetClientWidth(400);
        form->SetClientHeight(300);
        EXPECT_EQ(panel->BoundsRect(), Bounds(20, 30, 100, 40)) << c.name << ": back where it was";
        panel->Free();
    }
}

TEST_F(Layout, AnchorsFollowTheLastExplicitBounds)
{
    TPanel* panel = Add(form.get(), alNone, Bounds(300, 10, 50, 20));
    // Anchored right at left 300, width 50, in a 400-wide parent, it sits 50 from the right edge,
    // so growing to 500 puts it at 400.
    panel->SetAnchors({akTop, akRight});
    form->SetClientWidth(500);
    EXPECT_EQ(panel->Left(), 400);
    // The new left 100 in the 500-wide parent sets a right gap of 500 - 150 = 350; shrinking to
    // 400 gives 400 - 350 - 50 = 0.
    panel->SetLeft(100);
    form->SetClientWidth(400);
    EXPECT_EQ(panel->Left(), 0) << "measured from where it was put, in the parent of that moment";
}

TEST_F(Layout, AlignmentSwapsThicknessBetweenDirections)
{
    TPanel* panel = Add(form.get(), alTop, Bounds(0, 0, 10, 40));
    // Changing alignment also sets the anchors that alignment implies. These count as not stored
    // until set explicitly.
    panel->SetAlign(alLeft);
    EXPECT_EQ(panel->Width(), 40) << "a top band becomes a left band of the same thickness";
    EXPECT_EQ(panel->Anchors(), (TAnchors{akLeft, akTop, akBottom}));
    EXPECT_FALSE(panel->IsAnchorsStored()) << "anchors implied by the alignment are not written";
    panel->SetAnchors({akLeft, akTop});
    EXPECT_TRUE(panel->IsAnchorsStored());
}

TEST_F(Layout, ReparentingMovesTheWidget)
{
    TPanel* a = Add(form.get(), alNone, Bounds(0, 0, 100, 100));
    TPanel* b = Add(form.get(), alNone, Bounds(100, 0, 100, 100));
    TPanel* child = Add(a, alClient, Bounds(0, 0, 1, 1));
    EXPECT_EQ(child->Widget()->parentWidget(), a->Widget());
    child->SetParent(b);
    EXPECT_EQ(child->Widget()->parentWidget(), b->Widget());
    EXPECT_EQ(a->ControlCount(), 0);
    EXPECT_EQ(b->Controls(0), child);
    // child now sits inside b, so putting b under child would make a cycle.
    EXPECT_THROW(b->SetParent(child), EInvalidOperation) << "no cycles";
    EXPECT_THROW(a->Controls(3), EListError);
    // Freeing a parent frees its children.
    TWeakRef<TPanel> weak(child);
    b->Free();
    EXPECT_FALSE(weak);
}

TEST_F(Layout, TheSplitterResizesTheControlBeforeIt)
{
    TPanel* left = Add(form.get(), alLeft, Bounds(0, 0, 100, 10));
    auto* splitter = new TSplitter(form.get());
    splitter->SetParent(form.get());
    // The left of 150 is not kept. The splitter ends up against the left band, at 100, and that
    // band is its ResizeControl.
    splitter->SetLeft(150);
    TPanel* client = Add(form.get(), alClient, Bounds(0, 0, 10, 10));
    ASSERT_EQ(splitter->Left(), 100);
    EXPECT_EQ(splitter->ResizeControl(), left);
    int moved = 0;
    splitter->OnMoved = [&](TObject*) { ++moved; };
    form->Show();
    // Dragging 40 pixels right, from x 1 to 41, widens the left band from 100 to 140; the client
    // at 143 shows the splitter is 3 wide.
    QTest::mousePress(splitter->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 50));
    QTest::mouseMove(splitter->Widget(), QPoint(41, 50));
    QTest::mouseRelease(splitter->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 50));
    EXPECT_EQ(left->Width(), 140);
    EXPECT_EQ(splitter->Left(), 140);
    EXPECT_EQ(client->Left(), 143);
    EXPECT_EQ(moved, 1);
    // Not below MinSize.
    splitter->SetMinSize(30);
    QTest::mousePress(splitter->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 50));
    // A drag far past the left edge stops at MinSize, 30.
    QTest::mouseMove(splitter->Widget(), QPoint(-300, 50));
    QTest::mouseRelease(splitter->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(-300, 50));
    EXPECT_EQ(left->Width(), 30);
}

TEST_F(Layout, AScrollBoxGrowsItsAreaToHoldItsChildren)
{
    auto* box = new TScrollBox(form.get());
    box->SetParent(form.get());
    box->SetBounds(0, 0, 100, 80);
    // frame is the width lost between outer and client size; the same loss must show vertically.
    const int frame = 100 - box->ClientWidth();
    EXPECT_EQ(frame, 80 - box->ClientHeight()) << "the same frame on every side";
    TPanel* top = Add(box, alTop, Bounds(0, 0, 10, 20));
    EXPECT_EQ(top->Width(), box->ClientWidth());
    // A panel at (150, 200) sized 30x30 ends at (180, 230), so the scrolled client widget grows to
    // 180x230 to hold it.
    TPanel* far = Add(box, alNone, Bounds(150, 200, 30, 30));
    EXPECT_EQ(far->Widget()->parentWidget(), box->ClientWidget());
    EXPECT_EQ(box->ClientWidget()->size(), QSize(180, 230));
    box->SetAutoScroll(false);
    // Without auto scroll, the client widget shrinks back to the visible client area.
    EXPECT_EQ(box->ClientWidget()->size(), QSize(box->ClientWidth(), box->ClientHeight()));
}

TEST_F(Layout, TabOrderIsThePlaceInTheParentsTabList)
{
    std::vector<TPanel*> panels;
    for (int i = 0; i < 3; ++i)
        panels.push_back(Add(form.get(), alNone, Bounds(0, 30 * i, 50, 20)));
    // Tab order is creation order, 0, 1, 2; moving the last to 0 shifts the others down a place.
    EXPECT_EQ(panels[2]->TabOrder(), 2);
    panels[2]->SetTabOrder(0);
    EXPECT_EQ(panels[2]->TabOrder(), 0);
    EXPECT_EQ(panels[0]->TabOrder(), 1);
    EXPECT_EQ(form->TabList(), (std::vector<TWinControl*>{panels[2], panels[0], panels[1]}));
    // The list is 2, 0, 1. 99 clamps panels[0] to 2, giving 2, 1, 0, and freeing panels[2] then
    // moves panels[1] to 0.
    panels[0]->SetTabOrder(99);
    EXPECT_EQ(panels[0]->TabOrder(), 2) << "clamped to the last place";
    EXPECT_EQ(form->TabOrder(), -1) << "a form has no place";
    panels[2]->Free();
    EXPECT_EQ(panels[1]->TabOrder(), 0);
}

} // namespace
} // namespace velmora
