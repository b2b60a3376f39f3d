#pragma once
// The compile stacks a script lends its compiler: pending operators, identifier
// lists, construct contexts and temporary variables. A pushed Null is a marker;
// every other element counts how many elements follow the nearest marker below.

#include "host/rtl/Variant.h"

#include <QString>
#include <array>
#include <vector>

namespace velmora {

enum TStackType { stPendingOperators, stIdentifierList, stContext, stTempVariables };
inline constexpr int StackTypeCount = 4;

// "stContext" for stContext.
QString StackTypeName(TStackType type);

struct TStackElement {
    Variant Value;
    int Depth = -1; // -1 for a Null marker, else the depth below plus 1 (0 on an empty stack)
};

class TCompileStack {
public:
    void Push(const Variant& value);
    // Callers check IsEmpty first: popping or peeking an empty stack is the script's runtime error.
    Variant Pop();
    const TStackElement& Top() const { return m_elements.back(); }
    bool IsEmpty() const noexcept { return m_elements.empty(); }
    int Size() const noexcept { return int(m_elements.size()); }
    void Clear() { m_elements.clear(); }

private:
    std::vector<TStackElement> m_elements;
};

using TCompileStacks = std::array<TCompileStack, StackTypeCount>;

} // namespace velmora
