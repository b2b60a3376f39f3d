// The memory guard: sizes, charges against the limit, live accounting that
// lets freed memory count no more, nesting, and allocation failures of Qt
// containers arriving as std::bad_alloc (which a run turns into EOutOfMemory).
#include "host/rtl/MemoryGuard.h"

#include "host/rtl/Exceptions.h"
#include "host/rtl/tests/QStringPrint.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>
#include <new>
#include <vector>

using namespace velmora;

namespace {

constexpr int64_t KiB = 1024;
constexpr int64_t MiB = 1024 * KiB;

// A text of that many bytes whose pages are really written.
QString TextOfBytes(int64_t bytes)
{
    return QString(qsizetype(bytes / 2), QLatin1Char('x'));
}

// Whether the call raised EOutOfMemory with the runtime's message.
template <typename F>
bool RaisesOutOfMemory(F f)
{
    try {
        f();
    } catch (const EOutOfMemory& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Out of memory"));
        return true;
    }
    return false;
}

} // namespace

TEST(ParseByteSize, UnitsAndRejectedTexts)
{
    struct Case {
        const char* text;
        int64_t bytes;
    };
    const Case cases[] = {
        {"4096", 4096},
        {"65536K", 64 * MiB},
        {"256M", 256 * MiB},
        {"256m", 256 * MiB},
        {"1G", 1024 * MiB},
        {"2gb", 2048 * MiB},
        {"10KB", 10 * KiB},
        {" 8M ", 8 * MiB},
        {"1B", 1},
        {"4611686018427387904", int64_t(1) << 62},
        {"", -1},
        {"M", -1},
        {"B", -1},
        {"0", -1},
        {"0M", -1},
        {"-1M", -1},
        {"1.5G", -1},
        {"12X", -1},
        {"1T", -1},
        {"256 M", -1},
        {"4611686018427387905", -1},
        {"99999999999999999999999", -1},
        {"8589934592G", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseByteSize(QString::fromLatin1(c.text)), c.bytes);
    }
}

TEST(MemoryGuard, ChargesCostNothingWithoutAGuard)
{
    ASSERT_EQ(ActiveMemoryGuard(), nullptr);
    EXPECT_NO_THROW(ChargeScriptMemory(int64_t(1) << 60));
    EXPECT_NO_THROW(ChargeScriptText(qsizetype(1) << 40));
}

TEST(MemoryGuard, OneChargeBeyondTheLimitFailsBeforeAllocating)
{
    TMemoryGuard guard(4 * MiB);
    ASSERT_TRUE(guard.IsActive());
    EXPECT_TRUE(RaisesOutOfMemory([] { ChargeScriptMemory(4 * MiB + 1); }));
    EXPECT_TRUE(RaisesOutOfMemory([] { ChargeScriptText(2 * MiB + 1); }));
    // Exactly the limit, on an otherwise unchanged heap, is allowed.
    EXPECT_FALSE(RaisesOutOfMemory([] { ChargeScriptMemory(4 * MiB - 512 * KiB); }));
    EXPECT_NO_THROW(ChargeScriptMemory(0));
    EXPECT_NO_THROW(ChargeScriptMemory(-5));
}

TEST(MemoryGuard, TextsThatAreKeptAddUpToTheLimit)
{
    const int64_t limit = 8 * MiB;
    const int64_t piece = 256 * KiB;
    std::vector<QString> kept;
    TMemoryGuard guard(limit);
    const bool stopped = RaisesOutOfMemory([&] {
        for (int i = 0; i < 1000; ++i) {
            ChargeScriptMemory(piece);
            kept.push_back(TextOfBytes(piece));
        }
    });
    EXPECT_TRUE(stopped);
    const int64_t keptBytes = int64_t(kept.size()) * piece;
    // Stopped near the limit: at most one measuring slice beyond it.
    EXPECT_LE(keptBytes, limit + limit / 16 + piece);
    EXPECT_GE(keptBytes, limit / 2);
}

TEST(MemoryGuard, TextsThatAreFreedDoNotCount)
{
    if (!HeapStatisticsAvailable())
        GTEST_SKIP() << "the allocator keeps no statistics; freed memory shows late";
    TMemoryGuard guard(8 * MiB);
    // 256 MiB created in all, never more than 1 MiB alive.
    EXPECT_FALSE(RaisesOutOfMemory([] {
        for (int i = 0; i < 256; ++i) {
            ChargeScriptMemory(MiB);
            QString text = TextOfBytes(MiB);
            ASSERT_EQ(text.size(), MiB / 2);
        }
    }));
    EXPECT_LT(guard.Used(), 2 * MiB);
}

TEST(MemoryGuard, CheckSeesMemoryNobodyCharged)
{
    TMemoryGuard guard(4 * MiB);
    EXPECT_FALSE(RaisesOutOfMemory([&] { guard.Check(); }));
    QByteArray block(qsizetype(16 * MiB), 'x');
    EXPECT_GE(guard.Used(), 15 * MiB);
    EXPECT_TRUE(RaisesOutOfMemory([&] { guard.Check(); }));
    // A small charge measures again only after a slice.
    EXPECT_TRUE(RaisesOutOfMemory([] { ChargeScriptMemory(MiB); }));
}

TEST(MemoryGuard, TheOutermostGuardRules)
{
    {
        TMemoryGuard outer(64 * MiB);
        {
            TMemoryGuard inner(MiB);
            EXPECT_TRUE(outer.IsActive());
            EXPECT_FALSE(inner.IsActive());
            EXPECT_EQ(ActiveMemoryGuard(), &outer);
            EXPECT_NO_THROW(ChargeScriptMemory(2 * MiB));
        }
        EXPECT_EQ(ActiveMemoryGuard(), &outer);
        EXPECT_TRUE(RaisesOutOfMemory([] { ChargeScriptMemory(65 * MiB); }));
    }
    EXPECT_EQ(ActiveMemoryGuard(), nullptr);
}

// Containers of Qt that cannot get their storage throw std::bad_alloc instead
// of ending the process, which is what lets a run report "Out of memory".
TEST(AllocationFailure, QtContainersThrowBadAlloc)
{
    const qsizetype impossible = qsizetype(1) << 60;
    EXPECT_THROW(QString(impossible, QLatin1Char('x')), std::bad_alloc);
    EXPECT_THROW(QByteArray(impossible, 'x'), std::bad_alloc);
    QString text = QStringLiteral("abc");
    EXPECT_THROW(text.reserve(impossible), std::bad_alloc);
    EXPECT_EQ(text, QStringLiteral("abc")); // left as it was
    EXPECT_THROW(text.resize(impossible), std::bad_alloc);
}
