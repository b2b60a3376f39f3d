// Published properties: the sorted list with kinds, defaults and stored
// flags; typed and Variant access by name for every kind; the errors for
// unknown names, wrong kinds and out-of-range values; the enumeration and
// set conversions of Variants.
#include "host/rtl/Component.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/Handles.h"
#include "host/rtl/RttiAccess.h"
#include "host/rtl/RttiVariant.h"

#include <gtest/gtest.h>

#include <array>

using namespace velmora;

namespace {

// Five names with ordinals 0..4; the out-of-range message below quotes that range.
enum TSampleAlign { saNone, saTop, saBottom, saLeft, saRight };
VELMORA_DECLARE_ENUM(TSampleAlign)
VELMORA_IMPLEMENT_ENUM(TSampleAlign, "saNone", "saTop", "saBottom", "saLeft", "saRight")

enum TSampleAnchor { sakLeft, sakTop, sakRight, sakBottom };
using TSampleAnchors = TSet<TSampleAnchor>;
// Set of TSampleAnchor in which ordinal i is bit i, so {sakLeft, sakTop} has bits 0b11 = 3, the
// Anchors default the list test expects.
VELMORA_DECLARE_ENUM(TSampleAnchor)
VELMORA_IMPLEMENT_ENUM(TSampleAnchor, "sakLeft", "sakTop", "sakRight", "sakBottom")
VELMORA_DECLARE_SET(TSampleAnchors, TSampleAnchor)
VELMORA_IMPLEMENT_SET(TSampleAnchors, TSampleAnchor)

class TRttiSample : public TComponent {
    // Each getter/setter pair below backs one published property, most of them of a different
    // kind, plus a stored predicate, a read-only getter and an indexed pair.
    VELMORA_CLASS(TRttiSample, TComponent)
    explicit TRttiSample(TComponent* owner) : TComponent(owner) {}
    static void Publish();

    int GetWidth() const { return width; }
    void SetWidth(int v) { width = v; }
    TSampleAlign GetAlign() const { return align; }
    void SetAlign(TSampleAlign v) { align = v; }
    TSampleAnchors GetAnchors() const { return anchors; }
    void SetAnchors(TSampleAnchors v) { anchors = v; }
    bool GetVisible() const { return visible; }
    void SetVisible(bool v) { visible = v; }
    QChar GetAccel() const { return accel; }
    void SetAccel(QChar v) { accel = v; }
    int GetColor() const { return color; }
    void SetColor(int v) { color = v; }
    int16_t GetCursor() const { return cursor; }
    void SetCursor(int16_t v) { cursor = v; }
    int64_t GetBig() const { return big; }
    void SetBig(int64_t v) { big = v; }
    double GetRatio() const { return ratio; }
    void SetRatio(double v) { ratio = v; }
    double GetWhen() const { return when; }
    void SetWhen(double v) { when = v; }
    const QString& GetCaption() const { return caption; }
    void SetCaption(const QString& v) { caption = v; }
    QString GetHint() const { return hint; }
    void SetHint(const QString& v) { hint = v; }
    // Decides per instance whether Hint is stored: only when the text is not empty.
    bool IsHintStored() const { return !hint.isEmpty(); }
    Variant GetValue() const { return value; }
    void SetValue(const Variant& v) { value = v; }
    TRttiSample* GetBuddy() const { return buddy; }
    void SetBuddy(TRttiSample* v) { buddy = v; }
    TNotifyEvent GetOnClick() const { return onClick; }
    void SetOnClick(const TNotifyEvent& v) { onClick = v; }
    int GetChildCount() const { return ComponentCount(); }
    // The index comes from the registration: 0 for MarginLeft and 1 for MarginTop.
    int GetMargin(int index) const { return margins[size_t(index)]; }
    void SetMargin(int index, int v) { margins[size_t(index)] = v; }

