/*
 * Implements the font, pen and brush drawing tools and the conversion of their settings into Qt
 * drawing objects. Most setters return early when the value is unchanged; otherwise they store it
 * and call Changed, which fires OnChange. Publish registers each tool's streamed properties, some
 * with defaults. ToQFont, ToQPen and ToQBrush build Qt objects from the stored values on demand.
 * For font names, ToQFont goes through MapFontFamily, which picks an installed family for common
 * Windows names and caches its answer per lower-cased name.
 */
#include "host/gui/GraphicsObjects.h"

#include "host/rtl/RttiProperty.h"

#include <QBrush>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QPen>
#include <cmath>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TGraphicsObject)
VELMORA_IMPLEMENT_CLASS(TFont)
VELMORA_IMPLEMENT_CLASS(TPen)
VELMORA_IMPLEMENT_CLASS(TBrush)

void TGraphicsObject::Changed()
{
    // Every setter and Assign notifies through this virtual, so an override that skips this call
    // also stops OnChange.
    OnChange(this);
}

// ---- TFont ----

TFont::TFont()
{
    // Registers the colour and charset identifiers before any font streams its Color or Charset.
    // The call_once inside makes every later construction skip the work.
    RegisterGraphicsIdents();
}

void TFont::Publish()
{
    RegisterProperty<TFont>("Charset", &TFont::Charset, &TFont::SetCharset).Type(TypeInfoTFontCharset());
    RegisterProperty<TFont>("Color", &TFont::Color, &TFont::SetColor).Type(TypeInfoTColor());
    RegisterProperty<TFont>("Height", &TFont::Height, &TFont::SetHeight);
    RegisterProperty<TFont>("Name", &TFont::Name, &TFont::SetName).Type(TypeInfoTFontName());
    RegisterProperty<TFont>("Pitch", &TFont::Pitch, &TFont::SetPitch).Default(fpDefault);
    // Height carries the size in streams.
    RegisterProperty<TFont>("Size", &TFont::Size, &TFont::SetSize).Stored(false);
    RegisterProperty<TFont>("Style", &TFont::Style, &TFont::SetStyle);
}

void TFont::SetName(const QString& name)
{
    // An empty name is ignored, so this setter never leaves the font without a family name.
    if (name.isEmpty() || name == m_name)
        return;
    m_name = name;
    Changed();
}

void TFont::SetHeight(int height)
{
    if (height == m_height)
        return;
    m_height = height;
    Changed();
}

// Height -11 gives -(-11 × 72 / 96) = -(-8.25), rounded to 8. A positive cell height yields a
// negative size; for example, Height 16 gives -12.
int TFont::Size() const
{
    // -MulDiv(Height, 72, PixelsPerInch), rounding half away from zero.
    return -int(std::lround(double(m_height) * 72.0 / kPixelsPerInch));
}

void TFont::SetSize(int size)
{
    // For example, 8 × 96 / 72 = 10.67 rounds to 11, giving Height -11, so Size and Height
    // round-trip for this case. Routing through SetHeight means an unchanged height fires nothing.
    SetHeight(-int(std::lround(double(size) * kPixelsPerInch / 72.0)));
}

void TFont::SetStyle(TFontStyles style)
{
    if (style == m_style)
        return;
    m_style = style;
    Changed();
}

void TFont::SetColor(TColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    Changed();
}

void TFont::SetCharset(TFontCharset charset)
{
    if (charset == m_charset)
        return;
    m_charset = charset;
    Changed();
}

void TFont::SetPitch(TFontPitch pitch)
{
    if (pitch == m_pitch)
        return;
    m_pitch = pitch;
    Changed();
}

