// TDataSet: the edit and insert states, Post, Cancel and Delete.

#include "host/data/DataSet.h"
#include "host/data/Field.h"
#include "host/data/FieldDefs.h"

#include <algorithm>

namespace velmora {

// Does nothing while already editing or inserting. On an empty view it becomes Append, so editing
// a table with no rows starts a new record at the end.
void TDataSet::Edit()
{
    if (m_state == dsEdit || m_state == dsInsert)
        return;
    CheckActive();
    if (!CanModify())
        DatabaseError(dbtext::DataSetReadOnly, this);
    if (m_view.empty()) {
        Append();
        return;
    }
    CheckBrowseMode();
    DoBeforeEdit();
    // The current row's values are copied into the edit buffer, so the stored row stays untouched
    // until Post and Cancel only has to drop the buffer.
    m_editValues = m_view[size_t(m_cursor)]->values;
    m_editChanged.assign(m_editValues.size(), false);
    SetState(dsEdit);
    DataEvent(deRecordChange);
    DoAfterEdit();
}

void TDataSet::Insert()
{
    BeginInsert(false);
}

void TDataSet::Append()
{
    BeginInsert(true);
}

// CheckBrowseMode first posts or cancels any pending edit. Append, or an empty view, puts the new
// record at the end of the view; otherwise it goes before the current row. For example, with 3
// rows and the cursor at 1, Insert gives m_insertIndex 1 and Append gives 3.
void TDataSet::BeginInsert(bool append)
{
    CheckBrowseMode();
    if (!CanModify())
        DatabaseError(dbtext::DataSetReadOnly, this);
    DoBeforeInsert();
    DoBeforeScroll();
    m_editValues.assign(size_t(m_slotCount), Variant::Null());
    m_editChanged.assign(size_t(m_slotCount), false);
    m_insertIndex = append || m_view.empty() ? int(m_view.size()) : m_cursor;
    SetState(dsInsert);
    // If OnNewRecord raises, the buffers are dropped and the state returns to browse before
    // rethrowing, so no half-started insert is left behind.
    try {
        DoOnNewRecord();
    } catch (...) {
        m_editValues.clear();
        m_editChanged.clear();
        SetState(dsBrowse);
        throw;
    }
    // Values set by OnNewRecord do not count as changes, so CheckBrowseMode cancels an untouched
    // new record instead of posting it.
    m_modified = false;
    if (HasCalculatedFields())
        CalculateFields(m_editValues);
    DataEvent(deDataSetChange);
    DoAfterInsert();
    DoAfterScroll();
}

void TDataSet::StoreFieldValue(TField* field, const Variant& value)
{
    int slot = field->Slot();
    if (slot < 0)
        DatabaseErrorFmt(dbtext::FieldNotFound, this, field->FieldName());
    // While fields are being calculated, the value goes straight into the record being calculated,
    // with no validation and no change flag.
    if (m_state == dsCalcFields && m_calcTarget) {
        (*m_calcTarget)[size_t(slot)] = value;
        return;
    }
    if (m_state != dsEdit && m_state != dsInsert)
        DatabaseError(dbtext::NotEditing, this);
    Variant previous = m_editValues[size_t(slot)];
    // The value is stored before OnValidate runs so the handler can read it. If the handler
    // raises, the previous value is put back.
    m_editValues[size_t(slot)] = value;
    try {
        field->OnValidate(field);
    } catch (...) {
        m_editValues[size_t(slot)] = previous;
        throw;
    }
    m_editChanged[size_t(slot)] = true;
    m_modified = true;
    // Only data fields trigger recalculation of the calculated fields.
    if (field->FieldKind() == fkData && HasCalculatedFields())
        CalculateFields(m_editValues);
    DataEvent(deFieldChange, field);
}

void TDataSet::UpdateRecord()
{
    if (m_state != dsEdit && m_state != dsInsert)
        DatabaseError(dbtext::NotEditing, this);
    DataEvent(deUpdateRecord);
}

bool TDataSet::HandleError(const TDataSetErrorEvent& handler, EDatabaseError& error)
{
    // The action starts as daFail, so a handler that leaves it alone lets the error propagate.
    // daAbort becomes an EAbort, and daRetry makes the caller try again.
    TDataAction action = daFail;
    handler(this, &error, action);
    if (action == daAbort)
        throw EAbort(QStringLiteral("Operation aborted"));
    return action == daRetry;
}

void TDataSet::Post()
{
    CheckActive();
    UpdateRecord();
    DoBeforePost();
    // Required, writable data fields that are still Null stop the post before anything is written,
    // after focusing their control.
    for (TField* field : m_fields->List()) {
        if (field->FieldKind() == fkData && field->Required() && !field->ReadOnly()
            && m_editValues[size_t(field->Slot())].IsNull()) {
            field->FocusControl();
            DatabaseErrorFmt(dbtext::FieldRequired, nullptr, field->DisplayName());
        }
    }
    for (;;) {
        try {
            WriteEdit();
            break;
        } catch (EDatabaseError& error) {
            if (!HandleError(OnPostError, error))
                throw;
        }
    }
    SetState(dsBrowse);
    DataEvent(deDataSetChange);
    DoAfterPost();
}

void TDataSet::WriteEdit()
{
    // ApplyUpdate runs only when some slot changed. The row's values are replaced only after it
    // returns, so a refusal leaves both the row and the edit buffer intact.
    if (m_state == dsEdit) {
        TDataRow* row = m_view[size_t(m_cursor)];
        if (std::find(m_editChanged.begin(), m_editChanged.end(), true) != m_editChanged.end())
            ApplyUpdate(row->values, m_editValues, m_editChanged);
        row->values = std::move(m_editValues);
    } else {
        // ApplyInsert gets a copy, so if it raises, m_editValues survives for a retry or Cancel.
        // It is resized afterwards in case the descendant changed its length.
        std::vector<Variant> values = m_editValues;
        ApplyInsert(values, m_editChanged);
        auto row = std::make_unique<TDataRow>();
        row->id = m_nextRowId++;
        row->values = std::move(values);
        row->values.resize(size_t(m_slotCount));
        TDataRow* raw = row.get();
        auto at = m_rows.end();
        // The new row goes into m_rows just before the row that sits at the insert position in the
        // view, or at the end when appending, so store order matches view order.
        if (m_insertIndex < int(m_view.size()))
            at = std::find_if(m_rows.begin(), m_rows.end(),
                              [&](const auto& r) { return r.get() == m_view[size_t(m_insertIndex)]; });
        m_rows.insert(at, std::move(row));
        m_view.insert(m_view.begin() + std::min<ptrdiff_t>(m_insertIndex, ptrdiff_t(m_view.size())), raw);
        m_cursor = std::min(m_insertIndex, int(m_view.size()) - 1);
        m_bof = m_eof = false;
    }
    if (HasCalculatedFields())
        CalculateFields(m_view[size_t(m_cursor)]->values);
    m_editValues.clear();
    m_editChanged.clear();
}

void TDataSet::Cancel()
{
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    DataEvent(deCheckBrowseMode);
    DoBeforeCancel();
    bool inserting = m_state == dsInsert;
    m_editValues.clear();
    m_editChanged.clear();
    SetState(dsBrowse);
    // After an insert is cancelled, the cursor is clamped back into the view.
    if (inserting && !m_view.empty())
        m_cursor = std::min(m_cursor, int(m_view.size()) - 1);
    DataEvent(deDataSetChange);
    DoAfterCancel();
}

void TDataSet::Delete()
{
    CheckActive();
    if (m_state == dsInsert) {
        Cancel();
        return;
    }
    if (m_view.empty())
        DatabaseError(dbtext::DataSetEmpty, this);
    if (!CanModify())
        DatabaseError(dbtext::DataSetReadOnly, this);
    DataEvent(deCheckBrowseMode);
    DoBeforeDelete();
    DoBeforeScroll();
    TDataRow* row = m_view[size_t(m_cursor)];
    for (;;) {
        try {
            ApplyDelete(row->values);
            break;
        } catch (EDatabaseError& error) {
            if (!HandleError(OnDeleteError, error))
                throw;
        }
    }
    // Rows are removed only after ApplyDelete succeeds. The cursor keeps its index, which now
    // points at the next row; when the last row was deleted it moves back one. For example, with 3
    // rows, deleting at 2 leaves the cursor at 1.
    m_view.erase(m_view.begin() + m_cursor);
    m_rows.erase(std::find_if(m_rows.begin(), m_rows.end(), [&](const auto& r) { return r.get() == row; }));
    m_editValues.clear();
    m_editChanged.clear();
    if (m_cursor >= int(m_view.size()))
        m_cursor = std::max(0, int(m_view.size()) - 1);
    m_bof = m_view.empty();
    m_eof = m_view.empty();
    SetState(dsBrowse);
    DataEvent(deDataSetChange);
    DoAfterDelete();
    DoAfterScroll();
}

// deCheckBrowseMode lets the data links flush their text first. A modified record is then posted;
// an unmodified one is cancelled.
void TDataSet::CheckBrowseMode()
{
    CheckActive();
    DataEvent(deCheckBrowseMode);
    if (m_state == dsEdit || m_state == dsInsert) {
        UpdateRecord();
        if (m_modified)
            Post();
        else
            Cancel();
    }
}

void TDataSet::ClearFields()
{
    if (m_state != dsEdit && m_state != dsInsert)
        DatabaseError(dbtext::NotEditing, this);
    // Only writable data fields are cleared; calculated and lookup fields keep their values.
    for (TField* field : m_fields->List())
        if (field->FieldKind() == fkData && !field->ReadOnly())
            field->Clear();
}

void TDataSet::SetFields(const std::vector<Variant>& values)
{
    const auto& fields = m_fields->List();
    // Values are matched to fields by position, and any surplus on either side is ignored. An
    // Empty value leaves its field unchanged.
    for (size_t i = 0; i < values.size() && i < fields.size(); ++i)
        if (!values[i].IsEmpty())
            fields[i]->SetValue(values[i]);
}

void TDataSet::AppendRecord(const std::vector<Variant>& values)
{
    // If Post raises, the dataset stays in insert state with the values already set.
    Append();
    SetFields(values);
    Post();
}

void TDataSet::InsertRecord(const std::vector<Variant>& values)
{
    Insert();
    SetFields(values);
    Post();
}

} // namespace velmora
