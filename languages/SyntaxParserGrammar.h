#pragma once
// Grammar compilation for the syntax parser. A grammar line is
// `<name>flags:body`; the body notation is read once into a flat program of
// elements so that matching never re-reads the body text. Bodies are compiled
// into sequences: a rule body, the inside of [ ], ( ), " " and each
// alternative of { } are sequences of their own, matched the same way.
//
// A malformed body part (an unterminated literal or bracket, an empty
// bracket pair, a reference to an unknown rule) becomes an error element:
// matching raises EParserError when it reaches that element, so a grammar can
// be loaded line by line and a fault in a part that is never reached stays
// harmless.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace velmora {

class TNoTerminals;

enum class ElementKind : std::uint8_t {
    Literal,         // one character, compared after folding a-z to upper case
    Space,           // any run of characters below 33, possibly empty
    SpaceLineBreak,  // " \": a run of characters below 33 containing CR or LF
    SpaceSameLine,   // " ^": a run of blanks that stays on the line
    WordEnd,         // "~"
    Letter,          // "@"
    Digit,           // "#"
    QuotedString,    // "$"
    AnyChar,         // "%"
    CharClass,       // "&0" .. "&9"
    TestChar,        // "&" handled by the rule's OnTestChar
    Optional,        // [ ]
    Repeat,          // ( )
    Choice,          // { | }
    Group,           // " ": a literal text
    RuleRef,         // <name>
    GrammarError,    // a malformed part: raises when reached
    // Fused forms, same outcome as what they replace, without a frame per character:
    CharSet,         // { | } whose alternatives each test one character (@, #, a literal)
    RepeatChars,     // ( ) whose body is one such character test
    OptionalChars,   // [ ] holding only such a repetition
};

struct GrammarElement {
    ElementKind kind;
    char16_t ch;       // Literal: the folded character
    std::int32_t arg;  // sequence (Optional, Repeat, Group), first alternative (Choice),
                       // rule (RuleRef), class (CharClass), message (GrammarError),
                       // character set (CharSet, RepeatChars, OptionalChars)
    std::int32_t count;  // Choice: number of alternatives
    // Optional, Repeat, Group, Choice: the inside may create nodes or run a
    // handler (a rule reference or `&`), so a failed attempt has to remove
    // children; without it the matcher need not remember the children.
    bool addsNodes = false;
    // Choice: index of its dispatch table, or -1.
    std::int32_t dispatch = -1;
};

struct GrammarSequence {
    std::int32_t first;  // index of the first element
    std::int32_t count;
    std::int32_t rule;   // the rule whose body holds the sequence
    // Every element is optional (or there is none): when each of them fails
    // at once, the sequence matches nothing without being run.
    bool optionalsOnly = false;
    // Every element tests characters only (no rule, no nested sequence):
    // the sequence runs without a frame of its own.
    bool leaf = false;
    // The rule when the sequence is one reference to it, else -1: as an
    // alternative of a choice it runs in the choice's frame.
    std::int32_t singleRule = -1;
};

// Characters compared after folding a-z to upper case.
struct FoldedCharSet {
    std::uint64_t ascii[2] = {0, 0};
    QString others;  // folded characters from 128 up

    void Add(char16_t folded)
    {
        if (folded < 128) {
            ascii[folded >> 6] |= std::uint64_t(1) << (folded & 63);
        } else if (!others.contains(QChar(folded))) {
            others.append(QChar(folded));
        }
    }
    bool Contains(char16_t folded) const
    {
        if (folded < 128) {
            return (ascii[folded >> 6] >> (folded & 63)) & 1;
        }
        return !others.isEmpty() && others.contains(QChar(folded));
    }
};

// What the first character of a sequence must be for the sequence to have
// any chance of matching. When the character at the current position is not
// in the set (and starts no comment), the sequence is known to fail right
// there with a mismatch, attributed to `rule`, without being run.
//
// A sequence may start with optional parts whose own guards reject the
// character too (the set is the union); their failures all happen at the
// same place, and the first of them is the one recorded. A sequence that
// starts with a blank run (` `) is guarded by the character after the
// blanks: it fails there, unless a comment could start inside the run.
struct SequenceGuard {
    std::uint64_t ascii[2] = {0, 0};  // folded ASCII characters that may start a match
    bool valid = false;               // the sequence starts with a character test
    bool otherChars = false;          // some non-ASCII character may start a match
    bool viaRuleRef = false;          // the test sits inside a referenced rule
    bool leadingSpace = false;        // the test follows a blank run
    std::int32_t rule = -1;           // the rule that the failure is recorded for

    bool Admits(char16_t folded) const
    {
        if (folded < 128) {
            return (ascii[folded >> 6] >> (folded & 63)) & 1;
        }
        return otherChars;
    }
};

// For a choice of up to 64 alternatives: which alternatives are certain to
// fail at a given character (bit k = alternative k), so that they are passed
// over without being run.
struct ChoiceDispatch {
    static constexpr int OtherChars = 128;  // the entry for every non-ASCII character
    std::uint64_t rejects[OtherChars + 1] = {};
    std::uint64_t viaRuleRef = 0;    // alternatives whose guard sits inside a referenced rule
    std::uint64_t leadingSpace = 0;  // alternatives whose guard follows a blank run
    // The first alternative to run when the choice starts at a character,
    // with the guards through rules in use and without: the work of the
    // masks above done once, for the usual first attempt.
    std::uint8_t first[OtherChars + 1] = {};
    std::uint8_t firstWithoutRules[OtherChars + 1] = {};
    std::int32_t firstRule = -1;  // the rule the first alternative's failure is recorded for
};

struct CompiledGrammar {
    std::vector<GrammarElement> elements;
    std::vector<GrammarSequence> sequences;
    std::vector<SequenceGuard> guards;  // one per sequence
    std::vector<std::int32_t> alternatives;  // sequence of each alternative of each choice
    std::vector<QString> errors;            // messages of the error elements
    std::vector<std::int32_t> ruleSequences;  // body sequence of each rule
    std::vector<FoldedCharSet> charSets;
    std::vector<ChoiceDispatch> dispatches;
};

// The parts of one grammar line.
struct GrammarLine {
    QString name;
    QString flags;
    QString body;
};

GrammarLine SplitGrammarLine(const QString& line);

// Rewrites each rule reference outside double quotes as <index> (-1 when no
// rule has that name); `unknownNames` receives, per rewritten -1 reference,
// the offset of its '<' in the result and the name as written.
struct UnknownReference {
    int offset;
    QString name;
};
QString CompileRuleReferences(const QString& body, const TNoTerminals& rules, std::vector<UnknownReference>& unknownNames);

// Loads the rules from the grammar lines into `rules` (emptied first).
void LoadRules(const QStringList& lines, TNoTerminals& rules);

// Compiles the bodies of loaded rules (and sets their compiled bodies).
// Without shortcuts the program is the plain reading of the notation: no
// fused character tests and no guards.
CompiledGrammar CompileRules(TNoTerminals& rules, bool shortcuts);

inline char16_t FoldCase(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

} // namespace velmora