    int width = 0;
    TSampleAlign align = saNone;
    TSampleAnchors anchors{sakLeft, sakTop};
    bool visible = true;
    QChar accel;
    int color = 0;
    int16_t cursor = 0;
    int64_t big = 0;
    double ratio = 0;
    double when = 0;
    QString caption;
    QString hint;
    Variant value;
    TRttiSample* buddy = nullptr;
    TNotifyEvent onClick;
    std::array<int, 2> margins{};
};
VELMORA_IMPLEMENT_CLASS(TRttiSample)

void TRttiSample::Publish()
{
    using S = TRttiSample;
    // Only properties given Default report HasDefault; the rest, such as Accel, report none.
    RegisterProperty<S>("Width", &S::GetWidth, &S::SetWidth).Default(0);
    RegisterProperty<S>("Align", &S::GetAlign, &S::SetAlign).Default(saNone);
    RegisterProperty<S>("Anchors", &S::GetAnchors, &S::SetAnchors).Default(TSampleAnchors{sakLeft, sakTop}.Bits());
    // The Boolean default is 1, meaning true; the list reports Boolean as tkEnumeration.
    RegisterProperty<S>("Visible", &S::GetVisible, &S::SetVisible).Default(1);
    RegisterProperty<S>("Accel", &S::GetAccel, &S::SetAccel);
    // Type replaces the type deduced from int with TColor. Kind stays tkInteger, but PropType's
    // name becomes TColor and the default is 0xFF.
    RegisterProperty<S>("Color", &S::GetColor, &S::SetColor).Type(TypeInfoTColor()).Default(0xFF);
    // TCursor limits writes to -32768..32767, so writing 40000 is refused before it reaches the
    // int16_t.
    RegisterProperty<S>("Cursor", &S::GetCursor, &S::SetCursor).Type(TypeInfoTCursor()).Default(0);
    RegisterProperty<S>("Big", &S::GetBig, &S::SetBig);
    RegisterProperty<S>("Ratio", &S::GetRatio, &S::SetRatio);
    // Typing the double as TDateTime is what makes GetPropValue return a varDate.
    RegisterProperty<S>("When", &S::GetWhen, &S::SetWhen).Type(TypeInfoTDateTime());
    RegisterProperty<S>("Caption", &S::GetCaption, &S::SetCaption);
    // Whether Hint is stored is decided by calling IsHintStored on each instance, not by a fixed
    // flag.
    RegisterProperty<S>("Hint", &S::GetHint, &S::SetHint).Stored(&S::IsHintStored);
    RegisterProperty<S>("Value", &S::GetValue, &S::SetValue);
    RegisterProperty<S>("Buddy", &S::GetBuddy, &S::SetBuddy);
    RegisterProperty<S>("OnClick", &S::GetOnClick, &S::SetOnClick);
    // Registered with a getter only, so IsWritable is false and writes raise "read-only".
    RegisterProperty<S>("ChildCount", &S::GetChildCount);
    // Both margin names share one accessor pair; the index argument picks the array element.
    RegisterIndexedProperty<S>("MarginLeft", 0, &S::GetMargin, &S::SetMargin).Default(0);
    // Stored(false) makes IsStoredProp false for every instance and gives the list entry a
    // storedConstant of false.
    RegisterIndexedProperty<S>("MarginTop", 1, &S::GetMargin, &S::SetMargin).Stored(false);
}

// A descendant adds a property and redeclares Width with another default.
class TRttiDerived : public TRttiSample {
    // Extra exists only from this class down. Its Width entry replaces the inherited one in this
    // class's list, while TRttiSample keeps its own.
    VELMORA_CLASS(TRttiDerived, TRttiSample)
    explicit TRttiDerived(TComponent* owner) : TRttiSample(owner) {}
    static void Publish();
    int GetExtra() const { return extra; }
    void SetExtra(int v) { extra = v; }
    int extra = 0;
};
VELMORA_IMPLEMENT_CLASS(TRttiDerived)

void TRttiDerived::Publish()
{
    RegisterProperty<TRttiDerived>("Extra", &TRttiDerived::GetExtra, &TRttiDerived::SetExtra);
    // Reuses the ancestor's accessors but with default 100; the derived list then holds one Width
    // with that default.
    RegisterProperty<TRttiDerived>("Width", &TRttiSample::GetWidth, &TRttiSample::SetWidth).Default(100);
}

// One expected row of the derived class's property list, compared field by field.
struct ListedProperty {
    const char* name;
    TTypeKind kind;
    const char* typeName;
    bool hasDefault;
    int64_t defaultValue;
    // Expected result of IsStoredConstant for the entry.
    bool storedConstant;
};

TEST(Rtti, PropListIsSortedByNameWithKindsDefaultsAndStoredFlags)
{
    // Rows are in name order and include Name and Tag, which come from TComponent rather than from
    // these classes. There are 21 rows, with Width only once.
    const std::vector<ListedProperty> expected = {
        {"Accel", tkWChar, "Char", false, 0, true},
        {"Align", tkEnumeration, "TSampleAlign", true, saNone, true},
        {"Anchors", tkSet, "TSampleAnchors", true, 3, true},
        {"Big", tkInt64, "Int64", false, 0, true},
        {"Buddy", tkClass, "TRttiSample", false, 0, true},
        {"Caption", tkUString, "string", false, 0, true},
        {"ChildCount", tkInteger, "Integer", false, 0, true},
        {"Color", tkInteger, "TColor", true, 0xFF, true},
        {"Cursor", tkInteger, "TCursor", true, 0, true},
        {"Extra", tkInteger, "Integer", false, 0, true},
        {"Hint", tkUString, "string", false, 0, true},
        {"MarginLeft", tkInteger, "Integer", true, 0, true},
        {"MarginTop", tkInteger, "Integer", false, 0, false},
        {"Name", tkUString, "string", false, 0, false},
        {"OnClick", tkMethod, "TNotifyEvent", false, 0, true},
        {"Ratio", tkFloat, "Double", false, 0, true},
        {"Tag", tkInteger, "Integer", true, 0, true},
        {"Value", tkVariant, "Variant", false, 0, true},
        {"Visible", tkEnumeration, "Boolean", true, 1, true},
        {"When", tkFloat, "TDateTime", false, 0, true},
        {"Width", tkInteger, "Integer", true, 100, true},
    };
    // Without a kind filter the list merges the class's own properties with inherited ones, sorted
    // by name.
    const auto list = GetPropList(TRttiDerived::StaticClass());
    // Equal sizes also show that the redeclared Width is not listed twice.
    ASSERT_EQ(list.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(list[i]->Name(), QLatin1String(expected[i].name));
        EXPECT_EQ(list[i]->Kind(), expected[i].kind);
        EXPECT_EQ(list[i]->PropType()->Name(), QLatin1String(expected[i].typeName));
        EXPECT_EQ(list[i]->HasDefault(), expected[i].hasDefault);
        if (expected[i].hasDefault) {
            // Defaults are compared as int64_t, so the enumeration, Boolean and set defaults
            // appear as ordinals or bits.
            EXPECT_EQ(list[i]->Default(), expected[i].defaultValue);
        }
        EXPECT_EQ(list[i]->IsStoredConstant(), expected[i].storedConstant);
    }
    // The ancestor keeps its own default for the redeclared property.
    EXPECT_EQ(GetPropInfo(TRttiSample::StaticClass(), u"Width")->Default(), 0);
    // The ancestor cannot see a property a descendant added.
    EXPECT_EQ(GetPropInfo(TRttiSample::StaticClass(), u"Extra"), nullptr);
}

// Classes whose properties are added after their lists were first read.
class TRttiLateBase : public TComponent {
    // No Publish here; Late is registered inside the test, after the child's list has already been
    // read.
    VELMORA_CLASS(TRttiLateBase, TComponent)
    explicit TRttiLateBase(TComponent* owner) : TComponent(owner) {}
    int GetLate() const { return 5; }
};
VELMORA_IMPLEMENT_CLASS(TRttiLateBase)
class TRttiLateChild : public TRttiLateBase {
    VELMORA_CLASS(TRttiLateChild, TRttiLateBase)
    explicit TRttiLateChild(TComponent* owner) : TRttiLateBase(owner) {}
};
VELMORA_IMPLEMENT_CLASS(TRttiLateChild)

TEST(Rtti, PropertiesAddedLaterReachDescendantsAlreadyListed)
{
    // Reads the child's list before registering, so whatever list was built then must grow to take
    // in the later property.
    EXPECT_EQ(GetPropInfo(TRttiLateChild::StaticClass(), u"Late"), nullptr);
    size_t before = GetPropList(TRttiLateChild::StaticClass()).size();
    RegisterProperty<TRttiLateBase>("Late", &TRttiLateBase::GetLate);
    EXPECT_EQ(GetPropList(TRttiLateChild::StaticClass()).size(), before + 1);
    TRttiLateChild child(nullptr);
    // The name is matched without regard to case; the getter always returns 5.
    EXPECT_EQ(GetOrdProp(&child, u"late"), 5);
}

TEST(Rtti, KindFilterAndReadWriteFlags)
{
    // tkMethods keeps event properties only, and OnClick is the sole one here.
    auto events = GetPropList(TRttiSample::StaticClass(), tkMethods);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->Name(), u"OnClick");
    auto nonEvents = GetPropList(TRttiSample::StaticClass(), tkProperties);
    // tkProperties keeps everything except that one event.
    EXPECT_EQ(nonEvents.size(), GetPropList(TRttiSample::StaticClass()).size() - 1);

