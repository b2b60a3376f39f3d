// The editor's command keys. KeyDown runs OnKeyDown, then the command table;
// every key the table acts on is zeroed, so it acts once (no KeyPress
// follows) and the form's shortcuts get only the keys left over.
#include "editor/KelMemo.h"

namespace velmora {

namespace {
// Letters and digits in the Unicode sense, plus the underscore, count as word characters. WordMove
// uses this to find word boundaries.
bool IsWordChar(QChar ch)
{
    return ch.isLetterOrNumber() || ch == u'_';
}
} // namespace

// Return is always claimed by the memo. Tab is claimed only when m_wantTab is set. Every other
// key, and Tab when m_wantTab is off, is decided by TWinControl::WantsKey.
bool TKelCustomMemo::WantsKey(uint16_t key, TShiftState shift) const
{
    if (key == VK_RETURN)
        return true;
    if (key == VK_TAB)
        return m_wantTab;
    return TWinControl::WantsKey(key, shift);
}

// The base call runs first, so an OnKeyDown handler can swallow a key by zeroing it before any
// command sees it. SyncCorrectionList runs before every command key. The three handlers
// short-circuit, so a key taken by MovementKey never reaches ControlKey or EditingKey.
void TKelCustomMemo::KeyDown(uint16_t& key, TShiftState shift)
{
    TWinControl::KeyDown(key, shift);
    if (!key)
        return;
    SyncCorrectionList();
    if (MovementKey(key, shift) || ControlKey(key, shift) || EditingKey(key, shift))
        key = 0;
}

// KeyPress only inserts printable text. Characters below space and DEL (127) are ignored here, so
// Tab (9) and Return (13) act only through EditingKey in KeyDown. Each other character is typed as
// a one-character string and then cleared, so nothing later handles it again.
void TKelCustomMemo::KeyPress(QChar& key)
{
    TWinControl::KeyPress(key);
    if (key.isNull() || key < u' ' || key == QChar(127))
        return;
    TypeText(QString(key));
    key = QChar();
}

// When extending, only the moving end of the selection goes to pos. Otherwise the caret is placed
// first and the selection dropped after it.
void TKelCustomMemo::MoveCaret(TMemoPos pos, bool extend)
{
    if (extend) {
        m_model->ExtendSelectionTo(pos);
        return;
    }
    m_model->SetCaret(pos.col, pos.row);
    m_model->ClearSelection();
}

// WordMove only computes a target; it does not move the caret. The column is clamped to the line
// length because the caret may sit past the line end. Right: skip the rest of the current word,
// then the gap after it. For example, in "foo  bar" column 1 moves to 3, then to 5. Left: skip the
// gap, then the word. From column 5 that gives 3, then 0.
TMemoPos TKelCustomMemo::WordMove(bool right) const
{
    const TKelMemoModel& m = *m_model;
    TMemoPos pos = m.Caret();
    QStringView line = m.Store().Line(pos.row);
    int col = std::min(pos.col, int(line.size()));
    if (right) {
        // At or past the line end, moving right goes to column 0 of the next row. On the last row
        // it stays at the clamped column.
        if (col >= line.size())
            return pos.row + 1 < m.LineCount() ? TMemoPos{0, pos.row + 1} : TMemoPos{col, pos.row};
        while (col < line.size() && IsWordChar(line[col]))
            ++col;
        while (col < line.size() && !IsWordChar(line[col]))
            ++col;
        return {col, pos.row};
    }
    if (col == 0)
        return pos.row > 0 ? TMemoPos{m.Store().LineLength(pos.row - 1), pos.row - 1} : pos;
    while (col > 0 && !IsWordChar(line[col - 1]))
        --col;
    while (col > 0 && IsWordChar(line[col - 1]))
        --col;
    return {col, pos.row};
}

// Returns true when the key was a movement and was consumed. Any key with Alt is declined. lastRow
// is floored at 0 so an empty model still gives a valid row.
bool TKelCustomMemo::MovementKey(uint16_t key, TShiftState shift)
{
    const bool extend = shift.Contains(ssShift);
    const bool ctrl = shift.Contains(ssCtrl);
    if (shift.Contains(ssAlt))
        return false;
    TKelMemoModel& m = *m_model;
    const TMemoPos caret = m.Caret();
    const int lastRow = std::max(0, m.LineCount() - 1);
    // The end column ignores trailing spaces only, not tabs. For example, "ab  " gives 2.
    auto lineEnd = [&](int row) {
        const QStringView line = m.Store().Line(row);
        int end = int(line.size());
        while (end > 0 && line[end - 1] == u' ')
            --end;
        return end;
    };
    // Returns 2 when a single step would split a UTF-16 surrogate pair, so the caret never lands
    // between its halves. It always reads the caret's row. The col <= line.size() test keeps a
    // caret past the line end from indexing outside the line.
    auto pairStep = [&](int col, bool right) {
        const QStringView line = m.Store().Line(caret.row);
        if (right && col + 1 < line.size() && line[col].isHighSurrogate() && line[col + 1].isLowSurrogate())
            return 2;
        if (!right && col >= 2 && col <= line.size() && line[col - 1].isLowSurrogate() &&
            line[col - 2].isHighSurrogate())
            return 2;
        return 1;
    };
    switch (key) {
    case VK_LEFT:
        if (ctrl)
            MoveCaret(WordMove(false), extend);
        else if (caret.col == 0 && caret.row > 0)
            MoveCaret({m.Store().LineLength(caret.row - 1), caret.row - 1}, extend);
        else
            MoveCaret({std::max(0, caret.col - pairStep(caret.col, false)), caret.row}, extend);
        return true;
    case VK_RIGHT: {
        if (ctrl) {
            MoveCaret(WordMove(true), extend);
            return true;
        }
        // Without Shift the caret may move past the line end. With Shift the min stops it at
        // LineLength. The max keeps a caret already beyond the end from jumping back: for length 3
        // and caret column 5, min(6, max(5, 3)) = 5.
        int col = caret.col + pairStep(caret.col, true);
        // Extending stops at the line end.
        if (extend)
            col = std::min(col, std::max(caret.col, m.Store().LineLength(caret.row)));
        MoveCaret({col, caret.row}, extend);
        return true;
    }
    // Ctrl+Up and Ctrl+Down are declined and stay free for the form's shortcuts. Vertical moves
    // keep the column, even past the end of a shorter line.
    case VK_UP:
        if (ctrl)
            return false;
        MoveCaret({caret.col, std::max(0, caret.row - 1)}, extend);
        return true;
    case VK_DOWN:
        if (ctrl)
            return false;
        MoveCaret({caret.col, std::min(lastRow, caret.row + 1)}, extend);
        return true;
    case VK_HOME: {
        // Ctrl+Home goes to row 0, column 0. With m_enhancedHomeKey and no Ctrl, Home goes to the
        // first non-space column instead: "   x" gives 3.
        const int row = ctrl ? 0 : caret.row;
        int col = 0;
        if (m_enhancedHomeKey && !ctrl) {
            const QStringView line = m.Store().Line(row);
            while (col < line.size() && line[col] == u' ')
                ++col;
        }
        MoveCaret({col, row}, extend);
        return true;
    }
    case VK_END: {
        // End uses lineEnd, so trailing spaces are skipped. Ctrl+End goes to the last row.
        const int row = ctrl ? lastRow : caret.row;
        MoveCaret({lineEnd(row), row}, extend);
        return true;
    }
    case VK_PRIOR:
    case VK_NEXT: {
        // The caret row moves one page and is clamped to the text: with 20 visible rows and the
        // caret on row 5, PageUp gives row 0. The top row shifts by the same delta.
        const int page = VisibleRows();
        const int delta = key == VK_PRIOR ? -page : page;
        const int row = std::clamp(caret.row + delta, 0, lastRow);
        SetTopRow(m_topRow + delta);
        MoveCaret({caret.col, row}, extend);
        return true;
    }
    default: return false;
    }
}

// An OnOverwriteToggle handler can veto the switch by clearing allow. The status event and the
// repaint happen either way.
void TKelCustomMemo::ToggleOverwrite()
{
    bool allow = true;
    OnOverwriteToggle(this, allow);
    if (allow)
        m_model->OverwriteMode = !m_model->OverwriteMode;
    OnStatusChange(this);
    UpdateView();
}

// Any Insert is consumed. Ctrl+Insert copies, Shift+Insert pastes, and Insert with neither of
// those toggles overwrite, even with Alt held. All other keys need Ctrl without Alt.
bool TKelCustomMemo::ControlKey(uint16_t key, TShiftState shift)
{
    const bool ctrl = shift.Contains(ssCtrl);
    const bool alt = shift.Contains(ssAlt);
    const bool shifted = shift.Contains(ssShift);
    if (key == VK_INSERT) {
        if (ctrl)
            CopyToClipboard();
        else if (shifted)
            PasteFromClipboard();
        else
            ToggleOverwrite();
        return true;
    }
    if (!ctrl || alt)
        return false;
    switch (key) {
    case 'A': SelectAll(); return true;
    case 'C': CopyToClipboard(); return true;
    case 'V': PasteFromClipboard(); return true;
    case 'X': CutToClipboard(); return true;
    // Ctrl+Z undoes and Ctrl+Shift+Z redoes. Ctrl+Shift+Y is declined.
    case 'Z':
        if (shifted)
            Redo();
        else
            Undo();
        return true;
    case 'Y':
        if (shifted)
            return false;
        Redo();
        return true;
    case 'F':
        // Find and Replace are consumed only when a handler is assigned. Otherwise Ctrl+F and
        // Ctrl+H stay with the form's shortcuts.
        if (!OnFind.IsAssigned())
            return false;
        OnFind(this);
        return true;
    case 'H':
        if (!OnReplace.IsAssigned())
            return false;
        OnReplace(this);
        return true;
    case VK_SPACE:
        // Ctrl+Shift+Space shows the parameter hint. Ctrl+Space shows completion.
        if (shifted)
            ShowParameterHint();
        else
            ShowCompletion();
        return true;
    default: return false;
    }
}

bool TKelCustomMemo::EditingKey(uint16_t key, TShiftState shift)
{
    const bool ctrl = shift.Contains(ssCtrl);
    const bool alt = shift.Contains(ssAlt);
    const bool shifted = shift.Contains(ssShift);
    TKelMemoModel& m = *m_model;
    switch (key) {
    // Backspace is always consumed. Alt undoes and Alt+Shift redoes; Ctrl deletes the word before
    // the caret. With DelErase set and a selection present, the selection is deleted. Otherwise
    // one character is deleted backwards.
    case VK_BACK:
        if (alt) {
            if (shifted)
                Redo();
            else
                Undo();
        } else if (ctrl) {
            m.DeleteWordBack();
        } else if (m.DelErase && m.HasSelection()) {
            m.DeleteSelection();
        } else {
            m.Backspace();
        }
        return true;
    case VK_DELETE:
        // Alt+Delete is declined and Shift+Delete cuts. Otherwise Delete follows the same DelErase
        // rule as Backspace.
        if (alt)
            return false;
        if (shifted)
            CutToClipboard();
        else if (m.DelErase && m.HasSelection())
            m.DeleteSelection();
        else
            m.DeleteChar();
        return true;
    case VK_TAB:
        // Tab is handled only when m_wantTab is set and Alt is not held. Ctrl+Tab is swallowed
        // without effect. Shift+Tab unindents at the caret.
        if (!m_wantTab || alt)
            return false;
        if (ctrl)
            return true;
        if (shifted) {
            m.UnindentCaret();
            return true;
        }
        // In a read-only memo the key is still consumed, so it inserts nothing and nothing else
        // acts on it. Otherwise the selection may be erased, then ApplyCorrection runs before the
        // tab is inserted.
        if (!m.ReadOnly) {
            if (m.DelErase && m.HasSelection())
                m.DeleteSelection();
            m.ApplyCorrection();
            m.InsertChar(u'\t');
        }
        return true;
    case VK_RETURN:
        // Ctrl+Return and Alt+Return are declined. Return follows the same sequence as Tab, ending
        // with NewLine instead of a tab.
        if (ctrl || alt)
            return false;
        if (!m.ReadOnly) {
            if (m.DelErase && m.HasSelection())
                m.DeleteSelection();
            m.ApplyCorrection();
            m.NewLine();
        }
        return true;
    default: return false;
    }
}

} // namespace velmora
