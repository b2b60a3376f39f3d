// One behaviour table for the datasets, run on every database we can reach:
// states, the order of events, aborting, searching, bookmarks, counted
// DisableControls, calculated and lookup fields.

#include "DataTestSupport.h"
#include "host/data/ADODB.h"
#include "host/data/Field.h"
#include "host/data/FieldClasses.h"
#include "host/rtl/StringList.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// A database the table runs on: its connection string, or empty to skip.
struct Backend {
    // Printed as the test name and in failure output.
    const char* name;
    // Builds the connection string inside the test's temporary folder; an empty result makes SetUp
    // skip the test.
    std::function<QString(TempFolder&)> connectionString;
    const char* keyColumn; // the declaration of an automatic integer key
};

// data_tests runs the table on SQLite, data_pg_tests on the test server.
const Backend kBackends[] = {
#ifdef VELMORA_PG_TESTS
    {"PostgreSQL", [](TempFolder&) { return PostgresConnectionString(); }, "serial primary key"},
#else
    {"SQLite", [](TempFolder& f) { return QStringLiteral("Provider=SQLite;Data Source=") + f.Path("b.db"); },
     "integer primary key"},
#endif
};

// Lets gtest print the parameter as its backend name rather than as raw bytes.
void PrintTo(const Backend& backend, std::ostream* os)
{
    *os << backend.name;
}

class Behaviour : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        QString text = GetParam().connectionString(folder);
        // An empty string means no server is reachable, so the test is skipped before any
        // connection is made.
        if (text.isEmpty())
            GTEST_SKIP() << "no server for " << GetParam().name;
        connection = std::make_unique<TADOConnection>(nullptr);
        connection->SetLoginPrompt(false);
        connection->SetConnectionString(text);
        // Turning off synchronous writes only on SQLite makes its commits skip waiting for the
        // disk, which keeps the 1000 posts in one test quick.
        if (QLatin1String(GetParam().name) == "SQLite")
            connection->Execute(QStringLiteral("pragma synchronous = off"));
        // The tables are dropped first because a server database keeps them from one test to the
        // next, unlike the new SQLite file.
        connection->Execute(QStringLiteral("drop table if exists people"));
        connection->Execute(QStringLiteral("drop table if exists cities"));
        // The key declaration is chosen per backend so ids are generated: Ann 1, Bob 2, Cy 3, and
        // Cy has a null city.
        connection->Execute(QStringLiteral("create table people(id %1, name varchar(30), city integer)")
                                .arg(QLatin1String(GetParam().keyColumn)));
        connection->Execute(QStringLiteral("create table cities(code integer primary key, title varchar(30))"));
        connection->Execute(QStringLiteral("insert into people(name, city) values ('Ann', 1)"));
        connection->Execute(QStringLiteral("insert into people(name, city) values ('Bob', 2)"));
        connection->Execute(QStringLiteral("insert into people(name, city) values ('Cy', null)"));
        connection->Execute(QStringLiteral("insert into cities values (1, 'Oslo')"));
        connection->Execute(QStringLiteral("insert into cities values (2, 'Rome')"));
    }

    // Ordered by id so that RecNo matches id on the unmodified rows.
    std::unique_ptr<TADOQuery> People()
    {
        auto q = std::make_unique<TADOQuery>(nullptr);
        q->SetConnection(connection.get());
        q->SQL()->SetText(QStringLiteral("select * from people order by id"));
        return q;
    }

    TempFolder folder;
    std::unique_ptr<TADOConnection> connection;
};

TEST_P(Behaviour, StatesFollowTheOperations)
{
    auto q = People();
    EXPECT_EQ(q->State(), dsInactive);
    // Moving a closed dataset throws. So does naming an unknown field, and so does setting a field
    // while browsing rather than editing.
    EXPECT_THROW(q->Next(), EDatabaseError);
    q->Open();
    EXPECT_EQ(q->State(), dsBrowse);
    q->Edit();
    EXPECT_EQ(q->State(), dsEdit);
    q->Cancel();
    EXPECT_EQ(q->State(), dsBrowse);
    q->Insert();
    EXPECT_EQ(q->State(), dsInsert);
    EXPECT_THROW(q->FieldByName(u"nope"), EDatabaseError);
    q->Cancel();
    EXPECT_EQ(q->RecordCount(), 3);
    EXPECT_THROW(q->FieldByName(u"name")->SetAsString(QStringLiteral("x")), EDatabaseError);
    q->Close();
    EXPECT_EQ(q->State(), dsInactive);
}

