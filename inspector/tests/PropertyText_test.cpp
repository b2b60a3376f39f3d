// Property values as text: round trips per conversion family, value lists,
// display texts and rejected input, on real controls and the fixture.
#include "InspectorFixture.h"

#include "inspector/PropertyList.h"

#include "host/gui/Application.h"
#include "host/gui/StdCtrlsButtons.h"
#include "host/rtl/DateFormat.h"
#include "host/rtl/StringList.h"

#include <QSet>
#include <gtest/gtest.h>

namespace velmora::test {
namespace {

class PropertyText : public ::testing::Test {
protected:
    // The node at the path of the target's top-level list.
    TProperty* Node(TInspTarget target, const QString& path)
    {
        // Every helper resets the root and the instance before looking up, which lets one test mix
        // targets freely.
        list.SetRoot(scene.form);
        list.SetInstance(TargetOf(scene, target));
        TProperty* node = list.FindProperty(path);
        EXPECT_NE(node, nullptr) << path.toStdString();
        return node;
    }
    QStringList Values(TInspTarget target, const QString& path)
    {
        TStringList values;
        // The list is pre-filled with "left over". If GetValues did not clear it first, that entry
        // would show up as the first value.
        values.Add(QStringLiteral("left over"));
        Node(target, path)->GetValues(values);
        QStringList result;
        for (int i = 0; i < values.Count(); ++i)
            result.append(values.Strings(i));
        return result;
    }
    // The text of every node of the target, nested ones included.
    QStringList Snapshot(TInspTarget target)
    {
        QStringList texts;
        list.SetRoot(scene.form);
        list.SetInstance(TargetOf(scene, target));
        std::function<void(TPropertyList*)> walk = [&](TPropertyList* nodes) {
            for (int i = 0; i < nodes->Count(); ++i) {
                TProperty* node = nodes->Items(i);
                texts.append(node->FullName() + u'=' + node->GetValue());
                walk(node->Properties());
            }
        };
        walk(&list);
        return texts;
    }

