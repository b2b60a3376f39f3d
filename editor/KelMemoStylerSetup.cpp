// Filling the style collections of the stylers.
#include "editor/KelMemoStylerSetup.h"

namespace velmora {

namespace {
// Appends a new item to AllStyles and sets what all three kinds share; the colour and font style
// go on the item's own TFont. The returned item stays owned by the collection.
TElementStyle* AddStyle(TKelCustomMemoStyler& styler, const QString& info, TColor color, TFontStyles style,
                        TStyleType type)
{
    TElementStyle* element = styler.AllStyles()->Add();
    element->SetInfo(info);
    element->SetStyleType(type);
    element->Font()->SetColor(color);
    element->Font()->SetStyle(style);
    return element;
}
} // namespace

TElementStyle* AddKeywordStyle(TKelCustomMemoStyler& styler, const QString& info, TColor color, TFontStyles style,
                               const QStringList& words)
{
    TElementStyle* element = AddStyle(styler, info, color, style, stKeyword);
    element->KeyWords()->AddStrings(words);
    return element;
}

TElementStyle* AddBracketStyle(TKelCustomMemoStyler& styler, const QString& info, TColor color, QChar bracket)
{
    // Start and end are the same character, so one quote both opens and closes a string; bracket
    // and symbol styles get an empty font style.
    TElementStyle* element = AddStyle(styler, info, color, {}, stBracket);
    element->SetBracketStart(bracket);
    element->SetBracketEnd(bracket);
    return element;
}

TElementStyle* AddSymbolStyle(TKelCustomMemoStyler& styler, const QString& info, TColor color)
{
    TElementStyle* element = AddStyle(styler, info, color, {}, stSymbol);
    // Both stylers get this same set of delimiters, including space, CR and LF; only the colour
    // differs between them.
    element->SetSymbols(QStringLiteral(" ,;:.(){}[]=-*/^%<>#\r\n"));
    return element;
}

// Sets all three values of a TCharStyle in one call.
void SetCharStyle(TCharStyle& style, TColor text, TColor background, TFontStyles fontStyle)
{
    style.SetTextColor(text);
    style.SetBkColor(background);
    style.SetStyle(fontStyle);
}

} // namespace velmora
