/*
 * Implements colour conversion and the streaming names of the graphics layer. It provides the enum
 * name tables, type info for font charsets and font names, resolution of system colours through
 * the application palette with fixed fallbacks, and conversion of TColor to and from QColor and
 * text. Colour and charset identifiers are registered by RegisterGraphicsIdents, which TFont's
 * constructor and IdentToColor call. std::call_once ensures the registration happens once however
 * often it is called.
 */
#include "host/gui/GraphicsTypes.h"

#include "host/rtl/ComponentFiler.h"

#include <QGuiApplication>
#include <QPalette>
#include <mutex>
#include <utility>
#include <vector>

namespace velmora {

// The name lists follow the enumerator order declared in GraphicsTypes.h.
VELMORA_IMPLEMENT_ENUM(TFontStyle, "fsBold", "fsItalic", "fsUnderline", "fsStrikeOut")
VELMORA_IMPLEMENT_SET(TFontStyles, TFontStyle)
VELMORA_IMPLEMENT_ENUM(TFontPitch, "fpDefault", "fpVariable", "fpFixed")
VELMORA_IMPLEMENT_ENUM(TPenStyle, "psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear",
                       "psInsideFrame")
VELMORA_IMPLEMENT_ENUM(TPenMode, "pmBlack", "pmWhite", "pmNop", "pmNot", "pmCopy", "pmNotCopy", "pmMergePenNot",
                       "pmMaskPenNot", "pmMergeNotPen", "pmMaskNotPen", "pmMerge", "pmNotMerge", "pmMask",
                       "pmNotMask", "pmXor", "pmNotXor")
VELMORA_IMPLEMENT_ENUM(TBrushStyle, "bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal",
                       "bsBDiagonal", "bsCross", "bsDiagCross")

const TOrdinalTypeInfo* TypeInfoTFontCharset()
{
    // The 0..255 range matches the uint8_t that TFontCharset is declared as.
    static const TOrdinalTypeInfo info(tkInteger, QStringLiteral("TFontCharset"), otUByte, 0, 255);
    return &info;
}

const TTypeInfo* TypeInfoTFontName()
{
    static const TTypeInfo info(tkUString, QStringLiteral("TFontName"));
    return &info;
}

namespace {

// Describes how one system colour index is resolved: the palette group and role to read, or a
// fixed value when no palette is available.
struct SystemColor {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
    TColor fallback; // the classic value, used without a GUI application
};

// Index = low byte of the system colour.
const SystemColor kSystemColors[] = {
    {QPalette::Active, QPalette::Button, 0xC8C8C8},           // clScrollBar
    {QPalette::Active, QPalette::Dark, 0x000000},             // clBackground
    {QPalette::Active, QPalette::Highlight, 0xD1B499},        // clActiveCaption
    {QPalette::Active, QPalette::Mid, 0xDBCDBF},              // clInactiveCaption
    {QPalette::Active, QPalette::Window, 0xF0F0F0},           // clMenu
    {QPalette::Active, QPalette::Base, 0xFFFFFF},             // clWindow
    {QPalette::Active, QPalette::Shadow, 0x646464},           // clWindowFrame
    {QPalette::Active, QPalette::WindowText, 0x000000},       // clMenuText
    {QPalette::Active, QPalette::Text, 0x000000},             // clWindowText
    {QPalette::Active, QPalette::HighlightedText, 0x000000},  // clCaptionText
    {QPalette::Active, QPalette::Window, 0xB4B4B4},           // clActiveBorder
    {QPalette::Active, QPalette::Window, 0xFCF7F4},           // clInactiveBorder
    {QPalette::Active, QPalette::Dark, 0xABABAB},             // clAppWorkSpace
    {QPalette::Active, QPalette::Highlight, 0xFF9933},        // clHighlight
    {QPalette::Active, QPalette::HighlightedText, 0xFFFFFF},  // clHighlightText
    {QPalette::Active, QPalette::Button, 0xF0F0F0},           // clBtnFace
    {QPalette::Active, QPalette::Dark, 0xA0A0A0},             // clBtnShadow
    {QPalette::Disabled, QPalette::Text, 0x6D6D6D},           // clGrayText
    {QPalette::Active, QPalette::ButtonText, 0x000000},       // clBtnText
    {QPalette::Inactive, QPalette::WindowText, 0x544E43},     // clInactiveCaptionText
    {QPalette::Active, QPalette::Light, 0xFFFFFF},            // clBtnHighlight
    {QPalette::Active, QPalette::Shadow, 0x696969},           // cl3DDkShadow
    {QPalette::Active, QPalette::Midlight, 0xE3E3E3},         // cl3DLight
    {QPalette::Active, QPalette::ToolTipText, 0x000000},      // clInfoText
    {QPalette::Active, QPalette::ToolTipBase, 0xE1FFFF},      // clInfoBk
    {QPalette::Active, QPalette::Window, 0xB5B5B5},           // (unused index 25)
    {QPalette::Active, QPalette::Link, 0xCC6600},             // clHotLight
    {QPalette::Active, QPalette::Highlight, 0xEAD1B9},        // clGradientActiveCaption
    {QPalette::Active, QPalette::Mid, 0xF2E4D7},              // clGradientInactiveCaption
    {QPalette::Active, QPalette::Highlight, 0xFF9933},        // clMenuHighlight
    {QPalette::Active, QPalette::Window, 0xF0F0F0},           // clMenuBar
};

const std::vector<std::pair<int64_t, QString>>& ColorIdents()
{
    // Built once and shared by every call. clNone and clDefault are included, so they stream by
    // name rather than as numbers.
    static const std::vector<std::pair<int64_t, QString>> idents = {
        {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
        {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
        {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
        {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
        {clMoneyGreen, "clMoneyGreen"}, {clSkyBlue, "clSkyBlue"}, {clCream, "clCream"},
        {clMedGray, "clMedGray"},
        {clScrollBar, "clScrollBar"}, {clBackground, "clBackground"}, {clActiveCaption, "clActiveCaption"},
        {clInactiveCaption, "clInactiveCaption"}, {clMenu, "clMenu"}, {clWindow, "clWindow"},
        {clWindowFrame, "clWindowFrame"}, {clMenuText, "clMenuText"}, {clWindowText, "clWindowText"},
        {clCaptionText, "clCaptionText"}, {clActiveBorder, "clActiveBorder"},
        {clInactiveBorder, "clInactiveBorder"}, {clAppWorkSpace, "clAppWorkSpace"},
        {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"}, {clBtnFace, "clBtnFace"},
        {clBtnShadow, "clBtnShadow"}, {clGrayText, "clGrayText"}, {clBtnText, "clBtnText"},
        {clInactiveCaptionText, "clInactiveCaptionText"}, {clBtnHighlight, "clBtnHighlight"},
        {cl3DDkShadow, "cl3DDkShadow"}, {cl3DLight, "cl3DLight"}, {clInfoText, "clInfoText"},
        {clInfoBk, "clInfoBk"}, {clHotLight, "clHotLight"},
        {clGradientActiveCaption, "clGradientActiveCaption"},
        {clGradientInactiveCaption, "clGradientInactiveCaption"}, {clMenuHighlight, "clMenuHighlight"},
        {clMenuBar, "clMenuBar"}, {clNone, "clNone"}, {clDefault, "clDefault"},
        // Aliases accepted on reading; the first name of a value is written.
        {clSilver, "clLtGray"}, {clGray, "clDkGray"},
    };
    return idents;
}

TColor SystemColorToRGB(int index)
{
    // Indexes outside the table, such as low byte 255 from 0xFF0000FF, give clBlack. Index 25 has
    // a filler entry so that later indexes line up with their low bytes.
    if (index < 0 || index >= int(std::size(kSystemColors)))
        return clBlack;
    const SystemColor& entry = kSystemColors[index];
    // With a GUI application the colour follows the current palette and can differ between styles;
    // the fallback is used only without one.
    if (!qGuiApp)
        return entry.fallback;
    return QColorToColor(QGuiApplication::palette().color(entry.group, entry.role));
}

} // namespace

TColor ColorToRGB(TColor color)
{
    // These tests must come first: clNone is 0x1FFFFFFF, and masking it below would give white
    // 0xFFFFFF.
    if (color == clNone || color == clDefault)
        return clBlack;
    // For example, clBtnFace 0xFF00000F has high byte 0xFF, so index 15 is resolved as the Button
    // role or 0xF0F0F0.
    if ((uint32_t(color) & 0xFF000000u) == 0xFF000000u)
        return SystemColorToRGB(color & 0xFF);
    // Any other high byte is dropped; for example, 0x02123456 gives 0x123456.
    return color & 0xFFFFFF;
}

QColor ColorToQColor(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    // The value is in BGR order, so clRed 0x0000FF becomes QColor(255, 0, 0).
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor QColorToColor(const QColor& color)
{
    // The alpha channel is discarded.
    return RGB(color.red(), color.green(), color.blue());
}

QString ColorToString(TColor color)
{
    // Unlike IdentToColor, this does not call RegisterGraphicsIdents itself.
    const QString ident = IntegerToIdent(TypeInfoTColor(), color);
    if (!ident.isEmpty())
        return ident;
    // The unsigned cast keeps system colours positive. For example, 0xFF000019 has no name and is
    // written as "$FF000019", and 0x00102030 as "$00102030".
    return QStringLiteral("$%1").arg(uint32_t(color), 8, 16, QLatin1Char('0')).toUpper();
}

bool IdentToColor(const QString& text, TColor& color)
{
    RegisterGraphicsIdents();
    int64_t value = 0;
    // Names are tried first, on trimmed text, so "clRed" never reaches the number parsing.
    if (IdentToInteger(TypeInfoTColor(), text.trimmed(), value)) {
        color = TColor(value);
        return true;
    }
    const QString trimmed = text.trimmed();
    bool ok = false;
    // "$FF" parses as hexadecimal 255, giving clRed. Plain text is decimal. Empty text, or a "$"
    // alone, fails parsing and yields false.
    const qlonglong number = trimmed.startsWith(u'$') ? trimmed.mid(1).toLongLong(&ok, 16)
                                                      : trimmed.toLongLong(&ok, 10);
    // Both signed and unsigned 32-bit spellings are accepted: "-16777201" and "$FF00000F" both
    // give clBtnFace.
    if (!ok || number < INT32_MIN || number > UINT32_MAX)
        return false;
    color = TColor(uint32_t(number));
    return true;
}

void RegisterGraphicsIdents()
{
    // std::call_once runs the registration exactly once, even with concurrent callers.
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterIntegerConsts(TypeInfoTColor(), ColorIdents());
        RegisterIntegerConsts(TypeInfoTFontCharset(),
                              {{ANSI_CHARSET, "ANSI_CHARSET"}, {DEFAULT_CHARSET, "DEFAULT_CHARSET"},
                               {SYMBOL_CHARSET, "SYMBOL_CHARSET"}, {77, "MAC_CHARSET"},
                               {128, "SHIFTJIS_CHARSET"}, {129, "HANGEUL_CHARSET"}, {130, "JOHAB_CHARSET"},
                               {134, "GB2312_CHARSET"}, {136, "CHINESEBIG5_CHARSET"}, {161, "GREEK_CHARSET"},
                               {162, "TURKISH_CHARSET"}, {163, "VIETNAMESE_CHARSET"}, {177, "HEBREW_CHARSET"},
                               {178, "ARABIC_CHARSET"}, {186, "BALTIC_CHARSET"}, {204, "RUSSIAN_CHARSET"},
                               {222, "THAI_CHARSET"}, {238, "EASTEUROPE_CHARSET"}, {OEM_CHARSET, "OEM_CHARSET"}});
    });
}

} // namespace velmora
