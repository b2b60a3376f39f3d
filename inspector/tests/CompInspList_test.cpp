// The component inspector's rows: filtering by mode, expansion, several
// components at once and the host's hooks.
#include "InspectorFixture.h"

#include "inspector/CompInspList.h"

#include "host/gui/ExtCtrlsPanel.h"
#include "host/gui/StdCtrlsButtons.h"

#include <functional>
#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// Host stub handed to the row list. Each hook reads a public field, so a test sets multiSelect,
// filter or compare before SetInstance or AddInstance to change how the next rebuild behaves.
class TStubHost : public ICompInspHost {
public:
    bool MultiSelect() const override { return multiSelect; }
    // With no filter set, keep is left as the list passed it in, so the list's own choice stands.
    void FilterProperty(TCompInspProperty* node, bool& keep) override
    {
        if (filter)
            filter(node, keep);
    }
    // With no compare set, result keeps the list's own ordering value. The HooksFilterAndOrder
    // compare negates it, which reverses that order.
    void CompareProperties(const TCompInspProperty* a, const TCompInspProperty* b, int& result) override
    {
        if (compare)
            compare(a, b, result);
    }
    // Records every count the list reports. Tests check the last entry against RowCount, or the
    // number of entries to count rebuilds.
    void RowCountChanged(int count) override { rowCounts.push_back(count); }

    bool multiSelect = true;
    std::function<void(TCompInspProperty*, bool&)> filter;
    std::function<void(const TCompInspProperty*, const TCompInspProperty*, int&)> compare;
    std::vector<int> rowCounts;
};

// Each test gets a fresh scene and a list rooted at the scene's form. The root is set in the
// constructor, before any instance, so reference rows can look up the form's components.
class CompInspRows : public ::testing::Test {
protected:
    CompInspRows() { rows.SetRoot(scene.form); }
    QStringList RowNames() const
    {
        QStringList names;
        for (int i = 0; i < rows.RowCount(); ++i)
            names.append(rows.Rows(i)->FullName());
        return names;
    }
    // Undoes what RegisterCustomProperty added during a test, so one test's custom rows never show
    // up in the next test.
    void TearDown() override { ClearCustomProperties(); }

    TInspScene scene;
    TStubHost host;
    TCompInspList rows{&host};
};

// In the default mode only properties that have a setter and are not events appear. ReadOnlyValue
// has no setter and OnChange is an event, so both are absent. Rows(-1) and Rows(RowCount) return
// null instead of failing.
TEST_F(CompInspRows, OneComponentShowsItsEditableProperties)
{
    rows.SetInstance(scene.fixture);
    const QStringList names = RowNames();
    EXPECT_TRUE(names.contains(QStringLiteral("Name")));
    EXPECT_TRUE(names.contains(QStringLiteral("Detail")));
    EXPECT_FALSE(names.contains(QStringLiteral("ReadOnlyValue")));
    EXPECT_FALSE(names.contains(QStringLiteral("OnChange")));
    EXPECT_EQ(host.rowCounts.back(), rows.RowCount());
    EXPECT_EQ(rows.Instance(), scene.fixture);
    EXPECT_EQ(rows.Rows(-1), nullptr);
    EXPECT_EQ(rows.Rows(rows.RowCount()), nullptr);
}

// Events mode keeps only method-kind rows. Switching back to properties mode hides OnClick and
// brings back Caption.
TEST_F(CompInspRows, EventsModeListsOnlyEvents)
{
    rows.SetInstance(scene.button);
    rows.SetMode(imEvents);
    ASSERT_GT(rows.RowCount(), 0);
    for (int i = 0; i < rows.RowCount(); ++i)
        EXPECT_EQ(rows.Rows(i)->TypeKind(), tkMethod) << rows.Rows(i)->FullName().toStdString();
    EXPECT_TRUE(RowNames().contains(QStringLiteral("OnClick")));
    rows.SetMode(imProperties);
    EXPECT_FALSE(RowNames().contains(QStringLiteral("OnClick")));
    EXPECT_TRUE(RowNames().contains(QStringLiteral("Caption")));
}

