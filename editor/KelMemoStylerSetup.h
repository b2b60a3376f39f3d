#pragma once
// Helpers the two stylers share to fill their style collections.

#include "editor/KelMemoStyler.h"

namespace velmora {

TElementStyle* AddKeywordStyle(TKelCustomMemoStyler& styler, const QString& info, TColor color, TFontStyles style,
                               const QStringList& words);
TElementStyle* AddBracketStyle(TKelCustomMemoStyler& styler, const QString& info, TColor color, QChar bracket);
TElementStyle* AddSymbolStyle(TKelCustomMemoStyler& styler, const QString& info, TColor color);
void SetCharStyle(TCharStyle& style, TColor text, TColor background, TFontStyles fontStyle);

} // namespace velmora
