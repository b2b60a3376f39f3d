#pragma once
// TDataSet: records read into a client-side store, a cursor over them and
// the edit states. Open asks the descendant for the field definitions and
// all rows at once (OpenCursor); Post and Delete hand the change to the
// descendant (ApplyInsert/ApplyUpdate/ApplyDelete) before the store changes,
// so a failed write leaves the record being edited and the store untouched.
// The base class itself keeps its rows in memory only: with FieldDefs set it
// is a usable in-memory table.

#include "host/data/DataRow.h"
#include "host/data/DBTypes.h"
#include "host/rtl/Component.h"

#include <memory>
#include <vector>

namespace velmora {

class TDataSource;
class TField;
class TFields;
class TFieldDef;
class TFieldDefs;
class TFilterExpression;
class TStrings;

// Bookmarks travel as text (scripts never get raw addresses): the row's id.
using TBookmark = QString;

class TDataSet : public TComponent {
    VELMORA_CLASS(TDataSet, TComponent)

    explicit TDataSet(TComponent* owner);
    ~TDataSet() override;
    static void Publish();

    // ---- state ----
    bool Active() const { return m_state != dsInactive; }
    void SetActive(bool active);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TDataSetState State() const { return m_state; }
    bool Modified() const { return m_modified; }
    // Whether the records may be changed at all.
    virtual bool CanModify() const { return true; }
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    bool IsEmpty() const { return m_view.empty(); }
    int RecordCount() const;
    // 1-based position of the current record; 0 without records, -1 while inserting.
    int RecNo() const;
    void SetRecNo(int recNo);
    int FieldCount() const;

    // ---- navigation ----
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    int MoveBy(int distance);
    void Refresh();

    // ---- editing ----
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode();
    // Asks the data links to write their pending text into the fields.
    void UpdateRecord();
    void ClearFields();
    void AppendRecord(const std::vector<Variant>& values);
    void InsertRecord(const std::vector<Variant>& values);
    void SetFields(const std::vector<Variant>& values);

    // ---- fields ----
    TFields* Fields() const { return m_fields.get(); }
    TFieldDefs* FieldDefs() const { return m_fieldDefs.get(); }
    TField* FindField(QStringView name) const;
    TField* FieldByName(QStringView name) const;
    Variant FieldValues(const QString& names) const;
    void SetFieldValues(const QString& names, const Variant& value);
    void GetFieldNames(TStrings* list) const;

    // ---- searching ----
    // Moves to the first record whose fields (names separated by ';') hold
    // the values (one value, or an array of one per field).
    bool Locate(const QString& keyFields, const Variant& keyValues, TLocateOptions options = {});
    // The result fields' values (an array for several) of the first matching
    // record, Null when none; never moves the cursor.
    Variant Lookup(const QString& keyFields, const Variant& keyValues, const QString& resultFields);

    // ---- bookmarks ----
    TBookmark Bookmark() const;
    void SetBookmark(const TBookmark& bookmark) { GotoBookmark(bookmark); }
    TBookmark GetBookmark() const { return Bookmark(); }
    // Raises "Record not found" for a bookmark whose row is gone (or never was).
    void GotoBookmark(const TBookmark& bookmark);
    bool BookmarkValid(const TBookmark& bookmark) const;
    int CompareBookmarks(const TBookmark& a, const TBookmark& b) const;
    void FreeBookmark(const TBookmark&) {}

    // ---- data links ----
    // Counted: while disabled, data sources hear nothing; the last
    // EnableControls sends one change notification for everything that happened.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }
    void DataEvent(TDataEvent event, TField* field = nullptr);

    // ---- filtering ----
    const QString& Filter() const { return m_filterText; }
    void SetFilter(const QString& text);
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool filtered);
    TFilterOptions FilterOptions() const { return m_filterOptions; }
    void SetFilterOptions(TFilterOptions options);