    const TPropInfo* childCount = GetPropInfo(TRttiSample::StaticClass(), u"childcount");
    ASSERT_NE(childCount, nullptr);
    EXPECT_TRUE(childCount->IsReadable());
    // Having no setter is what makes it read-only.
    EXPECT_FALSE(childCount->IsWritable());
}

TEST(Rtti, NamedTypesAreToldApartByIdentity)
{
    // Named types over the same integer are separate objects, so comparing pointers tells TColor
    // from TModalResult or Integer.
    EXPECT_NE(TypeInfoTColor(), TypeInfoTModalResult());
    EXPECT_NE(TypeInfoTColor(), TypeInfoInteger());
    EXPECT_EQ(GetPropInfo(TRttiSample::StaticClass(), u"Color")->PropType(), TypeInfoTColor());
    EXPECT_EQ(GetPropInfo(TRttiSample::StaticClass(), u"Cursor")->PropType(), TypeInfoTCursor());
    // TShortCut's range tops out at 65535.
    EXPECT_EQ(TypeInfoTShortCut()->MaxValue(), 65535);
    EXPECT_NE(TypeInfoTDateTime(), TypeInfoTDate());
    EXPECT_NE(TypeInfoTDate(), TypeInfoTTime());
    EXPECT_EQ(TypeInfoTTime()->Kind(), tkFloat);
    // A type that does not suit the value kind is refused at registration.
    auto* info = const_cast<TPropInfo*>(GetPropInfo(TRttiSample::StaticClass(), u"Caption"));
    EXPECT_THROW(info->SetType(TypeInfoTColor()), EPropertyError);
}

