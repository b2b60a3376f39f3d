// The ADO classes on a SQLite file: reading, writing back, and what stays
// safe and unchanged on the way.

#include "DataTestSupport.h"
#include "host/data/ADODB.h"
#include "host/data/Field.h"
#include "host/data/FieldDefs.h"
#include "host/data/Params.h"
#include "host/rtl/StringList.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// Each test gets its own folder and database file. The connection is only configured here and
// opens on first use.
class SqliteData : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = folder.Path(QStringLiteral("data.db"));
        connection = std::make_unique<TADOConnection>(nullptr);
        connection->SetConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + file);
    }

    // Builds a query on the fixture's connection without opening it.
    std::unique_ptr<TADOQuery> Query(const QString& sql)
    {
        auto q = std::make_unique<TADOQuery>(nullptr);
        q->SetConnection(connection.get());
        q->SQL()->SetText(sql);
        return q;
    }

    TempFolder folder;
    QString file;
    std::unique_ptr<TADOConnection> connection;
};

TEST_F(SqliteData, EditOfTheSecondRowReachesOnlyThatRow)
{
    connection->Execute(QStringLiteral("create table t(id integer primary key, name varchar(20))"));
    for (const char* name : {"a", "b", "c"})
        connection->Execute(QStringLiteral("insert into t(name) values ('%1')").arg(QLatin1String(name)));
    auto q = Query(QStringLiteral("select * from t"));
    q->Open();
    EXPECT_EQ(q->RecordCount(), 3);
    // Next puts the cursor on the second row, so Post must write only the row whose id is 2.
    q->Next();
    q->Edit();
    q->FieldByName(u"name")->SetAsString(QStringLiteral("z"));
    q->Post();
    EXPECT_EQ(PlainRows(file, QStringLiteral("select id, name from t order by id")),
              (QStringList{"1|a", "2|z", "3|c"}));
    // An integer primary key is reported as ftAutoInc, and varchar(20) gives the string field a
    // size of 20.
    EXPECT_EQ(q->FieldByName(u"id")->DataType(), ftAutoInc);
    EXPECT_EQ(q->FieldByName(u"name")->Size(), 20);
}

TEST_F(SqliteData, AnAliasWritesItsColumn)
{
    RunPlainSql(file, {QStringLiteral("create table t(id integer primary key, name text)"),
                       QStringLiteral("insert into t values (7, 'a')")});
    // The quoted alias keeps its case ("Key"), and n must be written back to its column name.
    auto q = Query(QStringLiteral("select id as \"Key\", name as n from t"));
    q->Open();
    q->Edit();
    q->FieldByName(u"n")->SetAsString(QStringLiteral("b"));
    q->Post();
    // AppendRecord takes values in field order, id and then name, whatever the aliases.
    q->AppendRecord({Variant(8), Variant(QStringLiteral("c"))});
    EXPECT_EQ(PlainRows(file, QStringLiteral("select id, name from t order by id")), (QStringList{"7|b", "8|c"}));
    EXPECT_EQ(q->Fields()->Fields(0)->FieldName(), QStringLiteral("Key"));
}

TEST_F(SqliteData, AppendTakesTheNewKeyAndDeleteRemovesOneRow)
{
    connection->Execute(QStringLiteral("create table t(id integer primary key, name text)"));
    auto q = Query(QStringLiteral("select * from t"));
    q->Open();
    q->Append();
    q->FieldByName(u"name")->SetAsString(QStringLiteral("first"));
    q->Post();
    // The keys 1 and 2 come from SQLite, for a plain Append with no id set and for an Empty id in
    // AppendRecord.
    EXPECT_EQ(q->FieldByName(u"id")->AsInteger(), 1);
    q->AppendRecord({Variant::Empty(), Variant(QStringLiteral("second"))});
    EXPECT_EQ(q->FieldByName(u"id")->AsInteger(), 2);
    q->First();
    // Deleting the first row leaves only id 2 in the file and one record in the dataset.
    q->Delete();
    EXPECT_EQ(PlainRows(file, QStringLiteral("select id, name from t")), QStringList{"2|second"});
    EXPECT_EQ(q->RecordCount(), 1);
}

