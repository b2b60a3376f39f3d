#pragma once
// The code editor's model, without widgets: the lines, the state kept per
// line, caret and selection, every editing operation with the undo record it
// leaves, undo and redo, bookmarks, searching and the styler states. The
// TKelMemo control forwards to it and listens to it; tests, fuzzing and
// benchmarks use it alone.

#include "editor/model/MemoLineStore.h"
#include "editor/model/MemoStyleCache.h"
#include "editor/model/MemoUndo.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace velmora {

class TKelMemoStrings;

// State of a line that needed some: marks, the caller's object, error ranges.
class TLineProp {
public:
    TObject* UserObject = nullptr;
    std::vector<int> ErrorStarts;
    std::vector<int> ErrorLengths;
    bool Unfolded = true;
    int ClosedRegions = 0;
    bool InRegion = false;
    bool OpensRegion = false;
    bool BreakMark = false;
    bool CodeLine = false;
    bool ChangedMark = false;
    int MarkerImage = -1;
    bool BookmarkMark = false;
    bool WrapPart = false;

    // Nothing left worth keeping: the line can drop its record.
    bool IsEmpty() const
    {
        return !UserObject && ErrorStarts.empty() && !BreakMark && !CodeLine && !ChangedMark && MarkerImage < 0 &&
               !BookmarkMark && Unfolded && !ClosedRegions && !InRegion && !OpensRegion && !WrapPart;
    }
};

// Find options of the standard find dialog.
enum TFindOption : uint8_t { frDown = 1, frMatchCase = 2, frWholeWord = 4 };

// What the control (or a test) hears from the model.
class TMemoModelListener {
public:
    virtual ~TMemoModelListener() = default;
    virtual void ModelChanged() {}              // the text changed (change notification)
    virtual void ModelCaretMoved() {}           // caret or overwrite mode: scroll to it, status
    virtual void ModelSelectionChanged() {}
    virtual void ModelUndoChanged(bool /*canUndo*/, bool /*canRedo*/) {}
    virtual void ModelRepaint() {}              // marks or other state drawn
    // A word before a delimiter after the correction list: may change it.
    virtual void ModelWordComplete(QString& /*word*/) {}
};

class TKelMemoModel {
public:
    TKelMemoModel();
    ~TKelMemoModel();
    TKelMemoModel(const TKelMemoModel&) = delete;
    TKelMemoModel& operator=(const TKelMemoModel&) = delete;

    void SetListener(TMemoModelListener* listener) { m_listener = listener; }

    // ---- lines ----
    TKelMemoStrings* Lines() const { return m_strings.get(); }
    const TMemoLineStore& Store() const { return m_store; }
    int LineCount() const { return m_store.Count(); }
    QString LineText(int row) const { return m_store.LineText(row); }
    QString Text() const;
    void SetText(const QString& text);
    // Replaces all lines (a load): caret, selection and history reset.
    void LoadLines(QStringList lines);
    // The longest line seen (for the horizontal scroll extent); never shrinks below the longest loaded line.
    int LongestLine() const { return m_longestLine; }

    // ---- raw line primitives (no undo); used by the string list and replays ----
    void InsertLinesRaw(int index, const QStringList& lines);
    void RemoveLinesRaw(int index, int count);
    void SetLineRaw(int row, const QString& text);
    // Replaces the text from `at` spanning `removed` by `inserted` ("\n" breaks lines).
    void ReplaceRaw(TMemoPos at, const QString& removed, const QString& inserted);
    // The text between two ordered positions, lines joined by "\n".
    QString TextRange(TMemoPos from, TMemoPos to) const;

    // ---- options ----
    int TabSize() const { return m_tabSize; }
    void SetTabSize(int size);
    bool AutoIndent = true;
    bool AutoExpand = true;
    bool DelErase = true;
    bool SmartTabs = false;
    bool TrimTrailingSpaces = false;
    bool ReadOnly = false;
    bool OverwriteMode = false;
    int UndoLimit() const { return m_undo.Limit(); }
    void SetUndoLimit(int limit);
    // AutoCorrect: OldValue[i] becomes NewValue[i] before a word delimiter.
    bool AutoCorrectActive = true;
    QStringList AutoCorrectOld, AutoCorrectNew;

