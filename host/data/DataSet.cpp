/*
 * Implements the client-side dataset. OpenCursor, a hook the base leaves empty, supplies raw rows.
 * OpenStore wraps them in owned TDataRow records in m_rows, pads them to the bound field slots and
 * computes their calculated fields. m_view points at the rows that pass the filter, and m_cursor
 * indexes it. Field reads go through SlotValue, and notices reach the attached data sources
 * through DataEvent, which DisableControls can hold back.
 */
#include "host/data/DataSet.h"

#include "host/data/DataSource.h"
#include "host/data/Field.h"
#include "host/data/FieldClasses.h"
#include "host/data/FieldDefs.h"
#include "host/data/FilterExpression.h"
#include "host/rtl/RttiProperty.h"
#include "host/rtl/StringList.h"

#include <algorithm>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TDataSet)

TDataSet::TDataSet(TComponent* owner)
    : TComponent(owner), m_fields(std::make_unique<TFields>(this)), m_fieldDefs(std::make_unique<TFieldDefs>(this))
{
}

TDataSet::~TDataSet()
{
    ReleaseReferences();
    // An active dataset is torn down directly here, without BeforeClose, AfterClose or a state
    // notice.
    if (Active()) {
        CloseCursor();
        m_rows.clear();
        m_view.clear();
        m_state = dsInactive;
    }
    // The loop runs over a copy, so a source that changes m_dataSources while being told does not
    // disturb it.
    for (TDataSource* source : std::vector<TDataSource*>(m_dataSources))
        source->DataSetDestroyed();
    m_dataSources.clear();
    // Default fields are ours; persistent ones only forget us.
    std::vector<TField*> fields = m_fields->List();
    // The list is emptied before any field is freed, and each field is detached with
    // SetDataSetDirect so it no longer refers to this dataset.
    m_fields->Clear();
    for (TField* field : fields) {
        field->SetDataSetDirect(nullptr);
        if (!field->Persistent())
            field->Free();
    }
}

void TDataSet::Publish()
{
    RegisterProperty<TDataSet>("Active", &TDataSet::Active, &TDataSet::SetActive).Default(false);
    RegisterProperty<TDataSet>("Filter", &TDataSet::Filter, &TDataSet::SetFilter);
    RegisterProperty<TDataSet>("Filtered", &TDataSet::Filtered, &TDataSet::SetFiltered).Default(false);
    RegisterProperty<TDataSet>("FilterOptions", &TDataSet::FilterOptions, &TDataSet::SetFilterOptions).Default(0);
    RegisterProperty<TDataSet>("AfterCancel", &TDataSet::GetAfterCancel, &TDataSet::SetAfterCancel);
    RegisterProperty<TDataSet>("AfterClose", &TDataSet::GetAfterClose, &TDataSet::SetAfterClose);
    RegisterProperty<TDataSet>("AfterDelete", &TDataSet::GetAfterDelete, &TDataSet::SetAfterDelete);
    RegisterProperty<TDataSet>("AfterEdit", &TDataSet::GetAfterEdit, &TDataSet::SetAfterEdit);
    RegisterProperty<TDataSet>("AfterInsert", &TDataSet::GetAfterInsert, &TDataSet::SetAfterInsert);
    RegisterProperty<TDataSet>("AfterOpen", &TDataSet::GetAfterOpen, &TDataSet::SetAfterOpen);
    RegisterProperty<TDataSet>("AfterPost", &TDataSet::GetAfterPost, &TDataSet::SetAfterPost);
    RegisterProperty<TDataSet>("AfterRefresh", &TDataSet::GetAfterRefresh, &TDataSet::SetAfterRefresh);
    RegisterProperty<TDataSet>("AfterScroll", &TDataSet::GetAfterScroll, &TDataSet::SetAfterScroll);
    RegisterProperty<TDataSet>("BeforeCancel", &TDataSet::GetBeforeCancel, &TDataSet::SetBeforeCancel);
    RegisterProperty<TDataSet>("BeforeClose", &TDataSet::GetBeforeClose, &TDataSet::SetBeforeClose);
    RegisterProperty<TDataSet>("BeforeDelete", &TDataSet::GetBeforeDelete, &TDataSet::SetBeforeDelete);
    RegisterProperty<TDataSet>("BeforeEdit", &TDataSet::GetBeforeEdit, &TDataSet::SetBeforeEdit);
    RegisterProperty<TDataSet>("BeforeInsert", &TDataSet::GetBeforeInsert, &TDataSet::SetBeforeInsert);
    RegisterProperty<TDataSet>("BeforeOpen", &TDataSet::GetBeforeOpen, &TDataSet::SetBeforeOpen);
    RegisterProperty<TDataSet>("BeforePost", &TDataSet::GetBeforePost, &TDataSet::SetBeforePost);
    RegisterProperty<TDataSet>("BeforeRefresh", &TDataSet::GetBeforeRefresh, &TDataSet::SetBeforeRefresh);
    RegisterProperty<TDataSet>("BeforeScroll", &TDataSet::GetBeforeScroll, &TDataSet::SetBeforeScroll);
    RegisterProperty<TDataSet>("OnCalcFields", &TDataSet::GetOnCalcFields, &TDataSet::SetOnCalcFields);
    RegisterProperty<TDataSet>("OnDeleteError", &TDataSet::GetOnDeleteError, &TDataSet::SetOnDeleteError);
    RegisterProperty<TDataSet>("OnEditError", &TDataSet::GetOnEditError, &TDataSet::SetOnEditError);
    RegisterProperty<TDataSet>("OnFilterRecord", &TDataSet::GetOnFilterRecord, &TDataSet::SetOnFilterRecord);
    RegisterProperty<TDataSet>("OnNewRecord", &TDataSet::GetOnNewRecord, &TDataSet::SetOnNewRecord);
    RegisterProperty<TDataSet>("OnPostError", &TDataSet::GetOnPostError, &TDataSet::SetOnPostError);
}

