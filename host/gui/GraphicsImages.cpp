/*
 * Implements the graphic classes. TBitmap and TIcon each hold one ARGB32 QImage, decoded from and
 * encoded to bytes with Qt's image readers and writers, and TPicture owns one graphic of either
 * kind. A change to a graphic calls Changed, which sets the modified flag and fires OnChange.
 * TPicture hooks every graphic it takes, so those changes arrive as its own OnChange. A TBitmap's
 * canvas draws straight into m_image and reports back through AfterChange. In stored forms a
 * bitmap writes a length-prefixed encoded image, and a picture writes its graphic's class name
 * first so ReadData can create the right class from the class registry.
 */
#include "host/gui/GraphicsImages.h"

#include "host/rtl/ComponentFiler.h"
#include "host/rtl/Stream.h"
#include "host/rtl/StreamText.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <cstring>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TGraphic)
VELMORA_IMPLEMENT_CLASS(TBitmap)
VELMORA_IMPLEMENT_CLASS(TIcon)
VELMORA_IMPLEMENT_CLASS(TPicture)
VELMORA_IMPLEMENT_ENUM(TTransparentMode, "tmAuto", "tmFixed")

namespace {

// Images larger than this are refused: they come from untrusted files.
constexpr int kMaxImageSide = 32768;
// 256 MiB of pixels at most.
constexpr int64_t kMaxImagePixels = int64_t(64) << 20;

QImage DecodeImage(const QByteArray& bytes, const char* what)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size is read from the image header before the full decode, so an oversized image is
    // refused before its pixels are allocated. When the reader cannot tell the size, the check is
    // skipped and read() decides.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kMaxImageSide || size.height() > kMaxImageSide))
        throw EInvalidGraphic(QStringLiteral("%1 image is too large").arg(QLatin1String(what)));
    QImage image = reader.read();
    if (image.isNull())
        throw EInvalidGraphic(QStringLiteral("%1 image is not valid").arg(QLatin1String(what)));
    // Converting every decoded image to ARGB32 lets per-pixel code such as ToImage treat each scan
    // line as QRgb values.
    return image.convertToFormat(QImage::Format_ARGB32);
}

QByteArray EncodeImage(const QImage& image, const QByteArray& format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A null image encodes to an empty byte array without an error.
    if (!image.isNull() && !image.save(&buffer, format.constData()))
        throw EInvalidGraphicOperation(QStringLiteral("Cannot write the image as %1").arg(QString::fromLatin1(format)));
    return bytes;
}

} // namespace

// ---- TGraphic ----

void TGraphic::SetTransparent(bool transparent)
{
    if (transparent == m_transparent)
        return;
    m_transparent = transparent;
    // Changed fires only on a real change of the flag.
    Changed();
}

void TGraphic::Changed()
{
    m_modified = true;
    OnChange(this);
}

void TGraphic::DefineProperties(TFiler* filer)
{
    // The last argument makes the Data property written only for a non-empty graphic.
    filer->DefineBinaryProperty(
        QStringLiteral("Data"), [this](TStream& s) { ReadData(s); }, [this](TStream& s) { WriteData(s); }, !Empty());
}

void TGraphic::LoadFromFile(const QString& fileName)
{
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(stream);
}

QByteArray TGraphic::FileFormat(const QString& fileName) const
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    // Any other suffix, or none, saves as BMP.
    if (suffix == u"png")
        return "PNG";
    if (suffix == u"jpg" || suffix == u"jpeg")
        return "JPG";
    return "BMP";
}

void TGraphic::SaveToFile(const QString& fileName) const
{
    const QByteArray bytes = Encode(FileFormat(fileName));
    QString error;
    // Encode runs before the write, so an encoding error throws before the file is touched.
    if (!WriteFileAtomically(fileName, bytes, &error))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, error));
}

// ---- TBitmap ----

TBitmap::TBitmap() : m_canvas(std::make_unique<TImageCanvas>([this] { return &m_image; }))
{
    // Drawing on the canvas outside a paint event ends in TBitmap::Changed, which sets the
    // modified flag and fires OnChange.
    m_canvas->AfterChange = [this] { Changed(); };
}

TBitmap::~TBitmap() = default;

void TBitmap::SetSize(int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    // Both sides and the pixel count are limited: 10000 by 10000 is 100,000,000 pixels, more than
    // the 67,108,864 allowed, so it throws even though each side fits.
    if (width > kMaxImageSide || height > kMaxImageSide || int64_t(width) * height > kMaxImagePixels)
        throw EInvalidGraphicOperation(QStringLiteral("Bitmap of %1 x %2 pixels is too large").arg(width).arg(height));
    if (width == Width() && height == Height())
        return;
    if (width == 0 || height == 0) {
        m_image = QImage();
    } else {
        // New pixels start white. Source composition copies the old pixels, alpha included, into
        // the top-left, so growing pads with white and shrinking crops.
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(Qt::white);
        if (!m_image.isNull()) {
            QPainter painter(&image);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(0, 0, m_image);
        }
        m_image = image;
    }
    Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode mode)
{
    if (mode == m_transparentMode)
        return;
    m_transparentMode = mode;
    Changed();
}

