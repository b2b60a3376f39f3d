#pragma once
// TFieldDataLink: the link of a control that shows one field. It resolves
// FieldName when the dataset opens or its fields change, tells the control
// when to show the field again, when editing starts or ends, and asks it for
// its text when the dataset posts (UpdateData).

#include "host/data/DataSource.h"

#include <functional>

namespace velmora {

class TControl;
class TField;

class TFieldDataLink : public TDataLink {
    VELMORA_CLASS(TFieldDataLink, TDataLink)

    explicit TFieldDataLink(TControl* control = nullptr) : m_control(control) {}

    TControl* Control() const { return m_control; }
    const QString& FieldName() const { return m_fieldName; }
    void SetFieldName(const QString& name);
    // The field shown; nullptr while inactive or when the name is unknown.
    TField* Field() const { return m_field; }
    // Whether the field may be changed (link, field and dataset allow it).
    bool CanModify() const;
    // Puts the dataset into edit mode when the field may be changed.
    bool Edit();
    // The control's text differs from the field: UpdateData will write it.
    void Modified() { m_modified = true; }
    bool IsModified() const { return m_modified; }
    // Shows the field's value again, dropping what was typed.
    void Reset();

    std::function<void()> OnDataChange;    // show the field
    std::function<void()> OnEditingChange; // editing started or ended
    std::function<void()> OnUpdateData;    // write the control's text into the field
    std::function<void()> OnActiveChange;

    void ActiveChanged() override;
    void LayoutChanged() override;
    void RecordChanged(TField* field) override;
    void EditingChanged() override;
    void UpdateData() override;
    void FocusControl(TField* field) override;

private:
    void UpdateField();
    TControl* m_control;
    QString m_fieldName;
    TField* m_field = nullptr;
    bool m_modified = false;
};

} // namespace velmora
