#pragma once
// TField: one column of a dataset as scripts and controls see it. A field
// holds no value itself: it reads and writes its slot in the dataset's
// active record, converting between the stored value and the typed
// accessors (AsString, AsInteger…). Persistent fields (created at design
// time or by code) stream as children of their dataset; default fields are
// created from the field definitions when the dataset opens.

#include "host/data/DBTypes.h"
#include "host/rtl/Component.h"
#include "host/rtl/Variant.h"

#include <vector>

namespace velmora {

class TFieldDef;

class TField : public TComponent {
    VELMORA_CLASS(TField, TComponent)

    explicit TField(TComponent* owner);
    ~TField() override;
    static void Publish();

    TDataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet* dataSet);

    const QString& FieldName() const { return m_fieldName; }
    void SetFieldName(const QString& name);
    TFieldType DataType() const { return m_dataType; }
    TFieldKind FieldKind() const { return m_fieldKind; }
    void SetFieldKind(TFieldKind kind);
    bool Calculated() const { return m_fieldKind == fkCalculated; }
    bool Lookup() const { return m_fieldKind == fkLookup; }
    int Size() const { return m_size; }
    void SetSize(int size);
    // 1-based column of the result for data fields, 0 for calculated and lookup ones.
    int FieldNo() const { return m_fieldNo; }
    // Position among the dataset's fields.
    int Index() const;
    bool Required() const { return m_required; }
    void SetRequired(bool required) { m_required = required; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    QString DisplayLabel() const { return m_displayLabel.isEmpty() ? m_fieldName : m_displayLabel; }
    void SetDisplayLabel(const QString& label);
    bool DisplayLabelStored() const { return !m_displayLabel.isEmpty(); }
    QString DisplayName() const { return DisplayLabel(); }
    int DisplayWidth() const;
    void SetDisplayWidth(int width);
    bool DisplayWidthStored() const { return m_displayWidth > 0; }
    bool IsBlob() const;

    // Lookup fields: the value of ResultField of the record of LookupDataSet
    // whose LookupKeyFields equal this dataset's KeyFields.
    TDataSet* LookupDataSet() const { return m_lookupDataSet; }
    void SetLookupDataSet(TDataSet* dataSet);
    const QString& KeyFields() const { return m_keyFields; }
    void SetKeyFields(const QString& names) { m_keyFields = names; }
    const QString& LookupKeyFields() const { return m_lookupKeyFields; }
    void SetLookupKeyFields(const QString& names) { m_lookupKeyFields = names; }
    const QString& LookupResultField() const { return m_lookupResultField; }
    void SetLookupResultField(const QString& name) { m_lookupResultField = name; }

    // ---- values of the active record ----
    Variant Value() const;
    void SetValue(const Variant& value);
    bool IsNull() const;
    void Clear() { SetValue(Variant::Null()); }
    // The value the record had before the current edit (Null while inserting).
    Variant OldValue() const;
    Variant AsVariant() const { return Value(); }
    void SetAsVariant(const Variant& value) { SetValue(value); }
    QString AsString() const;
    void SetAsString(const QString& text);
    int AsInteger() const;
    void SetAsInteger(int value) { SetValue(Variant(value)); }
    int64_t AsLargeInt() const;
    void SetAsLargeInt(int64_t value) { SetValue(Variant(value)); }
    double AsFloat() const;
    void SetAsFloat(double value) { SetValue(Variant(value)); }
    Currency AsCurrency() const;
    void SetAsCurrency(Currency value) { SetValue(Variant(value)); }
    bool AsBoolean() const;
    void SetAsBoolean(bool value) { SetValue(Variant(value)); }
    double AsDateTime() const;
    void SetAsDateTime(double value) { SetValue(Variant::FromDate(value)); }
    // Text for editing (OnGetText with DisplayText False) and for showing.
    QString Text() const;
    void SetText(const QString& text);
    QString DisplayText() const;
    // Display text of a stored value without touching the active record
    // (grids ask for rows other than the current one this way).
    QString DisplayTextOf(const Variant& stored) const;
    // Whether a text is acceptable for the field (an edit control checks
    // before it writes); false with the error text in `error`.
    bool IsValidText(const QString& text, QString* error = nullptr) const;
    // Moves focus to the control showing this field (data links that edit it).
    void FocusControl();

    TFieldNotifyEvent OnChange;
    TFieldNotifyEvent OnValidate;
    TFieldGetTextEvent OnGetText;
    TFieldSetTextEvent OnSetText;
    TFieldNotifyEvent GetOnChange() const { return OnChange; }
    void SetOnChange(const TFieldNotifyEvent& e) { OnChange = e; }
    TFieldNotifyEvent GetOnValidate() const { return OnValidate; }
    void SetOnValidate(const TFieldNotifyEvent& e) { OnValidate = e; }
    TFieldGetTextEvent GetOnGetText() const { return OnGetText; }
    void SetOnGetText(const TFieldGetTextEvent& e) { OnGetText = e; }
    TFieldSetTextEvent GetOnSetText() const { return OnSetText; }
    void SetOnSetText(const TFieldSetTextEvent& e) { OnSetText = e; }

    // ---- streaming: persistent fields are children of their dataset ----
    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* parent) override;

