#pragma once
// TluSyntaxParser: parses a text against a grammar written in the parser's
// own notation, builds a tree with one node per matched rule reference, and
// walks that tree calling per-rule handlers. Both script languages are a
// grammar plus handlers attached to rules by index.
//
// Matching is top-down with backtracking, directly on the characters (no
// tokenizer): alternatives are tried in order and the first that succeeds
// wins; repetitions are greedy; comments are skipped after every consumed
// character; literals compare after folding a-z to upper case. The parse
// result reports the farthest position any attempt reached, which is where
// a syntax error is shown.
//
// Positions: node StartPos/EndPos, parse results and comment positions are
// 1-based character positions in the parsed text. Position(), read by tree
// handlers to stamp what they emit, is the 0-based character offset of the
// same place (StartPos - 1 on enter, EndPos - 1 on exit).

#include "languages/SyntaxParserComments.h"
#include "languages/SyntaxParserNodes.h"
#include "languages/SyntaxParserRules.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace velmora {

class ParseMachine;
struct CompiledGrammar;

// States of a match.
enum TMatchState : std::uint8_t {
    msRunning = 0,
    msComplete = 1,    // the expression matched and the input is exhausted
    msIncomplete = 2,  // the input ended while an element still needed characters
    msMatched = 3,     // the expression matched and input remains
    msMismatch = 4,
};

struct TParseResult {
    std::uint8_t State = msRunning;
    // The position after the match, or where it failed (1-based).
    int EndPosition = 0;
    // The farthest point any attempt reached (failures and partial matches):
    // the rule that was being matched there, the 1-based position and the state.
    int FarthestRule = 0;
    int FarthestPosition = 0;
    std::uint8_t FarthestState = msRunning;
};

class TluSyntaxParser;
// Called for every comment the matcher skips, with the 1-based positions of
// its first and last character. The handler may move CommentResumePosition().
using TCommentEvent = std::function<void(TluSyntaxParser& sender, int startPos, int endPos)>;
using TNodeNotifyEvent = std::function<void(TluSyntaxParser& sender, TNoTerminalNode* node)>;

class TluSyntaxParser {
public:
    // Nested rule references allowed by default; see SetMaxNestingDepth.
    static constexpr int DefaultMaxNestingDepth = 100000;

    TluSyntaxParser();
    ~TluSyntaxParser();
    TluSyntaxParser(const TluSyntaxParser&) = delete;
    TluSyntaxParser& operator=(const TluSyntaxParser&) = delete;

    // The grammar, one rule per line: `<name>flags:body`. Every change
    // reloads the rules, which drops the handlers attached to them.
    // Raises EParserError while parsing or walking the tree.
    QStringList Grammar() const { return m_grammarLines; }
    void SetGrammar(const QStringList& lines);
    // Splits the text at CR LF, LF or CR (a final line break ends the last line).
    void SetGrammarText(const QString& text);

    // The input as lines; the text that is parsed is the lines joined with
    // CR LF, each line terminated.
    QStringList Input() const { return m_inputLines; }
    void SetInput(const QStringList& lines);
    // Splits the text into lines as SetGrammarText does, then SetInput.
    void SetInputText(const QString& text);
    const QString& InputText() const { return m_inputText; }
    // The text of the last Parse; node texts are taken from it.
    const QString& ParsedText() const { return m_parsedText; }

    TSyntaxComments& Comments() { return m_comments; }
    const TSyntaxComments& Comments() const { return m_comments; }

    // Delimiter of the literals matched by `$` (default apostrophe).
    QChar QuoteChar() const { return m_quoteChar; }
    void SetQuoteChar(QChar quote) { m_quoteChar = quote; }

    // The characters accepted by `&0` .. `&9`; empty unless set.
    QString CharClass(int index) const;
    void SetCharClass(int index, const QString& characters);

