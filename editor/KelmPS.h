#pragma once
// The Pascal styler: keywords, comments, strings and symbols of the
// Pascal-syntax scripts, with its folding regions.

#include "editor/KelMemoStyler.h"

namespace velmora {

class TKelPascalMemoStyler : public TKelCustomMemoStyler {
    VELMORA_CLASS(TKelPascalMemoStyler, TKelCustomMemoStyler)
    explicit TKelPascalMemoStyler(TComponent* owner);
    static void Publish();
};

} // namespace velmora
