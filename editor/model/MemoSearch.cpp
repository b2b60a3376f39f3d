// FindText: searching the lines from the caret row, as the standard find
// dialog's options ask.
#include "editor/model/MemoModel.h"

namespace velmora {

namespace {

// Only a space or the line's edge bounds a whole word, so punctuation counts as part of it:
// searching "b" as a whole word fails in "(b)" but succeeds in "a b c".
bool IsWholeWord(QStringView line, qsizetype at, qsizetype length)
{
    const bool before = at == 0 || line[at - 1] == u' ';
    const bool after = at + length >= line.size() || line[at + length] == u' ';
    return before && after;
}

// The first (down) or last (up) match inside [from, to) of the line; -1 when none.
qsizetype MatchInLine(QStringView line, QStringView text, qsizetype from, qsizetype to, bool down,
                      Qt::CaseSensitivity cs, bool wholeWord)
{
    // Comparing in place: no lower-cased copies whose lengths could differ.
    const QStringView range = line.left(to);
    // The view is cut at `to`, so no match may run past it; a hit that is not a whole word retries
    // one character later, so overlapping candidates are still tried.
    if (down) {
        for (qsizetype at = range.indexOf(text, from, cs); at >= 0; at = range.indexOf(text, at + 1, cs))
            if (!wholeWord || IsWholeWord(line, at, text.size()))
                return at;
        return -1;
    }
    // At position 0 the loop stops by hand, because lastIndexOf with -1 would search again from
    // the end of the range.
    for (qsizetype at = range.lastIndexOf(text, range.size(), cs); at >= from;
         at = at > 0 ? range.lastIndexOf(text, at - 1, cs) : -1)
        if (!wholeWord || IsWholeWord(line, at, text.size()))
            return at;
    return -1;
}

} // namespace

int TKelMemoModel::FindText(const QString& text, int options)
{
    const bool down = options & frDown;
    const Qt::CaseSensitivity cs = (options & frMatchCase) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const bool wholeWord = options & frWholeWord;
    const int count = m_store.Count();
    if (!text.isEmpty() && count > 0) {
        // A one-row selection on the caret row is taken as the last match: the search starts right
        // of it going down or left of it going up, so repeating the find moves on to the next one.
        const bool selectionOnCaretRow = HasSelection() && m_selStart.row == m_selEnd.row &&
                                         m_selStart.row == m_caret.row;
        const int selLeft = std::min(m_selStart.col, m_selEnd.col);
        const int selRight = std::max(m_selStart.col, m_selEnd.col);
        // The caret row is clamped to the last line, and the loop ends at either edge with no
        // wrap-around.
        for (int row = std::min(m_caret.row, count - 1); row >= 0 && row < count; row += down ? 1 : -1) {
            const QStringView line = m_store.Line(row);
            qsizetype from = 0, to = line.size();
            if (row == m_caret.row && selectionOnCaretRow) {
                if (down)
                    from = selRight;
                else
                    to = selLeft;
            }
            // Selection columns can lie past the end of a short line.
            if (from > line.size())
                continue;
            const qsizetype at = MatchInLine(line, text, from, to, down, cs, wholeWord);
            if (at < 0)
                continue;
            // The returned index counts two characters per line break: a match at column 1 of row
            // 1 after a row "ab" gives 2 + 2 + 1 = 5.
            qsizetype index = at;
            for (int before = 0; before < row; ++before)
                index += m_store.LineLength(before) + 2; // CR LF
            PlaceCaretRaw({int(at), row});
            SetSelection({int(at), row}, {int(at + text.size()), row});
            return int(index);
        }
    }
    ClearSelection();
    return -1;
}

} // namespace velmora
