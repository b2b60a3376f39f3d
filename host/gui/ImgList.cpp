/*
 * Keeps a list of equal-sized ARGB images, each fitted to Width × Height on entry. Bitmaps, masked
 * bitmaps and icons all go through AddImage, which may split a wide strip into several images, and
 * every change ends in Change, which fires OnChange. Changing Width or Height drops all images.
 * For streaming, the images are written as a signature, a count and size header and one PNG strip,
 * and read back with every limit checked before anything is replaced.
 */
#include "host/gui/ImgList.h"

#include "host/gui/ControlTypes.h"
#include "host/gui/GraphicsImages.h"
#include "host/rtl/ComponentFiler.h"
#include "host/rtl/RttiProperty.h"
#include "host/rtl/Stream.h"

#include <QBuffer>
#include <QPainter>
#include <QPixmap>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TCustomImageList)
VELMORA_IMPLEMENT_CLASS(TImageList)

namespace {
constexpr char kSignature[4] = {'V', 'I', 'L', '1'};
// Limits shared by the setters and by stream reading: sides from 1 to 1024, at most 65536 images.
constexpr int kMaxImageSize = 1024;
constexpr int kMaxImages = 65536;
} // namespace

TCustomImageList::TCustomImageList(TComponent* owner) : TComponent(owner) {}
TCustomImageList::~TCustomImageList() = default;

void TCustomImageList::Publish()
{
    RegisterProperty<TCustomImageList>("BkColor", &TCustomImageList::BkColor, &TCustomImageList::SetBkColor)
        .Type(TypeInfoTColor())
        .Default(clNone);
    RegisterProperty<TCustomImageList>("Height", &TCustomImageList::Height, &TCustomImageList::SetHeight).Default(16);
    RegisterProperty<TCustomImageList>("Masked", &TCustomImageList::Masked, &TCustomImageList::SetMasked)
        .Default(true);
    RegisterProperty<TCustomImageList>("Width", &TCustomImageList::Width, &TCustomImageList::SetWidth).Default(16);
}

void TCustomImageList::Change()
{
    OnChange(this);
}

void TCustomImageList::SetWidth(int width)
{
    // Out-of-range sizes clamp, e.g. 0 becomes 1 and 5000 becomes 1024; a real change clears the
    // images, which no longer fit.
    width = std::clamp(width, 1, kMaxImageSize);
    if (width == m_width)
        return;
    m_width = width;
    m_images.clear();
    Change();
}

void TCustomImageList::SetHeight(int height)
{
    height = std::clamp(height, 1, kMaxImageSize);
    if (height == m_height)
        return;
    m_height = height;
    m_images.clear();
    Change();
}

QImage TCustomImageList::Fit(const QImage& image) const
{
    QImage result(m_width, m_height, QImage::Format_ARGB32);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    // Source composition copies alpha unchanged instead of blending; the image sits at top-left
    // and any larger part is cropped.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, image);
    return result;
}

int TCustomImageList::AddImage(const QImage& source)
{
    if (source.isNull())
        return -1;
    // Checked once per call, before any pieces are added.
    if (Count() >= kMaxImages)
        throw EInvalidOperation(QStringLiteral("Too many images in the image list"));
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int first = Count();
    // A strip of several images is split at the list's width.
    const int pieces = image.width() > m_width && image.width() % m_width == 0 ? image.width() / m_width : 1;
    for (int i = 0; i < pieces; ++i)
        m_images.push_back(Fit(image.copy(i * m_width, 0, m_width, std::min(image.height(), m_height))));
    Change();
    return first;
}

int TCustomImageList::Add(TBitmap* image, TBitmap* mask)
{
    if (!image || image->Empty())
        return -1;
    QImage pixels = image->ToImage();
    if (mask && !mask->Empty()) {
        // White mask pixels are transparent, black ones opaque.
        const QImage bits = mask->ToImage();
        for (int y = 0; y < std::min(pixels.height(), bits.height()); ++y)
            for (int x = 0; x < std::min(pixels.width(), bits.width()); ++x)
                if (qGray(bits.pixel(x, y)) > 127)
                    pixels.setPixel(x, y, 0);
    }
    return AddImage(pixels);
}

int TCustomImageList::AddMasked(TBitmap* image, TColor maskColor)
{
    if (!image || image->Empty())
        return -1;
    QImage pixels = image->ToImage();
    // Alpha is masked off on both sides so only RGB is compared; clDefault takes the bitmap's own
    // transparent colour.
    const QRgb key = ColorToQColor(maskColor == clDefault ? image->TransparentColor() : maskColor).rgb() & 0xFFFFFF;
    for (int y = 0; y < pixels.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(pixels.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key)
                line[x] = 0;
    }
    return AddImage(pixels);
}

