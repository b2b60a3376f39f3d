/*
 * Implements three graphic controls that draw on their own canvas: a figure outlined by a pen and
 * filled by a brush, a box whose drawing is left entirely to its OnPaint handler, and a picture
 * viewer. The constructors hook the OnChange of the owned pen, brush and picture, so any edit to
 * them repaints the control; for the picture the hook also applies AutoSize and the Transparent
 * flag first. Each Publish registers the streamed properties and their defaults. The picture
 * viewer works out its target rectangle in DestRect from Stretch, Proportional and Center, and
 * Paint scales the graphic into it.
 */
#include "host/gui/ExtCtrlsGraphic.h"

#include "host/gui/ControlPublish.h"

#include <QPainter>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TShape)
VELMORA_IMPLEMENT_CLASS(TPaintBox)
VELMORA_IMPLEMENT_CLASS(TImage)
VELMORA_IMPLEMENT_ENUM(TShapeType, "stRectangle", "stSquare", "stRoundRect", "stRoundSquare", "stEllipse", "stCircle")

// ---- TShape ----

TShape::TShape(TComponent* owner)
    : TGraphicControl(owner), m_pen(std::make_unique<TPen>()), m_brush(std::make_unique<TBrush>())
{
    // The pen and brush are owned by the shape and destroyed with it, so these callbacks capturing
    // this never outlive it; any change to their properties repaints the figure.
    m_pen->OnChange = [this](TObject*) { Invalidate(); };
    m_brush->OnChange = [this](TObject*) { Invalidate(); };
    SetBounds(0, 0, 65, 65);
}

TShape::~TShape() = default;

void TShape::Publish()
{
    RegisterProperty<TShape>("Brush", &TShape::Brush, &TShape::SetBrush);
    RegisterProperty<TShape>("Pen", &TShape::Pen, &TShape::SetPen);
    RegisterProperty<TShape>("Shape", &TShape::Shape, &TShape::SetShape).Default(stRectangle);
    PublishMouseEvents<TShape>();
}

void TShape::SetShape(TShapeType shape)
{
    // Setting the same shape again returns early and skips a repaint.
    if (shape == m_shape)
        return;
    m_shape = shape;
    Invalidate();
}

void TShape::Paint()
{
    TControlCanvas* canvas = Canvas();
    canvas->SetPen(m_pen.get());
    canvas->SetBrush(m_brush.get());
    // The figure is inset by half the pen width so the outline stays inside the control. For a
    // 65x65 shape with pen width 3: half is 1, so x = y = 1 and w = h = 65 - 3 + 1 = 63, giving
    // the rectangle 1..64.
    const int pw = m_pen->Width();
    const int half = pw / 2;
    int x = half, y = half;
    int w = Width() - pw + 1, h = Height() - pw + 1;
    // A zero-width pen gives w = Width() + 1, so one is taken off; the result is the same 0..65
    // rectangle as a pen of width 1.
    if (pw == 0) {
        --w;
        --h;
    }
    // Square variants take the shorter side and centre it: with w = 100 and h = 60 the side is 60
    // and x moves right by 20.
    if (m_shape == stSquare || m_shape == stRoundSquare || m_shape == stCircle) {
        const int side = std::min(w, h);
        x += (w - side) / 2;
        y += (h - side) / 2;
        w = h = side;
    }
    switch (m_shape) {
    case stRectangle:
    case stSquare: canvas->Rectangle(x, y, x + w, y + h); break;
    case stRoundRect:
    case stRoundSquare: {
        // Corners are rounded by a quarter of the shorter side, e.g. 15 for a 63-pixel square.
        const int corner = std::min(w, h) / 4;
        canvas->RoundRect(x, y, x + w, y + h, corner, corner);
        break;
    }
    case stEllipse:
    case stCircle: canvas->Ellipse(x, y, x + w, y + h); break;
    }
}

// ---- TPaintBox ----

TPaintBox::TPaintBox(TComponent* owner) : TGraphicControl(owner)
{
    // The paint box starts with ParentColor set, so it takes its parent's colour until Color is
    // assigned.
    SetParentColorField(true);
    SetBounds(0, 0, 105, 105);
}

void TPaintBox::Publish()
{
    PublishColor<TPaintBox>(clBtnFace, true);
    PublishFont<TPaintBox>();
    PublishMouseEvents<TPaintBox>();
    RegisterProperty<TPaintBox>("OnPaint", &TPaintBox::GetOnPaint, &TPaintBox::SetOnPaint);
}

void TPaintBox::Paint()
{
    // The canvas gets the control's font and brush colour before OnPaint, so the handler starts
    // from them; nothing is filled here, the handler draws everything.
    Canvas()->Font()->Assign(Font());
    Canvas()->Brush()->SetColor(Color());
    OnPaint(this);
}

