/*
 * Compiles grammar lines into the flat tables of CompiledGrammar. Each rule body first has its
 * `<name>` references rewritten to indexes. BodyCompiler then turns it into a sequence of
 * elements, compiling each bracket into a nested sequence and recording faults as GrammarError
 * elements that carry a message instead of raising. With shortcuts on, single-character choices
 * and loops are fused into set tests, every sequence gets a guard of the characters it can start
 * with, and choices get dispatch tables. Fusing runs before guards and guards before dispatch,
 * since each reads what the previous one produced.
 */
#include "languages/SyntaxParserGrammar.h"

#include "languages/SyntaxParserRules.h"

#include <algorithm>
#include <bit>

namespace velmora {

namespace {

// Brackets nested deeper than this in one grammar line are refused, so that
// compiling a hostile grammar cannot exhaust the native stack.
constexpr int MaxBracketNesting = 200;

const QString LiteralNotTerminated = QStringLiteral("Incorrect grammar. Literal string not terminated on '%1'");
const QString SubexpressionNotTerminated = QStringLiteral("Incorrect grammar. Subexpression not terminated on '%1'");
const QString SubexpressionEmpty = QStringLiteral("Incorrect grammar. Subexpression is empty on '%1'");
const QString SubexpressionTooDeep = QStringLiteral("Incorrect grammar. Subexpression nested too deeply on '%1'");
const QString UndefinedRule = QStringLiteral("Incorrect grammar. Undefined rule '%1' referenced on '%2'");

// The position of the bracket that closes the one at `open`, counting only
// brackets of the same kind and ignoring text between double quotes; -1 when
// the range ends first.
int FindClosingBracket(const QString& text, int open, int end, QChar opening, QChar closing)
{
    // Depth starts at 0 and the bracket at `open` raises it to 1. In "(a(b))" with open 0, the
    // inner pair returns depth to 1 and the final ')' at 5 brings it to 0, so 5 is returned.
    // Brackets of another kind, or any inside double quotes, are ignored.
    int depth = 0;
    bool quoted = false;
    for (int i = open; i < end; ++i) {
        const QChar c = text[i];
        if (c == u'"') {
            quoted = !quoted;
        } else if (!quoted) {
            if (c == opening) {
                ++depth;
            } else if (c == closing && --depth == 0) {
                return i;
            }
        }
    }
    return -1;
}

class BodyCompiler {
public:
    BodyCompiler(CompiledGrammar& grammar, const TNoTerminals& rules, int rule, const QString& text,
                 const std::vector<UnknownReference>& unknownNames)
        : m_grammar(grammar), m_rules(rules), m_rule(rule), m_text(text), m_unknownNames(unknownNames)
    {
    }