TEST_F(SqliteData, OddNamesAndValuesTravelUnchanged)
{
    const QString table = QStringLiteral("we\"ird; table");
    const QString column = QStringLiteral("sélect \"col\"");
    RunPlainSql(file, {QStringLiteral("create table \"we\"\"ird; table\" (id integer primary key, "
                                      "\"sélect \"\"col\"\"\" text, \"order\" text)")});
    auto t = std::make_unique<TADOTable>(nullptr);
    t->SetConnection(connection.get());
    // The table name holds a quote and a semicolon, the column name a non-ASCII letter and quotes,
    // and "order" is a keyword, so every name must be quoted when SQL is built.
    t->SetTableName(table.toUpper()); // found in the catalogue without regard to case
    t->Open();
    const QString quote = QStringLiteral("it's a ' quote; --");
    const QString big(1024 * 1024, QChar(u'x'));
    // The column order is id, the odd column, then order: the quote text goes to the odd column
    // and a 1 MiB text to order.
    t->AppendRecord({Variant::Empty(), Variant(quote), Variant(big)});
    // Reopening rereads the row from the file, so the checks compare stored values.
    t->Close();
    t->Open();
    EXPECT_EQ(t->FieldByName(column)->AsString(), quote);
    EXPECT_EQ(t->FieldByName(u"order")->AsString().size(), big.size());
    t->Edit();
    t->FieldByName(column)->SetAsString(quote + quote);
    t->Post();
    // Reading through a plain connection confirms the edited text reached the file exactly, quotes
    // and semicolon included.
    EXPECT_EQ(PlainRows(file, QStringLiteral("select \"sélect \"\"col\"\"\" from \"we\"\"ird; table\"")),
              QStringList{quote + quote});
}

TEST_F(SqliteData, OnlyChangedColumnsAreWritten)
{
    // SQLite keeps a text longer than VARCHAR(n) and integers beyond 2^53.
    RunPlainSql(file, {QStringLiteral("create table t(id integer primary key, short varchar(3), big integer, n text)"),
                       QStringLiteral("insert into t values (1, 'longer than three', 9007199254740993, 'a')")});
    auto q = Query(QStringLiteral("select * from t"));
    q->Open();
    q->Edit();
    q->FieldByName(u"n")->SetAsString(QStringLiteral("b"));
    // Only n may appear in the update. Rewriting short could cut its text to three characters, and
    // rewriting big through a double would turn 9007199254740993, which is 2^53 + 1, into
    // 9007199254740992.
    q->Post();
    EXPECT_EQ(PlainRows(file, QStringLiteral("select short, big, n from t")),
              QStringList{"longer than three|9007199254740993|b"});
    // The field itself keeps the exact 64-bit value.
    EXPECT_EQ(q->FieldByName(u"big")->AsLargeInt(), 9007199254740993LL);
}

TEST_F(SqliteData, TableWithoutKeyIsLocatedByOldValuesWithNulls)
{
    RunPlainSql(file, {QStringLiteral("create table t(a text, b text)"),
                       QStringLiteral("insert into t values ('x', null)"),
                       QStringLiteral("insert into t values ('x', 'y')")});
    auto q = Query(QStringLiteral("select a, b from t"));
    q->Open();
    q->Edit();
    q->FieldByName(u"a")->SetAsString(QStringLiteral("changed"));
    // With no key the row is found by its old values, and the NULL in b must be matched as IS
    // NULL, or the first row would not be found; the second row stays untouched.
    q->Post();
    EXPECT_EQ(PlainRows(file, QStringLiteral("select a, b from t order by rowid")),
              (QStringList{"changed|NULL", "x|y"}));
}

TEST_F(SqliteData, UpdateMatchingTwoRowsChangesNothing)
{
    RunPlainSql(file, {QStringLiteral("create table t(a text, b text)"),
                       QStringLiteral("insert into t values ('x', 'y')"),
                       QStringLiteral("insert into t values ('x', 'y')")});
    auto q = Query(QStringLiteral("select a, b from t"));
    q->Open();
    q->Edit();
    q->FieldByName(u"a")->SetAsString(QStringLiteral("z"));
    // Both rows equal the old values, so the update would hit two rows. Post must fail, keep
    // dsEdit and the typed value, and leave the file unchanged.
    EXPECT_THROW(q->Post(), EDatabaseError);
    EXPECT_EQ(q->State(), dsEdit);
    EXPECT_EQ(q->FieldByName(u"a")->AsString(), QStringLiteral("z"));
    EXPECT_EQ(PlainRows(file, QStringLiteral("select a from t")), (QStringList{"x", "x"}));
}

