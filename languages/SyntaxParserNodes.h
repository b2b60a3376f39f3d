#pragma once
// The parse tree of the syntax parser: one node per matched rule reference,
// children in input order. Nodes live in an arena owned by the parser, so a
// parse that creates and discards many nodes while backtracking allocates
// nothing once the arena has grown; a node is valid until the next Parse or
// Clear of its parser.

#include <QString>
#include <QStringView>

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace velmora {

class TluSyntaxParser;
class TNoTerminalNode;
class NodeArena;
class ParseMachine;

// The children of one node. Indexed access is cheap when the indexes are
// visited in order (forwards or backwards): the last position is remembered.
class TNoTerminalNodes {
public:
    TNoTerminalNodes(const TNoTerminalNodes&) = delete;
    TNoTerminalNodes& operator=(const TNoTerminalNodes&) = delete;

    int Count() const { return m_count; }
    // Raises EListError "List index out of bounds (%d)" for a bad index.
    TNoTerminalNode* Items(int index) const;
    TNoTerminalNode* operator[](int index) const { return Items(index); }
    TNoTerminalNode* First() const { return m_first; }
    TNoTerminalNode* Last() const { return m_last; }

    // Appends a child for the rule; the child belongs to the owner's parser.
    TNoTerminalNode* Add(int ruleIndex);
    // Frees the child at the index; an index out of range is ignored.
    void Delete(int index);
    // The index of the first child of that rule, or -1.
    int IndexOfRule(int ruleIndex) const;
    // The first child of the rule of that name (without regard to case), or nullptr.
    TNoTerminalNode* FindNode(const QString& ruleName) const;

    TNoTerminalNode* Owner() const { return m_owner; }

private:
    friend class TNoTerminalNode;
    friend class NodeArena;
    friend class ParseMachine;

    TNoTerminalNodes() = default;
    // Links a fresh node as the last child (no notification, no checks).
    void Append(TNoTerminalNode* child);
    void Unlink(TNoTerminalNode* child);
    void ForgetCursor() const { m_cursorIndex = -1; m_cursor = nullptr; }
    TNoTerminalNode* Remember(int index, TNoTerminalNode* node) const
    {
        m_cursorIndex = index;
        m_cursor = node;
        return node;
    }
    TNoTerminalNode* Seek(int index) const;

    TNoTerminalNode* m_owner = nullptr;
    TNoTerminalNode* m_first = nullptr;
    TNoTerminalNode* m_last = nullptr;
    int m_count = 0;
    mutable int m_cursorIndex = -1;
    mutable TNoTerminalNode* m_cursor = nullptr;
};

class TNoTerminalNode {
public:
    TNoTerminalNode(const TNoTerminalNode&) = delete;
    TNoTerminalNode& operator=(const TNoTerminalNode&) = delete;

    int RuleIndex() const { return m_ruleIndex; }
    // 1-based input positions, inclusive; -1 until set. A node that matched
    // nothing has EndPos = StartPos - 1.
    int StartPos() const { return m_startPos; }
    int EndPos() const { return m_endPos; }
    void SetStartPos(int position) { m_startPos = position; }
    void SetEndPos(int position) { m_endPos = position; }

    TNoTerminalNodes& Nodes() { return m_nodes; }
    const TNoTerminalNodes& Nodes() const { return m_nodes; }
    TNoTerminalNode* Parent() const { return m_parent; }
    TluSyntaxParser* Parser() const { return m_parser; }
    // The position among the parent's children (0 for the root).
    int Index() const;
    // The sibling before and after the node, or nullptr.
    TNoTerminalNode* Previous() const { return m_prev; }
    TNoTerminalNode* Next() const { return m_next; }

    // The input from StartPos to EndPos of the text that was parsed.
    QString Text() const { return TextView().toString(); }
    QStringView TextView() const;
    // The name of the node's rule, empty when the index names no rule.
    QString RuleName() const;

private:
    friend class TNoTerminalNodes;
    friend class NodeArena;
    friend class ParseMachine;
    friend class TluSyntaxParser;

    TNoTerminalNode(TluSyntaxParser* parser, int ruleIndex, TNoTerminalNode* parent)
        : m_ruleIndex(ruleIndex), m_parent(parent), m_parser(parser)
    {
        m_nodes.m_owner = this;
    }

    int m_ruleIndex = 0;
    int m_startPos = -1;
    int m_endPos = -1;
    TNoTerminalNode* m_parent = nullptr;
    TNoTerminalNode* m_prev = nullptr;
    TNoTerminalNode* m_next = nullptr;
    TluSyntaxParser* m_parser = nullptr;
    TNoTerminalNodes m_nodes;
};

inline void TNoTerminalNodes::Append(TNoTerminalNode* child)
{
    child->m_prev = m_last;
    child->m_next = nullptr;
    if (m_last) {
        m_last->m_next = child;
    } else {
        m_first = child;
    }
    m_last = child;
    ++m_count;
}

inline TNoTerminalNode* TNoTerminalNodes::Items(int index) const
{
    // The usual walks, first to last or last to first, take one step.
    if (index == 0 && m_first) {
        return Remember(0, m_first);
    }
    if (index == 1 && !m_cursor && m_count > 1) {
        return Remember(1, m_first->m_next);
    }
    if (m_cursor && unsigned(index) < unsigned(m_count)) {
        if (index == m_cursorIndex + 1) {
            return Remember(index, m_cursor->m_next);
        }
        if (index == m_cursorIndex - 1) {
            return Remember(index, m_cursor->m_prev);
        }
    }
    return Seek(index);
}

static_assert(std::is_trivially_destructible_v<TNoTerminalNode>, "the node arena never destroys nodes");

// Stack-like storage for nodes. Backtracking frees the newest nodes, so a
// failed attempt gives its nodes back by moving the top down to a mark.
class NodeArena {
public:
    NodeArena() = default;
    NodeArena(const NodeArena&) = delete;
    NodeArena& operator=(const NodeArena&) = delete;
    ~NodeArena();

    TNoTerminalNode* Allocate(TluSyntaxParser* parser, int ruleIndex, TNoTerminalNode* parent)
    {
        if (m_top == m_capacity) {
            Grow();
        }
        // Nodes need no destruction: a slot is simply built again.
        void* slot = m_chunks[m_top >> ChunkShift] + (m_top & (ChunkSize - 1)) * sizeof(TNoTerminalNode);
        ++m_top;
        return new (slot) TNoTerminalNode(parser, ruleIndex, parent);
    }
    std::size_t Top() const { return m_top; }
    // Frees every node allocated after the mark, unless the tree was edited
    // from outside the matcher since (then the memory stays until Reset).
    void ReleaseTo(std::size_t mark)
    {
        if (mark >= m_floor) {
            m_top = mark;
        }
    }
    // Nodes allocated so far must survive any ReleaseTo.
    void Pin() { m_floor = m_top; }
    void Reset()
    {
        m_top = 0;
        m_floor = 0;
    }

private:
    static constexpr std::size_t ChunkShift = 12;
    static constexpr std::size_t ChunkSize = std::size_t(1) << ChunkShift;

    void Grow();

    std::vector<unsigned char*> m_chunks;  // raw storage for ChunkSize nodes each
    std::size_t m_capacity = 0;  // nodes in the chunks
    std::size_t m_top = 0;
    std::size_t m_floor = 0;
};

} // namespace velmora
