// TDBMemo and TDBCheckBox: a memo edits a text field as TDBEdit does; a
// check box shows and writes a Boolean field or a field holding the
// ValueChecked / ValueUnchecked texts.

#include "host/data/ADODB.h"
#include "host/data/Field.h"
#include "host/data/controls/DBCtrls.h"
#include "host/gui/Form.h"
#include "host/rtl/StringList.h"

#include <QApplication>
#include <QCheckBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Each test gets a fresh SQLite file with one notes row (1, 'first line', false, 'N'). The query
// is left closed so each test can attach its controls before opening it; the form owns the query
// and the source.
class MemoAndCheckBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        connection.SetConnectionString(QStringLiteral("Provider=SQLite;Data Source=") +
                                       dir.filePath(QStringLiteral("m.db")));
        connection.Execute(QStringLiteral("create table notes(id integer primary key, body text, done boolean, "
                                          "flag varchar(1))"));
        connection.Execute(QStringLiteral("insert into notes values (1, 'first line', 0, 'N')"));
        query = new TADOQuery(&form);
        query->SetConnection(&connection);
        query->SQL()->SetText(QStringLiteral("select * from notes"));
        source = new TDataSource(&form);
        source->SetDataSet(query);
    }

    QTemporaryDir dir;
    TADOConnection connection{nullptr};
    TForm form{nullptr};
    TADOQuery* query = nullptr;
    TDataSource* source = nullptr;
};

TEST_F(MemoAndCheckBox, MemoTypingEditsAndPosts)
{
    auto* memo = new TDBMemo(&form);
    memo->SetParent(&form);
    memo->SetDataSource(source);
    memo->SetDataField(QStringLiteral("body"));
    query->Open();
    form.Show();
    EXPECT_EQ(memo->GetText(), QStringLiteral("first line"));
    memo->SetFocus();
    QApplication::processEvents();
    // Ctrl+End moves the caret past the existing text, so the new line is appended.
    QTest::keyClick(memo->Widget(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(memo->Widget(), Qt::Key_Return);
    QTest::keyClicks(memo->Widget(), QStringLiteral("second"));
    // Typing alone puts the query into dsEdit.
    EXPECT_EQ(query->State(), dsEdit);
    query->Post();
    // The memo's line break is stored as CRLF between the two lines.
    EXPECT_EQ(query->FieldByName(u"body")->AsString(), QStringLiteral("first line\r\nsecond"));
}

TEST_F(MemoAndCheckBox, CheckBoxesWriteBooleansAndValueTexts)
{
    auto* done = new TDBCheckBox(&form);
    done->SetParent(&form);
    done->SetDataSource(source);
    done->SetDataField(QStringLiteral("done"));
    auto* flag = new TDBCheckBox(&form);
    flag->SetParent(&form);
    flag->SetTop(30);
    // Several checked texts are separated by ';'; the check below writes Y, the first of them.
    flag->SetValueChecked(QStringLiteral("Y;J"));
    flag->SetValueUnchecked(QStringLiteral("N"));
    flag->SetDataSource(source);
    flag->SetDataField(QStringLiteral("flag"));
    query->Open();
    form.Show();
    EXPECT_FALSE(done->Checked());
    EXPECT_FALSE(flag->Checked());
    // Clicks land near the left edge at mid height so that they hit the check indicator.
    QTest::mouseClick(done->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(6, done->Height() / 2));
    QTest::mouseClick(flag->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(6, flag->Height() / 2));
    EXPECT_EQ(query->State(), dsEdit);
    query->Post();
    EXPECT_TRUE(query->FieldByName(u"done")->AsBoolean());
    EXPECT_EQ(query->FieldByName(u"flag")->AsString(), QStringLiteral("Y"));
    query->Edit();
    query->FieldByName(u"flag")->SetAsString(QStringLiteral("?"));
    // A value found in neither list shows as grayed.
    EXPECT_EQ(flag->State(), cbGrayed);
    query->Cancel();
    // Cancel restores the posted Y, so the box shows checked again.
    EXPECT_TRUE(flag->Checked());
}

} // namespace
