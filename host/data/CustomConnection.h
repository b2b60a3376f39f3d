#pragma once
// TCustomConnection: what every connection component shares: Connected
// (applied in Loaded when read from a form), Open/Close, the datasets that
// use it (closed with it), LoginPrompt and the connect events. The login
// question goes through a hook so this layer needs no widgets; the program
// installs one that asks through the UI service.

#include "host/data/DBTypes.h"
#include "host/rtl/Component.h"

#include <functional>
#include <vector>

namespace velmora {

VELMORA_EVENT_TYPE(TLoginEvent, void(TObject*, const QString&, const QString&))

// Asks for user name and password (user prefilled); false when cancelled.
using TLoginHook = std::function<bool(const QString& caption, QString& user, QString& password)>;
TLoginHook SetLoginHook(TLoginHook hook);
const TLoginHook& LoginHook();

class TCustomConnection : public TComponent {
    VELMORA_CLASS(TCustomConnection, TComponent)

    explicit TCustomConnection(TComponent* owner);
    ~TCustomConnection() override;
    static void Publish();

    bool Connected() const;
    void SetConnected(bool connected);
    void Open() { SetConnected(true); }
    // Connects now, even while the form holding it is still being read (a
    // dataset read before its connection opens in its own Loaded).
    void EnsureConnected();
    void Close() { SetConnected(false); }
    bool LoginPrompt() const { return m_loginPrompt; }
    void SetLoginPrompt(bool prompt) { m_loginPrompt = prompt; }
    int DataSetCount() const { return int(m_clients.size()); }
    TDataSet* DataSets(int index) const;

    VELMORA_DB_EVENT(TNotifyEvent, AfterConnect)
    VELMORA_DB_EVENT(TNotifyEvent, BeforeConnect)
    VELMORA_DB_EVENT(TNotifyEvent, AfterDisconnect)
    VELMORA_DB_EVENT(TNotifyEvent, BeforeDisconnect)
    VELMORA_DB_EVENT(TLoginEvent, OnLogin)

    void Loaded() override;
    void RegisterClient(TDataSet* dataSet);
    void UnRegisterClient(TDataSet* dataSet);

protected:
    virtual void DoConnect() = 0;
    virtual void DoDisconnect() = 0;
    virtual bool GetConnected() const = 0;
    // Whether the driver needs a user and password at all.
    virtual bool NeedsLogin() const { return true; }
    // Asks OnLogin or the login hook for credentials; raises EAbort when cancelled.
    void Login(QString& user, QString& password);

private:
    std::vector<TDataSet*> m_clients;
    bool m_loginPrompt = true;
    bool m_streamedConnected = false;
};

} // namespace velmora
