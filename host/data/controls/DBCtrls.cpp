/*
 * Binds standard edit, memo, check box and label controls to one dataset field each, through a
 * TFieldDataLink that each control owns. The link's callbacks drive the data flow: OnDataChange
 * copies the field into the control, OnUpdateData writes the control back into the field, and
 * OnEditingChange toggles read-only. The edit and the memo share free helpers for display, keys
 * and exit. Each control's m_showing flag marks writes that come from the field, so Change or
 * Click does not treat them as user edits. LinkDataSource keeps the free-notification registration
 * in step with the link's source, and each Notification clears the link when that source is
 * removed.
 */
#include "host/data/controls/DBCtrls.h"

#include "host/data/DataSet.h"
#include "host/data/Field.h"
#include "host/gui/ControlPublish.h"
#include "host/rtl/RttiProperty.h"

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TDBEdit)
VELMORA_IMPLEMENT_CLASS(TDBMemo)
VELMORA_IMPLEMENT_CLASS(TDBText)
VELMORA_IMPLEMENT_CLASS(TDBCheckBox)

// What TDBEdit and TDBMemo share: an edit control that shows one field.
namespace {

// Copies the field into the edit and sets the edit's read-only state from the link. showing is
// raised around SetText so the control's Change handler does not report this write to the link as
// a user change. With no field the edit is emptied. SetModified(false) leaves the text counted as
// unmodified after each refresh.
void ShowFieldIn(TCustomEdit& edit, TFieldDataLink& link, bool& showing)
{
    TField* field = link.Field();
    showing = true;
    // While the user edits, the editing text; otherwise what the field shows.
    QString text = !field ? QString() : (edit.Focused() && link.CanModify() ? field->Text() : field->DisplayText());
    edit.SetText(text);
    edit.SetModified(false);
    showing = false;
    // Read-only follows CanModify, so setting the link's ReadOnly, or losing edit rights, locks
    // the edit on the next refresh.
    edit.SetReadOnly(!link.CanModify());
}

// Runs after the base control has seen the key; setting the key to zero consumes it.
void EditKeyDown(TCustomEdit& edit, TFieldDataLink& link, uint16_t& key, TShiftState shift)
{
    // Esc with pending changes reverts the link to the field's value, selects the restored text
    // and consumes the key.
    if (key == VK_ESCAPE && link.IsModified()) {
        link.Reset();
        edit.SelectAll();
        key = 0;
        return;
    }
    // Keys that change the text start editing first; refused when the field cannot be edited.
    if ((key == VK_DELETE || (key == VK_INSERT && shift.Contains(ssShift))) && !link.Edit())
        key = 0;
}

// Every other character must put the link into edit mode first. A null character and Esc pass
// untouched. When Edit() fails, the key is cleared to a null QChar.
void EditKeyPress(TFieldDataLink& link, QChar& key)
{
    if (key.isNull() || key == QChar(u'\x1b'))
        return;
    if (!link.Edit())
        key = QChar();
}

// Writes the record through UpdateRecord. On failure the exception is rethrown, so the calling
// DoExit skips its redisplay and its base exit handling.
void EditExit(TCustomEdit& edit, TFieldDataLink& link)
{
    try {
        link.UpdateRecord();
    } catch (...) {
        // The text stays and so does the focus, so the user can mend it.
        edit.SelectAll();
        if (edit.CanFocus())
            edit.SetFocus();
        throw;
    }
}

} // namespace

// Moves the free-notification registration from the old source to the new one, so that only the
// current source's removal reaches Notification. A null source just detaches.
void LinkDataSource(TComponent* control, TDataLink& link, TDataSource* source)
{
    if (TDataSource* old = link.DataSource())
        old->RemoveFreeNotification(control);
    link.SetDataSource(source);
    if (source)
        source->FreeNotification(control);
}

// ---- TDBEdit ----

TDBEdit::TDBEdit(TComponent* owner) : TCustomEdit(owner), m_link(std::make_unique<TFieldDataLink>(this))
{
    // These lambdas capture this, which is why the destructor clears them.
    m_link->OnDataChange = [this] { ShowField(); };
    m_link->OnUpdateData = [this] { WriteField(); };
    m_link->OnEditingChange = [this] { EditingChanged(); };
    // Shows the initial state: with no field linked yet, the text is empty.
    ShowField();
}

TDBEdit::~TDBEdit()
{
    // The callbacks are cleared before the source is detached, so detaching cannot run ShowField
    // or WriteField on a control that is being torn down.
    ReleaseReferences();
    m_link->OnDataChange = nullptr;
    m_link->OnUpdateData = nullptr;
    m_link->OnEditingChange = nullptr;
    m_link->SetDataSource(nullptr);
}

