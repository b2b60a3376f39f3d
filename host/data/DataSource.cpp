/*
 * Connects a dataset to the data links of controls: the dataset calls DataEvent on its sources,
 * and each source fans the event out to its links, then raises its own OnDataChange or
 * OnUpdateData handlers. The source caches the dataset's state in m_state, which is dsInactive
 * when disabled or unbound, and each link derives its active and editing flags from that cached
 * state. Source and links hold raw pointers to each other, so each destructor unregisters itself:
 * a source calls SourceGone on its links, and a link removes itself from its source. Free
 * notifications clear the source's dataset pointer when that dataset is destroyed.
 */
#include "host/data/DataSource.h"

#include "host/data/DataSet.h"
#include "host/rtl/RttiProperty.h"

#include <algorithm>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TDataSource)
VELMORA_IMPLEMENT_CLASS(TDataLink)

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

TDataSource::~TDataSource()
{
    ReleaseReferences();
    // Iterating a copy lets links detach from m_links while they are being notified.
    for (TDataLink* link : std::vector<TDataLink*>(m_links))
        link->SourceGone();
    m_links.clear();
    if (m_dataSet)
        m_dataSet->RemoveDataSource(this);
}

void TDataSource::Publish()
{
    RegisterProperty<TDataSource>("AutoEdit", &TDataSource::AutoEdit, &TDataSource::SetAutoEdit).Default(true);
    RegisterProperty<TDataSource>("DataSet", &TDataSource::DataSet, &TDataSource::SetDataSet);
    RegisterProperty<TDataSource>("Enabled", &TDataSource::Enabled, &TDataSource::SetEnabled).Default(true);
    RegisterProperty<TDataSource>("OnDataChange", &TDataSource::GetOnDataChange, &TDataSource::SetOnDataChange);
    RegisterProperty<TDataSource>("OnStateChange", &TDataSource::GetOnStateChange, &TDataSource::SetOnStateChange);
    RegisterProperty<TDataSource>("OnUpdateData", &TDataSource::GetOnUpdateData, &TDataSource::SetOnUpdateData);
}

bool TDataSource::IsLinkedTo(const TDataSet* dataSet) const
{
    return dataSet && m_dataSet == dataSet;
}

void TDataSource::SetDataSet(TDataSet* dataSet)
{
    // Rebinding to the same dataset does nothing and fires no state change.
    if (dataSet == m_dataSet)
        return;
    if (m_dataSet) {
        // The old dataset forgets this source both as a data source and as a free-notification
        // receiver before the new one learns of it.
        m_dataSet->RemoveDataSource(this);
        m_dataSet->RemoveFreeNotification(this);
    }
    m_dataSet = dataSet;
    if (m_dataSet) {
        m_dataSet->AddDataSource(this);
        m_dataSet->FreeNotification(this);
    }
    // Links and OnStateChange hear of the rebinding only if the new dataset's state differs from
    // the cached one.
    UpdateState();
}

void TDataSource::DataSetDestroyed()
{
    m_dataSet = nullptr;
    UpdateState();
}

void TDataSource::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    // Clears the pointer when the bound dataset is freed, so the source does not keep pointing at
    // it.
    if (operation == opRemove && component == m_dataSet)
        DataSetDestroyed();
}

void TDataSource::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    UpdateState();
}

void TDataSource::Edit()
{
    if (m_autoEdit && m_state == dsBrowse && m_dataSet)
        m_dataSet->Edit();
}

void TDataSource::UpdateState()
{
    // Example: with Enabled false and an open dataset in dsBrowse, the state becomes dsInactive
    // and every link goes inactive.
    TDataSetState state = m_enabled && m_dataSet ? m_dataSet->State() : dsInactive;
    // An unchanged state reaches neither the links nor OnStateChange.
    if (state == m_state)
        return;
    m_state = state;
    for (TDataLink* link : std::vector<TDataLink*>(m_links))
        link->DataEvent(deUpdateState, nullptr);
    DoStateChange();
}