    // ---- events ----
    VELMORA_DB_EVENT(TDataSetNotifyEvent, BeforeOpen)
    VELMORA_DB_EVENT(TDataSetNotifyEvent, AfterOpen)
    VELMORA_DB_EVENT(TDataSetNotifyEvent, BeforeClose)
    VELMORA_DB_EVENT(TDataSetNotifyEvent, AfterClose)
    VELMORA_DB_EVENT(TDataSetNotifyEvent, BeforeInsert)
    VELMORA_DB_EVENT(TDataSetNotifyEvent, AfterInsert)
    VELMORA_DB_EVENT(TDataSetNotifyEvent, BeforeEdit)
    VELMORA_DB_EVENT(TDataSetNotifyEvent, AfterEdit)
    VELMORA_DB_EVENT(TDataSetNotifyEvent, BeforePost)
    VELMORA_DB_EVENT(TDataSetNotifyEvent, AfterPost)
    VELMORA_DB_EVENT(TDataSetNotifyEvent, BeforeCancel)
    VELMORA_DB_EVENT(TDataSetNotifyEvent, AfterCancel)
    VELMORA_DB_EVENT(TDataSetNotifyEvent, BeforeDelete)
    VELMORA_DB_EVENT(TDataSetNotifyEvent, AfterDelete)
    VELMORA_DB_EVENT(TDataSetNotifyEvent, BeforeScroll)
    VELMORA_DB_EVENT(TDataSetNotifyEvent, AfterScroll)
    VELMORA_DB_EVENT(TDataSetNotifyEvent, BeforeRefresh)
    VELMORA_DB_EVENT(TDataSetNotifyEvent, AfterRefresh)
    VELMORA_DB_EVENT(TDataSetNotifyEvent, OnCalcFields)
    VELMORA_DB_EVENT(TDataSetNotifyEvent, OnNewRecord)
    VELMORA_DB_EVENT(TDataSetErrorEvent, OnDeleteError)
    VELMORA_DB_EVENT(TDataSetErrorEvent, OnEditError)
    VELMORA_DB_EVENT(TDataSetErrorEvent, OnPostError)
    VELMORA_DB_EVENT(TFilterRecordEvent, OnFilterRecord)

    // ---- the store, for fields, data links and grids ----
    // Rows visible through the filter, in order.
    int ViewCount() const { return int(m_view.size()); }
    const TDataRow* ViewRow(int index) const { return m_view.at(size_t(index)); }
    // 0-based index of the current record in the view; -1 when empty.
    int CursorIndex() const { return m_view.empty() ? -1 : m_cursor; }
    // Rows as a grid shows them: the view plus the record being inserted.
    int DisplayRowCount() const;
    // The display row of the active record (the inserted one while inserting); -1 when none.
    int DisplayCursor() const;
    // The field's display text in a display row, without moving the cursor
    // (calculated and lookup fields included; OnGetText runs).
    QString DisplayTextAtRow(int displayRow, TField* field);
    Variant ValueAt(int viewIndex, const TField* field) const;
    const Variant& SlotValue(int slot) const;
    Variant OldSlotValue(int slot) const;
    // Stores a field's value in the active record (edit and insert states,
    // and calculated fields while calculating).
    void StoreFieldValue(TField* field, const Variant& value);
    void AddDataSource(TDataSource* source);
    void RemoveDataSource(TDataSource* source);
    // Called by fields joining or leaving.
    void FieldAdded(TField* field);
    void FieldRemoved(TField* field);

    // Raw-buffer members take and give text: the current row's id.
    QString ActiveBuffer() const { return Bookmark(); }