void TDBEdit::Publish()
{
    RegisterProperty<TDBEdit>("DataField", &TDBEdit::DataField, &TDBEdit::SetDataField);
    RegisterProperty<TDBEdit>("DataSource", &TDBEdit::DataSource, &TDBEdit::SetDataSource);
    // ReadOnly is streamed through the link's flag, not the edit's own read-only state;
    // ShowFieldIn derives the edit's state from the link.
    RegisterProperty<TDBEdit>("ReadOnly", &TDBEdit::DBReadOnly, &TDBEdit::SetDBReadOnly).Default(false);
    RegisterProperty<TDBEdit>("AutoSelect", &TDBEdit::AutoSelect, &TDBEdit::SetAutoSelect).Default(true);
    RegisterProperty<TDBEdit>("CharCase", &TDBEdit::CharCase, &TDBEdit::SetCharCase).Default(ecNormal);
    PublishColor<TDBEdit>(clWindow, false);
    PublishFont<TDBEdit>();
    RegisterProperty<TDBEdit>("MaxLength", &TDBEdit::MaxLength, &TDBEdit::SetMaxLength).Default(0);
    RegisterProperty<TDBEdit>("OnChange", &TDBEdit::GetOnChange, &TDBEdit::SetOnChange);
    PublishMouseEvents<TDBEdit>();
    PublishKeyEvents<TDBEdit>();
}

void TDBEdit::SetDataSource(TDataSource* source)
{
    LinkDataSource(this, *m_link, source);
}

void TDBEdit::SetDBReadOnly(bool readOnly)
{
    m_link->SetReadOnly(readOnly);
    // Reapplies the edit's read-only state from the link's new CanModify.
    ShowField();
}

void TDBEdit::Notification(TComponent* component, TOperation operation)
{
    TCustomEdit::Notification(component, operation);
    // Only the removal of the current source clears the link, so the link does not keep a source
    // that is going away.
    if (operation == opRemove && m_link && component == m_link->DataSource())
        m_link->SetDataSource(nullptr);
}

void TDBEdit::ShowField()
{
    ShowFieldIn(*this, *m_link, m_showing);
}

void TDBEdit::WriteField()
{
    // With no field there is nothing to write; otherwise the whole edit text goes to the field's
    // SetText.
    if (TField* field = m_link->Field())
        field->SetText(GetText());
}

void TDBEdit::EditingChanged()
{
    // Mirrors CanModify into the edit's own read-only flag and leaves the DB-level ReadOnly
    // property alone.
    TCustomEdit::SetReadOnly(!m_link->CanModify());
}

void TDBEdit::Change()
{
    // Text set by ShowFieldIn also raises Change. m_showing stops that from flagging the link as
    // modified, so only user typing marks the record as changed.
    if (!m_showing)
        m_link->Modified();
    TCustomEdit::Change();
}

void TDBEdit::KeyDown(uint16_t& key, TShiftState shift)
{
    TCustomEdit::KeyDown(key, shift);
    EditKeyDown(*this, *m_link, key, shift);
}

void TDBEdit::KeyPress(QChar& key)
{
    TCustomEdit::KeyPress(key);
    // Enter is left out of the edit check, so pressing it does not put the dataset into edit mode.
    if (key != QChar(u'\r'))
        EditKeyPress(*m_link, key);
}

bool TDBEdit::WantsKey(uint16_t key, TShiftState shift) const
{
    // Esc restores the field's text before it may reach the form's cancel button.
    if (key == VK_ESCAPE && m_link->IsModified())
        return true;
    return TCustomEdit::WantsKey(key, shift);
}

void TDBEdit::DoExit()
{
    EditExit(*this, *m_link);
    // After a successful write, the field is shown again from the value it now holds.
    ShowField();
    TCustomEdit::DoExit();
}

// ---- TDBMemo ----

TDBMemo::TDBMemo(TComponent* owner) : TCustomMemo(owner), m_link(std::make_unique<TFieldDataLink>(this))
{
    // The memo wires the shared helpers straight into its lambdas instead of using private
    // methods; the steps match TDBEdit's ShowField, WriteField and EditingChanged.
    m_link->OnDataChange = [this] { ShowFieldIn(*this, *m_link, m_showing); };
    m_link->OnUpdateData = [this] {
        if (TField* field = m_link->Field())
            field->SetText(GetText());
    };
    m_link->OnEditingChange = [this] { TCustomEdit::SetReadOnly(!m_link->CanModify()); };
    ShowFieldIn(*this, *m_link, m_showing);
}