void TDataSet::CheckActive() const
{
    if (!Active())
        DatabaseError(dbtext::DataSetClosed, this);
}

void TDataSet::CheckInactive() const
{
    if (Active())
        DatabaseError(dbtext::DataSetOpen, this);
}

int TDataSet::FieldCount() const
{
    return m_fields->Count();
}

// Counts the rows of the filtered view, not all stored rows, and raises on a closed dataset.
int TDataSet::RecordCount() const
{
    CheckActive();
    return int(m_view.size());
}

// ---- opening and closing ----

void TDataSet::SetActive(bool active)
{
    // While the form text is still loading, only the wanted value is kept; Loaded opens the
    // dataset once loading ends, so opening waits for the other streamed properties.
    if (HasState(csLoading)) {
        m_streamedActive = active;
        return;
    }
    if (active == Active())
        return;
    if (active) {
        DoBeforeOpen();
        try {
            // On failure the partly built store is discarded and the state is forced to dsInactive
            // without a notice before the exception goes on.
            OpenStore();
        } catch (...) {
            CloseStore();
            m_state = dsInactive;
            throw;
        }
        SetState(dsBrowse);
        DoAfterOpen();
        if (!IsEmpty())
            DoAfterScroll();
    } else {
        if (!HasState(csDestroying))
            DoBeforeClose();
        CloseStore();
        SetState(dsInactive);
        if (!HasState(csDestroying))
            DoAfterClose();
    }
}

// Each row takes the next value of m_nextRowId as its id; neither OpenStore nor CloseStore resets
// the counter, so a reopened dataset gives its rows new ids.
void TDataSet::OpenStore()
{
    std::vector<std::vector<Variant>> raw;
    OpenCursor(raw);
    BindFields();
    m_rows.clear();
    m_rows.reserve(raw.size());
    bool calculated = HasCalculatedFields();
    for (auto& values : raw) {
        auto row = std::make_unique<TDataRow>();
        row->id = m_nextRowId++;
        row->values = std::move(values);
        // With 3 field defs and 2 calculated fields m_slotCount is 5, so each 3-value row grows to
        // 5 and the extra slots are default-constructed.
        row->values.resize(size_t(m_slotCount));
        m_rows.push_back(std::move(row));
    }
    raw.clear();
    // Calculations may read other datasets and our fields: the state says so.
    m_state = dsOpening;
    if (calculated)
        for (auto& row : m_rows)
            CalculateFields(row->values);
    RebuildView();
    // The cursor starts on view row 0; m_eof is set only when the filtered view is empty.
    m_cursor = 0;
    m_bof = true;
    m_eof = m_view.empty();
}

