// The data-aware controls offscreen: a form text with a connection, a
// table, a data source, a grid and a navigator; typing into a TDBEdit; grid
// editing; and a grid over many rows reading only what it shows.

#include "host/data/ADODB.h"
#include "host/data/Field.h"
#include "host/data/controls/DBCtrls.h"
#include "host/data/controls/DBGrid.h"
#include "host/data/controls/DBGridColumns.h"
#include "host/data/controls/DBGridModel.h"
#include "host/data/controls/DBNavigator.h"
#include "host/data/controls/DataControlsRegistration.h"
#include "host/gui/Application.h"
#include "host/gui/Form.h"
#include "host/gui/UiServiceRecording.h"
#include "host/gui/tests/GuiTestSupport.h"
#include "host/rtl/ComponentReader.h"
#include "host/rtl/ComponentWriter.h"
#include "host/rtl/ObjectTextParser.h"
#include "host/rtl/ObjectTextWriter.h"
#include "host/rtl/StringList.h"
#include "host/rtl/tests/QStringPrint.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Casts the installed UI service to the recording one, so tests can queue answers for message and
// login dialogs and then read back what was asked; dynamic_cast gives null if some other service
// is installed.
TRecordingUiService* Recorder()
{
    return dynamic_cast<TRecordingUiService*>(UiService());
}

// Each test gets a new SQLite file in a temporary folder holding three people, Ann 31, Bob 42 and
// Cy 7, with ids 1 to 3 given by the integer primary key. The folder and its file are removed when
// the fixture is destroyed.
class DataControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registered before any form text is read, so the reader can create TForm, TDBGrid,
        // TDBNavigator and the data classes from the class names in the text.
        RegisterGuiClasses();
        RegisterDataControlClasses();
        file = dir.filePath(QStringLiteral("people.db"));
        connection = std::make_unique<TADOConnection>(nullptr);
        connection->SetConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + file);
        // The fixture connection opens the file and builds the table that every test reads.
        connection->Execute(QStringLiteral("create table people(id integer primary key, name varchar(20), age integer)"));
        connection->Execute(QStringLiteral("insert into people(name, age) values ('Ann', 31), ('Bob', 42), ('Cy', 7)"));
        // Cleared after setup so entries left by earlier work cannot satisfy a later Last or Count
        // check.
        Recorder()->Clear();
    }

    // A query owned by the form, and a data source for it.
    std::pair<TADOQuery*, TDataSource*> QueryOn(TForm& form, const QString& sql)
    {
        // The query and its data source are owned by the form and freed with it. The connection is
        // only referenced and is not owned, and the fixture's connection outlives every form,
        // because each form is local to its test.
        auto* query = new TADOQuery(&form);
        query->SetConnection(connection.get());
        query->SQL()->SetText(sql);
        auto* source = new TDataSource(&form);
        source->SetDataSet(query);
        return {query, source};
    }

    QTemporaryDir dir;
    QString file;
    std::unique_ptr<TADOConnection> connection;
};

// Reads the text into root, then at once writes root back, and returns what was written. Writing
// happens before the caller shows or navigates anything, so the result shows only what reading
// produced and can be compared with the input for a round trip.
QString Read(TComponent* root, const QString& text)
{
    TReader reader(root);
    reader.ReadRootComponent(ParseObjectText(text));
    TWriter writer(root);
    return ObjectTextString(writer.WriteRoot());
}