TDBMemo::~TDBMemo()
{
    ReleaseReferences();
    m_link->OnDataChange = nullptr;
    m_link->OnUpdateData = nullptr;
    m_link->OnEditingChange = nullptr;
    m_link->SetDataSource(nullptr);
}

void TDBMemo::Publish()
{
    RegisterProperty<TDBMemo>("DataField", &TDBMemo::DataField, &TDBMemo::SetDataField);
    RegisterProperty<TDBMemo>("DataSource", &TDBMemo::DataSource, &TDBMemo::SetDataSource);
    RegisterProperty<TDBMemo>("ReadOnly", &TDBMemo::DBReadOnly, &TDBMemo::SetDBReadOnly).Default(false);
    RegisterProperty<TDBMemo>("ScrollBars", &TDBMemo::ScrollBars, &TDBMemo::SetScrollBars).Default(ssNone);
    RegisterProperty<TDBMemo>("WordWrap", &TDBMemo::WordWrap, &TDBMemo::SetWordWrap).Default(true);
    PublishColor<TDBMemo>(clWindow, false);
    PublishFont<TDBMemo>();
    RegisterProperty<TDBMemo>("OnChange", &TDBMemo::GetOnChange, &TDBMemo::SetOnChange);
    PublishMouseEvents<TDBMemo>();
    PublishKeyEvents<TDBMemo>();
}

void TDBMemo::SetDataSource(TDataSource* source)
{
    LinkDataSource(this, *m_link, source);
}

void TDBMemo::SetDBReadOnly(bool readOnly)
{
    m_link->SetReadOnly(readOnly);
    ShowFieldIn(*this, *m_link, m_showing);
}

void TDBMemo::Notification(TComponent* component, TOperation operation)
{
    TCustomMemo::Notification(component, operation);
    if (operation == opRemove && m_link && component == m_link->DataSource())
        m_link->SetDataSource(nullptr);
}

void TDBMemo::Change()
{
    if (!m_showing)
        m_link->Modified();
    TCustomMemo::Change();
}

void TDBMemo::KeyDown(uint16_t& key, TShiftState shift)
{
    TCustomMemo::KeyDown(key, shift);
    EditKeyDown(*this, *m_link, key, shift);
}

void TDBMemo::KeyPress(QChar& key)
{
    TCustomMemo::KeyPress(key);
    // Unlike TDBEdit, Enter is not exempted here, so Enter too must put the link into edit mode
    // first.
    EditKeyPress(*m_link, key);
}

bool TDBMemo::WantsKey(uint16_t key, TShiftState shift) const
{
    if (key == VK_ESCAPE && m_link->IsModified())
        return true;
    return TCustomMemo::WantsKey(key, shift);
}

void TDBMemo::DoExit()
{
    EditExit(*this, *m_link);
    ShowFieldIn(*this, *m_link, m_showing);
    TCustomMemo::DoExit();
}

// ---- TDBCheckBox ----

TDBCheckBox::TDBCheckBox(TComponent* owner) : TCustomCheckBox(owner), m_link(std::make_unique<TFieldDataLink>(this))
{
    m_link->OnDataChange = [this] { ShowField(); };
    m_link->OnUpdateData = [this] { WriteField(); };
}

TDBCheckBox::~TDBCheckBox()
{
    ReleaseReferences();
    m_link->OnDataChange = nullptr;
    m_link->OnUpdateData = nullptr;
    m_link->SetDataSource(nullptr);
}

void TDBCheckBox::Publish()
{
    PublishCaption<TDBCheckBox>();
    RegisterProperty<TDBCheckBox>("DataField", &TDBCheckBox::DataField, &TDBCheckBox::SetDataField);
    RegisterProperty<TDBCheckBox>("DataSource", &TDBCheckBox::DataSource, &TDBCheckBox::SetDataSource);
    RegisterProperty<TDBCheckBox>("ReadOnly", &TDBCheckBox::DBReadOnly, &TDBCheckBox::SetDBReadOnly).Default(false);
    RegisterProperty<TDBCheckBox>("ValueChecked", &TDBCheckBox::ValueChecked, &TDBCheckBox::SetValueChecked)
        .Stored(&TDBCheckBox::ValueCheckedStored);
    RegisterProperty<TDBCheckBox>("ValueUnchecked", &TDBCheckBox::ValueUnchecked, &TDBCheckBox::SetValueUnchecked)
        .Stored(&TDBCheckBox::ValueUncheckedStored);
    PublishFont<TDBCheckBox>();
    PublishMouseEvents<TDBCheckBox>();
    PublishKeyEvents<TDBCheckBox>();
}

void TDBCheckBox::SetDataSource(TDataSource* source)
{
    LinkDataSource(this, *m_link, source);
}