void TDataSet::CloseStore()
{
    if (m_state == dsEdit || m_state == dsInsert) {
        m_editValues.clear();
        m_editChanged.clear();
    }
    CloseCursor();
    m_rows.clear();
    m_view.clear();
    m_cursor = 0;
    m_bof = m_eof = true;
    // The cached filter is dropped because field slots can differ after the next BindFields.
    m_filterExpr.reset();
    DestroyDefaultFields();
}

// On these base hooks a plain dataset opens with no rows and writes nothing back; subclasses fetch
// and apply rows through them.
void TDataSet::OpenCursor(std::vector<std::vector<Variant>>&) {}

void TDataSet::ApplyInsert(std::vector<Variant>&, const std::vector<bool>&) {}

void TDataSet::ApplyUpdate(const std::vector<Variant>&, const std::vector<Variant>&, const std::vector<bool>&) {}

void TDataSet::ApplyDelete(const std::vector<Variant>&) {}

// Data fields take the index of their field def; every other field takes the next slot after all
// defs, in list order, so defs ID and NAME plus one calculated field give that field slot 2 and
// m_slotCount 3.
void TDataSet::BindFields()
{
    if (m_fields->Count() == 0)
        CreateDefaultFields();
    int slot = m_fieldDefs->Count();
    for (TField* field : m_fields->List()) {
        if (field->FieldKind() == fkData) {
            int index = m_fieldDefs->IndexOf(field->FieldName());
            // A data field whose name is not among the field defs stops the open with
            // FieldNotFound.
            if (index < 0)
                DatabaseErrorFmt(dbtext::FieldNotFound, this, field->FieldName());
            field->Bind(index, m_fieldDefs->Items(index));
        } else {
            field->Bind(slot++, nullptr);
        }
    }
    m_slotCount = slot;
}

void TDataSet::CreateDefaultFields()
{
    for (int i = 0; i < m_fieldDefs->Count(); ++i) {
        const TFieldDef* def = m_fieldDefs->Items(i);
        TField* field = CreateFieldOfType(def->DataType(), this);
        field->SetPersistent(false);
        field->SetFieldName(def->Name());
        field->SetSize(def->Size());
        field->SetRequired(def->Required() && !def->AutoGenerated());
        field->SetReadOnly(def->ReadOnly());
        field->SetDataSet(this);
    }
}

// Default fields are freed; persistent ones stay in the list but are unbound to slot -1, so they
// read Null until the next open.
void TDataSet::DestroyDefaultFields()
{
    std::vector<TField*> doomed;
    for (TField* field : m_fields->List())
        if (!field->Persistent())
            doomed.push_back(field);
    for (TField* field : doomed)
        field->Free();
    for (TField* field : m_fields->List())
        field->Bind(-1, nullptr);
}

// On success the state is set directly instead of through SetState, so a reopen sends no
// deUpdateState and leaves m_modified as it was; Refresh announces the change itself.
void TDataSet::Reopen()
{
    // Default fields are recreated, which only an inactive dataset allows.
    m_state = dsInactive;
    CloseStore();
    try {
        OpenStore();
    } catch (...) {
        CloseStore();
        SetState(dsInactive);
        throw;
    }
    m_state = dsBrowse;
}

void TDataSet::Refresh()
{
    CheckBrowseMode();
    BeforeRefresh(this);
    // The record number is kept and clamped to the new view: at row 7 with 5 rows afterwards the
    // cursor lands on row 4; an empty view keeps OpenStore's cursor with m_eof set.
    int recNo = m_cursor;
    Reopen();
    if (!m_view.empty()) {
        m_cursor = std::clamp(recNo, 0, int(m_view.size()) - 1);
        m_bof = m_eof = false;
    }
    DataEvent(deDataSetChange);
    AfterRefresh(this);
}