// An expanded node's children are placed directly after it. Font's children come in name order,
// but the set elements keep the set's own order, with fsStrikeOut after fsUnderline.
TEST_F(CompInspRows, ExpandedNodesBringTheirChildrenRightAfterThem)
{
    rows.SetInstance(scene.button);
    const int font = int(RowNames().indexOf(QStringLiteral("Font")));
    ASSERT_GE(font, 0);
    // Before expansion the row after Font is not one of its children, which shows that the later
    // positions come from SetExpanded.
    EXPECT_NE(RowNames().value(font + 1), QStringLiteral("Font.Charset"));

    rows.SetExpanded(QStringLiteral("Font"), true);
    QStringList names = RowNames();
    const QStringList fontChildren{"Font.Charset", "Font.Color", "Font.Height", "Font.Name",
                                   "Font.Pitch",   "Font.Size",  "Font.Style"};
    EXPECT_EQ(names.mid(font + 1, int(fontChildren.size())), fontChildren);

    rows.SetExpanded(QStringLiteral("Font.Style"), true);
    names = RowNames();
    const int style = int(names.indexOf(QStringLiteral("Font.Style")));
    EXPECT_EQ(names.mid(style + 1, 4), QStringList({"Font.Style.fsBold", "Font.Style.fsItalic",
                                                    "Font.Style.fsUnderline", "Font.Style.fsStrikeOut"}));
    // After both calls, Expanded holds the parent path followed by the nested path.
    EXPECT_EQ(rows.Expanded(), QStringList({"Font", "Font.Style"}));

    // Collapsing the parent hides the grandchildren too, but remembers them.
    rows.SetExpanded(QStringLiteral("Font"), false);
    EXPECT_FALSE(RowNames().contains(QStringLiteral("Font.Style.fsBold")));
    EXPECT_TRUE(rows.IsExpanded(QStringLiteral("Font.Style")));
}

// Once a second component is added, Name is hidden. Rows that only one class has also drop out:
// ModalResult exists only on the button and Checked only on the check box. Caption is on both, so
// it stays.
TEST_F(CompInspRows, SeveralComponentsShowTheRowsTheyShare)
{
    rows.SetInstance(scene.button);
    rows.AddInstance(scene.checkBox);
    ASSERT_EQ(rows.InstanceCount(), 2);
    QStringList names = RowNames();
    EXPECT_FALSE(names.contains(QStringLiteral("Name")));
    EXPECT_TRUE(names.contains(QStringLiteral("Caption")));
    EXPECT_FALSE(names.contains(QStringLiteral("ModalResult")));
    EXPECT_FALSE(names.contains(QStringLiteral("Checked")));
    // Adding the same component again changes nothing.
    rows.AddInstance(scene.checkBox);
    EXPECT_EQ(rows.InstanceCount(), 2);

    // Going back to a single component restores its full row set, Name and ModalResult included.
    rows.RemoveInstance(scene.checkBox);
    EXPECT_TRUE(RowNames().contains(QStringLiteral("ModalResult")));
    EXPECT_TRUE(RowNames().contains(QStringLiteral("Name")));
}

// SetInstances drops the null entry and the repeated button, which leaves 2 instances, and reports
// a single row count for the whole call.
TEST_F(CompInspRows, ANewSelectionIsInspectedWithOneRebuild)
{
    host.rowCounts.clear();
    rows.SetInstances({scene.button, scene.checkBox, scene.button, nullptr});
    EXPECT_EQ(rows.InstanceCount(), 2);
    EXPECT_EQ(host.rowCounts.size(), 1u);
    EXPECT_FALSE(RowNames().contains(QStringLiteral("Checked")));
    EXPECT_TRUE(RowNames().contains(QStringLiteral("Caption")));

    // With multi-select off, only the first non-null entry of the new selection is kept.
    host.multiSelect = false;
    rows.SetInstances({scene.checkBox, scene.button});
    EXPECT_EQ(rows.InstanceCount(), 1);
    EXPECT_EQ(rows.Instance(), scene.checkBox);
}

// BorderStyle exists on both the form and the panel, yet it is hidden. The test expects a shared
// name whose type differs between the components to drop out. Color and the expanded Font's nested
// rows remain.
TEST_F(CompInspRows, ASharedNameOfAnotherTypeIsHidden)
{
    rows.SetInstance(scene.form);
    rows.AddInstance(scene.panel);
    const QStringList names = RowNames();
    EXPECT_FALSE(names.contains(QStringLiteral("BorderStyle")));
    EXPECT_TRUE(names.contains(QStringLiteral("Color")));
    rows.SetExpanded(QStringLiteral("Font"), true);
    EXPECT_TRUE(RowNames().contains(QStringLiteral("Font.Name")));
}

