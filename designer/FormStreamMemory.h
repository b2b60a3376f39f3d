#pragma once
// What a loaded form stream held beyond what the designer models: forms
// written by other designers carry properties and classes we do not have.
// The memory keeps the tree as read and what our writer made of it right
// after loading (the baseline). Saving merges a fresh tree with them: a
// property our writer still writes as it did at load time keeps its original
// text and place; a changed one is written anew in the original's place; a
// property we could not read is written back as it was; a component of an
// unknown class is written back with its whole original subtree. So an
// untouched form saves to the text it was loaded from, and a moved control
// changes only its Left and Top lines.

#include "host/rtl/ObjectTextTree.h"

#include <memory>

namespace velmora {

// The class of the placeholder control that stands for a component of an
// unknown class; the merge writes the original subtree in its place.
extern const char* const kUnknownClassPlaceholder;

class TFormStreamMemory {
public:
    void Clear();
    bool Empty() const { return !m_original; }
    void Remember(TStreamObject original, TStreamObject baseline);
    // The fresh tree merged with what was remembered (the fresh tree itself when nothing is).
    TStreamObject Merge(const TStreamObject& fresh) const;

private:
    std::unique_ptr<TStreamObject> m_original;
    std::unique_ptr<TStreamObject> m_baseline;
};

} // namespace velmora