TEST_P(Behaviour, AppendAndPostFireTheEventsInOrder)
{
    auto q = People();
    q->Open();
    EventLog log(q.get());
    q->Append();
    q->FieldByName(u"name")->SetAsString(QStringLiteral("Dee"));
    q->Post();
    // Append fires its insert and scroll events and OnNewRecord before any value is set. Post then
    // adds BeforePost and AfterPost.
    EXPECT_EQ(log.Joined(), QStringLiteral("BeforeInsert,BeforeScroll,OnNewRecord,AfterInsert,AfterScroll,"
                                           "BeforePost,AfterPost"));
    EXPECT_EQ(q->RecordCount(), 4);
    // The id is read back after the post, so it holds the key the database generated.
    EXPECT_GT(q->FieldByName(u"id")->AsInteger(), 3); // the database's key
    EXPECT_EQ(q->RecNo(), 4);
}

TEST_P(Behaviour, AbortInBeforePostKeepsTheEdit)
{
    auto q = People();
    q->Open();
    // Throwing EAbort from BeforePost stops the post. The dataset stays in dsEdit with "Zed" kept,
    // and Cancel restores "Ann".
    q->BeforePost = TDataSetNotifyEvent([](TDataSet*) { throw EAbort(QStringLiteral("Operation aborted")); });
    q->Edit();
    q->FieldByName(u"name")->SetAsString(QStringLiteral("Zed"));
    EXPECT_THROW(q->Post(), EAbort);
    EXPECT_EQ(q->State(), dsEdit);
    EXPECT_EQ(q->FieldByName(u"name")->AsString(), QStringLiteral("Zed"));
    q->Cancel();
    EXPECT_EQ(q->FieldByName(u"name")->AsString(), QStringLiteral("Ann"));
}

TEST_P(Behaviour, LocateMovesAndLookupDoesNot)
{
    auto q = People();
    q->Open();
    // A case-insensitive match finds "bob" at record 2.
    EXPECT_TRUE(q->Locate(QStringLiteral("name"), Variant(QStringLiteral("bob")), {loCaseInsensitive}));
    EXPECT_EQ(q->RecNo(), 2);
    // Several fields are separated by ';' and take an array of values. With a partial key, "C"
    // matches the start of "Cy", and Null matches Cy's null city, giving record 3.
    EXPECT_TRUE(q->Locate(QStringLiteral("name;city"), Variant::ArrayOf({Variant(QStringLiteral("C")), Variant::Null()}),
                          {loPartialKey}));
    EXPECT_EQ(q->RecNo(), 3);
    // A failed Locate leaves the cursor where it was.
    EXPECT_FALSE(q->Locate(QStringLiteral("name"), Variant(QStringLiteral("nobody"))));
    EXPECT_EQ(q->RecNo(), 3);
    q->First();
    EventLog log(q.get());
    // Lookup returns Bob's city, 2, without moving off record 1 and without firing any logged
    // event. A miss returns Null.
    Variant city = q->Lookup(QStringLiteral("name"), Variant(QStringLiteral("Bob")), QStringLiteral("city"));
    EXPECT_EQ(city.ToInt(), 2);
    EXPECT_TRUE(q->Lookup(QStringLiteral("name"), Variant(QStringLiteral("x")), QStringLiteral("city")).IsNull());
    EXPECT_EQ(q->RecNo(), 1);
    EXPECT_TRUE(log.events.isEmpty());
}

TEST_P(Behaviour, DisableControlsGivesOneNotificationForManyEdits)
{
    auto q = People();
    q->Open();
    TDataSource source(nullptr);
    source.SetDataSet(q.get());
    CountingLink link;
    link.SetDataSource(&source);
    // DisableControls is counted: two calls need two EnableControls. After the first, the link has
    // seen nothing. After the second it gets a single dataSetChanged, however many of the 1000
    // posts came before.
    q->DisableControls();
    q->DisableControls();
    for (int i = 0; i < 1000; ++i) {
        q->Edit();
        q->FieldByName(u"city")->SetAsInteger(i);
        q->Post();
    }
    q->EnableControls();
    EXPECT_EQ(link.Total(), 0);
    q->EnableControls();
    EXPECT_EQ(link.dataSetChanged, 1);
    EXPECT_EQ(link.Total(), 1);
    link.SetDataSource(nullptr);
}

