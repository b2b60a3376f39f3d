/*
 * Implements a label that paints its caption through the control canvas instead of a Qt widget.
 * The flags from TextFlags serve both Paint and AdjustBounds, so alignment, layout, word wrap and
 * accelerator marking are drawn and measured the same way. With AutoSize on, changes to caption,
 * font, wrap or accelerator display, and the end of loading, resize the label to its text.
 * FocusControl is held with a free notification so the pointer is cleared when that control is
 * removed.
 */
#include "host/gui/StdCtrlsLabel.h"

#include "host/gui/ControlPublish.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TCustomLabel)
VELMORA_IMPLEMENT_CLASS(TLabel)

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner)
{
    SetParentColorField(true);
    SetBounds(0, 0, 65, 17);
}

void TLabel::Publish()
{
    RegisterProperty<TLabel>("Alignment", &TLabel::Alignment, &TLabel::SetAlignment).Default(taLeftJustify);
    RegisterProperty<TLabel>("AutoSize", &TLabel::AutoSize, &TLabel::SetAutoSize).Default(true);
    PublishCaption<TLabel>();
    PublishColor<TLabel>(clBtnFace, true);
    RegisterProperty<TLabel>("FocusControl", &TLabel::FocusControl, &TLabel::SetFocusControl);
    PublishFont<TLabel>();
    RegisterProperty<TLabel>("Layout", &TLabel::Layout, &TLabel::SetLayout).Default(tlTop);
    RegisterProperty<TLabel>("ShowAccelChar", &TLabel::ShowAccelChar, &TLabel::SetShowAccelChar).Default(true);
    RegisterProperty<TLabel>("Transparent", &TLabel::Transparent, &TLabel::SetTransparent).Default(false);
    RegisterProperty<TLabel>("WordWrap", &TLabel::WordWrap, &TLabel::SetWordWrap).Default(false);
    PublishMouseEvents<TLabel>();
}

int TCustomLabel::TextFlags() const
{
    // Example: taCenter, tlBottom and WordWrap with ShowAccelChar give TextShowMnemonic |
    // AlignHCenter | AlignBottom | TextWordWrap.
    int flags = m_showAccelChar ? Qt::TextShowMnemonic : 0;
    flags |= m_alignment == taRightJustify ? Qt::AlignRight : m_alignment == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
    flags |= m_layout == tlBottom ? Qt::AlignBottom : m_layout == tlCenter ? Qt::AlignVCenter : Qt::AlignTop;
    if (m_wordWrap)
        flags |= Qt::TextWordWrap;
    return flags;
}

void TCustomLabel::Paint()
{
    TControlCanvas* canvas = Canvas();
    // A transparent label skips the background fill.
    if (!m_transparent) {
        canvas->Brush()->SetColor(Color());
        canvas->FillRect(ClientRect());
    }
    // bsClear keeps the text from drawing a brush-filled box behind itself.
    canvas->Brush()->SetStyle(bsClear);
    // A disabled label draws in clGrayText, set on the canvas font before drawing.
    if (!Enabled())
        canvas->Font()->SetColor(clGrayText);
    canvas->DrawTextRect(ClientRect(), Caption(), TextFlags());
}

void TCustomLabel::SetAlignment(TAlignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    // Alignment and layout change only where text is drawn, not its size, so a repaint is enough.
    Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout layout)
{
    if (layout == m_layout)
        return;
    m_layout = layout;
    Invalidate();
}

void TCustomLabel::SetAutoSize(bool autoSize)
{
    if (autoSize == m_autoSize)
        return;
    m_autoSize = autoSize;
    // Turning AutoSize off keeps the current bounds, because AdjustBounds then returns at once.
    AdjustBounds();
}

void TCustomLabel::SetWordWrap(bool wordWrap)
{
    if (wordWrap == m_wordWrap)
        return;
    m_wordWrap = wordWrap;
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetTransparent(bool transparent)
{
    m_transparent = transparent;
    Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool show)
{
    if (show == m_showAccelChar)
        return;
    m_showAccelChar = show;
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* control)
{
    if (control == m_focusControl)
        return;
    // The old control stops notifying this label before the pointer moves on.
    if (m_focusControl)
        m_focusControl->RemoveFreeNotification(this);
    m_focusControl = control;
    if (control)
        control->FreeNotification(this);
}

void TCustomLabel::Notification(TComponent* component, TOperation operation)
{
    TGraphicControl::Notification(component, operation);
    if (operation == opRemove && component == m_focusControl)
        m_focusControl = nullptr;
}

void TCustomLabel::TextChanged()
{
    TGraphicControl::TextChanged();
    AdjustBounds();
}

void TCustomLabel::FontChanged()
{
    TGraphicControl::FontChanged();
    AdjustBounds();
}

void TCustomLabel::Loaded()
{
    TGraphicControl::Loaded();
    // AdjustBounds skips while csLoading is set, so the size is fixed here once every property has
    // been read.
    AdjustBounds();
}

void TCustomLabel::AdjustBounds()
{
    // An alClient label takes its size from alignment, so it is not resized to its text.
    if (!m_autoSize || HasState(csLoading) || Align() == alClient)
        return;
    const QFontMetrics metrics(Font()->ToQFont());
    QString text = Caption();
    if (text.isEmpty())
        text = QStringLiteral(" ");
    // Alignment flags are dropped so the text is measured from the top-left of the box.
    const int flags = TextFlags() & ~(Qt::AlignRight | Qt::AlignHCenter | Qt::AlignBottom | Qt::AlignVCenter);
    // With word wrap the width stays and only the height follows the text; otherwise a 100000-wide
    // box lets the text take its natural width.
    const QRect bounds = metrics.boundingRect(QRect(0, 0, m_wordWrap ? Width() : 100000, 100000), flags, text);
    const int width = m_wordWrap ? Width() : bounds.width();
    const int height = bounds.height();
    // Right-aligned text keeps its right edge where it was.
    const int left = m_alignment == taRightJustify && !m_wordWrap ? Left() + Width() - width : Left();
    SetBounds(left, Top(), width, height);
}

} // namespace velmora
