#pragma once
// Comparison of stored field values for Locate, Lookup and filters: Null
// equals only Null and is never ordered; numbers (dates and Booleans
// included) compare numerically; a text against a number compares
// numerically when the text holds a number, else as texts.

#include "host/rtl/Variant.h"

#include <optional>

namespace velmora {

// <0, 0 or >0; nullopt when the values have no order (a Null against a value).
std::optional<int> CompareDataValues(const Variant& a, const Variant& b, bool caseInsensitive = false);
// Whether the stored text starts with the key (partial keys, trailing '*').
bool DataTextStartsWith(const Variant& value, const QString& prefix, bool caseInsensitive);

} // namespace velmora
