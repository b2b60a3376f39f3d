/*
 * Implements TField, which reads and writes one column of its dataset's current row through a slot
 * index, and TFields, the ordered list of a dataset's fields. Values live as Variants in the
 * dataset: reads go through SlotValue, writes through StoreFieldValue after CheckWritable, with
 * Normalize and ParseText as hooks for type-specific conversion and FormatValue for display. The
 * As* getters parse text with the shared parsers and report failures through RaiseConversion.
 * Display setters raise deLayoutChange on the dataset, while the name, kind and dataset are
 * refused while the dataset is open.
 */
#include "host/data/Field.h"

#include "host/data/DataSet.h"
#include "host/data/FieldConvert.h"
#include "host/data/FieldDefs.h"
#include "host/rtl/RttiProperty.h"

#include <algorithm>
#include <cmath>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TField)
VELMORA_IMPLEMENT_CLASS(TFields)

TField::TField(TComponent* owner) : TComponent(owner) {}

TField::~TField()
{
    ReleaseReferences();
    // The dataset is told the field is going so it drops its pointer.
    if (m_dataSet)
        m_dataSet->FieldRemoved(this);
}

void TField::Publish()
{
    RegisterProperty<TField>("DisplayLabel", &TField::DisplayLabel, &TField::SetDisplayLabel)
        .Stored(&TField::DisplayLabelStored);
    RegisterProperty<TField>("DisplayWidth", &TField::DisplayWidth, &TField::SetDisplayWidth)
        .Stored(&TField::DisplayWidthStored);
    RegisterProperty<TField>("FieldKind", &TField::FieldKind, &TField::SetFieldKind).Default(fkData);
    RegisterProperty<TField>("FieldName", &TField::FieldName, &TField::SetFieldName);
    RegisterProperty<TField>("KeyFields", &TField::KeyFields, &TField::SetKeyFields);
    RegisterProperty<TField>("LookupDataSet", &TField::LookupDataSet, &TField::SetLookupDataSet);
    RegisterProperty<TField>("LookupKeyFields", &TField::LookupKeyFields, &TField::SetLookupKeyFields);
    RegisterProperty<TField>("LookupResultField", &TField::LookupResultField, &TField::SetLookupResultField);
    RegisterProperty<TField>("ReadOnly", &TField::ReadOnly, &TField::SetReadOnly).Default(false);
    RegisterProperty<TField>("Required", &TField::Required, &TField::SetRequired).Default(false);
    RegisterProperty<TField>("Visible", &TField::Visible, &TField::SetVisible).Default(true);
    RegisterProperty<TField>("OnChange", &TField::GetOnChange, &TField::SetOnChange);
    RegisterProperty<TField>("OnGetText", &TField::GetOnGetText, &TField::SetOnGetText);
    RegisterProperty<TField>("OnSetText", &TField::GetOnSetText, &TField::SetOnSetText);
    RegisterProperty<TField>("OnValidate", &TField::GetOnValidate, &TField::SetOnValidate);
}

void TField::SetDataSet(TDataSet* dataSet)
{
    if (dataSet == m_dataSet)
        return;
    // Both the old and the new dataset must be closed.
    if (m_dataSet && m_dataSet->Active())
        DatabaseError(dbtext::DataSetOpen, m_dataSet);
    if (dataSet && dataSet->Active())
        DatabaseError(dbtext::DataSetOpen, dataSet);
    if (m_dataSet)
        m_dataSet->FieldRemoved(this);
    m_dataSet = nullptr;
    // The slot is reset, so the field reads no row until Bind is called again.
    m_slot = -1;
    if (dataSet) {
        // FieldAdded sees the field while its own m_dataSet is still null; only then does the
        // field point back at the dataset.
        dataSet->FieldAdded(this);
        m_dataSet = dataSet;
    }
}

void TField::SetFieldName(const QString& name)
{
    if (m_dataSet && m_dataSet->Active())
        DatabaseError(dbtext::DataSetOpen, m_dataSet);
    m_fieldName = name;
}

