// Registering host classes: published-property import, aliases and
// inheritance with propagation of later definitions, members, constants,
// default instances, class references and the look-ups of the compilers.
#include "RegistryTestSupport.h"

#include "engine/EngineErrors.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// This name is shared by the look-ups below. FindProperty ignores case, so "caption" would find
// the same entry.
const QString kCaption = QStringLiteral("Caption");

// A host routine that does nothing; passing it gives a definition a non-empty link.
void Nothing(TluVirtualMachine&) {}

TEST(RegistryImport, PublishedPropertiesOfTheImportedKindsGetGenericAccessors)
{
    TluClasses classes;
    // Defining a host class imports its published properties and registers each ancestor that is
    // missing, as the checks below show.
    TluClass& entry = classes.DefineClass(TRegWidget::StaticClass());
    EXPECT_EQ(entry.Name, QStringLiteral("TRegWidget"));
    EXPECT_EQ(entry.ClassRef, TRegWidget::StaticClass());
    EXPECT_EQ(entry.AncestorName, QStringLiteral("TComponent"));

    struct Case {
        const char* name;
        TTypeKind kind;
        bool readable, writable;
    };
    // Name and Tag are not declared by TRegWidget, so they come from an ancestor's published list.
    // Serial has a getter only, so it is readable but not writable.
    const std::vector<Case> cases = {
        {"Caption", tkUString, true, true},   {"Count", tkInteger, true, true}, {"Mode", tkEnumeration, true, true},
        {"Modes", tkSet, true, true},         {"Buddy", tkClass, true, true},   {"Ratio", tkFloat, true, true},
        {"Extra", tkVariant, true, true},     {"Letter", tkWChar, true, true},  {"Serial", tkInteger, true, false},
        {"Name", tkUString, true, true},      {"Tag", tkInteger, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Looking up the lower-cased name shows that property search ignores case.
        const TluProperty* property = entry.FindProperty(QString::fromLatin1(c.name).toLower());
        ASSERT_NE(property, nullptr);
        EXPECT_EQ(property->DataType, c.kind);
        EXPECT_TRUE(property->IsImported());
        EXPECT_EQ(bool(property->Getter), c.readable);
        EXPECT_EQ(bool(property->Setter), c.writable);
        // An imported getter carries its own property as data, so one accessor can serve every
        // imported property. An entry that cannot be read keeps a null pointer.
        EXPECT_EQ(property->Getter.Data, c.readable ? property : nullptr);
    }
    // Events (method kind) are never imported automatically.
    EXPECT_EQ(entry.FindProperty(QStringLiteral("OnPing")), nullptr);
    // A class-typed property records the class of its value, here TRegWidget itself.
    EXPECT_EQ(entry.FindProperty(QStringLiteral("Buddy"))->PropertyClass, TRegWidget::StaticClass());
    // The ancestors were registered on the way.
    for (const char* name : {"TComponent", "TPersistent", "TObject"})
        EXPECT_NE(classes.FindClass(QString::fromLatin1(name)), nullptr) << name;
    // The ancestor link and the look-up under the lower-case name reach the same entry.
    EXPECT_EQ(entry.Ancestor, classes.FindClass(QStringLiteral("tcomponent")));
}

TEST(RegistryImport, TheKindSetFiltersImportedProperties)
{
    TluClasses classes;
    // ImportKinds is a bit set over type kinds. With only the integer and method bits set, Count
    // and OnPing are imported, while the string Caption is skipped.
    classes.ImportKinds = TypeKindBit(tkInteger) | TypeKindBit(tkMethod);
    TluClass& entry = classes.DefineClass(TRegWidget::StaticClass());
    EXPECT_NE(entry.FindProperty(QStringLiteral("Count")), nullptr);
    EXPECT_EQ(entry.FindProperty(kCaption), nullptr);
    ASSERT_NE(entry.FindProperty(QStringLiteral("OnPing")), nullptr);
    // Once method-kind properties are admitted, the imported OnPing is flagged as an event.
    EXPECT_TRUE(entry.FindProperty(QStringLiteral("OnPing"))->IsEvent());
}

TEST(RegistryClasses, DefiningAgainReturnsTheSameEntryUnchanged)
{
    TluClasses classes;
    TluClass& first = classes.DefineClass(TRegWidget::StaticClass());
    const int count = classes.Count();
    const int properties = first.Properties.Count();
    // A second definition of the same host class returns the first entry. It adds no class and
    // imports no properties again, and ClassByType with the lower-case name resolves to that entry
    // too.
    EXPECT_EQ(&classes.DefineClass(TRegWidget::StaticClass()), &first);
    EXPECT_EQ(&classes.ClassByType(TRegWidget::StaticClass(), QStringLiteral("tregwidget")), &first);
    EXPECT_EQ(classes.Count(), count);
    EXPECT_EQ(first.Properties.Count(), properties);
}

TEST(RegistryClasses, AnEntryMadeByNameIsCompletedByALaterDefinition)
{
    TluClasses classes;
    // A null class with a name creates an entry that has no host class yet. Its own members
    // survive when the real class is defined later under the same name.
    TluClass& early = classes.DefineClass(nullptr, QStringLiteral("TRegWidget"));
    EXPECT_EQ(early.ClassRef, nullptr);
    early.DefineMethod(QStringLiteral("Own"), 0, 0, nullptr, TluHostLink(&Nothing));
    TluClass& entry = classes.DefineClass(TRegWidget::StaticClass());
    EXPECT_EQ(&entry, &early);
    EXPECT_EQ(entry.ClassRef, TRegWidget::StaticClass());
    EXPECT_NE(entry.FindMethod(QStringLiteral("own")), nullptr);
    EXPECT_NE(entry.FindProperty(kCaption), nullptr);
    // A null class with an empty name has nothing to register under, so it raises a definition
    // error.
    EXPECT_THROW(classes.DefineClass(nullptr, QString()), EluDefinitionError);
}

TEST(RegistryClasses, AnAliasRegistersTheOwnNameAndReceivesLaterDefinitions)
{
    TluClasses classes;
    TluClass& base = classes.DefineClass(TRegWidget::StaticClass());
    base.DefineMethod(QStringLiteral("Before"), 0, 0, nullptr, TluHostLink(&Nothing));
    base.AddConstant(QStringLiteral("Limit"), Variant(10));

    // Registering the class under another name makes a separate entry. Its ancestor is the entry
    // under the class's own name.
    TluClass& alias = classes.DefineClass(TRegWidget::StaticClass(), QStringLiteral("Widget"));
    EXPECT_NE(&alias, &base);
    EXPECT_EQ(alias.ClassRef, TRegWidget::StaticClass());
    EXPECT_EQ(alias.AncestorName, QStringLiteral("TRegWidget"));
    EXPECT_EQ(alias.Ancestor, &base);
    // Defined members are copied; published ones come from the import.
    EXPECT_NE(alias.FindMethod(QStringLiteral("Before")), nullptr);
    // Constants are stored among the properties, so the copied Limit is found with FindProperty.
    EXPECT_NE(alias.FindProperty(QStringLiteral("Limit")), nullptr);
    EXPECT_NE(alias.FindProperty(kCaption), nullptr);

    // Members defined on the base after the alias exists still reach the alias, together with
    // their argument counts.
    base.DefineMethod(QStringLiteral("After"), 1, 0, nullptr, TluHostLink(&Nothing));
    base.DefineProp(QStringLiteral("Later"), tkInteger, TluHostLink(&Nothing), TluHostLink());
    EXPECT_NE(alias.FindMethod(QStringLiteral("After")), nullptr);
    EXPECT_NE(alias.FindProperty(QStringLiteral("Later")), nullptr);
    EXPECT_EQ(alias.FindMethod(QStringLiteral("After"))->ArgCount, 1);

    // An alias of a class never registered before registers the own name too.
    TluClasses fresh;
    // Aliasing a class that was never registered also registers it under its own name, and that
    // entry becomes the alias's ancestor.
    fresh.DefineClass(TRegOther::StaticClass(), QStringLiteral("Other"));
    ASSERT_NE(fresh.FindClass(QStringLiteral("TRegOther")), nullptr);
    EXPECT_EQ(fresh.FindClass(QStringLiteral("Other"))->Ancestor, fresh.FindClass(QStringLiteral("TRegOther")));
}

TEST(RegistryClasses, BaseDefinitionsReachDescendantsUnlessTheyDefineTheirOwn)
{
    TluClasses classes;
    // Defining the descendant registers TRegWidget and TComponent on the way, so the two look-ups
    // below find entries.
    TluClass& button = classes.DefineClass(TRegButton::StaticClass());
    TluClass& widget = *classes.FindClass(QStringLiteral("TRegWidget"));
    TluClass& component = *classes.FindClass(QStringLiteral("TComponent"));
    button.DefineMethod(QStringLiteral("Paint"), 2, 0, nullptr, TluHostLink(&Nothing));

    // These TComponent definitions come after the button's own Paint. They reach both descendants
    // except where a descendant already has a member of that name.
    component.DefineMethod(QStringLiteral("Paint"), 0, 0, nullptr, TluHostLink(&Nothing));
    component.DefineMethod(QStringLiteral("Free"), 0, 0, nullptr, TluHostLink(&Nothing));
    component.DefineProp(QStringLiteral("Handle"), tkInteger, TluHostLink(&Nothing), TluHostLink());

    struct Case {
        TluClass* entry;
        const char* method;
        int argCount; // -1: absent
    };
    // TRegWidget had no Paint of its own, so it takes the zero-argument one from TComponent.
    const std::vector<Case> cases = {
        {&widget, "Paint", 0}, {&widget, "Free", 0}, {&button, "Free", 0},
        // The descendant's own definition stays.
        {&button, "Paint", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1.%2").arg(c.entry->Name, QLatin1String(c.method)).toStdString());
        const TluMethod* method = c.entry->FindMethod(QString::fromLatin1(c.method));
        ASSERT_NE(method, nullptr);
        EXPECT_EQ(method->ArgCount, c.argCount);
    }
    // Properties defined on the base propagate the same way as methods.
    EXPECT_NE(button.FindProperty(QStringLiteral("handle")), nullptr);
    // A definition on the descendant does not travel up.
    button.DefineMethod(QStringLiteral("Click"), 0, 0, nullptr, TluHostLink(&Nothing));
    EXPECT_EQ(widget.FindMethod(QStringLiteral("Click")), nullptr);
}

TEST(RegistryMembers, DefiningAMemberAgainOverwritesTheSameEntry)
{
    TluClasses classes;
    TluClass& entry = classes.DefineClass(TRegOther::StaticClass());
    // The redefinition below discards this mark, and the byref mask goes back to 0.
    TluMethod& first = entry.DefineMethod(QStringLiteral("Go"), 1, 0, nullptr, TluHostLink(&Nothing));
    first.SetVarArgs({0});
    // The name differs only in case, so this updates the existing method in place. Its argument
    // counts and result class are replaced, and the method count stays 1.
    TluMethod& second =
        entry.DefineMethod(QStringLiteral("GO"), 3, 7, TRegOther::StaticClass(), TluHostLink(&Nothing), true, 2);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(entry.Methods.Count(), 1);
    EXPECT_EQ(second.ArgCount, 3);
    EXPECT_EQ(second.DefArgCount, 2);
    EXPECT_EQ(second.ByRefArgMask, 0u);
    EXPECT_EQ(second.ResultClassName, QStringLiteral("TRegOther"));
    // After the redefinition, FindClassMethod finds the method by its lower-case name. The
    // imported Weight is not returned by FindClassProperty.
    EXPECT_EQ(entry.FindClassMethod(QStringLiteral("go")), &second);
    EXPECT_EQ(entry.FindClassProperty(QStringLiteral("Weight")), nullptr);
}

TEST(RegistryMembers, SetVarArgsMarksPositionsAndRebuildsTheMask)
{
    TluClasses classes;
    TluMethod& method = classes.DefineClass(TRegOther::StaticClass())
                            .DefineMethod(QStringLiteral("Swap"), 3, 0, nullptr, TluHostLink(&Nothing));
    // The second call adds positions 1, 2 and 40. ArgDefs still holds only as many entries as the
    // method has arguments, three.
    method.SetVarArgs({0});
    method.SetVarArgs({1, 2, 40});
    EXPECT_EQ(method.ArgDefs.size(), 3u);
    // The mask is built from the last call's positions alone: bits 1 and 2, plus position 40 taken
    // modulo 32, which is bit 8. Position 0 from the earlier call is not in it.
    EXPECT_EQ(method.ByRefArgMask, (1u << 1) | (1u << 2) | (1u << (40 & 31)));
    // Position 0 keeps its earlier modifier; only positions below the definition count count.
    const std::vector<std::pair<int, bool>> cases = {{0, true}, {1, true}, {2, true}, {3, false}, {40, false}, {-1, false}};
    for (const auto& [position, byRef] : cases)
        EXPECT_EQ(method.IsVarArg(position), byRef) << position;
}

TEST(RegistryMembers, AVariantPropertyWithoutAccessorsDefinesNothing)
{
    TluClasses classes;
    TluClass& entry = classes.DefineClass(TRegOther::StaticClass());
    const int before = entry.Properties.Count();
    // A variant property with no getter, no setter and no class returns null and leaves the
    // property list unchanged.
    EXPECT_EQ(entry.DefineProp(QStringLiteral("Ghost"), tkVariant, TluHostLink(), TluHostLink()), nullptr);
    EXPECT_EQ(entry.Properties.Count(), before);
    EXPECT_EQ(entry.FindProperty(QStringLiteral("Ghost")), nullptr);
    // Any accessor or a class makes it real, and other kinds need none.
    EXPECT_NE(entry.DefineProp(QStringLiteral("Typed"), tkVariant, TluHostLink(), TluHostLink(), TRegOther::StaticClass()),
              nullptr);
    EXPECT_NE(entry.DefineProp(QStringLiteral("Number"), tkInteger, TluHostLink(), TluHostLink()), nullptr);
}

TEST(RegistryMembers, ADefinedPropertyReplacesAnImportedOneOfTheSameName)
{
    TluClasses classes;
    TluClass& entry = classes.DefineClass(TRegOther::StaticClass());
    // Weight comes from TRegOther's published list.
    TluProperty* imported = entry.FindProperty(QStringLiteral("Weight"));
    ASSERT_TRUE(imported && imported->IsImported());
    // Redefining under a differently cased name reuses the imported entry and marks it as defined.
    // Its accessors are replaced, so the empty setter link leaves it read-only.
    TluProperty* defined = entry.DefineProp(QStringLiteral("weight"), tkInteger, TluHostLink(&Nothing), TluHostLink());
    EXPECT_EQ(defined, imported);
    EXPECT_FALSE(defined->IsImported());
    EXPECT_FALSE(bool(defined->Setter));
}

TEST(RegistryClassRefs, OwnNamesAreClassHandlesAndAliasesNegativeEntries)
{
    TluClasses classes;
    TluClass& own = classes.DefineClass(TRegWidget::StaticClass());
    TluClass& alias = classes.DefineClass(TRegWidget::StaticClass(), QStringLiteral("Widget"));
    TluClass& bare = classes.DefineClass(nullptr, QStringLiteral("NoClass"));
    // Class references encode the kind of entry. An own-named entry gives a positive value, an
    // alias gives -(index + 1), and an entry without a host class gives 0.
    const int32_t ownRef = classes.ClassReference(own);
    const int32_t aliasRef = classes.ClassReference(alias);
    EXPECT_GT(ownRef, 0);
    EXPECT_EQ(aliasRef, -(alias.Index() + 1));
    EXPECT_EQ(classes.ClassReference(bare), 0);
    EXPECT_EQ(classes.ClassOfReference(ownRef), TRegWidget::StaticClass());
    EXPECT_EQ(classes.ClassOfReference(aliasRef), TRegWidget::StaticClass());
    // Zero, out-of-range negatives, INT32_MIN and the reference pointing at the classless entry
    // all resolve to no class.
    for (int32_t junk : {0, -100000, INT32_MIN, -(bare.Index() + 1)})
        EXPECT_EQ(classes.ClassOfReference(junk), nullptr) << junk;
}

TEST(RegistryLookups, ResolutionByPositionFallsBackToTheNearestItemOfTheName)
{
    TluClasses classes;
    // DefineClass with an existing name returns that entry, so the six calls make five entries: A
    // 0, B 1, Dup 2, C 3, D 4.
    for (const char* name : {"A", "B", "Dup", "C", "Dup", "D"})
        classes.DefineClass(nullptr, QString::fromLatin1(name));
    // Names are unique in the registry: the second "Dup" is the first entry again.
    ASSERT_EQ(classes.Count(), 5);
    struct Case {
        int index;
        const char* name;
        int expected; // -1: not found
    };
    // ResolveClass keeps the entry at the given index when its name matches, ignoring case.
    // Otherwise it searches by name: index 0 with D gives 4, and the out-of-range 99 and -7 still
    // find C and A. An absent name gives -1.
    const std::vector<Case> cases = {
        {1, "b", 1}, {0, "D", 4}, {4, "a", 0}, {99, "C", 3}, {-7, "A", 0}, {2, "Missing", -1}, {INT32_MAX, "D", 4},
    };
    for (const Case& c : cases) {
        const TluClass* entry = classes.ResolveClass(c.index, QString::fromLatin1(c.name));
        EXPECT_EQ(entry ? entry->Index() : -1, c.expected) << c.index << " " << c.name;
    }

    TluClass& entry = *classes.FindClass(QStringLiteral("A"));
    // Y is defined twice, so the methods are X at 0, Y at 1 and X2 at 2.
    for (const char* name : {"X", "Y", "X2", "Y"})
        entry.DefineMethod(QString::fromLatin1(name), 0, 0, nullptr, TluHostLink(&Nothing));
    // A property found below its stored position.
    TluClass& twins = *classes.FindClass(QStringLiteral("B"));
    twins.DefineProp(QStringLiteral("Same"), tkInteger, TluHostLink(&Nothing), TluHostLink());
    twins.DefineProp(QStringLiteral("Middle"), tkInteger, TluHostLink(&Nothing), TluHostLink());
    // Index 0 holds X, not X2, so the method is found by name at position 2. An unknown name gives
    // null whatever the index.
    EXPECT_EQ(TluClasses::ResolveMethod(entry, 0, QStringLiteral("x2")), entry.FindMethod(QStringLiteral("X2")));
    EXPECT_EQ(TluClasses::ResolveMethod(entry, 5, QStringLiteral("Q")), nullptr);
    // Position 1 holds Middle, so the search finds Same at position 0, below the given index.
    EXPECT_EQ(TluClasses::ResolveProperty(twins, 1, QStringLiteral("same")), &twins.Properties.At(0));
}

TEST(RegistryConstants, ConstantsReturnTheirOwnStoredValue)
{
    RegistryFixture f;
    TluClass& base = f.classes().DefineClass(TRegWidget::StaticClass());
    TluClass& button = f.classes().DefineClass(TRegButton::StaticClass());
    TluProperty& limit = base.AddConstant(QStringLiteral("Limit"), Variant(10));
    // The constant was added after TRegButton was defined, so the button received it as a
    // propagated copy.
    TluProperty* copy = button.FindProperty(QStringLiteral("Limit"));
    ASSERT_NE(copy, nullptr);
    // Each constant's getter carries its own property as data, so reading it returns that
    // property's Value.
    EXPECT_EQ(limit.Getter.Data, &limit);
    // The copy's value getter reads the copy, not the entry it came from.
    EXPECT_EQ(copy->Getter.Data, copy);
    copy->Value = Variant(99);
    // AddConstant on a class already copied keeps the descendant's own constant.
    base.AddConstant(QStringLiteral("Limit"), Variant(11));
    EXPECT_EQ(copy->Value.ToInt(), 99);
    EXPECT_EQ(limit.Value.ToInt(), 11);
    // The constant is typed as a variant whatever value it holds.
    EXPECT_EQ(limit.DataType, tkVariant);
}

TEST(RegistryObjects, DefaultInstancesAreNamedRegisteredAndKeptOnce)
{
    // A local internal object that names its default instance through LibraryInstanceName.
    struct Library : TluInternalObject, TluNamedInstance {
        QString InstanceName() const override { return LibraryInstanceName(QStringLiteral("TSysLib")); }
    };
    TluClasses classes;
    TluObjects objects(classes);
    TRegWidget widget;
    Library library;

    // A default instance needs an object; null raises a definition error even when a name is
    // given.
    const QString message = ErrorOf([&] { objects.AddObject(nullptr, QStringLiteral("X")); });
    EXPECT_EQ(message, QStringLiteral("Definition ERROR\r\nInvalid luPascal default instance"));

    // Without a name, the instance is registered under its class name. The call returns the entry
    // the class list holds for that class.
    TluClass& widgetClass = objects.AddObject(&widget);
    EXPECT_EQ(objects.At(0).Name, QStringLiteral("TRegWidget"));
    EXPECT_EQ(&widgetClass, classes.FindClass(QStringLiteral("TRegWidget")));
    objects.AddObject(&library);
    EXPECT_EQ(objects.At(1).Name, QStringLiteral("SysLib"));
    // With an alias, the returned class entry takes the name MainWidget, while the instance itself
    // is named Main.
    TluClass& aliased = objects.AddObject(&widget, QStringLiteral("Main"), QStringLiteral("MainWidget"));
    EXPECT_EQ(aliased.Name, QStringLiteral("MainWidget"));

    TRegOther other;
    // Instance names are unique regardless of case. Adding another object as main returns the
    // existing entry, and the count stays 3.
    EXPECT_EQ(&objects.AddObject(&other, QStringLiteral("main")), &aliased);
    EXPECT_EQ(objects.Count(), 3);
    EXPECT_EQ(objects.IndexOf(QStringLiteral("MAIN")), 2);

    // LibraryInstanceName drops a leading T or t and keeps other names unchanged: TSysLib gives
    // SysLib and tools gives ools.
    const std::vector<std::pair<QString, QString>> names = {
        {QStringLiteral("TSysLib"), QStringLiteral("SysLib")}, {QStringLiteral("tools"), QStringLiteral("ools")},
        {QStringLiteral("Maths"), QStringLiteral("Maths")},
    };
    for (const auto& [className, expected] : names)
        EXPECT_EQ(LibraryInstanceName(className), expected);
}

TEST(RegistryObjects, InstancesAreSearchedFromTheNewestAndTheScriptFirst)
{
    RegistryFixture f;
    TluClassRegistry& registry = f.registry();
    TRegWidget first;
    TRegOther second;
    // Each AddObject appends, so First is instance 1 and Second instance 2 after the internal
    // object at 0.
    registry.Objects().AddObject(&first, QStringLiteral("First"));
    registry.Objects().AddObject(&second, QStringLiteral("Second"));
    registry.Classes().FindClass(QStringLiteral("TRegWidget"))
        ->DefineMethod(QStringLiteral("Shared"), 0, 0, nullptr, TluHostLink(&Nothing));
    TluMethod& newest = registry.Classes().FindClass(QStringLiteral("TRegOther"))
                            ->DefineMethod(QStringLiteral("Shared"), 0, 0, nullptr, TluHostLink(&Nothing));

    int operand = 0;
    // Both classes define Shared. The search runs from the newest instance, so Second's method
    // wins with operand 2.
    EXPECT_EQ(registry.FindInstanceMethod(&f.script, QStringLiteral("shared"), operand), &newest);
    EXPECT_EQ(operand, 2); // the internal object is instance 0
    // Only TRegWidget has Caption, so the search reaches First and reports operand 1.
    EXPECT_NE(registry.FindInstanceProperty(&f.script, QStringLiteral("Caption"), operand), nullptr);
    EXPECT_EQ(operand, 1);
    // When nothing matches, the result is null and the operand is set to -1.
    EXPECT_EQ(registry.FindInstanceMethod(&f.script, QStringLiteral("Nowhere"), operand), nullptr);
    EXPECT_EQ(operand, -1);

    TRegButton own;
    // Script instances are searched before the registry's. Own is script instance 1, encoded as
    // -(1 + 2) = -3.
    registry.ScriptObjects(f.script).AddObject(&own, QStringLiteral("Own"));
    EXPECT_NE(registry.FindInstanceMethod(&f.script, QStringLiteral("Shared"), operand), nullptr);
    EXPECT_EQ(operand, -(1 + 2));
    // DefaultInstance decodes the same operands: -3 gives the script's Own, 1 gives the registry's
    // First, and the unused 7 gives null.
    EXPECT_EQ(registry.DefaultInstance(f.script, operand), &own);
    EXPECT_EQ(registry.DefaultInstance(f.script, 1), &first);
    EXPECT_EQ(registry.DefaultInstance(f.script, 7), nullptr);
}

TEST(RegistryObjects, AFreedInstanceNamesNoObject)
{
    TluClasses classes;
    TluObjects objects(classes);
    auto widget = std::make_unique<TRegWidget>();
    objects.AddObject(widget.get(), QStringLiteral("W"));
    // Instance follows the widget's lifetime: once the widget is destroyed, Get returns null while
    // the class entry stays.
    widget.reset();
    EXPECT_EQ(objects.At(0).Instance.Get(), nullptr);
    EXPECT_NE(objects.At(0).Class, nullptr);
}

} // namespace
} // namespace velmora::test
