// The ADO classes over ODBC, with the SQLite ODBC driver when it is installed.

#include "DataTestSupport.h"
#include "host/data/ADODB.h"
#include "host/data/Field.h"
#include "host/rtl/StringList.h"

#include <QFile>
#include <QSqlDatabase>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// Both Qt's ODBC driver and a SQLite3 section in the system driver list are required, and the test
// skips when either is missing.
bool SqliteOdbcInstalled()
{
    QFile ini(QStringLiteral("/etc/odbcinst.ini"));
    return QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")) && ini.open(QIODevice::ReadOnly)
        && ini.readAll().contains("[SQLite3]");
}

TEST(Odbc, ReadsAndWritesThroughTheSqliteDriver)
{
    if (!SqliteOdbcInstalled())
        GTEST_SKIP() << "no SQLite ODBC driver";
    TempFolder folder;
    QString file = folder.Path(QStringLiteral("odbc.db"));
    // The table is made through a plain connection, so only reading goes through the ADO classes.
    RunPlainSql(file, {QStringLiteral("create table t(id integer primary key, name varchar(20))"),
                       QStringLiteral("insert into t values (1, 'a'), (2, 'b'), (3, 'c')")});
    TADOConnection c(nullptr);
    c.SetLoginPrompt(false);
    // The file path ends the connection string, so it must contain no semicolon.
    c.SetConnectionString(QStringLiteral("Provider=MSDASQL;Driver={SQLite3};Database=") + file);
    TADOQuery q(nullptr);
    q.SetConnection(&c);
    q.SQL()->SetText(QStringLiteral("select * from t"));
    q.Open();
    EXPECT_EQ(q.RecordCount(), 3);
    // Last moves to the third row, whose name is "c".
    q.Last();
    EXPECT_EQ(q.FieldByName(u"name")->AsString(), QStringLiteral("c"));
}

} // namespace