    void Loaded() override;
    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;
    void SetChildOrder(TComponent* child, int order) override;

protected:
    // Descendants: fill the definitions (when empty) and return the rows,
    // one value per definition. The base class returns no rows.
    virtual void OpenCursor(std::vector<std::vector<Variant>>& rows);
    virtual void CloseCursor() {}
    // Write a change to the database; raise to refuse it. ApplyInsert may
    // update `values` (keys the database assigned).
    virtual void ApplyInsert(std::vector<Variant>& values, const std::vector<bool>& assigned);
    virtual void ApplyUpdate(const std::vector<Variant>& oldValues, const std::vector<Variant>& newValues,
                             const std::vector<bool>& changed);
    virtual void ApplyDelete(const std::vector<Variant>& values);
    void CheckActive() const;
    void CheckInactive() const;
    // Rows fetched so far are dropped and read again (Refresh, requery).
    void Reopen();

    virtual void DoBeforeOpen() { BeforeOpen(this); }
    virtual void DoAfterOpen() { AfterOpen(this); }
    virtual void DoBeforeClose() { BeforeClose(this); }
    virtual void DoAfterClose() { AfterClose(this); }
    virtual void DoBeforeInsert() { BeforeInsert(this); }
    virtual void DoAfterInsert() { AfterInsert(this); }
    virtual void DoBeforeEdit() { BeforeEdit(this); }
    virtual void DoAfterEdit() { AfterEdit(this); }
    virtual void DoBeforePost() { BeforePost(this); }
    virtual void DoAfterPost() { AfterPost(this); }
    virtual void DoBeforeCancel() { BeforeCancel(this); }
    virtual void DoAfterCancel() { AfterCancel(this); }
    virtual void DoBeforeDelete() { BeforeDelete(this); }
    virtual void DoAfterDelete() { AfterDelete(this); }
    virtual void DoBeforeScroll() { BeforeScroll(this); }
    virtual void DoAfterScroll() { AfterScroll(this); }
    virtual void DoOnNewRecord() { OnNewRecord(this); }
    virtual void DoOnCalcFields() { OnCalcFields(this); }

    void Notification(TComponent* component, TOperation operation) override;

private:
    void OpenStore();
    void CloseStore();
    void BindFields();
    void CreateDefaultFields();
    void DestroyDefaultFields();
    void SetState(TDataSetState state);
    void BeginInsert(bool append);
    void WriteEdit();
    void CalculateFields(std::vector<Variant>& values);
    bool HasCalculatedFields() const;
    void RebuildView();
    bool RowPasses(const TDataRow& row);
    TFilterExpression* FilterExpression();
    int ViewIndexOfId(int64_t id) const;
    int FindRow(const std::vector<const TField*>& fields, const std::vector<Variant>& values,
                TLocateOptions options) const;
    std::vector<const TField*> FieldList(const QString& names) const;
    void AfterChangeOfStore();
    // Runs the handler of OnPostError/OnDeleteError/OnEditError; true to retry.
    bool HandleError(const TDataSetErrorEvent& handler, EDatabaseError& error);

    std::unique_ptr<TFields> m_fields;
    std::unique_ptr<TFieldDefs> m_fieldDefs;
    std::vector<TDataSource*> m_dataSources;
    std::vector<std::unique_ptr<TDataRow>> m_rows;
    std::vector<TDataRow*> m_view;
    int m_cursor = 0;
    bool m_bof = true;
    bool m_eof = true;
    TDataSetState m_state = dsInactive;
    bool m_modified = false;
    bool m_streamedActive = false;
    int64_t m_nextRowId = 1;
    int m_slotCount = 0;

    // The record being edited or inserted, its old values and which slots changed.
    std::vector<Variant> m_editValues;
    std::vector<bool> m_editChanged;
    int m_insertIndex = -1;
    // The record a calculation, filter or display reads (dsCalcFields, dsFilter).
    const std::vector<Variant>* m_tempValues = nullptr;
    std::vector<Variant>* m_calcTarget = nullptr;

    int m_disableCount = 0;
    bool m_eventPending = false;
    TDataSetState m_disableState = dsInactive;

    QString m_filterText;
    bool m_filtered = false;
    TFilterOptions m_filterOptions;
    std::unique_ptr<TFilterExpression> m_filterExpr;
};

} // namespace velmora
