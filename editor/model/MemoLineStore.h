#pragma once
// The text of the code editor: lines kept in blocks that share one buffer
// each, so a 100,000-line unit costs little more than its characters. A
// block holds up to a few dozen lines back to back with the end offset of
// each; finding a line is a binary search over the blocks' first lines, and
// inserting or removing a range of lines touches the blocks at its ends only.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <vector>

namespace velmora {

class TMemoLineStore {
public:
    int Count() const { return m_count; }
    // A view of the line; valid until the next change of the store.
    QStringView Line(int index) const;
    QString LineText(int index) const { return Line(index).toString(); }
    int LineLength(int index) const { return int(Line(index).size()); }
    // Characters of all lines, line ends not counted.
    qsizetype CharCount() const;

    void SetLine(int index, QStringView text);
    // Replaces `length` characters at `column` of the line (in place, so a
    // keystroke in a long line moves the tail once instead of rebuilding it).
    void EditLine(int index, int column, int length, QStringView text);
    void InsertLines(int index, const QStringList& lines);
    void InsertLine(int index, QStringView text);
    void RemoveLines(int index, int count);
    void Clear();
    // All lines, for saving and comparisons.
    QStringList ToStringList() const;

private:
    struct Block {
        QString text;
        std::vector<int32_t> ends; // end offset of each line in text
        int Lines() const { return int(ends.size()); }
        int Start(int local) const { return local == 0 ? 0 : ends[size_t(local) - 1]; }
    };
    static constexpr int kBlockLines = 64;

    // The block holding the line and the line's index inside it.
    void Locate(int index, int& block, int& local) const;
    void RenumberFrom(int block);
    void SplitBlock(int block, int local);
    void MergeSmall(int block);
    Block MakeBlock(const QStringList& lines, int from, int to) const;

    std::vector<Block> m_blocks;
    std::vector<int> m_firstLine; // first line index of each block
    int m_count = 0;
};

} // namespace velmora
