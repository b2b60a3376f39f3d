/*
 * Declares the code editor control and a published subclass of it. The control owns its model and
 * passes editing, selection, undo, line-state and most option calls straight to it. As the model's
 * listener, it turns the model's notifications into scroll-range updates, repaints and events. The
 * scroll area sends input, painting, scrolling and focus back through the public input methods.
 * The scroll position lives both in m_topRow and m_leftCol and in the area's scroll bars, kept in
 * step by SetTopRow, SetLeftCol and ViewScrolled. Styling comes from an optional shared styler,
 * from which the control prepares rules of its own.
 */
#pragma once
// TKelCustomMemo / TKelMemo: the code editor control. A TWinControl whose
// widget is our scroll area; the viewport paints the visible rows and
// columns only (gutter with line numbers and marks, styled text, selection,
// caret). Text, line state, editing and undo live in the model
// (TKelMemoModel), which the control forwards to and listens to.

#include "editor/KelMemoOptions.h"
#include "editor/model/KelMemoStrings.h"
#include "editor/model/MemoModel.h"
#include "host/gui/WinControl.h"

#include <memory>

// Only pointers to these classes appear below, so forward declarations are enough.
class QTimer;

namespace velmora {

class TKelCustomMemoStyler;
class TKelMemoArea;

// These are the editor's own event types. The reference parameters (bool& and QString&) let a
// handler pass a value back. Each type has a matching signature string in KelMemo.cpp, where var
// marks the reference parameters.
VELMORA_EVENT_TYPE(TGutterClickEvent, void(TObject*, int))
VELMORA_EVENT_TYPE(TUndoChangeEvent, void(TObject*, bool, bool))
VELMORA_EVENT_TYPE(TOverwriteToggleEvent, void(TObject*, bool&))
VELMORA_EVENT_TYPE(TWordCompleteEvent, void(TObject*, QString&))
VELMORA_EVENT_TYPE(TGetAutoCompletionListEvent, void(TObject*, TStrings*))

class TKelCustomMemo : public TWinControl, private TMemoModelListener {
    // Pairs with VELMORA_IMPLEMENT_CLASS(TKelCustomMemo) in KelMemo.cpp.
    VELMORA_CLASS(TKelCustomMemo, TWinControl)

    explicit TKelCustomMemo(TComponent* owner);
    ~TKelCustomMemo() override;
    static void Publish();

    // The model is exposed directly. Changes made through it still reach this control, because the
    // constructor makes the control its listener.
    TKelMemoModel& Model() { return *m_model; }
    const TKelMemoModel& Model() const { return *m_model; }
    // The strings object belongs to the model. SetLines copies text into it and never replaces it.
    TKelMemoStrings* Lines() const { return m_model->Lines(); }
    void SetLines(TKelMemoStrings* lines);

    // ---- caret and view ----
    int CaretCol() const { return m_model->CaretCol(); }
    void SetCaretCol(int col) { m_model->SetCaretCol(col); }
    int CaretRow() const { return m_model->CaretRow(); }
    void SetCaretRow(int row) { m_model->SetCaretRow(row); }
    // TopRow and LeftCol are the first visible row and column, counted from 0. Their setters clamp
    // the value and mirror it into the scroll bars.
    int TopRow() const { return m_topRow; }
    void SetTopRow(int row);
    int LeftCol() const { return m_leftCol; }
    void SetLeftCol(int col);
    // The active line is stored in the model. SetActiveLine may also scroll to bring it into view.
    int ActiveLine() const { return m_model->ActiveLine(); }
    void SetActiveLine(int line);
    // Rows and columns the viewport shows completely.
    int VisibleRows() const;
    int VisibleCols() const;
    void ScrollToCaret();

    // ---- selection and editing ----
    void SelectAll() { m_model->SelectAll(); }
    void ClearSelection() { m_model->ClearSelection(); }
    QString SelectedText() const { return m_model->SelectedText(); }
    int SelLength() const { return m_model->SelLength(); }
    void InsertChar(QChar ch) { m_model->InsertChar(ch); }
    void NewLine() { m_model->NewLine(); }
    void DeleteChar() { m_model->DeleteChar(); }
    void Backspace() { m_model->Backspace(); }
    void DeleteWordBack() { m_model->DeleteWordBack(); }
    void DeleteLine() { m_model->DeleteLine(); }
    void DeleteSelection() { m_model->DeleteSelection(); }
    void InsertText(const QString& text) { m_model->InsertText(text); }
    void CutToClipboard();
    void CopyToClipboard();
    void PasteFromClipboard();
    void Undo() { m_model->Undo(); }
    void Redo() { m_model->Redo(); }
    bool CanUndo() const { return m_model->CanUndo(); }
    bool CanRedo() const { return m_model->CanRedo(); }
    void ClearUndo() { m_model->ClearUndo(); }

