#pragma once
// Indexed read and store on script values: a text takes one index (1-based
// character position); an array of d dimensions takes d indexes at once, and
// further indexes continue into the element they select (arrays nested in
// arrays). Each index is converted by the engine's Integer rule.

#include "host/rtl/Variant.h"

namespace velmora {

// The element of value at the indexes.
Variant IndexedRead(const Variant& value, const Variant* indexes, int count);
// Replaces the element of target at the indexes with value; a text element
// has its character replaced by the text of value.
void IndexedStore(Variant& target, const Variant* indexes, int count, const Variant& value);

} // namespace velmora
