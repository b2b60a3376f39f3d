#pragma once
// The styler state at the start of every line, computed lazily. A flat array
// holds one packed state per line; everything before the watermark is known
// to be right. An edit only lowers the watermark and records the edited line
// as a break in the chain (no loop over the lines after it). Recomputing runs
// from the watermark up to the row asked for and, where a new state equals
// the cached one, jumps to the next break: the lines in between kept their
// chain. Far jumps tokenize without word look-ups (delimiters only).

#include "editor/model/MemoTokenizer.h"

#include <vector>

namespace velmora {

class TMemoLineStore;

class TMemoStyleCache {
public:
    void Reset(int lineCount);
    void LineChanged(int row);
    void LinesInserted(int index, int count);
    void LinesRemoved(int index, int count);

    // The state at the start of row.
    TTokenState StateAt(int row, const TMemoLineStore& lines, const TStylerRules& rules);
    // Tokenizes a row for painting; its end state feeds the chain.
    TTokenState TokenizeRow(int row, const TMemoLineStore& lines, const TStylerRules& rules,
                            std::vector<TTokenRun>& runs);
    // Lines tokenized so far (for tests and benchmarks of bounded work).
    long long TokenizedLines() const { return m_tokenized; }
    void ResetCounter() { m_tokenized = 0; }
    // Whether the cached start state of row is known to be right.
    bool IsValid(int row) const { return row < m_valid; }

private:
    static uint32_t Initial() { return TTokenState{}.Pack(); }
    void EnsureValid(int row, const TMemoLineStore& lines, const TStylerRules& rules);
    // The end state of line m_valid - 1 is known: move the watermark on.
    void Step(TTokenState out);
    void AddBreak(int row);
    void ShiftBreaks(int from, int delta);

    std::vector<uint32_t> m_states;
    std::vector<int> m_breaks; // sorted rows whose end state may not match the next row's cached state
    int m_valid = 1;           // rows below have right states
    int m_known = 1;           // rows from here on were never computed
    long long m_tokenized = 0;
};

} // namespace velmora