// ---- TImage ----

TImage::TImage(TComponent* owner) : TGraphicControl(owner), m_picture(std::make_unique<TPicture>())
{
    // Any change to the picture, including loading or assigning a new graphic, goes through
    // PictureChanged.
    m_picture->OnChange = [this](TObject*) { PictureChanged(); };
    SetBounds(0, 0, 105, 105);
}

TImage::~TImage() = default;

void TImage::Publish()
{
    RegisterProperty<TImage>("AutoSize", &TImage::AutoSize, &TImage::SetAutoSize).Default(false);
    RegisterProperty<TImage>("Center", &TImage::Center, &TImage::SetCenter).Default(false);
    RegisterProperty<TImage>("Picture", &TImage::Picture, &TImage::SetPicture);
    RegisterProperty<TImage>("Proportional", &TImage::Proportional, &TImage::SetProportional).Default(false);
    RegisterProperty<TImage>("Stretch", &TImage::Stretch, &TImage::SetStretch).Default(false);
    RegisterProperty<TImage>("Transparent", &TImage::Transparent, &TImage::SetTransparent).Default(false);
    PublishMouseEvents<TImage>();
}

void TImage::PictureChanged()
{
    // AutoSize resizes only for a picture with positive width and height, so clearing the picture
    // leaves the bounds as they were.
    if (m_autoSize && m_picture->Width() > 0 && m_picture->Height() > 0)
        SetBounds(Left(), Top(), m_picture->Width(), m_picture->Height());
    // A newly assigned graphic carries its own transparency flag, so it is brought in line with
    // the control's Transparent here.
    if (TGraphic* graphic = m_picture->Graphic(); graphic && graphic->Transparent() != m_transparent)
        graphic->SetTransparent(m_transparent);
    Invalidate();
}

TCanvas* TImage::ImageCanvas()
{
    // An empty picture gets a bitmap the size of the control, so there is a surface to draw on; a
    // picture holding any other kind of graphic fails the cast below and throws.
    if (!m_picture->Graphic()) {
        TBitmap* bitmap = m_picture->Bitmap();
        bitmap->SetSize(Width(), Height());
    }
    auto* bitmap = dynamic_cast<TBitmap*>(m_picture->Graphic());
    if (!bitmap)
        throw EInvalidOperation(QStringLiteral("Can only modify an image if it contains a bitmap"));
    return bitmap->Canvas();
}

void TImage::SetStretch(bool stretch)
{
    m_stretch = stretch;
    Invalidate();
}

void TImage::SetCenter(bool center)
{
    m_center = center;
    Invalidate();
}

void TImage::SetProportional(bool proportional)
{
    m_proportional = proportional;
    Invalidate();
}

void TImage::SetTransparent(bool transparent)
{
    m_transparent = transparent;
    if (TGraphic* graphic = m_picture->Graphic())
        graphic->SetTransparent(transparent);
    Invalidate();
}

void TImage::SetAutoSize(bool autoSize)
{
    m_autoSize = autoSize;
    // Calling PictureChanged makes turning AutoSize on fit the control to the current picture at
    // once.
    PictureChanged();
}

TRect TImage::DestRect() const
{
    int w = m_picture->Width(), h = m_picture->Height();
    const int cw = ClientWidth(), ch = ClientHeight();
    // An empty picture yields an empty rectangle.
    if (w <= 0 || h <= 0)
        return Rect(0, 0, 0, 0);
    // Proportional alone only shrinks a picture larger than the client area; a smaller one keeps
    // its natural size unless Stretch is also set.
    if (m_stretch || (m_proportional && (w > cw || h > ch))) {
        if (m_proportional) {
            // Fit inside, keeping the aspect ratio.
            if (double(cw) / w < double(ch) / h) {
                h = int(double(h) * cw / w);
                w = cw;
            } else {
                w = int(double(w) * ch / h);
                h = ch;
            }
        } else {
            w = cw;
            h = ch;
        }
    }
    int x = 0, y = 0;
    if (m_center) {
        x = (cw - w) / 2;
        y = (ch - h) / 2;
    }
    return Bounds(x, y, w, h);
}

void TImage::Paint()
{
    // At design time a dashed outline with a clear brush shows where the image sits even when it
    // has no picture.
    if (HasState(csDesigning)) {
        TControlCanvas* canvas = Canvas();
        canvas->Pen()->SetStyle(psDash);
        canvas->Brush()->SetStyle(bsClear);
        canvas->Rectangle(ClientRect());
    }
    // StretchDraw into DestRect draws at natural size when no scaling applies, because DestRect
    // then has the picture's own width and height.
    if (TGraphic* graphic = m_picture->Graphic(); graphic && !graphic->Empty())
        Canvas()->StretchDraw(DestRect(), graphic);
}

} // namespace velmora