TColor TBitmap::TransparentColor() const
{
    // Fixed mode with clDefault falls back to the automatic colour, the image's bottom-left pixel.
    if (m_transparentMode == tmFixed && m_transparentColor != clDefault)
        return m_transparentColor;
    if (m_image.isNull())
        return clDefault;
    return QColorToColor(m_image.pixelColor(0, m_image.height() - 1));
}

void TBitmap::SetTransparentColor(TColor color)
{
    m_transparentColor = color;
    // Setting any colour switches to fixed mode; setting clDefault goes back to automatic.
    m_transparentMode = color == clDefault ? tmAuto : tmFixed;
    Changed();
}

void TBitmap::Assign(TPersistent* source)
{
    if (auto* bitmap = dynamic_cast<TBitmap*>(source)) {
        m_image = bitmap->m_image;
        m_transparentMode = bitmap->m_transparentMode;
        m_transparentColor = bitmap->m_transparentColor;
        TGraphic::SetTransparent(bitmap->Transparent());
        Changed();
        return;
    }
    if (auto* graphic = dynamic_cast<TGraphic*>(source)) {
        // Another graphic is copied as its ToImage result, so its transparency is baked into
        // alpha; this bitmap's own transparency settings stay as they were.
        m_image = graphic->ToImage();
        Changed();
        return;
    }
    if (!source) {
        m_image = QImage();
        Changed();
        return;
    }
    TGraphic::Assign(source);
}

void TBitmap::SetImage(const QImage& image)
{
    m_image = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32);
    Changed();
}

void TBitmap::LoadFromStream(TStream& stream)
{
    SetImage(DecodeImage(stream.ReadAll(), "Bitmap"));
}

void TBitmap::SaveToStream(TStream& stream) const
{
    stream.WriteBytes(Encode("BMP"));
}

QByteArray TBitmap::Encode(const QByteArray& format) const
{
    if (format == "BMP" || format == "JPG")
        // These formats have no alpha: store the pixels as drawn on white.
        return EncodeImage(m_image.convertToFormat(QImage::Format_RGB32), format);
    return EncodeImage(m_image, format);
}

QImage TBitmap::ToImage() const
{
    // Pixels whose RGB matches the key, with alpha ignored by the 0xFFFFFF mask, become fully
    // transparent zero; with a white key, both opaque and half-transparent white pixels are
    // cleared.
    if (!Transparent() || m_image.isNull())
        return m_image;
    const QRgb key = ColorToQColor(TransparentColor()).rgb();
    // The loop works on a copy, so m_image keeps the key-coloured pixels and the transparency can
    // be turned off again.
    QImage image = m_image;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF))
                line[x] = 0;
    }
    return image;
}

void TBitmap::ReadData(TStream& stream)
{
    int32_t size = 0;
    stream.ReadBuffer(&size, sizeof size);
    // The prefix is a native 32-bit size; a negative size or one larger than the remaining stream
    // is refused before any allocation, and zero means an empty bitmap.
    if (size < 0 || size > stream.Remaining())
        throw EInvalidGraphic(QStringLiteral("Bitmap image is not valid"));
    QByteArray bytes(size, Qt::Uninitialized);
    stream.ReadBuffer(bytes.data(), size);
    SetImage(size == 0 ? QImage() : DecodeImage(bytes, "Bitmap"));
}

void TBitmap::WriteData(TStream& stream) const
{
    // An empty bitmap writes size 0 and no bytes, which ReadData reads back as a null image.
    const QByteArray bytes = m_image.isNull() ? QByteArray() : Encode("BMP");
    const int32_t size = int32_t(bytes.size());
    stream.WriteBuffer(&size, sizeof size);
    stream.WriteBytes(bytes);
}

// ---- TIcon ----

void TIcon::SetWidth(int width)
{
    // An icon's size comes only from its image, so the setter accepts just the current value and
    // throws on any other.
    if (width != Width())
        throw EInvalidGraphicOperation(QStringLiteral("Cannot change the size of an icon"));
}

void TIcon::SetHeight(int height)
{
    if (height != Height())
        throw EInvalidGraphicOperation(QStringLiteral("Cannot change the size of an icon"));
}

void TIcon::SetImage(const QImage& image)
{
    m_image = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32);
    Changed();
}

void TIcon::Assign(TPersistent* source)
{
    if (auto* graphic = dynamic_cast<TGraphic*>(source)) {
        SetImage(graphic->ToImage());
        return;
    }
    if (!source) {
        SetImage(QImage());
        return;
    }
    TGraphic::Assign(source);
}

void TIcon::LoadFromStream(TStream& stream)
{
    SetImage(DecodeImage(stream.ReadAll(), "Icon"));
}

void TIcon::SaveToStream(TStream& stream) const
{
    stream.WriteBytes(Encode("ICO"));
}

// The format argument is ignored, so TGraphic::SaveToFile writes ICO data for an icon whatever the
// file's suffix.
QByteArray TIcon::Encode(const QByteArray&) const
{
    return EncodeImage(m_image, "ICO");
}

