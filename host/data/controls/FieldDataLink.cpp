/*
 * Binds one control to one field of a dataset. Dataset notifications arrive through the TDataLink
 * overrides and reach the control through the On* callbacks. The control calls Modified when its
 * text differs from the field, and UpdateData asks for that text through OnUpdateData only while
 * it is marked modified.
 */
#include "host/data/controls/FieldDataLink.h"

#include "host/data/DataSet.h"
#include "host/data/Field.h"
#include "host/gui/WinControl.h"

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TFieldDataLink)

void TFieldDataLink::SetFieldName(const QString& name)
{
    // An unchanged name skips the re-resolve, so the control is not told to redisplay.
    if (name == m_fieldName)
        return;
    m_fieldName = name;
    UpdateField();
}

void TFieldDataLink::UpdateField()
{
    TDataSet* dataSet = DataSet();
    // The field resolves only while the link is active and a name is set; an unknown name gives
    // nullptr from FindField.
    m_field = Active() && dataSet && !m_fieldName.isEmpty() ? dataSet->FindField(m_fieldName) : nullptr;
    // Re-resolving discards any typed text and asks the control to show the field again.
    m_modified = false;
    if (OnDataChange)
        OnDataChange();
}

bool TFieldDataLink::CanModify() const
{
    return !ReadOnly() && m_field && !m_field->ReadOnly() && DataSet() && DataSet()->CanModify();
}

bool TFieldDataLink::Edit()
{
    if (CanModify())
        TDataLink::Edit();
    return Editing();
}

void TFieldDataLink::Reset()
{
    RecordChanged(nullptr);
}

void TFieldDataLink::ActiveChanged()
{
    UpdateField();
    if (OnActiveChange)
        OnActiveChange();
}

void TFieldDataLink::LayoutChanged()
{
    UpdateField();
}

void TFieldDataLink::RecordChanged(TField* field)
{
    // A change to another field is ignored; nullptr means the whole record changed.
    if (field && field != m_field)
        return;
    m_modified = false;
    if (OnDataChange)
        OnDataChange();
}

void TFieldDataLink::EditingChanged()
{
    if (OnEditingChange)
        OnEditingChange();
}

void TFieldDataLink::UpdateData()
{
    // Without typed changes nothing is written, so values set by code stay.
    if (!m_modified)
        return;
    if (OnUpdateData)
        OnUpdateData();
    m_modified = false;
}

void TFieldDataLink::FocusControl(TField* field)
{
    // Focuses only when the request names this link's field and the control is a window control
    // that can take focus.
    if (field && field == m_field)
        if (auto* control = dynamic_cast<TWinControl*>(m_control); control && control->CanFocus())
            control->SetFocus();
}

} // namespace velmora
