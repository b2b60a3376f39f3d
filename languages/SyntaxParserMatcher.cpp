#include "languages/SyntaxParserMatcher.h"

#include "host/rtl/Exceptions.h"
#include "languages/SyntaxParser.h"

#include <bit>

namespace velmora {

namespace {

constexpr char16_t CR = u'\r';

// A sequence ending in this state matched.
bool IsMatch(std::uint8_t state)
{
    return state == msComplete || state == msMatched;
}
constexpr char16_t LF = u'\n';

bool IsLetter(char16_t folded)
{
    return (folded >= u'A' && folded <= u'Z') || folded == u'_';
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

QString FoldText(const QString& text)
{
    QString folded = text;
    for (QChar& c : folded) {
        c = QChar(FoldCase(c.unicode()));
    }
    return folded;
}

} // namespace

void ParseMachine::PrepareComments()
{
    m_comments.clear();
    m_commentStarts.fill(false);
    m_otherCommentStarts = false;
    const TSyntaxComments& comments = m_parser.Comments();
    for (int i = 0; i < comments.Count(); ++i) {
        const TSyntaxComment& comment = comments[i];
        if (comment.Open.isEmpty()) {
            continue;  // an empty opening text would start a comment everywhere
        }
        CommentDefinition definition{FoldText(comment.Open), FoldText(comment.Close), comment.PrecededBy};
        const char16_t first = definition.open[0].unicode();
        if (first < 256) {
            m_commentStarts[first] = true;
            if (first >= u'A' && first <= u'Z') {
                m_commentStarts[first + 32] = true;
            }
        } else {
            m_otherCommentStarts = true;
        }
        m_comments.push_back(std::move(definition));
    }
}

void ParseMachine::PrepareCharacterClasses()
{
    for (int k = 0; k < 10; ++k) {
        CharacterSet& set = m_classes[k];
        set.low.fill(0);
        set.all = m_parser.CharClass(k);
        for (QChar c : set.all) {
            const char16_t u = c.unicode();
            if (u < 256) {
                set.low[u >> 6] |= std::uint64_t(1) << (u & 63);
            }
        }
    }
}

bool ParseMachine::MatchesAt(const QString& folded, int position) const
{
    const int size = int(folded.size());
    if (position - 1 + size > m_length) {
        return false;
    }
    const char16_t* at = m_text + position - 1;
    for (int i = 0; i < size; ++i) {
        if (FoldCase(at[i]) != folded[i].unicode()) {
            return false;
        }
    }
    return true;
}

// Skips every comment that starts at the current position, one after the
// other, so that adjacent comments never stand in the way of the next element.
void ParseMachine::SkipCommentsAt()
{
    while (m_pos <= m_length) {
        const CommentDefinition* found = nullptr;
        const char16_t first = FoldCase(m_text[m_pos - 1]);
        for (const CommentDefinition& definition : m_comments) {
            // Most characters that may start a comment start none here: the
            // first character decides before the whole opening is compared.
            if (first == definition.open[0].unicode() && MatchesAt(definition.open, m_pos)
                && (definition.precededBy.isEmpty() || m_pos == 1
                    || definition.precededBy.contains(QChar(m_text[m_pos - 2])))) {
                found = &definition;
                break;
            }
        }
        if (!found) {
            return;
        }
        const int start = m_pos;
        int position = m_pos + int(found->open.size());
        const bool closed = !found->close.isEmpty();
        const char16_t closeFirst = closed ? found->close[0].unicode() : u'\0';
        while (position <= m_length
               && !(closed ? FoldCase(m_text[position - 1]) == closeFirst && MatchesAt(found->close, position)
                           : MatchesAt(found->close, position))) {
            ++position;
        }
        // A comment left open runs to the end of the input.
        position = position <= m_length ? position + int(found->close.size()) : m_length + 1;
        m_pos = position;
        if (m_parser.OnComment) {
            m_parser.m_commentResume = position;
            m_parser.OnComment(m_parser, start, position - 1);
            // Moving back before the comment's second character would skip
            // the same comment again and again.
            m_pos = qBound(start + 1, m_parser.m_commentResume, m_length + 1);
        }
    }
}

// Push, Mark and QuickFail run for nearly every element: keep them inline in Run.
[[gnu::always_inline]] inline ParseMachine::Frame* ParseMachine::Push(int sequence, TNoTerminalNode* node)
{
    if (m_top == m_frameCapacity) {
        m_frames.resize(m_frames.size() * 2 + 64);
        m_frameCapacity = m_frames.size();
    }
    // Only the sequence fields are set; the element fields are written by
    // each compound element before it reads them.
    Frame* frame = &m_frames[m_top++];
    const GrammarSequence& entry = m_grammar->sequences[sequence];
    frame->ip = m_grammar->elements.data() + entry.first;
    frame->end = frame->ip + entry.count;
    frame->node = node;
    frame->rule = entry.rule;
    SkipComments();
    return frame;
}

[[gnu::always_inline]] inline ParseMachine::ChildMark ParseMachine::Mark(TNoTerminalNode* node, bool addsNodes) const
{
    if (!addsNodes && !m_alwaysMark) {
        return {nullptr, -1, 0};
    }
    return {node->m_nodes.m_last, node->m_nodes.m_count, m_parser.m_arena.Top()};
}

[[gnu::always_inline]] inline void ParseMachine::Truncate(TNoTerminalNode* node, const ChildMark& mark)
{
    if (mark.count < 0) {
        return;
    }
    if (node->m_nodes.m_count == mark.count) {
        m_parser.m_arena.ReleaseTo(mark.arenaTop);  // no child to remove
        return;
    }
    TruncateTo(node, mark);
}

void ParseMachine::TruncateTo(TNoTerminalNode* node, const ChildMark& mark)
{
    TNoTerminalNodes& children = node->m_nodes;
    if (children.m_count != mark.count) {
        if (m_treeEdited) {
            // A handler changed the tree: the remembered last child may be
            // gone, so remove the newest children one by one.
            while (children.m_count > mark.count) {
                children.Unlink(children.m_last);
            }
        } else {
            children.m_last = mark.last;
            if (mark.last) {
                mark.last->m_next = nullptr;
            } else {
                children.m_first = nullptr;
            }
            children.m_count = mark.count;
            children.ForgetCursor();
        }
    }
    m_parser.m_arena.ReleaseTo(mark.arenaTop);
}

[[gnu::always_inline]] inline std::uint8_t ParseMachine::QuickFail(int sequence, int& endPos)
{
    const SequenceGuard& guard = m_grammar->guards[sequence];
    if (!guard.valid || (guard.viaRuleRef && !m_guardsThroughRules)) {
        return 0;
    }
    int position = m_pos;
    std::uint8_t state;
    for (;;) {
        if (position > m_length) {
            state = msIncomplete;
            break;
        }
        const char16_t c = m_text[position - 1];
        if (MayStartComment(c)) {
            return 0;
        }
        if (c < 33 && guard.leadingSpace) {
            ++position;
            continue;
        }
        if (guard.Admits(FoldCase(c))) {
            return 0;
        }
        state = msMismatch;
        break;
    }
    RecordFarthest(guard.rule, position, state);
    endPos = position;
    return state;
}

// As the repetition it replaces, `(set)`, one character per iteration.
[[gnu::always_inline]] inline std::uint8_t ParseMachine::MatchRepeatChars(const FoldedCharSet& set, int rule)
{
    SkipComments();
    if (m_pos > m_length) {
        return msIncomplete;
    }
    if (!set.Contains(FoldCase(m_text[m_pos - 1]))) {
        return msMismatch;
    }
    for (;;) {
        ++m_pos;
        SkipComments();
        RecordFarthest(rule, m_pos, m_pos > m_length ? msComplete : msMatched);
        const int iterationStart = m_pos;
        SkipComments();
        if (m_pos > m_length) {
            RecordFarthest(rule, m_pos, msIncomplete);
            m_pos = iterationStart;
            return 0;
        }
        if (!set.Contains(FoldCase(m_text[m_pos - 1]))) {
            RecordFarthest(rule, m_pos, msMismatch);
            m_pos = iterationStart;
            return 0;
        }
    }
}

// As the optional repetition it replaces, `[(set)]`: the guard of the
// optional part, then its sequence (which skips comments first); a failed
// attempt gives back what a comment handler added and leaves the position.
// Never fails.
[[gnu::always_inline]] inline std::uint8_t ParseMachine::MatchOptionalChars(const FoldedCharSet& set, int rule,
                                                                            TNoTerminalNode* node)
{
    if (m_pos > m_length) {
        RecordFarthest(rule, m_pos, msIncomplete);
        return 0;
    }
    const char16_t c = m_text[m_pos - 1];
    if (!MayStartComment(c) && !set.Contains(FoldCase(c))) {
        RecordFarthest(rule, m_pos, msMismatch);
        return 0;
    }
    const int start = m_pos;
    const ChildMark mark = Mark(node, false);
    SkipComments();
    std::uint8_t state = MatchRepeatChars(set, rule);
    if (state == 0) {
        RecordFarthest(rule, m_pos, m_pos > m_length ? msComplete : msMatched);
        return 0;
    }
    RecordFarthest(rule, m_pos, state);
    Truncate(node, mark);
    m_pos = start;
    return 0;
}

// One character-level element at the current position, for a sequence of
// `rule` building `node`: 0 when it matched (the position moved past it),
// else the state in which it failed.
[[gnu::always_inline]] inline std::uint8_t ParseMachine::MatchSimple(ElementKind kind, const GrammarElement& element,
                                                                     int rule, TNoTerminalNode* node)
{
    char16_t c = 0;
    bool lineBreak = false;
    switch (kind) {
    case ElementKind::Literal:
        if (m_pos > m_length) {
            return msIncomplete;
        }
        if (FoldCase(m_text[m_pos - 1]) != element.ch) {
            return msMismatch;
        }
        ++m_pos;
        SkipComments();
        return 0;

    case ElementKind::Space:
        while (m_pos <= m_length && m_text[m_pos - 1] < 33) {
            ++m_pos;
            SkipComments();
        }
        return 0;

    case ElementKind::SpaceLineBreak:
        if (m_pos > m_length) {
            return msIncomplete;
        }
        if (m_text[m_pos - 1] >= 33) {
            return msMismatch;
        }
        lineBreak = false;
        while (m_pos <= m_length && (c = m_text[m_pos - 1]) < 33) {
            lineBreak = lineBreak || c == CR || c == LF;
            ++m_pos;
            SkipComments();
        }
        if (!lineBreak) {
            return msMismatch;
        }
        return 0;

    case ElementKind::SpaceSameLine:
        if (m_pos > m_length) {
            return msIncomplete;
        }
        c = m_text[m_pos - 1];
        if (c >= 33 || c == CR || c == LF) {
            return msMismatch;
        }
        while (m_pos <= m_length && (c = m_text[m_pos - 1]) < 33) {
            if (c == CR || c == LF) {
                return msMismatch;
            }
            ++m_pos;
            SkipComments();
        }
        return 0;

    case ElementKind::WordEnd:
        if (m_pos > m_length) {
            return msIncomplete;
        }
        c = m_text[m_pos - 1];
        if (c < 33) {
            ++m_pos;
            SkipComments();
        } else if (c != u'(' && c != u';') {
            return msMismatch;
        }
        return 0;

    case ElementKind::Letter:
        if (m_pos > m_length) {
            return msIncomplete;
        }
        if (!IsLetter(FoldCase(m_text[m_pos - 1]))) {
            return msMismatch;
        }
        ++m_pos;
        SkipComments();
        return 0;

    case ElementKind::Digit:
        if (m_pos > m_length) {
            return msIncomplete;
        }
        if (!IsDigit(m_text[m_pos - 1])) {
            return msMismatch;
        }
        ++m_pos;
        SkipComments();
        return 0;

    case ElementKind::AnyChar:
        if (m_pos > m_length) {
            return msIncomplete;
        }
        ++m_pos;
        SkipComments();
        return 0;

    case ElementKind::QuotedString:
        // No comment skipping inside a literal nor right after it.
        if (m_pos > m_length) {
            return msIncomplete;
        }
        if (m_text[m_pos - 1] != m_quote) {
            return msMismatch;
        }
        ++m_pos;
        for (;;) {
            if (m_pos > m_length) {
                return msIncomplete;
            }
            c = m_text[m_pos - 1];
            ++m_pos;
            if (c == m_quote) {
                if (m_pos <= m_length && m_text[m_pos - 1] == m_quote) {
                    ++m_pos;  // a doubled quote stands for one
                    continue;
                }
                break;
            }
        }
        return 0;

    case ElementKind::CharClass:
        if (m_pos > m_length) {
            return msIncomplete;
        }
        if (!m_classes[element.arg].Contains(m_text[m_pos - 1])) {
            return msMismatch;
        }
        ++m_pos;
        return 0;

    case ElementKind::TestChar: {
        if (m_pos > m_length) {
            return msIncomplete;
        }
        const TNodeTestCharEvent& test = m_parser.NoTerminals()[rule].OnTestChar;
        if (!test || !test(node, m_pos)) {
            return msMismatch;
        }
        ++m_pos;
        return 0;
    }

    case ElementKind::CharSet:
        // As the choice it replaces: each alternative starts by skipping
        // comments, and the one that matches ends its sequence right
        // after the character.
        SkipComments();
        if (m_pos > m_length) {
            return msIncomplete;
        }
        if (!m_grammar->charSets[element.arg].Contains(FoldCase(m_text[m_pos - 1]))) {
            return msMismatch;
        }
        ++m_pos;
        SkipComments();
        RecordFarthest(rule, m_pos, m_pos > m_length ? msComplete : msMatched);
        return 0;

    case ElementKind::RepeatChars:
        return MatchRepeatChars(m_grammar->charSets[element.arg], rule);

    case ElementKind::OptionalChars:
        return MatchOptionalChars(m_grammar->charSets[element.arg], rule, node);
    default:
        break;
    }
    Q_UNREACHABLE();
    return msMismatch;
}

// Runs a sequence of character-level elements without a frame, as a frame
// would: comments skipped first, the farthest point recorded where it ends.
// Returns its state; `endPos` gets where it ended.
[[gnu::always_inline]] inline std::uint8_t ParseMachine::RunLeaf(int sequence, TNoTerminalNode* node, int& endPos)
{
    const GrammarSequence& entry = m_grammar->sequences[sequence];
    SkipComments();
    const GrammarElement* element = m_grammar->elements.data() + entry.first;
    const GrammarElement* const end = element + entry.count;
    std::uint8_t state = 0;
    for (; element != end; ++element) {
        if ((state = MatchSimple(element->kind, *element, entry.rule, node))) {
            break;
        }
    }
    if (!state) {
        state = m_pos > m_length ? msComplete : msMatched;
    }
    endPos = m_pos;
    RecordFarthest(entry.rule, endPos, state);
    return state;
}

void ParseMachine::RaiseTooDeep() const
{
    Raise<EParserError>(QStringLiteral("Input nested too deeply: more than %1 nested rules at position %2"),
                        m_maxRuleDepth, m_pos);
}

void ParseMachine::RaiseTooComplex() const
{
    Raise<EParserError>(QStringLiteral("Input too complex to parse: more than %1 rule attempts at position %2"),
                        m_maxRuleSteps, m_pos);
}

void ParseMachine::Run(const CompiledGrammar& grammar, const QString& text, TNoTerminalNode* root, TParseResult& result)
{
    m_grammar = &grammar;
    m_text = reinterpret_cast<const char16_t*>(text.constData());
    m_length = int(text.size());
    m_pos = 1;
    m_farthestRule = result.FarthestRule;
    m_farthestPosition = result.FarthestPosition;
    m_farthestState = result.FarthestState;
    m_ruleDepth = 0;
    m_maxRuleDepth = m_parser.MaxNestingDepth();
    m_ruleSteps = 0;
    m_maxRuleSteps = RuleStepsBase + RuleStepsPerCharacter * std::int64_t(m_length);
    m_treeEdited = false;
    m_alwaysMark = bool(m_parser.OnComment);
    // A rule reference creates a node even when it fails at once; a node
    // handler must see it, so guards that skip rule references are off then.
    m_guardsThroughRules = !m_parser.OnNewNode;
    m_quote = m_parser.QuoteChar().unicode();
    m_top = 0;
    PrepareComments();
    PrepareCharacterClasses();

    // The farthest point is reported even when a handler raises.
    struct FarthestWriter {
        ParseMachine& machine;
        TParseResult& result;
        ~FarthestWriter()
        {
            result.FarthestRule = machine.m_farthestRule;
            result.FarthestPosition = machine.m_farthestPosition;
            result.FarthestState = machine.m_farthestState;
        }
    } writer{*this, result};

    const TNoTerminals& rules = m_parser.NoTerminals();
    Frame* f = nullptr;
    const GrammarElement* e = nullptr;
    std::uint8_t state = 0;
    int endPos = 0;
    bool success = false;
    int sequence = 0;
    char16_t c = 0;
    bool consumed = false;
    bool admitted = false;  // a direct alternative's guard was checked by the choice's table
    TNoTerminalNode* node = nullptr;

    if (grammar.ruleSequences.empty()) {
        // No rules: the start body is empty.
        if (m_frames.empty()) {
            m_frames.resize(64);
            m_frameCapacity = m_frames.size();
        }
        f = &m_frames[m_top++];
        *f = Frame{};
        f->node = root;
        SkipComments();
    } else {
        f = Push(grammar.ruleSequences[0], root);
    }

run:
    while (f->ip != f->end) {
        e = f->ip;
        switch (e->kind) {
        case ElementKind::Literal:
            if ((state = MatchSimple(ElementKind::Literal, *e, f->rule, f->node))) {
                goto fail;
            }
            ++f->ip;
            continue;

        case ElementKind::Space:
            if ((state = MatchSimple(ElementKind::Space, *e, f->rule, f->node))) {
                goto fail;
            }
            ++f->ip;
            continue;

        case ElementKind::SpaceLineBreak:
            if ((state = MatchSimple(ElementKind::SpaceLineBreak, *e, f->rule, f->node))) {
                goto fail;
            }
            ++f->ip;
            continue;

        case ElementKind::SpaceSameLine:
            if ((state = MatchSimple(ElementKind::SpaceSameLine, *e, f->rule, f->node))) {
                goto fail;
            }
            ++f->ip;
            continue;

        case ElementKind::WordEnd:
            if ((state = MatchSimple(ElementKind::WordEnd, *e, f->rule, f->node))) {
                goto fail;
            }
            ++f->ip;
            continue;

        case ElementKind::Letter:
            if ((state = MatchSimple(ElementKind::Letter, *e, f->rule, f->node))) {
                goto fail;
            }
            ++f->ip;
            continue;

        case ElementKind::Digit:
            if ((state = MatchSimple(ElementKind::Digit, *e, f->rule, f->node))) {
                goto fail;
            }
            ++f->ip;
            continue;

        case ElementKind::AnyChar:
            if ((state = MatchSimple(ElementKind::AnyChar, *e, f->rule, f->node))) {
                goto fail;
            }
            ++f->ip;
            continue;

        case ElementKind::QuotedString:
            if ((state = MatchSimple(ElementKind::QuotedString, *e, f->rule, f->node))) {
                goto fail;
            }
            ++f->ip;
            continue;

        case ElementKind::CharClass:
            if ((state = MatchSimple(ElementKind::CharClass, *e, f->rule, f->node))) {
                goto fail;
            }
            ++f->ip;
            continue;

        case ElementKind::TestChar:
            if ((state = MatchSimple(ElementKind::TestChar, *e, f->rule, f->node))) {
                goto fail;
            }
            ++f->ip;
            continue;

        case ElementKind::CharSet:
            if ((state = MatchSimple(ElementKind::CharSet, *e, f->rule, f->node))) {
                goto fail;
            }
            ++f->ip;
            continue;

        case ElementKind::RepeatChars:
            if ((state = MatchSimple(ElementKind::RepeatChars, *e, f->rule, f->node))) {
                goto fail;
            }
            ++f->ip;
            continue;

        case ElementKind::OptionalChars:
            if ((state = MatchSimple(ElementKind::OptionalChars, *e, f->rule, f->node))) {
                goto fail;
            }
            ++f->ip;
            continue;

        case ElementKind::Optional:
            f->elementStart = m_pos;
            f->mark = Mark(f->node, e->addsNodes);
            if ((state = QuickFail(e->arg, endPos))) {
                success = false;
                goto optional_done;
            }
            if (grammar.sequences[e->arg].leaf) {
                state = RunLeaf(e->arg, f->node, endPos);
                success = IsMatch(state);
                goto optional_done;
            }
            f = Push(e->arg, f->node);
            continue;

        case ElementKind::Group:
            if ((state = QuickFail(e->arg, endPos))) {
                success = false;
                goto group_done;
            }
            if (grammar.sequences[e->arg].leaf) {
                state = RunLeaf(e->arg, f->node, endPos);
                success = IsMatch(state);
                goto group_done;
            }
            f = Push(e->arg, f->node);
            continue;

        case ElementKind::Repeat:
            f->elementStart = m_pos;
            f->index = 0;
            goto repeat_iteration;

        case ElementKind::Choice:
            f->elementStart = m_pos;
            f->mark = Mark(f->node, e->addsNodes);
            f->index = 0;
            goto choice_alternative;

        case ElementKind::RuleRef:
            goto rule_reference;

        case ElementKind::GrammarError:
            throw EParserError(grammar.errors[e->arg]);

        default:
            __builtin_unreachable();  // every kind is handled above
        }
    }
    // The sequence is exhausted: it matched.
    state = m_pos > m_length ? msComplete : msMatched;

fail:
    // The sequence of frame f ends in `state` at the current position.
    endPos = m_pos;
    RecordFarthest(f->rule, endPos, state);
    if (--m_top == 0) {
        result.State = state;
        result.EndPosition = endPos;
        return;
    }
    f = &m_frames[m_top - 1];
    e = f->ip;

    // The compound element e of frame f gets the outcome of its inner
    // sequence; an element that did not run the sequence in a frame (a guard
    // failed, or it ran without one) jumps to its case with `success` set.
    success = IsMatch(state);
    switch (e->kind) {
    case ElementKind::Optional:
    optional_done:
        if (success) {
            m_pos = endPos;
        } else {
            Truncate(f->node, f->mark);
            m_pos = f->elementStart;
        }
        ++f->ip;
        goto run;

    case ElementKind::Group:
    group_done:
        m_pos = endPos;
        if (!success) {
            goto fail;
        }
        ++f->ip;
        goto run;

    case ElementKind::Repeat:
    repeat_done:
        if (success) {
            // An iteration that consumed nothing would repeat forever.
            consumed = endPos != f->iterationStart;
            m_pos = endPos;
            ++f->index;
            if (consumed) {
                goto repeat_iteration;
            }
            ++f->ip;
            goto run;
        }
        if (f->index == 0) {
            m_pos = endPos;
            goto fail;
        }
        Truncate(f->node, f->mark);
        m_pos = f->iterationStart;
        ++f->ip;
        goto run;

    case ElementKind::Choice:
        if (f->direct) {
            goto rule_done;  // the body of a rule referenced as the alternative
        }
    choice_done:
        if (success) {
            m_pos = endPos;
            ++f->ip;
            goto run;
        }
        Truncate(f->node, f->mark);
        if (f->index == 0) {
            f->failState = state;
            f->failPosition = endPos;
        } else if (state != f->failState || state == msMismatch) {
            f->failState = msMismatch;
            if (endPos != f->failPosition) {
                f->failPosition = f->elementStart;
            }
        }
        if (++f->index < e->count) {
            m_pos = f->elementStart;
            goto choice_alternative;
        }
        state = f->failState;
        m_pos = f->failPosition;
        goto fail;

    case ElementKind::RuleRef:
    rule_done:
        node = f->refNode;
        if (node) {
            --m_ruleDepth;
            node->m_endPos = endPos - 1;
            if (success) {
                const TNodeValidateEvent& validate = rules[f->refRule].OnValidate;
                if (validate && !validate(node)) {
                    success = false;
                    state = msMismatch;
                }
            }
        }
        m_pos = endPos;
        if (e->kind == ElementKind::Choice) {
            // The alternative's sequence ends with the reference, as its
            // own frame would end it.
            if (success) {
                state = m_pos > m_length ? msComplete : msMatched;
            } else {
                Truncate(f->node, f->refMark);
            }
            RecordFarthest(f->alternativeRule, m_pos, state);
            endPos = m_pos;
            goto choice_done;
        }
        if (success) {
            ++f->ip;
            goto run;
        }
        Truncate(f->node, f->refMark);
        goto fail;

    default:
        __builtin_unreachable();  // only compound elements wait for an inner sequence
    }

repeat_iteration:
    f->iterationStart = m_pos;
    f->mark = Mark(f->node, e->addsNodes);
    if ((state = QuickFail(e->arg, endPos))) {
        success = false;
        goto repeat_done;
    }
    if (grammar.sequences[e->arg].leaf) {
        state = RunLeaf(e->arg, f->node, endPos);
        success = IsMatch(state);
        goto repeat_done;
    }
    f = Push(e->arg, f->node);
    goto run;

choice_alternative:
    // f->index is the next alternative to try, at the group's start.
    if (e->dispatch >= 0 && m_pos <= m_length && !MayStartComment(c = m_text[m_pos - 1])) {
        const ChoiceDispatch& dispatch = grammar.dispatches[e->dispatch];
        const char16_t folded = FoldCase(c);
        const int entry = folded < ChoiceDispatch::OtherChars ? folded : ChoiceDispatch::OtherChars;
        int next;
        if (f->index == 0) {
            next = m_guardsThroughRules ? dispatch.first[entry] : dispatch.firstWithoutRules[entry];
        } else {
            std::uint64_t skip = dispatch.rejects[entry];
            if (!m_guardsThroughRules) {
                skip &= ~dispatch.viaRuleRef;
            }
            const std::uint64_t untried = ~std::uint64_t(0) << f->index;  // index < count <= 64
            const std::uint64_t runnable = untried & ~skip;
            next = runnable ? qMin(int(std::countr_zero(runnable)), int(e->count)) : int(e->count);
        }
        if (next > f->index) {
            // The alternatives passed over fail here with a mismatch; the
            // first of them records the farthest point as its run would.
            RecordFarthest(f->index == 0 ? dispatch.firstRule
                                         : grammar.guards[grammar.alternatives[e->arg + f->index]].rule,
                           m_pos, msMismatch);
            f->failState = msMismatch;
            f->failPosition = f->elementStart;
            f->index = next;
            if (next == e->count) {
                state = f->failState;
                m_pos = f->failPosition;
                goto fail;
            }
        }
        sequence = grammar.alternatives[e->arg + f->index];
        if (!((dispatch.leadingSpace >> f->index) & 1)) {
            // The table has checked the alternative's guard here, where no
            // comment starts: a rule it references passes its guard too.
            admitted = true;
            goto run_alternative;
        }
    } else {
        sequence = grammar.alternatives[e->arg + f->index];
    }
    if ((state = QuickFail(sequence, endPos))) {
        success = false;
        goto choice_done;
    }
    admitted = false;
run_alternative:
    if (grammar.sequences[sequence].leaf) {
        f->direct = false;
        state = RunLeaf(sequence, f->node, endPos);
        success = IsMatch(state);
        goto choice_done;
    }
    if (grammar.sequences[sequence].singleRule >= 0) {
        // An alternative that is one rule reference runs in the choice's
        // frame: the comments its own frame would skip first, then the reference.
        SkipComments();
        f->direct = true;
        f->refRule = grammar.sequences[sequence].singleRule;
        f->alternativeRule = grammar.sequences[sequence].rule;
        goto reference_rule;
    }
    f->direct = false;
    f = Push(sequence, f->node);
    goto run;

rule_reference:
    f->refRule = e->arg;
    admitted = false;
reference_rule:
    // The reference of frame f to rule f->refRule: its own element, or the
    // alternative of the choice it runs in the choice's frame.
    // Checked before any shortcut so that the limit does not depend on guards.
    if (m_ruleDepth >= m_maxRuleDepth) {
        RaiseTooDeep();
    }
    if (++m_ruleSteps > m_maxRuleSteps) {
        RaiseTooComplex();
    }
    f->refMark = Mark(f->node, true);
    sequence = grammar.ruleSequences[f->refRule];
    if (m_guardsThroughRules && !admitted && (state = QuickFail(sequence, endPos))) {
        f->refNode = nullptr;
        success = false;
        goto rule_done;
    }
    node = m_parser.m_arena.Allocate(&m_parser, f->refRule, f->node);
    f->node->m_nodes.Append(node);
    node->m_startPos = m_pos;
    f->refNode = node;
    if (m_parser.OnNewNode) {
        m_parser.OnNewNode(m_parser, node);
    }
    ++m_ruleDepth;
    if (grammar.sequences[sequence].leaf) {
        state = RunLeaf(sequence, node, endPos);
        success = IsMatch(state);
        goto rule_done;
    }
    if (grammar.sequences[sequence].optionalsOnly) {
        // A body of optional parts that all fail at once matches nothing:
        // the outcome of running it, without a frame.
        const GrammarSequence& body = grammar.sequences[sequence];
        SkipComments();
        const GrammarElement* part = grammar.elements.data() + body.first;
        const GrammarElement* const partsEnd = part + body.count;
        while (part != partsEnd && QuickFail(part->arg, endPos)) {
            ++part;
        }
        if (part == partsEnd) {
            endPos = m_pos;
            state = m_pos > m_length ? msComplete : msMatched;
            RecordFarthest(body.rule, endPos, state);
            success = true;
            goto rule_done;
        }
        f = Push(sequence, node);
        f->ip = part;  // the parts passed over failed as they would have run
        goto run;
    }
    f = Push(sequence, node);
    goto run;
}

} // namespace velmora