    // ---- line state ----
    void SetBreakpoint(int line, bool on) { m_model->SetBreakpoint(line, on); }
    bool IsBreakpoint(int line) const { return m_model->IsBreakpoint(line); }
    void ClearBreakpoints() { m_model->ClearBreakpoints(); }
    void SetCodeLine(int line, bool on) { m_model->SetCodeLine(line, on); }
    bool IsCodeLine(int line) const { return m_model->IsCodeLine(line); }
    void ClearCodeLines() { m_model->ClearCodeLines(); }
    void SetLineChanged(int line, bool on) { m_model->SetLineChanged(line, on); }
    int GetBookmark(int index) const { return m_model->GetBookmark(index); }
    void SetBookmark(int index, int line) { m_model->SetBookmark(index, line); }
    int FindText(const QString& text, int options) { return m_model->FindText(text, options); }
    // BeginUpdate only forwards. EndUpdate is defined in KelMemo.cpp because it also repaints once
    // the model's update count is back to zero.
    void BeginUpdate() { m_model->BeginUpdate(); }
    void EndUpdate();

    // ---- files ----
    // Raise EFOpenError "Cannot open file "<path>". <reason>"; the text stays as it was.
    void LoadFromFile(const QString& path);
    // UTF-8 with CR LF, replacing the file atomically (a failed save keeps the old file).
    void SaveToFile(const QString& path) const;

    // ---- options (published) ----
    int TabSize() const { return m_model->TabSize(); }
    void SetTabSize(int size) { m_model->SetTabSize(size); }
    bool AutoIndent() const { return m_model->AutoIndent; }
    void SetAutoIndent(bool on) { m_model->AutoIndent = on; }
    bool AutoExpand() const { return m_model->AutoExpand; }
    void SetAutoExpand(bool on) { m_model->AutoExpand = on; }
    bool DelErase() const { return m_model->DelErase; }
    void SetDelErase(bool on) { m_model->DelErase = on; }
    bool SmartTabs() const { return m_model->SmartTabs; }
    void SetSmartTabs(bool on) { m_model->SmartTabs = on; }
    bool TrimTrailingSpaces() const { return m_model->TrimTrailingSpaces; }
    void SetTrimTrailingSpaces(bool on) { m_model->TrimTrailingSpaces = on; }
    int UndoLimit() const { return m_model->UndoLimit(); }
    void SetUndoLimit(int limit) { m_model->SetUndoLimit(limit); }
    bool ReadOnly() const { return m_model->ReadOnly; }
    void SetReadOnly(bool on) { m_model->ReadOnly = on; }
    bool OverwriteMode() const { return m_model->OverwriteMode; }
    // Besides setting the model flag, this fires OnStatusChange and repaints.
    void SetOverwriteMode(bool on);
    bool WantTab() const { return m_wantTab; }
    void SetWantTab(bool on) { m_wantTab = on; }
    bool CaseSensitive() const { return m_caseSensitive; }
    void SetCaseSensitive(bool on);
    bool UseStyler() const { return m_useStyler; }
    // The setters for CaseSensitive, UseStyler, SyntaxStyles, UrlAware and BkColor all rebuild the
    // prepared styler rules and reset the line style cache.
    void SetUseStyler(bool on);
    TKelCustomMemoStyler* SyntaxStyles() const { return m_styler; }
    void SetSyntaxStyles(TKelCustomMemoStyler* styler);
    bool UrlAware() const { return m_urlAware; }
    void SetUrlAware(bool on);
    bool EnhancedHomeKey() const { return m_enhancedHomeKey; }
    void SetEnhancedHomeKey(bool on) { m_enhancedHomeKey = on; }
    TColor BkColor() const { return m_bkColor; }
    void SetBkColor(TColor color);
    TColor SelColor() const { return m_selColor; }
    // The comma operator stores the value and then schedules a repaint. Nothing else in the
    // control is recomputed for these colors.
    void SetSelColor(TColor color) { m_selColor = color, UpdateView(); }
    TColor SelBkColor() const { return m_selBkColor; }
    void SetSelBkColor(TColor color) { m_selBkColor = color, UpdateView(); }
    TColor BreakpointColor() const { return m_breakpointColor; }
    void SetBreakpointColor(TColor color) { m_breakpointColor = color, UpdateView(); }
    TColor BreakpointTextColor() const { return m_breakpointTextColor; }
    void SetBreakpointTextColor(TColor color) { m_breakpointTextColor = color, UpdateView(); }
    int RightMargin() const { return m_rightMargin; }
    void SetRightMargin(int col) { m_rightMargin = col, UpdateView(); }
    TColor RightMarginColor() const { return m_rightMarginColor; }
    void SetRightMarginColor(TColor color) { m_rightMarginColor = color, UpdateView(); }
    bool ShowRightMargin() const { return m_showRightMargin; }
    void SetShowRightMargin(bool on) { m_showRightMargin = on, UpdateView(); }
    TKelGutter* Gutter() const { return m_gutter.get(); }
    // The owned object stays in place; the argument is only handed to its Assign and is not kept.
    // The two setters below work the same way.
    void SetGutter(TKelGutter* gutter) { m_gutter->Assign(gutter); }
    TKelActiveLineSettings* ActiveLineSettings() const { return m_activeLineSettings.get(); }
    void SetActiveLineSettings(TKelActiveLineSettings* s) { m_activeLineSettings->Assign(s); }
    TKelAutoCorrect* AutoCorrect() const { return m_autoCorrect.get(); }
    void SetAutoCorrect(TKelAutoCorrect* correct) { m_autoCorrect->Assign(correct); }
    // Stored only: the IDE runs without folding and wrapping.
    bool CodeFolding() const { return m_codeFolding; }
    void SetCodeFolding(bool on) { m_codeFolding = on; }
    TWordWrapStyle WordWrap() const { return m_wordWrap; }
    void SetWordWrap(TWordWrapStyle wrap) { m_wordWrap = wrap; }

