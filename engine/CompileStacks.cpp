/*
 * Gives the compile stacks' type names and their push and pop; each pushed element records its
 * depth above the nearest Null marker.
 */
#include "engine/CompileStacks.h"

namespace velmora {

QString StackTypeName(TStackType type)
{
    switch (type) {
    case stPendingOperators:
        return QStringLiteral("stPendingOperators");
    case stIdentifierList:
        return QStringLiteral("stIdentifierList");
    case stContext:
        return QStringLiteral("stContext");
    case stTempVariables:
        return QStringLiteral("stTempVariables");
    }
    // Values outside the enum give an empty name.
    return QString();
}

void TCompileStack::Push(const Variant& value)
{
    TStackElement element;
    element.Value = value;
    // A Null starts a new group at depth -1, and the next value gets -1 + 1 = 0. Pushing Null, a,
    // b gives the depths -1, 0, 1.
    if (value.IsNull())
        element.Depth = -1;
    else
        element.Depth = m_elements.empty() ? 0 : m_elements.back().Depth + 1;
    m_elements.push_back(std::move(element));
}

Variant TCompileStack::Pop()
{
    // Pop moves the value out of the top element before the element is removed.
    Variant value = std::move(m_elements.back().Value);
    m_elements.pop_back();
    return value;
}

} // namespace velmora
