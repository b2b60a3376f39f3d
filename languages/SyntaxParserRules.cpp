/*
 * Keeps a grammar's rules in a vector, with a hash beside it from the case-folded name to the
 * index. Add fills both, IndexOf reads the hash, and Clear empties both together so that they
 * never disagree.
 */
#include "languages/SyntaxParserRules.h"

#include "host/rtl/Exceptions.h"

namespace velmora {

namespace {

QString NameKey(const QString& name)
{
    // Folding the case makes "Expr", "EXPR" and "expr" share one key.
    return name.toCaseFolded();
}

} // namespace

void TNoTerminals::RaiseIndexError(int index)
{
    Raise<EListError>(QStringLiteral("List index out of bounds (%1)"), index);
}

int TNoTerminals::IndexOf(const QString& name) const
{
    return m_indexByName.value(NameKey(name), -1);
}

void TNoTerminals::Clear()
{
    m_items.clear();
    m_count = 0;
    m_indexByName.clear();
}

TNoTerminal& TNoTerminals::Add(const QString& name, const QString& body, bool reverseChildren)
{
    // The new rule's index is the count before it is appended, so the indexes run 0, 1, 2, … in
    // the order of Add.
    const int index = Count();
    m_items.emplace_back(index, name, body, body, reverseChildren);
    m_count = int(m_items.size());
    // The first rule of a name wins a lookup.
    const QString key = NameKey(name);
    if (!m_indexByName.contains(key)) {
        m_indexByName.insert(key, index);
    }
    return m_items.back();
}

void TNoTerminals::SetCompiledBody(int index, const QString& compiledBody)
{
    Items(index).m_compiledBody = compiledBody;
}

} // namespace velmora
