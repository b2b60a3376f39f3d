// The DBTables classes on SQLite: drivers and aliases, tables with their
// ordering and master-detail links, creating tables, and queries that are
// read-only unless RequestLive.

#include "DataTestSupport.h"
#include "host/data/DBTables.h"
#include "host/data/Field.h"
#include "host/data/FieldDefs.h"
#include "host/data/Params.h"
#include "host/rtl/StringList.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

struct DriverCase {
    const char* driver;
    // Within a case's params, %DIR% is replaced with the temporary folder's path.
    const char* params; // lines separated by '|'
    bool accepted;
    const char* message; // part of the refusal
};

class DatabaseDrivers : public ::testing::TestWithParam<DriverCase> {};

TEST_P(DatabaseDrivers, AcceptOrRefuse)
{
    const DriverCase& c = GetParam();
    TempFolder folder;
    TDatabase db(nullptr);
    db.SetDriverName(QString::fromUtf8(c.driver));
    for (const QString& line : QString::fromUtf8(c.params).split(u'|', Qt::SkipEmptyParts))
        db.Params()->Add(QString(line).replace(QStringLiteral("%DIR%"), folder.Path(QString())));
    try {
        // ConnectSpec either returns a spec or throws EDBEngineError, whose message must contain
        // the case's text.
        TConnectSpec spec = db.ConnectSpec();
        EXPECT_TRUE(c.accepted) << c.driver;
    } catch (const EDBEngineError& e) {
        EXPECT_FALSE(c.accepted) << c.driver;
        EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.message))) << e.Message().toStdString();
    }
}

// An empty driver behaves like SQLITE. PG takes server settings. STANDARD, PARADOX and DBASE are
// refused, and so is a SQLITE DATABASE that names a folder, not a file. An unknown driver is
// refused, and so is SQLITE with no DATABASE.
INSTANTIATE_TEST_SUITE_P(Table, DatabaseDrivers, ::testing::Values(
    DriverCase{"", "DATABASE=%DIR%a.db", true, ""},
    DriverCase{"SQLITE", "DATABASE=%DIR%a.db", true, ""},
    DriverCase{"PG", "DATABASE=shop|SERVER=localhost|PORT=5432|USER NAME=ann|PASSWORD=x", true, ""},
    DriverCase{"STANDARD", "PATH=%DIR%", false, "Paradox and dBASE tables are not supported on this platform"},
    DriverCase{"PARADOX", "", false, "use DriverName SQLITE or PG"},
    DriverCase{"DBASE", "", false, "Paradox and dBASE"},
    DriverCase{"SQLITE", "DATABASE=%DIR%", false, "Paradox and dBASE"},
    DriverCase{"ORACLE", "DATABASE=x", false, "Driver 'ORACLE' is not available"},
    DriverCase{"SQLITE", "", false, "DATABASE parameter is missing"}));

TEST(DBTables, AliasComesFromTheUserConfigFolder)
{
    TempFolder folder;
    QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // The alias file is looked for under XDG_CONFIG_HOME in a velmora folder, so that folder is
    // made before AliasFilePath is opened for writing.
    qputenv("XDG_CONFIG_HOME", folder.Path(QStringLiteral("config")).toUtf8());
    QDir().mkpath(folder.Path(QStringLiteral("config/velmora")));
    QFile ini(AliasFilePath());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[Shop]\nDriverName=SQLITE\nDATABASE=%1\n").arg(folder.Path(QStringLiteral("shop.db"))).toUtf8());
    ini.close();
    TDatabase db(nullptr);
    db.SetDatabaseName(QStringLiteral("ShopDB"));
    db.SetAliasName(QStringLiteral("Shop"));
    // The alias section [Shop] supplies the driver and the file. An unknown alias throws, and
    // GetAliasNames lists section names separated by CRLF.
    TConnectSpec spec = db.ConnectSpec();
    db.SetAliasName(QStringLiteral("Nope"));
    EXPECT_THROW(db.ConnectSpec(), EDBEngineError);
    TSession session(nullptr);
    TStringList names;
    session.GetAliasNames(&names);
    // Restored before the checks below so a failure cannot leave it changed.
    qputenv("XDG_CONFIG_HOME", saved);
    EXPECT_EQ(int(spec.driver), int(TSqlDriver::SQLite));
    EXPECT_EQ(spec.database, folder.Path(QStringLiteral("shop.db")));
    EXPECT_EQ(names.Text(), QStringLiteral("Shop\r\n"));
}

class Tables : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = folder.Path(QStringLiteral("t.db"));
        // Rows are written directly with plain SQL. Zed has id 1 with orders tea and cup, and Amy
        // has id 2 with jam.
        RunPlainSql(file, {QStringLiteral("create table customers(id integer primary key, name text)"),
                           QStringLiteral("create table orders(id integer primary key, customer integer, item text)"),
                           QStringLiteral("insert into customers values (1, 'Zed'), (2, 'Amy')"),
                           QStringLiteral("insert into orders values (1, 1, 'tea'), (2, 2, 'jam'), (3, 1, 'cup')")});
        db = std::make_unique<TDatabase>(nullptr);
        // Tables find this database by its name "TestDB", so the fixture keeps it alive while they
        // are open.
        db->SetDatabaseName(QStringLiteral("TestDB"));
        db->Params()->Add(QStringLiteral("DATABASE=") + file);
    }

    std::unique_ptr<TTable> Table(const QString& name)
    {
        auto t = std::make_unique<TTable>(nullptr);
        t->SetDatabaseName(QStringLiteral("TestDB"));
        t->SetTableName(name);
        return t;
    }

    TempFolder folder;
    QString file;
    std::unique_ptr<TDatabase> db;
};