// owner is declared before sample, so it already exists when sample is constructed with &owner as
// its owner.
class RttiAccess : public ::testing::Test {
protected:
    TRttiSample owner{nullptr};
    TRttiSample* sample = new TRttiSample(&owner);
};

TEST_F(RttiAccess, TypedGettersAndSettersByName)
{
    // Property names match without regard to case.
    SetOrdProp(sample, u"width", 42);
    EXPECT_EQ(sample->width, 42);
    EXPECT_EQ(GetOrdProp(sample, u"Width"), 42);

    // Enumeration names are matched without regard to case on write, and come back in their
    // declared spelling on read.
    SetEnumProp(sample, u"Align", u"SALEFT");
    EXPECT_EQ(sample->align, saLeft);
    EXPECT_EQ(GetEnumProp(sample, u"Align"), u"saLeft");

    // The parser accepts brackets and spaces; passing true to GetSetProp asks for brackets, and
    // the result has no spaces.
    SetSetProp(sample, u"Anchors", u"[sakRight, sakBottom]");
    EXPECT_EQ(sample->anchors, (TSampleAnchors{sakRight, sakBottom}));
    EXPECT_EQ(GetSetProp(sample, u"Anchors", true), u"[sakRight,sakBottom]");

    // Boolean and char properties take plain ordinals through SetOrdProp: 0 is false, and 'Q'
    // becomes the character Q.
    SetOrdProp(sample, u"Visible", 0);
    EXPECT_FALSE(sample->visible);
    SetOrdProp(sample, u"Accel", 'Q');
    EXPECT_EQ(sample->accel, QChar(u'Q'));

    // 1 << 40 does not fit in 32 bits, so it shows that the Int64 path keeps the full value.
    SetInt64Prop(sample, u"Big", int64_t(1) << 40);
    EXPECT_EQ(GetInt64Prop(sample, u"Big"), int64_t(1) << 40);
    SetFloatProp(sample, u"Ratio", 2.5);
    EXPECT_DOUBLE_EQ(GetFloatProp(sample, u"Ratio"), 2.5);
    // Non-ASCII letters and quote marks pass through the string path unchanged.
    SetStrProp(sample, u"Caption", QStringLiteral("Grüße 'x'"));
    EXPECT_EQ(GetStrProp(sample, u"Caption"), QStringLiteral("Grüße 'x'"));
    SetVariantProp(sample, u"Value", Variant(7));
    EXPECT_EQ(GetVariantProp(sample, u"Value").ToInt(), 7);

    auto* other = new TRttiSample(&owner);
    SetObjectProp(sample, u"Buddy", other);
    EXPECT_EQ(sample->buddy, other);
    EXPECT_EQ(GetObjectProp(sample, u"Buddy"), other);
    // With a class filter the getter returns nullptr when the object is not of that class, even
    // though a Buddy is set.
    EXPECT_EQ(GetObjectProp(sample, u"Buddy", TRttiDerived::StaticClass()), nullptr);

    // Writing MarginTop touches only element 1; MarginLeft still reads 0.
    SetOrdProp(sample, u"MarginTop", 9);
    EXPECT_EQ(sample->margins[1], 9);
    EXPECT_EQ(GetOrdProp(sample, u"MarginTop"), 9);
    EXPECT_EQ(GetOrdProp(sample, u"MarginLeft"), 0);
}

