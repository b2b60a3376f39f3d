#pragma once
// The matching machine of the syntax parser. It runs the compiled grammar
// with an explicit stack of frames instead of native recursion, so deeply
// nested input costs heap, not native stack, and the nesting limit is a
// clean error. One frame is one sequence being matched (a rule body, the
// inside of a bracket or one alternative); a frame remembers the compound
// element that is waiting for its inner sequence.
//
// Shortcuts (guards, choice dispatch, fused character tests) reproduce
// exactly what running the skipped sequences would have done to the result:
// the same failure state and position and the same farthest point.

#include "languages/SyntaxParserGrammar.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora {

class TluSyntaxParser;
class TNoTerminalNode;
struct TParseResult;

class ParseMachine {
public:
    explicit ParseMachine(TluSyntaxParser& parser) : m_parser(parser) {}

    // Matches the start rule against the whole text, building the tree under
    // `root`, and fills the result's state, end position and farthest point.
    void Run(const CompiledGrammar& grammar, const QString& text, TNoTerminalNode* root, TParseResult& result);

    void NoteTreeEdited() { m_treeEdited = true; }

private:
    // The children a node had before a compound element started, so that a
    // failed attempt can remove what it added.
    struct ChildMark {
        TNoTerminalNode* last;
        int count;
        std::size_t arenaTop;
    };

    struct Frame {
        const GrammarElement* ip;   // the element being matched
        const GrammarElement* end;
        TNoTerminalNode* node;      // the node whose children are being built
        std::int32_t rule;          // the rule whose body holds the sequence
        // State of the compound element at ip while its inner sequence runs.
        std::int32_t elementStart;  // input position where the element began
        std::int32_t iterationStart;
        std::int32_t index;         // alternative tried / iterations done
        std::int32_t failPosition;  // choice: failure so far
        std::uint8_t failState;
        ChildMark mark;
        // A rule reference, the frame's element or the alternative of its
        // choice (direct): the node being matched, its rule, the children
        // before it, and the rule of the alternative's sequence.
        TNoTerminalNode* refNode;
        ChildMark refMark;
        std::int32_t refRule;
        std::int32_t alternativeRule;
        bool direct;                // choice: the alternative runs as a reference here
    };

    struct CommentDefinition {
        QString open;   // folded
        QString close;  // folded
        QString precededBy;
    };

    struct CharacterSet {
        std::array<std::uint64_t, 4> low{};  // characters below 256
        QString all;

        bool Contains(char16_t c) const
        {
            if (c < 256) {
                return (low[c >> 6] >> (c & 63)) & 1;
            }
            return all.contains(QChar(c));
        }
    };

    void PrepareComments();
    void PrepareCharacterClasses();

    Frame* Push(int sequence, TNoTerminalNode* node);
    // Remembers the children of the node before the compound element runs;
    // a no-op mark when the element cannot add children.
    ChildMark Mark(TNoTerminalNode* node, bool addsNodes) const;
    void Truncate(TNoTerminalNode* node, const ChildMark& mark);
    void TruncateTo(TNoTerminalNode* node, const ChildMark& mark);
    // The state in which the sequence is certain to fail without running it
    // (with the farthest point recorded as the run would), or 0. `endPos`
    // gets where it fails: here, or after a leading blank run.
    std::uint8_t QuickFail(int sequence, int& endPos);
    void RecordFarthest(int rule, int position, std::uint8_t state)
    {
        if (state != 1 && position > m_farthestPosition) {
            m_farthestRule = rule;
            m_farthestPosition = position;
            m_farthestState = state;
        }
    }

    bool MayStartComment(char16_t c) const { return c < 256 ? m_commentStarts[c] : m_otherCommentStarts; }
    void SkipComments()
    {
        if (m_pos <= m_length && MayStartComment(m_text[m_pos - 1])) {
            SkipCommentsAt();
        }
    }
    void SkipCommentsAt();
    bool MatchesAt(const QString& folded, int position) const;

    std::uint8_t MatchSimple(ElementKind kind, const GrammarElement& element, int rule, TNoTerminalNode* node);
    std::uint8_t MatchRepeatChars(const FoldedCharSet& set, int rule);
    std::uint8_t MatchOptionalChars(const FoldedCharSet& set, int rule, TNoTerminalNode* node);
    std::uint8_t RunLeaf(int sequence, TNoTerminalNode* node, int& endPos);

    [[noreturn]] void RaiseTooDeep() const;
    [[noreturn]] void RaiseTooComplex() const;

    // Backtracking can take time exponential in the input (a prefix that two
    // alternatives both accept, nested). Sound programs enter a few rules per
    // character; past this budget the parse ends with an error, not a hang.
    static constexpr std::int64_t RuleStepsBase = 100000;
    static constexpr std::int64_t RuleStepsPerCharacter = 1000;

    TluSyntaxParser& m_parser;
    const CompiledGrammar* m_grammar = nullptr;
    std::vector<Frame> m_frames;  // the stack; grows, never shrinks
    std::size_t m_frameCapacity = 0;  // m_frames.size(), kept to spare a division per push
    std::size_t m_top = 0;        // frames in use

    const char16_t* m_text = nullptr;
    int m_length = 0;
    int m_pos = 1;  // 1-based position of the next input character

    int m_farthestRule = 0;
    int m_farthestPosition = 0;
    std::uint8_t m_farthestState = 0;

    int m_ruleDepth = 0;
    int m_maxRuleDepth = 0;
    std::int64_t m_ruleSteps = 0;
    std::int64_t m_maxRuleSteps = 0;
    bool m_treeEdited = false;
    bool m_alwaysMark = false;  // a comment handler may edit the tree anywhere
    bool m_guardsThroughRules = true;
    char16_t m_quote = u'\'';

    std::vector<CommentDefinition> m_comments;
    std::array<bool, 256> m_commentStarts{};
    bool m_otherCommentStarts = false;
    CharacterSet m_classes[10];
};

} // namespace velmora
