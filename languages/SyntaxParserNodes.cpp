/*
 * Keeps each node's children in a doubly linked list with first, last, a count and a cursor that
 * remembers the last index looked up. Nodes come from the parser's node arena, which hands out
 * aligned raw chunks. Add and Delete both tell the parser that the tree was edited. A node's text
 * is read from the parser's parsed text using 1-based inclusive start and end positions.
 */
#include "languages/SyntaxParserNodes.h"

#include "host/rtl/Exceptions.h"
#include "languages/SyntaxParser.h"

#include <cstdlib>

namespace velmora {

// ---------------------------------------------------------------- nodes list

void TNoTerminalNodes::Unlink(TNoTerminalNode* child)
{
    if (child->m_prev) {
        child->m_prev->m_next = child->m_next;
    } else {
        m_first = child->m_next;
    }
    if (child->m_next) {
        child->m_next->m_prev = child->m_prev;
    } else {
        m_last = child->m_prev;
    }
    child->m_prev = nullptr;
    child->m_next = nullptr;
    child->m_parent = nullptr;
    --m_count;
    // Unlinking shifts the indices of later children, so the cursor Seek cached may no longer
    // match its index.
    ForgetCursor();
}

TNoTerminalNode* TNoTerminalNodes::Seek(int index) const
{
    if (index < 0 || index >= m_count) {
        Raise<EListError>(QStringLiteral("List index out of bounds (%1)"), index);
    }
    // Walk from whichever known place is nearest: an end or the last position asked for.
    int at = 0;
    TNoTerminalNode* node = m_first;
    // Starts from the nearer end. For count 10 and index 7, 10-1-7=2 is less than 7, so the walk
    // starts at the last node (index 9) and steps back twice.
    if (m_count - 1 - index < index) {
        at = m_count - 1;
        node = m_last;
    }
    // The cursor is used only when it is strictly closer than the chosen end.
    if (m_cursor && std::abs(m_cursorIndex - index) < std::abs(at - index)) {
        at = m_cursorIndex;
        node = m_cursor;
    }
    while (at < index) {
        node = node->m_next;
        ++at;
    }
    while (at > index) {
        node = node->m_prev;
        --at;
    }
    // Seek is const yet updates the cursor, so repeated or nearby lookups walk only a few steps.
    m_cursorIndex = index;
    m_cursor = node;
    return node;
}

TNoTerminalNode* TNoTerminalNodes::Add(int ruleIndex)
{
    TluSyntaxParser* parser = m_owner->m_parser;
    TNoTerminalNode* node = parser->NodeStore().Allocate(parser, ruleIndex, m_owner);
    Append(node);
    parser->NoteTreeEdited();
    return node;
}

void TNoTerminalNodes::Delete(int index)
{
    if (index < 0 || index >= m_count) {
        // Unlike Seek, an out-of-range index is silently ignored here instead of raising.
        return;
    }
    TluSyntaxParser* parser = m_owner->m_parser;
    // The node is only detached from the list; nothing here releases its storage.
    Unlink(Items(index));
    parser->NoteTreeEdited();
}

int TNoTerminalNodes::IndexOfRule(int ruleIndex) const
{
    int index = 0;
    for (TNoTerminalNode* node = m_first; node; node = node->m_next, ++index) {
        if (node->m_ruleIndex == ruleIndex) {
            return index;
        }
    }
    return -1;
}

TNoTerminalNode* TNoTerminalNodes::FindNode(const QString& ruleName) const
{
    const int ruleIndex = m_owner->m_parser->NoTerminals().IndexOf(ruleName);
    // An unknown rule name returns null without walking the children.
    if (ruleIndex < 0) {
        return nullptr;
    }
    for (TNoTerminalNode* node = m_first; node; node = node->m_next) {
        if (node->m_ruleIndex == ruleIndex) {
            return node;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------- node

int TNoTerminalNode::Index() const
{
    int index = 0;
    // Counts predecessors, so the cost grows with the position and the cursor is not used.
    for (const TNoTerminalNode* node = m_prev; node; node = node->m_prev) {
        ++index;
    }
    return index;
}

QStringView TNoTerminalNode::TextView() const
{
    const QString& text = m_parser->ParsedText();
    // Clamps to the text. Start 3 and end 5 give mid(2, 3), the third to fifth characters; an end
    // before the start yields an empty view.
    const qsizetype first = qMax(1, m_startPos);
    const qsizetype last = qMin<qsizetype>(text.size(), m_endPos);
    if (last < first) {
        return {};
    }
    return QStringView(text).mid(first - 1, last - first + 1);
}

QString TNoTerminalNode::RuleName() const
{
    const TNoTerminals& rules = m_parser->NoTerminals();
    // A rule index outside the rule list yields an empty name.
    if (m_ruleIndex < 0 || m_ruleIndex >= rules.Count()) {
        return {};
    }
    return rules[m_ruleIndex].Name();
}

// ---------------------------------------------------------------- arena

NodeArena::~NodeArena()
{
    for (unsigned char* chunk : m_chunks) {
        ::operator delete(chunk, std::align_val_t(alignof(TNoTerminalNode)));
    }
}

void NodeArena::Grow()
{
    m_chunks.reserve(m_chunks.size() + 1);  // so that the new chunk is never lost
    m_chunks.push_back(static_cast<unsigned char*>(
        ::operator new(ChunkSize * sizeof(TNoTerminalNode), std::align_val_t(alignof(TNoTerminalNode)))));
    // Capacity counts node slots, not bytes.
    m_capacity += ChunkSize;
}

} // namespace velmora