    TNoTerminals& NoTerminals() { return m_rules; }
    const TNoTerminals& NoTerminals() const { return m_rules; }

    TNoTerminalNode* RootNode() const { return m_root; }

    // During WalkTree: the 0-based offset of the node whose handler runs.
    int Position() const { return m_position; }
    void SetPosition(int position) { m_position = position; }

    // Set by an OnEnter handler to keep the walk out of the node's children.
    bool SkipChildren() const { return m_skipChildren; }
    void SetSkipChildren(bool skip) { m_skipChildren = skip; }

    bool Parsing() const { return m_parsing; }

    // Inside OnComment: the 1-based position where matching resumes (just
    // after the comment unless the handler moves it; never before the
    // comment's second character, never past the end of the input).
    int CommentResumePosition() const { return m_commentResume; }
    void SetCommentResumePosition(int position) { m_commentResume = position; }

    TCommentEvent OnComment;
    TNodeNotifyEvent OnNewNode;

    // Parses the whole input with rule 0. The parse is accepted only when
    // the state is msComplete; otherwise FarthestPosition is where the
    // syntax error lies. Raises EParserError for a grammar fault reached
    // while matching and for input nested deeper than MaxNestingDepth().
    void Parse(TParseResult& result);
    TParseResult Parse();

    // Walks the tree from the root: OnEnter, the children (last first with
    // ReverseChildren) unless SkipChildren was set, then OnExit. Always true.
    bool WalkTree();

    // The same walk with plain functions for handlers instead of the rules'
    // OnEnter and OnExit: one slot per rule index (missing or null for none),
    // each called with the context. For a caller that owns all the handlers
    // and walks large trees; the rules' R flags are read when it starts.
    using TWalkHandler = void (*)(void* context, TNoTerminalNode* node);
    struct TWalkHandlers {
        void* Context = nullptr;
        std::vector<TWalkHandler> Enter;
        std::vector<TWalkHandler> Exit;
    };
    bool WalkTree(const TWalkHandlers& handlers);

    // Frees the tree and creates an empty root. Raises EParserError "Cannot
    // clear parser when parsing" during Parse (and likewise during WalkTree).
    void Clear();

    // Input that nests rule references deeper than this fails the parse with
    // an EParserError instead of exhausting memory (left-recursive grammars
    // end the same way).
    int MaxNestingDepth() const { return m_maxNestingDepth; }
    void SetMaxNestingDepth(int depth) { m_maxNestingDepth = depth; }

    // Diagnostics: shortcuts make matching faster (alternatives that cannot
    // match at the current character are not run; runs of single-character
    // tests are matched in one loop). Results are the same either way; the
    // switch exists so that tests can prove it. Raises like SetGrammar.
    bool MatchShortcuts() const { return m_matchShortcuts; }
    void SetMatchShortcuts(bool enabled);

private:
    friend class ParseMachine;
    friend class TNoTerminalNodes;

    NodeArena& NodeStore() { return m_arena; }
    template <class Handlers>
    bool Walk(const Handlers& handlers);
    // A node was added or deleted through the public API.
    void NoteTreeEdited();
    void CheckIdle(const QString& action) const;

    QStringList m_grammarLines;
    QStringList m_inputLines;
    QString m_inputText;
    QString m_parsedText;
    TSyntaxComments m_comments;
    QChar m_quoteChar = u'\'';
    QString m_charClasses[10];
    TNoTerminals m_rules;
    std::unique_ptr<CompiledGrammar> m_grammar;
    std::unique_ptr<ParseMachine> m_machine;
    NodeArena m_arena;
    TNoTerminalNode* m_root = nullptr;
    int m_position = 0;
    int m_commentResume = 0;
    int m_maxNestingDepth = DefaultMaxNestingDepth;
    int m_walkDepth = 0;
    bool m_parsing = false;
    bool m_skipChildren = false;
    bool m_matchShortcuts = true;
};

} // namespace velmora
