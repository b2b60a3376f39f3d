/*
 * Runs the syntax parser object. Grammar lines are loaded into the rule list and compiled into
 * m_grammar, and input lines are joined into the CR LF text that is parsed. Parse hands that text
 * and a fresh root node to the parse machine, and WalkTree traverses the resulting tree depth
 * first without recursion. Parse and Walk set m_parsing and m_walkDepth for their whole run and
 * restore them even when an exception leaves. CheckIdle and Clear read both flags to refuse
 * grammar changes and tree resets mid-run.
 */
#include "languages/SyntaxParser.h"

#include "host/rtl/Exceptions.h"
#include "languages/SyntaxParserGrammar.h"
#include "languages/SyntaxParserMatcher.h"

#include <algorithm>
#include <vector>

namespace velmora {

namespace {

// Lines as a string list reads them from a text: CR LF, LF and CR all end a
// line, and a line break at the very end does not start another line.
QStringList SplitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = text[i];
        // A CR or LF closes the current line, and a CR directly followed by LF also consumes the
        // LF. For "a\r\nb\n" the CR yields "a", i skips the LF and start becomes 3; the final LF
        // yields "b" and sets start to 5, the size, so no empty last line is added. "a\n\nb" gives
        // "a", "" and "b".
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n') {
                ++i;
            }
            start = i + 1;
        }
        ++i;
    }
    if (start < size) {
        lines.append(text.mid(start));
    }
    return lines;
}

// The 0-based offset of a 1-based position; unset positions give 0.
int OffsetOf(int position)
{
    return position > 0 ? position - 1 : 0;
}

} // namespace

TluSyntaxParser::TluSyntaxParser()
    : m_grammar(std::make_unique<CompiledGrammar>()), m_machine(std::make_unique<ParseMachine>(*this))
{
    m_comments.Add(QStringLiteral("{"), QStringLiteral("}"));
    m_root = m_arena.Allocate(this, 0, nullptr);
}

TluSyntaxParser::~TluSyntaxParser() = default;

void TluSyntaxParser::CheckIdle(const QString& action) const
{
    if (m_parsing) {
        Raise<EParserError>(QStringLiteral("Cannot %1 when parsing"), action);
    }
    if (m_walkDepth > 0) {
        Raise<EParserError>(QStringLiteral("Cannot %1 when walking the tree"), action);
    }
}

void TluSyntaxParser::SetGrammar(const QStringList& lines)
{
    // The matcher and the walk hold on to the compiled rules and their handlers.
    CheckIdle(QStringLiteral("change the grammar"));
    m_grammarLines = lines;
    // LoadRules clears the list and adds one rule per line, so handlers attached to the previous
    // rules are gone. Compiling afterwards uses the current shortcut setting and stores each
    // rule's rewritten body back into the rules.
    LoadRules(m_grammarLines, m_rules);
    *m_grammar = CompileRules(m_rules, m_matchShortcuts);
}

void TluSyntaxParser::SetMatchShortcuts(bool enabled)
{
    CheckIdle(QStringLiteral("change the grammar"));
    if (enabled != m_matchShortcuts) {
        m_matchShortcuts = enabled;
        *m_grammar = CompileRules(m_rules, m_matchShortcuts);  // keeps the rules and their handlers
    }
}

void TluSyntaxParser::SetGrammarText(const QString& text)
{
    SetGrammar(SplitLines(text));
}

void TluSyntaxParser::SetInput(const QStringList& lines)
{
    m_inputLines = lines;
    qsizetype size = 0;
    // Each line counts two extra characters for the CR LF written after it: lines "ab" and "" give
    // size 6 and the text "ab\r\n\r\n". An empty list gives an empty text.
    for (const QString& line : lines) {
        size += line.size() + 2;
    }
    // Copied line by line into text of the final size: scripts run to
    // tens of thousands of lines.
    QString text(size, Qt::Uninitialized);
    QChar* out = text.data();
    for (const QString& line : lines) {
        std::copy_n(line.constData(), line.size(), out);
        out += line.size();
        *out++ = u'\r';
        *out++ = u'\n';
    }
    m_inputText = std::move(text);
}