TEST_P(Behaviour, BookmarksSurviveInsertsAndDieWithTheirRow)
{
    auto q = People();
    q->Open();
    q->Next();
    // Bob's bookmark is taken at record 2. "Before" is inserted at the first row, which puts Bob
    // at record 3, and "After" is appended at the end. The bookmark still finds Bob.
    TBookmark bob = q->Bookmark();
    q->First();
    q->Insert();
    q->FieldByName(u"name")->SetAsString(QStringLiteral("Before"));
    q->Post();
    q->Last();
    q->Append();
    q->FieldByName(u"name")->SetAsString(QStringLiteral("After"));
    q->Post();
    q->GotoBookmark(bob);
    EXPECT_EQ(q->FieldByName(u"name")->AsString(), QStringLiteral("Bob"));
    EXPECT_EQ(q->RecNo(), 3);
    // Deleting Bob's row makes the bookmark invalid. Going to it throws "Record not found", and a
    // string that was never a bookmark throws too.
    q->Delete();
    EXPECT_FALSE(q->BookmarkValid(bob));
    try {
        q->GotoBookmark(bob);
        FAIL() << "went to a deleted row";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Record not found")));
    }
    EXPECT_THROW(q->GotoBookmark(QStringLiteral("garbage")), EDatabaseError);
}

TEST_P(Behaviour, CalculatedAndLookupFields)
{
    auto cities = std::make_unique<TADOTable>(nullptr);
    cities->SetConnection(connection.get());
    cities->SetTableName(QStringLiteral("cities"));
    cities->Open();

    TComponent owner(nullptr);
    auto q = People();
    // Data fields are created under a separate owner and attached to the query before it opens.
    // name gets a string field and the rest get integer fields.
    for (const char* name : {"id", "name", "city"}) {
        TField* f = CreateFieldOfType(QLatin1String(name) == "name" ? ftString : ftInteger, &owner);
        f->SetFieldName(QString::fromLatin1(name));
        f->SetDataSet(q.get());
    }
    auto* shout = new TStringField(&owner);
    shout->SetFieldName(QStringLiteral("shout"));
    shout->SetFieldKind(fkCalculated);
    shout->SetDataSet(q.get());
    // The lookup matches the people field city against cities.code and shows title. Cy's null city
    // gives a null title.
    auto* title = new TStringField(&owner);
    title->SetFieldName(QStringLiteral("title"));
    title->SetFieldKind(fkLookup);
    title->SetLookupDataSet(cities.get());
    title->SetKeyFields(QStringLiteral("city"));
    title->SetLookupKeyFields(QStringLiteral("code"));
    title->SetLookupResultField(QStringLiteral("title"));
    title->SetDataSet(q.get());
    // Runs for each record. It shouts the name, so "Ann" becomes "ANN!".
    q->OnCalcFields = TDataSetNotifyEvent([](TDataSet* d) {
        d->FieldByName(u"shout")->SetAsString(d->FieldByName(u"name")->AsString().toUpper() + u'!');
    });
    q->Open();
    EXPECT_EQ(q->FieldByName(u"shout")->AsString(), QStringLiteral("ANN!"));
    EXPECT_EQ(q->FieldByName(u"title")->AsString(), QStringLiteral("Oslo"));
    q->Next();
    EXPECT_EQ(q->FieldByName(u"title")->AsString(), QStringLiteral("Rome"));
    q->Next();
    EXPECT_TRUE(q->FieldByName(u"title")->IsNull());
    // While editing, changing city or name updates the lookup and calculated values at once,
    // before Post.
    q->Edit();
    q->FieldByName(u"city")->SetAsInteger(1);
    q->FieldByName(u"name")->SetAsString(QStringLiteral("cy"));
    EXPECT_EQ(q->FieldByName(u"title")->AsString(), QStringLiteral("Oslo"));
    EXPECT_EQ(q->FieldByName(u"shout")->AsString(), QStringLiteral("CY!"));
    q->Post();
    EXPECT_EQ(q->FieldByName(u"shout")->AsString(), QStringLiteral("CY!"));
    q->Close();
}

// Each instance is named after its backend, so results read Databases/Behaviour.X/SQLite or
// .../PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Databases, Behaviour, ::testing::ValuesIn(kBackends),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
