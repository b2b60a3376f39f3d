// The editing operations of the editor model. Each applies its changes as
// exact edits (removed and inserted text at a position) and keeps them in
// the undo record it adds, so undo and redo replay them with the raw
// primitives; see MemoUndo.h.
#include "editor/model/KelMemoStrings.h"
#include "editor/model/MemoModel.h"
#include "host/rtl/TextFile.h"

#include <algorithm>

namespace velmora {

namespace {

// Returns 2 where a surrogate pair starts at col and 1 otherwise, so overwrite and delete take a
// whole non-BMP character.
int CharLengthAt(QStringView line, int col)
{
    if (col + 1 < line.size() && line[col].isHighSurrogate() && line[col + 1].isLowSurrogate())
        return 2;
    return 1;
}

// The mirror for the character ending at col, used by Backspace.
int CharLengthBefore(QStringView line, int col)
{
    if (col >= 2 && line[col - 1].isLowSurrogate() && line[col - 2].isHighSurrogate())
        return 2;
    return 1;
}

int LeadingSpaces(QStringView line)
{
    int count = 0;
    while (count < line.size() && line[count] == u' ')
        ++count;
    return count;
}

// The index where the trailing spaces begin: "ab  " gives 2, and an all-space line gives 0.
int TrailingSpaceStart(QStringView line)
{
    int keep = int(line.size());
    while (keep > 0 && line[keep - 1] == u' ')
        --keep;
    return keep;
}

bool IsWordChar(QChar ch)
{
    return ch.isLetterOrNumber() || ch == u'_';
}

// Line breaks as the records' Text shows them.
QString WithCrLf(const QString& text)
{
    QString copy = text;
    return copy.replace(u'\n', QStringLiteral("\r\n"));
}

} // namespace

// Every edit of these operations passes through here. A position past the line end is moved to the
// end and the gap is prepended as spaces: inserting "x" at column 7 of a 4-character line becomes
// inserting three spaces and "x" at column 4. The record keeps that padded edit, so undo removes
// the padding too.
void TKelMemoModel::Apply(TUndo& record, TMemoEdit edit)
{
    // A position beyond the line end: the padding belongs to the edit.
    const int length = m_store.LineLength(edit.at.row);
    if (edit.at.col > length) {
        edit.inserted.prepend(QString(edit.at.col - length, u' '));
        edit.at.col = length;
    }
    ReplaceRaw(edit.at, edit.removed, edit.inserted);
    // While the undo stack replays, no ChangedMark is set; fresh edits mark every row from the
    // start of the edit to the end of the inserted text.
    if (!m_undo.Performing()) {
        const TMemoPos end = TextEnd(edit.at, edit.inserted);
        for (int row = edit.at.row; row <= end.row; ++row)
            if (TLineProp* prop = EnsureLineProp(row))
                prop->ChangedMark = true;
    }
    record.AddEdit(std::move(edit));
}

// Reads only the nearest line above the caret that is not blank; a word start is a non-space
// character at index 0 or after a space. For "if  x = 1" the starts are 0, 4, 6 and 8, so forward
// from column 2 gives 4 and backward from 7 gives 6. Returns -1 when no start qualifies or no such
// line exists.
int TKelMemoModel::SmartTabStop(int col, bool forward) const
{
    // Word starts of the nearest non-blank line above.
    for (int row = m_caret.row - 1; row >= 0; --row) {
        const QStringView line = m_store.Line(row);
        if (line.trimmed().isEmpty())
            continue;
        int best = -1;
        for (int i = 0; i < line.size(); ++i) {
            if (line[i] == u' ' || (i > 0 && line[i - 1] != u' '))
                continue;
            if (forward && i > col)
                return i;
            if (!forward && i < col)
                best = i;
        }
        return best;
    }
    return -1;
}

void TKelMemoModel::InsertChar(QChar ch)
{
    if (!CanEdit())
        return;
    EnsureOneLine();
    auto record = std::make_unique<TInsertCharUndo>();
    record->SetBefore(m_caret);
    const QStringView line = m_store.Line(m_caret.row);
    TMemoPos after = m_caret;
    // The tab width shrinks to reach a smart stop: with the caret at column 2 and a stop at 4, two
    // spaces are inserted.
    if (ch == u'\t') {
        int width = m_tabSize;
        if (SmartTabs)
            if (const int stop = SmartTabStop(m_caret.col, true); stop > m_caret.col)
                width = stop - m_caret.col;
        if (OverwriteMode) {
            // The caret moves on; a line it passes the end of is filled.
            after.col += width;
            // record->Text stays empty here; the empty edit at the new column is what makes Apply
            // pad the line out to it.
            if (after.col > line.size())
                Apply(*record, {{after.col, after.row}, QString(), QString()});
        } else {
            const QString spaces(width, u' ');
            Apply(*record, {m_caret, QString(), spaces});
            after.col += width;
            record->Text = spaces;
        }
    } else {
        QString removed;
        // Overwrite replaces the character under the caret, a whole surrogate pair included; at or
        // past the line end nothing is removed.
        if (OverwriteMode && m_caret.col < line.size())
            removed = line.mid(m_caret.col, CharLengthAt(line, m_caret.col)).toString();
        Apply(*record, {m_caret, removed, QString(ch)});
        after.col += 1;
        record->Text = QString(ch);
    }
    ClearSelection();
    // The caret must be placed before SetAfter, so the record holds the new position.
    PlaceCaretRaw(after);
    record->SetAfter(m_caret);
    AddUndo(std::move(record));
    ClearSelection();
}

void TKelMemoModel::NewLine()
{
    if (!CanEdit())
        return;
    EnsureOneLine();
    const QStringView line = m_store.Line(m_caret.row);
    // A caret in virtual space splits the line at its end.
    const int col = std::min(m_caret.col, int(line.size()));
    // The head keeps no trailing spaces; the tail loses its trailing (and,
    // with AutoIndent, leading) spaces and gets the indent.
    const int headEnd = TrailingSpaceStart(line.left(col));
    QStringView tail = line.mid(col);
    tail = tail.left(TrailingSpaceStart(tail));
    // With AutoIndent, splitting "  ab  cd " at column 5 removes "  cd " from column 4 and inserts
    // a newline, two spaces and "cd". This leaves "  ab" and "  cd", with the caret at column 2 of
    // the new row.
    int indent = 0;
    if (AutoIndent) {
        tail = tail.mid(LeadingSpaces(tail));
        // The indent never exceeds the caret column, so breaking inside the leading spaces indents
        // no further than the caret.
        indent = std::min(LeadingSpaces(line), m_caret.col);
    }
    auto record = std::make_unique<TInsertCharUndo>();
    record->SetBefore(m_caret);
    // The record's Text writes the break as "\r", while the applied edit uses "\n".
    record->Text = QStringLiteral("\r") + QString(indent, u' ');
    const QString inserted = u'\n' + QString(indent, u' ') + tail.toString();
    Apply(*record, {{headEnd, m_caret.row}, line.mid(headEnd).toString(), inserted});
    const int row = m_caret.row;
    PlaceCaretRaw({indent, row + 1});
    record->SetAfter(m_caret);
    AddUndo(std::move(record));
    ClearSelection();
    TrimLineOnLeave(row);
}

// Within a line, the character under the caret is removed; at or past the end, the next line is
// joined. At the end of the last line nothing happens and no undo record is added.
void TKelMemoModel::DeleteChar()
{
    if (!CanEdit())
        return;
    EnsureOneLine();
    const QStringView line = m_store.Line(m_caret.row);
    auto record = std::make_unique<TDeleteCharUndo>();
    record->SetBefore(m_caret);
    if (m_caret.col < line.size()) {
        const QString removed = line.mid(m_caret.col, CharLengthAt(line, m_caret.col)).toString();
        record->Text = removed;
        Apply(*record, {m_caret, removed, QString()});
    } else if (m_caret.row < m_store.Count() - 1) {
        // A caret beyond the end pads the line before the join.
        if (m_caret.col > line.size())
            Apply(*record, {m_caret, QString(), QString()});
        // The padding and the removal of the line break go into the same record.
        record->Text = QStringLiteral("\r");
        Apply(*record, {m_caret, QStringLiteral("\n"), QString()});
    } else {
        return;
    }
    record->SetAfter(m_caret);
    AddUndo(std::move(record));
    ClearSelection();
}

void TKelMemoModel::Backspace()
{
    if (!CanEdit())
        return;
    EnsureOneLine();
    const QStringView line = m_store.Line(m_caret.row);
    // A caret past the end just moves one column left, with no edit and no undo record.
    if (m_caret.col > line.size()) {
        // Virtual space: the caret moves, nothing is removed.
        PlaceCaretRaw({m_caret.col - 1, m_caret.row});
        return;
    }
    // Smart unindent applies while the caret is within the leading spaces: it removes the spaces
    // back to the previous word start of the line above, or tabSize of them when none is found.
    // With the caret at column 8 and a start at 4 above, four spaces are removed.
    if (SmartTabs && m_caret.col > 0 && LeadingSpaces(line) >= m_caret.col) {
        int stop = SmartTabStop(m_caret.col, false);
        if (stop < 0)
            stop = std::max(0, m_caret.col - m_tabSize);
        auto record = std::make_unique<TInsertCharUndo>();
        record->SetBefore(m_caret);
        Apply(*record, {{stop, m_caret.row}, line.mid(stop, m_caret.col - stop).toString(), QString()});
        PlaceCaretRaw({stop, m_caret.row});
        record->SetAfter(m_caret);
        AddUndo(std::move(record));
        ClearSelection();
        return;
    }
    auto record = std::make_unique<TDeleteCharUndo>();
    record->Backward = true;
    record->SetBefore(m_caret);
    if (m_caret.col > 0) {
        const int length = CharLengthBefore(line, m_caret.col);
        const TMemoPos at{m_caret.col - length, m_caret.row};
        record->Text = line.mid(at.col, length).toString();
        Apply(*record, {at, record->Text, QString()});
        PlaceCaretRaw(at);
    } else if (m_caret.row > 0) {
        const TMemoPos at{m_store.LineLength(m_caret.row - 1), m_caret.row - 1};
        record->Text = QStringLiteral("\r");
        Apply(*record, {at, QStringLiteral("\n"), QString()});
        PlaceCaretRaw(at);
    } else {
        return;
    }
    record->SetAfter(m_caret);
    AddUndo(std::move(record));
    ClearSelection();
}

// Repeats Backspace until the caret stops moving, changes row, reaches column 0 or follows a
// space. At the end of "a foo bar " it removes the trailing space, then "bar", and stops with "a
// foo " left. Each step is a separate Backspace call with its own AddUndo.
void TKelMemoModel::DeleteWordBack()
{
    if (!CanEdit())
        return;
    for (;;) {
        const TMemoPos before = m_caret;
        Backspace();
        if (m_caret == before || m_caret.row != before.row || m_caret.col == 0 ||
            m_store.Line(m_caret.row).mid(m_caret.col - 1, 1) == u" ")
            break;
    }
}

void TKelMemoModel::DeleteLine()
{
    if (!CanEdit())
        return;
    EnsureOneLine();
    const int row = m_caret.row;
    const int count = m_store.Count();
    const QString line = m_store.LineText(row);
    auto record = std::make_unique<TDeleteLineUndo>();
    record->SetBefore(m_caret);
    record->Text = line;
    // There are three cases. The only line is emptied and kept; an inner line goes with its
    // following break and the caret stays on its row; the last line goes with the break before it
    // and the caret moves up a row. In every case the caret ends at column 0.
    if (count == 1) {
        Apply(*record, {{0, 0}, line, QString()});
        PlaceCaretRaw({0, 0});
    } else if (row < count - 1) {
        Apply(*record, {{0, row}, line + u'\n', QString()});
        PlaceCaretRaw({0, row});
    } else {
        Apply(*record, {{m_store.LineLength(row - 1), row - 1}, u'\n' + line, QString()});
        PlaceCaretRaw({0, row - 1});
    }
    record->SetAfter(m_caret);
    AddUndo(std::move(record));
    ClearSelection();
}

void TKelMemoModel::DeleteSelection()
{
    if (!CanEdit() || !HasSelection())
        return;
    TMemoPos from, to;
    OrderedSelection(from, to);
    // A selection starting past the last line removes nothing. One ending past it is cut at the
    // end of the last line, and both ends are clamped to their line lengths.
    if (from.row >= m_store.Count()) {
        ClearSelection();
        return;
    }
    if (to.row >= m_store.Count())
        to = {m_store.LineLength(m_store.Count() - 1), m_store.Count() - 1};
    from.col = std::min(from.col, m_store.LineLength(from.row));
    to.col = std::min(to.col, m_store.LineLength(to.row));
    const QString removed = TextRange(from, to);
    auto record = std::make_unique<TDeleteBufUndo>();
    record->SetBefore(m_caret);
    record->SelStartCol = from.col;
    record->SelStartRow = from.row;
    record->SelEndCol = to.col;
    record->SelEndRow = to.row;
    // Text holds the removed text with CRLF breaks, plus one more CRLF when a multi-row selection
    // ends at column 0.
    record->Text = WithCrLf(removed);
    if (to.row > from.row && to.col == 0)
        record->Text += QStringLiteral("\r\n");
    Apply(*record, {from, removed, QString()});
    m_selStart = m_selEnd = m_anchor = from;
    PlaceCaretRaw(from);
    record->SetAfter(m_caret);
    TUndo* kept = AddUndo(std::move(record));
    // Trailing spaces left on the joined line are removed as a further edit in the same record,
    // but only when AddUndo returned one.
    if (TrimTrailingSpaces && kept) {
        const QStringView line = m_store.Line(from.row);
        if (const int keep = TrailingSpaceStart(line); keep < line.size())
            Apply(*kept, {{keep, from.row}, line.mid(keep).toString(), QString()});
    }
    NotifySelection();
}

void TKelMemoModel::InsertText(const QString& text)
{
    if (!CanEdit())
        return;
    DeleteSelection();
    EnsureOneLine();
    const QString normal = m_strings->ExpandTabs(NormalizeLineEnds(text));
    // The selection has already been deleted, so inserting empty text still removes it.
    if (normal.isEmpty())
        return;
    auto record = std::make_unique<TPasteUndo>();
    record->SetBefore(m_caret);
    record->Text = WithCrLf(normal);
    const int length = m_store.LineLength(m_caret.row);
    const TMemoPos at{std::min(m_caret.col, length), m_caret.row};
    // Padding is added here so the caret can be placed at the end of the padded text.
    const QString padded = m_caret.col > length ? QString(m_caret.col - length, u' ') + normal : normal;
    Apply(*record, {at, QString(), padded});
    PlaceCaretRaw(TextEnd(at, padded));
    record->SetAfter(m_caret);
    AddUndo(std::move(record));
    ClearSelection();
}

void TKelMemoModel::UnindentCaret()
{
    // Moves only the caret, never below column 0: from column 6 with tab size 4 it goes to 2, and
    // from 3 it goes to 0.
    SetCaretCol(std::max(0, m_caret.col - m_tabSize));
}

void TKelMemoModel::ApplyCorrection()
{
    if (!CanEdit() || m_caret.row >= m_store.Count())
        return;
    const QStringView line = m_store.Line(m_caret.row);
    const int end = std::min(m_caret.col, int(line.size()));
    int start = end;
    // The word is the run of letters, digits and underscores ending at the caret, such as "teh" in
    // "x teh" with the caret after it.
    while (start > 0 && IsWordChar(line[start - 1]))
        --start;
    if (start == end)
        return;
    const QString word = line.mid(start, end - start).toString();
    QString replacement = word;
    if (AutoCorrectActive) {
        const int index = int(AutoCorrectOld.indexOf(word));
        // The replacement is the string at the same index in AutoCorrectNew; an index past its end
        // leaves the word unchanged.
        if (index >= 0 && index < AutoCorrectNew.size())
            replacement = AutoCorrectNew[index];
    }
    // The listener hears of every completed word, whether replaced or not.
    if (m_listener)
        m_listener->ModelWordComplete(replacement);
    if (replacement == word)
        return;
    auto record = std::make_unique<TCorrectUndo>();
    record->SetBefore(m_caret);
    // Text holds the whole line as it was before the correction.
    record->Text = line.toString();
    Apply(*record, {{start, m_caret.row}, word, replacement});
    // The caret shifts by the length change: correcting "u" to "you" moves it two columns right.
    PlaceCaretRaw({m_caret.col + int(replacement.size() - word.size()), m_caret.row});
    record->SetAfter(m_caret);
    AddUndo(std::move(record));
}

void TKelMemoModel::TypeChar(QChar ch)
{
    // Control characters and DEL are never typed, and nothing is typed in ReadOnly mode.
    if (ReadOnly || ch < u' ' || ch == QChar(127))
        return;
    // Without DelErase, a selection is not deleted; InsertChar only clears it.
    if (DelErase && HasSelection())
        DeleteSelection();
    // A character that ends a word first triggers correction of the word before the caret, so
    // typing a space after "teh" corrects it and then inserts the space. Surrogate halves never
    // trigger correction.
    if (!IsWordChar(ch) && !ch.isSurrogate())
        ApplyCorrection();
    InsertChar(ch);
}

} // namespace velmora
