#pragma once
// TTimer: fires OnTimer every Interval milliseconds while Enabled and an
// OnTimer handler is assigned. The handler runs inside the exception guard.

#include "host/rtl/Component.h"
#include "host/rtl/Method.h"

class QTimer;

namespace velmora {

class TTimer : public TComponent {
    VELMORA_CLASS(TTimer, TComponent)

    explicit TTimer(TComponent* owner);
    ~TTimer() override;
    static void Publish();

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    // Milliseconds; 0 stops the timer.
    int Interval() const { return m_interval; }
    void SetInterval(int interval);
    TNotifyEvent GetOnTimer() const { return OnTimer; }
    void SetOnTimer(const TNotifyEvent& event);
    // Whether the underlying timer is running.
    bool Active() const;

    TNotifyEvent OnTimer;

    void Loaded() override;

protected:
    virtual void Timer();

private:
    void UpdateTimer();
    QTimer* m_timer;
    bool m_enabled = true;
    int m_interval = 1000;
};

} // namespace velmora
