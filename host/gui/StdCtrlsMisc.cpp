/*
 * Wraps QGroupBox, QScrollBar and QLabel as a group box, a scroll bar and static text. Each
 * constructor creates the widget, hands it to InitWidget and sets the default bounds. Most
 * properties are read from and written to the Qt widget directly; the static text keeps its own
 * fields and re-sizes itself after any change that affects its size. Scroll bar signals become
 * OnChange and OnScroll through GuardedCall, and OnScroll can move the thumb to another position.
 */
#include "host/gui/StdCtrlsMisc.h"

#include "host/gui/ControlPublish.h"
#include "host/gui/ExceptionGuard.h"
#include "host/gui/MenusShortCut.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QScrollBar>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TCustomGroupBox)
VELMORA_IMPLEMENT_CLASS(TGroupBox)
VELMORA_IMPLEMENT_CLASS(TScrollBar)
VELMORA_IMPLEMENT_CLASS(TCustomStaticText)
VELMORA_IMPLEMENT_CLASS(TStaticText)
VELMORA_IMPLEMENT_ENUM(TScrollBarKind, "sbHorizontal", "sbVertical")
VELMORA_IMPLEMENT_ENUM(TStaticBorderStyle, "sbsNone", "sbsSingle", "sbsSunken")

// ---- TCustomGroupBox ----

TCustomGroupBox::TCustomGroupBox(TComponent* owner) : TWinControl(owner)
{
    // Uses the parent's colour and takes no tab stop by default.
    SetParentColorField(true);
    InitWidget(new QGroupBox());
    SetTabStop(false);
    SetBounds(0, 0, 185, 105);
}

