/*
 * Implements edit controls over two Qt widgets: a plain TCustomEdit gets a QLineEdit, and
 * TCustomMemo gets a QPlainTextEdit through the protected constructor. Every property and command
 * asks LineEdit() and TextEdit(), at most one of which is non-null, and forwards to that widget.
 * Along the way, host \r\n line breaks become Qt's \n on the way in and \r\n again on the way out.
 * WireSignals turns the widget's textChanged into Change and OnChange outside loading, with
 * character-case conversion first for line edits. TMemoStrings shows the memo's document blocks as
 * its Lines list.
 */
#include "host/gui/StdCtrlsEdit.h"

#include "host/gui/ControlPublish.h"
#include "host/gui/ExceptionGuard.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TCustomEdit)
VELMORA_IMPLEMENT_CLASS(TEdit)
VELMORA_IMPLEMENT_CLASS(TCustomMemo)
VELMORA_IMPLEMENT_CLASS(TMemo)
VELMORA_IMPLEMENT_ENUM(TEditCharCase, "ecNormal", "ecUpperCase", "ecLowerCase")
VELMORA_IMPLEMENT_ENUM(TScrollStyle, "ssNone", "ssHorizontal", "ssVertical", "ssBoth")

namespace {

// A memo's lines over its document, one block per line. As in the host
// library's memo, a line inserted by the list ends in a line break, and an
// empty last block (the text ending in a line break) is no line of its own.
class TMemoStrings final : public TStrings {
public:
    // Holds the widget without owning it; the memo creates the list right after its widget.
    explicit TMemoStrings(QPlainTextEdit* edit) : m_edit(edit) {}

    int Count() const override
    {
        QTextDocument* doc = m_edit->document();
        const int blocks = doc->blockCount();
        // lastBlock().length() counts the block's closing separator, so 1 or less means an empty
        // last block. Example: "a\nb\n" has 3 blocks, the last empty, giving 2 lines; an empty
        // memo has 1 empty block and 0 lines.
        return doc->lastBlock().length() <= 1 ? blocks - 1 : blocks;
    }
    QString Get(int index) const override
    {
        CheckIndex(index, Count());
        return m_edit->document()->findBlockByNumber(index).text();
    }
    void Put(int index, const QString& text) override
    {
        CheckIndex(index, Count());
        QTextCursor cursor(m_edit->document()->findBlockByNumber(index));
        // The selection spans the line's text without its break, so only the text is replaced; a
        // value with line breaks splits into several blocks and Count grows.
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText(Clean(text));
    }
    void Insert(int index, const QString& text) override
    {
        const int count = Count();
        // index may equal Count() to append a line.
        if (index < 0 || index > count)
            IndexError(index);
        QTextDocument* doc = m_edit->document();
        const QTextBlock block = doc->findBlockByNumber(index);
        QTextCursor cursor(doc);
        // A valid block, including an empty last one, takes the new line and a break ahead of it.
        // Example: Insert(2, "c") turns "a\nb\n" into "a\nb\nc\n"; "a\nb" has no block 2, takes
        // the branch below and becomes "a\nb\nc".
        if (block.isValid()) {
            cursor.setPosition(block.position());
            cursor.insertText(Clean(text) + u'\n');
        } else {
            // After a last line without a line break.
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(u'\n' + Clean(text));
        }
    }
    void Delete(int index) override
    {
        CheckIndex(index, Count());
        QTextDocument* doc = m_edit->document();
        const QTextBlock block = doc->findBlockByNumber(index);
        QTextCursor cursor(doc);
        const QTextBlock next = block.next();
        // A line with a following block is removed together with its own break.
        if (next.isValid()) {
            cursor.setPosition(block.position());
            cursor.setPosition(next.position(), QTextCursor::KeepAnchor);
        } else {
            // The last line without a line break takes the break before it.
            cursor.setPosition(std::max(0, block.position() - 1));
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        }
        cursor.removeSelectedText();
    }
    // QPlainTextEdit::clear leaves one empty block, which Count reads as no lines.
    void Clear() override { m_edit->clear(); }
    void SetText(const QString& text) override { m_edit->setPlainText(Clean(text)); }

private:
    static QString Clean(const QString& text)
    {
        QString line = text;
        // \r\n is replaced first so it becomes one break, not two; a lone \r then becomes a break
        // of its own.
        line.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        return line;
    }
    QPlainTextEdit* m_edit;
};

} // namespace

