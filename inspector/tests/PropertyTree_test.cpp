// The property tree: names, paths and levels, order, children by kind,
// custom properties, dialog editors and nodes whose objects are gone.
#include "InspectorFixture.h"

#include "inspector/PropertyEditor.h"
#include "inspector/PropertyList.h"

#include "host/gui/StdCtrlsButtons.h"
#include "host/gui/UiServiceRecording.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// Every test gets a fresh scene and an empty list, and TearDown empties the custom property
// registry, whose registrations would otherwise change the lists built by later tests.
class PropertyTree : public ::testing::Test {
protected:
    // The root is always the scene's form and is set before the instance; a test that needs
    // another root calls SetRoot and SetInstance directly.
    void Inspect(TObject* instance)
    {
        list.SetRoot(scene.form);
        list.SetInstance(instance);
    }
    // Collects names in the list's own order, so one comparison checks both membership and
    // sorting; nested lists are reached through a node's Properties().
    QStringList Names(const TPropertyList* nodes) const
    {
        QStringList names;
        for (int i = 0; i < nodes->Count(); ++i)
            names.append(nodes->Items(i)->Name());
        return names;
    }
    void TearDown() override { ClearCustomProperties(); }

    // The scene is declared before the list, so the list is destroyed first, while the scene's
    // objects still exist.
    TInspScene scene;
    TPropertyList list;
};

TEST_F(PropertyTree, PathsLevelsAndLookups)
{
    Inspect(scene.button);
    // A path names one node per level, separated by dots: Font is level 0, Style level 1 and
    // fsBold level 2, so the element's owner list also has level 2.
    TProperty* bold = list.FindProperty(u"Font.Style.fsBold");
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(bold->FullName(), QStringLiteral("Font.Style.fsBold"));
    EXPECT_EQ(bold->Level(), 2);
    EXPECT_EQ(bold->NodeKind(), TPropertyNodeKind::SetElement);
    EXPECT_EQ(bold->TypeKind(), tkEnumeration);
    // A set element is treated as an enumeration with the range 0 to 1, meaning absent or present.
    EXPECT_EQ(bold->MinValue(), 0);
    EXPECT_EQ(bold->MaxValue(), 1);
    EXPECT_EQ(bold->Parent()->Name(), QStringLiteral("Style"));
    EXPECT_EQ(bold->Parent()->Parent(), list.FindProperty(u"Font"));
    EXPECT_EQ(bold->OwnerList()->Level(), 2);
    EXPECT_EQ(list.FindProperty(u"Font")->Level(), 0);

    TProperty* style = list.FindProperty(u"Font.Style");
    // The set's range comes from its element ordinals: fsBold to fsStrikeOut are four elements, 0
    // to 3.
    EXPECT_EQ(style->MinValue(), 0);
    EXPECT_EQ(style->MaxValue(), 3);

    // An empty path, an unknown child and a path that goes below a leaf such as Caption all return
    // null rather than throwing.
    EXPECT_EQ(list.FindProperty(u""), nullptr);
    EXPECT_EQ(list.FindProperty(u"Font.Nothing"), nullptr);
    EXPECT_EQ(list.FindProperty(u"Caption.Deeper"), nullptr);
    // Items checks its bounds, so -1 and Count() both give null.
    EXPECT_EQ(list.Items(-1), nullptr);
    EXPECT_EQ(list.Items(list.Count()), nullptr);
    // IndexOfName compares exactly.
    EXPECT_GE(list.IndexOfName(u"Caption"), 0);
    EXPECT_EQ(list.IndexOfName(u"caption"), -1);
}