TEST_F(SqliteData, FailedPostKeepsTheTypedValuesAndTheDatabase)
{
    RunPlainSql(file, {QStringLiteral("create table t(id integer primary key, name text not null unique)"),
                       QStringLiteral("insert into t values (1, 'a')"), QStringLiteral("insert into t values (2, 'b')")});
    auto q = Query(QStringLiteral("select * from t order by id"));
    q->Open();
    q->Next();
    q->Edit();
    // Writing "a" into the second row breaks the unique constraint on name.
    q->FieldByName(u"name")->SetAsString(QStringLiteral("a")); // violates unique
    EXPECT_THROW(q->Post(), EDatabaseError);
    EXPECT_EQ(q->State(), dsEdit);
    EXPECT_EQ(q->FieldByName(u"name")->AsString(), QStringLiteral("a"));
    // After the failed Post the edit is kept, and Cancel then restores the stored "b".
    q->Cancel();
    EXPECT_EQ(q->FieldByName(u"name")->AsString(), QStringLiteral("b"));
    EXPECT_EQ(PlainRows(file, QStringLiteral("select name from t order by id")), (QStringList{"a", "b"}));
}

TEST_F(SqliteData, DeclaredTypesGiveFieldTypes)
{
    RunPlainSql(file, {QStringLiteral("create table t(a integer, b decimal(10,2), c decimal(20,6), d varchar(7), "
                                      "e text, f, g date, h real, i blob, j boolean, k datetime)"),
                       QStringLiteral("insert into t values (1, 12.5, '2.5', 'abc', 'long', 5, "
                                      "'2024-02-29', 1.5, x'00ff41', 1, '2024-02-29 13:45:10')")});
    auto q = Query(QStringLiteral("select * from t"));
    q->Open();
    struct Expect {
        const char16_t* name;
        TFieldType type;
        int size;
        const char* text;
    };
    // Declared types map as listed: decimal(10,2) gives ftBCD with size 2, decimal(20,6) ftFMTBcd
    // with size 6, varchar(7) size 7, and text or no type at all give a string of size 0. A
    // boolean 1 reads as "True". The date's text is not compared.
    for (Expect e : {Expect{u"a", ftLargeint, 0, "1"}, Expect{u"b", ftBCD, 2, "12.5"},
                     Expect{u"c", ftFMTBcd, 6, "2.5"}, Expect{u"d", ftString, 7, "abc"},
                     Expect{u"e", ftString, 0, "long"}, Expect{u"f", ftString, 0, "5"},
                     Expect{u"g", ftDate, 0, "2024-02-29"}, Expect{u"h", ftFloat, 0, "1.5"},
                     Expect{u"j", ftBoolean, 0, "True"}}) {
        TField* f = q->FieldByName(e.name);
        EXPECT_EQ(f->DataType(), e.type) << QString::fromUtf16(e.name).toStdString();
        EXPECT_EQ(f->Size(), e.size) << QString::fromUtf16(e.name).toStdString();
        if (e.type != ftDate) {
            EXPECT_EQ(f->AsString(), QString::fromUtf8(e.text)) << QString::fromUtf16(e.name).toStdString();
        }
    }
    TField* blob = q->FieldByName(u"i");
    EXPECT_EQ(blob->DataType(), ftBlob);
    // The blob bytes come back unchanged, including a zero byte.
    EXPECT_EQ(blob->AsString(), QString::fromLatin1("\x00\xff" "A", 3));
    EXPECT_EQ(q->FieldByName(u"k")->DataType(), ftDateTime);
    // Dates are written back as ISO 8601 text.
    q->Edit();
    // Adding 1 to the date time adds one day, and the result is stored as ISO 8601 text, not a
    // number.
    q->FieldByName(u"g")->SetAsDateTime(q->FieldByName(u"g")->AsDateTime() + 1);
    q->Post();
    EXPECT_EQ(PlainRows(file, QStringLiteral("select g from t")), QStringList{"2024-03-01"});
}