    // ---- used by the dataset ----
    // Binds the field to a column of the result (-1 slot: unbound).
    void Bind(int slot, const TFieldDef* def);
    int Slot() const { return m_slot; }
    // Forgets the dataset without telling it (the dataset is going away).
    void SetDataSetDirect(TDataSet* dataSet)
    {
        m_dataSet = dataSet;
        m_slot = -1;
    }
    void SetDataTypeInternal(TFieldType type) { m_dataType = type; }
    // Converts a value assigned by code or read from a text into the stored
    // form of this field; raises EDatabaseError naming the field.
    virtual Variant Normalize(const Variant& value) const;
    // Whether assignments keep a default field after close (persistent fields).
    bool Persistent() const { return m_persistent; }
    void SetPersistent(bool persistent) { m_persistent = persistent; }

protected:
    // The text of a non-null stored value; `display` selects DisplayFormat.
    virtual QString FormatValue(const Variant& stored, bool display) const;
    // The stored value for a text typed by the user.
    virtual Variant ParseText(const QString& text) const;
    [[noreturn]] void RaiseConversion(const char* pattern, const QString& text) const;
    void Notification(TComponent* component, TOperation operation) override;
    void CheckWritable() const;

    TFieldType m_dataType = ftUnknown;
    int m_size = 0;

private:
    TDataSet* m_dataSet = nullptr;
    TDataSet* m_lookupDataSet = nullptr;
    QString m_fieldName;
    QString m_displayLabel;
    QString m_keyFields, m_lookupKeyFields, m_lookupResultField;
    TFieldKind m_fieldKind = fkData;
    int m_slot = -1;
    int m_fieldNo = 0;
    int m_displayWidth = 0;
    bool m_required = false;
    bool m_readOnly = false;
    bool m_visible = true;
    bool m_persistent = true;
};

// The fields of a dataset, in display order.
class TFields : public TObject {
    VELMORA_CLASS(TFields, TObject)

    explicit TFields(TDataSet* dataSet) : m_dataSet(dataSet) {}
    TDataSet* DataSet() const { return m_dataSet; }
    int Count() const { return int(m_fields.size()); }
    TField* Fields(int index) const; // raises EListError
    TField* operator[](int index) const { return Fields(index); }
    TField* FindField(QStringView name) const;
    TField* FieldByName(QStringView name) const; // raises "Field '%s' not found"
    TField* FieldByNumber(int fieldNo) const;
    int IndexOf(const TField* field) const;
    const std::vector<TField*>& List() const { return m_fields; }

    void Add(TField* field);
    void Insert(int index, TField* field);
    void Remove(TField* field);
    void Clear() { m_fields.clear(); }

private:
    TDataSet* m_dataSet;
    std::vector<TField*> m_fields;
};

} // namespace velmora