void TDataSet::SetState(TDataSetState state)
{
    if (m_state == state)
        return;
    m_state = state;
    // A real state change clears m_modified before the sources are told.
    m_modified = false;
    DataEvent(deUpdateState);
}

void TDataSet::Loaded()
{
    TComponent::Loaded();
    if (m_streamedActive) {
        m_streamedActive = false;
        SetActive(true);
    }
}

// ---- fields ----

TField* TDataSet::FindField(QStringView name) const
{
    return m_fields->FindField(name);
}

TField* TDataSet::FieldByName(QStringView name) const
{
    TField* field = m_fields->FindField(name);
    if (!field)
        DatabaseErrorFmt(dbtext::FieldNotFound, this, name.toString());
    return field;
}

std::vector<const TField*> TDataSet::FieldList(const QString& names) const
{
    std::vector<const TField*> list;
    // Names are split on ';', empty parts are skipped and each is trimmed, so "ID; Name;" gives
    // two fields; an unknown name raises FieldNotFound.
    for (const QString& name : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        list.push_back(FieldByName(name.trimmed()));
    return list;
}

Variant TDataSet::FieldValues(const QString& names) const
{
    std::vector<const TField*> list = FieldList(names);
    if (list.size() == 1)
        return list.front()->Value();
    std::vector<Variant> values;
    for (const TField* field : list)
        values.push_back(field->Value());
    return Variant::ArrayOf(values);
}

void TDataSet::SetFieldValues(const QString& names, const Variant& value)
{
    std::vector<const TField*> list = FieldList(names);
    for (size_t i = 0; i < list.size(); ++i) {
        // With several names the value must be an array read from its first-dimension low bound:
        // "A;B" with an array indexed from 1 sets A from element 1 and B from element 2.
        Variant v = list.size() == 1 ? value : value.ArrayGet({value.ArrayLowBound(1) + int(i)});
        const_cast<TField*>(list[i])->SetValue(v);
    }
}

void TDataSet::GetFieldNames(TStrings* list) const
{
    list->Clear();
    if (m_fields->Count() > 0) {
        for (TField* field : m_fields->List())
            list->Add(field->FieldName());
    } else {
        for (int i = 0; i < m_fieldDefs->Count(); ++i)
            list->Add(m_fieldDefs->Items(i)->Name());
    }
}

void TDataSet::FieldAdded(TField* field)
{
    CheckInactive();
    m_fields->Add(field);
    DataEvent(deFieldListChange);
}

void TDataSet::FieldRemoved(TField* field)
{
    m_fields->Remove(field);
}

void TDataSet::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root)
{
    for (TField* field : m_fields->List())
        if (field->Persistent() && field->Owner() == root)
            proc(field);
}

void TDataSet::SetChildOrder(TComponent* child, int order)
{
    auto* field = dynamic_cast<TField*>(child);
    if (field && m_fields->IndexOf(field) >= 0) {
        m_fields->Remove(field);
        m_fields->Insert(std::clamp(order, 0, m_fields->Count()), field);
    }
}

void TDataSet::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
}

// ---- values of the active record ----

const Variant& TDataSet::SlotValue(int slot) const
{
    // The shared static Null lets the method return a reference even when there is no value to
    // point at.
    static const Variant null = Variant::Null();
    if (slot < 0)
        return null;
    // m_tempValues, set while calculating, filtering or drawing a row, comes first, then the edit
    // buffer while editing or inserting, then the current view row; a slot beyond the chosen row
    // reads Null.
    const std::vector<Variant>* values = m_tempValues;
    if (!values) {
        if (m_state == dsEdit || m_state == dsInsert)
            values = &m_editValues;
        else if (!m_view.empty() && m_state != dsInactive)
            values = &m_view[size_t(m_cursor)]->values;
    }
    if (!values || size_t(slot) >= values->size())
        return null;
    return (*values)[size_t(slot)];
}

Variant TDataSet::OldSlotValue(int slot) const
{
    if (m_state == dsInsert || m_view.empty() || slot < 0 || m_state == dsInactive)
        return Variant::Null();
    const auto& values = m_view[size_t(m_cursor)]->values;
    return size_t(slot) < values.size() ? values[size_t(slot)] : Variant::Null();
}

