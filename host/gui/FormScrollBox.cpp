// TScrollBox: the children live in an inner widget of a QScrollArea that
// grows to hold them; alignment uses the visible part.
#include "host/gui/ControlPublish.h"
#include "host/gui/Form.h"

#include <QScrollArea>
#include <QScrollBar>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TScrollBox)

TScrollBox::TScrollBox(TComponent* owner) : TWinControl(owner)
{
    auto* area = new QScrollArea();
    area->setWidgetResizable(false);
    m_inner = new QWidget();
    area->setWidget(m_inner);
    InitWidget(area);
    AddInputWidget(area->viewport(), true, false);
    AddInputWidget(m_inner, true, false);
    SetTabStop(false);
    SetBounds(0, 0, 185, 41);
}

void TScrollBox::Publish()
{
    RegisterProperty<TScrollBox>("AutoScroll", &TScrollBox::AutoScroll, &TScrollBox::SetAutoScroll).Default(true);
    RegisterProperty<TScrollBox>("BorderStyle", &TScrollBox::BorderStyle, &TScrollBox::SetBorderStyle)
        .Type(TypeInfoTBorderStyle())
        .Default(bsSingle);
    PublishColor<TScrollBox>(clBtnFace, false);
    PublishFont<TScrollBox>();
    RegisterProperty<TScrollBox>("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop).Default(false);
    PublishMouseEvents<TScrollBox>();
    PublishResize<TScrollBox>();
}

int TScrollBox::ClientWidth() const
{
    auto* area = static_cast<QScrollArea*>(Widget());
    return std::max(0, Width() - 2 * area->frameWidth());
}

int TScrollBox::ClientHeight() const
{
    auto* area = static_cast<QScrollArea*>(Widget());
    return std::max(0, Height() - 2 * area->frameWidth());
}

void TScrollBox::SetBorderStyle(TFormBorderStyle style)
{
    m_borderStyle = style == bsNone ? bsNone : bsSingle;
    static_cast<QScrollArea*>(Widget())->setFrameShape(m_borderStyle == bsNone ? QFrame::NoFrame
                                                                               : QFrame::StyledPanel);
    Realign();
}

void TScrollBox::SetAutoScroll(bool autoScroll)
{
    m_autoScroll = autoScroll;
    auto* area = static_cast<QScrollArea*>(Widget());
    const Qt::ScrollBarPolicy policy = autoScroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    area->setHorizontalScrollBarPolicy(policy);
    area->setVerticalScrollBarPolicy(policy);
    Realign();
}

void TScrollBox::ChildBoundsChanged(TControl* child)
{
    TWinControl::ChildBoundsChanged(child);
    UpdateArea();
}

void TScrollBox::AlignControls(TRect rect)
{
    TWinControl::AlignControls(rect);
    UpdateArea();
}

void TScrollBox::UpdateArea()
{
    // The inner area holds every child: as large as the view or the farthest child.
    int width = ClientWidth(), height = ClientHeight();
    if (m_autoScroll)
        for (TControl* control : ControlList())
            if (control->Visible() && control->Align() == alNone) {
                width = std::max(width, control->Left() + control->Width());
                height = std::max(height, control->Top() + control->Height());
            }
    m_inner->resize(width, height);
}

void TScrollBox::ScrollInView(TControl* control)
{
    if (!control || control->Parent() != this)
        return;
    static_cast<QScrollArea*>(Widget())->ensureVisible(control->Left() + control->Width() / 2,
                                                       control->Top() + control->Height() / 2,
                                                       control->Width() / 2, control->Height() / 2);
}

} // namespace velmora