void TDataSource::DataEvent(TDataEvent event, TField* field)
{
    // deUpdateState is not forwarded directly; UpdateState re-reads the state and notifies the
    // links only if it changed.
    if (event == deUpdateState) {
        UpdateState();
        return;
    }
    // A disabled or unbound source swallows all other events.
    if (m_state == dsInactive)
        return;
    // OnUpdateData runs before the links receive deUpdateRecord and write their pending values.
    if (event == deUpdateRecord)
        DoUpdateData();
    for (TDataLink* link : std::vector<TDataLink*>(m_links))
        link->DataEvent(event, field);
    // OnDataChange runs after all links and gets the field only for deFieldChange; the other
    // listed events pass null.
    if (event == deFieldChange || event == deRecordChange || event == deDataSetChange || event == deDataSetScroll
        || event == deLayoutChange)
        DoDataChange(event == deFieldChange ? field : nullptr);
}

void TDataSource::AddDataLink(TDataLink* link)
{
    // No duplicate check is made here; a link added twice would be notified twice.
    m_links.push_back(link);
}

void TDataSource::RemoveDataLink(TDataLink* link)
{
    m_links.erase(std::remove(m_links.begin(), m_links.end(), link), m_links.end());
}

// ---- TDataLink ----

TDataLink::TDataLink() = default;

TDataLink::~TDataLink()
{
    // The link unregisters itself so the source never notifies a destroyed link.
    if (m_dataSource)
        m_dataSource->RemoveDataLink(this);
}

TDataSet* TDataLink::DataSet() const
{
    return m_dataSource ? m_dataSource->DataSet() : nullptr;
}

void TDataLink::SetDataSource(TDataSource* source)
{
    if (source == m_dataSource)
        return;
    if (m_dataSource)
        m_dataSource->RemoveDataLink(this);
    m_dataSource = source;
    if (m_dataSource)
        m_dataSource->AddDataLink(this);
    // UpdateState may call the ActiveChanged and EditingChanged overrides.
    UpdateState();
}

void TDataLink::SourceGone()
{
    m_dataSource = nullptr;
    UpdateState();
}

void TDataLink::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    UpdateState();
}

void TDataLink::UpdateState()
{
    TDataSetState state = m_dataSource ? m_dataSource->State() : dsInactive;
    SetActive(state != dsInactive);
    // Editing requires the source to be in dsEdit or dsInsert and the link to be writable.
    SetEditing((state == dsEdit || state == dsInsert) && !m_readOnly);
}

void TDataLink::SetActive(bool active)
{
    // The virtual callbacks fire only on an actual transition, not on every state refresh.
    if (m_active == active)
        return;
    m_active = active;
    ActiveChanged();
}

void TDataLink::SetEditing(bool editing)
{
    if (m_editing == editing)
        return;
    m_editing = editing;
    EditingChanged();
}

bool TDataLink::Edit()
{
    if (!m_readOnly && m_dataSource)
        m_dataSource->Edit();
    // The result reflects m_editing, which changes only if the dataset's state change reached this
    // link through deUpdateState during the Edit call.
    return m_editing;
}

void TDataLink::UpdateRecord()
{
    // m_updating suppresses RecordChanged while UpdateData writes into fields, so a control is not
    // reloaded from the value it is writing; an exception clears the flag before being rethrown.
    m_updating = true;
    try {
        UpdateData();
    } catch (...) {
        m_updating = false;
        throw;
    }
    m_updating = false;
}

void TDataLink::DataEvent(TDataEvent event, TField* field)
{
    switch (event) {
    case deUpdateState:
        UpdateState();
        break;
    case deFieldChange:
    case deRecordChange:
        if (!m_updating)
            RecordChanged(field);
        break;
    case deDataSetChange:
        DataSetChanged();
        break;
    case deDataSetScroll:
        // The scroll distance is always passed as 0.
        DataSetScrolled(0);
        break;
    case deLayoutChange:
    case deFieldListChange:
        LayoutChanged();
        break;
    case deUpdateRecord:
        UpdateRecord();
        break;
    case deCheckBrowseMode:
        CheckBrowseMode();
        break;
    case deFocusControl:
        FocusControl(field);
        break;
    default:
        break;
    }
}

} // namespace velmora