TCustomEdit::TCustomEdit(TComponent* owner) : TCustomEdit(owner, false) {}

TCustomEdit::TCustomEdit(TComponent* owner, bool multiLine) : TWinControl(owner)
{
    SetColorField(clWindow);
    if (multiLine) {
        auto* edit = new QPlainTextEdit();
        edit->setFrameShape(QFrame::StyledPanel);
        InitWidget(edit);
        // In a QPlainTextEdit mouse events arrive at the viewport, so it is registered as an input
        // widget as well.
        AddInputWidget(edit->viewport(), true, false);
        SetBounds(0, 0, 185, 89);
    } else {
        auto* edit = new QLineEdit();
        InitWidget(edit);
        SetBounds(0, 0, 121, 21);
    }
    // StrongFocus accepts focus both by Tab and by click for either widget.
    Widget()->setFocusPolicy(Qt::StrongFocus);
    WireSignals();
}

void TCustomEdit::WireSignals()
{
    if (QLineEdit* edit = LineEdit()) {
        QObject::connect(edit, &QLineEdit::textChanged, edit, [this] {
            // ApplyCharCase's own setText emits textChanged again, and this guard drops it.
            // Example: typing "a" under ecUpperCase emits for "a", ApplyCharCase sets "A" (signal
            // ignored), then Change runs once with "A".
            if (m_applyingCase)
                return;
            GuardedCall([this] {
                // Converting before Change means OnChange sees the converted text.
                ApplyCharCase();
                // Both widgets emit textChanged for changes made in code too, so SetText also
                // fires OnChange; only loading suppresses it.
                if (!IsLoading())
                    Change();
            });
        });
    } else if (QPlainTextEdit* memo = TextEdit()) {
        // Memos have no character case, so the signal goes straight to Change.
        QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [this] {
            GuardedCall([this] {
                if (!IsLoading())
                    Change();
            });
        });
    }
}

void TEdit::Publish()
{
    RegisterProperty<TEdit>("AutoSelect", &TEdit::AutoSelect, &TEdit::SetAutoSelect).Default(true);
    RegisterProperty<TEdit>("CharCase", &TEdit::CharCase, &TEdit::SetCharCase).Default(ecNormal);
    PublishColor<TEdit>(clWindow, false);
    PublishFont<TEdit>();
    RegisterProperty<TEdit>("MaxLength", &TEdit::MaxLength, &TEdit::SetMaxLength).Default(0);
    RegisterProperty<TEdit>("PasswordChar", &TEdit::PasswordChar, &TEdit::SetPasswordChar).Default(0);
    RegisterProperty<TEdit>("ReadOnly", &TEdit::ReadOnly, &TEdit::SetReadOnly).Default(false);
    PublishText<TEdit>();
    RegisterProperty<TEdit>("OnChange", &TEdit::GetOnChange, &TEdit::SetOnChange);
    PublishMouseEvents<TEdit>();
    PublishKeyEvents<TEdit>();
}

QLineEdit* TCustomEdit::LineEdit() const
{
    return qobject_cast<QLineEdit*>(Widget());
}

QPlainTextEdit* TCustomEdit::TextEdit() const
{
    return qobject_cast<QPlainTextEdit*>(Widget());
}

int TCustomEdit::ColorRole() const
{
    // The control's Color paints the widget's text-entry background role.
    return QPalette::Base;
}

QString TCustomEdit::GetText() const
{
    if (QLineEdit* edit = LineEdit())
        return edit->text();
    if (QPlainTextEdit* memo = TextEdit())
        return memo->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
    return QString();
}