Variant TDataSet::ValueAt(int viewIndex, const TField* field) const
{
    // m_view.at throws std::out_of_range for a bad index; only in dsEdit does the cursor row read
    // the edit buffer, so its unposted changes show.
    const TDataRow* row = m_view.at(size_t(viewIndex));
    if ((m_state == dsEdit || m_state == dsInsert) && viewIndex == m_cursor && m_state == dsEdit)
        return m_editValues[size_t(field->Slot())];
    int slot = field->Slot();
    return slot >= 0 && size_t(slot) < row->values.size() ? row->values[size_t(slot)] : Variant::Null();
}

int TDataSet::DisplayRowCount() const
{
    // While inserting, the new record is not yet in m_view, so it counts as one extra display row.
    return int(m_view.size()) + (m_state == dsInsert ? 1 : 0);
}

int TDataSet::DisplayCursor() const
{
    if (m_state == dsInsert)
        return m_insertIndex;
    return m_view.empty() || m_state == dsInactive ? -1 : m_cursor;
}

QString TDataSet::DisplayTextAtRow(int displayRow, TField* field)
{
    const std::vector<Variant>* values = nullptr;
    if (m_state == dsInsert && displayRow == m_insertIndex)
        values = &m_editValues;
    else if (m_state == dsEdit && displayRow == m_cursor)
        values = &m_editValues;
    else {
        // Display rows after the insert point sit one below their view index: with m_insertIndex
        // 2, display row 4 is view row 3.
        int index = m_state == dsInsert && displayRow > m_insertIndex ? displayRow - 1 : displayRow;
        values = &m_view.at(size_t(index))->values;
    }
    const std::vector<Variant>* saved = m_tempValues;
    // m_tempValues is swapped in so the field's DisplayText reads this row, and it is put back
    // both on return and on throw.
    m_tempValues = values;
    try {
        QString text = field->DisplayText();
        m_tempValues = saved;
        return text;
    } catch (...) {
        m_tempValues = saved;
        throw;
    }
}

bool TDataSet::HasCalculatedFields() const
{
    return std::any_of(m_fields->List().begin(), m_fields->List().end(),
                       [](const TField* f) { return f->FieldKind() != fkData; });
}