    // Compiles text[from, to) into a new sequence and returns its index.
    int Compile(int from, int to, bool literal, int depth)
    {
        // The sequence's slot is taken before its body is compiled, so a nested sequence always
        // gets a higher index than the one holding it, which MarkNodeCreators and ComputeGuards
        // depend on.
        const int sequence = int(m_grammar.sequences.size());
        m_grammar.sequences.push_back({0, 0, m_rule});
        // Elements are gathered locally and appended at the end, so an inner sequence's elements
        // are stored before those of the sequence holding it, the order FuseCharacterTests relies
        // on.
        std::vector<GrammarElement> out;
        // Past the nesting limit the whole sequence becomes a single error element and its text is
        // not looked at.
        if (depth > MaxBracketNesting) {
            out.push_back(Error(SubexpressionTooDeep));
        } else if (literal) {
            // Text from double quotes is matched character by character: every character, brackets
            // and markers included, becomes a folded literal.
            for (int i = from; i < to; ++i) {
                out.push_back({ElementKind::Literal, FoldCase(m_text[i].unicode()), 0, 0});
            }
        } else {
            CompileElements(from, to, depth, out);
        }
        GrammarSequence& entry = m_grammar.sequences[sequence];
        entry.first = int(m_grammar.elements.size());
        entry.count = int(out.size());
        m_grammar.elements.insert(m_grammar.elements.end(), out.begin(), out.end());
        return sequence;
    }

private:
    void CompileElements(int from, int to, int depth, std::vector<GrammarElement>& out)
    {
        int i = from;
        while (i < to) {
            const char16_t c = m_text[i].unicode();
            // next is NUL at the end of the range, so a trailing ' ' or '&' takes its plain
            // meaning.
            const char16_t next = i + 1 < to ? m_text[i + 1].unicode() : u'\0';
            switch (c) {
            case u' ':
                // A blank followed by '\' or '^' is one element covering both characters.
                if (next == u'\\') {
                    out.push_back(Simple(ElementKind::SpaceLineBreak));
                    i += 2;
                } else if (next == u'^') {
                    out.push_back(Simple(ElementKind::SpaceSameLine));
                    i += 2;
                } else {
                    out.push_back(Simple(ElementKind::Space));
                    ++i;
                }
                break;
            case u'~':
                out.push_back(Simple(ElementKind::WordEnd));
                ++i;
                break;
            case u'@':
                out.push_back(Simple(ElementKind::Letter));
                ++i;
                break;
            case u'#':
                out.push_back(Simple(ElementKind::Digit));
                ++i;
                break;
            case u'$':
                out.push_back(Simple(ElementKind::QuotedString));
                ++i;
                break;
            case u'%':
                out.push_back(Simple(ElementKind::AnyChar));
                ++i;
                break;
            case u'&':
                // '&' followed by a digit selects one of the ten character classes; alone it is a
                // TestChar element.
                if (next >= u'0' && next <= u'9') {
                    out.push_back({ElementKind::CharClass, 0, int(next - u'0'), 0});
                    i += 2;
                } else {
                    out.push_back(Simple(ElementKind::TestChar));
                    ++i;
                }
                break;
            case u'"': {
                // The search covers the whole text, but a closing quote at or beyond `to` lies
                // outside this sequence and counts as missing. Any fault ends the sequence, so
                // elements after it are not compiled.
                const int close = m_text.indexOf(u'"', i + 1);
                if (close < 0 || close >= to) {
                    out.push_back(Error(LiteralNotTerminated));
                    return;
                }
                out.push_back({ElementKind::Group, 0, Compile(i + 1, close, true, depth + 1), 0});
                i = close + 1;
                break;
            }
            case u'[':
            case u'(':
            case u'{':
            case u'<': {
                const QChar closing = c == u'[' ? u']' : c == u'(' ? u')' : c == u'{' ? u'}' : u'>';
                const int close = FindClosingBracket(m_text, i, to, QChar(c), closing);
                if (close < 0) {
                    out.push_back(Error(SubexpressionNotTerminated));
                    return;
                }
                // An opening bracket directly followed by its closing one, such as "[]", is
                // refused.
                if (close == i + 1) {
                    out.push_back(Error(SubexpressionEmpty));
                    return;
                }
                out.push_back(Compound(c, i, close, depth));
                i = close + 1;
                break;
            }
            // Any other character, letters and digits included, is a case-folded literal.
            default:
                out.push_back({ElementKind::Literal, FoldCase(c), 0, 0});
                ++i;
                break;
            }
        }
    }

    GrammarElement Compound(char16_t opening, int open, int close, int depth)
    {
        switch (opening) {
        case u'[':
            return {ElementKind::Optional, 0, Compile(open + 1, close, false, depth + 1), 0};
        case u'(':
            return {ElementKind::Repeat, 0, Compile(open + 1, close, false, depth + 1), 0};
        case u'{':
            return CompileChoice(open + 1, close, depth);
        default:
            return CompileRuleReference(open, close);
        }
    }