void TluSyntaxParser::SetInputText(const QString& text)
{
    SetInput(SplitLines(text));
}

QString TluSyntaxParser::CharClass(int index) const
{
    if (index < 0 || index > 9) {
        Raise<EListError>(QStringLiteral("List index out of bounds (%1)"), index);
    }
    return m_charClasses[index];
}

void TluSyntaxParser::SetCharClass(int index, const QString& characters)
{
    if (index < 0 || index > 9) {
        Raise<EListError>(QStringLiteral("List index out of bounds (%1)"), index);
    }
    m_charClasses[index] = characters;
}

void TluSyntaxParser::NoteTreeEdited()
{
    if (m_parsing) {
        m_arena.Pin();
        m_machine->NoteTreeEdited();
    }
}

void TluSyntaxParser::Clear()
{
    if (m_parsing) {
        throw EParserError(QStringLiteral("Cannot clear parser when parsing"));
    }
    if (m_walkDepth > 0) {
        throw EParserError(QStringLiteral("Cannot clear parser when walking the tree"));
    }
    m_arena.Reset();
    m_root = m_arena.Allocate(this, 0, nullptr);
    m_position = 0;
}

void TluSyntaxParser::Parse(TParseResult& result)
{
    // The result is reset before Clear, so when Clear raises the caller still sees a default
    // result.
    result = TParseResult{};
    Clear();
    m_root->m_ruleIndex = 0;
    m_root->m_startPos = 1;
    // Parsing a copy keeps node texts tied to this text even if SetInput replaces the input
    // afterwards.
    m_parsedText = m_inputText;
    m_parsing = true;

    // Its destructor runs both on return and when Run raises, so m_parsing is cleared either way
    // and the root's end is set from EndPosition. A match of 10 characters ends at 11, giving
    // EndPos 10; a result that Run never set keeps 0, giving -1.
    struct Finish {
        TluSyntaxParser& parser;
        TParseResult& result;
        ~Finish()
        {
            parser.m_parsing = false;
            parser.m_root->m_endPos = result.EndPosition - 1;
        }
    } finish{*this, result};

    m_machine->Run(*m_grammar, m_parsedText, m_root, result);
}

TParseResult TluSyntaxParser::Parse()
{
    TParseResult result;
    Parse(result);
    return result;
}

namespace {

// The handlers of WalkTree(): the rules' events, read as the walk reaches them.
struct RuleEvents {
    const TNoTerminals& rules;

