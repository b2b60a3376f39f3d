/*
 * Implements the connection lifecycle shared by every connection component. SetConnected only
 * records the wanted state while a form is loading, and Loaded replays it. Connecting runs
 * BeforeConnect, DoConnect and AfterConnect. Disconnecting closes every registered dataset before
 * DoDisconnect. A single process-wide login hook supplies credentials when no OnLogin handler is
 * assigned.
 */
#include "host/data/CustomConnection.h"

#include "host/data/DataSet.h"
#include "host/rtl/RttiProperty.h"

#include <algorithm>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TCustomConnection)
VELMORA_IMPLEMENT_EVENT_TYPE(TLoginEvent, "Sender: TObject; Username: string; Password: string")

namespace {
TLoginHook& HookSlot()
{
    // A function-local static, built on first use and shared by every connection in the process.
    static TLoginHook hook;
    return hook;
}
} // namespace

TLoginHook SetLoginHook(TLoginHook hook)
{
    // The previous hook is handed back so the caller can reinstall it later.
    TLoginHook previous = std::move(HookSlot());
    HookSlot() = std::move(hook);
    return previous;
}

const TLoginHook& LoginHook()
{
    return HookSlot();
}

TCustomConnection::TCustomConnection(TComponent* owner) : TComponent(owner) {}

TCustomConnection::~TCustomConnection() = default;

void TCustomConnection::Publish()
{
    RegisterProperty<TCustomConnection>("Connected", &TCustomConnection::Connected, &TCustomConnection::SetConnected)
        .Default(false);
    RegisterProperty<TCustomConnection>("LoginPrompt", &TCustomConnection::LoginPrompt,
                                        &TCustomConnection::SetLoginPrompt).Default(true);
    RegisterProperty<TCustomConnection>("AfterConnect", &TCustomConnection::GetAfterConnect,
                                        &TCustomConnection::SetAfterConnect);
    RegisterProperty<TCustomConnection>("AfterDisconnect", &TCustomConnection::GetAfterDisconnect,
                                        &TCustomConnection::SetAfterDisconnect);
    RegisterProperty<TCustomConnection>("BeforeConnect", &TCustomConnection::GetBeforeConnect,
                                        &TCustomConnection::SetBeforeConnect);
    RegisterProperty<TCustomConnection>("BeforeDisconnect", &TCustomConnection::GetBeforeDisconnect,
                                        &TCustomConnection::SetBeforeDisconnect);
    RegisterProperty<TCustomConnection>("OnLogin", &TCustomConnection::GetOnLogin, &TCustomConnection::SetOnLogin);
}

bool TCustomConnection::Connected() const
{
    // While loading, the streamed value is reported, so a form that stored Connected=true reads as
    // connected before Loaded opens it.
    return GetConnected() || (HasState(csLoading) && m_streamedConnected);
}

void TCustomConnection::SetConnected(bool connected)
{
    if (HasState(csLoading)) {
        // Only recorded here; Loaded applies it once every property has been read.
        m_streamedConnected = connected;
        return;
    }
    if (connected == GetConnected())
        return;
    if (connected) {
        EnsureConnected();
    } else {
        BeforeDisconnect(this);
        // Iterates over a copy, so the loop stays valid even if a dataset's Close unregisters it
        // from m_clients.
        for (TDataSet* dataSet : std::vector<TDataSet*>(m_clients))
            dataSet->Close();
        DoDisconnect();
        AfterDisconnect(this);
    }
}

void TCustomConnection::EnsureConnected()
{
    // When already connected, no events fire and DoConnect is not called again.
    if (GetConnected())
        return;
    BeforeConnect(this);
    DoConnect();
    AfterConnect(this);
}

void TCustomConnection::Loaded()
{
    TComponent::Loaded();
    if (m_streamedConnected) {
        // Cleared before connecting, so the flag does not linger if SetConnected throws.
        m_streamedConnected = false;
        SetConnected(true);
    }
}

TDataSet* TCustomConnection::DataSets(int index) const
{
    if (index < 0 || index >= DataSetCount())
        Raise<EListError>(QStringLiteral("List index out of bounds (%1)"), index);
    return m_clients[size_t(index)];
}

void TCustomConnection::RegisterClient(TDataSet* dataSet)
{
    // Registering the same dataset twice leaves a single entry.
    if (std::find(m_clients.begin(), m_clients.end(), dataSet) == m_clients.end())
        m_clients.push_back(dataSet);
}

void TCustomConnection::UnRegisterClient(TDataSet* dataSet)
{
    // Removes every occurrence; a dataset that was never registered is ignored.
    m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), dataSet), m_clients.end());
}

void TCustomConnection::Login(QString& user, QString& password)
{
    // OnLogin takes precedence over the hook. With no prompt wanted, no login needed or no hook
    // installed, the credentials pass through unchanged.
    if (!m_loginPrompt || !NeedsLogin())
        return;
    if (OnLogin.IsAssigned()) {
        OnLogin(this, user, password);
        return;
    }
    const TLoginHook& hook = LoginHook();
    if (!hook)
        return;
    // The dialog caption is the component's name, or "Database Login" when the name is empty.
    QString caption = Name().isEmpty() ? QStringLiteral("Database Login") : Name();
    if (!hook(caption, user, password))
        throw EAbort(QStringLiteral("Operation aborted"));
}

} // namespace velmora