    TInspScene scene;
    TPropertyList list;
};

// One row of a round-trip table: the target, a dotted path, the text written and the text expected
// on reading it back.
struct RoundTripCase {
    TInspTarget target;
    const char* path;
    const char* input;
    const char* expected;
};

class PropertyRoundTrip : public PropertyText, public ::testing::WithParamInterface<RoundTripCase> {};

// The expected text differs from the input wherever the property normalises it, such as letter
// case, a number that has a name, or extra characters.
TEST_P(PropertyRoundTrip, TextWrittenReadsBack)
{
    const RoundTripCase& c = GetParam();
    TProperty* node = Node(c.target, QString::fromUtf8(c.path));
    ASSERT_NE(node, nullptr);
    node->SetValue(QString::fromUtf8(c.input));
    EXPECT_EQ(node->GetValue(), QString::fromUtf8(c.expected)) << c.path << " <- " << c.input;
}

using T = TInspTarget;
// Empty text and [] both give the empty set, and a bare element name without brackets is accepted.
// Element names match regardless of case and read back in their declared spelling.
INSTANTIATE_TEST_SUITE_P(Sets, PropertyRoundTrip, ::testing::Values(
    RoundTripCase{T::Button, "Font.Style", "[fsBold,fsItalic]", "[fsBold,fsItalic]"},
    RoundTripCase{T::Button, "Font.Style", "[]", "[]"},
    RoundTripCase{T::Button, "Font.Style", "", "[]"},
    RoundTripCase{T::Button, "Font.Style", "fsItalic", "[fsItalic]"},
    // Pieces are trimmed: the blank after the comma no longer loses fsItalic.
    RoundTripCase{T::Fixture, "StyleValue", "[fsBold, fsItalic]", "[fsBold,fsItalic]"},
    RoundTripCase{T::Fixture, "StyleValue", "[FSUNDERLINE]", "[fsUnderline]"}));

// A number that has a name reads back as that name: 255 gives clRed, -21 crHandPoint, 1 mrOk, 10
// mrYesToAll and 0 ANSI_CHARSET. Numbers without a name stay numeric (cursor 5, ModalResult 11,
// charset 3), and an unnamed colour shows as $ followed by 8 hex digits. An empty shortcut reads
// back as (None).
INSTANTIATE_TEST_SUITE_P(NamedIntegers, PropertyRoundTrip, ::testing::Values(
    RoundTripCase{T::Form, "Color", "clRed", "clRed"},
    RoundTripCase{T::Form, "Color", "255", "clRed"},
    RoundTripCase{T::Form, "Color", "$00102030", "$00102030"},
    RoundTripCase{T::Form, "Color", "clBtnFace", "clBtnFace"},
    RoundTripCase{T::Button, "Cursor", "crHandPoint", "crHandPoint"},
    RoundTripCase{T::Button, "Cursor", "-21", "crHandPoint"},
    RoundTripCase{T::Button, "Cursor", "5", "5"},
    RoundTripCase{T::MenuItem, "ShortCut", "Ctrl+S", "Ctrl+S"},
    RoundTripCase{T::MenuItem, "ShortCut", "Shift+Ctrl+F9", "Shift+Ctrl+F9"},
    RoundTripCase{T::MenuItem, "ShortCut", "", "(None)"},
    RoundTripCase{T::MenuItem, "ShortCut", "(None)", "(None)"},
    RoundTripCase{T::Button, "ModalResult", "mrOk", "mrOk"},
    RoundTripCase{T::Button, "ModalResult", "1", "mrOk"},
    RoundTripCase{T::Button, "ModalResult", "10", "mrYesToAll"},
    RoundTripCase{T::Button, "ModalResult", "11", "11"},
    RoundTripCase{T::Form, "Font.Charset", "DEFAULT_CHARSET", "DEFAULT_CHARSET"},
    RoundTripCase{T::Form, "Font.Charset", "0", "ANSI_CHARSET"},
    RoundTripCase{T::Form, "Font.Charset", "3", "3"}));

// $ marks hexadecimal, so $10 reads back as 16. CharValue keeps only the first character of longer
// text. Enum names match regardless of case. Int64 keeps exact values, including 9007199254740993
// = 2^53 + 1, which a double cannot hold, and the lowest 64-bit value. StringValue keeps its
// surrounding blanks.
INSTANTIATE_TEST_SUITE_P(Plain, PropertyRoundTrip, ::testing::Values(
    RoundTripCase{T::Fixture, "IntegerValue", "-42", "-42"},
    RoundTripCase{T::Fixture, "IntegerValue", "$10", "16"},
    RoundTripCase{T::Fixture, "ByteValue", "255", "255"},
    RoundTripCase{T::Fixture, "Int64Value", "9007199254740993", "9007199254740993"},
    RoundTripCase{T::Fixture, "Int64Value", "-9223372036854775808", "-9223372036854775808"},
    RoundTripCase{T::Fixture, "CharValue", "Q", "Q"},
    RoundTripCase{T::Fixture, "CharValue", "xyz", "x"},
    RoundTripCase{T::Fixture, "CharValue", "", ""},
    RoundTripCase{T::Fixture, "AnsiCharValue", "z", "z"},
    RoundTripCase{T::Fixture, "AlignValue", "alClient", "alClient"},
    RoundTripCase{T::Fixture, "AlignValue", "ALTOP", "alTop"},
    RoundTripCase{T::Button, "Align", "alClient", "alClient"},
    RoundTripCase{T::CheckBox, "Checked", "True", "True"},
    RoundTripCase{T::Fixture, "DoubleValue", "1.5", "1.5"},
    RoundTripCase{T::Fixture, "DoubleValue", "-2.5E-10", "-2.5E-10"},
    RoundTripCase{T::Fixture, "SingleValue", "0.1", "0.1"},
    RoundTripCase{T::Fixture, "DateTimeValue", "1/2/2024 3:04:05 PM", "1/2/2024 3:04:05 PM"},
    RoundTripCase{T::Fixture, "DateTimeValue", "", ""},
    RoundTripCase{T::Fixture, "DateValue", "12/31/1999", "12/31/1999"},
    RoundTripCase{T::Fixture, "TimeValue", "6:30:15 AM", "6:30:15 AM"},
    RoundTripCase{T::Fixture, "StringValue", " any text ", " any text "},
    RoundTripCase{T::Fixture, "VariantValue", "abc", "abc"},
    RoundTripCase{T::Fixture, "Detail.Depth", "5", "5"},
    RoundTripCase{T::Fixture, "Detail.Label", "deep", "deep"},
    RoundTripCase{T::Form, "Font.Name", "DejaVu Sans", "DejaVu Sans"},
    RoundTripCase{T::Button, "Name", "OkButton", "OkButton"}));

// Component names match regardless of case and read back in the component's own spelling. An
// unknown name or empty text leaves the reference empty.
INSTANTIATE_TEST_SUITE_P(References, PropertyRoundTrip, ::testing::Values(
    RoundTripCase{T::Fixture, "Partner", "Button1", "Button1"},
    RoundTripCase{T::Fixture, "Partner", "button1", "Button1"},
    RoundTripCase{T::Fixture, "Partner", "Nobody", ""},
    RoundTripCase{T::Fixture, "Partner", "", ""},
    RoundTripCase{T::Fixture, "WindowMenu", "MenuItem1", "MenuItem1"},
    // Only the WindowMenu property takes a menu item by name.
    RoundTripCase{T::Fixture, "OtherMenu", "MenuItem1", ""},
    RoundTripCase{T::Form, "ActiveControl", "CheckBox1", "CheckBox1"}));

// Names are stored as the codes behind them: clRed is 255, crHandPoint is -21, mrOk is 1, Ctrl+S
// is scCtrl combined with 'S', and (None) is 0.
TEST_F(PropertyText, NamedIntegersStoreTheirCodes)
{
    Node(T::Form, "Color")->SetValue(QStringLiteral("255"));
    EXPECT_EQ(scene.form->Color(), clRed);
    Node(T::Form, "Color")->SetValue(QStringLiteral("clRed"));
    EXPECT_EQ(Node(T::Form, "Color")->AsInteger(), 255);
    Node(T::Button, "Cursor")->SetValue(QStringLiteral("crHandPoint"));
    EXPECT_EQ(scene.button->Cursor(), -21);
    Node(T::Button, "ModalResult")->SetValue(QStringLiteral("mrOk"));
    EXPECT_EQ(scene.button->ModalResult(), 1);
    Node(T::MenuItem, "ShortCut")->SetValue(QStringLiteral("Ctrl+S"));
    EXPECT_EQ(scene.menuItem1->ShortCut(), TShortCut(scCtrl | 'S'));
    Node(T::MenuItem, "ShortCut")->SetValue(QStringLiteral("(None)"));
    EXPECT_EQ(scene.menuItem1->ShortCut(), 0);
}

// Each property keeps only its own part of the stored double. For 45000.75, DateValue shows day
// 45000 and TimeValue shows 0.75 day = 6:00:00 PM. Writing 6:00:00 AM stores 0.25. A DateTimeValue
// of 0 reads as empty text.
TEST_F(PropertyText, DatesAndTimesKeepTheirPart)
{
    scene.fixture->dateTimeValue = 0;
    scene.fixture->dateValue = 45000.75;
    scene.fixture->timeValue = 45000.75;
    EXPECT_EQ(Node(T::Fixture, "DateTimeValue")->GetValue(), QString());
    EXPECT_EQ(Node(T::Fixture, "DateValue")->GetValue(), DateToStr(45000));
    EXPECT_EQ(Node(T::Fixture, "TimeValue")->GetValue(), QStringLiteral("6:00:00 PM"));
    EXPECT_EQ(Node(T::Fixture, "DateValue")->AsDate(), 45000);
    EXPECT_EQ(Node(T::Fixture, "TimeValue")->AsTime(), 0.75);

    Node(T::Fixture, "DateValue")->SetValue(DateToStr(45001));
    EXPECT_EQ(scene.fixture->dateValue, 45001);
    Node(T::Fixture, "TimeValue")->SetValue(QStringLiteral("6:00:00 AM"));
    EXPECT_EQ(scene.fixture->timeValue, 0.25);
}

// Empty text stores character code 0, which is why the empty CharValue round trip reads back as
// empty.
TEST_F(PropertyText, EmptyCharStoresCharacterZero)
{
    Node(T::Fixture, "CharValue")->SetValue(QString());
    EXPECT_EQ(scene.fixture->charValue, QChar(0));
    EXPECT_EQ(Node(T::Fixture, "CharValue")->AsChar(), QChar(0));
}

// A Null variant shows empty text with type Null. Writing text gives type String, and the Type row
// converts the current value to the chosen type.
TEST_F(PropertyText, VariantsAndTheirTypeNode)
{
    EXPECT_EQ(Node(T::Fixture, "VariantValue")->GetValue(), QString());
    EXPECT_EQ(Node(T::Fixture, "VariantValue.Type")->GetValue(), QStringLiteral("Null"));

    Node(T::Fixture, "VariantValue")->SetValue(QStringLiteral("abc"));
    EXPECT_TRUE(scene.fixture->variantValue.IsText());
    EXPECT_EQ(scene.fixture->variantValue.ToString(), QStringLiteral("abc"));
    EXPECT_EQ(Node(T::Fixture, "VariantValue.Type")->GetValue(), QStringLiteral("String"));

    // The value is made numeric before the type changes. The bad-input table shows that converting
    // the text "abc" to Integer is refused.
    Node(T::Fixture, "VariantValue")->SetValue(QStringLiteral("12"));
    Node(T::Fixture, "VariantValue.Type")->SetValue(QStringLiteral("Integer"));
    EXPECT_EQ(scene.fixture->variantValue.Type(), varInteger);
    EXPECT_EQ(scene.fixture->variantValue.ToInt(), 12);
    EXPECT_EQ(Node(T::Fixture, "VariantValue.Type")->GetValue(), QStringLiteral("Integer"));
    // A code number of the table works as its name.
    Node(T::Fixture, "VariantValue.Type")->SetValue(QStringLiteral("5"));
    EXPECT_EQ(scene.fixture->variantValue.Type(), varDouble);
}

// Each element row reads one member of the set. Writing it rewrites the whole set and keeps the
// other members, so preset fsItalic plus fsBold gives [fsBold,fsItalic]. Booleans are accepted in
// any letter case, as "false" shows.
TEST_F(PropertyText, SetElementsReadAndRewriteTheirSet)
{
    scene.button->Font()->SetStyle({fsItalic});
    TProperty* bold = Node(T::Button, "Font.Style.fsBold");
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(bold->GetValue(), QStringLiteral("False"));
    bold->SetValue(QStringLiteral("True"));
    EXPECT_EQ(scene.button->Font()->Style(), TFontStyles({fsBold, fsItalic}));
    EXPECT_EQ(bold->GetValue(), QStringLiteral("True"));
    EXPECT_EQ(Node(T::Button, "Font.Style")->GetValue(), QStringLiteral("[fsBold,fsItalic]"));
    Node(T::Button, "Font.Style.fsItalic")->SetValue(QStringLiteral("false"));
    EXPECT_EQ(scene.button->Font()->Style(), TFontStyles({fsBold}));
}

// A published method's name assigns the handler, and Click then calls it. Empty text, or a name
// with no published method, leaves no handler. A method whose signature differs throws and keeps
// the old handler. Lookup ignores case and reads back in the published spelling.
TEST_F(PropertyText, EventsByPublishedMethodName)
{
    TProperty* onClick = Node(T::Button, "OnClick");
    ASSERT_NE(onClick, nullptr);
    onClick->SetValue(QStringLiteral("Button1Click"));
    EXPECT_EQ(onClick->GetValue(), QStringLiteral("Button1Click"));
    scene.button->Click();
    EXPECT_EQ(scene.form->clicks, 1);

    onClick->SetValue(QString());
    EXPECT_FALSE(scene.button->GetOnClick().IsAssigned());
    EXPECT_EQ(onClick->GetValue(), QString());

    onClick->SetValue(QStringLiteral("Button1Click"));
    onClick->SetValue(QStringLiteral("NoSuchMethod"));
    EXPECT_FALSE(scene.button->GetOnClick().IsAssigned());

    // A method of another signature is refused and the handler kept.
    onClick->SetValue(QStringLiteral("Button1Click"));
    EXPECT_THROW(onClick->SetValue(QStringLiteral("FormKeyDown")), EPropertyException);
    EXPECT_EQ(onClick->GetValue(), QStringLiteral("Button1Click"));

    TProperty* keyDown = Node(T::Fixture, "OnKeyDown");
    keyDown->SetValue(QStringLiteral("formkeydown"));
    EXPECT_EQ(keyDown->GetValue(), QStringLiteral("FormKeyDown"));
}

// Only parameter 1, Key, is passed by var. An index past the last parameter gives an empty name,
// and a procedure gives an empty result type.
TEST_F(PropertyText, EventSignatures)
{
    TProperty* keyDown = Node(T::Button, "OnKeyDown");
    ASSERT_NE(keyDown, nullptr);
    EXPECT_EQ(keyDown->TypeKind(), tkMethod);
    EXPECT_EQ(keyDown->MethodKind(), mkProcedure);
    ASSERT_EQ(keyDown->ParamCount(), 3);
    EXPECT_EQ(keyDown->ParamFlags(0) & pfVar, 0);
    EXPECT_NE(keyDown->ParamFlags(1) & pfVar, 0);
    EXPECT_EQ(keyDown->ParamName(1), QStringLiteral("Key"));
    const QStringList types{keyDown->ParamType(0), keyDown->ParamType(1), keyDown->ParamType(2)};
    EXPECT_EQ(types, QStringList({"TObject", "Word", "TShiftState"}));
    EXPECT_EQ(keyDown->ParamName(3), QString());
    EXPECT_EQ(keyDown->ResultType(), QString());
}

// One row of the value-list table: the number of offered values and the first and last entries.
struct ValuesCase {
    TInspTarget target;
    const char* path;
    int count;
    const char* first;
    const char* last;
};

class PropertyValueList : public PropertyText, public ::testing::WithParamInterface<ValuesCase> {};

TEST_P(PropertyValueList, SizeAndEnds)
{
    const ValuesCase& c = GetParam();
    const QStringList values = Values(c.target, QString::fromUtf8(c.path));
    ASSERT_EQ(values.size(), c.count) << c.path << ": " << values.join(u',').toStdString();
    EXPECT_EQ(values.first(), QString::fromUtf8(c.first));
    EXPECT_EQ(values.last(), QString::fromUtf8(c.last));
    // Building a set from the list and comparing sizes catches any value offered twice.
    EXPECT_EQ(QSet<QString>(values.begin(), values.end()).size(), values.size()) << "duplicates in " << c.path;
}

// Partner offers all 8 named components the form owns, in creation order, but not the form.
// ActiveControl offers 4 because the image, menu items and fixture do not qualify. WindowMenu
// offers only the 2 menu items.
INSTANTIATE_TEST_SUITE_P(Tables, PropertyValueList, ::testing::Values(
    ValuesCase{T::Form, "Color", 46, "clBlack", "clMenuBar"},
    ValuesCase{T::Button, "Cursor", 22, "crDefault", "crSizeAll"},
    ValuesCase{T::MenuItem, "ShortCut", 83, "(None)", "Shift+Alt+BkSp"},
    ValuesCase{T::Button, "ModalResult", 11, "mrNone", "mrYesToAll"},
    ValuesCase{T::Form, "Font.Charset", 19, "ANSI_CHARSET", "OEM_CHARSET"},
    ValuesCase{T::Fixture, "AlignValue", 7, "alNone", "alCustom"},
    ValuesCase{T::CheckBox, "Checked", 2, "False", "True"},
    ValuesCase{T::Button, "Font.Style.fsBold", 2, "False", "True"},
    ValuesCase{T::Fixture, "VariantValue.Type", 13, "Unassigned", "String"},
    // Named components of compatible classes, in component order.
    ValuesCase{T::Form, "ActiveControl", 4, "Button1", "Panel1"},
    ValuesCase{T::Fixture, "WindowMenu", 2, "MenuItem1", "MenuItem2"},
    ValuesCase{T::Fixture, "Partner", 8, "Button1", "Fixture1"}));

TEST_F(PropertyText, ValueListsInOrder)
{
    const QStringList colors = Values(T::Form, "Color");
    EXPECT_EQ(colors.mid(0, 16), QStringList({"clBlack", "clMaroon", "clGreen", "clOlive", "clNavy", "clPurple",
                                              "clTeal", "clGray", "clSilver", "clRed", "clLime", "clYellow",
                                              "clBlue", "clFuchsia", "clAqua", "clWhite"}));
    // Index 16 is the first entry after the 16 basic colours.
    EXPECT_EQ(colors.at(16), QStringLiteral("clScrollBar"));
    EXPECT_EQ(Values(T::Form, "ActiveControl"), QStringList({"Button1", "Button2", "CheckBox1", "Panel1"}));
    const QStringList shortCuts = Values(T::MenuItem, "ShortCut");
    // Index 0 is (None), Ctrl+A to Ctrl+Z fill indexes 1 to 26, so F1 lands at 27.
    EXPECT_EQ(shortCuts.mid(1, 2), QStringList({"Ctrl+A", "Ctrl+B"}));
    EXPECT_EQ(shortCuts.at(27), QStringLiteral("F1"));
    EXPECT_EQ(Values(T::Fixture, "AlignValue"),
              QStringList({"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"}));
    // Free-form kinds offer nothing, and the list handed in is cleared.
    EXPECT_TRUE(Values(T::Fixture, "IntegerValue").isEmpty());
    EXPECT_TRUE(Values(T::Fixture, "Detail").isEmpty());
}

TEST_F(PropertyText, FontNamesAreTheScreensFamilies)
{
    // The names are exactly the screen's font families. The DejaVu Sans check depends on that
    // family being installed.
    const QStringList names = Values(T::Form, "Font.Name");
    EXPECT_FALSE(names.isEmpty());
    EXPECT_EQ(names, Screen()->Fonts());
    EXPECT_TRUE(names.contains(QStringLiteral("DejaVu Sans")));
    EXPECT_TRUE(Values(T::Fixture, "StringValue").isEmpty());
}

// A value's display text can differ from its edit text. WindowMenu displays (Menu) but its value
// is the item's name, an unset reference displays empty text, an empty picture displays (None),
// and a font object displays its class in parentheses.
TEST_F(PropertyText, DisplayTexts)
{
    scene.fixture->windowMenu = scene.menuItem1;
    scene.fixture->partner = scene.button;
    EXPECT_EQ(Node(T::Fixture, "OtherMenu")->GetDisplayValue(), QString());
    EXPECT_EQ(Node(T::Fixture, "WindowMenu")->GetDisplayValue(), QStringLiteral("(Menu)"));
    EXPECT_EQ(Node(T::Fixture, "WindowMenu")->GetValue(), QStringLiteral("MenuItem1"));
    EXPECT_EQ(Node(T::Fixture, "Partner")->GetDisplayValue(), QStringLiteral("Button1"));
    EXPECT_EQ(Node(T::Image, "Picture")->GetDisplayValue(), QStringLiteral("(None)"));
    EXPECT_EQ(Node(T::Button, "Font")->GetDisplayValue(), QStringLiteral("(TFont)"));
    // Objects that are not components show their class, never an address.
    EXPECT_EQ(Node(T::Fixture, "Detail")->GetValue(), QStringLiteral("(TInspDetail)"));
    EXPECT_EQ(Node(T::Fixture, "Detail")->GetDisplayValue(), QStringLiteral("(TInspDetail)"));
    EXPECT_EQ(Node(T::Fixture, "IntegerValue")->GetDisplayValue(), QStringLiteral("0"));
}

// One row of the rejection table: target, path, the text to refuse and the exact exception message
// expected.
struct BadInputCase {
    TInspTarget target;
    const char* path;
    const char* input;
    const char* message;
};

class PropertyBadInput : public PropertyText, public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(PropertyBadInput, RaisesAndChangesNothing)
{
    const BadInputCase& c = GetParam();
    // The variant is set to text first, so the VariantValue.Type Integer case has a value whose
    // conversion fails.
    scene.fixture->variantValue = Variant(QStringLiteral("abc"));
    // The snapshot before and the one after the refused write must match, which proves no node,
    // nested ones included, was changed.
    const QStringList before = Snapshot(c.target);
    TProperty* node = Node(c.target, QString::fromUtf8(c.path));
    ASSERT_NE(node, nullptr);
    try {
        node->SetValue(QString::fromUtf8(c.input));
        ADD_FAILURE() << c.path << " accepted " << c.input;
    } catch (const EPropertyException& error) {
        EXPECT_EQ(error.Message(), QString::fromUtf8(c.message)) << c.path << " <- " << c.input;
    }
    EXPECT_EQ(Snapshot(c.target), before) << c.path << " <- " << c.input;
}

// Every message starts with "Invalid property value. ", and an unknown AlignValue name adds
// nothing after it. 99999999999 is beyond a 32-bit int, 300 beyond Byte's 0..255, and 1e39 beyond
// float's largest value, near 3.4e38. "1,5" is refused because a comma is not accepted as the
// decimal mark. Button2 is already taken as a name, and Image1 is a TImage where a TWinControl is
// needed.
INSTANTIATE_TEST_SUITE_P(Table, PropertyBadInput, ::testing::Values(
    BadInputCase{T::Fixture, "IntegerValue", "abc", "Invalid property value. 'abc' is not a valid integer value"},
    BadInputCase{T::Fixture, "IntegerValue", "99999999999",
                 "Invalid property value. '99999999999' is not a valid integer value"},
    BadInputCase{T::Fixture, "ByteValue", "300",
                 "Invalid property value. Value 300 is out of range for property ByteValue (Byte: 0..255)"},
    BadInputCase{T::Fixture, "AlignValue", "alNowhere", "Invalid property value. "},
    BadInputCase{T::Fixture, "StyleValue", "[fsBold,fsBogus]",
                 "Invalid property value. Invalid property element: fsBogus"},
    BadInputCase{T::Fixture, "StyleValue", "xy", "Invalid property value. Invalid property element: xy"},
    BadInputCase{T::Fixture, "StyleValue.fsBold", "yes",
                 "Invalid property value. 'yes' is not a valid boolean value"},
    BadInputCase{T::Form, "Color", "clNotAColour",
                 "Invalid property value. 'clNotAColour' is not a valid integer value"},
    BadInputCase{T::Button, "Cursor", "crX", "Invalid property value. 'crX' is not a valid integer value"},
    BadInputCase{T::MenuItem, "ShortCut", "Ctrl+Foo", "Invalid property value. 'Ctrl+Foo' is not a valid shortcut"},
    BadInputCase{T::Button, "ModalResult", "mrMaybe",
                 "Invalid property value. 'mrMaybe' is not a valid integer value"},
    BadInputCase{T::Form, "Font.Charset", "999",
                 "Invalid property value. Value 999 is out of range for property Charset (TFontCharset: 0..255)"},
    BadInputCase{T::Fixture, "AnsiCharValue", "Ж",
                 "Invalid property value. Value 1046 is out of range for property AnsiCharValue (AnsiChar: 0..255)"},
    BadInputCase{T::Fixture, "DoubleValue", "1,5",
                 "Invalid property value. '1,5' is not a valid floating point value"},
    BadInputCase{T::Fixture, "DoubleValue", "1e400",
                 "Invalid property value. '1e400' is not a valid floating point value"},
    BadInputCase{T::Fixture, "SingleValue", "1e39",
                 "Invalid property value. '1e39' is not a valid floating point value"},
    BadInputCase{T::Fixture, "DateTimeValue", "31/02/2024",
                 "Invalid property value. '31/02/2024' is not a valid date and time"},
    BadInputCase{T::Fixture, "Int64Value", "12x", "Invalid property value. '12x' is not a valid integer value"},
    BadInputCase{T::Fixture, "VariantValue.Type", "Dispatch",
                 "Invalid property value. 'Dispatch' is not a valid variant type"},
    BadInputCase{T::Fixture, "VariantValue.Type", "16392",
                 "Invalid property value. '16392' is not a valid variant type"},
    BadInputCase{T::Fixture, "VariantValue.Type", "Integer",
                 "Invalid property value. Could not convert variant of type (UnicodeString) into type (Integer)"},
    BadInputCase{T::Fixture, "Detail", "12345",
                 "Invalid property value. An object of class TInspDetail cannot be set from text"},
    BadInputCase{T::Button, "Name", "Button2",
                 "Invalid property value. A component named Button2 already exists"},
    BadInputCase{T::Button, "Name", "1abc", "Invalid property value. '1abc' is not a valid component name"},
    BadInputCase{T::Form, "ActiveControl", "Image1",
                 "Invalid property value. Invalid property value: property ActiveControl needs a TWinControl, not a "
                 "TImage"}));

} // namespace
} // namespace velmora::test

