/*
 * Provides the placeholder control that stands for a component on the design surface. Bind
 * attaches it to a designer and a component, asks for a free notification, loads the class icon
 * from the designer resources and lets the designer adjust the bitmap and the caption text. The
 * caption is a separate, ownerless TStaticText: UpdateCaption creates or deletes it, and
 * PlaceCaption keeps it centred under the placeholder whenever SetBounds moves it. Notification
 * and ForgetComponent clear the component pointer and hide both controls, and Paint draws a raised
 * bevel with the icon inside.
 */
#include "designer/ComponentContainer.h"

#include "designer/FormDesigner.h"
#include "host/gui/Form.h"
#include "host/gui/GraphicsCanvas.h"
#include "host/gui/GraphicsImages.h"
#include "host/gui/StdCtrlsMisc.h"

#include <QFile>
#include <QImage>
#include <QWidget>

// Q_INIT_RESOURCE cannot be used inside a namespace, hence this global helper.
static void InitDesignerResources()
{
    Q_INIT_RESOURCE(designer);
}

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TComponentContainer)

QImage ContainerIcon(const QString& className)
{
    // The static runs the resource initialisation exactly once, on the first call.
    static const bool initialized = (InitDesignerResources(), true);
    (void)initialized;
    // For example, "TTimer" becomes ":/designer/icons/TTIMER.xpm". A missing file falls back to
    // CONTAINER.
    const QString named = QStringLiteral(":/designer/icons/%1.xpm").arg(className.toUpper());
    QImage image(QFile::exists(named) ? named : QStringLiteral(":/designer/icons/CONTAINER.xpm"));
    return image;
}

TComponentContainer::TComponentContainer(TComponent* owner)
    : TCustomControl(owner), m_bitmap(std::make_unique<TBitmap>())
{
    TCustomControl::SetBounds(0, 0, kSize, kSize);
}

TComponentContainer::~TComponentContainer()
{
    // Drops the free notification so a later destruction of the component does not call back into
    // this deleted placeholder.
    if (m_component)
        m_component->RemoveFreeNotification(this);
    // The label has no owner, so the placeholder frees it.
    delete m_caption;
}

void TComponentContainer::Bind(TKelCustomFormDesigner* designer, TComponent* component)
{
    m_designer = designer;
    m_component = component;
    // Ensures Notification receives opRemove when the component is destroyed.
    component->FreeNotification(this);
    m_bitmap->SetImage(ContainerIcon(component->ClassName()));
    designer->OnGetContainerBitmap(designer, this, m_bitmap.get());
    // An unnamed component shows its class name as the hint.
    SetHint(component->Name().isEmpty() ? component->ClassName() : component->Name());
    SetShowHint(true);
    UpdateCaption();
    Invalidate();
}

void TComponentContainer::ForgetComponent()
{
    if (m_component)
        m_component->RemoveFreeNotification(this);
    m_component = nullptr;
    Hide();
    if (m_caption)
        m_caption->Hide();
}

void TComponentContainer::Notification(TComponent* component, TOperation operation)
{
    // The base handler runs first. No RemoveFreeNotification is needed here because the component
    // is going away.
    TCustomControl::Notification(component, operation);
    if (operation == opRemove && component == m_component) {
        m_component = nullptr;
        Hide();
        if (m_caption)
            m_caption->Hide();
    }
}

// Width and height are ignored, and the label is repositioned on every move.
void TComponentContainer::SetBounds(int left, int top, int, int)
{
    // A placeholder is always 28 x 28; its label moves along.
    TCustomControl::SetBounds(left, top, kSize, kSize);
    PlaceCaption();
}

void TComponentContainer::UpdateCaption()
{
    // Before Bind there is no designer, so the call does nothing.
    if (!m_designer)
        return;
    // With captions turned off or no component, any existing label is deleted rather than hidden.
    const bool show = m_designer->ShowComponentCaptions() && m_component;
    if (!show) {
        delete m_caption;
        m_caption = nullptr;
        return;
    }
    QString text = !m_component ? QStringLiteral("[none]")
                 : m_component->Name().isEmpty() ? m_component->ClassName()
                                                 : m_component->Name();
    // The designer's hook may change the default text (name, else class name) before it is shown.
    m_designer->OnGetContainerCaption(m_designer, m_component, text);
    if (!m_caption) {
        // Not owned by the form: the label is the designer's, never streamed.
        m_caption = new TStaticText(nullptr);
        m_caption->SetAlignment(taCenter);
    }
    // Parent and visibility are copied on each update so the label follows the placeholder into a
    // new parent.
    m_caption->SetParent(Parent());
    m_caption->SetCaption(text);
    m_caption->SetVisible(Visible());
    PlaceCaption();
}

void TComponentContainer::PlaceCaption()
{
    if (!m_caption)
        return;
    // The label is sized from its widget's size hint, at least 8 wide. Without a widget it takes
    // the placeholder width and 13 in height.
    const int width = m_caption->Widget() ? std::max(m_caption->Widget()->sizeHint().width(), 8) : Width();
    const int height = m_caption->Widget() ? m_caption->Widget()->sizeHint().height() : 13;
    // The label is centred under the placeholder. For Left 100, Width 28 and a label 40 wide, x =
    // 100 + 14 − 20 = 94 and y = Top + 28 + 2.
    m_caption->SetBounds(Left() + Width() / 2 - width / 2, Top() + Height() + 2, width, height);
}

void TComponentContainer::Paint()
{
    TCanvas* canvas = Canvas();
    const TRect r = ClientRect();
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(r);
    canvas->Pen()->SetWidth(1);
    // The highlight pen draws the left and top edges and the shadow pen the right and bottom,
    // giving a raised bevel.
    canvas->Pen()->SetColor(clBtnHighlight);
    canvas->MoveTo(r.Left, r.Bottom - 1);
    canvas->LineTo(r.Left, r.Top);
    canvas->LineTo(r.Right - 1, r.Top);
    canvas->Pen()->SetColor(clBtnShadow);
    canvas->LineTo(r.Right - 1, r.Bottom - 1);
    canvas->LineTo(r.Left, r.Bottom - 1);
    // The icon is drawn at (2, 2), inside the border.
    if (!m_bitmap->Empty())
        canvas->Draw(2, 2, m_bitmap.get());
}

} // namespace velmora
