// The Qt item model over a property tree, checked by Qt's model tester.
#include "InspectorFixture.h"

#include "inspector/PropertyItemModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// list is declared before model, so it exists when the model is built on its address. Because
// members are destroyed in reverse order, the list also outlives the model.
class PropertyItemModel : public ::testing::Test {
protected:
    PropertyItemModel()
    {
        list.SetRoot(scene.form);
        list.SetInstance(scene.fixture);
    }
    // Resolves a dotted path in the list and converts the node to a model index. Column 0 holds
    // the name and column 1 the value, as the fsItalic checks show.
    QModelIndex Find(const QString& path, int column)
    {
        return model.IndexOf(list.FindProperty(path), column);
    }

    TInspScene scene;
    TPropertyList list;
    TPropertyItemModel model{&list};
};

// The tester checks the model's consistency for as long as it lives. StyleValue gets one child row
// per set element, 4 in all, with fsItalic at row 1. The index's parent leads back to the set's
// own row.
TEST_F(PropertyItemModel, PassesTheModelTesterAndMirrorsTheTree)
{
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), list.Count());
    EXPECT_EQ(model.columnCount(), 2);
    const QModelIndex style = Find(QStringLiteral("StyleValue"), 0);
    ASSERT_TRUE(style.isValid());
    EXPECT_EQ(model.rowCount(style), 4);
    const QModelIndex italic = model.index(1, 1, style);
    EXPECT_EQ(model.Node(italic)->FullName(), QStringLiteral("StyleValue.fsItalic"));
    EXPECT_EQ(model.parent(italic), style);
    EXPECT_EQ(model.data(model.index(1, 0, style)).toString(), QStringLiteral("fsItalic"));
    EXPECT_EQ(model.data(italic).toString(), QStringLiteral("False"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Value"));

    // Rebuilding the list behind a reset keeps the tester content.
    model.Reset();
    list.SetInstance(scene.button);
    model.Reset();
    EXPECT_EQ(model.rowCount(), list.Count());
}

// Writing a set element goes through to the fixture's field. It also reports dataChanged for the
// parent set's value cell, whose text then becomes [fsBold].
TEST_F(PropertyItemModel, EditingGoesThroughSetValue)
{
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const QModelIndex bold = Find(QStringLiteral("StyleValue.fsBold"), 1);
    ASSERT_TRUE(model.flags(bold) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.setData(bold, QStringLiteral("True")));
    EXPECT_EQ(scene.fixture->styleValue, TFontStyles({fsBold}));
    // The set's own row changed too.
    const QModelIndex set = Find(QStringLiteral("StyleValue"), 1);
    bool setReported = false;
    for (const QList<QVariant>& signal : changed)
        setReported = setReported || signal.at(0).value<QModelIndex>() == set;
    EXPECT_TRUE(setReported);
    EXPECT_EQ(model.data(set).toString(), QStringLiteral("[fsBold]"));

    const QModelIndex number = Find(QStringLiteral("IntegerValue"), 1);
    // Rejected text makes setData return false and keeps the exception's message in LastError. The
    // field stays at 0.
    EXPECT_FALSE(model.setData(number, QStringLiteral("abc")));
    EXPECT_EQ(model.LastError(), QStringLiteral("Invalid property value. 'abc' is not a valid integer value"));
    EXPECT_EQ(scene.fixture->integerValue, 0);
    // The name column, column 0, is not writable even with valid text.
    EXPECT_FALSE(model.setData(Find(QStringLiteral("IntegerValue"), 0), QStringLiteral("1")));

    // Read-only rows and objects that are not components cannot be edited.
    EXPECT_FALSE(model.flags(Find(QStringLiteral("ReadOnlyValue"), 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(Find(QStringLiteral("Detail"), 1)) & Qt::ItemIsEditable);
    // Partner is a component reference, so its value cell accepts a typed component name.
    EXPECT_TRUE(model.flags(Find(QStringLiteral("Partner"), 1)) & Qt::ItemIsEditable);
}

} // namespace
} // namespace velmora::test