// Each calculated or lookup slot is cleared to Null and each lookup is filled by a Lookup on its
// source. OnCalcFields then runs after all lookups, with the state dsCalcFields and field reads
// and writes aimed at this row.
void TDataSet::CalculateFields(std::vector<Variant>& values)
{
    TDataSetState saved = m_state;
    const std::vector<Variant>* savedTemp = m_tempValues;
    std::vector<Variant>* savedTarget = m_calcTarget;
    m_state = dsCalcFields;
    m_tempValues = &values;
    m_calcTarget = &values;
    // The previous state and pointers are restored rather than reset, so a calculation started
    // inside another one leaves the outer one intact.
    auto restore = [&] {
        m_state = saved;
        m_tempValues = savedTemp;
        m_calcTarget = savedTarget;
    };
    try {
        for (TField* field : m_fields->List()) {
            if (field->FieldKind() == fkData || field->Slot() < 0)
                continue;
            values[size_t(field->Slot())] = Variant::Null();
            if (field->FieldKind() != fkLookup)
                continue;
            TDataSet* source = field->LookupDataSet();
            // A lookup with no source, an inactive source or no KeyFields stays Null.
            if (!source || !source->Active() || field->KeyFields().isEmpty())
                continue;
            std::vector<const TField*> keys = FieldList(field->KeyFields());
            // The key is this row's value of the single key field, or an array of the key values
            // in KeyFields order when there are several.
            Variant key = keys.size() == 1 ? values[size_t(keys[0]->Slot())] : Variant();
            if (keys.size() > 1) {
                std::vector<Variant> parts;
                for (const TField* k : keys)
                    parts.push_back(values[size_t(k->Slot())]);
                key = Variant::ArrayOf(parts);
            }
            values[size_t(field->Slot())] =
                source->Lookup(field->LookupKeyFields(), key, field->LookupResultField());
        }
        DoOnCalcFields();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// ---- filtering ----

void TDataSet::SetFilter(const QString& text)
{
    // Changing the text drops the parsed filter; the view is rebuilt only when the dataset is open
    // and filtering, and then the cursor goes to the first row.
    m_filterText = text;
    m_filterExpr.reset();
    if (Active() && m_filtered) {
        CheckBrowseMode();
        RebuildView();
        First();
    }
}

void TDataSet::SetFiltered(bool filtered)
{
    if (m_filtered == filtered)
        return;
    m_filtered = filtered;
    if (Active()) {
        CheckBrowseMode();
        RebuildView();
        First();
    }
}

void TDataSet::SetFilterOptions(TFilterOptions options)
{
    m_filterOptions = options;
    m_filterExpr.reset();
    if (Active() && m_filtered) {
        CheckBrowseMode();
        RebuildView();
        First();
    }
}

TFilterExpression* TDataSet::FilterExpression()
{
    // The filter is parsed on first use and cached until the text or options change or the store
    // closes, and blank text gives nullptr. The resolver turns each field name into its slot,
    // raising FieldNotFound for an unknown name, so Matches reads row values by slot.
    if (!m_filterExpr && !m_filterText.trimmed().isEmpty()) {
        m_filterExpr = TFilterExpression::Parse(m_filterText, m_filterOptions, [this](const QString& name) {
            TField* field = FindField(name);
            if (!field)
                DatabaseErrorFmt(dbtext::FieldNotFound, this, name);
            return field->Slot();
        });
    }
    return m_filterExpr.get();
}

bool TDataSet::RowPasses(const TDataRow& row)
{
    // The filter text is tested first, and OnFilterRecord sees only the rows it passes; during the
    // handler the state is dsFilter and field reads come from the tested row.
    if (TFilterExpression* expr = FilterExpression(); expr && !expr->Matches(row.values))
        return false;
    if (!OnFilterRecord.IsAssigned())
        return true;
    TDataSetState saved = m_state;
    const std::vector<Variant>* savedTemp = m_tempValues;
    m_state = dsFilter;
    m_tempValues = &row.values;
    bool accept = true;
    try {
        OnFilterRecord(this, accept);
    } catch (...) {
        m_state = saved;
        m_tempValues = savedTemp;
        throw;
    }
    m_state = saved;
    m_tempValues = savedTemp;
    return accept;
}

void TDataSet::RebuildView()
{
    m_view.clear();
    m_view.reserve(m_rows.size());
    // Rows keep their stored order; with no filter text and no OnFilterRecord every row shows even
    // when Filtered is set. The cursor is not moved, so callers reposition it.
    bool filtering = m_filtered && (FilterExpression() || OnFilterRecord.IsAssigned());
    for (auto& row : m_rows)
        if (!filtering || RowPasses(*row))
            m_view.push_back(row.get());
}

// ---- data links ----

void TDataSet::AddDataSource(TDataSource* source)
{
    if (std::find(m_dataSources.begin(), m_dataSources.end(), source) == m_dataSources.end())
        m_dataSources.push_back(source);
}

void TDataSet::RemoveDataSource(TDataSource* source)
{
    m_dataSources.erase(std::remove(m_dataSources.begin(), m_dataSources.end(), source), m_dataSources.end());
}

void TDataSet::DataEvent(TDataEvent event, TField* field)
{
    // A field's OnChange runs at once even while controls are disabled; held-back source notices
    // are kept only as one pending flag.
    if (event == deFieldChange && field)
        field->OnChange(field);
    if (m_disableCount > 0) {
        m_eventPending = true;
        return;
    }
    for (TDataSource* source : std::vector<TDataSource*>(m_dataSources))
        source->DataEvent(event, field);
}

void TDataSet::DisableControls()
{
    if (m_disableCount++ == 0) {
        m_disableState = m_state;
        m_eventPending = false;
    }
}

void TDataSet::EnableControls()
{
    if (m_disableCount == 0 || --m_disableCount > 0)
        return;
    // After the last EnableControls a changed state is announced, and any held-back events
    // collapse into one deDataSetChange if the dataset is still open.
    if (m_disableState != m_state)
        DataEvent(deUpdateState);
    if (m_eventPending && Active())
        DataEvent(deDataSetChange);
    m_eventPending = false;
}

} // namespace velmora