void TCustomEdit::SetText(const QString& text)
{
    // The comparison is in host form, so a write that would not change the text is skipped and
    // fires no extra OnChange.
    if (text == GetText())
        return;
    if (QLineEdit* edit = LineEdit())
        edit->setText(text);
    else if (QPlainTextEdit* memo = TextEdit())
        memo->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // Runs after the widget is updated, so handlers of CM_TEXTCHANGED read the new text.
    Perform(CM_TEXTCHANGED);
}

void TCustomEdit::Change()
{
    OnChange(this);
}

void TCustomEdit::SetMaxLength(int length)
{
    // Negative lengths become 0, and 0 means no limit, passed to QLineEdit as 32767, its default
    // maximum. A memo only stores the value.
    m_maxLength = std::max(0, length);
    if (QLineEdit* edit = LineEdit())
        edit->setMaxLength(m_maxLength == 0 ? 32767 : m_maxLength);
}

bool TCustomEdit::ReadOnly() const
{
    if (QLineEdit* edit = LineEdit())
        return edit->isReadOnly();
    if (QPlainTextEdit* memo = TextEdit())
        return memo->isReadOnly();
    return false;
}

void TCustomEdit::SetReadOnly(bool readOnly)
{
    if (QLineEdit* edit = LineEdit())
        edit->setReadOnly(readOnly);
    else if (QPlainTextEdit* memo = TextEdit())
        memo->setReadOnly(readOnly);
}

void TCustomEdit::SetPasswordChar(QChar passwordChar)
{
    m_passwordChar = passwordChar;
    // Any non-null character switches to password echo; Qt draws its own mask, and the stored
    // character is only returned by PasswordChar.
    if (QLineEdit* edit = LineEdit())
        edit->setEchoMode(passwordChar.isNull() ? QLineEdit::Normal : QLineEdit::Password);
}

void TCustomEdit::SetCharCase(TEditCharCase charCase)
{
    m_charCase = charCase;
    // Converts the current text at once; the m_applyingCase guard keeps that from firing OnChange.
    ApplyCharCase();
}

void TCustomEdit::ApplyCharCase()
{
    QLineEdit* edit = LineEdit();
    // Only line edits convert; ecNormal leaves text as typed.
    if (!edit || m_charCase == ecNormal)
        return;
    const QString text = edit->text();
    const QString converted = m_charCase == ecUpperCase ? text.toUpper() : text.toLower();
    // Text already in the target case is left alone, so no extra signal or cursor move happens.
    if (converted == text)
        return;
    // setText moves the cursor to the end, so the position is saved and put back.
    const int cursor = edit->cursorPosition();
    m_applyingCase = true;
    edit->setText(converted);
    edit->setCursorPosition(cursor);
    m_applyingCase = false;
}

bool TCustomEdit::Modified() const
{
    if (QLineEdit* edit = LineEdit())
        return edit->isModified();
    if (QPlainTextEdit* memo = TextEdit())
        return memo->document()->isModified();
    return false;
}

void TCustomEdit::SetModified(bool modified)
{
    if (QLineEdit* edit = LineEdit())
        edit->setModified(modified);
    else if (QPlainTextEdit* memo = TextEdit())
        memo->document()->setModified(modified);
}

bool TCustomEdit::CanUndo() const
{
    if (QLineEdit* edit = LineEdit())
        return edit->isUndoAvailable();
    if (QPlainTextEdit* memo = TextEdit())
        return memo->document()->isUndoAvailable();
    return false;
}

int TCustomEdit::SelStart() const
{
    // With no selection QLineEdit::selectionStart gives -1, so the cursor position is used
    // instead.
    if (QLineEdit* edit = LineEdit())
        return edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    // For a QTextCursor, selectionStart is the cursor position when nothing is selected.
    if (QPlainTextEdit* memo = TextEdit())
        return memo->textCursor().selectionStart();
    return 0;
}