// ---- TPicture ----

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Changed()
{
    OnChange(this);
}

void TPicture::Take(std::unique_ptr<TGraphic> graphic)
{
    // The previous graphic is destroyed here. The new one's OnChange is replaced so that each of
    // its changes fires the picture's OnChange.
    m_graphic = std::move(graphic);
    if (m_graphic)
        m_graphic->OnChange = [this](TObject*) { Changed(); };
    Changed();
}

void TPicture::SetGraphic(TGraphic* graphic)
{
    if (!graphic) {
        Take(nullptr);
        return;
    }
    // A new object of the argument's runtime class is made through the class registry and assigned
    // from it, so the caller keeps ownership of the argument.
    std::unique_ptr<TGraphic> copy(static_cast<TGraphic*>(graphic->ClassType()->Create()));
    copy->Assign(graphic);
    Take(std::move(copy));
}

TBitmap* TPicture::Bitmap()
{
    // Any graphic that is not a bitmap, an icon included, is discarded for an empty bitmap, and
    // OnChange fires.
    if (!dynamic_cast<TBitmap*>(m_graphic.get()))
        Take(std::make_unique<TBitmap>());
    return static_cast<TBitmap*>(m_graphic.get());
}

TIcon* TPicture::Icon()
{
    if (!dynamic_cast<TIcon*>(m_graphic.get()))
        Take(std::make_unique<TIcon>());
    return static_cast<TIcon*>(m_graphic.get());
}

void TPicture::LoadFromFile(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    std::unique_ptr<TGraphic> graphic;
    // The suffix is checked before the file is opened, and Take runs only after a successful load,
    // so an unknown suffix or a bad file leaves the current graphic in place.
    if (suffix == u"bmp" || suffix == u"png" || suffix == u"jpg" || suffix == u"jpeg" || suffix == u"gif")
        graphic = std::make_unique<TBitmap>();
    else if (suffix == u"ico")
        graphic = std::make_unique<TIcon>();
    else
        throw EInvalidGraphic(QStringLiteral("Unknown picture file extension (.%1)").arg(suffix));
    graphic->LoadFromFile(fileName);
    Take(std::move(graphic));
}

void TPicture::SaveToFile(const QString& fileName) const
{
    // With no graphic nothing is written and no file is created.
    if (m_graphic)
        m_graphic->SaveToFile(fileName);
}

void TPicture::Assign(TPersistent* source)
{
    if (!source) {
        SetGraphic(nullptr);
        return;
    }
    if (auto* picture = dynamic_cast<TPicture*>(source)) {
        SetGraphic(picture->Graphic());
        return;
    }
    if (auto* graphic = dynamic_cast<TGraphic*>(source)) {
        SetGraphic(graphic);
        return;
    }
    TPersistent::Assign(source);
}

void TPicture::AssignTo(TPersistent* dest)
{
    // Delegates only when the destination is a graphic and this picture holds one; otherwise the
    // base class handles it.
    if (auto* graphic = dynamic_cast<TGraphic*>(dest); graphic && m_graphic) {
        graphic->Assign(m_graphic.get());
        return;
    }
    TPersistent::AssignTo(dest);
}

void TPicture::DefineProperties(TFiler* filer)
{
    filer->DefineBinaryProperty(
        QStringLiteral("Data"), [this](TStream& s) { ReadData(s); }, [this](TStream& s) { WriteData(s); },
        m_graphic && !m_graphic->Empty());
}

void TPicture::ReadData(TStream& stream)
{
    // The format is one length byte, then the Latin-1 class name, then that class's own data. The
    // class must be registered, derive from TGraphic and be creatable.
    uint8_t length = 0;
    stream.ReadBuffer(&length, 1);
    QByteArray name(length, Qt::Uninitialized);
    stream.ReadBuffer(name.data(), length);
    const TClass cls = GetClass(QString::fromLatin1(name));
    if (!cls || !cls->InheritsFrom(TGraphic::StaticClass()) || !cls->CanCreate())
        throw EInvalidGraphic(QStringLiteral("Unknown picture class %1").arg(QString::fromLatin1(name)));
    std::unique_ptr<TGraphic> graphic(static_cast<TGraphic*>(cls->Create()));
    graphic->ReadData(stream);
    Take(std::move(graphic));
}

void TPicture::WriteData(TStream& stream) const
{
    const QByteArray name = m_graphic->ClassName().toLatin1();
    // The length is stored in one byte, so at most 255 characters of the name are written.
    const uint8_t length = uint8_t(std::min<qsizetype>(name.size(), 255));
    stream.WriteBuffer(&length, 1);
    stream.WriteBuffer(name.constData(), length);
    m_graphic->WriteData(stream);
}

void RegisterGraphicClasses()
{
    // Registration makes these classes findable by name through GetClass, which TPicture::ReadData
    // depends on.
    RegisterClasses({TBitmap::StaticClass(), TIcon::StaticClass(), TPicture::StaticClass(), TFont::StaticClass(),
                     TPen::StaticClass(), TBrush::StaticClass()});
}

} // namespace velmora