void TField::SetFieldKind(TFieldKind kind)
{
    if (m_dataSet && m_dataSet->Active())
        DatabaseError(dbtext::DataSetOpen, m_dataSet);
    m_fieldKind = kind;
}

void TField::SetSize(int size)
{
    m_size = std::max(0, size);
}

int TField::Index() const
{
    return m_dataSet ? m_dataSet->Fields()->IndexOf(this) : -1;
}

void TField::SetVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    if (m_dataSet)
        m_dataSet->DataEvent(deLayoutChange);
}

void TField::SetDisplayLabel(const QString& label)
{
    // A label equal to the field name is stored as empty.
    m_displayLabel = label == m_fieldName ? QString() : label;
    if (m_dataSet)
        m_dataSet->DataEvent(deLayoutChange);
}

int TField::DisplayWidth() const
{
    if (m_displayWidth > 0)
        return m_displayWidth;
    // Default width: size 100 gives 40, size 12 gives 12, size 0 gives 10.
    return m_size > 0 ? std::min(m_size, 40) : 10;
}

void TField::SetDisplayWidth(int width)
{
    m_displayWidth = std::max(0, width);
    if (m_dataSet)
        m_dataSet->DataEvent(deLayoutChange);
}

bool TField::IsBlob() const
{
    switch (m_dataType) {
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftWideMemo: case ftOraBlob: case ftOraClob:
        return true;
    default:
        return false;
    }
}

void TField::SetLookupDataSet(TDataSet* dataSet)
{
    if (m_lookupDataSet == dataSet)
        return;
    if (m_lookupDataSet)
        m_lookupDataSet->RemoveFreeNotification(this);
    m_lookupDataSet = dataSet;
    if (dataSet)
        dataSet->FreeNotification(this);
}

void TField::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    // Drops the lookup dataset when that component is freed.
    if (operation == opRemove && component == m_lookupDataSet)
        m_lookupDataSet = nullptr;
}

TComponent* TField::GetParentComponent() const
{
    return m_dataSet;
}

void TField::SetParentComponent(TComponent* parent)
{
    // Parents that are not datasets are ignored.
    if (auto* dataSet = dynamic_cast<TDataSet*>(parent))
        SetDataSet(dataSet);
}

void TField::Bind(int slot, const TFieldDef* def)
{
    m_slot = slot;
    m_fieldNo = def ? def->FieldNo() : 0;
    // The definition's size applies only when no size has been set.
    if (def && m_size == 0)
        m_size = def->Size();
}

// ---- values ----

Variant TField::Value() const
{
    if (!m_dataSet)
        return Variant::Null();
    const Variant& v = m_dataSet->SlotValue(m_slot);
    // Empty reads as Null, so callers see one kind of missing value.
    return v.IsEmpty() ? Variant::Null() : v;
}

bool TField::IsNull() const
{
    if (!m_dataSet)
        return true;
    const Variant& v = m_dataSet->SlotValue(m_slot);
    return v.IsNull() || v.IsEmpty();
}

Variant TField::OldValue() const
{
    return m_dataSet ? m_dataSet->OldSlotValue(m_slot) : Variant::Null();
}

void TField::CheckWritable() const
{
    if (!m_dataSet)
        DatabaseErrorFmt(QStringLiteral("Field '%1' has no dataset"), nullptr, DisplayName());
    // In dsCalcFields state the read-only flag and CanModify are both bypassed.
    if (m_dataSet->State() == dsCalcFields)
        return;
    if (m_readOnly || !m_dataSet->CanModify())
        DatabaseErrorFmt(dbtext::FieldReadOnly, m_dataSet, DisplayName());
}

void TField::SetValue(const Variant& value)
{
    CheckWritable();
    const Variant& v = value.DerefAll();
    // Null and Empty are both stored as Null; other values pass through Normalize, which here
    // returns them unchanged.
    Variant stored = v.IsNull() || v.IsEmpty() ? Variant::Null() : Normalize(v);
    m_dataSet->StoreFieldValue(this, stored);
}

