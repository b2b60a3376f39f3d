#pragma once
// Data-aware controls on the standard ones: TDBEdit (an edit showing one
// field; typing puts the dataset into edit mode, Esc restores the field's
// text, leaving it writes the text into the field) and TDBText (a label
// showing a field's display text).

#include "host/data/controls/FieldDataLink.h"
#include "host/gui/StdCtrlsEdit.h"
#include "host/gui/StdCtrlsLabel.h"

#include <memory>

namespace velmora {

class TDataSource;

class TDBEdit : public TCustomEdit {
    VELMORA_CLASS(TDBEdit, TCustomEdit)

    explicit TDBEdit(TComponent* owner);
    ~TDBEdit() override;
    static void Publish();

    TDataSource* DataSource() const { return m_link->DataSource(); }
    void SetDataSource(TDataSource* source);
    const QString& DataField() const { return m_link->FieldName(); }
    void SetDataField(const QString& name) { m_link->SetFieldName(name); }
    bool DBReadOnly() const { return m_link->ReadOnly(); }
    void SetDBReadOnly(bool readOnly);
    TField* Field() const { return m_link->Field(); }
    TFieldDataLink* DataLink() const { return m_link.get(); }

    void KeyDown(uint16_t& key, TShiftState shift) override;
    void KeyPress(QChar& key) override;
    void DoExit() override;
    bool WantsKey(uint16_t key, TShiftState shift) const override;

protected:
    void Change() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void ShowField();
    void WriteField();
    void EditingChanged();
    std::unique_ptr<TFieldDataLink> m_link;
    bool m_showing = false;
};

class TDBText : public TCustomLabel {
    VELMORA_CLASS(TDBText, TCustomLabel)

    explicit TDBText(TComponent* owner);
    ~TDBText() override;
    static void Publish();

    TDataSource* DataSource() const { return m_link->DataSource(); }
    void SetDataSource(TDataSource* source);
    const QString& DataField() const { return m_link->FieldName(); }
    void SetDataField(const QString& name) { m_link->SetFieldName(name); }
    TField* Field() const { return m_link->Field(); }

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    void ShowField();
    std::unique_ptr<TFieldDataLink> m_link;
};

// Points a control's link at a data source and asks for its free notification.
void LinkDataSource(TComponent* control, TDataLink& link, TDataSource* source);

} // namespace velmora