void TCustomEdit::SetSelStart(int start)
{
    start = std::clamp(start, 0, int(GetText().size()));
    if (QLineEdit* edit = LineEdit()) {
        // Deselecting first leaves a bare cursor, so SelLength reads 0 afterwards.
        edit->deselect();
        edit->setCursorPosition(start);
    } else if (QPlainTextEdit* memo = TextEdit()) {
        QTextCursor cursor = memo->textCursor();
        // characterCount includes the document's final separator, so minus 1 is the last cursor
        // position. The clamp above counts each memo break as two units (\r\n), the document as
        // one: in "a\nb", 10 is clamped to 4, then to 3 here.
        cursor.setPosition(std::min(start, memo->document()->characterCount() - 1));
        memo->setTextCursor(cursor);
    }
}

int TCustomEdit::SelLength() const
{
    if (QLineEdit* edit = LineEdit())
        return int(edit->selectedText().size());
    if (QPlainTextEdit* memo = TextEdit())
        return memo->textCursor().selectionEnd() - memo->textCursor().selectionStart();
    return 0;
}

void TCustomEdit::SetSelLength(int length)
{
    // The new selection is anchored at SelStart, the start of any existing selection.
    const int start = SelStart();
    length = std::max(0, length);
    if (QLineEdit* edit = LineEdit()) {
        // Example: in "hello" with start 3, a length of 10 selects min(10, 5 - 3) = 2 characters,
        // "lo".
        edit->setSelection(start, std::min(length, int(edit->text().size()) - start));
    } else if (QPlainTextEdit* memo = TextEdit()) {
        QTextCursor cursor = memo->textCursor();
        cursor.setPosition(start);
        // The anchor stays at start and the end is clamped to the last document position.
        cursor.setPosition(std::min(start + length, memo->document()->characterCount() - 1),
                           QTextCursor::KeepAnchor);
        memo->setTextCursor(cursor);
    }
}

QString TCustomEdit::SelText() const
{
    if (QLineEdit* edit = LineEdit())
        return edit->selectedText();
    if (QPlainTextEdit* memo = TextEdit())
        return memo->textCursor().selectedText().replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return QString();
}

