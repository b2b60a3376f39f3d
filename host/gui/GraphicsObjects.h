#pragma once
// The drawing tools: TGraphicsObject with its change notification, and
// TFont, TPen and TBrush as published persistent objects.

#include "host/gui/GraphicsTypes.h"
#include "host/rtl/Method.h"
#include "host/rtl/Persistent.h"

#include <QFont>
#include <QString>

class QBrush;
class QPen;

namespace velmora {

class TGraphicsObject : public TPersistent {
    VELMORA_CLASS(TGraphicsObject, TPersistent)

    TGraphicsObject() = default;

    // Fired after every change (once per Assign).
    TNotifyEvent OnChange;

protected:
    virtual void Changed();
};

class TFont : public TGraphicsObject {
    VELMORA_CLASS(TFont, TGraphicsObject)

    TFont();
    static void Publish();

    QString Name() const { return m_name; }
    void SetName(const QString& name);
    // Negative heights are the character height in pixels without internal
    // leading (the usual form); positive ones the cell height.
    int Height() const { return m_height; }
    void SetHeight(int height);
    // Points at 96 pixels per inch: Size 8 is Height -11.
    int Size() const;
    void SetSize(int size);
    TFontStyles Style() const { return m_style; }
    void SetStyle(TFontStyles style);
    TColor Color() const { return m_color; }
    void SetColor(TColor color);
    TFontCharset Charset() const { return m_charset; }
    void SetCharset(TFontCharset charset);
    TFontPitch Pitch() const { return m_pitch; }
    void SetPitch(TFontPitch pitch);

    void Assign(TPersistent* source) override;
    bool Equals(const TFont& other) const;

    // The Qt font: the family mapped to an installed one, the pixel size
    // from Height, the styles.
    QFont ToQFont() const;
    // Takes family, size and styles from a Qt font (the font dialog's result).
    void SetFromQFont(const QFont& font);

private:
    QString m_name = QStringLiteral("Tahoma");
    int m_height = -11;
    TFontStyles m_style;
    TColor m_color = clWindowText;
    TFontCharset m_charset = DEFAULT_CHARSET;
    TFontPitch m_pitch = fpDefault;
};

// The installed family used for a font name: the usual Windows families map
// to the metric-compatible or closest fonts present (Liberation, DejaVu);
// other names are used as they are.
QString MapFontFamily(const QString& name);

class TPen : public TGraphicsObject {
    VELMORA_CLASS(TPen, TGraphicsObject)

    TPen() = default;
    static void Publish();

    TColor Color() const { return m_color; }
    void SetColor(TColor color);
    int Width() const { return m_width; }
    void SetWidth(int width);
    TPenStyle Style() const { return m_style; }
    void SetStyle(TPenStyle style);
    TPenMode Mode() const { return m_mode; }
    void SetMode(TPenMode mode);

    void Assign(TPersistent* source) override;
    QPen ToQPen() const;

private:
    TColor m_color = clBlack;
    int m_width = 1;
    TPenStyle m_style = psSolid;
    TPenMode m_mode = pmCopy;
};

class TBrush : public TGraphicsObject {
    VELMORA_CLASS(TBrush, TGraphicsObject)

    TBrush() = default;
    static void Publish();

    TColor Color() const { return m_color; }
    void SetColor(TColor color);
    TBrushStyle Style() const { return m_style; }
    void SetStyle(TBrushStyle style);

    void Assign(TPersistent* source) override;
    QBrush ToQBrush() const;

private:
    TColor m_color = clWhite;
    TBrushStyle m_style = bsSolid;
};

} // namespace velmora