// Hint2 is registered on TButton alone and disappears once the check box joins. Shared is
// registered on TButtonControl and stays, so the test expects a registration on that class to
// count for both components.
TEST_F(CompInspRows, CustomRowsNeedTheCustomPropertyOnEveryClass)
{
    auto text = [](TObject*, TProperty*, QString& value) { value = QStringLiteral("x"); };
    RegisterCustomProperty(TButton::StaticClass(), QStringLiteral("Hint2"), TypeInfoString(), false, text, nullptr);
    RegisterCustomProperty(TButtonControl::StaticClass(), QStringLiteral("Shared"), TypeInfoString(), true, text,
                           nullptr);
    rows.SetInstance(scene.button);
    EXPECT_TRUE(RowNames().contains(QStringLiteral("Hint2")));
    EXPECT_TRUE(RowNames().contains(QStringLiteral("Shared")));
    rows.AddInstance(scene.checkBox);
    EXPECT_FALSE(RowNames().contains(QStringLiteral("Hint2")));
    EXPECT_TRUE(RowNames().contains(QStringLiteral("Shared")));
}

// Without multi-select, AddInstance replaces the current component, so the check box's own rows
// such as Checked appear.
TEST_F(CompInspRows, WithoutMultiSelectAddingReplaces)
{
    host.multiSelect = false;
    rows.SetInstance(scene.button);
    rows.AddInstance(scene.checkBox);
    EXPECT_EQ(rows.InstanceCount(), 1);
    EXPECT_EQ(rows.Instance(), scene.checkBox);
    EXPECT_TRUE(RowNames().contains(QStringLiteral("Checked")));

    // Even with multi-select back on, SetInstance resets the selection to exactly one component.
    // Passing null empties the rows and reports 0 to the host.
    host.multiSelect = true;
    rows.AddInstance(scene.button);
    rows.SetInstance(scene.button);
    EXPECT_EQ(rows.InstanceCount(), 1);
    EXPECT_EQ(rows.Instance(), scene.button);
    rows.SetInstance(nullptr);
    EXPECT_EQ(rows.RowCount(), 0);
    EXPECT_EQ(host.rowCounts.back(), 0);
}

// The filter runs after the list's own decision. It can hide a row the list keeps (Tag) and show
// one the list drops (ReadOnlyValue).
TEST_F(CompInspRows, HooksFilterAndOrder)
{
    host.filter = [](TCompInspProperty* node, bool& keep) {
        if (node->Name() == QLatin1String("Tag"))
            keep = false;
        if (node->Name() == QLatin1String("ReadOnlyValue"))
            keep = true;
    };
    // Negating every result reverses the list's ordering. The test expects alpha before Beta under
    // that reversal.
    host.compare = [](const TCompInspProperty*, const TCompInspProperty*, int& result) { result = -result; };
    rows.SetInstance(scene.fixture);
    const QStringList names = RowNames();
    EXPECT_FALSE(names.contains(QStringLiteral("Tag")));
    EXPECT_TRUE(names.contains(QStringLiteral("ReadOnlyValue")));
    EXPECT_LT(names.indexOf(QStringLiteral("alpha")), names.indexOf(QStringLiteral("Beta")));
    // Nested lists are ordered by the same hook, once.
    rows.SetExpanded(QStringLiteral("Detail"), true);
    const int detail = int(RowNames().indexOf(QStringLiteral("Detail")));
    EXPECT_EQ(RowNames().mid(detail + 1, 2), QStringList({"Detail.Label", "Detail.Depth"}));
}

// After the button is freed, the existing rows stay in place but read as empty text, and every
// SetValue throws EPropertyException. Only Rebuild drops them, and it leaves no rows because
// nothing is left to inspect.
TEST_F(CompInspRows, RowsOfAFreedButtonAreEmptyAndRefuseWrites)
{
    rows.SetInstance(scene.button);
    const int count = rows.RowCount();
    ASSERT_GT(count, 0);
    scene.button->Free();
    scene.button = nullptr;
    for (int i = 0; i < count; ++i) {
        TCompInspProperty* row = rows.Rows(i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->GetDisplayValue(), QString()) << row->FullName().toStdString();
        EXPECT_THROW(row->SetValue(QStringLiteral("1")), EPropertyException);
    }
    rows.Rebuild();
    EXPECT_EQ(rows.RowCount(), 0);
}

} // namespace
} // namespace velmora::test
