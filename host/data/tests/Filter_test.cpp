// Dataset filters: our own evaluator over the rows in memory, never SQL.

#include "DataTestSupport.h"
#include "host/data/Field.h"
#include "host/data/FieldDefs.h"
#include "host/data/SqlConnection.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// Three rows with a quote in a name, names in both cases, a NULL city and a NULL in the field
// whose name holds a space, so quoting, case and null rules each have a row to decide.
std::unique_ptr<TDataSet> People()
{
    auto d = std::make_unique<TDataSet>(nullptr);
    d->FieldDefs()->Add(QStringLiteral("id"), ftInteger);
    d->FieldDefs()->Add(QStringLiteral("name"), ftString, 30);
    d->FieldDefs()->Add(QStringLiteral("city"), ftString, 30);
    d->FieldDefs()->Add(QStringLiteral("my field"), ftInteger);
    d->Open();
    d->AppendRecord({Variant(1), Variant(QStringLiteral("O'Brien")), Variant(QStringLiteral("Cork")), Variant(5)});
    d->AppendRecord({Variant(2), Variant(QStringLiteral("Anna")), Variant::Null(), Variant(7)});
    d->AppendRecord({Variant(3), Variant(QStringLiteral("alfred")), Variant(QStringLiteral("Bonn")), Variant::Null()});
    return d;
}

// Walks from First to Eof, so with a filter active it lists only the accepted rows, joined like
// "2,3".
QString Ids(TDataSet* d)
{
    QStringList ids;
    for (d->First(); !d->Eof(); d->Next())
        ids << d->FieldByName(u"id")->AsString();
    return ids.join(u',');
}

struct FilterCase {
    const char* filter;
    bool caseInsensitive;
    const char* ids;
};

class FilterTable : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterTable, SelectsTheRows)
{
    const FilterCase& c = GetParam();
    auto d = People();
    if (c.caseInsensitive)
        d->SetFilterOptions({foCaseInsensitive});
    d->SetFilter(QString::fromUtf8(c.filter));
    // The statement counter must be unchanged after filtering, which shows the filter ran in
    // memory without sending SQL.
    int64_t statements = TSqlConnection::StatementCount();
    d->SetFiltered(true);
    EXPECT_EQ(Ids(d.get()), QString::fromUtf8(c.ids)) << c.filter;
    // The expected count is derived from the id list: "2,3" has one comma and gives 2, and an
    // empty list gives 0.
    EXPECT_EQ(d->RecordCount(), QString::fromUtf8(c.ids).isEmpty() ? 0 : QString::fromUtf8(c.ids).count(u',') + 1);
    EXPECT_EQ(TSqlConnection::StatementCount(), statements);
}

// "id = 1 or id = 3 and city = 'Bonn'" gives 1,3, so and binds tighter than or; grouping the or
// first would give only 3. '*' acts as a wildcard with =, and the doubled quote in the 'x'' or 1=1
// --' case keeps all the rest inside one literal, so no row matches. A blank filter accepts every
// row.
INSTANTIATE_TEST_SUITE_P(Table, FilterTable, ::testing::Values(
    FilterCase{"name = 'O''Brien'", false, "1"},
    FilterCase{"name = 'A*'", false, "2"},
    FilterCase{"name = 'A*'", true, "2,3"},
    FilterCase{"name <> 'A*'", false, "1,3"},
    FilterCase{"city is null", false, "2"},
    FilterCase{"city is not null and id > 1", false, "3"},
    FilterCase{"not (id = 2) or [my field] = 7", false, "1,2,3"},
    FilterCase{"\"my field\" >= 6", false, "2"},
    FilterCase{"name like '%e%'", false, "1,3"},
    FilterCase{"name like 'a%'", true, "2,3"},
    FilterCase{"id = 1 or id = 3 and city = 'Bonn'", false, "1,3"},
    FilterCase{"name = 'x'' or 1=1 --'", false, ""},
    FilterCase{"id < 2.5", false, "1,2"},
    FilterCase{"  ", false, "1,2,3"}));

TEST(Filter, UnknownFieldNamesTheField)
{
    auto d = People();
    d->SetFilter(QStringLiteral("colour = 'red'"));
    try {
        d->SetFiltered(true);
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        // The message must name the unknown field, here colour.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Field 'colour' not found"))) << e.Message().toStdString();
    }
}

TEST(Filter, SyntaxErrorGivesThePosition)
{
    struct Case {
        const char* filter;
        const char* text;
    };
    // Positions are 1-based character offsets: "id = " has 5 characters and reports 6, one past
    // the end, and in "name = 'open" the quote at zero-based index 7 reports 8.
    for (Case c : {Case{"id = 1 and (name = 'a'", "')' expected at position 23"},
                   Case{"id = ", "operand expected at position 6"},
                   Case{"name = 'open", "unterminated string at position 8"},
                   Case{"id = 1 id", "operator or end expected at position 8"},
                   Case{"city is 3", "NULL expected at position 9"}}) {
        auto d = People();
        d->SetFilter(QString::fromUtf8(c.filter));
        try {
            d->SetFiltered(true);
            ADD_FAILURE() << "no error for " << c.filter;
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.text))) << e.Message().toStdString();
        }
    }
}

TEST(Filter, OnFilterRecordSeesTheRowAndCombinesWithTheText)
{
    auto d = People();
    // The handler runs in state dsFilter and can read the candidate row's fields. Here it rejects
    // id 3.
    d->OnFilterRecord = TFilterRecordEvent([](TDataSet* ds, bool& accept) {
        EXPECT_EQ(ds->State(), dsFilter);
        accept = ds->FieldByName(u"id")->AsInteger() != 3;
    });
    d->SetFilter(QStringLiteral("id >= 2"));
    // The text filter keeps 2 and 3 and the handler drops 3, so a row must pass both to show.
    d->SetFiltered(true);
    EXPECT_EQ(Ids(d.get()), QStringLiteral("2"));
    // Switching filtering off brings back every row, so filtering hid rows without removing them.
    d->SetFiltered(false);
    EXPECT_EQ(Ids(d.get()), QStringLiteral("1,2,3"));
}

} // namespace