Variant TField::Normalize(const Variant& value) const
{
    return value;
}

void TField::RaiseConversion(const char* pattern, const QString& text) const
{
    // The pattern receives the offending text first, then the field's display name.
    DatabaseErrorFmt(QString::fromLatin1(pattern), nullptr, text, DisplayName());
}

QString TField::FormatValue(const Variant& stored, bool) const
{
    try {
        return stored.ToString();
    } catch (const Exception&) {
        // A value that cannot become text is shown as its type name.
        return VarTypeName(stored.Type());
    }
}

Variant TField::ParseText(const QString& text) const
{
    return Normalize(Variant(text));
}

QString TField::AsString() const
{
    Variant v = Value();
    if (v.IsNull())
        return {};
    if (v.IsText())
        return v.RawText();
    return FormatValue(v, false);
}

void TField::SetAsString(const QString& text)
{
    CheckWritable();
    bool isText = m_dataType == ftString || m_dataType == ftWideString || m_dataType == ftFixedChar
        || m_dataType == ftMemo || m_dataType == ftWideMemo || m_dataType == ftFixedWideChar
        || m_dataType == ftVariant || m_dataType == ftBlob || m_dataType == ftBytes || m_dataType == ftVarBytes;
    // For non-text types blank or whitespace-only input stores Null; for text-like types,
    // including blobs and bytes, it is parsed like any other text.
    if (!isText && text.trimmed().isEmpty())
        m_dataSet->StoreFieldValue(this, Variant::Null());
    else
        m_dataSet->StoreFieldValue(this, ParseText(text));
}

int TField::AsInteger() const
{
    int64_t value = AsLargeInt();
    // Example: a stored 3000000000 fits AsLargeInt but raises FieldRangeError here.
    if (value < INT32_MIN || value > INT32_MAX)
        DatabaseErrorFmt(dbtext::FieldRangeError, nullptr, QString::number(value), DisplayName(),
                         QString::number(INT32_MIN), QString::number(INT32_MAX));
    return int(value);
}

int64_t TField::AsLargeInt() const
{
    Variant v = Value();
    if (v.IsNull())
        return 0;
    if (v.IsText()) {
        // Text goes through ParseIntegerText rather than Variant conversion, and a failure names
        // the field.
        if (auto n = ParseIntegerText(v.TextView()))
            return *n;
        RaiseConversion(dbtext::InvalidIntegerValue, v.RawText());
    }
    try {
        return v.ToInt64();
    } catch (const Exception&) {
        RaiseConversion(dbtext::InvalidIntegerValue, FormatValue(v, false));
    }
}

double TField::AsFloat() const
{
    Variant v = Value();
    if (v.IsNull())
        return 0;
    if (v.IsText()) {
        if (auto n = ParseFloatText(v.TextView()))
            return *n;
        RaiseConversion(dbtext::InvalidFloatValue, v.RawText());
    }
    try {
        return v.ToDouble();
    } catch (const Exception&) {
        RaiseConversion(dbtext::InvalidFloatValue, FormatValue(v, false));
    }
}

Currency TField::AsCurrency() const
{
    Variant v = Value();
    // A null value is neither currency nor text, so it falls through to AsFloat and yields 0; text
    // that is not decimal currency may raise InvalidFloatValue there.
    if (v.BaseType() == varCurrency)
        return v.RawCurrency();
    if (v.IsText()) {
        if (auto c = DecimalTextToCurrency(v.TextView()))
            return *c;
    }
    return Currency::FromDouble(AsFloat());
}

bool TField::AsBoolean() const
{
    Variant v = Value();
    if (v.IsNull())
        return false;
    if (v.IsText()) {
        if (auto b = ParseBoolText(v.TextView()))
            return *b;
        RaiseConversion(dbtext::InvalidBoolValue, v.RawText());
    }
    try {
        return v.ToBool();
    } catch (const Exception&) {
        RaiseConversion(dbtext::InvalidBoolValue, FormatValue(v, false));
    }
}