    // ---- caret and selection ----
    int CaretCol() const { return m_caret.col; }
    int CaretRow() const { return m_caret.row; }
    TMemoPos Caret() const { return m_caret; }
    void SetCaretRow(int row);
    void SetCaretCol(int col);
    void SetCaret(int col, int row);
    // Caret placement for undo, redo and replays: no padding, no trimming.
    void PlaceCaretRaw(TMemoPos pos);
    TMemoPos SelStart() const { return m_selStart; }
    TMemoPos SelEnd() const { return m_selEnd; }
    TMemoPos Anchor() const { return m_anchor; }
    bool HasSelection() const { return !(m_selStart == m_selEnd); }
    void SetSelection(TMemoPos start, TMemoPos end);
    // Moves the caret and extends the selection from the anchor.
    void ExtendSelectionTo(TMemoPos pos);
    void SelectAll();
    void ClearSelection();
    QString SelectedText() const;
    int SelLength() const { return int(SelectedText().size()); }
    // Ordered selection bounds.
    void OrderedSelection(TMemoPos& from, TMemoPos& to) const;

    // ---- editing ----
    bool CanEdit() const { return !ReadOnly; }
    void InsertChar(QChar ch);
    void NewLine();
    void DeleteChar();
    void Backspace();
    void DeleteWordBack();
    void DeleteLine();
    void DeleteSelection();
    void InsertText(const QString& text);
    // The user typed a character (the key-press path: delimiters run the
    // correction list, a selection is replaced with DelErase).
    void TypeChar(QChar ch);
    // Shift+Tab: caret left by TabSize.
    void UnindentCaret();
    // Before a word delimiter: the correction list (and the word-complete
    // hook) applied to the word before the caret.
    void ApplyCorrection();

    // ---- history ----
    TKelUndoList& UndoList() { return m_undo; }
    void Undo();
    void Redo();
    bool CanUndo() const { return m_undo.CanUndo(); }
    bool CanRedo() const { return m_undo.CanRedo(); }
    void ClearUndo();

    // ---- line state ----
    TLineProp* LineProp(int row) const;
    // The line's record, created on first use; nullptr outside the text.
    TLineProp* EnsureLineProp(int row);
    void SetBreakpoint(int line, bool on);
    bool IsBreakpoint(int line) const;
    void ClearBreakpoints();
    void SetCodeLine(int line, bool on);
    bool IsCodeLine(int line) const;
    void ClearCodeLines();
    void SetLineChanged(int line, bool on);
    bool IsLineChanged(int line) const;
    // Raise EInvalidOperation "Invalid bookmark index" outside 0..9.
    int GetBookmark(int index) const;
    void SetBookmark(int index, int line);
    int ActiveLine() const { return m_activeLine; }
    void SetActiveLine(int line) { m_activeLine = line; }

    // ---- search ----
    int FindText(const QString& text, int options);

    // ---- styling ----
    TMemoStyleCache& StyleCache() { return m_styles; }

    // ---- updates and notifications ----
    void BeginUpdate() { ++m_updateCount; }
    void EndUpdate();
    int UpdateCount() const { return m_updateCount; }
    // Text changed: fire the change notification (or keep it for EndUpdate).
    void NotifyChanged();

private:
    friend class TKelUndoList;
    friend class TDeleteBufUndo;

    void EnsureOneLine();
    void PadLine(int row, int col);
    TUndo* AddUndo(std::unique_ptr<TUndo> record);
    // Applies an edit and records it in the record.
    void Apply(TUndo& record, TMemoEdit edit);
    void MarkCaretLineChanged();
    void TrimLineOnLeave(int row);
    void FixBookmarksAfterRemove(int index, int count);
    int SmartTabStop(int col, bool forward) const;
    void NotifyCaret();
    void NotifyUndo();
    void NotifySelection();
    void Repaint();

    TMemoLineStore m_store;
    std::vector<int32_t> m_propSlots; // per line: index into m_props, -1 when none
    std::vector<std::unique_ptr<TLineProp>> m_props;
    std::vector<int32_t> m_freeProps;
    TMemoStyleCache m_styles;
    std::unique_ptr<TKelMemoStrings> m_strings;
    TKelUndoList m_undo;
    TMemoModelListener* m_listener = nullptr;

    TMemoPos m_caret, m_selStart, m_selEnd, m_anchor;
    std::array<int, 10> m_bookmarks;
    int m_activeLine = -1;
    int m_tabSize = 4;
    int m_longestLine = 0;
    int m_updateCount = 0;
    bool m_changePending = false;
    bool m_inReplay = false;
};

} // namespace velmora
