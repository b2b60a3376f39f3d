/*
 * Paints the placeholder control for a component whose class is unknown. The control starts at
 * 28x28. It publishes RecordedClass as a property, so the class name can be read and written like
 * any other property. Setting the name also sets the hint and repaints. Paint draws a
 * grey-bordered window-coloured box with the name centred and wrapped inside a two-pixel margin.
 */
#include "designer/UnknownClassControl.h"

#include "host/gui/GraphicsCanvas.h"
#include "host/rtl/RttiProperty.h"

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TUnknownClassControl)

TUnknownClassControl::TUnknownClassControl(TComponent* owner) : TCustomControl(owner)
{
    SetBounds(0, 0, 28, 28);
}

void TUnknownClassControl::Publish()
{
    RegisterProperty<TUnknownClassControl>("RecordedClass", &TUnknownClassControl::RecordedClass,
                                           &TUnknownClassControl::SetRecordedClass);
}

void TUnknownClassControl::SetRecordedClass(const QString& name)
{
    m_recordedClass = name;
    // The hint carries the same class name that is painted.
    SetHint(name);
    Invalidate();
}

void TUnknownClassControl::Paint()
{
    TCanvas* canvas = Canvas();
    const TRect r = ClientRect();
    canvas->Brush()->SetColor(clWindow);
    canvas->Pen()->SetColor(clGray);
    canvas->Rectangle(r);
    // A clear brush keeps the text from painting a background over the box just drawn.
    canvas->Brush()->SetStyle(bsClear);
    canvas->DrawTextRect(Rect(r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2), m_recordedClass,
                         Qt::AlignCenter | Qt::TextWordWrap);
}

} // namespace velmora
