/*
 * Wraps a precise QTimer so that OnTimer fires every Interval milliseconds. Each setter and Loaded
 * go through UpdateTimer, which starts the timer only while Enabled, Interval is above 0, a
 * handler is assigned, and the component is neither loading nor designing. A timeout runs Timer()
 * inside GuardedCall. Timer stops the timer when the handler has been cleared. The destructor
 * stops and disconnects the QTimer, then leaves its deletion to the event loop.
 */
#include "host/gui/ExtCtrlsTimer.h"

#include "host/gui/ExceptionGuard.h"
#include "host/rtl/RttiProperty.h"

#include <QTimer>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TTimer)

TTimer::TTimer(TComponent* owner) : TComponent(owner), m_timer(new QTimer())
{
    m_timer->setTimerType(Qt::PreciseTimer);
    // The connection's context object is m_timer itself, so disconnecting m_timer in the
    // destructor removes the lambda that captures this.
    QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] { GuardedCall([this] { Timer(); }); });
}

TTimer::~TTimer()
{
    ReleaseReferences();
    m_timer->stop();
    // The timer may be firing the handler that freed us.
    QObject::disconnect(m_timer, nullptr, nullptr, nullptr);
    m_timer->deleteLater();
}

void TTimer::Publish()
{
    RegisterProperty<TTimer>("Enabled", &TTimer::Enabled, &TTimer::SetEnabled).Default(true);
    RegisterProperty<TTimer>("Interval", &TTimer::Interval, &TTimer::SetInterval).Default(1000);
    RegisterProperty<TTimer>("OnTimer", &TTimer::GetOnTimer, &TTimer::SetOnTimer);
}

void TTimer::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    UpdateTimer();
}

void TTimer::SetInterval(int interval)
{
    // A negative interval is clamped to 0, which UpdateTimer treats as stopped.
    m_interval = std::max(0, interval);
    UpdateTimer();
}

void TTimer::SetOnTimer(const TNotifyEvent& event)
{
    OnTimer = event;
    UpdateTimer();
}

bool TTimer::Active() const
{
    return m_timer->isActive();
}

void TTimer::Loaded()
{
    TComponent::Loaded();
    UpdateTimer();
}

void TTimer::UpdateTimer()
{
    // A timer read from a stream starts once the whole form is there.
    if (m_enabled && m_interval > 0 && OnTimer.IsAssigned() && !HasState(csLoading) && !HasState(csDesigning))
        m_timer->start(m_interval);
    else
        m_timer->stop();
}

// The handler may have been cleared since the last start, so the timer stops itself instead of
// firing into nothing.
void TTimer::Timer()
{
    if (!OnTimer.IsAssigned()) {
        m_timer->stop();
        return;
    }
    OnTimer(this);
}

} // namespace velmora
