// The editor model: lines, raw primitives, caret and selection, line state
// and notifications. Editing operations are in MemoEditing.cpp, searching
// in MemoSearch.cpp.
#include "editor/model/MemoModel.h"

#include "editor/model/KelMemoStrings.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/TextFile.h"

#include <algorithm>

namespace velmora {

namespace {
// AutoExpand never pads a line beyond this column (or its own length).
constexpr int kMaxExpandColumn = 10000;
} // namespace

TKelMemoModel::TKelMemoModel() : m_strings(std::make_unique<TKelMemoStrings>(this)), m_undo(this)
{
    // The model always starts with one empty line and all bookmarks unset (-1).
    m_bookmarks.fill(-1);
    LoadLines({QString()});
}

TKelMemoModel::~TKelMemoModel() = default;

// ---- lines ----

QString TKelMemoModel::Text() const
{
    return m_strings->Text();
}

void TKelMemoModel::SetText(const QString& text)
{
    // A trailing break adds no empty line: "a\n" gives ["a"], "\n" gives [""], "" gives [""], so
    // the list is never empty.
    QString normal = NormalizeLineEnds(text);
    QStringList lines = normal.split(u'\n');
    if (normal.endsWith(u'\n'))
        lines.removeLast();
    for (QString& line : lines)
        line = m_strings->ExpandTabs(line);
    LoadLines(std::move(lines));
    // LoadLines only reports the cleared history, so the text change is announced here.
    NotifyChanged();
}

void TKelMemoModel::LoadLines(QStringList lines)
{
    // Everything tied to lines is reset: line props, styles, caret, selection, bookmarks and
    // history; m_propSlots gets one -1 (no prop) per line.
    m_props.clear();
    m_freeProps.clear();
    m_store.Clear();
    m_store.InsertLines(0, lines);
    m_propSlots.assign(size_t(m_store.Count()), -1);
    m_styles.Reset(m_store.Count());
    m_longestLine = 0;
    for (const QString& line : lines)
        m_longestLine = std::max(m_longestLine, int(line.size()));
    m_caret = m_selStart = m_selEnd = m_anchor = TMemoPos{};
    m_bookmarks.fill(-1);
    ClearUndo();
}

void TKelMemoModel::EnsureOneLine()
{
    // Restores the rule that the text holds at least one line.
    if (m_store.Count() == 0)
        InsertLinesRaw(0, {QString()});
}

// ---- raw primitives ----

void TKelMemoModel::InsertLinesRaw(int index, const QStringList& lines)
{
    // The raw primitives record no undo and send no notification themselves.
    if (lines.isEmpty())
        return;
    index = std::clamp(index, 0, m_store.Count());
    const int count = int(lines.size());
    m_store.InsertLines(index, lines);
    // m_propSlots stays parallel to the store's rows; new lines have no prop.
    m_propSlots.insert(m_propSlots.begin() + index, size_t(count), -1);
    m_styles.LinesInserted(index, count);
    for (int& line : m_bookmarks)
        if (line >= index)
            line += count;
    // m_longestLine only grows here; removals never shrink it.
    for (const QString& line : lines)
        m_longestLine = std::max(m_longestLine, int(line.size()));
}

void TKelMemoModel::RemoveLinesRaw(int index, int count)
{
    if (index < 0 || index >= m_store.Count() || count <= 0)
        return;
    count = std::min(count, m_store.Count() - index);
    // Props of removed lines are freed and their slots queued for reuse by EnsureLineProp.
    for (int row = index; row < index + count; ++row)
        if (const int32_t slot = m_propSlots[size_t(row)]; slot >= 0) {
            m_props[size_t(slot)].reset();
            m_freeProps.push_back(slot);
        }
    m_propSlots.erase(m_propSlots.begin() + index, m_propSlots.begin() + index + count);
    m_store.RemoveLines(index, count);
    m_styles.LinesRemoved(index, count);
    FixBookmarksAfterRemove(index, count);
}

void TKelMemoModel::FixBookmarksAfterRemove(int index, int count)
{
    // A bookmark on a removed line goes with it; those below move up.
    for (int& line : m_bookmarks)
        if (line >= index + count)
            line -= count;
        else if (line >= index)
            line = -1;
}

void TKelMemoModel::SetLineRaw(int row, const QString& text)
{
    if (row < 0 || row >= m_store.Count())
        return;
    m_store.SetLine(row, text);
    m_styles.LineChanged(row);
    m_longestLine = std::max(m_longestLine, int(text.size()));
}

TMemoPos TextEnd(TMemoPos at, const QString& text)
{
    // With no break the row stays and the column advances; otherwise the row moves by the break
    // count and the column is the length after the last break: at column 3, row 2, "ab\ncd" ends
    // at column 2, row 3.
    const qsizetype lastBreak = text.lastIndexOf(u'\n');
    if (lastBreak < 0)
        return {at.col + int(text.size()), at.row};
    return {int(text.size() - lastBreak - 1), at.row + int(text.count(u'\n'))};
}

void TKelMemoModel::ReplaceRaw(TMemoPos at, const QString& removed, const QString& inserted)
{
    if (at.row < 0 || at.row >= m_store.Count())
        return;
    const TMemoPos end = TextEnd(at, removed);
    // A replace inside one line with no break inserted is done in place in the store.
    if (at.row == end.row && !inserted.contains(u'\n')) {
        m_store.EditLine(at.row, at.col, end.col - at.col, inserted);
        m_styles.LineChanged(at.row);
        m_longestLine = std::max(m_longestLine, m_store.LineLength(at.row));
        return;
    }
    // Removed text spanning whole lines, replaced by whole lines or nothing.
    if (at.col == 0 && end.col == 0 && (inserted.isEmpty() || inserted.endsWith(u'\n'))) {
        // Whole lines go and come: the lines around keep their marks.
        RemoveLinesRaw(at.row, end.row - at.row);
        if (!inserted.isEmpty()) {
            QStringList lines = inserted.split(u'\n');
            // inserted ends with a break, so the split's last item is empty.
            lines.removeLast();
            InsertLinesRaw(at.row, lines);
        }
        return;
    }
    // Otherwise the first row's text before at.col and the end row's text after end.col wrap the
    // inserted parts: replacing "bc" in "abcd" with "X\nY" gives "aX" and "Yd".
    const QString head = m_store.Line(at.row).left(at.col).toString();
    const QString tail = m_store.Line(std::min(end.row, m_store.Count() - 1)).mid(end.col).toString();
    QStringList parts = inserted.split(u'\n');
    parts.first().prepend(head);
    parts.last().append(tail);
    // The first line keeps its identity (and marks); a joined lower line's go.
    SetLineRaw(at.row, parts.first());
    // Rows joined into the first are removed before the remaining parts go in below it.
    RemoveLinesRaw(at.row + 1, end.row - at.row);
    parts.removeFirst();
    InsertLinesRaw(at.row + 1, parts);
}

QString TKelMemoModel::TextRange(TMemoPos from, TMemoPos to) const
{
    // Reversed positions are swapped, columns clamped to their lines, rows joined with '\n', and
    // rows past the end dropped.
    if (to < from)
        std::swap(from, to);
    QString text;
    for (int row = from.row; row <= to.row && row < m_store.Count(); ++row) {
        const QStringView line = m_store.Line(row);
        const int start = row == from.row ? std::min(from.col, int(line.size())) : 0;
        const int stop = row == to.row ? std::min(to.col, int(line.size())) : int(line.size());
        if (row > from.row)
            text += u'\n';
        if (stop > start)
            text += line.mid(start, stop - start);
    }
    return text;
}

// ---- options ----

void TKelMemoModel::SetTabSize(int size)
{
    m_tabSize = std::clamp(size, 1, 64);
}

void TKelMemoModel::SetUndoLimit(int limit)
{
    // A new limit discards the existing history.
    m_undo.SetLimit(std::clamp(limit, 1, 100));
    ClearUndo();
}

// ---- caret and selection ----

void TKelMemoModel::SetCaretRow(int row)
{
    row = std::clamp(row, 0, std::max(0, m_store.Count() - 1));
    if (row == m_caret.row) {
        SetCaretCol(m_caret.col);
        return;
    }
    // m_caret.row changes before the trim, so a correction record it creates stores the caret on
    // the new row.
    const int left = m_caret.row;
    m_caret.row = row;
    TrimLineOnLeave(left);
    // The column is reapplied so it is clamped or padded for the new row.
    SetCaretCol(m_caret.col);
}

void TKelMemoModel::SetCaretCol(int col)
{
    // A negative column wraps to the end of the previous row, or becomes 0 on the first row.
    if (col < 0) {
        if (m_caret.row > 0) {
            SetCaretRow(m_caret.row - 1);
            col = m_store.LineLength(m_caret.row);
        } else {
            col = 0;
        }
    }
    const int length = m_store.LineLength(m_caret.row);
    if (col > length) {
        // With AutoExpand on writable text the line is padded with spaces up to the column, capped
        // at the larger of kMaxExpandColumn and the line length; otherwise the column stops at the
        // line end.
        if (AutoExpand && !ReadOnly && m_store.Count() > 0) {
            col = std::min(col, std::max(kMaxExpandColumn, length));
            PadLine(m_caret.row, col);
        } else {
            col = length;
        }
    }
    m_caret.col = col;
    NotifyCaret();
}

void TKelMemoModel::SetCaret(int col, int row)
{
    // The new column applies on the new row (no padding with the old one).
    if (std::clamp(row, 0, std::max(0, m_store.Count() - 1)) != m_caret.row)
        m_caret.col = std::max(0, col);
    SetCaretRow(row);
    SetCaretCol(col);
}

void TKelMemoModel::PlaceCaretRaw(TMemoPos pos)
{
    // No trim and no padding here; with AutoExpand the column may lie past the line's end.
    pos.row = std::clamp(pos.row, 0, std::max(0, m_store.Count() - 1));
    pos.col = std::max(0, pos.col);
    if (!AutoExpand)
        pos.col = std::min(pos.col, m_store.LineLength(pos.row));
    m_caret = pos;
    NotifyCaret();
}

void TKelMemoModel::PadLine(int row, int col)
{
    // A silent change: no undo record and no change notification.
    const int length = m_store.LineLength(row);
    if (col <= length)
        return;
    m_store.EditLine(row, length, 0, QString(col - length, u' '));
    m_styles.LineChanged(row);
    m_longestLine = std::max(m_longestLine, col);
}

void TKelMemoModel::TrimLineOnLeave(int row)
{
    // Skipped while undo or redo is being performed.
    if (!TrimTrailingSpaces || ReadOnly || m_undo.Performing() || row < 0 || row >= m_store.Count())
        return;
    const QStringView line = m_store.Line(row);
    int keep = int(line.size());
    // Only trailing spaces are counted, not other whitespace.
    while (keep > 0 && line[keep - 1] == u' ')
        --keep;
    if (keep == line.size())
        return;
    // Recorded, so undo gives the spaces back: in the newest record when
    // there is one, else in a correction record of its own.
    TMemoEdit edit{{keep, row}, line.mid(keep).toString(), QString()};
    if (TUndo* newest = m_undo.Newest()) {
        Apply(*newest, std::move(edit));
        return;
    }
    auto record = std::make_unique<TCorrectUndo>();
    // Trimming does not move the caret, so both carets are the same.
    record->SetBefore(m_caret);
    record->SetAfter(m_caret);
    Apply(*record, std::move(edit));
    AddUndo(std::move(record));
}

void TKelMemoModel::SetSelection(TMemoPos start, TMemoPos end)
{
    m_selStart = start;
    m_selEnd = end;
    // The anchor is the start, so later extensions grow from it.
    m_anchor = start;
    NotifySelection();
}

void TKelMemoModel::ExtendSelectionTo(TMemoPos pos)
{
    // The first extension anchors at the caret; the caret then moves (possibly trimming or
    // padding), and the selection may run backwards.
    if (!HasSelection())
        m_anchor = m_caret;
    SetCaret(pos.col, pos.row);
    m_selStart = m_anchor;
    m_selEnd = m_caret;
    NotifySelection();
}

void TKelMemoModel::SelectAll()
{
    const int last = std::max(0, m_store.Count() - 1);
    m_selStart = m_anchor = {0, 0};
    // The selection ends at the end of the last line.
    m_selEnd = {m_store.LineLength(last), last};
    NotifySelection();
}

void TKelMemoModel::ClearSelection()
{
    const bool had = HasSelection();
    m_selStart = m_selEnd = m_anchor = m_caret;
    // Only a selection that existed is announced as cleared.
    if (had)
        NotifySelection();
}

void TKelMemoModel::OrderedSelection(TMemoPos& from, TMemoPos& to) const
{
    // Relies on TMemoPos ordering.
    from = std::min(m_selStart, m_selEnd);
    to = std::max(m_selStart, m_selEnd);
}

QString TKelMemoModel::SelectedText() const
{
    if (!HasSelection())
        return {};
    TMemoPos from, to;
    OrderedSelection(from, to);
    return TextRange(from, to);
}

// ---- line state ----

TLineProp* TKelMemoModel::LineProp(int row) const
{
    if (row < 0 || row >= int(m_propSlots.size()))
        return nullptr;
    // A row with slot -1 has no prop, and LineProp gives null.
    const int32_t slot = m_propSlots[size_t(row)];
    return slot >= 0 ? m_props[size_t(slot)].get() : nullptr;
}

TLineProp* TKelMemoModel::EnsureLineProp(int row)
{
    if (row < 0 || row >= int(m_propSlots.size()))
        return nullptr;
    if (TLineProp* prop = LineProp(row))
        return prop;
    int32_t slot;
    // Freed slots are reused before m_props grows.
    if (!m_freeProps.empty()) {
        slot = m_freeProps.back();
        m_freeProps.pop_back();
        m_props[size_t(slot)] = std::make_unique<TLineProp>();
    } else {
        slot = int32_t(m_props.size());
        m_props.push_back(std::make_unique<TLineProp>());
    }
    m_propSlots[size_t(row)] = slot;
    return m_props[size_t(slot)].get();
}

void TKelMemoModel::SetBreakpoint(int line, bool on)
{
    // Switching off a mark on a line without a prop allocates nothing.
    if (!on && !LineProp(line))
        return;
    if (TLineProp* prop = EnsureLineProp(line)) {
        prop->BreakMark = on;
        Repaint();
    }
}

bool TKelMemoModel::IsBreakpoint(int line) const
{
    const TLineProp* prop = LineProp(line);
    return prop && prop->BreakMark;
}

void TKelMemoModel::ClearBreakpoints()
{
    // Props stay allocated; only the mark is cleared.
    for (auto& prop : m_props)
        if (prop)
            prop->BreakMark = false;
    Repaint();
}

void TKelMemoModel::SetCodeLine(int line, bool on)
{
    if (!on && !LineProp(line))
        return;
    if (TLineProp* prop = EnsureLineProp(line)) {
        prop->CodeLine = on;
        Repaint();
    }
}

bool TKelMemoModel::IsCodeLine(int line) const
{
    const TLineProp* prop = LineProp(line);
    return prop && prop->CodeLine;
}

void TKelMemoModel::ClearCodeLines()
{
    for (auto& prop : m_props)
        if (prop)
            prop->CodeLine = false;
    Repaint();
}

void TKelMemoModel::SetLineChanged(int line, bool on)
{
    if (!on && !LineProp(line))
        return;
    TLineProp* prop = EnsureLineProp(line);
    // Repaints only when the mark actually changes.
    if (prop && prop->ChangedMark != on) {
        prop->ChangedMark = on;
        Repaint();
    }
}

bool TKelMemoModel::IsLineChanged(int line) const
{
    const TLineProp* prop = LineProp(line);
    return prop && prop->ChangedMark;
}

int TKelMemoModel::GetBookmark(int index) const
{
    // Indexes 0 to 9 are valid; others throw EListError.
    if (index < 0 || index > 9)
        throw EListError(QStringLiteral("Invalid bookmark index"));
    return m_bookmarks[size_t(index)];
}

void TKelMemoModel::SetBookmark(int index, int line)
{
    if (index < 0 || index > 9)
        throw EListError(QStringLiteral("Invalid bookmark index"));
    int& slot = m_bookmarks[size_t(index)];
    // The old line keeps its mark while another bookmark index still points at it.
    if (TLineProp* old = LineProp(slot)) {
        old->BookmarkMark = false;
        for (int other = 0; other < int(m_bookmarks.size()); ++other)
            if (other != index && m_bookmarks[size_t(other)] == slot)
                old->BookmarkMark = true;
    }
    // A line outside the text (a mark restored onto a shorter file) is no bookmark.
    slot = line >= 0 && line < m_store.Count() ? line : -1;
    if (slot >= 0)
        EnsureLineProp(slot)->BookmarkMark = true;
    Repaint();
}

// ---- history ----

void TKelMemoModel::Undo()
{
    // Ignored when read-only or when there is nothing to undo.
    if (ReadOnly || !m_undo.CanUndo())
        return;
    m_undo.Undo();
    NotifyChanged();
}

void TKelMemoModel::Redo()
{
    if (ReadOnly || !m_undo.CanRedo())
        return;
    m_undo.Redo();
    NotifyChanged();
}

void TKelMemoModel::ClearUndo()
{
    m_undo.Clear();
    NotifyUndo();
}

TUndo* TKelMemoModel::AddUndo(std::unique_ptr<TUndo> record)
{
    // The record gets its model back pointer before it goes into the history; the pointer returned
    // is whatever the history's Add gives.
    record->Memo = this;
    TUndo* kept = m_undo.Add(std::move(record));
    NotifyUndo();
    // Every recorded edit changed the text.
    NotifyChanged();
    return kept;
}

// ---- notifications ----

void TKelMemoModel::EndUpdate()
{
    // Only the outermost EndUpdate sends a deferred change; an EndUpdate at zero does nothing.
    if (m_updateCount > 0 && --m_updateCount == 0 && m_changePending) {
        m_changePending = false;
        NotifyChanged();
    }
}

void TKelMemoModel::NotifyChanged()
{
    // Bookmarks past the end of the text are dropped even while the change notice is deferred.
    for (int& line : m_bookmarks)
        if (line >= m_store.Count())
            line = -1;
    if (m_updateCount > 0) {
        m_changePending = true;
        return;
    }
    if (m_listener)
        m_listener->ModelChanged();
}

void TKelMemoModel::NotifyCaret()
{
    // Caret moves during an update are dropped, not deferred; undo and selection notices go out
    // regardless.
    if (m_listener && m_updateCount == 0)
        m_listener->ModelCaretMoved();
}

void TKelMemoModel::NotifyUndo()
{
    if (m_listener)
        m_listener->ModelUndoChanged(CanUndo(), CanRedo());
}

void TKelMemoModel::NotifySelection()
{
    if (m_listener)
        m_listener->ModelSelectionChanged();
}

void TKelMemoModel::Repaint()
{
    if (m_listener && m_updateCount == 0)
        m_listener->ModelRepaint();
}

} // namespace velmora