    // Alternatives split at every '|' outside double quotes and outside
    // nested braces; other brackets do not protect a '|'.
    GrammarElement CompileChoice(int from, int to, int depth)
    {
        // For "a|b{c|d}" the split gives "a" and "b{c|d}"; an empty alternative, as in "a|",
        // compiles to an empty sequence. The alternatives' sequence indexes are stored next to
        // each other, and the element keeps the first position and the count.
        std::vector<std::int32_t> alternatives;
        int nesting = 0;
        bool quoted = false;
        int start = from;
        for (int i = from; i < to; ++i) {
            const QChar c = m_text[i];
            if (c == u'"') {
                quoted = !quoted;
            } else if (!quoted) {
                if (c == u'{') {
                    ++nesting;
                } else if (c == u'}') {
                    --nesting;
                } else if (c == u'|' && nesting == 0) {
                    alternatives.push_back(Compile(start, i, false, depth + 1));
                    start = i + 1;
                }
            }
        }
        alternatives.push_back(Compile(start, to, false, depth + 1));
        const int first = int(m_grammar.alternatives.size());
        m_grammar.alternatives.insert(m_grammar.alternatives.end(), alternatives.begin(), alternatives.end());
        return {ElementKind::Choice, 0, first, int(alternatives.size())};
    }

    GrammarElement CompileRuleReference(int open, int close)
    {
        // By now the text holds indexes: CompileRuleReferences wrote `<3>` for a known name and
        // `<-1>` for an unknown one. Content that is not a valid rule number becomes an error. The
        // unknown name is found by the offset of its '<', which CompileRuleReferences recorded in
        // this same compiled text.
        const QString content = m_text.mid(open + 1, close - open - 1);
        bool isNumber = false;
        const int rule = content.toInt(&isNumber);
        if (isNumber && rule >= 0 && rule < m_rules.Count()) {
            return {ElementKind::RuleRef, 0, rule, 0};
        }
        QString name = content;
        for (const UnknownReference& unknown : m_unknownNames) {
            if (unknown.offset == open) {
                name = unknown.name;
                break;
            }
        }
        return ErrorText(UndefinedRule.arg(name, RuleName()));
    }

    static GrammarElement Simple(ElementKind kind) { return {kind, 0, 0, 0}; }

    QString RuleName() const { return m_rules[m_rule].Name(); }

    GrammarElement Error(const QString& pattern) { return ErrorText(pattern.arg(RuleName())); }

    GrammarElement ErrorText(const QString& message)
    {
        // The message is kept in the grammar's error list and the element's arg is its index
        // there.
        m_grammar.errors.push_back(message);
        return {ElementKind::GrammarError, 0, int(m_grammar.errors.size()) - 1, 0};
    }

