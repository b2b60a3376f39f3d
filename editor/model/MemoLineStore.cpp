// Lines in shared-buffer blocks; see MemoLineStore.h.
#include "editor/model/MemoLineStore.h"

#include <algorithm>

namespace velmora {

// upper_bound finds the first block that starts after index, and the one before holds the line:
// with first lines {0,64,128}, index 70 gives block 1, local 6. index must be in range and
// m_firstLine current.
void TMemoLineStore::Locate(int index, int& block, int& local) const
{
    auto it = std::upper_bound(m_firstLine.begin(), m_firstLine.end(), index);
    block = int(it - m_firstLine.begin()) - 1;
    local = index - m_firstLine[size_t(block)];
}

QStringView TMemoLineStore::Line(int index) const
{
    // An index out of range gives an empty view.
    if (index < 0 || index >= m_count)
        return {};
    int block, local;
    Locate(index, block, local);
    const Block& b = m_blocks[size_t(block)];
    const int start = b.Start(local);
    return QStringView(b.text).mid(start, b.ends[size_t(local)] - start);
}

// Only line texts are stored; line ends exist as offsets, so the sum counts no break characters.
qsizetype TMemoLineStore::CharCount() const
{
    qsizetype total = 0;
    for (const Block& b : m_blocks)
        total += b.text.size();
    return total;
}

void TMemoLineStore::SetLine(int index, QStringView text)
{
    EditLine(index, 0, LineLength(index), text);
}

void TMemoLineStore::EditLine(int index, int column, int length, QStringView text)
{
    if (index < 0 || index >= m_count)
        return;
    int block, local;
    Locate(index, block, local);
    Block& b = m_blocks[size_t(block)];
    const int start = b.Start(local);
    const int lineLength = b.ends[size_t(local)] - start;
    // Column and length are clamped into the line: on a 5-character line, column 8 with length 3
    // becomes column 5 with length 0, an append.
    column = std::clamp(column, 0, lineLength);
    length = std::clamp(length, 0, lineLength - column);
    b.text.replace(start + column, length, text.data(), text.size());
    // The block's line count is unchanged, so only the ends from this line on shift and
    // m_firstLine stays valid.
    const int delta = int(text.size()) - length;
    if (delta)
        for (size_t i = size_t(local); i < b.ends.size(); ++i)
            b.ends[i] += delta;
}

// Builds a block from lines[from, to), reserving the exact text size first; each end is the buffer
// size after appending its line.
TMemoLineStore::Block TMemoLineStore::MakeBlock(const QStringList& lines, int from, int to) const
{
    Block b;
    qsizetype size = 0;
    for (int i = from; i < to; ++i)
        size += lines[i].size();
    b.text.reserve(size);
    b.ends.reserve(size_t(to - from));
    for (int i = from; i < to; ++i) {
        b.text += lines[i];
        b.ends.push_back(int32_t(b.text.size()));
    }
    return b;
}

// Moves lines from local onwards into a new block after this one, rebasing their ends by the cut;
// a cut at either edge does nothing. The caller renumbers afterwards.
void TMemoLineStore::SplitBlock(int block, int local)
{
    Block& b = m_blocks[size_t(block)];
    if (local <= 0 || local >= b.Lines())
        return;
    Block tail;
    const int cut = b.Start(local);
    tail.text = b.text.mid(cut);
    for (size_t i = size_t(local); i < b.ends.size(); ++i)
        tail.ends.push_back(b.ends[i] - cut);
    b.text.truncate(cut);
    b.text.squeeze();
    b.ends.resize(size_t(local));
    m_blocks.insert(m_blocks.begin() + block + 1, std::move(tail));
}

void TMemoLineStore::MergeSmall(int block)
{
    // Joins neighbours that fit in one block, so deleting many lines never
    // leaves a long trail of tiny blocks.
    for (int b = std::max(0, block - 1); b <= block && b + 1 < int(m_blocks.size());) {
        Block& first = m_blocks[size_t(b)];
        Block& second = m_blocks[size_t(b) + 1];
        if (first.Lines() + second.Lines() > kBlockLines) {
            ++b;
            continue;
        }
        // The second block's ends move up by the first block's text length.
        const int offset = int(first.text.size());
        first.text += second.text;
        for (int32_t end : second.ends)
            first.ends.push_back(end + offset);
        m_blocks.erase(m_blocks.begin() + b + 1);
    }
}

// Entries before block are taken as correct; resize follows blocks added or removed, and m_count
// is rederived from the last block.
void TMemoLineStore::RenumberFrom(int block)
{
    m_firstLine.resize(m_blocks.size());
    for (size_t i = size_t(std::max(0, block)); i < m_blocks.size(); ++i)
        m_firstLine[i] = i == 0 ? 0 : m_firstLine[i - 1] + m_blocks[i - 1].Lines();
    m_count = m_blocks.empty() ? 0 : m_firstLine.back() + m_blocks.back().Lines();
}

void TMemoLineStore::InsertLine(int index, QStringView text)
{
    InsertLines(index, QStringList{text.toString()});
}

void TMemoLineStore::InsertLines(int index, const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    index = std::clamp(index, 0, m_count);
    const int n = int(lines.size());
    // An empty store is filled with blocks of up to kBlockLines lines.
    if (m_blocks.empty()) {
        for (int from = 0; from < n; from += kBlockLines)
            m_blocks.push_back(MakeBlock(lines, from, std::min(n, from + kBlockLines)));
        RenumberFrom(0);
        return;
    }
    int block, local;
    // Locate cannot find index == m_count, so an append targets the past-the-end position of the
    // last block.
    if (index == m_count) {
        block = int(m_blocks.size()) - 1;
        local = m_blocks.back().Lines();
    } else {
        Locate(index, block, local);
    }
    // A small insert is spliced into one block: later ends shift by the inserted length and the
    // new ends are offset by the insertion point.
    if (n <= kBlockLines) {
        Block& b = m_blocks[size_t(block)];
        const Block added = MakeBlock(lines, 0, n);
        const int at = b.Start(local);
        b.text.insert(at, added.text);
        const int length = int(added.text.size());
        for (size_t i = size_t(local); i < b.ends.size(); ++i)
            b.ends[i] += length;
        std::vector<int32_t> ends;
        ends.reserve(added.ends.size());
        for (int32_t end : added.ends)
            ends.push_back(end + at);
        b.ends.insert(b.ends.begin() + local, ends.begin(), ends.end());
        // A block over twice kBlockLines is halved, so repeated small inserts keep blocks bounded:
        // 120 lines plus 10 makes 130, split at 65.
        if (b.Lines() > 2 * kBlockLines)
            SplitBlock(block, b.Lines() / 2);
        RenumberFrom(block);
        return;
    }
    // A bulk insert: new blocks between the two halves of the block.
    int insertAt = block;
    // The new blocks go after the block when the position is its end, before it when the position
    // is its start, and otherwise between the halves of a split.
    if (local >= m_blocks[size_t(block)].Lines())
        insertAt = block + 1;
    else if (local > 0) {
        SplitBlock(block, local);
        insertAt = block + 1;
    }
    std::vector<Block> added;
    for (int from = 0; from < n; from += kBlockLines)
        added.push_back(MakeBlock(lines, from, std::min(n, from + kBlockLines)));
    m_blocks.insert(m_blocks.begin() + insertAt, std::make_move_iterator(added.begin()),
                    std::make_move_iterator(added.end()));
    // The inserted blocks follow block, so renumbering from it covers them.
    RenumberFrom(block);
}

void TMemoLineStore::RemoveLines(int index, int count)
{
    if (index < 0 || index >= m_count || count <= 0)
        return;
    count = std::min(count, m_count - index);
    int block, local;
    Locate(index, block, local);
    const int firstBlock = block;
    while (count > 0) {
        Block& b = m_blocks[size_t(block)];
        // Each pass removes what the range needs from this block from local on; an emptied block
        // is erased, so the next one slides into the same index.
        const int n = std::min(count, b.Lines() - local);
        const int start = b.Start(local);
        // The removed lines are contiguous in the buffer, so their length is one end minus one
        // start.
        const int length = b.ends[size_t(local + n - 1)] - start;
        b.text.remove(start, length);
        b.ends.erase(b.ends.begin() + local, b.ends.begin() + local + n);
        for (size_t i = size_t(local); i < b.ends.size(); ++i)
            b.ends[i] -= length;
        count -= n;
        if (b.ends.empty())
            m_blocks.erase(m_blocks.begin() + block);
        else
            ++block;
        local = 0;
    }
    if (!m_blocks.empty())
        MergeSmall(std::min(firstBlock, int(m_blocks.size()) - 1));
    // MergeSmall may have merged into the block before firstBlock, so renumbering starts there.
    RenumberFrom(std::max(0, firstBlock - 1));
}

void TMemoLineStore::Clear()
{
    m_blocks.clear();
    m_firstLine.clear();
    m_count = 0;
}

QStringList TMemoLineStore::ToStringList() const
{
    QStringList lines;
    lines.reserve(m_count);
    for (const Block& b : m_blocks)
        for (int i = 0; i < b.Lines(); ++i)
            lines.append(b.text.mid(b.Start(i), b.ends[size_t(i)] - b.Start(i)));
    return lines;
}

} // namespace velmora
