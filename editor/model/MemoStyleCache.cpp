// Lazy per-line styler states; see MemoStyleCache.h.
#include "editor/model/MemoStyleCache.h"

#include "editor/model/MemoLineStore.h"

#include <algorithm>

namespace velmora {

namespace {
// Inserting more lines than this forgets what lies after them instead of
// recording a break per line.
constexpr int kMaxBreaksPerInsert = 64;
} // namespace

// Row 0 always starts in the initial state, so it counts as valid and known even with zero lines.
void TMemoStyleCache::Reset(int lineCount)
{
    m_states.assign(size_t(std::max(0, lineCount)), Initial());
    m_breaks.clear();
    m_valid = 1;
    m_known = 1;
}

// Keeps the breaks sorted and free of duplicates; negative rows, such as the row before an insert
// at 0, are dropped.
void TMemoStyleCache::AddBreak(int row)
{
    if (row < 0)
        return;
    auto it = std::lower_bound(m_breaks.begin(), m_breaks.end(), row);
    if (it == m_breaks.end() || *it != row)
        m_breaks.insert(it, row);
}

void TMemoStyleCache::ShiftBreaks(int from, int delta)
{
    for (int& row : m_breaks)
        if (row >= from)
            row += delta;
}

// The row's own start state stays right, but its end state may change, so the next row's start is
// no longer trusted.
void TMemoStyleCache::LineChanged(int row)
{
    AddBreak(row);
    m_valid = std::min(m_valid, row + 1);
}

void TMemoStyleCache::LinesInserted(int index, int count)
{
    if (count <= 0)
        return;
    m_states.insert(m_states.begin() + index, size_t(count), Initial());
    ShiftBreaks(index, count);
    if (m_known > index)
        m_known += count;
    if (count <= kMaxBreaksPerInsert) {
        // Each inserted row and the one before it get a break, since none of their end states has
        // been checked: inserting 2 lines at 5 adds breaks 4, 5 and 6.
        for (int row = index - 1; row < index + count; ++row)
            AddBreak(row);
    } else {
        // Past the limit, everything cached after the inserted block is forgotten: m_known drops
        // to index + 1 and later breaks go, so recomputing treats those rows as never computed.
        AddBreak(index - 1);
        m_known = std::min(m_known, index + 1);
        m_breaks.erase(std::lower_bound(m_breaks.begin(), m_breaks.end(), m_known), m_breaks.end());
    }
    m_states[0] = Initial();
    if (index == 0)
        AddBreak(0);
    // The inserted rows hold placeholder states, so the watermark falls to the first of them, but
    // never below 1.
    m_valid = std::max(1, std::min(m_valid, index));
    m_known = std::max(m_known, 1);
}

void TMemoStyleCache::LinesRemoved(int index, int count)
{
    const int total = int(m_states.size());
    if (count <= 0 || index >= total)
        return;
    count = std::min(count, total - index);
    m_states.erase(m_states.begin() + index, m_states.begin() + index + count);
    m_breaks.erase(std::lower_bound(m_breaks.begin(), m_breaks.end(), index),
                   std::lower_bound(m_breaks.begin(), m_breaks.end(), index + count));
    ShiftBreaks(index + count, -count);
    // A known-rows mark inside the removed block falls back to its start.
    if (m_known > index + count)
        m_known -= count;
    else if (m_known > index)
        m_known = std::max(1, index);
    if (m_states.empty())
        return Reset(0);
    m_states[0] = Initial();
    // The row before the removal now feeds a different next row.
    AddBreak(std::max(0, index - 1));
    m_valid = std::max(1, std::min(m_valid, index));
}

void TMemoStyleCache::Step(TTokenState out)
{
    const int next = m_valid;
    // The row just tokenized has its end state settled, so its break goes when it is the first
    // one.
    if (!m_breaks.empty() && m_breaks.front() == next - 1)
        m_breaks.erase(m_breaks.begin());
    if (next >= int(m_states.size())) {
        m_valid = int(m_states.size());
        return;
    }
    const uint32_t packed = out.Pack();
    // Example: next = 10, m_known = 50, breaks {30}: the states of rows 10 to 30 stand, so the
    // watermark jumps to 31 and tokenizing resumes at row 30.
    if (next < m_known && m_states[size_t(next)] == packed) {
        // The chain joins what was cached: right up to the next break.
        auto it = std::lower_bound(m_breaks.begin(), m_breaks.end(), next);
        const int limit = it != m_breaks.end() ? std::min(*it, m_known - 1) : m_known - 1;
        m_valid = std::max(next + 1, limit + 1);
        return;
    }
    m_states[size_t(next)] = packed;
    m_valid = next + 1;
    m_known = std::max(m_known, next + 1);
}

void TMemoStyleCache::EnsureValid(int row, const TMemoLineStore& lines, const TStylerRules& rules)
{
    // Tokenizes without runs, so no keyword look-ups happen; each pass moves the watermark on by
    // at least one row.
    row = std::min(row, int(m_states.size()) - 1);
    while (m_valid <= row) {
        const int line = m_valid - 1;
        ++m_tokenized;
        Step(TokenizeLine(rules, lines.Line(line), TTokenState::Unpack(m_states[size_t(line)]), nullptr));
    }
}

TTokenState TMemoStyleCache::StateAt(int row, const TMemoLineStore& lines, const TStylerRules& rules)
{
    if (row <= 0 || m_states.empty())
        return {};
    EnsureValid(row, lines, rules);
    return TTokenState::Unpack(m_states[size_t(std::min(row, int(m_states.size()) - 1))]);
}

TTokenState TMemoStyleCache::TokenizeRow(int row, const TMemoLineStore& lines, const TStylerRules& rules,
                                         std::vector<TTokenRun>& runs)
{
    const TTokenState start = StateAt(row, lines, rules);
    ++m_tokenized;
    const TTokenState out = TokenizeLine(rules, lines.Line(row), start, &runs);
    // StateAt left the watermark at row + 1 or beyond; only when it is exactly row + 1 does this
    // row's end state extend the chain without extra work.
    if (m_valid == row + 1)
        Step(out);
    return out;
}

} // namespace velmora
