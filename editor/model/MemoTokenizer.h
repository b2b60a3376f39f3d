#pragma once
// Line tokenizing for syntax colouring: a pure function from a line and the
// state at its start to the line's runs and the state at its end. The rules
// come from a styler, prepared once per editor (keyword lists lower-cased
// unless the editor is case-sensitive, sorted for binary search).

#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

namespace velmora {

// How a run is drawn: colours are TColor values (BGR), style bits those of
// TFontStyles (bit 0 bold, 1 italic, 2 underline, 3 strike-out).
struct TRunStyle {
    int32_t textColor = 0;
    int32_t bkColor = 0xFFFFFF;
    uint8_t fontStyle = 0;
};

// The fixed run styles; element styles of the styler follow from kFirstElement.
enum TRunStyleIndex : int16_t { rsPlain = 0, rsComment = 1, rsNumber = 2, rsUrl = 3, rsFirstElement = 4 };

struct TTokenRun {
    int start = 0;
    int length = 0;
    int16_t style = rsPlain;
    friend bool operator==(const TTokenRun&, const TTokenRun&) = default;
};

// The state carried from the end of one line to the start of the next:
// inside a multi-line comment, or inside a string of an element style.
struct TTokenState {
    bool inComment = false;
    int16_t stringStyle = -1; // run style index of the open string, -1 for none
    uint32_t Pack() const { return (inComment ? 1u : 0u) | (uint32_t(uint16_t(stringStyle)) << 1); }
    static TTokenState Unpack(uint32_t packed)
    {
        return {bool(packed & 1u), int16_t(uint16_t(packed >> 1))};
    }
    friend bool operator==(const TTokenState&, const TTokenState&) = default;
};

struct TStylerRules {
    struct Bracket {
        QChar start, end;
        int16_t style;
    };
    struct SymbolSet {
        QString symbols;
        int16_t style;
    };
    struct KeywordList {
        std::vector<QString> words; // sorted
        int16_t style;
    };

    QString lineComment;
    QString multiCommentLeft, multiCommentRight;
    QString hexIdentifier; // compared without regard to case
    std::vector<Bracket> brackets;
    std::vector<SymbolSet> symbolSets;
    std::vector<KeywordList> keywordLists;
    bool caseSensitive = false;
    bool urlAware = false;
    // Indexed by run style (TRunStyleIndex, then the elements).
    std::vector<TRunStyle> styles = std::vector<TRunStyle>(rsFirstElement);

    bool IsSymbol(QChar ch) const;
    int16_t SymbolStyle(QChar ch) const;
    // The keyword style of a word, -1 when it is none.
    int16_t KeywordStyle(QStringView word) const;
    // Sorts (and lower-cases unless caseSensitive) the keyword lists.
    void PrepareKeywords();
};

// Tokenizes one line from the state at its start; returns the state at its
// end. With runs == nullptr only the state is computed (no word look-ups).
TTokenState TokenizeLine(const TStylerRules& rules, QStringView line, TTokenState state,
                         std::vector<TTokenRun>* runs);

} // namespace velmora
