// Control properties mirrored on the widgets (visibility, enablement, hint,
// cursor, colour, font and their parent forms), messages through WindowProc,
// painting with canvases in and out of paint events, focus events, timers,
// image lists and the exception guard's conversions.
#include "GuiTestSupport.h"

#include "host/gui/Application.h"
#include "host/gui/ExceptionGuard.h"
#include "host/gui/ExtCtrlsGraphic.h"
#include "host/gui/ExtCtrlsPanel.h"
#include "host/gui/ExtCtrlsTimer.h"
#include "host/gui/Form.h"
#include "host/gui/ImgList.h"
#include "host/gui/StdCtrlsEdit.h"
#include "host/gui/StdCtrlsLabel.h"
#include "host/gui/UiServiceRecording.h"
#include "host/rtl/Stream.h"
#include "host/rtl/tests/QStringPrint.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <stdexcept>

namespace velmora {
namespace {

// Each test gets a 200x150 form that owns a panel placed at (10, 10) and sized 100x60 inside it.
class Controls : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 200, 150);
        // The form is both the panel's owner and its parent, so resetting the form frees the panel
        // as well.
        panel = new TPanel(form.get());
        panel->SetParent(form.get());
        panel->SetBounds(10, 10, 100, 60);
    }
    void TearDown() override
    {
        // The form is destroyed first and the event queue is drained afterwards, so work queued by
        // the destruction runs before the next test starts.
        form.reset();
        test::ProcessEvents();
    }
    std::unique_ptr<TForm> form;
    TPanel* panel = nullptr;
};

TEST_F(Controls, PropertiesReachTheWidget)
{
    panel->SetEnabled(false);
    EXPECT_FALSE(panel->Widget()->isEnabled());
    panel->SetHint(QStringLiteral("Short|A longer help text"));
    // A hint reaches the widget only while ShowHint is in effect, and then only the part before
    // the bar shows.
    EXPECT_EQ(panel->Widget()->toolTip(), QString()) << "hints show only with ShowHint";
    form->SetShowHint(true);
    // Setting ShowHint on the form reaches the panel through ParentShowHint, and that is what puts
    // the tool tip on the widget.
    EXPECT_TRUE(panel->ShowHint()) << "ParentShowHint takes the form's";
    EXPECT_EQ(panel->Widget()->toolTip(), u"Short");
    panel->SetCursor(crHandPoint);
    EXPECT_EQ(panel->Widget()->cursor().shape(), Qt::PointingHandCursor);
    panel->SetVisible(false);
    EXPECT_TRUE(panel->Widget()->isHidden());
    // Showing is false while the control itself is hidden.
    EXPECT_FALSE(panel->Showing());
    panel->SetVisible(true);
    // Showing also needs every parent up the chain to be shown, so the form is shown too.
    form->Show();
    EXPECT_TRUE(panel->Showing());
    EXPECT_EQ(panel->ParentForm(), form.get());
    EXPECT_EQ(panel->ClientToScreen(QPoint(0, 0)), panel->Widget()->mapToGlobal(QPoint(0, 0)));
}

