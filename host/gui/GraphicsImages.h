#pragma once
// Images: TGraphic, TBitmap (over QImage; BMP and PNG), TIcon and TPicture,
// the holder that streams its graphic as the binary property "Data"
// (the class name, then the graphic's own data).

#include "host/gui/GraphicsCanvas.h"
#include "host/rtl/Exceptions.h"

#include <QByteArray>
#include <QImage>
#include <memory>

namespace velmora {

class TStream;

VELMORA_DECLARE_EXCEPTION(EInvalidGraphic, Exception)
VELMORA_DECLARE_EXCEPTION(EInvalidGraphicOperation, Exception)

class TGraphic : public TPersistent {
    VELMORA_CLASS(TGraphic, TPersistent)

    TGraphic() = default;

    virtual bool Empty() const = 0;
    virtual int Width() const = 0;
    virtual void SetWidth(int width) = 0;
    virtual int Height() const = 0;
    virtual void SetHeight(int height) = 0;
    bool Transparent() const { return m_transparent; }
    virtual void SetTransparent(bool transparent);
    bool Modified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

    // Raise EFOpenError for a file that cannot be read and EInvalidGraphic
    // for bytes that are not an image of the class's kind.
    void LoadFromFile(const QString& fileName);
    // Replaces the file atomically; EFCreateError when it cannot be written.
    void SaveToFile(const QString& fileName) const;
    virtual void LoadFromStream(TStream& stream) = 0;
    virtual void SaveToStream(TStream& stream) const = 0;

    // The pixels as drawn (transparent parts with alpha 0).
    virtual QImage ToImage() const = 0;

    // Streams the image as the binary property "Data" (a glyph, an image).
    void DefineProperties(TFiler* filer) override;

    // The data a picture streams after the class name.
    virtual void ReadData(TStream& stream) = 0;
    virtual void WriteData(TStream& stream) const = 0;

    TNotifyEvent OnChange;

protected:
    virtual void Changed();
    // The format SaveToFile writes for the file name's extension.
    virtual QByteArray FileFormat(const QString& fileName) const;
    // Encodes the image for SaveToFile in the given format.
    virtual QByteArray Encode(const QByteArray& format) const = 0;

private:
    bool m_transparent = false;
    bool m_modified = false;
};

enum TTransparentMode : uint8_t { tmAuto, tmFixed };
VELMORA_DECLARE_ENUM(TTransparentMode)

class TBitmap : public TGraphic {
    VELMORA_CLASS(TBitmap, TGraphic)

    TBitmap();
    ~TBitmap() override;

    bool Empty() const override { return m_image.isNull(); }
    int Width() const override { return m_image.width(); }
    void SetWidth(int width) override { SetSize(width, Height()); }
    int Height() const override { return m_image.height(); }
    void SetHeight(int height) override { SetSize(Width(), height); }
    // Keeps the pixels that still fit; new ones are white. A size beyond
    // 32768 pixels a side or 64 Mi pixels raises EInvalidGraphicOperation.
    void SetSize(int width, int height);

    TCanvas* Canvas() const { return m_canvas.get(); }
    TTransparentMode TransparentMode() const { return m_transparentMode; }
    void SetTransparentMode(TTransparentMode mode);
    // tmAuto: the bottom-left pixel; tmFixed: the colour set.
    TColor TransparentColor() const;
    void SetTransparentColor(TColor color);

    void Assign(TPersistent* source) override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) const override;
    QImage ToImage() const override;
    void ReadData(TStream& stream) override;
    void WriteData(TStream& stream) const override;

    // Direct access to the pixels (QImage::Format_ARGB32).
    const QImage& Image() const { return m_image; }
    void SetImage(const QImage& image);
    void Dormant() {}
    void FreeImage() {}

protected:
    QByteArray Encode(const QByteArray& format) const override;

private:
    QImage m_image;
    std::unique_ptr<TImageCanvas> m_canvas;
    TTransparentMode m_transparentMode = tmAuto;
    TColor m_transparentColor = clDefault;
};

class TIcon : public TGraphic {
    VELMORA_CLASS(TIcon, TGraphic)

    TIcon() = default;

    bool Empty() const override { return m_image.isNull(); }
    int Width() const override { return m_image.width(); }
    // Icons have the size of their image: setting it raises EInvalidGraphicOperation.
    void SetWidth(int width) override;
    int Height() const override { return m_image.height(); }
    void SetHeight(int height) override;

    void Assign(TPersistent* source) override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) const override;
    QImage ToImage() const override { return m_image; }
    void ReadData(TStream& stream) override { LoadFromStream(stream); }
    void WriteData(TStream& stream) const override { SaveToStream(stream); }
    void SetImage(const QImage& image);

protected:
    QByteArray FileFormat(const QString&) const override { return "ICO"; }
    QByteArray Encode(const QByteArray& format) const override;

private:
    QImage m_image;
};

class TPicture : public TPersistent {
    VELMORA_CLASS(TPicture, TPersistent)

    TPicture();
    ~TPicture() override;

    TGraphic* Graphic() const { return m_graphic.get(); }
    // Takes a copy of the graphic (nullptr clears the picture).
    void SetGraphic(TGraphic* graphic);
    // The picture as a bitmap: an empty bitmap replaces another graphic.
    TBitmap* Bitmap();
    void SetBitmap(TBitmap* bitmap) { SetGraphic(bitmap); }
    TIcon* Icon();
    void SetIcon(TIcon* icon) { SetGraphic(icon); }
    int Width() const { return m_graphic ? m_graphic->Width() : 0; }
    int Height() const { return m_graphic ? m_graphic->Height() : 0; }

    // The graphic class follows the extension (.bmp, .png, .jpg, .gif as
    // bitmaps, .ico as icons); EInvalidGraphic "Unknown picture file
    // extension (.xyz)" otherwise.
    void LoadFromFile(const QString& fileName);
    void SaveToFile(const QString& fileName) const;

    void Assign(TPersistent* source) override;
    void DefineProperties(TFiler* filer) override;

    TNotifyEvent OnChange;

protected:
    void AssignTo(TPersistent* dest) override;
    virtual void Changed();

private:
    void Take(std::unique_ptr<TGraphic> graphic);
    void ReadData(TStream& stream);
    void WriteData(TStream& stream) const;

    std::unique_ptr<TGraphic> m_graphic;
};

// Registers the graphic classes with class registration (for streams).
void RegisterGraphicClasses();

} // namespace velmora
