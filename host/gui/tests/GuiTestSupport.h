#pragma once
// Driving modal loops and timers from tests: steps queued on the event loop
// run one after the other while the code under test blocks (ShowModal), and
// a watchdog turns a hang into a test failure instead of a stalled run.

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

namespace velmora::test {

class TQueuedSteps {
public:
    explicit TQueuedSteps(int watchdogMs = 5000) : m_watchdogMs(watchdogMs) {}
    TQueuedSteps& Then(std::function<void()> step);
    // Starts the steps, runs body (which is expected to run an event loop
    // until the steps end it) and stops the watchdog. False when the
    // watchdog fired (the test has failed then).
    bool Run(const std::function<void()>& body);
    int StepsRun() const { return m_next; }

private:
    void RunNext();
    std::vector<std::function<void()>> m_steps;
    size_t m_next = 0;
    int m_watchdogMs;
    bool m_timedOut = false;
    // Queued calls die with the object.
    QObject m_context;
};

// Processes events until predicate holds; false (and a test failure with
// what) when it still does not after timeoutMs.
bool WaitUntil(const std::function<bool()>& predicate, int timeoutMs, const QString& what);

// Processes the pending events, deferred deletions included.
void ProcessEvents();

} // namespace velmora::test