void TFont::Assign(TPersistent* source)
{
    if (auto* font = dynamic_cast<TFont*>(source)) {
        // Assigning an identical font returns before Changed, so no OnChange fires.
        if (Equals(*font))
            return;
        m_name = font->m_name;
        m_height = font->m_height;
        m_style = font->m_style;
        m_color = font->m_color;
        m_charset = font->m_charset;
        m_pitch = font->m_pitch;
        Changed();
        return;
    }
    TGraphicsObject::Assign(source);
}

bool TFont::Equals(const TFont& other) const
{
    return m_name == other.m_name && m_height == other.m_height && m_style == other.m_style &&
           m_color == other.m_color && m_charset == other.m_charset && m_pitch == other.m_pitch;
}

QFont TFont::ToQFont() const
{
    QFont font(MapFontFamily(m_name));
    // A negative height is used directly as the pixel size. Height 0 leaves Qt's default size
    // untouched.
    if (m_height < 0)
        font.setPixelSize(-m_height);
    else if (m_height > 0)
        // A cell height includes the internal leading, about a sixth of it.
        font.setPixelSize(std::max(1, int(std::lround(m_height / 1.17))));
    font.setBold(m_style.Contains(fsBold));
    font.setItalic(m_style.Contains(fsItalic));
    font.setUnderline(m_style.Contains(fsUnderline));
    font.setStrikeOut(m_style.Contains(fsStrikeOut));
    if (m_pitch == fpFixed)
        font.setFixedPitch(true);
    return font;
}

void TFont::SetFromQFont(const QFont& font)
{
    // Pitch, colour and charset are left as they were. Changed fires even when nothing differs.
    m_name = font.family();
    if (font.pixelSize() > 0)
        m_height = -font.pixelSize();
    else
        m_height = -int(std::lround(font.pointSizeF() * kPixelsPerInch / 72.0));
    TFontStyles style;
    if (font.bold())
        style.Include(fsBold);
    if (font.italic())
        style.Include(fsItalic);
    if (font.underline())
        style.Include(fsUnderline);
    if (font.strikeOut())
        style.Include(fsStrikeOut);
    m_style = style;
    Changed();
}

QString MapFontFamily(const QString& name)
{
    // The cache is keyed by the lower-cased name, so "Tahoma" and "TAHOMA" share an entry. Results
    // are cached even when the name is returned unchanged.
    static QHash<QString, QString> cache;
    const QString key = name.toLower();
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;

    static const struct {
        const char* names;
        const char* candidates;
    } kMap[] = {
        {"ms sans serif|microsoft sans serif|tahoma|segoe ui|verdana|ms shell dlg|ms shell dlg 2|system",
         "DejaVu Sans|Liberation Sans"},
        {"arial|helvetica|arial narrow", "Liberation Sans|DejaVu Sans"},
        {"courier new|courier|consolas|lucida console|fixedsys|terminal", "Liberation Mono|DejaVu Sans Mono"},
        {"times new roman|times|georgia|ms serif", "Liberation Serif|DejaVu Serif"},
    };
    QString result = name;
    // Without a GUI application, the name is returned and cached as given. Later calls for that
    // name then keep it unmapped, even once the application exists.
    if (qGuiApp) {
        // The installed check uses the name as written, while matching against the table uses the
        // lower-cased key. For example, "Tahoma" that is not installed matches the first entry and
        // becomes DejaVu Sans, else Liberation Sans if present, else stays "Tahoma".
        const bool installed = QFontDatabase::hasFamily(name);
        for (const auto& entry : kMap) {
            if (installed)
                break;
            if (!QString::fromLatin1(entry.names).split(u'|').contains(key))
                continue;
            for (const QString& candidate : QString::fromLatin1(entry.candidates).split(u'|')) {
                if (QFontDatabase::hasFamily(candidate)) {
                    result = candidate;
                    break;
                }
            }
        }
    }
    cache.insert(key, result);
    return result;
}

// ---- TPen ----

