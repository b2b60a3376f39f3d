// TMemoryGuard: the heap measurement behind the limit on a run's texts and
// arrays, and the parsing of sizes such as "256M".
#include "host/rtl/MemoryGuard.h"

#include "host/rtl/Exceptions.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace velmora {

namespace detail {
constinit thread_local TMemoryGuard* t_activeMemoryGuard = nullptr;
}

namespace {

constexpr int64_t kMinSlice = int64_t(64) << 10;
constexpr int64_t kMaxSlice = int64_t(16) << 20;
constexpr int64_t kMaxByteSize = int64_t(1) << 62;

// The resident size from /proc/self/statm, read without allocating: the
// measurement may run when memory is short.
int64_t ResidentBytes()
{
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char buffer[128];
    const ssize_t length = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (length <= 0)
        return 0;
    buffer[length] = '\0';
    // "size resident shared ...", in pages.
    const char* p = buffer;
    while (*p && *p != ' ')
        ++p;
    int64_t pages = 0;
    for (++p; *p >= '0' && *p <= '9'; ++p)
        pages = pages * 10 + (*p - '0');
    return pages * int64_t(::sysconf(_SC_PAGESIZE));
}

// Bytes handed out from the malloc arenas plus the blocks mapped on their own
// (large texts and arrays); both drop again when memory is freed. Zero where
// the allocator keeps no such statistics (sanitizer runtimes).
int64_t MallocBytesInUse()
{
#if defined(__GLIBC__)
    const struct mallinfo2 info = ::mallinfo2();
    return int64_t(info.uordblks) + int64_t(info.hblkhd);
#else
    return 0;
#endif
}

} // namespace

int64_t HeapBytesInUse()
{
    const int64_t inUse = MallocBytesInUse();
    return inUse > 0 ? inUse : ResidentBytes();
}

bool HeapStatisticsAvailable()
{
    return MallocBytesInUse() > 0;
}

void RaiseOutOfMemory()
{
    throw EOutOfMemory(QStringLiteral("Out of memory"));
}

TMemoryGuard::TMemoryGuard(int64_t limitBytes)
    : m_limit(std::max<int64_t>(limitBytes, 1)), m_slice(std::clamp(m_limit / 16, kMinSlice, kMaxSlice))
{
    if (detail::t_activeMemoryGuard)
        return;
    m_baseline = HeapBytesInUse();
    detail::t_activeMemoryGuard = this;
    m_installed = true;
}

TMemoryGuard::~TMemoryGuard()
{
    if (m_installed)
        detail::t_activeMemoryGuard = nullptr;
}

int64_t TMemoryGuard::Used() const
{
    return HeapBytesInUse() - m_baseline;
}

void TMemoryGuard::Charge(int64_t bytes)
{
    if (bytes <= 0)
        return;
    if (bytes > m_limit)
        RaiseOutOfMemory();
    m_sinceMeasure += bytes;
    if (m_sinceMeasure < m_slice)
        return;
    m_sinceMeasure = 0;
    if (Used() > m_limit - bytes)
        RaiseOutOfMemory();
}

void TMemoryGuard::Check()
{
    m_sinceMeasure = 0;
    if (Used() > m_limit)
        RaiseOutOfMemory();
}

int64_t ParseByteSize(const QString& text)
{
    QString s = text.trimmed();
    if (s.endsWith(QLatin1Char('B'), Qt::CaseInsensitive))
        s.chop(1);
    int64_t unit = 1;
    if (!s.isEmpty()) {
        switch (s.back().toUpper().unicode()) {
        case 'K':
            unit = int64_t(1) << 10;
            break;
        case 'M':
            unit = int64_t(1) << 20;
            break;
        case 'G':
            unit = int64_t(1) << 30;
            break;
        default:
            break;
        }
        if (unit != 1)
            s.chop(1);
    }
    if (s.isEmpty())
        return -1;
    int64_t count = 0;
    for (const QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        count = count * 10 + (c.unicode() - '0');
        if (count > kMaxByteSize)
            return -1;
    }
    if (count == 0 || count > kMaxByteSize / unit)
        return -1;
    return count * unit;
}

} // namespace velmora