TEST_F(PropertyTree, NamesSortOrdinallyWithCase)
{
    Inspect(scene.fixture);
    const QStringList names = Names(&list);
    // The sort compares UTF-16 code units, so 'B' (0x42) and 'W' (0x57) come before 'a' (0x61).
    EXPECT_LT(names.indexOf(QStringLiteral("Beta")), names.indexOf(QStringLiteral("alpha")));
    EXPECT_LT(names.indexOf(QStringLiteral("WindowMenu")), names.indexOf(QStringLiteral("alpha")));
    // Sorting a copy with QString's operator< and getting the same list shows that the list is
    // already in that order.
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);
    // Children follow the same rule; set elements keep ordinal order.
    EXPECT_EQ(Names(list.FindProperty(u"StyleValue")->Properties()),
              QStringList({"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}));
}

TEST_F(PropertyTree, ChildrenByKind)
{
    Inspect(scene.fixture);
    // A variant property has exactly one child, the node that shows its type.
    EXPECT_EQ(Names(list.FindProperty(u"VariantValue")->Properties()), QStringList({"Type"}));
    EXPECT_EQ(list.FindProperty(u"VariantValue.Type")->NodeKind(), TPropertyNodeKind::VariantType);
    // Children of an object property are its published properties, sorted like the top level and
    // read from the object the property holds.
    EXPECT_EQ(Names(list.FindProperty(u"Detail")->Properties()), QStringList({"Depth", "Label"}));
    EXPECT_EQ(list.FindProperty(u"Detail.Depth")->GetValue(), QStringLiteral("3"));
    // Component references get no children, whatever they hold.
    scene.fixture->partner = scene.panel;
    list.SetInstance(nullptr);
    Inspect(scene.fixture);
    EXPECT_EQ(list.FindProperty(u"Partner")->Properties()->Count(), 0);
    // Leaf properties have an empty child list, not a null one.
    EXPECT_EQ(list.FindProperty(u"IntegerValue")->Properties()->Count(), 0);
}

TEST_F(PropertyTree, ObjectChildrenFollowTheHeldObject)
{
    Inspect(scene.fixture);
    TProperty* label = list.FindProperty(u"Detail.Label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetValue(), QStringLiteral("detail"));

    // The fixture now holds another object: the old node reads nothing and
    // the child list re-reads the object held now.
    scene.fixture->detail = std::make_unique<TInspDetail>();
    scene.fixture->detail->label = QStringLiteral("fresh");
    // The Label node fetched before the swap is tied to the replaced object.
    EXPECT_EQ(label->GetValue(), QString());
    EXPECT_THROW(label->SetValue(QStringLiteral("x")), EPropertyException);
    EXPECT_EQ(list.FindProperty(u"Detail.Label")->GetValue(), QStringLiteral("fresh"));
    EXPECT_EQ(list.FindProperty(u"Detail")->Properties()->Instance(), scene.fixture->detail.get());

    Inspect(scene.image);
    // Any class-typed property's child list points at the object its getter returns now.
    EXPECT_EQ(list.FindProperty(u"Picture")->Properties()->Instance(), scene.image->Picture());
}

TEST_F(PropertyTree, TypeInformationByIdentity)
{
    Inspect(scene.form);
    // The test compares the type information objects themselves, not just their kinds.
    EXPECT_EQ(list.FindProperty(u"Color")->TypeInfo(), TypeInfoTColor());
    EXPECT_EQ(list.FindProperty(u"Font.Name")->TypeInfo(), TypeInfoTFontName());
    EXPECT_EQ(list.FindProperty(u"Font.Charset")->TypeInfo(), TypeInfoTFontCharset());
    EXPECT_EQ(list.FindProperty(u"Font")->TypeKind(), tkClass);
    Inspect(scene.fixture);
    EXPECT_EQ(list.FindProperty(u"Int64Value")->TypeKind(), tkInt64);
    // Wide characters report tkWChar and single-byte characters report tkChar.
    EXPECT_EQ(list.FindProperty(u"CharValue")->TypeKind(), tkWChar);
    EXPECT_EQ(list.FindProperty(u"AnsiCharValue")->TypeKind(), tkChar);
    // A byte property's range is its type's range, 0 to 255.
    EXPECT_EQ(list.FindProperty(u"ByteValue")->MaxValue(), 255);
}

TEST_F(PropertyTree, TypedAccessIgnoresOtherKinds)
{
    Inspect(scene.fixture);
    TProperty* text = list.FindProperty(u"StringValue");
    TProperty* number = list.FindProperty(u"IntegerValue");
    // Typed setters act only when the property's kind matches; getters of another kind return 0,
    // an empty string or null.
    text->SetAsString(QStringLiteral("kept"));
    number->SetAsInteger(9);
    EXPECT_EQ(text->AsInteger(), 0);
    EXPECT_EQ(number->AsString(), QString());
    EXPECT_EQ(number->AsFloat(), 0);
    EXPECT_EQ(number->AsObject(), nullptr);
    // These three writes do not match their properties' kinds, so the values stay "kept" and 9, as
    // the next checks show.
    text->SetAsInteger(5);
    number->SetAsString(QStringLiteral("5"));
    number->SetAsFloat(5.5);
    EXPECT_EQ(scene.fixture->stringValue, QStringLiteral("kept"));
    EXPECT_EQ(scene.fixture->integerValue, 9);
    Inspect(scene.checkBox);
    list.FindProperty(u"Checked")->SetAsBoolean(true);
    EXPECT_TRUE(scene.checkBox->Checked());
    EXPECT_TRUE(list.FindProperty(u"Checked")->AsBoolean());
}

// ---- custom properties ----

QString g_customText;

// Registers a string property "visible" on TCustomForm. Its getter and setter go through
// g_customText because the lambdas capture nothing. The descendants flag decides whether
// subclasses get it too.
void RegisterVisibleText(bool descendants)
{
    RegisterCustomProperty(
        TCustomForm::StaticClass(), QStringLiteral("visible"), TypeInfoString(), descendants,
        [](TObject*, TProperty*, QString& value) { value = g_customText; },
        [](TObject*, TProperty*, const QString& value) { g_customText = value; });
}

TEST_F(PropertyTree, CustomPropertyForDescendantsReplacesThePublishedOne)
{
    RegisterVisibleText(true);
    g_customText = QStringLiteral("computed");
    Inspect(scene.form);
    // The custom name differs from the published "Visible" only in case and takes its place; the
    // node keeps the spelling that was registered.
    EXPECT_EQ(list.IndexOfName(u"Visible"), -1);
    TProperty* custom = list.Items(list.IndexOfName(u"visible"));
    ASSERT_NE(custom, nullptr);
    EXPECT_TRUE(custom->IsCustom());
    EXPECT_EQ(custom->Level(), 0);
    EXPECT_EQ(custom->GetValue(), QStringLiteral("computed"));
    custom->SetValue(QStringLiteral("typed"));
    EXPECT_EQ(g_customText, QStringLiteral("typed"));
    // The lookup ignores case and finds the registration through TForm's ancestor class.
    EXPECT_TRUE(IsCustomProperty(TForm::StaticClass(), u"VISIBLE"));
    // Nested lists never use custom properties.
    EXPECT_EQ(list.FindProperty(u"Font")->Properties()->IndexOfName(u"visible"), -1);
}

TEST_F(PropertyTree, CustomPropertyWithoutDescendantsStaysOnItsClass)
{
    RegisterVisibleText(false);
    Inspect(scene.form);
    // Without descendants, the form keeps the published Visible, and the registration answers only
    // for TCustomForm itself.
    EXPECT_GE(list.IndexOfName(u"Visible"), 0);
    EXPECT_EQ(list.IndexOfName(u"visible"), -1);
    EXPECT_FALSE(IsCustomProperty(TForm::StaticClass(), u"visible"));
    EXPECT_TRUE(IsCustomProperty(TCustomForm::StaticClass(), u"visible"));
}

TEST_F(PropertyTree, CustomPropertiesAddedByNameDuplicatesIgnored)
{
    // The first registration of a name wins. "COMPUTED" differs only in case and is dropped, so
    // exactly one of the two appears.
    RegisterCustomProperty(TInspFixture::StaticClass(), QStringLiteral("Computed"), TypeInfoInteger(), false,
                           [](TObject*, TProperty*, QString& value) { value = QStringLiteral("41"); }, nullptr);
    RegisterCustomProperty(TInspFixture::StaticClass(), QStringLiteral("COMPUTED"), TypeInfoString(), false,
                           [](TObject*, TProperty*, QString& value) { value = QStringLiteral("other"); }, nullptr);
    // Mode has the font-style set type, so its text "[fsBold]" reads as an integer with bit 0 set:
    // fsBold is ordinal 0, and 1 << 0 = 1.
    RegisterCustomProperty(TInspFixture::StaticClass(), QStringLiteral("Mode"), VelmoraTypeInfo((TFontStyles*)nullptr),
                           false, [](TObject*, TProperty*, QString& value) { value = QStringLiteral("[fsBold]"); },
                           nullptr);
    Inspect(scene.fixture);
    TProperty* computed = list.Items(list.IndexOfName(u"Computed"));
    ASSERT_NE(computed, nullptr);
    EXPECT_EQ(computed->GetValue(), QStringLiteral("41"));
    EXPECT_EQ(computed->AsInteger(), 41);
    EXPECT_EQ(list.Items(list.IndexOfName(u"Mode"))->AsInteger(), 1);
    QStringList names = Names(&list);
    EXPECT_EQ(names.count(QStringLiteral("Computed")) + names.count(QStringLiteral("COMPUTED")), 1);
    // Custom nodes are sorted together with published ones: 'C' comes before 'D'.
    EXPECT_LT(names.indexOf(QStringLiteral("Computed")), names.indexOf(QStringLiteral("DateTimeValue")));

    ClearCustomProperties();
    // The registry lookup fails once the registry is cleared.
    EXPECT_FALSE(IsCustomProperty(TInspFixture::StaticClass(), u"Computed"));
    // Nodes made before the registry was cleared still work.
    EXPECT_EQ(computed->GetValue(), QStringLiteral("41"));
}

// ---- dialog editors ----

TEST_F(PropertyTree, FontAndColorEditorsGoThroughTheUiService)
{
    // The recording scope logs each dialog request and answers it from the queued fontAnswers and
    // colorAnswers; with nothing queued the dialog counts as cancelled, so Execute returns false.
    TRecordingUiScope ui;
    Inspect(scene.button);
    // The editor is made through its class reference with the Font node, owned by the unique_ptr,
    // and cast to reach Execute.
    std::unique_ptr<TObject> fontEditor(TFontPropertyEditor::StaticClass()->Create(list.FindProperty(u"Font")));
    auto* editor = dynamic_cast<TPropertyEditor*>(fontEditor.get());
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->Execute());
    ui->fontAnswers.push_back(QStringLiteral("Liberation Serif"));
    EXPECT_TRUE(editor->Execute());
    EXPECT_EQ(scene.button->Font()->Name(), QStringLiteral("Liberation Serif"));
    // Both runs asked for a font dialog, the unanswered one included.
    EXPECT_EQ(ui->Count(QStringLiteral("font")), 2);

    Inspect(scene.panel);
    TColorPropertyEditor colorEditor(list.FindProperty(u"Color"));
    ui->colorAnswers.push_back(clRed);
    EXPECT_TRUE(colorEditor.Execute());
    EXPECT_EQ(scene.panel->Color(), clRed);
    // The dialog was given the color from before the change, as text.
    EXPECT_EQ(ui->Last(QStringLiteral("color"))->text, QStringLiteral("clBtnFace"));
    // A nullopt answer cancels the dialog: Execute returns false and the color stays clRed.
    ui->colorAnswers.push_back(std::nullopt);
    EXPECT_FALSE(colorEditor.Execute());
    EXPECT_EQ(scene.panel->Color(), clRed);
}

// ---- objects that are gone ----

TEST_F(PropertyTree, NodesOfAFreedButtonReadEmptyAndRefuseWrites)
{
    Inspect(scene.button);
    scene.button->SetCaption(QStringLiteral("Press"));
    TProperty* caption = list.FindProperty(u"Caption");
    TProperty* bold = list.FindProperty(u"Font.Style.fsBold");
    TProperty* onClick = list.FindProperty(u"OnClick");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->GetValue(), QStringLiteral("Press"));

    // Freeing the button clears the list's instance; nodes obtained earlier stay valid as objects.
    scene.button->Free();
    scene.button = nullptr;
    EXPECT_EQ(list.Instance(), nullptr);
    // A plain value, a set element and an event node all read as empty or 0 and throw on any
    // write.
    for (TProperty* node : {caption, bold, onClick}) {
        EXPECT_EQ(node->GetValue(), QString());
        EXPECT_EQ(node->GetDisplayValue(), QString());
        EXPECT_EQ(node->AsInteger(), 0);
        EXPECT_THROW(node->SetValue(QStringLiteral("True")), EPropertyException);
    }
    EXPECT_EQ(list.FindProperty(u"Font")->GetDisplayValue(), QString());
    // Rebuilding with nothing to inspect empties the list.
    list.Update();
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(PropertyTree, NodesWhoseRootIsFreedNameNoMethods)
{
    // The orphan has no owner, so the test clears the instance and then frees it itself.
    TInspFixture* orphan = new TInspFixture(nullptr);
    {
        auto* root = new TInspForm(nullptr);
        list.SetRoot(root);
        list.SetInstance(orphan);
        // The event's value is a method name.
        list.FindProperty(u"OnChange")->SetValue(QStringLiteral("Button1Click"));
        EXPECT_EQ(list.FindProperty(u"OnChange")->GetValue(), QStringLiteral("Button1Click"));
        // Only the root is freed; the list still inspects the orphan.
        root->Free();
    }
    TProperty* onChange = list.FindProperty(u"OnChange");
    // Without a root, the event reads as empty, yet a write does not throw, unlike the nodes of a
    // freed instance.
    EXPECT_EQ(onChange->GetValue(), QString());
    EXPECT_NO_THROW(onChange->SetValue(QStringLiteral("Button1Click")));
    // The component reference reads as empty once its root is gone.
    EXPECT_EQ(list.FindProperty(u"Partner")->GetValue(), QString());
    list.SetInstance(nullptr);
    orphan->Free();
}

} // namespace
} // namespace velmora::test