TEST_F(RttiAccess, StoredPredicateFollowsTheInstance)
{
    // A fresh sample has an empty hint, so Hint is not stored until it gets text.
    EXPECT_FALSE(IsStoredProp(sample, u"Hint"));
    sample->hint = QStringLiteral("tip");
    EXPECT_TRUE(IsStoredProp(sample, u"Hint"));
    // MarginTop is never stored, while Width, which has no stored clause, always is.
    EXPECT_FALSE(IsStoredProp(sample, u"MarginTop"));
    EXPECT_TRUE(IsStoredProp(sample, u"Width"));
}

// One failing access: action must throw EPropertyError, and the message must contain messagePart.
struct BadAccess {
    const char* what;
    std::function<void(TRttiSample*)> action;
    const char* messagePart;
};

TEST_F(RttiAccess, BadAccessRaisesClearErrors)
{
    // Each case runs on the same sample, so the checks after the loop show that none of the failed
    // writes changed it.
    const std::vector<BadAccess> cases = {
        {"unknown property", [](TRttiSample* s) { GetOrdProp(s, u"Nope"); }, "Property Nope does not exist"},
        {"unknown enumeration name", [](TRttiSample* s) { SetEnumProp(s, u"Align", u"saMiddle"); },
         "Invalid enumeration value 'saMiddle' for property Align (TSampleAlign)"},
        {"enumeration ordinal out of range", [](TRttiSample* s) { SetOrdProp(s, u"Align", 5); },
         "Value 5 is out of range for property Align (TSampleAlign: 0..4)"},
        {"negative enumeration ordinal", [](TRttiSample* s) { SetOrdProp(s, u"Align", -1); }, "out of range"},
        {"integer subrange", [](TRttiSample* s) { SetOrdProp(s, u"Cursor", 40000); },
         "(TCursor: -32768..32767)"},
        {"set bit outside the element type", [](TRttiSample* s) { SetOrdProp(s, u"Anchors", 1 << 4); },
         "out of range for property Anchors"},
        {"unknown set element", [](TRttiSample* s) { SetSetProp(s, u"Anchors", u"[sakLeft,sakMiddle]"); },
         "Invalid property element: sakMiddle"},
        {"wrong kind", [](TRttiSample* s) { GetStrProp(s, u"Width"); }, "Invalid property type: Width"},
        {"read-only", [](TRttiSample* s) { SetOrdProp(s, u"ChildCount", 1); }, "Property ChildCount is read-only"},
        {"object of the wrong class",
         [](TRttiSample* s) {
             // A plain TComponent is not a TRttiSample, so the class check on Buddy rejects it.
             TComponent foreign(nullptr);
             SetObjectProp(s, u"Buddy", &foreign);
         },
         "property Buddy needs a TRttiSample, not a TComponent"},
        {"Variant text not an enumeration name", [](TRttiSample* s) { SetPropValue(s, u"Align", Variant("x")); },
         "Invalid enumeration value 'x'"},
        {"Variant stale handle", [](TRttiSample* s) { SetPropValue(s, u"Buddy", Variant(kObjectHandleMax)); },
         "Invalid object handle"},
        {"event from a Variant", [](TRttiSample* s) { SetPropValue(s, u"OnClick", Variant("Click")); },
         "Event OnClick cannot be set from a value"},
    };
    // SCOPED_TRACE tags any failure with the case's description.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.action(sample);
            // Reached only when the action did not throw.
            ADD_FAILURE() << "no exception";
        } catch (const EPropertyError& e) {
            // Only EPropertyError is caught; any other exception escapes the loop and fails the
            // test.
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.messagePart))) << e.Message().toStdString();
        }
    }
    // Failed writes left the values alone.
    EXPECT_EQ(sample->align, saNone);
    // Anchors keeps its default after both the out-of-range bit and the unknown element name.
    EXPECT_EQ(sample->anchors, (TSampleAnchors{sakLeft, sakTop}));
    EXPECT_EQ(sample->cursor, 0);
}

