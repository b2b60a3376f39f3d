#pragma once
// TDataSource connects a dataset with the data links of controls; TDataLink
// is what a control (or a master-detail link) holds to hear the dataset's
// events: activation, scrolling, record and field changes, state changes.

#include "host/data/DBTypes.h"
#include "host/rtl/Component.h"

#include <vector>

namespace velmora {

class TDataLink;

class TDataSource : public TComponent {
    VELMORA_CLASS(TDataSource, TComponent)

    explicit TDataSource(TComponent* owner);
    ~TDataSource() override;
    static void Publish();

    TDataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet* dataSet);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool AutoEdit() const { return m_autoEdit; }
    void SetAutoEdit(bool autoEdit) { m_autoEdit = autoEdit; }
    // The dataset's state, dsInactive when disabled or without dataset.
    TDataSetState State() const { return m_state; }
    // Puts the dataset into edit mode when AutoEdit allows it.
    void Edit();
    bool IsLinkedTo(const TDataSet* dataSet) const;

    TNotifyEvent OnStateChange;
    TDataChangeEvent OnDataChange;
    TNotifyEvent OnUpdateData;
    TNotifyEvent GetOnStateChange() const { return OnStateChange; }
    void SetOnStateChange(const TNotifyEvent& e) { OnStateChange = e; }
    TDataChangeEvent GetOnDataChange() const { return OnDataChange; }
    void SetOnDataChange(const TDataChangeEvent& e) { OnDataChange = e; }
    TNotifyEvent GetOnUpdateData() const { return OnUpdateData; }
    void SetOnUpdateData(const TNotifyEvent& e) { OnUpdateData = e; }

    // ---- used by the dataset and the links ----
    void DataEvent(TDataEvent event, TField* field);
    void AddDataLink(TDataLink* link);
    void RemoveDataLink(TDataLink* link);
    const std::vector<TDataLink*>& DataLinks() const { return m_links; }
    void DataSetDestroyed();

protected:
    void Notification(TComponent* component, TOperation operation) override;
    virtual void DoStateChange() { OnStateChange(this); }
    virtual void DoDataChange(TField* field) { OnDataChange(this, field); }
    virtual void DoUpdateData() { OnUpdateData(this); }

private:
    void UpdateState();
    TDataSet* m_dataSet = nullptr;
    std::vector<TDataLink*> m_links;
    TDataSetState m_state = dsInactive;
    bool m_enabled = true;
    bool m_autoEdit = true;
};

class TDataLink : public TObject {
    VELMORA_CLASS(TDataLink, TObject)

    TDataLink();
    ~TDataLink() override;

    TDataSource* DataSource() const { return m_dataSource; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;
    // Linked to an open dataset through an enabled source.
    bool Active() const { return m_active; }
    bool Editing() const { return m_editing; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    // Puts the dataset into edit mode (through the source's AutoEdit); true when editing.
    bool Edit();
    // Writes pending control text into the fields (UpdateData) now.
    void UpdateRecord();

    // ---- what a link hears ----
    virtual void ActiveChanged() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int) { DataSetChanged(); }
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField*) {}
    virtual void EditingChanged() {}
    virtual void UpdateData() {}
    virtual void CheckBrowseMode() {}
    virtual void FocusControl(TField*) {}

    // ---- used by the data source ----
    void DataEvent(TDataEvent event, TField* field);
    void SourceGone();

private:
    void UpdateState();
    void SetActive(bool active);
    void SetEditing(bool editing);
    TDataSource* m_dataSource = nullptr;
    bool m_active = false;
    bool m_editing = false;
    bool m_readOnly = false;
    bool m_updating = false;
};

} // namespace velmora