namespace velmora::test {
namespace {

// Odd texts into every node of the fixture and a form: each is taken or
// refused with EPropertyException, nothing else escapes.
TEST_F(PropertyText, AnyTextIsTakenOrRefusedCleanly)
{
    // Texts aimed at every conversion family: bracket and separator fragments, bare prefixes,
    // overflowing numbers, 500 nines, a lone character code 0, impossible dates and times,
    // component and method names, and a Type name.
    const QStringList texts{"", " ", "[", "]", "[,]", "[fsBold,,]", "-", "$", "$FFFFFFFFFF", "0x", "1e308",
                            "-1e-320", "NaN", "inf", "(None)", "Ctrl+", "+", "Shift+Ctrl+Alt+F12", "12/31/9999",
                            "0/0/0", "25:61:61", "\u0416\u0416", QString(QChar(0)), QString(500, u'9'), "Type",
                            "Fixture1", "Form1", "MenuItem2", "Button1Click", "FormKeyDown", "True", "16392"};
    // For each target, every node path is collected first, nested ones included, and then every
    // text is written to every path.
    for (TInspTarget target : {TInspTarget::Fixture, TInspTarget::Form}) {
        list.SetRoot(scene.form);
        list.SetInstance(TargetOf(scene, target));
        QStringList paths;
        std::function<void(TPropertyList*)> collect = [&](TPropertyList* nodes) {
            for (int i = 0; i < nodes->Count(); ++i) {
                paths.append(nodes->Items(i)->FullName());
                collect(nodes->Items(i)->Properties());
            }
        };
        collect(&list);
        for (const QString& path : paths) {
            if (path == QLatin1String("Name") || path.endsWith(QLatin1String("Visible")))
                continue; // renaming the form or showing it is not what this test is about
            for (const QString& text : texts) {
                // The node is looked up again by path before each write instead of reusing one
                // pointer across writes.
                TProperty* node = list.FindProperty(path);
                ASSERT_NE(node, nullptr) << path.toStdString();
                try {
                    // An EPropertyException counts as a valid refusal. Any other std::exception
                    // records a failure naming the path and text. The display value is read after
                    // every attempt, so reading after odd writes is tested too.
                    node->SetValue(text);
                } catch (const EPropertyException&) {
                } catch (const std::exception& error) {
                    ADD_FAILURE() << path.toStdString() << " <- " << text.toStdString() << ": " << error.what();
                }
                (void)node->GetDisplayValue();
            }
        }
    }
}

} // namespace
} // namespace velmora::test