    // The tokenizing rules of this editor (prepared from its styler).
    const TStylerRules* Rules() const { return m_rules.get(); }
    // The gutter's current width (widening past DigitCount digits).
    int GutterPixels() const;
    // These are pixels measured by UpdateMetrics, each at least 1. The header's initial values
    // only apply until the constructor measures the font.
    int CharWidth() const { return m_charWidth; }
    int LineHeight() const { return m_lineHeight; }

    // There is one event property for each event registered at the end of Publish.
    VELMORA_EVENT_PROPERTY(TNotifyEvent, OnChange)
    VELMORA_EVENT_PROPERTY(TGutterClickEvent, OnGutterClick)
    VELMORA_EVENT_PROPERTY(TGutterClickEvent, OnGutterRightClick)
    VELMORA_EVENT_PROPERTY(TUndoChangeEvent, OnUndoChange)
    VELMORA_EVENT_PROPERTY(TNotifyEvent, OnSelectionChange)
    VELMORA_EVENT_PROPERTY(TNotifyEvent, OnStatusChange)
    VELMORA_EVENT_PROPERTY(TOverwriteToggleEvent, OnOverwriteToggle)
    VELMORA_EVENT_PROPERTY(TNotifyEvent, OnFind)
    VELMORA_EVENT_PROPERTY(TNotifyEvent, OnReplace)
    VELMORA_EVENT_PROPERTY(TWordCompleteEvent, OnWordComplete)
    VELMORA_EVENT_PROPERTY(TGetAutoCompletionListEvent, OnGetAutoCompletionList)

public:
    // ---- input (the host layer and the scroll area call these) ----
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void KeyPress(QChar& key) override;
    bool WantsKey(uint16_t key, TShiftState shift) const override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    QWidget* ClientOriginWidget() const override;
    // Besides the base handling, this drops the styler pointer when that styler is being removed.
    void Notification(TComponent* component, TOperation operation) override;
    // Called by the scroll area's paintEvent inside GuardedCall, with the rectangle that needs
    // painting.
    void PaintView(QPainter& painter, const QRect& area);
    // The area calls this after its own resize handling; the memo then recalculates the scroll
    // ranges for the new size.
    void ViewResized();
    // The area calls this whenever a scroll bar value changes, whether from the user or from
    // SetTopRow or SetLeftCol.
    void ViewScrolled();
    void WheelRows(int rows);
    void TypeText(const QString& text);
    void FocusChanged(bool focused);

protected:
    // Fire the events; the IDE's subclass adds to them.
    virtual void Change();
    // These are virtual so the IDE's subclass can add to the events they fire.
    virtual void GutterClick(int line);
    virtual void GetCompletionList(TStrings* list);
    // Completion list and parameter hint (Ctrl+Space, Ctrl+Shift+Space).
    virtual void ShowCompletion() {}
    virtual void ShowParameterHint() {}
    void FontChanged() override;

private:
    // The painter reads the private state directly: metrics, colors, rules, caret visibility and
    // scroll position.
    friend class TKelMemoPainter;
    // TMemoModelListener
    void ModelChanged() override;
    void ModelCaretMoved() override;
    void ModelSelectionChanged() override;
    void ModelUndoChanged(bool canUndo, bool canRedo) override;
    void ModelRepaint() override;
    void ModelWordComplete(QString& word) override;