    // Find is used for these tests, so a node whose index names no rule has no events and no
    // reversal. Enter and Exit index directly and are only called after the matching test
    // succeeded.
    bool HasEnter(int index) const
    {
        const TNoTerminal* rule = rules.Find(index);
        return rule && rule->OnEnter;
    }
    bool HasExit(int index) const
    {
        const TNoTerminal* rule = rules.Find(index);
        return rule && rule->OnExit;
    }
    bool Reverse(int index) const
    {
        const TNoTerminal* rule = rules.Find(index);
        return rule && rule->ReverseChildren;
    }
    void Enter(int index, TNoTerminalNode* node) const { rules.Items(index).OnEnter(node); }
    void Exit(int index, TNoTerminalNode* node) const { rules.Items(index).OnExit(node); }
};

// The handlers of WalkTree(TWalkHandlers): plain functions by rule index,
// with what a node of each rule needs worked out once.
class HandlerTable {
public:
    // Reads each rule's ReverseChildren once and notes which slots hold a function. A rule whose
    // index lies beyond the Enter or Exit vector, or whose slot is null, gets no flag: with three
    // rules and an Enter vector of size 2, rule 2 is never entered.
    HandlerTable(const TluSyntaxParser::TWalkHandlers& table, const TNoTerminals& rules)
        : m_context(table.Context), m_enter(table.Enter.data()), m_exit(table.Exit.data()),
          m_flags(std::size_t(rules.Count()), 0)
    {
        for (int index = 0; index < rules.Count(); ++index) {
            const std::size_t at = std::size_t(index);
            std::uint8_t flags = rules.Items(index).ReverseChildren ? Reversed : 0;
            if (at < table.Enter.size() && table.Enter[at]) {
                flags |= Entered;
            }
            if (at < table.Exit.size() && table.Exit[at]) {
                flags |= Exited;
            }
            m_flags[at] = flags;
        }
    }
    bool HasEnter(int index) const { return Flags(index) & Entered; }
    bool HasExit(int index) const { return Flags(index) & Exited; }
    bool Reverse(int index) const { return Flags(index) & Reversed; }
    void Enter(int index, TNoTerminalNode* node) const { m_enter[std::size_t(index)](m_context, node); }
    void Exit(int index, TNoTerminalNode* node) const { m_exit[std::size_t(index)](m_context, node); }

private:
    enum : std::uint8_t { Entered = 1, Exited = 2, Reversed = 4 };
    // Casting through unsigned turns a negative index into a huge one, so -1 fails the bound test
    // like an index past the last rule.
    std::uint8_t Flags(int index) const
    {
        // A node whose index names no rule has no handlers.
        return std::size_t(unsigned(index)) < m_flags.size() ? m_flags[std::size_t(index)] : 0;
    }

    void* m_context;
    const TluSyntaxParser::TWalkHandler* m_enter;
    const TluSyntaxParser::TWalkHandler* m_exit;
    std::vector<std::uint8_t> m_flags;
};

} // namespace

bool TluSyntaxParser::WalkTree()
{
    return Walk(RuleEvents{m_rules});
}

bool TluSyntaxParser::WalkTree(const TWalkHandlers& handlers)
{
    return Walk(HandlerTable(handlers, m_rules));
}

template <class Handlers>
bool TluSyntaxParser::Walk(const Handlers& handlers)
{
    struct Step {
        TNoTerminalNode* node;
        int next;  // the child to walk next
        bool reverse;
    };
    std::vector<Step> pending;
    pending.reserve(64);

    // Leave undoes the count on return and when a handler raises, so CheckIdle stops refusing once
    // the walk ends.
    ++m_walkDepth;
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{m_walkDepth};

    TNoTerminalNode* node = m_root;
    for (;;) {
        // Enter the node.
        m_skipChildren = false;
        if (handlers.HasEnter(node->m_ruleIndex)) {
            m_position = OffsetOf(node->m_startPos);
            handlers.Enter(node->m_ruleIndex, node);
        }
        const bool reverse = handlers.Reverse(node->m_ruleIndex);
        // The child count is read after OnEnter, so children that handler added are walked.
        // Skipping puts next just outside the range: -1 going backwards, count going forwards.
        const int count = node->m_nodes.Count();
        int next = reverse ? count - 1 : 0;
        if (m_skipChildren) {
            next = reverse ? -1 : count;
        }
        pending.push_back({node, next, reverse});

        // The next node to enter; the nodes whose children are done are left.
        for (;;) {
            Step& step = pending.back();
            const TNoTerminalNodes& children = step.node->m_nodes;
            TNoTerminalNode* child = nullptr;
            if (step.reverse) {
                // A handler may have removed children meanwhile.
                step.next = qMin(step.next, children.Count() - 1);
                if (step.next >= 0) {
                    child = children.Items(step.next--);
                }
            } else if (step.next < children.Count()) {
                child = children.Items(step.next++);
            }
            if (child) {
                node = child;
                break;
            }
            TNoTerminalNode* done = step.node;
            pending.pop_back();
            if (handlers.HasExit(done->m_ruleIndex)) {
                m_position = OffsetOf(done->m_endPos);
                handlers.Exit(done->m_ruleIndex, done);
            }
            if (pending.empty()) {
                return true;
            }
        }
    }
}

} // namespace velmora
