// TKelCustomMemo: construction, publishing, the model's notifications, the
// view (scrolling, metrics), stylers, clipboard and files. Keys are in
// KelMemoKeys.cpp, the mouse in KelMemoMouse.cpp, painting in KelMemoPaint.cpp.
#include "editor/KelMemo.h"

#include "editor/KelMemoArea.h"
#include "editor/KelMemoStyler.h"
#include "editor/model/KelMemoStrings.h"
#include "editor/model/MemoFile.h"
#include "host/gui/ControlPublish.h"
#include "host/gui/ExceptionGuard.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/TextFile.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTimer>

namespace velmora {

// Each macro gives an event type declared in KelMemo.h a Pascal-style signature string. The
// parameters match that type's C++ function type, and var marks the reference parameters.
VELMORA_IMPLEMENT_EVENT_TYPE(TGutterClickEvent, "Sender: TObject; LineNo: Integer")
VELMORA_IMPLEMENT_EVENT_TYPE(TUndoChangeEvent, "Sender: TObject; CanUndo, CanRedo: Boolean")
VELMORA_IMPLEMENT_EVENT_TYPE(TOverwriteToggleEvent, "Sender: TObject; var Allow: Boolean")
VELMORA_IMPLEMENT_EVENT_TYPE(TWordCompleteEvent, "Sender: TObject; var Word: string")
VELMORA_IMPLEMENT_EVENT_TYPE(TGetAutoCompletionListEvent, "Sender: TObject; List: TStrings")
VELMORA_IMPLEMENT_CLASS(TKelCustomMemo)
VELMORA_IMPLEMENT_CLASS(TKelMemo)

TKelCustomMemo::TKelCustomMemo(TComponent* owner)
    : TWinControl(owner), m_model(std::make_unique<TKelMemoModel>()), m_gutter(std::make_unique<TKelGutter>()),
      m_activeLineSettings(std::make_unique<TKelActiveLineSettings>()),
      m_autoCorrect(std::make_unique<TKelAutoCorrect>())
{
    // The area gets this control so it can pass its paint, resize, scroll, wheel, focus and
    // input-method events back here. The destructor detaches it again.
    m_area = new TKelMemoArea(this);
    InitWidget(m_area);
    AddInputWidget(m_area->viewport(), true, false);
    // From here on, the model's changes arrive in the Model* methods below.
    m_model->SetListener(this);
    SetColorField(clWindow);
    SetParentFontField(false);
    // The editor does not follow its parent's font. A fixed font is set here so that UpdateMetrics
    // at the end of the constructor measures it.
    Font()->SetName(QStringLiteral("COURIER NEW"));
    Font()->SetHeight(-13);
    Font()->SetColor(clBlack);
    // FocusChanged starts this timer at half the system cursor flash time. Each tick flips the
    // caret and repaints, so one on-and-off cycle takes one full flash time.
    m_caretTimer = new QTimer(m_area);
    QObject::connect(m_caretTimer, &QTimer::timeout, m_area, [this] {
        m_caretVisible = !m_caretVisible;
        m_area->viewport()->update();
    });
    // While started, it ticks every 50 ms. AutoScrollStep runs inside GuardedCall because the
    // lambda is called from Qt's event loop.
    m_dragTimer = new QTimer(m_area);
    m_dragTimer->setInterval(50);
    QObject::connect(m_dragTimer, &QTimer::timeout, m_area, [this] { GuardedCall([this] { AutoScrollStep(); }); });
    // Sets the initial size, then measures the font set above, which also sets the scroll ranges.
    SetBounds(0, 0, 185, 89);
    UpdateMetrics();
}

TKelCustomMemo::~TKelCustomMemo()
{
    // First the model stops reporting to this control. Then the area is cut loose so its later
    // events stop calling in. Finally the styler stops sending free notifications here.
    m_model->SetListener(nullptr);
    if (m_area)
        m_area->Detach();
    if (m_styler)
        m_styler->RemoveFreeNotification(this);
}

TKelMemo::TKelMemo(TComponent* owner) : TKelCustomMemo(owner) {}

// Registers the published properties for the host's property system. Where the control keeps the
// value itself, the Default equals the field's initializer in KelMemo.h; for example, RightMargin
// defaults to 80, matching m_rightMargin.
void TKelCustomMemo::Publish()
{
    using M = TKelCustomMemo;
    RegisterProperty<M>("Lines", &M::Lines, &M::SetLines);
    RegisterProperty<M>("TabSize", &M::TabSize, &M::SetTabSize).Default(4);
    RegisterProperty<M>("AutoIndent", &M::AutoIndent, &M::SetAutoIndent).Default(true);
    RegisterProperty<M>("AutoExpand", &M::AutoExpand, &M::SetAutoExpand).Default(true);
    RegisterProperty<M>("DelErase", &M::DelErase, &M::SetDelErase).Default(true);
    RegisterProperty<M>("SmartTabs", &M::SmartTabs, &M::SetSmartTabs).Default(false);
    RegisterProperty<M>("TrimTrailingSpaces", &M::TrimTrailingSpaces, &M::SetTrimTrailingSpaces).Default(false);
    RegisterProperty<M>("UndoLimit", &M::UndoLimit, &M::SetUndoLimit).Default(100);
    RegisterProperty<M>("ReadOnly", &M::ReadOnly, &M::SetReadOnly).Default(false);
    RegisterProperty<M>("WantTab", &M::WantTab, &M::SetWantTab).Default(true);
    RegisterProperty<M>("CaseSensitive", &M::CaseSensitive, &M::SetCaseSensitive).Default(false);
    RegisterProperty<M>("UseStyler", &M::UseStyler, &M::SetUseStyler).Default(true);
    RegisterProperty<M>("SyntaxStyles", &M::SyntaxStyles, &M::SetSyntaxStyles);
    RegisterProperty<M>("UrlAware", &M::UrlAware, &M::SetUrlAware).Default(false);
    RegisterProperty<M>("EnhancedHomeKey", &M::EnhancedHomeKey, &M::SetEnhancedHomeKey).Default(false);
    RegisterProperty<M>("ActiveLineSettings", &M::ActiveLineSettings, &M::SetActiveLineSettings);
    // Color properties are registered with the TColor type info instead of as plain integers.
    RegisterProperty<M>("BreakpointColor", &M::BreakpointColor, &M::SetBreakpointColor)
        .Type(TypeInfoTColor())
        .Default(255);
    RegisterProperty<M>("BreakpointTextColor", &M::BreakpointTextColor, &M::SetBreakpointTextColor)
        .Type(TypeInfoTColor())
        .Default(16777215);
    RegisterProperty<M>("Gutter", &M::Gutter, &M::SetGutter);
    RegisterProperty<M>("RightMargin", &M::RightMargin, &M::SetRightMargin).Default(80);
    RegisterProperty<M>("RightMarginColor", &M::RightMarginColor, &M::SetRightMarginColor)
        .Type(TypeInfoTColor())
        .Default(14869218);
    RegisterProperty<M>("ShowRightMargin", &M::ShowRightMargin, &M::SetShowRightMargin).Default(true);
    RegisterProperty<M>("SelColor", &M::SelColor, &M::SetSelColor).Type(TypeInfoTColor()).Default(16777215);
    RegisterProperty<M>("SelBkColor", &M::SelBkColor, &M::SetSelBkColor).Type(TypeInfoTColor()).Default(8388608);
    RegisterProperty<M>("BkColor", &M::BkColor, &M::SetBkColor).Type(TypeInfoTColor()).Default(16777215);
    RegisterProperty<M>("AutoCorrect", &M::AutoCorrect, &M::SetAutoCorrect);
    RegisterProperty<M>("CodeFolding", &M::CodeFolding, &M::SetCodeFolding).Default(false);
    RegisterProperty<M>("WordWrap", &M::WordWrap, &M::SetWordWrap).Default(wwNone);
    // Font and the standard mouse and key events come from shared helpers. The editor's own events
    // follow, registered as getter and setter pairs.
    PublishFont<M>();
    PublishMouseEvents<M>();
    PublishKeyEvents<M>();
    RegisterProperty<M>("OnChange", &M::GetOnChange, &M::SetOnChange);
    RegisterProperty<M>("OnGutterClick", &M::GetOnGutterClick, &M::SetOnGutterClick);
    RegisterProperty<M>("OnGutterRightClick", &M::GetOnGutterRightClick, &M::SetOnGutterRightClick);
    RegisterProperty<M>("OnUndoChange", &M::GetOnUndoChange, &M::SetOnUndoChange);
    RegisterProperty<M>("OnSelectionChange", &M::GetOnSelectionChange, &M::SetOnSelectionChange);
    RegisterProperty<M>("OnStatusChange", &M::GetOnStatusChange, &M::SetOnStatusChange);
    RegisterProperty<M>("OnOverwriteToggle", &M::GetOnOverwriteToggle, &M::SetOnOverwriteToggle);
    RegisterProperty<M>("OnFind", &M::GetOnFind, &M::SetOnFind);
    RegisterProperty<M>("OnReplace", &M::GetOnReplace, &M::SetOnReplace);
    RegisterProperty<M>("OnWordComplete", &M::GetOnWordComplete, &M::SetOnWordComplete);
    RegisterProperty<M>("OnGetAutoCompletionList", &M::GetOnGetAutoCompletionList, &M::SetOnGetAutoCompletionList);
}

void TKelCustomMemo::SetLines(TKelMemoStrings* lines)
{
    // A null argument or the control's own Lines object is ignored. Otherwise only the text is
    // copied into the model, and the caller keeps its object.
    if (lines && lines != Lines())
        m_model->SetText(lines->Text());
}

// ---- notifications from the model ----

void TKelCustomMemo::ModelChanged()
{
    // Scroll ranges are recalculated before OnChange fires, so a handler that scrolls works
    // against the new line count. The repaint comes last.
    UpdateScrollRange();
    Change();
    UpdateView();
}

// Virtual so the IDE's subclass can add to it. The model reaches it through ModelChanged.
void TKelCustomMemo::Change()
{
    OnChange(this);
}

void TKelCustomMemo::GutterClick(int line)
{
    OnGutterClick(this, line);
}

void TKelCustomMemo::GetCompletionList(TStrings* list)
{
    OnGetAutoCompletionList(this, list);
}

void TKelCustomMemo::ModelCaretMoved()
{
    // With ActiveLineAtCursor set, the active line follows the caret row. The view then scrolls to
    // the caret, and the caret is forced visible so it shows right after a move, whatever the
    // blink phase.
    if (m_activeLineSettings->ActiveLineAtCursor)
        m_model->SetActiveLine(m_model->CaretRow());
    ScrollToCaret();
    m_caretVisible = true;
    OnStatusChange(this);
    UpdateView();
}

void TKelCustomMemo::ModelSelectionChanged()
{
    OnSelectionChange(this);
    UpdateView();
}

void TKelCustomMemo::ModelUndoChanged(bool canUndo, bool canRedo)
{
    // Passes the model's undo and redo availability straight to OnUndoChange.
    OnUndoChange(this, canUndo, canRedo);
}

void TKelCustomMemo::ModelRepaint()
{
    UpdateView();
}

void TKelCustomMemo::ModelWordComplete(QString& word)
{
    // The word is passed by reference, so an OnWordComplete handler can change the model's string
    // in place.
    OnWordComplete(this, word);
}

void TKelCustomMemo::EndUpdate()
{
    m_model->EndUpdate();
    // Repaints only when the outermost EndUpdate brings the model's count to zero. For example,
    // after two BeginUpdate calls and one EndUpdate the count is 1 and nothing repaints.
    if (m_model->UpdateCount() == 0)
        UpdateView();
}

// ---- view ----

void TKelCustomMemo::UpdateView()
{
    if (m_area)
        m_area->viewport()->update();
}

void TKelCustomMemo::UpdateMetrics()
{
    const QFontMetrics metrics(Font()->ToQFont());
    // The width of 'M' is used for every column, so column arithmetic assumes a fixed-pitch font.
    // Both values are at least 1 because VisibleRows and VisibleCols divide by them.
    m_charWidth = std::max(1, metrics.horizontalAdvance(QLatin1Char('M')));
    m_lineHeight = std::max(1, metrics.height());
    m_ascent = metrics.ascent();
    UpdateScrollRange();
}

void TKelCustomMemo::FontChanged()
{
    // Base handling runs first, then the metrics and scroll ranges are updated before the repaint.
    TWinControl::FontChanged();
    UpdateMetrics();
    UpdateView();
}

int TKelCustomMemo::GutterPixels() const
{
    int digits = 1;
    // Counts the digits of the highest line number shown, which is LineCount + LineNumberStart -
    // 1. For example, 1234 lines starting at 1 give 4 digits.
    for (int n = std::max(1, m_model->LineCount() + m_gutter->LineNumberStart - 1); n >= 10; n /= 10)
        ++digits;
    const QFontMetrics metrics(m_gutter->Font()->ToQFont());
    // Adds one '0' width for each digit beyond DigitCount. With 4 digits and DigitCount 3 the
    // gutter grows by one digit; with DigitCount 5 it stays at GutterWidth.
    const int needed = (std::max(digits, m_gutter->DigitCount) - m_gutter->DigitCount) *
                       metrics.horizontalAdvance(QLatin1Char('0'));
    return std::max(0, m_gutter->GutterWidth) + needed;
}

int TKelCustomMemo::VisibleRows() const
{
    // Counts whole rows only: a 100-pixel viewport with 16-pixel lines gives 6. The minimum of 1
    // guarantees that paging and ScrollToCaret always move.
    return std::max(1, m_area->viewport()->height() / m_lineHeight);
}

int TKelCustomMemo::VisibleCols() const
{
    // Text width is the viewport width minus the gutter, in whole character cells, and at least 1.
    return std::max(1, (m_area->viewport()->width() - GutterPixels()) / m_charWidth);
}

void TKelCustomMemo::UpdateScrollRange()
{
    if (!m_area)
        return;
    QScrollBar* vertical = m_area->verticalScrollBar();
    // The maximum is the last line index, so the last line can become the top row.
    vertical->setRange(0, std::max(0, m_model->LineCount() - 1));
    vertical->setPageStep(VisibleRows());
    QScrollBar* horizontal = m_area->horizontalScrollBar();
    // The +1 brings the column just past the longest line into view. For example, a longest line
    // of 120 with 80 visible columns gives a maximum of 41.
    horizontal->setRange(0, std::max(0, m_model->LongestLine() + 1 - VisibleCols()));
    horizontal->setPageStep(VisibleCols());
}

void TKelCustomMemo::SetTopRow(int row)
{
    // Clamps the row to 0..LineCount-1. An unchanged row returns early with no scroll and no
    // repaint. Setting the scroll bar value makes the area call ViewScrolled, which reads back the
    // same row.
    row = std::clamp(row, 0, std::max(0, m_model->LineCount() - 1));
    if (row == m_topRow)
        return;
    m_topRow = row;
    m_area->verticalScrollBar()->setValue(row);
    UpdateView();
}

void TKelCustomMemo::SetLeftCol(int col)
{
    // There is no upper clamp here. The scroll bar maximum is raised first when needed, because
    // QScrollBar would otherwise clamp setValue and leave the bar out of step with m_leftCol.
    col = std::max(0, col);
    if (col == m_leftCol)
        return;
    m_leftCol = col;
    if (m_area->horizontalScrollBar()->maximum() < col)
        m_area->horizontalScrollBar()->setMaximum(col);
    m_area->horizontalScrollBar()->setValue(col);
    UpdateView();
}

void TKelCustomMemo::ViewScrolled()
{
    // The scroll bars are the source of the position here, whether the user dragged them or the
    // setters moved them. Only a repaint follows.
    m_topRow = m_area->verticalScrollBar()->value();
    m_leftCol = m_area->horizontalScrollBar()->value();
    m_area->viewport()->update();
}

void TKelCustomMemo::ViewResized()
{
    UpdateScrollRange();
}

void TKelCustomMemo::WheelRows(int rows)
{
    // Goes through SetTopRow, so wheeling past either end stops at the first or last line.
    SetTopRow(m_topRow + rows);
}

void TKelCustomMemo::ScrollToCaret()
{
    // Scrolls only as far as needed. For example, with top row 10, 20 visible rows and the caret
    // on row 35, the top row becomes 16, making row 35 the last visible one. A caret above the
    // view becomes the new top row, and columns work the same way.
    const int row = m_model->CaretRow();
    const int rows = VisibleRows();
    if (row < m_topRow)
        SetTopRow(row);
    else if (row >= m_topRow + rows)
        SetTopRow(row - rows + 1);
    const int col = m_model->CaretCol();
    const int cols = VisibleCols();
    if (col < m_leftCol)
        SetLeftCol(col);
    else if (col >= m_leftCol + cols)
        SetLeftCol(col - cols + 1);
}

void TKelCustomMemo::SetActiveLine(int line)
{
    m_model->SetActiveLine(line);
    if (m_activeLineSettings->ShowActiveLine && line >= 0 &&
        (line < m_topRow || line >= m_topRow + VisibleRows()))
        SetTopRow(std::max(0, line - VisibleRows() / 2));
    UpdateView();
}

void TKelCustomMemo::FocusChanged(bool focused)
{
    m_focused = focused;
    // The caret is shown at once on both gaining and losing focus. A flash time of 0 or less means
    // no blinking, so the timer stays stopped and the caret stays on.
    m_caretVisible = true;
    if (focused && QApplication::cursorFlashTime() > 0)
        m_caretTimer->start(QApplication::cursorFlashTime() / 2);
    else
        m_caretTimer->stop();
    UpdateView();
}

void TKelCustomMemo::SetOverwriteMode(bool on)
{
    // Sets the model flag directly. OnStatusChange lets the host show the new mode.
    m_model->OverwriteMode = on;
    OnStatusChange(this);
    UpdateView();
}

void TKelCustomMemo::SetBkColor(TColor color)
{
    m_bkColor = color;
    // The prepared rules are built with the background color, so they must be rebuilt and not just
    // repainted.
    RebuildRules();
}

// ---- stylers ----

void TKelCustomMemo::SetSyntaxStyles(TKelCustomMemoStyler* styler)
{
    if (styler == m_styler)
        return;
    // The old styler stops notifying this control and the new one starts, so Notification can
    // clear the pointer when that styler is freed.
    if (m_styler)
        m_styler->RemoveFreeNotification(this);
    m_styler = styler;
    if (m_styler)
        m_styler->FreeNotification(this);
    // Assigning a styler turns UseStyler on, and clearing it turns UseStyler off.
    m_useStyler = m_styler != nullptr;
    RebuildRules();
}

void TKelCustomMemo::Notification(TComponent* component, TOperation operation)
{
    TWinControl::Notification(component, operation);
    // The styler is being freed, so the pointer is dropped and the text falls back to unstyled.
    if (operation == opRemove && component == m_styler) {
        m_styler = nullptr;
        m_useStyler = false;
        RebuildRules();
    }
}

void TKelCustomMemo::SetUseStyler(bool on)
{
    // Each of these options goes into BuildStylerRules, so changing one rebuilds the rules.
    m_useStyler = on;
    RebuildRules();
}

void TKelCustomMemo::SetCaseSensitive(bool on)
{
    m_caseSensitive = on;
    RebuildRules();
}

void TKelCustomMemo::SetUrlAware(bool on)
{
    m_urlAware = on;
    RebuildRules();
}

void TKelCustomMemo::RebuildRules()
{
    // The editor's own prepared copy: keyword lists are never changed in the shared styler.
    if (m_styler && m_useStyler)
        m_rules = std::make_unique<TStylerRules>(
            BuildStylerRules(*m_styler, m_caseSensitive, m_urlAware, Font()->Color(), m_bkColor));
    else
        m_rules.reset();
    // Styles cached per line came from the previous rules, so the cache is reset for the current
    // line count.
    m_model->StyleCache().Reset(m_model->LineCount());
    UpdateView();
}

// ---- clipboard ----

void TKelCustomMemo::CopyToClipboard()
{
    // Copy also works in read-only mode. An empty selection leaves the clipboard untouched.
    if (m_model->HasSelection())
        QGuiApplication::clipboard()->setText(m_model->SelectedText());
}

void TKelCustomMemo::CutToClipboard()
{
    // Cut needs a writable editor and a selection. The text reaches the clipboard before it is
    // deleted.
    if (ReadOnly() || !m_model->HasSelection())
        return;
    CopyToClipboard();
    m_model->DeleteSelection();
}

void TKelCustomMemo::PasteFromClipboard()
{
    if (ReadOnly())
        return;
    const QString text = QGuiApplication::clipboard()->text();
    // Empty clipboard text inserts nothing.
    if (!text.isEmpty())
        m_model->InsertText(text);
}

void TKelCustomMemo::SyncCorrectionList()
{
    // Copies the AutoCorrect settings into the model, so changes made to the AutoCorrect property
    // apply to the next typed text.
    m_model->AutoCorrectActive = m_autoCorrect->Active;
    m_model->AutoCorrectOld = m_autoCorrect->OldValue()->ToStringList();
    m_model->AutoCorrectNew = m_autoCorrect->NewValue()->ToStringList();
}

void TKelCustomMemo::TypeText(const QString& text)
{
    if (ReadOnly())
        return;
    // The correction lists are synced once per call, then each character is typed on its own
    // through TypeChar.
    SyncCorrectionList();
    for (QChar ch : text)
        m_model->TypeChar(ch);
}

// ---- files ----

void TKelCustomMemo::LoadFromFile(const QString& path)
{
    // Read and checked completely first: a refused file leaves the text as it was.
    TEditorFileText file = ReadEditorFile(path);
    // Tabs are expanded through Lines() before the model receives the lines.
    for (QString& line : file.lines)
        line = Lines()->ExpandTabs(line);
    // Remembered so that SaveToFile writes the final line end the way the loaded file had it.
    m_finalLineEnd = file.finalLineEnd;
    m_model->LoadLines(std::move(file.lines));
    // LoadLines is followed by an explicit change notification, after which the view returns to
    // the first row and column.
    m_model->NotifyChanged();
    SetTopRow(0);
    SetLeftCol(0);
}

void TKelCustomMemo::SaveToFile(const QString& path) const
{
    // Writes the model's stored lines, using the final-line-end flag from the last load; the flag
    // is true if nothing was loaded.
    WriteEditorFile(path, m_model->Store().ToStringList(), m_finalLineEnd);
}

} // namespace velmora