double TField::AsDateTime() const
{
    Variant v = Value();
    if (v.IsNull())
        return 0;
    if (v.IsText()) {
        if (auto d = ParseDateTimeText(v.RawText()))
            return *d;
        RaiseConversion(dbtext::InvalidDateTimeValue, v.RawText());
    }
    try {
        // Non-text values are read as a date serial number held in a double.
        return v.ToDouble();
    } catch (const Exception&) {
        RaiseConversion(dbtext::InvalidDateTimeValue, FormatValue(v, false));
    }
}

QString TField::Text() const
{
    if (OnGetText.IsAssigned()) {
        QString text;
        // The handler fills text; false asks for editing text rather than display text, and the
        // const_cast is needed because the handler takes a non-const field.
        OnGetText(const_cast<TField*>(this), text, false);
        return text;
    }
    Variant v = Value();
    return v.IsNull() ? QString() : FormatValue(v, false);
}

QString TField::DisplayText() const
{
    if (OnGetText.IsAssigned()) {
        QString text;
        OnGetText(const_cast<TField*>(this), text, true);
        return text;
    }
    Variant v = Value();
    return v.IsNull() ? QString() : FormatValue(v, true);
}

QString TField::DisplayTextOf(const Variant& stored) const
{
    // Formats any stored value, not only the current one, with the same Null and Empty rule as
    // DisplayText.
    if (stored.IsNull() || stored.IsEmpty())
        return {};
    return FormatValue(stored, true);
}

void TField::SetText(const QString& text)
{
    // OnSetText replaces the default conversion entirely.
    if (OnSetText.IsAssigned())
        OnSetText(this, text);
    else
        SetAsString(text);
}

bool TField::IsValidText(const QString& text, QString* error) const
{
    try {
        // Blank text is accepted without parsing.
        if (!text.trimmed().isEmpty())
            ParseText(text);
        return true;
    } catch (const Exception& e) {
        if (error)
            *error = e.Message();
        return false;
    }
}

void TField::FocusControl()
{
    if (m_dataSet)
        m_dataSet->DataEvent(deFocusControl, this);
}

// ---- TFields ----

TField* TFields::Fields(int index) const
{
    if (index < 0 || index >= Count())
        Raise<EListError>(QStringLiteral("List index out of bounds (%1)"), index);
    return m_fields[size_t(index)];
}

TField* TFields::FindField(QStringView name) const
{
    // Names match case-insensitively and the first match wins.
    for (TField* field : m_fields)
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field;
    return nullptr;
}

TField* TFields::FieldByName(QStringView name) const
{
    TField* field = FindField(name);
    if (!field)
        DatabaseErrorFmt(dbtext::FieldNotFound, m_dataSet, name.toString());
    return field;
}

TField* TFields::FieldByNumber(int fieldNo) const
{
    for (TField* field : m_fields)
        if (field->FieldNo() == fieldNo)
            return field;
    return nullptr;
}

int TFields::IndexOf(const TField* field) const
{
    auto it = std::find(m_fields.begin(), m_fields.end(), field);
    return it == m_fields.end() ? -1 : int(it - m_fields.begin());
}

void TFields::Add(TField* field)
{
    // A field already in the list is not added again.
    if (IndexOf(field) < 0)
        m_fields.push_back(field);
}

void TFields::Insert(int index, TField* field)
{
    // The index is clamped: -3 inserts at the front, and anything past Count appends.
    if (IndexOf(field) < 0)
        m_fields.insert(m_fields.begin() + std::clamp(index, 0, Count()), field);
}

void TFields::Remove(TField* field)
{
    // Removing a field that is not in the list does nothing.
    m_fields.erase(std::remove(m_fields.begin(), m_fields.end(), field), m_fields.end());
}

} // namespace velmora
