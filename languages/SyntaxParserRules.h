#pragma once
// The rules of a loaded grammar: one TNoTerminal per grammar line, addressed
// by index (the line number from 0). A language attaches its handlers to the
// rules by index after loading its grammar.

#include <QHash>
#include <QString>

#include <cstddef>
#include <functional>
#include <vector>

namespace velmora {

class TNoTerminalNode;

// Tree-walk handler: called with the node whose rule it belongs to.
using TNodeEvent = std::function<void(TNoTerminalNode* node)>;
// Called during parsing after the rule matched; false rejects the match.
using TNodeValidateEvent = std::function<bool(TNoTerminalNode* node)>;
// Decides whether the character at the 1-based position is accepted by `&`.
using TNodeTestCharEvent = std::function<bool(TNoTerminalNode* node, int position)>;

class TNoTerminal {
public:
    TNoTerminal(int index, QString name, QString body, QString compiledBody, bool reverseChildren)
        : ReverseChildren(reverseChildren), m_index(index), m_name(std::move(name)), m_body(std::move(body)),
          m_compiledBody(std::move(compiledBody))
    {
    }

    int Index() const { return m_index; }
    // The name without angle brackets, as written in the grammar.
    const QString& Name() const { return m_name; }
    // The body as written after the first ':' of the line.
    const QString& Body() const { return m_body; }
    // The body with every rule reference rewritten as <index> (-1 for an unknown name).
    const QString& CompiledBody() const { return m_compiledBody; }

    // Children are walked last to first (flag R).
    bool ReverseChildren = false;
    TNodeEvent OnEnter;
    TNodeEvent OnExit;
    TNodeValidateEvent OnValidate;
    TNodeTestCharEvent OnTestChar;

private:
    friend class TNoTerminals;

    int m_index;
    QString m_name;
    QString m_body;
    QString m_compiledBody;
};

class TNoTerminals {
public:
    int Count() const { return m_count; }
    // The index must be in range (0 .. Count() - 1); raises EListError otherwise.
    TNoTerminal& Items(int index)
    {
        if (unsigned(index) >= unsigned(m_count)) {
            RaiseIndexError(index);
        }
        return m_items[std::size_t(index)];
    }
    const TNoTerminal& Items(int index) const { return const_cast<TNoTerminals*>(this)->Items(index); }
    // The rule at the index, or nullptr when the index is out of range.
    const TNoTerminal* Find(int index) const
    {
        return unsigned(index) < unsigned(m_count) ? &m_items[std::size_t(index)] : nullptr;
    }
    TNoTerminal& operator[](int index) { return Items(index); }
    const TNoTerminal& operator[](int index) const { return Items(index); }
    // The index of the first rule of that name, without regard to case; -1 when none.
    int IndexOf(const QString& name) const;

    void Clear();
    TNoTerminal& Add(const QString& name, const QString& body, bool reverseChildren);
    void SetCompiledBody(int index, const QString& compiledBody);

private:
    [[noreturn]] static void RaiseIndexError(int index);

    std::vector<TNoTerminal> m_items;
    int m_count = 0;  // m_items.size(), kept to spare a division per look-up
    QHash<QString, int> m_indexByName;
};

} // namespace velmora
