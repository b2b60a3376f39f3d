// Reading SQL text: parameters, identifier quoting and the shape of SELECTs.

#include "host/data/SqlText.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// positional is the SQL with each marker turned into ?, and names lists the markers in order,
// repeats included.
struct ParamCase {
    const char* sql;
    const char* positional;
    const char* names; // comma separated
};

class SqlParameters : public ::testing::TestWithParam<ParamCase> {};

TEST_P(SqlParameters, FindsOnlyRealMarkers)
{
    const ParamCase& c = GetParam();
    // ScanSqlParameters returns both the rewritten text and the names from one scan.
    TParsedSql parsed = ScanSqlParameters(QString::fromUtf8(c.sql));
    EXPECT_EQ(parsed.positional, QString::fromUtf8(c.positional));
    EXPECT_EQ(parsed.names.join(u','), QString::fromUtf8(c.names));
}

// Colons inside quoted strings, quoted identifiers, line and block comments, :: casts and
// dollar-quoted bodies are left alone. A repeated name gives two ? and two entries ("v,v"), names
// may hold non-ASCII letters, and an unterminated string leaves the rest of the text unchanged.
INSTANTIATE_TEST_SUITE_P(Table, SqlParameters, ::testing::Values(
    ParamCase{"select * from t where a = :a and b = :b", "select * from t where a = ? and b = ?", "a,b"},
    ParamCase{"select ':x' from t", "select ':x' from t", ""},
    ParamCase{"select \"a:b\" from t", "select \"a:b\" from t", ""},
    ParamCase{"select 1 -- :c\nfrom t where id = :id", "select 1 -- :c\nfrom t where id = ?", "id"},
    ParamCase{"select a::text from t", "select a::text from t", ""},
    ParamCase{"select $$:q$$, $tag$ :r $tag$ from t", "select $$:q$$, $tag$ :r $tag$ from t", ""},
    ParamCase{"select /* :z */ :p", "select /* :z */ ?", "p"},
    ParamCase{"update t set a = :v where b = :v", "update t set a = ? where b = ?", "v,v"},
    ParamCase{"select 'it''s :no', :yes", "select 'it''s :no', ?", "yes"},
    ParamCase{"select :ümlaut", "select ?", "ümlaut"},
    ParamCase{"select 'unterminated :x", "select 'unterminated :x", ""}));

// Quoting always wraps the name and doubles inner quotes, so a"b becomes "a""b". A dot stays
// inside one quoted name rather than splitting schema from table, and keywords are quoted like any
// name.
TEST(SqlQuoting, DoublesQuotesAndKeepsDots)
{
    EXPECT_EQ(QuoteSqlIdentifier(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
    EXPECT_EQ(QuoteSqlIdentifier(QStringLiteral("schema.table")), QStringLiteral("\"schema.table\""));
    EXPECT_EQ(QuoteSqlIdentifier(QStringLiteral("select")), QStringLiteral("\"select\""));
}

struct ShapeCase {
    const char* sql;
    // An empty result is expected for each case with a null table.
    const char* table; // nullptr: not writable
    const char* columns; // alias=column pairs, '*' for star
};

class SelectShape : public ::testing::TestWithParam<ShapeCase> {};

// The columns text lists "*" first when the select has a star, then alias=column pairs; expression
// columns such as upper(x) u get no pair.
TEST_P(SelectShape, TellsWritableSelects)
{
    const ShapeCase& c = GetParam();
    auto shape = AnalyzeSelect(QString::fromUtf8(c.sql));
    if (!c.table) {
        EXPECT_FALSE(shape.has_value()) << c.sql;
        return;
    }
    ASSERT_TRUE(shape.has_value()) << c.sql;
    EXPECT_EQ(shape->table, QString::fromUtf8(c.table));
    QStringList columns;
    if (shape->star)
        columns << QStringLiteral("*");
    for (const auto& [alias, column] : shape->columns)
        columns << alias + u'=' + column;
    EXPECT_EQ(columns.join(u','), QString::fromUtf8(c.columns));
}

// Only a select from one table is writable. A table alias with p.* still gives the table and a
// star, while joins, comma lists, distinct, group by, union, derived tables and non-selects give
// no shape.
INSTANTIATE_TEST_SUITE_P(Table, SelectShape, ::testing::Values(
    ShapeCase{"select * from t", "t", "*"},
    ShapeCase{"SELECT id, name AS n FROM people WHERE id > 3 ORDER BY name", "people", "id=id,n=name"},
    ShapeCase{"select \"my col\", upper(x) u from \"odd \"\" table\"", "odd \" table", "my col=my col"},
    ShapeCase{"select p.* from people p", "people", "*"},
    ShapeCase{"select * from a join b on a.id = b.id", nullptr, ""},
    ShapeCase{"select * from a, b", nullptr, ""},
    ShapeCase{"select distinct name from t", nullptr, ""},
    ShapeCase{"select name, count(*) from t group by name", nullptr, ""},
    ShapeCase{"select * from t union select * from u", nullptr, ""},
    ShapeCase{"select * from (select * from t) x", nullptr, ""},
    ShapeCase{"update t set a = 1", nullptr, ""}));

} // namespace
