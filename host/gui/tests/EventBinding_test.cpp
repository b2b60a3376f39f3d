// The control events bind through the generic Variant adapter that script
// event binding uses: arguments arrive as Variants (objects as handles,
// enumerations and sets as integers) and var arguments are written back.
#include "GuiTestSupport.h"

#include "host/gui/ExtCtrlsPanel.h"
#include "host/gui/Form.h"
#include "host/gui/StdCtrlsEdit.h"
#include "host/rtl/Handles.h"
#include "host/rtl/MethodAdapter.h"
#include "host/rtl/tests/QStringPrint.h"

#include <QTest>
#include <gtest/gtest.h>

namespace velmora {

// Stands in for a script routine: records what it gets and may change the
// by-reference arguments.
class TRecordingReceiver : public TObject, public IVariantEventReceiver {
    VELMORA_CLASS(TRecordingReceiver, TObject)

    Variant ReceiveEvent(Variant* args, int count, IEventForwarder&) override
    {
        std::vector<Variant> values;
        for (int i = 0; i < count; ++i)
            values.push_back(args[i].DerefAll());
        calls.push_back(values);
        if (replaceVar && count > varIndex && args[varIndex].RefTarget())
            *args[varIndex].RefTarget() = replacement;
        return Variant();
    }

    std::vector<std::vector<Variant>> calls;
    bool replaceVar = false;
    int varIndex = 0;
    Variant replacement;
};
VELMORA_IMPLEMENT_CLASS(TRecordingReceiver)

namespace {

class EventBinding : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 200, 120);
        panel = new TPanel(form.get());
        panel->SetParent(form.get());
        panel->SetBounds(0, 0, 100, 50);
        edit = new TEdit(form.get());
        edit->SetParent(form.get());
        edit->SetBounds(0, 60, 100, 21);
        form->Show();
    }
    std::unique_ptr<TForm> form;
    TPanel* panel = nullptr;
    TEdit* edit = nullptr;
    TRecordingReceiver receiver;
};

TEST_F(EventBinding, MouseDownArrivesAsSenderButtonShiftAndCoordinates)
{
    panel->OnMouseDown = BindVariantEvent<TMouseEvent>(&receiver);
    QTest::mouseClick(panel->Widget(), Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 7));
    ASSERT_EQ(receiver.calls.size(), 1u);
    const std::vector<Variant>& args = receiver.calls[0];
    ASSERT_EQ(args.size(), 5u);
    EXPECT_EQ(HandleToObject(args[0].ToInt()), panel);
    EXPECT_EQ(args[1].ToInt(), int(mbLeft));
    EXPECT_EQ(uint32_t(args[2].ToInt()), (TShiftState{ssShift, ssLeft}.Bits()));
    EXPECT_EQ(args[3].ToInt(), 5);
    EXPECT_EQ(args[4].ToInt(), 7);
    EXPECT_EQ(TMouseEvent::EventTypeInfo()->Param(1).typeName, u"TMouseButton");
}

TEST_F(EventBinding, VarKeyArgumentsAreWrittenBack)
{
    edit->SetText(QString());
    // A key handler that clears the key swallows it.
    receiver.replaceVar = true;
    receiver.varIndex = 1;
    receiver.replacement = Variant(0);
    edit->OnKeyDown = BindVariantEvent<TKeyEvent>(&receiver);
    QTest::keyClick(edit->Widget(), Qt::Key_A);
    ASSERT_EQ(receiver.calls.size(), 1u);
    EXPECT_EQ(receiver.calls[0][1].ToInt(), 'A');
    EXPECT_EQ(edit->Text(), QString());

    // A key-press handler that changes the character changes what is typed.
    edit->OnKeyDown = TKeyEvent();
    TRecordingReceiver upper;
    upper.replaceVar = true;
    upper.varIndex = 1;
    upper.replacement = Variant(QStringLiteral("Z"));
    edit->OnKeyPress = BindVariantEvent<TKeyPressEvent>(&upper);
    QTest::keyClick(edit->Widget(), Qt::Key_B);
    EXPECT_EQ(edit->Text(), u"Z");
    ASSERT_EQ(upper.calls.size(), 1u);
    EXPECT_EQ(upper.calls[0][1].ToString(), u"b");
}

TEST_F(EventBinding, AReceiverThatDiesIsNotCalled)
{
    auto* dying = new TRecordingReceiver();
    panel->OnClick = BindVariantEvent<TNotifyEvent>(dying);
    dying->Free();
    EXPECT_FALSE(panel->OnClick.IsAssigned());
    // Clicking now calls nothing (a call would reach freed memory).
    QTest::mouseClick(panel->Widget(), Qt::LeftButton);
}

} // namespace
} // namespace velmora
