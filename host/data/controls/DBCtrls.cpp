#include "host/data/controls/DBCtrls.h"

#include "host/data/DataSet.h"
#include "host/data/Field.h"
#include "host/gui/ControlPublish.h"
#include "host/rtl/RttiProperty.h"

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TDBEdit)
VELMORA_IMPLEMENT_CLASS(TDBText)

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
    m_link->OnDataChange = [this] { ShowField(); };
    m_link->OnUpdateData = [this] { WriteField(); };
    m_link->OnEditingChange = [this] { EditingChanged(); };
    ShowField();
}

TDBEdit::~TDBEdit()
{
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
    ShowField();
}

void TDBEdit::Notification(TComponent* component, TOperation operation)
{
    TCustomEdit::Notification(component, operation);
    if (operation == opRemove && m_link && component == m_link->DataSource())
        m_link->SetDataSource(nullptr);
}

void TDBEdit::ShowField()
{
    TField* field = m_link->Field();
    m_showing = true;
    // While the user edits, the editing text; otherwise what the field shows.
    QString text = !field ? QString() : (Focused() && m_link->CanModify() ? field->Text() : field->DisplayText());
    SetText(text);
    SetModified(false);
    m_showing = false;
    TCustomEdit::SetReadOnly(!m_link->CanModify());
}

void TDBEdit::WriteField()
{
    if (TField* field = m_link->Field())
        field->SetText(GetText());
}

void TDBEdit::EditingChanged()
{
    TCustomEdit::SetReadOnly(!m_link->CanModify());
}

void TDBEdit::Change()
{
    if (!m_showing)
        m_link->Modified();
    TCustomEdit::Change();
}

void TDBEdit::KeyDown(uint16_t& key, TShiftState shift)
{
    TCustomEdit::KeyDown(key, shift);
    if (key == VK_ESCAPE && m_link->IsModified()) {
        m_link->Reset();
        SelectAll();
        key = 0;
        return;
    }
    // Keys that change the text start editing first; refused when the field cannot be edited.
    if ((key == VK_DELETE || (key == VK_INSERT && shift.Contains(ssShift))) && !m_link->Edit())
        key = 0;
}

void TDBEdit::KeyPress(QChar& key)
{
    TCustomEdit::KeyPress(key);
    if (key.isNull() || key == QChar(u'\x1b') || key == QChar(u'\r'))
        return;
    if (!m_link->Edit())
        key = QChar();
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
    try {
        m_link->UpdateRecord();
    } catch (...) {
        // The text stays and so does the focus, so the user can mend it.
        SelectAll();
        if (CanFocus())
            SetFocus();
        throw;
    }
    ShowField();
    TCustomEdit::DoExit();
}

// ---- TDBText ----

TDBText::TDBText(TComponent* owner) : TCustomLabel(owner), m_link(std::make_unique<TFieldDataLink>(this))
{
    m_link->OnDataChange = [this] { ShowField(); };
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
    SetCaption(field ? field->DisplayText() : (HasState(csDesigning) ? Name() : QString()));
}

} // namespace velmora
