// The dataset's cursor, states and events on its in-memory store.

#include "DataTestSupport.h"
#include "host/data/Field.h"
#include "host/data/FieldDefs.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

std::unique_ptr<TDataSet> MemoryTable()
{
    auto d = std::make_unique<TDataSet>(nullptr);
    d->FieldDefs()->Add(QStringLiteral("id"), ftInteger);
    d->FieldDefs()->Add(QStringLiteral("name"), ftString, 20);
    d->Open();
    for (int i = 1; i <= 3; ++i)
        d->AppendRecord({Variant(i), Variant(QStringLiteral("n%1").arg(i))});
    // First puts the cursor on the first record, so each test starts there whatever record the
    // appends left current.
    d->First();
    return d;
}

} // namespace

TEST(DataSetMemory, NavigatesAndReportsBofEof)
{
    auto d = MemoryTable();
    EXPECT_EQ(d->RecordCount(), 3);
    EXPECT_TRUE(d->Bof());
    EXPECT_EQ(d->RecNo(), 1);
    d->Next();
    d->Next();
    EXPECT_EQ(d->FieldByName(u"name")->AsString(), QStringLiteral("n3"));
    EXPECT_FALSE(d->Eof());
    // Next from the last record does not move: RecNo stays 3 and only Eof turns true, and Prior
    // then steps back to 2.
    d->Next();
    EXPECT_TRUE(d->Eof());
    EXPECT_EQ(d->RecNo(), 3);
    d->Prior();
    EXPECT_EQ(d->RecNo(), 2);
}
