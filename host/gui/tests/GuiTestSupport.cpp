/*
 * Helpers for driving Qt's event loop from tests. TQueuedSteps posts its steps one per zero-delay
 * timer turn while body blocks in its own loop. Its watchdog fails the test and terminates the
 * application's loops on a hang. WaitUntil and ProcessEvents pump events directly.
 */
#include "GuiTestSupport.h"

#include "host/gui/Application.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

namespace velmora::test {

TQueuedSteps& TQueuedSteps::Then(std::function<void()> step)
{
    m_steps.push_back(std::move(step));
    return *this;
}

void TQueuedSteps::RunNext()
{
    if (m_timedOut || m_next >= m_steps.size())
        return;
    // Copied, not referenced, so a step that calls Then and reallocates m_steps cannot pull the
    // function out from under itself.
    auto step = m_steps[m_next++];
    step();
    QTimer::singleShot(0, &m_context, [this] { RunNext(); });
}

bool TQueuedSteps::Run(const std::function<void()>& body)
{
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [this] {
        m_timedOut = true;
        ADD_FAILURE() << "watchdog: the code under test did not return within " << m_watchdogMs << " ms";
        // Leaves every event loop, the modal ones included.
        Application()->Terminate();
    });
    watchdog.start(m_watchdogMs);
    QTimer::singleShot(0, &m_context, [this] { RunNext(); });
    body();
    watchdog.stop();
    if (m_timedOut)
        Application()->ResetTerminated();
    // Steps left over when the body returned early are run no more.
    m_next = m_steps.size();
    return !m_timedOut;
}

bool WaitUntil(const std::function<bool()>& predicate, int timeoutMs, const QString& what)
{
    QElapsedTimer timer;
    timer.start();
    while (!predicate()) {
        if (timer.elapsed() > timeoutMs) {
            ADD_FAILURE() << "timed out waiting for " << what.toStdString();
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void ProcessEvents()
{
    QCoreApplication::processEvents();
    // Deferred deletions from deleteLater are flushed as well, so freed objects are gone on
    // return.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace velmora::test