    CompiledGrammar& m_grammar;
    const TNoTerminals& m_rules;
    int m_rule;
    const QString& m_text;
    const std::vector<UnknownReference>& m_unknownNames;
};

// The characters a single-character test accepts (folded), when the element is one.
bool CharacterTestSet(const CompiledGrammar& grammar, const GrammarElement& element, FoldedCharSet& set)
{
    // Only Literal, Letter, Digit and CharSet count as single-character tests; any other kind
    // returns false without touching the set. Letter admits only A to Z and '_', as the set holds
    // folded characters.
    switch (element.kind) {
    case ElementKind::Literal:
        set.Add(element.ch);
        return true;
    case ElementKind::Letter:
        for (char16_t c = u'A'; c <= u'Z'; ++c) {
            set.Add(c);
        }
        set.Add(u'_');
        return true;
    case ElementKind::Digit:
        for (char16_t c = u'0'; c <= u'9'; ++c) {
            set.Add(c);
        }
        return true;
    case ElementKind::CharSet: {
        const FoldedCharSet& inner = grammar.charSets[element.arg];
        // The ASCII halves are merged as bitmasks; characters outside them are added one by one.
        set.ascii[0] |= inner.ascii[0];
        set.ascii[1] |= inner.ascii[1];
        for (QChar c : inner.others) {
            set.Add(c.unicode());
        }
        return true;
    }
    default:
        return false;
    }
}

// Replaces a choice between single characters by one set test, a
// repetition of one character test by a loop over characters, and an
// optional part holding only such a loop by an optional loop. The elements
// of an inner sequence are stored before those of the sequence holding it,
// so one forward pass fuses nested groups inside out.
void FuseCharacterTests(CompiledGrammar& grammar)
{
    // Example: {@|#|_} has three one-element alternatives and becomes a CharSet of letters, digits
    // and '_'; (#) becomes RepeatChars. [(#)], whose inner Repeat was fused earlier in this same
    // pass, becomes OptionalChars. A choice with any alternative of two elements or a
    // non-character test stays as it is, and its partly filled set is dropped.
    for (GrammarElement& element : grammar.elements) {
        FoldedCharSet set;
        bool fusable = false;
        if (element.kind == ElementKind::Choice) {
            fusable = true;
            for (int a = 0; a < element.count && fusable; ++a) {
                const GrammarSequence& alternative = grammar.sequences[grammar.alternatives[element.arg + a]];
                fusable = alternative.count == 1
                    && CharacterTestSet(grammar, grammar.elements[alternative.first], set);
            }
            if (fusable) {
                // The new set's index is the current size because the set is pushed only at the
                // end of this iteration.
                element = {ElementKind::CharSet, 0, int(grammar.charSets.size()), 0};
            }
        } else if (element.kind == ElementKind::Repeat) {
            const GrammarSequence& body = grammar.sequences[element.arg];
            fusable = body.count == 1 && CharacterTestSet(grammar, grammar.elements[body.first], set);
            if (fusable) {
                element = {ElementKind::RepeatChars, 0, int(grammar.charSets.size()), 0};
            }
        } else if (element.kind == ElementKind::Optional) {
            const GrammarSequence& body = grammar.sequences[element.arg];
            if (body.count == 1 && grammar.elements[body.first].kind == ElementKind::RepeatChars) {
                // The optional loop shares the set of the loop it wraps, so fusable stays false
                // and no set is pushed.
                element = {ElementKind::OptionalChars, 0, grammar.elements[body.first].arg, 0};
            }
        }
        if (fusable) {
            grammar.charSets.push_back(std::move(set));
        }
    }
}

// Marks the compound elements whose inside can add nodes to the tree.
void MarkNodeCreators(CompiledGrammar& grammar)
{
    const int count = int(grammar.sequences.size());
    std::vector<bool> addsNodes(count, false);
    // A sequence's inner sequences have higher indexes: go backwards.
    for (int s = count - 1; s >= 0; --s) {
        const GrammarSequence& sequence = grammar.sequences[s];
        bool adds = false;
        for (int i = 0; i < sequence.count; ++i) {
            GrammarElement& element = grammar.elements[sequence.first + i];
            switch (element.kind) {
            case ElementKind::RuleRef:
            // Only rule references and TestChar elements add nodes themselves; a compound element
            // adds nodes when its sequence does, and a choice when any alternative does.
            case ElementKind::TestChar:
                adds = true;
                break;
            case ElementKind::Optional:
            case ElementKind::Repeat:
            case ElementKind::Group:
                element.addsNodes = addsNodes[element.arg];
                break;
            case ElementKind::Choice:
                for (int a = 0; a < element.count; ++a) {
                    element.addsNodes = element.addsNodes || addsNodes[grammar.alternatives[element.arg + a]];
                }
                break;
            default:
                break;
            }
            adds = adds || element.addsNodes;
        }
        addsNodes[s] = adds;
    }
}

void AddCharacter(SequenceGuard& guard, char16_t folded)
{
    // Folded characters below 128 go into a 128-bit mask split over two words, e.g. 'A' (65) sets
    // bit 1 of ascii[1]. Every other character only sets otherChars, so the guard cannot tell
    // those apart.
    if (folded < 128) {
        guard.ascii[folded >> 6] |= std::uint64_t(1) << (folded & 63);
    } else {
        guard.otherChars = true;
    }
}

void AddRange(SequenceGuard& guard, char16_t first, char16_t last)
{
    for (char16_t c = first; c <= last; ++c) {
        AddCharacter(guard, c);
    }
}

// Works out every sequence's guard. A guard can depend on the guard of a
// nested or referenced sequence, so passes repeat until nothing changes; a
// sequence on a cycle (left recursion) simply gets no guard.
void ComputeGuards(CompiledGrammar& grammar)
{
    const int count = int(grammar.sequences.size());
    grammar.guards.assign(count, SequenceGuard{});
    std::vector<bool> done(count, false);

    enum class Outcome { Pending, None, Valid };

    // The guard of one element that must match; Pending while a guard it
    // needs is unknown.
    auto elementGuard = [&](const GrammarSequence& sequence, const GrammarElement& element,
                            SequenceGuard& guard) -> Outcome {
        auto copyFrom = [&](int inner, bool viaRuleRef) {
            if (!done[inner]) {
                return Outcome::Pending;
            }
            guard = grammar.guards[inner];
            if (!guard.valid) {
                return Outcome::None;
            }
            guard.viaRuleRef = guard.viaRuleRef || viaRuleRef;
            return Outcome::Valid;
        };
        switch (element.kind) {
        case ElementKind::Literal:
            AddCharacter(guard, element.ch);
            break;
        case ElementKind::Letter:
            AddRange(guard, u'A', u'Z');
            AddCharacter(guard, u'_');
            break;
        case ElementKind::Digit:
            AddRange(guard, u'0', u'9');
            break;
        case ElementKind::CharSet:
        case ElementKind::RepeatChars: {
            const FoldedCharSet& set = grammar.charSets[element.arg];
            guard.ascii[0] = set.ascii[0];
            guard.ascii[1] = set.ascii[1];
            guard.otherChars = !set.others.isEmpty();
            break;
        }
        case ElementKind::Group:
        case ElementKind::Repeat:
            return copyFrom(element.arg, false);
        case ElementKind::RuleRef:
            return copyFrom(grammar.ruleSequences[element.arg], true);
        // A choice is guarded only when every alternative is, with no leading blanks. The union of
        // their characters is kept, and the rule of the first alternative is recorded.
        case ElementKind::Choice: {
            SequenceGuard merged;
            for (int a = 0; a < element.count; ++a) {
                const int alternative = grammar.alternatives[element.arg + a];
                if (!done[alternative]) {
                    return Outcome::Pending;
                }
                const SequenceGuard& inner = grammar.guards[alternative];
                // Alternatives failing after blank runs of their own could
                // record their failures at different places.
                if (!inner.valid || inner.leadingSpace) {
                    return Outcome::None;
                }
                if (a == 0) {
                    merged.rule = inner.rule;
                }
                merged.ascii[0] |= inner.ascii[0];
                merged.ascii[1] |= inner.ascii[1];
                merged.otherChars = merged.otherChars || inner.otherChars;
                merged.viaRuleRef = merged.viaRuleRef || inner.viaRuleRef;
            }
            merged.valid = true;
            guard = merged;
            return Outcome::Valid;
        }
        default:
            return Outcome::None;
        }
        guard.valid = true;
        guard.rule = sequence.rule;
        return Outcome::Valid;
    };

    // A sequence is guarded when it is an optional blank run, optional parts
    // that all fail at once, and then an element that must match.
    auto sequenceGuard = [&](const GrammarSequence& sequence, SequenceGuard& guard) -> Outcome {
        int index = 0;
        // A leading Space is stepped over and remembered. For `[-]#` the optional '-' gives {'-'},
        // the digit is the element that must match, and the guard becomes '-' plus the ten digits.
        const bool leadingSpace = sequence.count > 0 && grammar.elements[sequence.first].kind == ElementKind::Space;
        if (leadingSpace) {
            index = 1;
        }
        SequenceGuard merged;
        bool optionals = false;
        for (; index < sequence.count; ++index) {
            const GrammarElement& element = grammar.elements[sequence.first + index];
            SequenceGuard loop;  // the guard of an optional loop's sequence
            if (element.kind == ElementKind::OptionalChars) {
                const FoldedCharSet& set = grammar.charSets[element.arg];
                loop.ascii[0] = set.ascii[0];
                loop.ascii[1] = set.ascii[1];
                loop.otherChars = !set.others.isEmpty();
                loop.valid = true;
                loop.rule = sequence.rule;
            } else if (element.kind != ElementKind::Optional) {
                break;
            } else if (!done[element.arg]) {
                return Outcome::Pending;
            }
            const SequenceGuard& inner = loop.valid ? loop : grammar.guards[element.arg];
            if (!inner.valid || inner.leadingSpace) {
                return Outcome::None;
            }
            if (!optionals) {
                merged = inner;  // the first failure is recorded for its rule
                optionals = true;
            } else {
                merged.ascii[0] |= inner.ascii[0];
                merged.ascii[1] |= inner.ascii[1];
                merged.otherChars = merged.otherChars || inner.otherChars;
                merged.viaRuleRef = merged.viaRuleRef || inner.viaRuleRef;
            }
        }
        if (index >= sequence.count) {
            return Outcome::None;  // the sequence can match nothing
        }
        SequenceGuard last;
        const Outcome outcome = elementGuard(sequence, grammar.elements[sequence.first + index], last);
        if (outcome != Outcome::Valid) {
            return outcome;
        }
        if (last.leadingSpace && optionals) {
            return Outcome::None;  // the optional parts fail before the blanks, the element after them
        }
        if (optionals) {
            merged.ascii[0] |= last.ascii[0];
            merged.ascii[1] |= last.ascii[1];
            merged.otherChars = merged.otherChars || last.otherChars;
            merged.viaRuleRef = merged.viaRuleRef || last.viaRuleRef;
            guard = merged;
        } else {
            guard = last;
        }
        guard.leadingSpace = leadingSpace || last.leadingSpace;
        return Outcome::Valid;
    };

    // The loop stops when nothing is pending, when a pass settled nothing, or after 64 passes. A
    // rule whose body starts with a reference to itself stays pending on every pass, so progress
    // stops and the leftover sequences are given empty guards below.
    constexpr int MaxPasses = 64;
    for (int pass = 0; pass < MaxPasses; ++pass) {
        bool progress = false;
        bool pending = false;
        // Inner sequences get higher indexes than the sequence holding them,
        // so going backwards settles nesting in one pass.
        for (int s = count - 1; s >= 0; --s) {
            if (done[s]) {
                continue;
            }
            SequenceGuard guard;
            const Outcome outcome = sequenceGuard(grammar.sequences[s], guard);
            if (outcome == Outcome::Pending) {
                pending = true;
                continue;
            }
            grammar.guards[s] = outcome == Outcome::Valid ? guard : SequenceGuard{};
            done[s] = true;
            progress = true;
        }
        if (!pending || !progress) {
            break;
        }
    }
    for (int s = 0; s < count; ++s) {
        if (!done[s]) {
            grammar.guards[s] = SequenceGuard{};
        }
    }
}

// Builds the dispatch tables of the choices from the guards of their alternatives.
void BuildChoiceDispatch(CompiledGrammar& grammar)
{
    for (GrammarElement& element : grammar.elements) {
        // A choice of more than 64 alternatives gets no table, since each alternative owns one bit
        // of a 64-bit word.
        if (element.kind != ElementKind::Choice || element.count > 64) {
            continue;
        }
        ChoiceDispatch dispatch;
        bool useful = false;
        for (int a = 0; a < element.count; ++a) {
            const SequenceGuard& guard = grammar.guards[grammar.alternatives[element.arg + a]];
            // A guard after a blank run looks past the current character:
            // the matcher asks it when the alternative's turn comes.
            if (guard.valid && guard.leadingSpace) {
                dispatch.leadingSpace |= std::uint64_t(1) << a;
            }
            // An alternative with no guard, or one guarded after a blank run, never gets a reject
            // bit for any character.
            if (!guard.valid || guard.leadingSpace) {
                continue;
            }
            useful = true;
            const std::uint64_t bit = std::uint64_t(1) << a;
            // rejects[c] has a bit for each alternative whose guard refuses character c. The slot
            // OtherChars covers the characters from OtherChars up, which a guard admits only
            // through otherChars.
            for (char16_t c = 0; c < ChoiceDispatch::OtherChars; ++c) {
                if (!guard.Admits(c)) {
                    dispatch.rejects[c] |= bit;
                }
            }
            if (!guard.otherChars) {
                dispatch.rejects[ChoiceDispatch::OtherChars] |= bit;
            }
            if (guard.viaRuleRef) {
                dispatch.viaRuleRef |= bit;
            }
        }
        if (useful) {
            const int count = element.count;
            // firstRunnable picks the lowest alternative whose bit is clear. With three
            // alternatives and rejects 0b011 for a character, ~skip has bit 2 as its lowest set
            // bit, so alternative 2 is first. With 0b111 the lowest set bit is 3, which equals the
            // count: no alternative is runnable.
            auto firstRunnable = [count](std::uint64_t skip) {
                const std::uint64_t runnable = ~skip;
                return std::uint8_t(runnable ? std::min(int(std::countr_zero(runnable)), count) : count);
            };
            for (int c = 0; c <= ChoiceDispatch::OtherChars; ++c) {
                dispatch.first[c] = firstRunnable(dispatch.rejects[c]);
                // firstWithoutRules ignores the rejections of alternatives whose guard came
                // through a rule reference.
                dispatch.firstWithoutRules[c] = firstRunnable(dispatch.rejects[c] & ~dispatch.viaRuleRef);
            }
            dispatch.firstRule = grammar.guards[grammar.alternatives[element.arg]].rule;
            element.dispatch = int(grammar.dispatches.size());
            grammar.dispatches.push_back(dispatch);
        }
    }
}

bool IsCharacterLevel(ElementKind kind)
{
    switch (kind) {
    case ElementKind::Literal:
    case ElementKind::Space:
    case ElementKind::SpaceLineBreak:
    case ElementKind::SpaceSameLine:
    case ElementKind::WordEnd:
    case ElementKind::Letter:
    case ElementKind::Digit:
    case ElementKind::QuotedString:
    case ElementKind::AnyChar:
    case ElementKind::CharClass:
    case ElementKind::TestChar:
    case ElementKind::CharSet:
    case ElementKind::RepeatChars:
    case ElementKind::OptionalChars:
        return true;
    default:
        return false;
    }
}

// Marks the sequences made of optional parts only, those made of character
// tests only, and those that are a single rule reference.
void ClassifySequences(CompiledGrammar& grammar)
{
    for (GrammarSequence& sequence : grammar.sequences) {
        bool optionals = true;
        bool characters = true;
        for (int i = 0; i < sequence.count; ++i) {
            const ElementKind kind = grammar.elements[sequence.first + i].kind;
            // An empty sequence counts as both optional-only and character-level, since both flags
            // start true.
            optionals = optionals && kind == ElementKind::Optional;
            characters = characters && IsCharacterLevel(kind);
        }
        sequence.optionalsOnly = optionals;
        sequence.leaf = characters;
        const GrammarElement* first = sequence.count == 1 ? &grammar.elements[sequence.first] : nullptr;
        // singleRule holds the referenced rule index when the sequence is exactly one rule
        // reference, otherwise -1.
        sequence.singleRule = first && first->kind == ElementKind::RuleRef ? first->arg : -1;
    }
}

} // namespace

GrammarLine SplitGrammarLine(const QString& line)
{
    GrammarLine parts;
    // Only the first '<', '>' and ':' count. "<expr>R:<term>" gives name "expr", flags "R" and
    // body "<term>". A line without ':' gets an empty body, and one whose ':' comes before '>'
    // gets no flags.
    const int open = int(line.indexOf(u'<'));
    const int close = int(line.indexOf(u'>'));
    const int colon = int(line.indexOf(u':'));
    if (open >= 0 && close > open) {
        parts.name = line.mid(open + 1, close - open - 1);
    }
    if (close >= 0 && colon > close) {
        parts.flags = line.mid(close + 1, colon - close - 1);
    }
    if (colon >= 0) {
        parts.body = line.mid(colon + 1);
    }
    return parts;
}

QString CompileRuleReferences(const QString& body, const TNoTerminals& rules, std::vector<UnknownReference>& unknownNames)
{
    QString out;
    out.reserve(body.size());
    bool quoted = false;
    int i = 0;
    // Names outside double quotes are replaced by their indexes; an unknown name becomes -1 and
    // its offset in the output is noted. With `term` at index 3, `"<"<term>` becomes `"<"<3>`, and
    // the quote characters are copied too. A '<' with no '>' after it ends the scan, and the rest
    // is copied as it is.
    while (i < body.size()) {
        const QChar c = body[i];
        if (c == u'"') {
            quoted = !quoted;
        } else if (!quoted && c == u'<') {
            const int close = int(body.indexOf(u'>', i + 1));
            if (close < 0) {
                out += QStringView(body).mid(i);
                break;
            }
            const QString name = body.mid(i + 1, close - i - 1);
            const int index = rules.IndexOf(name);
            if (index < 0) {
                unknownNames.push_back({int(out.size()), name});
            }
            out += u'<';
            out += QString::number(index);
            out += u'>';
            i = close + 1;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

void LoadRules(const QStringList& lines, TNoTerminals& rules)
{
    rules.Clear();
    for (const QString& line : lines) {
        const GrammarLine parts = SplitGrammarLine(line);
        // An 'R' anywhere in the flags marks the rule with the R flag, which makes the walks visit
        // its children last first.
        rules.Add(parts.name, parts.body, parts.flags.contains(u'R'));
    }
}

CompiledGrammar CompileRules(TNoTerminals& rules, bool shortcuts)
{
    CompiledGrammar grammar;
    grammar.ruleSequences.reserve(rules.Count());
    // ruleSequences[r] is rule r's top sequence. Rules are compiled in order, so a reference to a
    // later rule gets its index before that rule's sequence exists, and ComputeGuards settles such
    // references over several passes.
    for (int r = 0; r < rules.Count(); ++r) {
        std::vector<UnknownReference> unknownNames;
        const QString compiled = CompileRuleReferences(rules[r].Body(), rules, unknownNames);
        rules.SetCompiledBody(r, compiled);
        BodyCompiler compiler(grammar, rules, r, compiled, unknownNames);
        grammar.ruleSequences.push_back(compiler.Compile(0, int(compiled.size()), false, 0));
    }
    // Fusing comes first since guards and dispatch read the fused sets. MarkNodeCreators runs in
    // both modes, and without shortcuts every sequence still gets an empty guard, so guards stay
    // indexed by sequence.
    if (shortcuts) {
        FuseCharacterTests(grammar);
    }
    MarkNodeCreators(grammar);
    if (shortcuts) {
        ComputeGuards(grammar);
        BuildChoiceDispatch(grammar);
        ClassifySequences(grammar);
    } else {
        grammar.guards.assign(grammar.sequences.size(), SequenceGuard{});
    }
    return grammar;
}

} // namespace velmora