TEST_F(RttiAccess, PropertyOfAnotherClassIsRefused)
{
    const TPropInfo* extra = GetPropInfo(TRttiDerived::StaticClass(), u"Extra");
    // Info from TRttiDerived is refused on a plain TRttiSample, and on nullptr too.
    EXPECT_THROW(extra->GetOrdinal(sample), EPropertyError);
    EXPECT_THROW(extra->GetOrdinal(nullptr), EPropertyError);
}

// One Variant write followed by a read-back as text.
struct VariantWrite {
    const char* property;
    Variant value;
    const char* expectedText; // GetPropValue(preferStrings) as text afterwards
};

TEST_F(RttiAccess, PropValueConvertsVariantsByKind)
{
    auto* buddy = new TRttiSample(&owner);
    // Cases run in order on one sample. For example, the array {"sakTop", 3} sets bit 1 by name
    // and bit 3 by number, so it reads back as "sakTop,sakBottom". Variant(5) is 0b101, giving
    // sakLeft and sakRight. Accel keeps only the first character of "xyz".
    const std::vector<VariantWrite> cases = {
        {"Width", Variant("12,6"), "13"},            // first ',' is the decimal point, rounded
        {"Width", Variant(2.5), "2"},                // ties to even
        {"Width", Variant(true), "1"},
        {"Width", Variant::Null(), "0"},
        {"Align", Variant("saBottom"), "saBottom"},
        {"Align", Variant(3), "saLeft"},
        {"Align", Variant(true), "saTop"},
        {"Anchors", Variant::ArrayOf({Variant("sakTop"), Variant(3)}), "sakTop,sakBottom"},
        {"Anchors", Variant(5), "sakLeft,sakRight"},
        {"Anchors", Variant("[sakRight]"), "sakRight"},
        {"Anchors", Variant("sakBottom"), "sakBottom"},
        {"Accel", Variant("xyz"), "x"},
        {"Ratio", Variant(1.25), "1.25"},
        {"Caption", Variant(17), "17"},
        {"Caption", Variant::Null(), ""},
        {"Big", Variant(int64_t(5000000000)), "5000000000"},
        {"Buddy", Variant(ObjectToHandle(buddy)), nullptr},
        {"Buddy", Variant(0), "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " <- " + c.value.DumpText().toStdString());
        // Writes, then reads back with strings preferred, so enumerations and sets come back as
        // names.
        SetPropValue(sample, QString::fromLatin1(c.property), c.value);
        Variant back = GetPropValue(sample, QString::fromLatin1(c.property), true);
        // A null expectedText marks the Buddy-by-handle case, which is compared as a handle
        // instead.
        if (c.expectedText)
            EXPECT_EQ(back.ToString(), QLatin1String(c.expectedText));
        else
            EXPECT_EQ(back.ToInt(), ObjectToHandle(buddy));
    }
    // The last case wrote 0, which clears Buddy.
    EXPECT_EQ(sample->buddy, nullptr);
}

TEST_F(RttiAccess, PropValueGivesTheKindsScriptsExpect)
{
    // Booleans come back as varBoolean, while other enumerations come back as varInteger ordinals.
    sample->visible = true;
    sample->align = saRight;
    // Because When is typed TDateTime, the double comes back as varDate.
    sample->when = 45000.5;
    EXPECT_EQ(GetPropValue(sample, u"Visible").Type(), varBoolean);
    EXPECT_EQ(GetPropValue(sample, u"Align").Type(), varInteger);
    EXPECT_EQ(GetPropValue(sample, u"Align").ToInt(), int(saRight));
    EXPECT_EQ(GetPropValue(sample, u"When").Type(), varDate);
    EXPECT_EQ(GetPropValue(sample, u"Big").Type(), varInt64);
    // Event properties read as Null.
    EXPECT_TRUE(GetPropValue(sample, u"OnClick").IsNull());
    sample->buddy = sample;
    // Objects come back as integer handles, and HandleToObject turns them back into the pointer.
    EXPECT_EQ(HandleToObject(GetPropValue(sample, u"Buddy").ToInt()), sample);
}

TEST(RttiEnums, NamesAndValuesWithoutRegardToCase)
{
    // The null typed pointer only selects the overload that gives the enumeration's type info.
    const TTypeInfo* align = VelmoraTypeInfo(static_cast<TSampleAlign*>(nullptr));
    EXPECT_EQ(GetEnumName(align, 2), u"saBottom");
    // Ordinals outside 0..4 have no name and give an empty QString.
    EXPECT_EQ(GetEnumName(align, 5), QString());
    EXPECT_EQ(GetEnumName(align, -1), QString());
    EXPECT_EQ(GetEnumValue(align, u"SATOP"), 1);
    EXPECT_EQ(GetEnumValue(align, u"saMiddle"), -1);
    // A type that is not an enumeration gives -1; Boolean's info knows "true" as 1.
    EXPECT_EQ(GetEnumValue(TypeInfoInteger(), u"saTop"), -1);
    EXPECT_EQ(GetEnumValue(TypeInfoBoolean(), u"true"), 1);
}

TEST(RttiEnums, VariantConversionsFollowTheScriptRules)
{
    const TTypeInfo* align = VelmoraTypeInfo(static_cast<TSampleAlign*>(nullptr));
    const TTypeInfo* anchors = VelmoraTypeInfo(static_cast<TSampleAnchors*>(nullptr));
    // Case is ignored, and a by-reference Variant is followed to the text it points at.
    Variant text("SALeft");
    EXPECT_EQ(VariantToEnumOrdinal(text, align), saLeft);
    EXPECT_EQ(VariantToEnumOrdinal(Variant::ByRef(&text), align), saLeft);
    // false and Null give ordinal 0; 3.5 rounds to 4.
    EXPECT_EQ(VariantToEnumOrdinal(Variant(false), align), 0);
    EXPECT_EQ(VariantToEnumOrdinal(Variant::Null(), align), 0);
    EXPECT_EQ(VariantToEnumOrdinal(Variant(3.5), align), 4);
    EXPECT_THROW(VariantToEnumOrdinal(Variant("saMiddle"), align), EConvertError);
    // Elements of an array are masked to 0..31 as the bit positions.
    EXPECT_EQ(VariantToSet(Variant::ArrayOf({Variant(33), Variant(1)}), nullptr), 2u);
    // sakRight is ordinal 2, which is bit value 4.
    EXPECT_EQ(VariantToSet(Variant::ArrayOf({Variant("sakRight")}), anchors), 4u);
    EXPECT_EQ(VariantToSet(Variant::ArrayOf(std::vector<Variant>{}), anchors), 0u);
    // A plain integer is taken as the bits themselves: 9 means sakLeft and sakBottom.
    EXPECT_EQ(VariantToSet(Variant(9), anchors), 9u);
    EXPECT_THROW(VariantToSet(Variant::ArrayOf({Variant("bogus")}), anchors), EConvertError);
    // Trailing non-digits make the conversion fail instead of being ignored.
    EXPECT_THROW(VariantToInteger(Variant("12abc")), EConvertError);
}

TEST(RttiEnums, SetTexts)
{
    const TTypeInfo* anchors = VelmoraTypeInfo(static_cast<TSampleAnchors*>(nullptr));
    // true asks for brackets; the empty set is "[]".
    EXPECT_EQ(SetToString(anchors, 0, true), u"[]");
    // 0b1010 sets bits 1 and 3; by default there are no brackets.
    EXPECT_EQ(SetToString(anchors, 0b1010), u"sakTop,sakBottom");
    // Spaces and case are ignored: sakLeft (bit 0) plus sakBottom (bit 3) gives 0b1001.
    EXPECT_EQ(StringToSet(anchors, u" [ sakleft ,SAKBOTTOM ] "), 0b1001u);
    EXPECT_EQ(StringToSet(anchors, u"[]"), 0u);
    // An empty element between commas is refused, as is a type that is not a set.
    EXPECT_THROW(StringToSet(anchors, u"sakLeft,,x"), EPropertyError);
    EXPECT_THROW(StringToSet(TypeInfoInteger(), u"1"), EPropertyError);
}

TEST(RttiMethodTypes, ParameterListsAndSignatureAgreement)
{
    // TNotifyEvent's type info describes a procedure with one by-value Sender of type TObject.
    const TMethodTypeInfo* notify = TNotifyEvent::EventTypeInfo();
    EXPECT_EQ(notify->Name(), u"TNotifyEvent");
    EXPECT_EQ(notify->MethodKind(), mkProcedure);
    ASSERT_EQ(notify->ParamCount(), 1);
    EXPECT_EQ(notify->Param(0).name, u"Sender");
    EXPECT_EQ(notify->Param(0).typeName, u"TObject");
    EXPECT_FALSE(notify->Param(0).IsVar());

    // Four groups give five parameters: "A, B" share const and string, and out counts as var.
    auto params = ParseParamList(u"Sender: TObject; var Key: Word; const A, B: string; out Done: Boolean");
    ASSERT_EQ(params.size(), 5u);
    EXPECT_TRUE(params[1].IsVar());
    EXPECT_EQ(params[1].typeName, u"Word");
    EXPECT_TRUE(params[2].IsConst());
    EXPECT_EQ(params[3].name, u"B");
    EXPECT_EQ(params[3].typeName, u"string");
    EXPECT_TRUE(params[4].IsVar());
    // A parameter with no type, or an empty name, is refused.
    EXPECT_THROW(ParseParamList(u"Sender"), EConvertError);
    EXPECT_THROW(ParseParamList(u", X: Integer"), EConvertError);

    using KeySig = void(TObject*, int&);
    // The text must agree with the count 2 and the mask 0b10, whose bit 1 marks the second C++
    // parameter, the int&, as by reference. A by-value Key or a missing parameter throws.
    const void* id = SignatureId<KeySig>();
    EXPECT_NO_THROW(TMethodTypeInfo("TKey", id, 2, 0b10, "Sender: TObject; var Key: Word"));
    EXPECT_THROW(TMethodTypeInfo("TKey", id, 2, 0b10, "Sender: TObject; Key: Word"), EConvertError);
    EXPECT_THROW(TMethodTypeInfo("TKey", id, 2, 0b10, "Sender: TObject"), EConvertError);
    // Giving a result type makes the method kind mkFunction.
    TMethodTypeInfo query("TQuery", id, 2, 0b10, "Sender: TObject; var Key: Word", "Boolean");
    EXPECT_EQ(query.MethodKind(), mkFunction);
    EXPECT_EQ(query.ResultType(), u"Boolean");
}

} // namespace