TEST_F(DataControls, FormTextWithGridAndNavigatorReadsLiveAndWritesBack)
{
    // The form text declares its own connection to the same file, passed in through %1, so the
    // fixture's connection is closed first.
    connection->Close();
    const QString text = QStringLiteral(
        "object Form1: TForm\r\n"
        "  Left = 0\r\n"
        "  Top = 0\r\n"
        "  Caption = 'People'\r\n"
        "  ClientHeight = 240\r\n"
        "  ClientWidth = 400\r\n"
        "  Color = clBtnFace\r\n"
        "  Font.Charset = DEFAULT_CHARSET\r\n"
        "  Font.Color = clWindowText\r\n"
        "  Font.Height = -11\r\n"
        "  Font.Name = 'Tahoma'\r\n"
        "  Font.Style = []\r\n"
        "  object DBGrid1: TDBGrid\r\n"
        "    Left = 8\r\n"
        "    Top = 40\r\n"
        "    Width = 384\r\n"
        "    Height = 150\r\n"
        "    TabOrder = 0\r\n"
        "    DataSource = DataSource1\r\n"
        "  end\r\n"
        "  object DBNavigator1: TDBNavigator\r\n"
        "    Left = 8\r\n"
        "    Top = 8\r\n"
        "    Width = 240\r\n"
        "    Height = 25\r\n"
        "    TabOrder = 1\r\n"
        "    DataSource = DataSource1\r\n"
        "  end\r\n"
        "  object ADOTable1: TADOTable\r\n"
        "    Active = True\r\n"
        "    Connection = ADOConnection1\r\n"
        "    TableName = 'people'\r\n"
        "    Left = 16\r\n"
        "    Top = 200\r\n"
        "  end\r\n"
        "  object ADOConnection1: TADOConnection\r\n"
        "    Connected = True\r\n"
        "    LoginPrompt = False\r\n"
        "    ConnectionString = 'Provider=SQLite;Data Source=%1'\r\n"
        "    Left = 48\r\n"
        "    Top = 200\r\n"
        "  end\r\n"
        "  object DataSource1: TDataSource\r\n"
        "    DataSet = ADOTable1\r\n"
        "    Left = 80\r\n"
        "    Top = 200\r\n"
        "  end\r\n"
        "end\r\n").arg(file);
    // Three things are checked here. Active = True and Connected = True in the text must give a
    // live table. Grid rows and RecNo must follow the navigator. The written text must equal the
    // input exactly, including property order and CRLF line ends.
    auto form = std::make_unique<TForm>(nullptr);
    QString written = Read(form.get(), text);
    auto* table = dynamic_cast<TADOTable*>(form->FindComponent(u"ADOTable1"));
    auto* grid = dynamic_cast<TDBGrid*>(form->FindComponent(u"DBGrid1"));
    auto* nav = dynamic_cast<TDBNavigator*>(form->FindComponent(u"DBNavigator1"));
    ASSERT_TRUE(table && grid && nav);
    form->Show();
    EXPECT_TRUE(table->Active());
    EXPECT_EQ(grid->Model()->rowCount(), 3);
    // CurrentRow counts from 0 while RecNo counts from 1, so after one Next, RecNo is 2 and
    // CurrentRow is 1.
    EXPECT_EQ(grid->CurrentRow(), 0);
    QTest::mouseClick(nav->Button(nbNext)->Widget(), Qt::LeftButton);
    EXPECT_EQ(table->RecNo(), 2);
    EXPECT_EQ(grid->CurrentRow(), 1);
    QTest::mouseClick(nav->Button(nbLast)->Widget(), Qt::LeftButton);
    EXPECT_EQ(table->RecNo(), 3);
    // On the last of 3 rows, Next and Last are disabled while Prior stays enabled.
    EXPECT_FALSE(nav->Button(nbNext)->Enabled());
    EXPECT_FALSE(nav->Button(nbLast)->Enabled());
    EXPECT_TRUE(nav->Button(nbPrior)->Enabled());
    EXPECT_EQ(written, text);
    // Renders the offscreen form to an image and saves it so it can be looked at.
    QImage shot = form->Widget()->grab().toImage();
    shot.save(QStringLiteral("/tmp/velmora-data-form.png"));
}

