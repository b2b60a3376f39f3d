// PostgreSQL's own cases on the test server: serial keys, exact numerics,
// bytea, a wrong password and the login prompt.

#include "DataTestSupport.h"
#include "host/data/ADODB.h"
#include "host/data/Field.h"
#include "host/rtl/StringList.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// SetUp skips the test when no server runs, so the test bodies only run with a configured
// connection, created without a login prompt.
class Postgres : public ::testing::Test {
protected:
    void SetUp() override
    {
        text = PostgresConnectionString();
        if (text.isEmpty())
            GTEST_SKIP() << "no PostgreSQL test server";
        connection = std::make_unique<TADOConnection>(nullptr);
        connection->SetLoginPrompt(false);
        connection->SetConnectionString(text);
    }

    // Builds a query on the fixture's connection without opening it, so a test can open, close and
    // reopen it.
    std::unique_ptr<TADOQuery> Query(const QString& sql)
    {
        auto q = std::make_unique<TADOQuery>(nullptr);
        q->SetConnection(connection.get());
        q->SQL()->SetText(sql);
        return q;
    }

    QString text;
    std::unique_ptr<TADOConnection> connection;
};

TEST_F(Postgres, SerialKeyNumericAndByteaRoundTrip)
{
    // Dropping first lets reruns on the same server start from an empty table. The mixed-case name
    // with a space needs double quotes.
    connection->Execute(QStringLiteral("drop table if exists \"Mixed Case\""));
    connection->Execute(QStringLiteral("create table \"Mixed Case\"(id serial primary key, amount numeric(20,6), "
                                       "price numeric(10,2), data bytea, name varchar(10))"));
    auto q = Query(QStringLiteral("select * from \"Mixed Case\""));
    q->Open();
    // The column types map to field types: serial to ftAutoInc, numeric(20,6) to ftFMTBcd,
    // numeric(10,2) to ftBCD and bytea to ftBlob.
    EXPECT_EQ(q->FieldByName(u"id")->DataType(), ftAutoInc);
    EXPECT_EQ(q->FieldByName(u"amount")->DataType(), ftFMTBcd);
    EXPECT_EQ(q->FieldByName(u"price")->DataType(), ftBCD);
    EXPECT_EQ(q->FieldByName(u"data")->DataType(), ftBlob);
    q->Append();
    q->FieldByName(u"amount")->SetAsString(QStringLiteral("12345678901234.123456"));
    q->FieldByName(u"price")->SetAsString(QStringLiteral("19.99"));
    // The explicit length 3 keeps the leading zero byte in the string, so the round trip checks
    // zero and high bytes in bytea.
    q->FieldByName(u"data")->SetAsString(QString::fromLatin1("\x00\x01\xff", 3));
    q->FieldByName(u"name")->SetAsString(QStringLiteral("it's"));
    q->Post();
    // The new table's first serial value, 1, is read back into the row by Post.
    EXPECT_EQ(q->FieldByName(u"id")->AsInteger(), 1);
    // Closing and reopening rereads the row from the server, so the checks below compare stored
    // values, not the edit buffer.
    q->Close();
    q->Open();
    EXPECT_EQ(q->FieldByName(u"amount")->AsString(), QStringLiteral("12345678901234.123456"));
    EXPECT_EQ(q->FieldByName(u"price")->AsString(), QStringLiteral("19.99"));
    EXPECT_EQ(q->FieldByName(u"data")->AsString(), QString::fromLatin1("\x00\x01\xff", 3));
    EXPECT_EQ(q->FieldByName(u"name")->AsString(), QStringLiteral("it's"));
}

TEST_F(Postgres, UnquotedNamesAreFoundInTheirFoldedSpelling)
{
    connection->Execute(QStringLiteral("drop table if exists folded"));
    // The server folds the unquoted name Folded to lower case, and the dataset is then asked for
    // FOLDED in upper case.
    connection->Execute(QStringLiteral("create table Folded(id serial primary key, Name text)"));
    TADOTable t(nullptr);
    t.SetConnection(connection.get());
    t.SetTableName(QStringLiteral("FOLDED"));
    t.Open();
    // An Empty id leaves the key to the serial column.
    t.AppendRecord({Variant::Empty(), Variant(QStringLiteral("x"))});
    EXPECT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.FieldByName(u"name")->AsString(), QStringLiteral("x"));
}

TEST_F(Postgres, WrongPasswordIsReportedWithoutThePassword)
{
    QString wrong = text;
    // Only the password value is replaced, so the user, host and database stay valid and the
    // failure is an authentication one.
    wrong.replace(QRegularExpression(QStringLiteral("Password=[^;]*")), QStringLiteral("Password=not-it"));
    TADOConnection c(nullptr);
    c.SetLoginPrompt(false);
    c.SetConnectionString(wrong);
    try {
        c.Open();
        FAIL() << "connected";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("password authentication failed"))) << e.Message().toStdString();
        // The wrong password text must not appear in the message.
        EXPECT_FALSE(e.Message().contains(QStringLiteral("not-it")));
    }
}

TEST_F(Postgres, LoginPromptAsksThroughTheHook)
{
    // The capture group holds the password's value, which the hook hands back.
    QString password = QRegularExpression(QStringLiteral("Password=([^;]*)")).match(text).captured(1);
    QString withoutPassword = text;
    // The preceding semicolon is removed together with the pair, so the string stays well formed.
    withoutPassword.replace(QRegularExpression(QStringLiteral(";Password=[^;]*")), QString());
    QStringList asked;
    // SetLoginHook returns the hook it replaces, and the last line puts it back so later tests see
    // the old hook.
    TLoginHook previous = SetLoginHook([&](const QString&, QString& user, QString& pw) {
        asked << user;
        pw = password;
        return true;
    });
    // This connection keeps the login prompt on, so opening without a password goes to the hook.
    TADOConnection c(nullptr);
    c.SetConnectionString(withoutPassword);
    c.Open();
    EXPECT_TRUE(c.Connected());
    // The hook is expected to run exactly once, with the user name read from the connection
    // string.
    EXPECT_EQ(asked, QStringList{QStringLiteral("velmora")});
    c.Close();
    // A hook that returns false makes Open throw EAbort and leaves the connection closed.
    SetLoginHook([](const QString&, QString&, QString&) { return false; });
    EXPECT_THROW(c.Open(), EAbort);
    EXPECT_FALSE(c.Connected());
    SetLoginHook(previous);
}

} // namespace