TEST_F(Tables, NameEndingsAreDroppedAndIndexFieldNamesOrder)
{
    auto t = Table(QStringLiteral("Customers.DB"));
    // The ".DB" ending is dropped from the table name.
    EXPECT_EQ(t->TableName(), QStringLiteral("Customers"));
    // Ordering by name puts Amy first. The posted change is then read back by id 2 straight from
    // the file.
    t->SetIndexFieldNames(QStringLiteral("name"));
    t->Open();
    EXPECT_EQ(t->FieldByName(u"name")->AsString(), QStringLiteral("Amy"));
    t->Edit();
    t->FieldByName(u"name")->SetAsString(QStringLiteral("Ann"));
    t->Post();
    EXPECT_EQ(PlainRows(file, QStringLiteral("select name from customers where id = 2")), QStringList{"Ann"});
}

TEST_F(Tables, MasterSourceRequeriesTheDetailRows)
{
    auto customers = Table(QStringLiteral("customers"));
    customers->SetIndexFieldNames(QStringLiteral("id"));
    customers->Open();
    TDataSource source(nullptr);
    source.SetDataSet(customers.get());
    auto orders = Table(QStringLiteral("orders"));
    // The detail shows only orders whose customer equals the master's id, sorted by customer, then
    // id. Zed shows tea and cup, and after Next, Amy shows only jam.
    orders->SetIndexFieldNames(QStringLiteral("customer;id"));
    orders->SetMasterFields(QStringLiteral("id"));
    orders->SetMasterSource(&source);
    orders->Open();
    EXPECT_EQ(orders->RecordCount(), 2);
    EXPECT_EQ(orders->FieldByName(u"item")->AsString(), QStringLiteral("tea"));
    customers->Next();
    EXPECT_EQ(orders->RecordCount(), 1);
    EXPECT_EQ(orders->FieldByName(u"item")->AsString(), QStringLiteral("jam"));
    // A table cannot take as master the data source that shows that same table.
    EXPECT_THROW(customers->SetMasterSource(&source), EDatabaseError);
    orders->Close();
}

TEST_F(Tables, CreateTableFromFieldDefs)
{
    auto t = Table(QStringLiteral("new table"));
    // The name holds a space and creates fine. The auto-increment id starts at 1, title gets size
    // 30 and is required, and price stays BCD.
    t->FieldDefs()->Add(QStringLiteral("id"), ftAutoInc);
    t->FieldDefs()->Add(QStringLiteral("title"), ftString, 30, true);
    t->FieldDefs()->Add(QStringLiteral("price"), ftBCD, 2);
    t->CreateTable();
    EXPECT_TRUE(t->Exists());
    t->Open();
    t->AppendRecord({Variant::Empty(), Variant(QStringLiteral("pen")), Variant(1.25)});
    EXPECT_EQ(t->FieldByName(u"id")->AsInteger(), 1);
    EXPECT_EQ(t->FieldByName(u"title")->Size(), 30);
    EXPECT_EQ(t->FieldByName(u"price")->DataType(), ftBCD);
    t->Append();
    // Appending with no title and posting throws, because title was declared required.
    EXPECT_THROW(t->Post(), EDatabaseError); // title is required
    t->Cancel();
    t->Close();
    t->DeleteTable();
    EXPECT_FALSE(t->Exists());
}

TEST_F(Tables, QueriesWriteOnlyWhenLive)
{
    TQuery q(nullptr);
    q.SetDatabaseName(QStringLiteral("TestDB"));
    // The :id parameter is set by name before Open.
    q.SQL()->SetText(QStringLiteral("select * from customers where id = :id"));
    q.ParamByName(u"id")->SetAsInteger(1);
    q.Open();
    EXPECT_EQ(q.FieldByName(u"name")->AsString(), QStringLiteral("Zed"));
    // Without RequestLive the query result is read-only, so Edit throws. After reopening with
    // RequestLive, the post writes back to the file.
    EXPECT_THROW(q.Edit(), EDatabaseError);
    q.Close();
    q.SetRequestLive(true);
    q.Open();
    q.Edit();
    q.FieldByName(u"name")->SetAsString(QStringLiteral("Zoe"));
    q.Post();
    EXPECT_EQ(PlainRows(file, QStringLiteral("select name from customers where id = 1")), QStringList{"Zoe"});
    TQuery del(nullptr);
    del.SetDatabaseName(QStringLiteral("TestDB"));
    del.SQL()->SetText(QStringLiteral("delete from orders where customer = :c"));
    del.ParamByName(u"c")->SetAsInteger(1);
    // ExecSQL runs a statement with no result set. It deletes customer 1's two orders, tea and
    // cup, so RowsAffected is 2.
    del.ExecSQL();
    EXPECT_EQ(del.RowsAffected(), 2);
}

} // namespace