TEST_F(DataControls, PersistentFieldsStreamAsChildrenOfTheirDataSet)
{
    connection->Close();
    const QString text = QStringLiteral(
        "object Form1: TForm\r\n"
        "  Left = 0\r\n"
        "  Top = 0\r\n"
        "  Caption = 'Fields'\r\n"
        "  ClientHeight = 100\r\n"
        "  ClientWidth = 200\r\n"
        "  Color = clBtnFace\r\n"
        "  Font.Charset = DEFAULT_CHARSET\r\n"
        "  Font.Color = clWindowText\r\n"
        "  Font.Height = -11\r\n"
        "  Font.Name = 'Tahoma'\r\n"
        "  Font.Style = []\r\n"
        "  object ADOQuery1: TADOQuery\r\n"
        "    Connection = ADOConnection1\r\n"
        "    SQL.Strings = (\r\n"
        "      'select * from people order by id')\r\n"
        "    Left = 16\r\n"
        "    Top = 16\r\n"
        "    object ADOQuery1name: TStringField\r\n"
        "      DisplayLabel = 'Full name'\r\n"
        "      FieldName = 'name'\r\n"
        "    end\r\n"
        "    object ADOQuery1shout: TStringField\r\n"
        "      FieldKind = fkCalculated\r\n"
        "      FieldName = 'shout'\r\n"
        "    end\r\n"
        "  end\r\n"
        "  object ADOConnection1: TADOConnection\r\n"
        "    LoginPrompt = False\r\n"
        "    ConnectionString = 'Provider=SQLite;Data Source=%1'\r\n"
        "    Left = 48\r\n"
        "    Top = 16\r\n"
        "  end\r\n"
        "end\r\n").arg(file);
    auto form = std::make_unique<TForm>(nullptr);
    TReader reader(form.get());
    reader.ReadRootComponent(ParseObjectText(text));
    auto* query = dynamic_cast<TADOQuery*>(form->FindComponent(u"ADOQuery1"));
    ASSERT_NE(query, nullptr);
    ASSERT_EQ(query->Fields()->Count(), 2);
    auto* name = query->Fields()->Fields(0);
    EXPECT_EQ(name->Owner(), form.get());
    EXPECT_EQ(name->DisplayLabel(), QStringLiteral("Full name"));
    query->Open();
    // The query selects id, name and age, but once persistent fields exist only those two are
    // exposed. The calculated shout has no OnCalcFields here.
    EXPECT_EQ(query->FieldCount(), 2); // persistent fields only
    EXPECT_EQ(name->AsString(), QStringLiteral("Ann"));
    EXPECT_EQ(query->Fields()->Fields(1)->FieldKind(), fkCalculated);
    // Both are closed before writing, because the text they must match carries neither Active nor
    // Connected.
    query->Close();
    dynamic_cast<TADOConnection*>(form->FindComponent(u"ADOConnection1"))->Close();
    TWriter writer(form.get());
    EXPECT_EQ(ObjectTextString(writer.WriteRoot()), text);
}