void TCustomEdit::SetSelText(const QString& text)
{
    // Replaces the selection, or inserts at the cursor when nothing is selected.
    if (QLineEdit* edit = LineEdit())
        edit->insert(text);
    else if (QPlainTextEdit* memo = TextEdit())
        memo->textCursor().insertText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void TCustomEdit::Clear()
{
    SetText(QString());
}

void TCustomEdit::ClearSelection()
{
    // Inserting empty text removes just the selected text.
    SetSelText(QString());
}

void TCustomEdit::CopyToClipboard()
{
    if (QLineEdit* edit = LineEdit())
        edit->copy();
    else if (QPlainTextEdit* memo = TextEdit())
        memo->copy();
}

void TCustomEdit::CutToClipboard()
{
    if (QLineEdit* edit = LineEdit())
        edit->cut();
    else if (QPlainTextEdit* memo = TextEdit())
        memo->cut();
}

void TCustomEdit::PasteFromClipboard()
{
    if (QLineEdit* edit = LineEdit())
        edit->paste();
    else if (QPlainTextEdit* memo = TextEdit())
        memo->paste();
}

void TCustomEdit::Undo()
{
    if (QLineEdit* edit = LineEdit())
        edit->undo();
    else if (QPlainTextEdit* memo = TextEdit())
        memo->undo();
}

void TCustomEdit::ClearUndo()
{
    // The memo's document can drop its history without touching the text, so memos need no text
    // reset.
    if (QPlainTextEdit* memo = TextEdit()) {
        memo->document()->clearUndoRedoStacks();
    } else if (QLineEdit* edit = LineEdit()) {
        // A line edit forgets its history when its text is set.
        const QString text = edit->text();
        const int cursor = edit->cursorPosition();
        // Signals are blocked so writing the same text back fires no Change or case conversion.
        const QSignalBlocker block(edit);
        edit->setText(text);
        edit->setCursorPosition(cursor);
    }
}

void TCustomEdit::SelectAll()
{
    if (QLineEdit* edit = LineEdit())
        edit->selectAll();
    else if (QPlainTextEdit* memo = TextEdit())
        memo->selectAll();
}

void TCustomEdit::DoEnter()
{
    // AutoSelect applies to single-line edits only; the text is selected before the base handler
    // runs.
    if (m_autoSelect && LineEdit())
        LineEdit()->selectAll();
    TWinControl::DoEnter();
}

// ---- TCustomMemo ----

TCustomMemo::TCustomMemo(TComponent* owner) : TCustomEdit(owner, true)
{
    // The base constructor has already built the QPlainTextEdit, so TextEdit() is non-null here.
    m_lines = std::make_unique<TMemoStrings>(TextEdit());
    // This call and SetScrollBars below bring the widget in line with the m_wordWrap and
    // m_scrollBars defaults.
    TextEdit()->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    SetScrollBars(ssNone);
}

TCustomMemo::~TCustomMemo() = default;

void TMemo::Publish()
{
    RegisterProperty<TMemo>("Alignment", &TMemo::Alignment, &TMemo::SetAlignment).Default(taLeftJustify);
    PublishColor<TMemo>(clWindow, false);
    PublishFont<TMemo>();
    RegisterProperty<TMemo>("Lines", &TMemo::Lines, &TMemo::SetLines);
    RegisterProperty<TMemo>("MaxLength", &TMemo::MaxLength, &TMemo::SetMaxLength).Default(0);
    RegisterProperty<TMemo>("ReadOnly", &TMemo::ReadOnly, &TMemo::SetReadOnly).Default(false);
    RegisterProperty<TMemo>("ScrollBars", &TMemo::ScrollBars, &TMemo::SetScrollBars).Default(ssNone);
    RegisterProperty<TMemo>("WantReturns", &TMemo::WantReturns, &TMemo::SetWantReturns).Default(true);
    RegisterProperty<TMemo>("WantTabs", &TMemo::WantTabs, &TMemo::SetWantTabs).Default(false);
    RegisterProperty<TMemo>("WordWrap", &TMemo::WordWrap, &TMemo::SetWordWrap).Default(true);
    RegisterProperty<TMemo>("OnChange", &TMemo::GetOnChange, &TMemo::SetOnChange);
    PublishMouseEvents<TMemo>();
    PublishKeyEvents<TMemo>();
}

void TCustomMemo::SetLines(TStrings* lines)
{
    // The memo keeps its own list and copies the lines in; null empties the memo.
    if (lines)
        m_lines->Assign(*lines);
    else
        m_lines->Clear();
}

void TCustomMemo::SetWordWrap(bool wordWrap)
{
    m_wordWrap = wordWrap;
    TextEdit()->setLineWrapMode(wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TCustomMemo::SetScrollBars(TScrollStyle scrollBars)
{
    m_scrollBars = scrollBars;
    // Example: ssVertical gives no horizontal bar and a vertical bar that is always shown, even
    // for short text.
    const bool horizontal = scrollBars == ssHorizontal || scrollBars == ssBoth;
    const bool vertical = scrollBars == ssVertical || scrollBars == ssBoth;
    TextEdit()->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    TextEdit()->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TCustomMemo::SetWantTabs(bool want)
{
    m_wantTabs = want;
    // With WantTabs on, Tab inserts a tab character instead of moving focus.
    TextEdit()->setTabChangesFocus(!want);
}

void TCustomMemo::SetAlignment(TAlignment alignment)
{
    m_alignment = alignment;
    QTextOption option = TextEdit()->document()->defaultTextOption();
    option.setAlignment(alignment == taRightJustify ? Qt::AlignRight
                        : alignment == taCenter     ? Qt::AlignHCenter
                                                    : Qt::AlignLeft);
    // The default text option applies to every block, so one alignment covers all lines.
    TextEdit()->document()->setDefaultTextOption(option);
}

bool TCustomMemo::WantsKey(uint16_t key, TShiftState) const
{
    // Return is claimed only while WantReturns is true; every other key returns false.
    if (key == VK_RETURN)
        return m_wantReturns;
    return false;
}

} // namespace velmora