    bool MovementKey(uint16_t key, TShiftState shift);
    bool EditingKey(uint16_t key, TShiftState shift);
    bool ControlKey(uint16_t key, TShiftState shift);
    void MoveCaret(TMemoPos pos, bool extend);
    TMemoPos WordMove(bool right) const;
    TMemoPos PositionAt(int x, int y) const;
    void SelectWordAt(TMemoPos pos);
    void ToggleOverwrite();
    void RebuildRules();
    void UpdateMetrics();
    // Schedules a repaint of the viewport (text and gutter).
    void UpdateView();
    void UpdateScrollRange();
    void AutoScrollStep();
    void SyncCorrectionList();

    // The model is created before the constructor body runs. Its listener is cleared first thing
    // in the destructor.
    std::unique_ptr<TKelMemoModel> m_model;
    // This is the scroll area whose viewport shows the text. The destructor detaches it, so its
    // later Qt events no longer reach the control.
    TKelMemoArea* m_area = nullptr;
    // Both timers are QObject children of m_area, so Qt deletes them together with the area.
    QTimer* m_caretTimer = nullptr;
    QTimer* m_dragTimer = nullptr;
    std::unique_ptr<TKelGutter> m_gutter;
    std::unique_ptr<TKelActiveLineSettings> m_activeLineSettings;
    std::unique_ptr<TKelAutoCorrect> m_autoCorrect;
    // Rebuilt by RebuildRules; a null value means unstyled text.
    std::unique_ptr<TStylerRules> m_rules;
    // Not owned by the control. It is registered for free notification, so the pointer is cleared
    // when the styler is freed.
    TKelCustomMemoStyler* m_styler = nullptr;

    int m_topRow = 0, m_leftCol = 0;
    int m_charWidth = 8, m_lineHeight = 16, m_ascent = 12;
    bool m_wantTab = true;
    bool m_caseSensitive = false;
    // Set to match whether a styler is present each time SyntaxStyles changes, and set false when
    // that styler is freed.
    bool m_useStyler = true;
    bool m_urlAware = false;
    bool m_enhancedHomeKey = false;
    bool m_codeFolding = false;
    TWordWrapStyle m_wordWrap = wwNone;
    // Flipped by the caret timer, and forced true on caret moves and focus changes.
    bool m_caretVisible = true;
    bool m_focused = false;
    bool m_dragging = false;
    QPoint m_dragPoint;
    // These initial values are the same numbers that Publish registers as defaults.
    TColor m_bkColor = 16777215;
    TColor m_selColor = 16777215;
    TColor m_selBkColor = 8388608;
    TColor m_breakpointColor = 255;
    TColor m_breakpointTextColor = 16777215;
    int m_rightMargin = 80;
    TColor m_rightMarginColor = 14869218;
    bool m_showRightMargin = true;
    // Records whether the loaded file ended with a line end. LoadFromFile sets it and SaveToFile
    // passes it on; it is true for text that was never loaded.
    bool m_finalLineEnd = true;
};

// Adds nothing to its base apart from its own class registration and constructor.
class TKelMemo : public TKelCustomMemo {
    VELMORA_CLASS(TKelMemo, TKelCustomMemo)
    explicit TKelMemo(TComponent* owner);
};

} // namespace velmora