int TCustomImageList::AddIcon(TIcon* icon)
{
    if (!icon || icon->Empty())
        return -1;
    // Icons are scaled to the list's size, while bitmaps are cropped by Fit.
    return AddImage(icon->ToImage().scaled(m_width, m_height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void TCustomImageList::CheckIndex(int index) const
{
    // Throws for any index outside 0 to Count() - 1.
    if (index < 0 || index >= Count())
        Raise<EInvalidOperation>(QStringLiteral("Image list index out of bounds (%1)"), index);
}

void TCustomImageList::Replace(int index, TBitmap* image, TBitmap*)
{
    CheckIndex(index);
    // A null image leaves the entry unchanged, after the index check.
    if (!image)
        return;
    m_images[size_t(index)] = Fit(image->ToImage());
    Change();
}

void TCustomImageList::Delete(int index)
{
    CheckIndex(index);
    m_images.erase(m_images.begin() + index);
    Change();
}

void TCustomImageList::Move(int curIndex, int newIndex)
{
    CheckIndex(curIndex);
    CheckIndex(newIndex);
    // newIndex applies to the list after the erase: moving 0 to 2 in [A, B, C] gives [B, C, A].
    QImage image = m_images[size_t(curIndex)];
    m_images.erase(m_images.begin() + curIndex);
    m_images.insert(m_images.begin() + newIndex, image);
    Change();
}

void TCustomImageList::Clear()
{
    // No OnChange when the list is already empty.
    if (m_images.empty())
        return;
    m_images.clear();
    Change();
}

QImage TCustomImageList::Image(int index) const
{
    CheckIndex(index);
    return m_images[size_t(index)];
}

QIcon TCustomImageList::Icon(int index) const
{
    // Unlike Image, an out-of-range index gives an empty icon instead of throwing.
    if (index < 0 || index >= Count())
        return QIcon();
    return QIcon(QPixmap::fromImage(m_images[size_t(index)]));
}

void TCustomImageList::GetBitmap(int index, TBitmap* bitmap) const
{
    if (!bitmap)
        return;
    QImage image(m_width, m_height, QImage::Format_ARGB32);
    // Flattens onto BkColor, or white for clNone; Image throws for a bad index before the bitmap
    // is touched.
    image.fill(m_bkColor == clNone ? QColor(Qt::white) : ColorToQColor(m_bkColor));
    QPainter painter(&image);
    painter.drawImage(0, 0, Image(index));
    painter.end();
    bitmap->SetImage(image);
}

void TCustomImageList::GetIcon(int index, TIcon* icon) const
{
    if (icon)
        icon->SetImage(Image(index));
}

void TCustomImageList::Draw(TCanvas* canvas, int x, int y, int index, bool enabled) const
{
    if (!canvas)
        return;
    QImage image = Image(index);
    if (!enabled)
        image = QIcon(QPixmap::fromImage(image)).pixmap(image.size(), QIcon::Disabled).toImage();
    TBitmap bitmap;
    bitmap.SetImage(image);
    canvas->Draw(x, y, &bitmap);
}

void TCustomImageList::Assign(TPersistent* source)
{
    // Copies the fields directly rather than through SetWidth and SetHeight, which would clear the
    // images.
    if (auto* other = dynamic_cast<TCustomImageList*>(source)) {
        m_width = other->m_width;
        m_height = other->m_height;
        m_bkColor = other->m_bkColor;
        m_masked = other->m_masked;
        m_images = other->m_images;
        Change();
        return;
    }
    TComponent::Assign(source);
}

void TCustomImageList::DefineProperties(TFiler* filer)
{
    // The images go into a binary Bitmap property, stored only when the list is not empty.
    filer->DefineBinaryProperty(
        QStringLiteral("Bitmap"), [this](TStream& s) { ReadImages(s); }, [this](TStream& s) { WriteImages(s); },
        !m_images.empty());
}

// The images as our signature, the count and size, then one PNG strip.
void TCustomImageList::WriteImages(TStream& stream) const
{
    QImage strip(m_width * Count(), m_height, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    {
        QPainter painter(&strip);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // Image i is placed at x = i × Width, so the strip is Count() × Width pixels wide.
        for (int i = 0; i < Count(); ++i)
            painter.drawImage(i * m_width, 0, m_images[size_t(i)]);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    strip.save(&buffer, "PNG");
    // The header is written as raw int32 values in the host's byte order, after the four signature
    // bytes and before the PNG bytes.
    const int32_t header[3] = {Count(), m_width, m_height};
    stream.WriteBuffer(kSignature, 4);
    stream.WriteBuffer(header, sizeof header);
    stream.WriteBytes(png);
}

void TCustomImageList::ReadImages(TStream& stream)
{
    char signature[4];
    int32_t header[3];
    stream.ReadBuffer(signature, 4);
    stream.ReadBuffer(header, sizeof header);
    const int count = header[0], width = header[1], height = header[2];
    // Everything is validated before any member changes, so bad data throws EInvalidGraphic and
    // leaves the list as it was.
    if (std::memcmp(signature, kSignature, 4) != 0 || count < 0 || count > kMaxImages || width < 1 ||
        width > kMaxImageSize || height < 1 || height > kMaxImageSize)
        throw EInvalidGraphic(QStringLiteral("Invalid image list data"));
    QImage strip;
    // For a count of 0 no PNG is read.
    if (count > 0 && !strip.loadFromData(stream.ReadAll(), "PNG"))
        throw EInvalidGraphic(QStringLiteral("Invalid image list data"));
    // The strip must be at least count × Width by Height; any excess is ignored.
    if (count > 0 && (strip.width() < count * width || strip.height() < height))
        throw EInvalidGraphic(QStringLiteral("Invalid image list data"));
    m_width = width;
    m_height = height;
    m_images.clear();
    strip = strip.convertToFormat(QImage::Format_ARGB32);
    for (int i = 0; i < count; ++i)
        m_images.push_back(strip.copy(i * width, 0, width, height));
    Change();
}

} // namespace velmora
