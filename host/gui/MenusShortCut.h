#pragma once
// Shortcuts: a virtual-key code with modifier bits (scShift, scCtrl, scAlt),
// their texts ("Ctrl+S", "Shift+Ctrl+F9") and the hot-key marks of captions.

#include "host/gui/ControlTypes.h"

#include <QString>

namespace velmora {

TShortCut ShortCut(uint16_t key, TShiftState shift);
TShortCut ShortCutFromKey(uint16_t key, TShiftState shift);
void ShortCutToKey(TShortCut shortCut, uint16_t& key, TShiftState& shift);
// "Shift+", "Ctrl+", "Alt+" then the key's name; empty for scNone.
QString ShortCutToText(TShortCut shortCut);
// The inverse, without regard to case; 0 for a text that names no shortcut.
TShortCut TextToShortCut(const QString& text);

// The caption without its "&" marks ("&&" stays one "&").
QString StripHotkey(const QString& caption);
// The character after a single "&", upper-cased; a null character when none.
QChar GetHotkey(const QString& caption);

} // namespace velmora
