#pragma once
// TMemoryGuard: a limit on the memory a script run takes for its texts and
// variant arrays, so that a runaway script (a text doubled in a loop, arrays
// piled up in a list) ends with EOutOfMemory "Out of memory" instead of
// taking the machine's memory until the process is killed.
//
// Code that creates or grows a text or an array for a script charges the
// bytes it is about to allocate (ChargeScriptMemory, ChargeScriptText). While
// a guard is active on the thread, a charge raises EOutOfMemory before the
// allocation when it alone exceeds the limit, or when the heap's growth since
// the guard started plus the charge would exceed it. The heap is measured
// only once per slice of charged bytes (a sixteenth of the limit, between
// 64 KiB and 16 MiB) and for every charge of a slice or more, so small texts
// cost a counter update. Without an active guard a charge is one
// thread-local load and a branch.
//
// The accounting is approximate on purpose: it counts the whole heap's growth
// (also what host objects take during the run) and may let one slice through
// before it notices. It stops runaway growth; it is not a byte-exact quota.

#include <QString>
#include <QtGlobal>
#include <cstdint>

namespace velmora {

class TMemoryGuard;

namespace detail {
extern constinit thread_local TMemoryGuard* t_activeMemoryGuard;
}

class TMemoryGuard {
public:
    // A guard with a limit in bytes (> 0). It becomes the thread's active guard
    // unless another one is active already; then the outer guard keeps ruling
    // and this one does nothing.
    explicit TMemoryGuard(int64_t limitBytes);
    ~TMemoryGuard();
    TMemoryGuard(const TMemoryGuard&) = delete;
    TMemoryGuard& operator=(const TMemoryGuard&) = delete;

    int64_t Limit() const noexcept { return m_limit; }
    bool IsActive() const noexcept { return detail::t_activeMemoryGuard == this; }

    // Accounts for bytes about to be allocated; raises EOutOfMemory when the
    // limit would be passed.
    void Charge(int64_t bytes);
    // Measures the heap now and raises EOutOfMemory when its growth since the
    // guard started is beyond the limit (for allocations nobody charged).
    void Check();
    // The heap's growth since the guard started, in bytes (may be negative).
    int64_t Used() const;

private:
    int64_t m_limit;
    int64_t m_slice;
    int64_t m_sinceMeasure = 0;
    int64_t m_baseline = 0;
    bool m_installed = false;
};

// The guard that rules the thread, or null.
inline TMemoryGuard* ActiveMemoryGuard() noexcept
{
    return detail::t_activeMemoryGuard;
}

// Call before creating or growing a script's text or array by that many bytes.
inline void ChargeScriptMemory(int64_t bytes)
{
    if (TMemoryGuard* guard = detail::t_activeMemoryGuard) [[unlikely]]
        guard->Charge(bytes);
}

// The same for a text of that many UTF-16 units.
inline void ChargeScriptText(qsizetype length)
{
    if (TMemoryGuard* guard = detail::t_activeMemoryGuard) [[unlikely]]
        guard->Charge(int64_t(length) * int64_t(sizeof(char16_t)));
}

// Bytes the process's heap holds in use now (malloc statistics; the resident
// size where those are not available).
int64_t HeapBytesInUse();
// Whether HeapBytesInUse comes from the allocator's statistics, so that freed
// memory shows at once (not under allocators that keep none).
bool HeapStatisticsAvailable();

// Raises EOutOfMemory "Out of memory", the error every allocation failure of a
// run becomes.
[[noreturn]] void RaiseOutOfMemory();

// "256M", "1G", "65536K", "4096" (bytes) as a byte count; K, M and G are
// powers of 1024 and may be given in either case, with an optional trailing
// "B". Returns -1 for text that is no size, zero, or beyond 2^62.
int64_t ParseByteSize(const QString& text);

} // namespace velmora