void TDBCheckBox::SetValueChecked(const QString& value)
{
    m_valueChecked = value;
    // The new text takes effect at once, because the field is re-read.
    ShowField();
}

void TDBCheckBox::SetValueUnchecked(const QString& value)
{
    m_valueUnchecked = value;
    ShowField();
}

void TDBCheckBox::Notification(TComponent* component, TOperation operation)
{
    TCustomCheckBox::Notification(component, operation);
    if (operation == opRemove && m_link && component == m_link->DataSource())
        m_link->SetDataSource(nullptr);
}

namespace {
// Splits the alternatives on ';', trims each part and compares case-insensitively; the text itself
// is not trimmed. Example: alternatives "Yes; Y" and text "y" give the parts "Yes" and "Y", and
// "y" matches the second.
bool MatchesOneOf(const QString& text, const QString& alternatives)
{
    for (const QString& alternative : alternatives.split(u';'))
        if (text.compare(alternative.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
} // namespace

// An absent or null field shows unchecked, and a Boolean field uses its value. Any other field
// compares its text with ValueChecked first, then with ValueUnchecked, and shows grayed when
// neither matches. Example: with ValueChecked "Yes;Y", the text "maybe" gives cbGrayed.
void TDBCheckBox::ShowField()
{
    TField* field = m_link->Field();
    // Raised so that Click treats the SetState calls below as display, not as user clicks.
    m_showing = true;
    if (!field || field->IsNull()) {
        SetState(cbUnchecked);
    } else if (field->DataType() == ftBoolean) {
        SetState(field->AsBoolean() ? cbChecked : cbUnchecked);
    } else {
        QString text = field->Text();
        SetState(MatchesOneOf(text, m_valueChecked) ? cbChecked
                 : MatchesOneOf(text, m_valueUnchecked) ? cbUnchecked : cbGrayed);
    }
    m_showing = false;
}

void TDBCheckBox::WriteField()
{
    TField* field = m_link->Field();
    if (!field)
        return;
    // Non-Boolean fields receive the first alternative, trimmed: ValueChecked "Yes;Y" writes
    // "Yes".
    if (field->DataType() == ftBoolean)
        field->SetAsBoolean(Checked());
    else
        field->SetText((Checked() ? m_valueChecked : m_valueUnchecked).section(u';', 0, 0).trimmed());
}

void TDBCheckBox::Click()
{
    // State changes made while the field is being shown go straight to the base Click.
    if (!m_showing) {
        // Entering edit mode shows the field again: keep what the click chose.
        const TCheckBoxState wanted = State();
        if (m_link->Edit()) {
            // The flag keeps this SetState from being handled as a new click.
            m_showing = true;
            SetState(wanted);
            m_showing = false;
            m_link->Modified();
            // A click is a whole change: the field takes it at once.
            m_link->UpdateRecord();
        } else {
            // When Edit fails, the box is reset to the field's value, which undoes the click.
            ShowField();
        }
    }
    TCustomCheckBox::Click();
}

// ---- TDBText ----// ---- TDBText ----

TDBText::TDBText(TComponent* owner) : TCustomLabel(owner), m_link(std::make_unique<TFieldDataLink>(this))
{
    m_link->OnDataChange = [this] { ShowField(); };
    // Auto-sizing is off, so the label keeps its bounds whatever text the field shows.
    SetAutoSize(false);
}

TDBText::~TDBText()
{
    ReleaseReferences();
    m_link->OnDataChange = nullptr;
    m_link->SetDataSource(nullptr);
}

void TDBText::Publish()
{
    RegisterProperty<TDBText>("DataField", &TDBText::DataField, &TDBText::SetDataField);
    RegisterProperty<TDBText>("DataSource", &TDBText::DataSource, &TDBText::SetDataSource);
    RegisterProperty<TDBText>("Alignment", &TDBText::Alignment, &TDBText::SetAlignment).Default(taLeftJustify);
    PublishColor<TDBText>(clBtnFace, true);
    PublishFont<TDBText>();
    PublishMouseEvents<TDBText>();
}

void TDBText::SetDataSource(TDataSource* source)
{
    LinkDataSource(this, *m_link, source);
}

void TDBText::Notification(TComponent* component, TOperation operation)
{
    TCustomLabel::Notification(component, operation);
    if (operation == opRemove && m_link && component == m_link->DataSource())
        m_link->SetDataSource(nullptr);
}

void TDBText::ShowField()
{
    TField* field = m_link->Field();
    // Shows the field's display text. Without a field, the caption is the component's name at
    // design time and empty otherwise.
    SetCaption(field ? field->DisplayText() : (HasState(csDesigning) ? Name() : QString()));
}

} // namespace velmora
