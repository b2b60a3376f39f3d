#pragma once
// One record of a dataset's client-side store: a stable id (what bookmarks
// hold) and a value per field slot (data columns first, then calculated and
// lookup fields).

#include "host/rtl/Variant.h"

#include <cstdint>
#include <vector>

namespace velmora {

struct TDataRow {
    int64_t id = 0;
    std::vector<Variant> values;
};

} // namespace velmora