void TPen::Publish()
{
    RegisterProperty<TPen>("Color", &TPen::Color, &TPen::SetColor).Type(TypeInfoTColor()).Default(clBlack);
    RegisterProperty<TPen>("Mode", &TPen::Mode, &TPen::SetMode).Default(pmCopy);
    RegisterProperty<TPen>("Style", &TPen::Style, &TPen::SetStyle).Default(psSolid);
    RegisterProperty<TPen>("Width", &TPen::Width, &TPen::SetWidth).Default(1);
}

void TPen::SetColor(TColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    Changed();
}

void TPen::SetWidth(int width)
{
    // Negative widths are clamped to 0.
    width = std::max(0, width);
    if (width == m_width)
        return;
    m_width = width;
    Changed();
}

void TPen::SetStyle(TPenStyle style)
{
    if (style == m_style)
        return;
    m_style = style;
    Changed();
}

void TPen::SetMode(TPenMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    Changed();
}

void TPen::Assign(TPersistent* source)
{
    if (auto* pen = dynamic_cast<TPen*>(source)) {
        m_color = pen->m_color;
        m_width = pen->m_width;
        m_style = pen->m_style;
        m_mode = pen->m_mode;
        Changed();
        return;
    }
    TGraphicsObject::Assign(source);
}

QPen TPen::ToQPen() const
{
    // A clear pen draws nothing, whatever its width or colour. The pen mode is not carried into
    // the QPen.
    if (m_style == psClear)
        return QPen(Qt::NoPen);
    QPen pen(ColorToQColor(m_color));
    // Width 0 draws one pixel wide, as width 1 does.
    pen.setWidth(std::max(1, m_width));
    switch (m_style) {
    case psDash: pen.setStyle(Qt::DashLine); break;
    case psDot: pen.setStyle(Qt::DotLine); break;
    case psDashDot: pen.setStyle(Qt::DashDotLine); break;
    case psDashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
    // psSolid and psInsideFrame both land here as solid lines.
    default: pen.setStyle(Qt::SolidLine); break;
    }
    // With flat caps a line stops at its end points instead of extending half its width past them.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

// ---- TBrush ----

void TBrush::Publish()
{
    RegisterProperty<TBrush>("Color", &TBrush::Color, &TBrush::SetColor).Type(TypeInfoTColor()).Default(clWhite);
    RegisterProperty<TBrush>("Style", &TBrush::Style, &TBrush::SetStyle).Default(bsSolid);
}

void TBrush::SetColor(TColor color)
{
    // A clear brush set to its current colour still goes on, so that it turns solid.
    if (color == m_color && m_style != bsClear)
        return;
    m_color = color;
    // Choosing a colour for a clear brush makes it solid, as the host library does.
    if (m_style == bsClear)
        m_style = bsSolid;
    Changed();
}

void TBrush::SetStyle(TBrushStyle style)
{
    if (style == m_style)
        return;
    m_style = style;
    Changed();
}

void TBrush::Assign(TPersistent* source)
{
    if (auto* brush = dynamic_cast<TBrush*>(source)) {
        // Unlike TFont::Assign, this copies and fires Changed even when the values already match.
        m_color = brush->m_color;
        m_style = brush->m_style;
        Changed();
        return;
    }
    TGraphicsObject::Assign(source);
}

QBrush TBrush::ToQBrush() const
{
    // The colour is resolved before the switch, including for bsClear, which ignores it.
    const QColor color = ColorToQColor(m_color);
    switch (m_style) {
    case bsClear: return QBrush(Qt::NoBrush);
    case bsHorizontal: return QBrush(color, Qt::HorPattern);
    case bsVertical: return QBrush(color, Qt::VerPattern);
    case bsFDiagonal: return QBrush(color, Qt::FDiagPattern);
    case bsBDiagonal: return QBrush(color, Qt::BDiagPattern);
    case bsCross: return QBrush(color, Qt::CrossPattern);
    case bsDiagCross: return QBrush(color, Qt::DiagCrossPattern);
    default: return QBrush(color);
    }
}

} // namespace velmora
