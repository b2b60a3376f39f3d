/*
 * Declares four data-aware controls. Each one derives from a standard control and owns a
 * TFieldDataLink, created in its constructor and kept for its whole lifetime. DataSource,
 * DataField and ReadOnly are forwarded to the link, not stored in the control, and Field() returns
 * whatever field the link has resolved. The edit, memo and check box also hold an m_showing flag
 * that marks writes coming from the field. LinkDataSource is declared here so that other data
 * controls can attach a link and register for the source's free notification.
 */
#pragma once
// Data-aware controls on the standard ones: TDBEdit and TDBMemo (typing
// puts the dataset into edit mode, Esc restores the field's text, leaving
// the control writes the text into the field), TDBText (a label showing a
// field's display text) and TDBCheckBox (ValueChecked / ValueUnchecked).

#include "host/data/controls/FieldDataLink.h"
#include "host/gui/StdCtrlsButtons.h"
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
    // Reads the link's read-only flag; the edit's own read-only state is derived from it on each
    // refresh.
    bool DBReadOnly() const { return m_link->ReadOnly(); }
    void SetDBReadOnly(bool readOnly);
    // Null when the link has resolved no field; the writing code checks for this before using it.
    TField* Field() const { return m_link->Field(); }
    // Gives access to the owned link without passing ownership; the pointer stays valid as long as
    // the control exists.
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
    // True only while the control writes the field's value into itself; Change reads it to ignore
    // those writes.
    bool m_showing = false;
};

class TDBMemo : public TCustomMemo {
    VELMORA_CLASS(TDBMemo, TCustomMemo)

    explicit TDBMemo(TComponent* owner);
    ~TDBMemo() override;
    static void Publish();

    TDataSource* DataSource() const { return m_link->DataSource(); }
    void SetDataSource(TDataSource* source);
    const QString& DataField() const { return m_link->FieldName(); }
    void SetDataField(const QString& name) { m_link->SetFieldName(name); }
    bool DBReadOnly() const { return m_link->ReadOnly(); }
    void SetDBReadOnly(bool readOnly);
    TField* Field() const { return m_link->Field(); }

    void KeyDown(uint16_t& key, TShiftState shift) override;
    void KeyPress(QChar& key) override;
    void DoExit() override;
    bool WantsKey(uint16_t key, TShiftState shift) const override;

protected:
    void Change() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    std::unique_ptr<TFieldDataLink> m_link;
    bool m_showing = false;
};

class TDBCheckBox : public TCustomCheckBox {
    VELMORA_CLASS(TDBCheckBox, TCustomCheckBox)

    explicit TDBCheckBox(TComponent* owner);
    ~TDBCheckBox() override;
    static void Publish();

    TDataSource* DataSource() const { return m_link->DataSource(); }
    void SetDataSource(TDataSource* source);
    const QString& DataField() const { return m_link->FieldName(); }
    void SetDataField(const QString& name) { m_link->SetFieldName(name); }
    bool DBReadOnly() const { return m_link->ReadOnly(); }
    // Unlike the edit and the memo, setting this does not refresh the control.
    void SetDBReadOnly(bool readOnly) { m_link->SetReadOnly(readOnly); }
    // The texts stored for checked and unchecked (';' separates alternatives
    // that also count when read); a Boolean field stores True and False.
    const QString& ValueChecked() const { return m_valueChecked; }
    void SetValueChecked(const QString& value);
    const QString& ValueUnchecked() const { return m_valueUnchecked; }
    void SetValueUnchecked(const QString& value);
    // Stored only when it differs from the default "True", so streaming can skip the default.
    bool ValueCheckedStored() const { return m_valueChecked != u"True"; }
    bool ValueUncheckedStored() const { return m_valueUnchecked != u"False"; }
    TField* Field() const { return m_link->Field(); }

    void Click() override;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    void ShowField();
    void WriteField();
    std::unique_ptr<TFieldDataLink> m_link;
    // These defaults match the Stored predicates above; a Boolean field ignores both texts.
    QString m_valueChecked = QStringLiteral("True");
    QString m_valueUnchecked = QStringLiteral("False");
    // Raised while ShowField or Click sets the state itself, so Click skips its edit path.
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
    // Needs no update callback and no m_showing flag, because it only displays the field.
    std::unique_ptr<TFieldDataLink> m_link;
};

// Points a control's link at a data source and asks for its free notification.
void LinkDataSource(TComponent* control, TDataLink& link, TDataSource* source);

} // namespace velmora