TEST_F(Controls, ColourAndFontFlowFromTheParent)
{
    // clRed ends up as the Window role of the widget's palette.
    panel->SetColor(clRed);
    EXPECT_EQ(panel->Widget()->palette().color(QPalette::Window), QColor(Qt::red));
    auto* label = new TLabel(form.get());
    label->SetParent(panel);
    // A new label has ParentColor set, so it takes the panel's colour and follows later changes to
    // it.
    EXPECT_TRUE(label->ParentColor());
    EXPECT_EQ(label->Color(), clRed) << "a label takes its parent's colour";
    panel->SetColor(clBlue);
    EXPECT_EQ(label->Color(), clBlue);

    form->Font()->SetName(QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(panel->Font()->Name(), u"DejaVu Serif") << "ParentFont follows the form";
    EXPECT_EQ(label->Font()->Name(), u"DejaVu Serif") << "and on down the chain";
    EXPECT_TRUE(label->ParentFont());
    // Changing the label's own font clears ParentFont and makes the font stored; from then on form
    // font changes reach the panel but not the label.
    label->Font()->SetSize(14);
    EXPECT_FALSE(label->ParentFont()) << "a font of its own ends taking the parent's";
    EXPECT_TRUE(label->IsFontStored());
    form->Font()->SetName(QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(label->Font()->Name(), u"DejaVu Serif");
    EXPECT_EQ(panel->Font()->Name(), u"DejaVu Sans");
}

TEST_F(Controls, MessagesGoThroughAReplaceableWindowProc)
{
    std::vector<uint32_t> seen;
    // The earlier WindowProc is kept so that messages the replacement does not handle still get
    // the default handling.
    auto previous = panel->WindowProc;
    panel->WindowProc = [&](TMessage& message) {
        seen.push_back(message.Msg);
        // Perform returns the Result the handler sets, here 42.
        if (message.Msg == WM_USER + 1001) {
            message.Result = 42;
            return;
        }
        previous(message);
    };
    EXPECT_EQ(panel->Perform(WM_USER + 1001, 1, 2), 42);
    // Changing the caption sends CM_TEXTCHANGED through WindowProc, so the replacement sees it.
    panel->SetCaption(QStringLiteral("New"));
    EXPECT_NE(std::find(seen.begin(), seen.end(), uint32_t(CM_TEXTCHANGED)), seen.end());
    const QString text = QStringLiteral("Via message");
    // Here WM_SETTEXT carries a pointer to a QString in its last argument, and WM_GETTEXTLENGTH
    // answers with that string's length.
    panel->Perform(WM_SETTEXT, 0, reinterpret_cast<intptr_t>(&text));
    EXPECT_EQ(panel->Caption(), u"Via message");
    EXPECT_EQ(panel->Perform(WM_GETTEXTLENGTH), text.size());

    // The mouse entering and leaving arrive as messages.
    seen.clear();
    QEvent enter(QEvent::Enter);
    // Qt's Enter and Leave events come out as CM_MOUSEENTER and CM_MOUSELEAVE, in that order.
    QCoreApplication::sendEvent(panel->Widget(), &enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(panel->Widget(), &leave);
    EXPECT_EQ(seen, (std::vector<uint32_t>{CM_MOUSEENTER, CM_MOUSELEAVE}));

    seen.clear();
    panel->PostMessage(WM_USER + 2000);
    EXPECT_TRUE(seen.empty()) << "posted messages wait for the event loop";
    test::ProcessEvents();
    EXPECT_EQ(seen, std::vector<uint32_t>{WM_USER + 2000});
    // A message posted to a control that dies is dropped.
    panel->PostMessage(WM_USER + 2000);
    // The second message is posted, then the panel is freed before the event loop runs.
    panel->WindowProc = nullptr;
    panel->Free();
    test::ProcessEvents();
    // seen still holds only the first delivery, so the message posted to the freed panel never
    // arrived.
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(Controls, PaintingInAndOutOfPaintEvents)
{
    auto* box = new TPaintBox(form.get());
    box->SetParent(form.get());
    box->SetBounds(0, 0, 40, 30);
    int paints = 0;
    // Inside OnPaint the canvas reports that it is painting; the handler fills the whole box with
    // yellow.
    box->OnPaint = [&](TObject* sender) {
        ++paints;
        TCanvas* canvas = static_cast<TPaintBox*>(sender)->Canvas();
        EXPECT_TRUE(canvas->IsPainting());
        canvas->Brush()->SetColor(clYellow);
        canvas->FillRect(Rect(0, 0, 40, 30));
    };
    form->Show();
    // grab forces a paint, which is how paints becomes greater than zero.
    QImage image = box->Widget()->grab().toImage();
    EXPECT_GT(paints, 0);
    EXPECT_EQ(image.pixelColor(20, 15), QColor(Qt::yellow));

    // Outside a paint event the canvas draws on the backing image, shown over OnPaint.
    box->Canvas()->Brush()->SetColor(clRed);
    // Drawing outside a paint event goes to a backing image that is drawn over the OnPaint output,
    // so the red corner and the yellow centre both show.
    box->Canvas()->FillRect(Rect(0, 0, 10, 10));
    EXPECT_FALSE(box->Canvas()->IsPainting());
    image = box->Widget()->grab().toImage();
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(20, 15), QColor(Qt::yellow));

    auto* shape = new TShape(form.get());
    shape->SetParent(form.get());
    shape->SetBounds(50, 0, 20, 20);
    shape->Brush()->SetColor(clLime);
    image = shape->Widget()->grab().toImage();
    // clLime shows as Qt::green, and the default pen draws a black outline at the edge.
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black)) << "the pen's outline";

    // A paint handler that raises is reported, and painting goes on.
    TRecordingUiScope ui;
    // The handler throws; grab still completes and the exception is reported once as a message on
    // the recording UI service.
    box->OnPaint = [](TObject*) { throw EInvalidOperation(QStringLiteral("paint failed")); };
    box->Widget()->grab();
    EXPECT_EQ(ui->Count(QStringLiteral("message")), 1);
}

TEST_F(Controls, TheImageCanvasDrawsOnThePicture)
{
    auto* image = new TImage(form.get());
    image->SetParent(form.get());
    image->SetBounds(0, 0, 30, 20);
    TCanvas* canvas = image->ImageCanvas();
    canvas->Brush()->SetColor(clBlue);
    // ImageCanvas gives the picture a bitmap sized to the control, which is why the picture is 30
    // wide.
    canvas->FillRect(Rect(0, 0, 30, 20));
    EXPECT_EQ(image->Picture()->Width(), 30);
    EXPECT_EQ(image->Widget()->grab().toImage().pixelColor(15, 10), QColor(Qt::blue));
    image->SetStretch(true);
    image->SetBounds(0, 0, 60, 40);
    EXPECT_EQ(image->DestRect(), Rect(0, 0, 60, 40));
    // Proportional keeps the 30:20 ratio: in a 60x60 box the picture fills 60x40 starting at the
    // top left.
    image->SetProportional(true);
    image->SetBounds(0, 0, 60, 60);
    EXPECT_EQ(image->DestRect(), Rect(0, 0, 60, 40));
    image->Picture()->SetGraphic(nullptr);
    TIcon icon;
    QImage pixels(8, 8, QImage::Format_ARGB32);
    pixels.fill(Qt::red);
    icon.SetImage(pixels);
    image->Picture()->SetGraphic(&icon);
    // Once the picture holds an icon, asking for a canvas throws instead of returning one.
    EXPECT_THROW(image->ImageCanvas(), EInvalidOperation) << "only a bitmap has a canvas";
}

TEST_F(Controls, FocusFiresEnterAndExit)
{
    auto* first = new TEdit(form.get());
    first->SetParent(form.get());
    auto* second = new TEdit(form.get());
    second->SetParent(form.get());
    std::vector<QString> events;
    first->OnEnter = [&](TObject*) { events.push_back(QStringLiteral("enter 1")); };
    first->OnExit = [&](TObject*) { events.push_back(QStringLiteral("exit 1")); };
    second->OnEnter = [&](TObject*) { events.push_back(QStringLiteral("enter 2")); };
    form->Show();
    QApplication::setActiveWindow(form->Widget());
    // Focus events need an active window; the ASSERT stops the test if the platform will not
    // activate it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
    first->SetFocus();
    second->SetFocus();
    // Queued focus events are delivered before the check, which gives the order enter 1, exit 1,
    // enter 2.
    test::ProcessEvents();
    EXPECT_EQ(events, (std::vector<QString>{"enter 1", "exit 1", "enter 2"}));
    EXPECT_EQ(form->ActiveControl(), second);
    EXPECT_TRUE(second->Focused());
    second->SetEnabled(false);
    // A disabled control refuses focus by throwing, not by ignoring the request.
    EXPECT_THROW(second->SetFocus(), EInvalidOperation);
    second->SetEnabled(true);
    second->SetFocus();
    events.clear();
    // A dying form fires no focus events at its controls.
    form.reset();
    EXPECT_TRUE(events.empty());
}

TEST_F(Controls, TimersStartStopAndSurviveTheirOwnFree)
{
    auto* timer = new TTimer(form.get());
    // A timer without a handler is inactive even though it is enabled.
    EXPECT_FALSE(timer->Active()) << "no handler, no ticking";
    int ticks = 0;
    timer->SetInterval(10);
    timer->OnTimer = [&](TObject*) { ++ticks; };
    timer->SetOnTimer(timer->OnTimer);
    // Active needs an enabled timer, a nonzero interval and a handler; the checks below turn off
    // the first two in turn.
    EXPECT_TRUE(timer->Active());
    timer->SetEnabled(false);
    EXPECT_FALSE(timer->Active());
    timer->SetEnabled(true);
    timer->SetInterval(0);
    EXPECT_FALSE(timer->Active());
    timer->SetInterval(10);
    TWeakRef<TTimer> weak(timer);
    // The handler frees its own timer during its first tick; the weak reference goes null when
    // that happens.
    timer->SetOnTimer([&](TObject* sender) {
        ++ticks;
        static_cast<TTimer*>(sender)->Free();
    });
    // WaitUntil polls for up to 3000 ms for the timer to be freed.
    EXPECT_TRUE(test::WaitUntil([&] { return !weak; }, 3000, QStringLiteral("the timer freeing itself")));
    test::ProcessEvents();
    // No events were processed before the last handler was set, so the single tick shows that
    // nothing fired after the timer freed itself.
    EXPECT_EQ(ticks, 1);
}

TEST_F(Controls, ImageListsSplitStripsAndStream)
{
    TImageList list(nullptr);
    TBitmap strip;
    strip.SetSize(48, 16);
    strip.Canvas()->Brush()->SetColor(clRed);
    strip.Canvas()->FillRect(Rect(16, 0, 32, 16));
    // Add splits the 48x16 strip into three 16-wide images and returns the index of the first; the
    // red fill covering x 16 to 32 becomes image 1.
    EXPECT_EQ(list.Add(&strip), 0);
    EXPECT_EQ(list.Count(), 3) << "a strip three images wide";
    EXPECT_EQ(QColorToColor(list.Image(1).pixelColor(3, 3)), clRed);
    TBitmap masked;
    masked.SetSize(16, 16);
    // The masked image follows the three from the strip, so it gets index 3; the test expects its
    // pixel (0, 0) to match clWhite and come out fully transparent.
    EXPECT_EQ(list.AddMasked(&masked, clWhite), 3);
    EXPECT_EQ(list.Image(3).pixelColor(0, 0).alpha(), 0);
    // An index out of range throws EInvalidOperation here, not EListError.
    EXPECT_THROW(list.Delete(9), EInvalidOperation);
    list.Move(1, 0);
    // Move(1, 0) brings the red image to the front.
    EXPECT_EQ(QColorToColor(list.Image(0).pixelColor(3, 3)), clRed);

    TBitmap out;
    list.GetBitmap(0, &out);
    // GetBitmap copies out a single 16-wide image.
    EXPECT_EQ(out.Width(), 16);
    EXPECT_EQ(out.Canvas()->Pixels(1, 1), clRed);

    TImageList copy(nullptr);
    copy.Assign(&list);
    EXPECT_EQ(copy.Count(), 4);
    list.SetWidth(32);
    // Changing the image width clears the whole list.
    EXPECT_EQ(list.Count(), 0) << "a new size empties the list";
}

TEST(ExceptionGuard, ConvertsWhateverEscapes)
{
    TRecordingUiScope ui;
    struct Case {
        std::function<void()> raise;
        QString shown;
    };
    const std::vector<Case> cases = {
        {[] { throw EConvertError(QStringLiteral("Bad value")); }, QStringLiteral("Bad value.")},
        {[] { throw std::runtime_error("native failure"); }, QStringLiteral("native failure.")},
        {[] { throw std::bad_alloc(); }, QStringLiteral("Out of memory.")},
        {[] { throw 42; }, QStringLiteral("Unknown exception.")},
        {[] { throw Exception(QStringLiteral("Ends with a question?")); }, QStringLiteral("Ends with a question?")},
    };
    for (const Case& c : cases) {
        // GuardedCall returns false when anything escapes and shows a message. The text gets a
        // full stop unless it already ends with punctuation; exceptions that are not Exception
        // objects use what(), and for bad_alloc or a thrown int a fixed text is shown.
        EXPECT_FALSE(GuardedCall(c.raise));
        ASSERT_NE(ui->Last(QStringLiteral("message")), nullptr);
        EXPECT_EQ(ui->Last(QStringLiteral("message"))->text, c.shown);
    }
    // True when the call completes without throwing.
    EXPECT_TRUE(GuardedCall([] {}));
    // A handler that raises itself does not take the program down.
    Application()->OnException = [](TObject*, Exception*) { throw EInvalidOperation(QStringLiteral("again")); };
    // Even when OnException throws in turn, GuardedCall returns false instead of letting the
    // exception out.
    EXPECT_FALSE(GuardedCall([] { throw EConvertError(QStringLiteral("first")); }));
    // The handler is cleared so that later tests get the default handling.
    Application()->OnException = TExceptionEvent();
}

TEST(ApplicationObject, FormsScreenAndCreation)
{
    // Forms from elsewhere may still be alive, so counts are taken relative to this starting
    // value.
    const int before = Screen()->FormCount();
    auto form = std::make_unique<TForm>(nullptr);
    EXPECT_EQ(Screen()->FormCount(), before + 1);
    EXPECT_EQ(Screen()->Forms(before), form.get());
    EXPECT_THROW(Screen()->Forms(before + 5), EListError);
    // CreateForm rejects a class that is not a form with EInvalidCast.
    EXPECT_THROW(Application()->CreateForm(TPanel::StaticClass()), EInvalidCast);
    form->SetPosition(poScreenCenter);
    form->SetBounds(0, 0, 200, 100);
    form->Show();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // poScreenCenter centres the window in the primary screen's available area: x plus half of
    // (screen width - 200).
    EXPECT_EQ(form->Left(), screen.x() + (screen.width() - 200) / 2);
    EXPECT_EQ(form->Top(), screen.y() + (screen.height() - 100) / 2);
    form.reset();
    EXPECT_EQ(Screen()->FormCount(), before);
    Screen()->SetCursor(crHourGlass);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    Screen()->SetCursor(crDefault);
    // A Screen cursor becomes Qt's override cursor, and crDefault removes the override again.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
} // namespace velmora
