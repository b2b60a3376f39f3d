/*
 * Bounds-checked access to the deque of comment definitions. The const Items reuses the checking
 * one through const_cast, and Delete calls Items only for its check, so a bad index raises
 * EListError before anything is erased.
 */
#include "languages/SyntaxParserComments.h"

#include "host/rtl/Exceptions.h"

namespace velmora {

TSyntaxComment& TSyntaxComments::Items(int index)
{
    if (index < 0 || index >= Count()) {
        Raise<EListError>(QStringLiteral("List index out of bounds (%1)"), index);
    }
    return m_items[std::size_t(index)];
}

const TSyntaxComment& TSyntaxComments::Items(int index) const
{
    return const_cast<TSyntaxComments*>(this)->Items(index);
}

TSyntaxComment& TSyntaxComments::Add(const QString& open, const QString& close)
{
    return m_items.emplace_back(open, close);
}

void TSyntaxComments::Delete(int index)
{
    Items(index);  // raises for a bad index
    m_items.erase(m_items.begin() + index);
}

} // namespace velmora
