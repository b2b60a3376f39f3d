#pragma once
// The Basic styler: keywords, comments, strings and symbols of the
// Basic-syntax scripts.

#include "editor/KelMemoStyler.h"

namespace velmora {

class TKelBasicMemoStyler : public TKelCustomMemoStyler {
    VELMORA_CLASS(TKelBasicMemoStyler, TKelCustomMemoStyler)
    explicit TKelBasicMemoStyler(TComponent* owner);
};

} // namespace velmora