TEST_F(DataControls, TypingInADBEditEditsPostsAndEscReverts)
{
    TForm form(nullptr);
    auto [query, source] = QueryOn(form, QStringLiteral("select * from people order by id"));
    // Two edits share one data source, one bound to name and one to age. The query opens on Ann,
    // row 1.
    auto* name = new TDBEdit(&form);
    name->SetParent(&form);
    name->SetDataSource(source);
    name->SetDataField(QStringLiteral("name"));
    auto* age = new TDBEdit(&form);
    age->SetParent(&form);
    age->SetTop(30);
    age->SetDataSource(source);
    age->SetDataField(QStringLiteral("age"));
    query->Open();
    form.Show();
    EXPECT_EQ(name->GetText(), QStringLiteral("Ann"));

    // Events are processed so focus has reached the widget before keys are sent.
    name->SetFocus();
    QApplication::processEvents();
    // End moves the caret past "Ann", so typing "ie" gives "Annie". That first keystroke alone
    // puts the dataset into dsEdit.
    QTest::keyClick(name->Widget(), Qt::Key_End);
    QTest::keyClicks(name->Widget(), QStringLiteral("ie"));
    EXPECT_EQ(query->State(), dsEdit);
    EXPECT_EQ(name->GetText(), QStringLiteral("Annie"));
    query->Post();
    EXPECT_EQ(query->FieldByName(u"name")->AsString(), QStringLiteral("Annie"));
    test::ProcessEvents();

    // Typing "x" starts a new edit after the post. Escape puts the control text back to the
    // field's value, "Annie", and Cancel then ends the edit on the dataset.
    QTest::keyClicks(name->Widget(), QStringLiteral("x"));
    EXPECT_EQ(query->State(), dsEdit);
    QTest::keyClick(name->Widget(), Qt::Key_Escape);
    EXPECT_EQ(name->GetText(), QStringLiteral("Annie"));
    query->Cancel();

    // A text that is no integer: the post fails, the text stays to be mended.
    age->SetFocus();
    QApplication::processEvents();
    // Ctrl+A selects "31" so the typed "abc" replaces it.
    QTest::keyClick(age->Widget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(age->Widget(), QStringLiteral("abc"));
    EXPECT_THROW(query->Post(), EDatabaseError);
    EXPECT_EQ(age->GetText(), QStringLiteral("abc"));
    EXPECT_EQ(query->State(), dsEdit);
    EXPECT_TRUE(age->Focused());
    query->Cancel();
    EXPECT_EQ(age->GetText(), QStringLiteral("31"));
}

TEST_F(DataControls, GridEditThenDownPostsAndDownOnTheLastRowAppends)
{
    TForm form(nullptr);
    // The grid shows id, name and age. SetSelectedIndex(1) picks the name column of row 0, and F2
    // opens an editor there, which takes the focus.
    form.SetBounds(0, 0, 420, 300);
    auto [query, source] = QueryOn(form, QStringLiteral("select * from people order by id"));
    auto* grid = new TDBGrid(&form);
    grid->SetParent(&form);
    grid->SetBounds(0, 0, 400, 250);
    grid->SetDataSource(source);
    query->Open();
    form.Show();
    grid->SetFocus();
    QApplication::processEvents();
    grid->SetSelectedIndex(1);
    QTableView* view = grid->View();
    QTest::keyClick(view, Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit*>(editor));
    qobject_cast<QLineEdit*>(editor)->setText(QStringLiteral("Anna"));
    // Down in the editor posts "Anna" to Ann's row and moves to row 2, so the dataset is back in
    // dsBrowse with RecNo 2 and CurrentRow 1.
    QTest::keyClick(editor, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(query->State(), dsBrowse);
    EXPECT_EQ(query->RecNo(), 2);
    EXPECT_EQ(grid->CurrentRow(), 1);
    query->First();
    EXPECT_EQ(query->FieldByName(u"name")->AsString(), QStringLiteral("Anna"));
    query->Last();
    // Down on the last row appends. The dataset goes to dsInsert, the model grows to 4 rows, and
    // the new row's vertical header reads "*". Escape cancels the insert, and the model drops back
    // to 3 rows.
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(query->State(), dsInsert);
    EXPECT_EQ(grid->Model()->rowCount(), 4);
    EXPECT_EQ(view->model()->headerData(3, Qt::Vertical).toString(), QStringLiteral("*"));
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(query->State(), dsBrowse);
    EXPECT_EQ(grid->Model()->rowCount(), 3);
}

TEST_F(DataControls, GridColumnsChooseFieldsTitlesAndWidths)
{
    TForm form(nullptr);
    auto [query, source] = QueryOn(form, QStringLiteral("select * from people order by id"));
    auto* grid = new TDBGrid(&form);
    grid->SetParent(&form);
    grid->SetDataSource(source);
    query->Open();
    // With no columns defined, the model shows every field, which here is 3. Once columns are
    // added, only their fields are shown, in the order they were added.
    EXPECT_EQ(grid->Model()->columnCount(), 3);
    TColumn* name = grid->Columns()->AddColumn();
    name->SetFieldName(QStringLiteral("name"));
    name->Title()->SetCaption(QStringLiteral("Who"));
    name->SetWidth(120);
    TColumn* age = grid->Columns()->AddColumn();
    age->SetFieldName(QStringLiteral("age"));
    age->SetReadOnly(true);
    EXPECT_EQ(grid->Model()->columnCount(), 2);
    // The name column shows its Title caption "Who". The age column has no caption, so its header
    // shows "age".
    EXPECT_EQ(grid->Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Who"));
    EXPECT_EQ(grid->Model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("age"));
    EXPECT_EQ(grid->View()->columnWidth(0), 120);
    EXPECT_EQ(grid->Model()->data(grid->Model()->index(1, 0), Qt::DisplayRole).toString(), QStringLiteral("Bob"));
    EXPECT_FALSE(grid->Model()->flags(grid->Model()->index(0, 1)).testFlag(Qt::ItemIsEditable));
    EXPECT_TRUE(grid->Model()->flags(grid->Model()->index(0, 0)).testFlag(Qt::ItemIsEditable));
    EXPECT_EQ(query->RecNo(), 1); // reading other rows never moved the cursor
}

TEST_F(DataControls, NavigatorDeleteAsksFirst)
{
    TForm form(nullptr);
    auto [query, source] = QueryOn(form, QStringLiteral("select * from people order by id"));
    auto* nav = new TDBNavigator(&form);
    nav->SetParent(&form);
    nav->SetDataSource(source);
    query->Open();
    form.Show();
    // Answers are used in queue order. The first Delete gets mrCancel, so 3 records remain and the
    // "Delete record?" prompt is recorded. The second Delete gets mrOk, leaving 2.
    Recorder()->messageAnswers.push_back(mrCancel);
    nav->BtnClick(nbDelete);
    EXPECT_EQ(query->RecordCount(), 3);
    ASSERT_NE(Recorder()->Last(QStringLiteral("message")), nullptr);
    EXPECT_EQ(Recorder()->Last(QStringLiteral("message"))->text, QStringLiteral("Delete record?"));
    Recorder()->messageAnswers.push_back(mrOk);
    nav->BtnClick(nbDelete);
    EXPECT_EQ(query->RecordCount(), 2);
    EXPECT_EQ(nav->Button(nbFirst)->Hint(), QStringLiteral("First record"));
}

TEST_F(DataControls, GridOverManyRowsReadsOnlyVisibleRows)
{
    // Builds 100000 rows in one transaction with a recursive CTE counting i from 1 to 100000,
    // giving values "row 1" to "row 100000".
    connection->Execute(QStringLiteral("create table big(id integer primary key, v text)"));
    connection->BeginTrans();
    connection->Execute(QStringLiteral(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 100000) "
        "insert into big(v) select 'row ' || i from n"));
    connection->CommitTrans();
    TForm form(nullptr);
    form.SetBounds(0, 0, 420, 300);
    auto [query, source] = QueryOn(form, QStringLiteral("select * from big"));
    auto* grid = new TDBGrid(&form);
    grid->SetParent(&form);
    grid->SetBounds(0, 0, 400, 250);
    grid->SetDataSource(source);
    query->Open();
    form.Show();
    QApplication::processEvents();
    EXPECT_EQ(grid->Model()->rowCount(), 100000);
    // The child widget count is taken once here. It must be the same at the end, which shows
    // paging creates no widget per row.
    const int widgets = int(grid->Widget()->findChildren<QWidget*>().size());
    // Each of 20 pages resets the counters, pages down and paints. Each page must cost fewer than
    // 200 data requests, far below the 100000 rows.
    for (int page = 0; page < 20; ++page) {
        grid->Model()->ResetCounters();
        QTest::keyClick(grid->View(), Qt::Key_PageDown);
        grid->Widget()->grab();
        EXPECT_LT(grid->Model()->DataRequests(), 200);
    }
    // Last moves to record 100000, which is row 99999 counting from 0. Painting there must ask
    // only for rows above 99000, and still fewer than 200 times.
    query->Last();
    grid->Model()->ResetCounters();
    grid->Widget()->grab();
    EXPECT_GT(grid->Model()->MaxRowAsked(), 99000);
    EXPECT_LT(grid->Model()->DataRequests(), 200);
    EXPECT_EQ(int(grid->Widget()->findChildren<QWidget*>().size()), widgets);
    EXPECT_EQ(grid->CurrentRow(), 99999);
}

TEST_F(DataControls, LoginPromptAsksTheUiServiceWithTheUserFilledIn)
{
    TADOConnection c(nullptr);
    c.SetName(QStringLiteral("Shop"));
    // A PostgreSQL string needs a login. The queued nullopt answers the prompt as cancelled, so
    // Open throws EAbort and stays unconnected. The prompt carried the User ID "ann" as its text
    // and the component name "Shop" as its caption.
    c.SetConnectionString(QStringLiteral("Provider=PostgreSQL;Host=127.0.0.1;Port=1;Database=x;User ID=ann"));
    Recorder()->loginAnswers.push_back(std::nullopt);
    EXPECT_THROW(c.Open(), EAbort);
    const auto* asked = Recorder()->Last(QStringLiteral("login"));
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->text, QStringLiteral("ann"));
    EXPECT_EQ(asked->caption, QStringLiteral("Shop"));
    EXPECT_FALSE(c.Connected());
    // SQLite needs no login: nothing is asked.
    c.SetConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + file);
    Recorder()->Clear();
    c.Open();
    EXPECT_EQ(Recorder()->Count(QStringLiteral("login")), 0);
}

} // namespace