void TGroupBox::Publish()
{
    PublishCaption<TGroupBox>();
    PublishColor<TGroupBox>(clBtnFace, true);
    PublishFont<TGroupBox>();
    RegisterProperty<TGroupBox>("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop).Default(false);
    PublishMouseEvents<TGroupBox>();
    RegisterProperty<TGroupBox>("OnEnter", &TWinControl::GetOnEnter, &TWinControl::SetOnEnter);
    RegisterProperty<TGroupBox>("OnExit", &TWinControl::GetOnExit, &TWinControl::SetOnExit);
}

void TCustomGroupBox::AdjustClientRect(TRect& rect) const
{
    // The caption's line at the top, a two-pixel frame around.
    const int captionHeight = QFontMetrics(Font()->ToQFont()).height();
    // Example: a font 13 pixels high and a 185 by 105 rect give Top 15, Left 2, Right 183 and
    // Bottom 103.
    rect.Top += captionHeight;
    rect.Left += 2;
    rect.Top += 2;
    rect.Right -= 2;
    rect.Bottom -= 2;
}

void TCustomGroupBox::TextChanged()
{
    static_cast<QGroupBox*>(Widget())->setTitle(Caption());
}

void TCustomGroupBox::FontChanged()
{
    TWinControl::FontChanged();
    // The font sets the caption height, which sets the client rect, so children are aligned again.
    Realign();
}

// ---- TScrollBar ----

TScrollBar::TScrollBar(TComponent* owner) : TWinControl(owner)
{
    auto* bar = new QScrollBar(Qt::Horizontal);
    // Range 0..100 with steps of 1 matches the published defaults.
    bar->setRange(0, 100);
    bar->setSingleStep(1);
    bar->setPageStep(1);
    InitWidget(bar);
    bar->setFocusPolicy(Qt::StrongFocus);
    // Fires for every value change, from the user or from code, except while loading.
    QObject::connect(bar, &QScrollBar::valueChanged, bar, [this] {
        if (!IsLoading())
            GuardedCall([this] { Change(); });
    });
    QObject::connect(bar, &QScrollBar::actionTriggered, bar, [this](int action) {
        // Skips the signal while this handler is writing back a changed position.
        if (m_scrolling)
            return;
        GuardedCall([this, action] {
            TScrollCode code = scPosition;
            switch (action) {
            case QAbstractSlider::SliderSingleStepAdd: code = scLineDown; break;
            case QAbstractSlider::SliderSingleStepSub: code = scLineUp; break;
            case QAbstractSlider::SliderPageStepAdd: code = scPageDown; break;
            case QAbstractSlider::SliderPageStepSub: code = scPageUp; break;
            case QAbstractSlider::SliderToMinimum: code = scTop; break;
            case QAbstractSlider::SliderToMaximum: code = scBottom; break;
            case QAbstractSlider::SliderMove: code = scTrack; break;
            default: code = scPosition; break;
            }
            // The position the action leads to; the handler may change it.
            int position = Bar()->sliderPosition();
            const int proposed = position;
            Scroll(code, position);
            if (position != proposed) {
                m_scrolling = true;
                // The handler's position is clamped into Min..Max before it is applied.
                Bar()->setSliderPosition(std::clamp(position, Min(), Max()));
                m_scrolling = false;
            }
        });
    });
    // Default size 121 by 17.
    SetBounds(0, 0, 121, 17);
}

void TScrollBar::Publish()
{
    RegisterProperty<TScrollBar>("Kind", &TScrollBar::Kind, &TScrollBar::SetKind).Default(sbHorizontal);
    RegisterProperty<TScrollBar>("LargeChange", &TScrollBar::LargeChange, &TScrollBar::SetLargeChange).Default(1);
    RegisterProperty<TScrollBar>("Max", &TScrollBar::Max, &TScrollBar::SetMax).Default(100);
    RegisterProperty<TScrollBar>("Min", &TScrollBar::Min, &TScrollBar::SetMin).Default(0);
    RegisterProperty<TScrollBar>("PageSize", &TScrollBar::PageSize, &TScrollBar::SetPageSize).Default(0);
    RegisterProperty<TScrollBar>("Position", &TScrollBar::Position, &TScrollBar::SetPosition).Default(0);
    RegisterProperty<TScrollBar>("SmallChange", &TScrollBar::SmallChange, &TScrollBar::SetSmallChange).Default(1);
    RegisterProperty<TScrollBar>("OnChange", &TScrollBar::GetOnChange, &TScrollBar::SetOnChange);
    RegisterProperty<TScrollBar>("OnScroll", &TScrollBar::GetOnScroll, &TScrollBar::SetOnScroll);
    PublishKeyEvents<TScrollBar>();
}

QScrollBar* TScrollBar::Bar() const
{
    return static_cast<QScrollBar*>(Widget());
}

void TScrollBar::SetKind(TScrollBarKind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    Bar()->setOrientation(kind == sbHorizontal ? Qt::Horizontal : Qt::Vertical);
    // Outside loading, width and height are swapped so the bar turns; a 121 by 17 bar becomes 17
    // by 121.
    if (!IsLoading())
        SetBounds(Left(), Top(), Height(), Width());
}

int TScrollBar::Min() const
{
    return Bar()->minimum();
}

int TScrollBar::Max() const
{
    return Bar()->maximum();
}

int TScrollBar::Position() const
{
    return Bar()->value();
}

void TScrollBar::SetParams(int position, int min, int max)
{
    if (max < min)
        throw EInvalidOperation(QStringLiteral("Scroll bar property out of range"));
    // One change for the whole call, not one per part.
    const int old = Position();
    {
        // Signals are blocked so setRange and setValue cannot each fire a change; Change runs at
        // most once, below. Example: position 150 with range 0..100 gives 100.
        const QSignalBlocker block(Bar());
        Bar()->setRange(min, max);
        Bar()->setValue(std::clamp(position, min, max));
    }
    // No Change when the position ends up unchanged or while loading.
    if (Position() != old && !IsLoading())
        Change();
}

void TScrollBar::SetMin(int value)
{
    // While a stream is read, Min may come before a larger Max.
    if (IsLoading() || value <= Max())
        Bar()->setMinimum(value);
    else
        SetParams(Position(), value, Max());
}

void TScrollBar::SetMax(int value)
{
    // Likewise a Max below Min outside loading raises EInvalidOperation through SetParams.
    if (IsLoading() || value >= Min())
        Bar()->setMaximum(value);
    else
        SetParams(Position(), Min(), value);
}

void TScrollBar::SetPosition(int value)
{
    // Clamped into Min..Max; the valueChanged connection then fires Change.
    Bar()->setValue(std::clamp(value, Min(), Max()));
}

int TScrollBar::SmallChange() const
{
    return Bar()->singleStep();
}

void TScrollBar::SetSmallChange(int value)
{
    // Steps below 1 are raised to 1, here and in SetLargeChange.
    Bar()->setSingleStep(std::max(1, value));
}

int TScrollBar::LargeChange() const
{
    return Bar()->pageStep();
}

void TScrollBar::SetLargeChange(int value)
{
    Bar()->setPageStep(std::max(1, value));
}

void TScrollBar::SetPageSize(int value)
{
    // Stored only, with negatives raised to 0.
    m_pageSize = std::max(0, value);
}

void TScrollBar::Change()
{
    OnChange(this);
}

void TScrollBar::Scroll(TScrollCode code, int& position)
{
    // position is passed by reference so a handler can change where the bar goes.
    OnScroll(this, code, position);
}

// ---- TCustomStaticText ----

TCustomStaticText::TCustomStaticText(TComponent* owner) : TWinControl(owner)
{
    SetParentColorField(true);
    auto* label = new QLabel();
    // Plain text, so the caption is never read as rich text.
    label->setTextFormat(Qt::PlainText);
    InitWidget(label);
    SetTabStop(false);
    // Default size 65 by 17, with no tab stop.
    SetBounds(0, 0, 65, 17);
}

void TStaticText::Publish()
{
    RegisterProperty<TStaticText>("Alignment", &TStaticText::Alignment, &TStaticText::SetAlignment)
        .Default(taLeftJustify);
    RegisterProperty<TStaticText>("AutoSize", &TStaticText::AutoSize, &TStaticText::SetAutoSize).Default(true);
    RegisterProperty<TStaticText>("BorderStyle", &TStaticText::BorderStyle, &TStaticText::SetBorderStyle)
        .Default(sbsNone);
    PublishCaption<TStaticText>();
    PublishColor<TStaticText>(clBtnFace, true);
    RegisterProperty<TStaticText>("FocusControl", &TStaticText::FocusControl, &TStaticText::SetFocusControl);
    PublishFont<TStaticText>();
    RegisterProperty<TStaticText>("ShowAccelChar", &TStaticText::ShowAccelChar, &TStaticText::SetShowAccelChar)
        .Default(true);
    RegisterProperty<TStaticText>("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop).Default(false);
    PublishMouseEvents<TStaticText>();
}

void TCustomStaticText::TextChanged()
{
    auto* label = static_cast<QLabel*>(Widget());
    // With ShowAccelChar on, the caption is passed through StripHotkey before display; with it
    // off, it is shown unchanged. The size follows the displayed text.
    label->setText(m_showAccelChar ? StripHotkey(Caption()) : Caption());
    AdjustBounds();
}

void TCustomStaticText::FontChanged()
{
    TWinControl::FontChanged();
    AdjustBounds();
}

void TCustomStaticText::SetAlignment(TAlignment alignment)
{
    m_alignment = alignment;
    // The vertical position is always top; only the horizontal alignment varies.
    static_cast<QLabel*>(Widget())->setAlignment(
        (alignment == taRightJustify ? Qt::AlignRight : alignment == taCenter ? Qt::AlignHCenter : Qt::AlignLeft) |
        Qt::AlignTop);
}

void TCustomStaticText::SetAutoSize(bool autoSize)
{
    m_autoSize = autoSize;
    AdjustBounds();
}

void TCustomStaticText::SetBorderStyle(TStaticBorderStyle style)
{
    m_borderStyle = style;
    auto* label = static_cast<QLabel*>(Widget());
    label->setFrameStyle(style == sbsNone     ? QFrame::NoFrame
                         : style == sbsSingle ? (QFrame::Box | QFrame::Plain)
                                              : (QFrame::Panel | QFrame::Sunken));
    // The frame width changes the auto-size result, so bounds are recomputed.
    AdjustBounds();
}

void TCustomStaticText::SetShowAccelChar(bool show)
{
    m_showAccelChar = show;
    TextChanged();
}

void TCustomStaticText::SetFocusControl(TWinControl* control)
{
    // Free notification is moved from the old control to the new one, so Notification can clear
    // the pointer when the control is removed.
    if (m_focusControl)
        m_focusControl->RemoveFreeNotification(this);
    m_focusControl = control;
    if (control)
        control->FreeNotification(this);
}

void TCustomStaticText::Notification(TComponent* component, TOperation operation)
{
    TWinControl::Notification(component, operation);
    if (operation == opRemove && component == m_focusControl)
        m_focusControl = nullptr;
}

void TCustomStaticText::AdjustBounds()
{
    // Does nothing while AutoSize is off or while loading.
    if (!m_autoSize || HasState(csLoading))
        return;
    auto* label = static_cast<QLabel*>(Widget());
    const QFontMetrics metrics(Font()->ToQFont());
    // Empty text is measured as one space, so the control keeps a line's height and a non-zero
    // width.
    const QString text = label->text().isEmpty() ? QStringLiteral(" ") : label->text();
    const int frame = 2 * label->frameWidth();
    // The frame is added on both sides. Example: text 40 pixels wide, a 15-pixel font height and a
    // frame width of 1 give 42 by 17. Left and Top stay put whatever the alignment.
    SetBounds(Left(), Top(), metrics.horizontalAdvance(text) + frame, metrics.height() + frame);
}

} // namespace velmora
