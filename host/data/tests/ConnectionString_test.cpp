// Connection strings of the ADO classes: which driver and settings they name.

#include "host/data/ConnectionString.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

// The values a parse should give. Settings the string does not name are expected as empty text,
// port 0 and readOnly false.
struct SpecCase {
    const char* text;
    TSqlDriver driver;
    const char* database;
    const char* host;
    int port;
    const char* user;
    const char* password;
    bool readOnly;
};

class ConnectionStrings : public ::testing::TestWithParam<SpecCase> {};

TEST_P(ConnectionStrings, NameTheDriverAndSettings)
{
    const SpecCase& c = GetParam();
    TConnectSpec spec = ParseConnectionString(QString::fromUtf8(c.text));
    // The driver is compared as an int so gtest can print it on failure.
    EXPECT_EQ(int(spec.driver), int(c.driver));
    EXPECT_EQ(spec.database, QString::fromUtf8(c.database));
    EXPECT_EQ(spec.host, QString::fromUtf8(c.host));
    EXPECT_EQ(spec.port, c.port);
    EXPECT_EQ(spec.user, QString::fromUtf8(c.user));
    EXPECT_EQ(spec.password, QString::fromUtf8(c.password));
    EXPECT_EQ(spec.readOnly, c.readOnly);
}

// The cases cover these rules. Keys ignore case and spaces around them, and MODE=Read sets
// readOnly. Double quotes let a value hold ';', and inside single quotes '' stands for one quote.
// A trailing ';' is allowed. A DSN with no provider means ODBC. Provider MSDASQL with a Driver
// keeps the rest of the string as the database.
INSTANTIATE_TEST_SUITE_P(Table, ConnectionStrings, ::testing::Values(
    SpecCase{"Provider=SQLite;Data Source=/tmp/a.db", TSqlDriver::SQLite, "/tmp/a.db", "", 0, "", "", false},
    SpecCase{"provider = sqlite ; data source = /tmp/b c.db ; MODE=Read", TSqlDriver::SQLite, "/tmp/b c.db", "", 0,
             "", "", true},
    SpecCase{"Provider=SQLite;Data Source=\"/tmp/x;y.db\"", TSqlDriver::SQLite, "/tmp/x;y.db", "", 0, "", "", false},
    SpecCase{"Provider=SQLite;Data Source='/tmp/it''s.db';", TSqlDriver::SQLite, "/tmp/it's.db", "", 0, "", "",
             false},
    SpecCase{"Provider=PostgreSQL;Host=db.local;Port=5433;Database=shop;User ID=ann;Password=\"p;w\"",
             TSqlDriver::PostgreSQL, "shop", "db.local", 5433, "ann", "p;w", false},
    SpecCase{"Provider=MSDASQL;DSN=books", TSqlDriver::ODBC, "books", "", 0, "", "", false},
    SpecCase{"DSN=books;UID=u;PWD=p", TSqlDriver::ODBC, "books", "", 0, "u", "p", false},
    SpecCase{"Provider=MSDASQL;Driver={SQLite3};Database=/tmp/o.db", TSqlDriver::ODBC,
             "Driver={SQLite3};Database=/tmp/o.db", "", 0, "", "", false}));

TEST(ConnectionStrings, RefusesWindowsProvidersNamingOurs)
{
    // Each refused provider must raise EADOError whose message starts with the ADO wording and
    // names SQLite.
    for (const char* text : {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=c:\\x.mdb",
                             "Provider=SQLOLEDB;Data Source=server", "Provider=Nonsense;Data Source=x"}) {
        try {
            ParseConnectionString(QString::fromUtf8(text));
            ADD_FAILURE() << "accepted " << text;
        } catch (const EADOError& e) {
            EXPECT_TRUE(e.Message().startsWith(
                QStringLiteral("Provider cannot be found. It may not be properly installed.")));
            EXPECT_TRUE(e.Message().contains(QStringLiteral("SQLite")));
        }
    }
}

TEST(ConnectionStrings, RefusesIncompleteStrings)
{
    // Refused inputs: an empty string, a SQLite provider with no Data Source, a port that is not a
    // number, and MSDASQL with no DSN.
    for (const char* text : {"", "Provider=SQLite", "Provider=PostgreSQL;Port=abc", "Provider=MSDASQL"})
        EXPECT_THROW(ParseConnectionString(QString::fromUtf8(text)), EADOError) << text;
}

TEST(ConnectionStrings, DataDirIsTheUserDataFolder)
{
    QTemporaryDir home;
    QByteArray saved = qgetenv("XDG_DATA_HOME");
    // XDG_DATA_HOME is restored right after the parse, before any check, so a failing check cannot
    // leave it changed for later tests.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    TConnectSpec spec = ParseConnectionString(QStringLiteral("Provider=SQLite;Data Source=$(DATADIR)/book.db"));
    qputenv("XDG_DATA_HOME", saved);
    // $(DATADIR) expands to a velmora folder under the user data folder, and parsing creates that
    // folder.
    EXPECT_EQ(spec.database, QDir(home.path()).filePath(QStringLiteral("velmora/book.db")));
    EXPECT_TRUE(QDir(home.path()).exists(QStringLiteral("velmora")));
}

} // namespace