TEST_F(SqliteData, TextInAnIntegerColumnShowsButDoesNotConvert)
{
    RunPlainSql(file, {QStringLiteral("create table t(n integer)"), QStringLiteral("insert into t values ('abc')")});
    auto q = Query(QStringLiteral("select n from t"));
    q->Open();
    TField* n = q->FieldByName(u"n");
    // The stored text shows unchanged, but reading it as an integer throws, and the message names
    // the field in quotes.
    EXPECT_EQ(n->DisplayText(), QStringLiteral("abc"));
    try {
        (void)n->AsInteger();
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("'n'"))) << e.Message().toStdString();
    }
}

TEST_F(SqliteData, ParametersAreBoundByPosition)
{
    RunPlainSql(file, {QStringLiteral("create table t(id integer, name text)"),
                       QStringLiteral("insert into t values (1, ':x')"), QStringLiteral("insert into t values (2, 'b')")});
    auto q = Query(QStringLiteral("select * from t where name <> ':x' and id >= :low and id <= :low"));
    // The ':x' inside the literal is no parameter, and :low used twice makes one parameter bound
    // at both positions.
    ASSERT_EQ(q->Parameters()->Count(), 1);
    // With low = 2 the where clause selects id 2 only, which is row "b".
    q->Parameters()->ParamByName(u"low")->SetValue(Variant(2));
    q->Open();
    EXPECT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(q->FieldByName(u"name")->AsString(), QStringLiteral("b"));
    // Asking for an unknown name throws rather than returning nothing.
    EXPECT_THROW(q->Parameters()->ParamByName(u"nope"), EDatabaseError);
}

TEST_F(SqliteData, QueriesThatAreNotOneTableAreReadOnly)
{
    RunPlainSql(file, {QStringLiteral("create table a(id integer primary key, x text)"),
                       QStringLiteral("insert into a values (1, 'p')")});
    auto q = Query(QStringLiteral("select count(*) as c from a"));
    q->Open();
    // An aggregate select is not a single-table shape, so the whole dataset refuses edits.
    EXPECT_FALSE(q->CanModify());
    EXPECT_THROW(q->Edit(), EDatabaseError);
    auto e = Query(QStringLiteral("select id, upper(x) as u from a"));
    e->Open();
    // A select with an expression column stays editable, but that field is read-only and setting
    // it throws.
    EXPECT_TRUE(e->CanModify());
    EXPECT_TRUE(e->FieldByName(u"u")->ReadOnly());
    e->Edit();
    EXPECT_THROW(e->FieldByName(u"u")->SetAsString(QStringLiteral("q")), EDatabaseError);
}

TEST_F(SqliteData, BadFilesFailWithFileAndReason)
{
    QString text = folder.Path(QStringLiteral("notes.txt"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    struct Case {
        QString source;
        const char* reason;
    };
    // A file that is not a database and a path under a missing folder must each fail, with a
    // message naming the path and the reason, and must leave the connection closed.
    for (const Case& c : {Case{text, "not a database"},
                          Case{folder.Path(QStringLiteral("missing/dir/a.db")), "does not exist"}}) {
        TADOConnection conn(nullptr);
        conn.SetConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + c.source);
        try {
            conn.Open();
            ADD_FAILURE() << "opened " << c.source.toStdString();
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message().contains(c.source)) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.reason))) << e.Message().toStdString();
        }
        EXPECT_FALSE(conn.Connected());
    }
}

TEST_F(SqliteData, ReadOnlyModeRefusesThePostAndKeepsTheEdit)
{
    RunPlainSql(file, {QStringLiteral("create table t(id integer primary key, name text)"),
                       QStringLiteral("insert into t values (1, 'a')")});
    // The connection string is replaced before anything opens the connection, so the query runs in
    // Mode=Read.
    connection->SetConnectionString(QStringLiteral("Provider=SQLite;Mode=Read;Data Source=") + file);
    auto q = Query(QStringLiteral("select * from t"));
    q->Open();
    q->Edit();
    q->FieldByName(u"name")->SetAsString(QStringLiteral("b"));
    try {
        q->Post();
        FAIL() << "posted";
    } catch (const EDatabaseError& e) {
        // The refusal names the file and says readonly, the state stays dsEdit and the file keeps
        // "a".
        EXPECT_TRUE(e.Message().contains(file)) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("readonly"))) << e.Message().toStdString();
    }
    EXPECT_EQ(q->State(), dsEdit);
    EXPECT_EQ(PlainRows(file, QStringLiteral("select name from t")), QStringList{"a"});
}

} // namespace
