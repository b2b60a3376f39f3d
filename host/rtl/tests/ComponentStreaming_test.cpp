// Writing live components to the text form and reading them back: the
// writer's choice of properties, the exact text, the reader's fix-ups and
// Loaded calls, and a bad stream leaving the root untouched.
#include "host/rtl/Collection.h"
#include "host/rtl/Component.h"
#include "host/rtl/ComponentReader.h"
#include "host/rtl/ComponentWriter.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/ObjectBinary.h"
#include "host/rtl/ObjectTextParser.h"
#include "host/rtl/ObjectTextWriter.h"
#include "host/rtl/RttiProperty.h"
#include "host/rtl/Stream.h"
#include "host/rtl/StringList.h"

#include <gtest/gtest.h>

namespace velmora {

// The identifier strings registered here are the text written for Align, as in "Align = taClient".
enum TTestAlign { taNone, taLeft, taClient };
VELMORA_DECLARE_ENUM(TTestAlign)
VELMORA_IMPLEMENT_ENUM(TTestAlign, "taNone", "taLeft", "taClient")

enum TTestOption { toBold, toItalic, toUnderline };
// Sets of this enum are written as bracketed identifier lists, such as "[toBold, toUnderline]".
VELMORA_DECLARE_ENUM(TTestOption)
VELMORA_IMPLEMENT_ENUM(TTestOption, "toBold", "toItalic", "toUnderline")
using TTestOptions = TSet<TTestOption>;
VELMORA_DECLARE_SET(TTestOptions, TTestOption)
VELMORA_IMPLEMENT_SET(TTestOptions, TTestOption)

// A named integer type with identifiers, as colours have.
const TOrdinalTypeInfo* TypeInfoTestColor()
{
    // Built once on first call. The name and full Int32 range let RegisterIntegerConsts attach
    // colour identifiers, so Color is written as clTestFace and an unknown identifier is rejected.
    static const TOrdinalTypeInfo info(tkInteger, QStringLiteral("TTestColor"), otSLong, INT32_MIN, INT32_MAX);
    return &info;
}

class TTestItem : public TCollectionItem {
    VELMORA_CLASS(TTestItem, TCollectionItem)

    explicit TTestItem(TCollection* collection) : TCollectionItem(collection) {}
    static void Publish()
    {
        RegisterProperty<TTestItem>("Caption", &TTestItem::Caption, &TTestItem::SetCaption);
        // Width is written only when it differs from 64, so item A has no Width line and B has
        // "Width = 100".
        RegisterProperty<TTestItem>("Width", &TTestItem::Width, &TTestItem::SetWidth).Default(64);
    }
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption) { m_caption = caption; }
    int Width() const { return m_width; }
    void SetWidth(int width) { m_width = width; }

private:
    QString m_caption;
    int m_width = 64;
};
VELMORA_IMPLEMENT_CLASS(TTestItem)

// Parent and child placement as controls do it: children of a control are
// the root's components whose parent is that control.
class TTestControl : public TComponent {
    VELMORA_CLASS(TTestControl, TComponent)

    explicit TTestControl(TComponent* owner) : TComponent(owner) {}
    ~TTestControl() override { ReleaseReferences(); }
    static void Publish()
    {
        // A property equal to its default is left out, so Panel1 writes no Left or Top, and
        // Visible appears only as "Visible = False".
        RegisterProperty<TTestControl>("Left", &TTestControl::Left, &TTestControl::SetLeft).Default(0);
        RegisterProperty<TTestControl>("Top", &TTestControl::Top, &TTestControl::SetTop).Default(0);
        RegisterProperty<TTestControl>("Caption", &TTestControl::Caption, &TTestControl::SetCaption);
        RegisterProperty<TTestControl>("Align", &TTestControl::Align, &TTestControl::SetAlign).Default(taNone);
        RegisterProperty<TTestControl>("Options", &TTestControl::Options, &TTestControl::SetOptions).Default(0);
        RegisterProperty<TTestControl>("Visible", &TTestControl::Visible, &TTestControl::SetVisible).Default(true);
        RegisterProperty<TTestControl>("Link", &TTestControl::Link, &TTestControl::SetLink);
        RegisterProperty<TTestControl>("OnClick", &TTestControl::OnClick, &TTestControl::SetOnClick);
    }

    int Left() const { return m_left; }
    void SetLeft(int left) { m_left = left; }
    int Top() const { return m_top; }
    void SetTop(int top) { m_top = top; }
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption) { m_caption = caption; }
    TTestAlign Align() const { return m_align; }
    void SetAlign(TTestAlign align) { m_align = align; }
    TTestOptions Options() const { return m_options; }
    void SetOptions(TTestOptions options) { m_options = options; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    TTestControl* Link() const { return m_link; }
    void SetLink(TTestControl* link) { m_link = link; }
    TNotifyEvent OnClick() const { return m_onClick; }
    void SetOnClick(const TNotifyEvent& handler) { m_onClick = handler; }

    // HasParent together with GetChildren makes the writer nest a control inside its parent.
    // Button1 is owned by the form but written inside Panel1.
    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override { return m_parent; }
    void SetParentComponent(TComponent* parent) override { m_parent = parent; }
    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override
    {
        // The children are found in the root's component list, filtered by parent. Ownership alone
        // does not make a component a child.
        for (TComponent* c : root->ComponentList())
            if (c->GetParentComponent() == this)
                proc(c);
    }
    void Loaded() override
    {
        TComponent::Loaded();
        ++loadedCount;
        // The link is recorded at Loaded time so a test can show that references are resolved
        // before Loaded runs.
        linkAtLoaded = m_link;
    }

    int loadedCount = 0;
    TTestControl* linkAtLoaded = nullptr;

private:
    int m_left = 0, m_top = 0;
    QString m_caption;
    TTestAlign m_align = taNone;
    TTestOptions m_options;
    bool m_visible = true;
    TTestControl* m_link = nullptr;
    TComponent* m_parent = nullptr;
    TNotifyEvent m_onClick;
};
VELMORA_IMPLEMENT_CLASS(TTestControl)

class TForm1 : public TComponent {
    VELMORA_CLASS(TForm1, TComponent)

    explicit TForm1(TComponent* owner) : TComponent(owner), m_items(this, TTestItem::StaticClass()) {}
    ~TForm1() override
    {
        ReleaseReferences();
        DestroyComponents();
    }
    static void Publish()
    {
        RegisterProperty<TForm1>("Caption", &TForm1::Caption, &TForm1::SetCaption);
        // The colour type replaces the plain int type so values can be written and read as
        // identifiers.
        RegisterProperty<TForm1>("Color", &TForm1::Color, &TForm1::SetColor).Type(TypeInfoTestColor()).Default(0);
        RegisterProperty<TForm1>("Ratio", &TForm1::Ratio, &TForm1::SetRatio);
        // Lines and Items have getters only. The writer streams their contents, as "Lines.Strings
        // = (...)" and "Items = <...>".
        RegisterProperty<TForm1>("Lines", &TForm1::Lines);
        RegisterProperty<TForm1>("Items", &TForm1::Items);
    }
    // Raw bytes stream through DefineProperties, as pictures do.
    void DefineProperties(TFiler* filer) override
    {
        // The last argument decides whether Data is written, so a form with no bytes writes no
        // Data line at all.
        filer->DefineBinaryProperty(
            "Data", [this](TStream& s) { data = s.ReadAll(); }, [this](TStream& s) { s.WriteBytes(data); },
            !data.isEmpty());
    }

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption) { m_caption = caption; }
    int Color() const { return m_color; }
    void SetColor(int color) { m_color = color; }
    double Ratio() const { return m_ratio; }
    void SetRatio(double ratio) { m_ratio = ratio; }
    TStringList* Lines() const { return const_cast<TStringList*>(&m_lines); }
    TOwnedCollection* Items() const { return const_cast<TOwnedCollection*>(&m_items); }

    // The root argument is ignored and the form's own component list is used, keeping only
    // components whose parent is the form.
    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent*) override
    {
        for (TComponent* c : ComponentList())
            if (c->GetParentComponent() == this)
                proc(c);
    }
    void Loaded() override
    {
        TComponent::Loaded();
        ++loadedCount;
    }

    QByteArray data;
    int loadedCount = 0;

private:
    QString m_caption;
    int m_color = 0;
    double m_ratio = 0;
    TStringList m_lines;
    TOwnedCollection m_items;
};
VELMORA_IMPLEMENT_CLASS(TForm1)

namespace {

QByteArray Crlf(const char* text)
{
    // The text form uses CRLF line ends, while the literals in this file are written with plain
    // newlines.
    return QByteArray(text).replace("\n", "\r\n");
}

class ComponentStreaming : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Classes are registered so the reader can create them by name from the text.
        RegisterClasses({TTestControl::StaticClass(), TForm1::StaticClass()});
        RegisterIntegerConsts(TypeInfoTestColor(), {{0xF0F0F0, "clTestFace"}, {0xFF, "clTestRed"}});
    }

    // Form1 with a label, a panel holding a button, a string list, a
    // collection and binary data.
    static std::unique_ptr<TForm1> BuildForm()
    {
        auto form = std::make_unique<TForm1>(nullptr);
        form->SetName("Form1");
        form->SetCaption("Main window");
        form->SetColor(0xF0F0F0);
        form->SetRatio(0.25);
        form->Lines()->Add("first");
        form->Lines()->Add(QString::fromUtf8("caf\xC3\xA9"));
        static_cast<TTestItem*>(form->Items()->Add())->SetCaption("A");
        auto* second = static_cast<TTestItem*>(form->Items()->Add());
        second->SetCaption("B");
        second->SetWidth(100);
        // The 34 bytes are more than one hex line holds, so kFormText splits Data over two lines.
        for (int i = 0; i < 34; ++i)
            form->data.append(char(i));

        // All three controls are owned by the form. Button1's parent is Panel1, which decides
        // where it is nested in the text.
        auto* label = new TTestControl(form.get());
        label->SetName("Label1");
        label->SetParentComponent(form.get());
        label->SetLeft(8);
        label->SetTop(8);
        label->SetCaption("It's");
        auto* panel = new TTestControl(form.get());
        panel->SetName("Panel1");
        panel->SetParentComponent(form.get());
        panel->SetAlign(taClient);
        panel->SetOptions({toBold, toUnderline});
        // A 70-character string is written as a 64-character piece and a 6-character piece joined
        // by '+'.
        panel->SetCaption(QString(70, u'x'));
        auto* button = new TTestControl(form.get());
        button->SetName("Button1");
        button->SetParentComponent(panel);
        button->SetLeft(-16);
        button->SetCaption(QString::fromUtf8("Line one\r\nGr\xC3\xBC\xC3\x9F" "e"));
        button->SetVisible(false);
        // A component reference is written as the target's name, "Link = Label1".
        button->SetLink(label);
        return form;
    }
};

// The exact text the writer must produce for BuildForm. Characters it does not put in quotes are
// written as #codes, and a double is written with 18 decimals.
const QByteArray kFormText = Crlf(
    "object Form1: TForm1\n"
    "  Caption = 'Main window'\n"
    "  Color = clTestFace\n"
    "  Ratio = 0.250000000000000000\n"
    "  Lines.Strings = (\n"
    "    'first'\n"
    "    'caf'#233)\n"
    "  Items = <\n"
    "    item\n"
    "      Caption = 'A'\n"
    "    end\n"
    "    item\n"
    "      Caption = 'B'\n"
    "      Width = 100\n"
    "    end>\n"
    "  Data = {\n"
    "    000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F\n"
    "    2021}\n"
    "  object Label1: TTestControl\n"
    "    Left = 8\n"
    "    Top = 8\n"
    "    Caption = 'It'#39's'\n"
    "  end\n"
    "  object Panel1: TTestControl\n"
    "    Caption = \n"
    "      'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx' +\n"
    "      'xxxxxx'\n"
    "    Align = taClient\n"
    "    Options = [toBold, toUnderline]\n"
    "    object Button1: TTestControl\n"
    "      Left = -16\n"
    "      Caption = 'Line one'#13#10'Gr'#252#223'e'\n"
    "      Visible = False\n"
    "      Link = Label1\n"
    "    end\n"
    "  end\n"
    "end\n");

TEST_F(ComponentStreaming, WritesTheTextFormByteForByte)
{
    const auto form = BuildForm();
    EXPECT_EQ(ComponentToText(form.get()), kFormText);

    // text -> binary -> text is the identity.
    TMemoryStream text, binary, back;
    text.WriteBytes(kFormText);
    text.SetPosition(0);
    // A converted stream must convert back to the same bytes.
    ObjectTextToBinary(text, binary);
    binary.SetPosition(0);
    ObjectBinaryToText(binary, back);
    EXPECT_EQ(back.Bytes(), kFormText);
}

TEST_F(ComponentStreaming, ReadsBackIntoAnEqualTree)
{
    TForm1 form(nullptr);
    // Reading into an empty TForm1 creates the three controls and sets the form's own name and
    // properties.
    ReadComponentText(kFormText, &form);
    EXPECT_EQ(ComponentToText(&form), kFormText);

    EXPECT_EQ(form.Name(), "Form1");
    EXPECT_EQ(form.Color(), 0xF0F0F0);
    EXPECT_EQ(form.Lines()->Count(), 2);
    EXPECT_EQ(form.Items()->Count(), 2);
    EXPECT_EQ(form.data.size(), 34);
    ASSERT_EQ(form.ComponentCount(), 3);
    auto* label = dynamic_cast<TTestControl*>(form.FindComponent(u"Label1"));
    // FindComponent ignores case, so "panel1" finds Panel1.
    auto* panel = dynamic_cast<TTestControl*>(form.FindComponent(u"panel1"));
    auto* button = dynamic_cast<TTestControl*>(form.FindComponent(u"Button1"));
    ASSERT_TRUE(label && panel && button);
    EXPECT_EQ(button->GetParentComponent(), panel);
    EXPECT_EQ(panel->GetParentComponent(), &form);
    // Options is missing from Button1's text, so it stays at its default empty set.
    EXPECT_EQ(button->Options(), TTestOptions());
    EXPECT_EQ(panel->Options(), TTestOptions({toBold, toUnderline}));
    // References are fixed up before any Loaded, which each component gets once.
    EXPECT_EQ(button->Link(), label);
    // The link held at Loaded time shows that fix-up happened first.
    EXPECT_EQ(button->linkAtLoaded, label);
    EXPECT_EQ(form.loadedCount, 1);
    EXPECT_EQ(label->loadedCount, 1);
    EXPECT_EQ(button->loadedCount, 1);
    for (TComponent* c : {static_cast<TComponent*>(&form), static_cast<TComponent*>(label)})
        EXPECT_FALSE(c->HasState(csLoading) || c->HasState(csReading));
}

TEST_F(ComponentStreaming, ReadingAgainReusesComponentsByName)
{
    const auto form = BuildForm();
    auto* label = form->FindComponent(u"Label1");
    QByteArray changed = kFormText;
    // Only Label1 has "Left = 8", so only its Left changes.
    changed.replace("Left = 8", "Left = 30");
    ReadComponentText(changed, form.get());
    EXPECT_EQ(form->ComponentCount(), 3);
    // The existing Label1 is updated in place, so the object is the same and the component count
    // stays 3.
    EXPECT_EQ(form->FindComponent(u"Label1"), label);
    EXPECT_EQ(static_cast<TTestControl*>(label)->Left(), 30);
}

TEST_F(ComponentStreaming, ReadComponentCreatesOneNewComponent)
{
    const auto form = BuildForm();
    auto* panel = form->FindComponent(u"Panel1");
    TReader reader(form.get());
    const TStreamObject tree = ParseObjectText(QByteArray("object Edit1: TTestControl\n  Link = Button1\nend\n"));
    // The new component is owned by the reader's root, placed under the given parent, and its Link
    // resolves to an existing component of that root.
    auto* edit = dynamic_cast<TTestControl*>(reader.ReadComponent(tree, panel));
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->Owner(), form.get());
    EXPECT_EQ(edit->GetParentComponent(), panel);
    EXPECT_EQ(edit->Link(), form->FindComponent(u"Button1"));
    // Pasting it again would duplicate the name.
    EXPECT_THROW(reader.ReadComponent(tree, panel), EReadError);
    EXPECT_EQ(form->ComponentCount(), 4);
}

struct BadStream {
    const char* name;
    // Every occurrence is replaced. Each from text is chosen to appear only where the case needs
    // it.
    const char* from; // replaced in the form text…
    const char* to;   // …by this
    const char* message;
};

// Every bad stream fails before anything changes: the root's text and
// component count stay as they were.
TEST_F(ComponentStreaming, BadStreamsLeaveTheRootUntouched)
{
    // Each message is compared as a substring and ends with the position in the form text where
    // reading stopped.
    const std::vector<BadStream> cases = {
        {"unknown class", "object Label1: TTestControl", "object Label9: TNoSuchClass", "Class TNoSuchClass not found on line 19"},
        {"class differs from the existing component", "object Label1: TTestControl", "object Label1: TForm1", "Component Label1 is a TTestControl, not a TForm1 on line 19"},
        {"unknown property", "    Top = 8", "    Tip = 8", "Error reading Label1.Tip: Property Tip does not exist on line 21"},
        {"unknown sub-property", "Lines.Strings", "Lines.Strangs", "Property Strangs does not exist on line 5"},
        {"string for integer", "Left = 8", "Left = '8'", "Invalid property value: string for Integer on line 20"},
        {"integer for string", "Caption = 'It'#39's'", "Caption = 5", "Invalid property value: integer for string on line 22"},
        {"out of range", "Left = 8", "Left = 99999999999", "Value 99999999999 out of range for Integer on line 20"},
        {"unknown enum", "taClient", "taMiddle", "Invalid enumeration value 'taMiddle' for TTestAlign on line 28"},
        {"unknown set element", "[toBold, toUnderline]", "[toBold, toStrike]", "Invalid set element 'toStrike' for TTestOptions on line 29"},
        {"unknown colour", "clTestFace", "clNoColour", "Invalid property value: identifier clNoColour for TTestColor on line 3"},
        {"boolean for integer", "Top = 8", "Top = True", "Invalid property value: boolean for Integer on line 21"},
        {"list for strings", "Lines.Strings = (\r\n    'first'\r\n    'caf'#233)", "Lines.Strings = 5", "list expected, integer found on line 5"},
        {"bad list item", "'first'", "7", "string expected, integer found on line 5"},
        {"bad item property", "Width = 100", "Height = 100", "Property Height does not exist on line 14"},
        {"reference to a non-control", "Link = Label1", "Link = Form1", "Form1 is a TForm1, not a TTestControl on line 34"},
        {"set for reference", "Link = Label1", "Link = []", "Invalid property value: set for TTestControl on line 34"},
        {"duplicate name", "object Button1:", "object Label1:", "A component named Label1 already exists on line 30"},
        {"invalid name", "object Button1:", "object 1Button:", "Class name expected on line 30"},
    };
    for (const BadStream& c : cases) {
        const auto form = BuildForm();
        const QByteArray before = ComponentToText(form.get());
        QByteArray text = kFormText;
        // Fails the test if the from text is absent, since otherwise the stream would be read
        // unchanged.
        ASSERT_TRUE(text.contains(c.from)) << c.name;
        text.replace(c.from, c.to);
        try {
            ReadComponentText(text, form.get());
            ADD_FAILURE() << c.name << ": no error";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.message))) << c.name << ": " << e.Message().toStdString();
            // A failure may come from the reader, from class lookup or from the text parser.
            const bool rightClass = dynamic_cast<const EReadError*>(&e) || dynamic_cast<const EClassNotFound*>(&e) ||
                                    dynamic_cast<const EParserError*>(&e);
            EXPECT_TRUE(rightClass) << c.name << ": " << e.ClassName();
        }
        // Text and count are compared after the error to show that nothing was applied to the live
        // form before the failure was found.
        EXPECT_EQ(ComponentToText(form.get()), before) << c.name;
        EXPECT_EQ(form->ComponentCount(), 3) << c.name;
    }
}

TEST_F(ComponentStreaming, UnknownClassRaisesClassNotFound)
{
    TForm1 form(nullptr);
    // The nested unknown class fails the whole read, so even the root's name "Form1" is not
    // applied.
    EXPECT_THROW(ReadComponentText("object Form1: TForm1\n  object X: TMissing\n  end\nend\n", &form), EClassNotFound);
    EXPECT_EQ(form.ComponentCount(), 0);
    EXPECT_TRUE(form.Name().isEmpty());
}

TEST_F(ComponentStreaming, DefaultAndNotStoredValuesAreLeftOut)
{
    TForm1 form(nullptr);
    auto* control = new TTestControl(&form);
    control->SetName("C");
    control->SetParentComponent(&form);
    control->SetTag(0);
    // An unnamed root is written as "object TForm1". An empty Items is still written as "<>",
    // while an empty Lines and a Tag of 0 are not.
    EXPECT_EQ(ComponentToText(&form), Crlf("object TForm1\n  Items = <>\n  object C: TTestControl\n  end\nend\n"));
    control->SetTag(5);
    control->SetVisible(false);
    EXPECT_EQ(ComponentToText(&form),
              Crlf("object TForm1\n  Items = <>\n  object C: TTestControl\n    Tag = 5\n    Visible = False\n  end\nend\n"));
}

class THandlers : public TObject {
public:
    int clicks = 0;
    void Button1Click(TObject*) { ++clicks; }
};

TEST_F(ComponentStreaming, EventsTravelByHandlerName)
{
    THandlers handlers;
    // Binds Button1Click to handlers, and its result is compared with what the reader and writer
    // see.
    const TMethod click = MakeMethod<&THandlers::Button1Click>(&handlers);
    const auto form = BuildForm();
    static_cast<TTestControl*>(form->FindComponent(u"Button1"))->SetOnClick(TNotifyEvent(click));
    // Without an OnFindMethodName handler, event properties are not written.
    EXPECT_EQ(ComponentToText(form.get()), kFormText); // without a namer events stay out

    TWriter writer(form.get());
    writer.OnFindMethodName = [&](TObject*, const TPropInfo*, const TMethod& method) {
        // An empty name for any other method means that method is not written.
        return method == click ? QStringLiteral("Button1Click") : QString();
    };
    const QByteArray text = WriteObjectText(writer.WriteRoot());
    EXPECT_TRUE(text.contains("      Link = Label1\r\n      OnClick = Button1Click\r\n"));

    auto findMethod = [&](const QString& name, const TMethodTypeInfo*, TMethod& method) {
        // The handler name is matched without regard to case. Returning false reports the name as
        // not found.
        if (name.compare(QLatin1String("button1click"), Qt::CaseInsensitive) != 0)
            return false;
        method = click;
        return true;
    };
    TForm1 copy(nullptr);
    TReader reader(&copy);
    reader.OnFindMethod = findMethod;
    reader.ReadRootComponent(ParseObjectText(text));
    // Invoking the read event calls the bound member, which raises clicks to 1.
    static_cast<TTestControl*>(copy.FindComponent(u"Button1"))->OnClick()(nullptr);
    EXPECT_EQ(handlers.clicks, 1);

    // An unknown handler is found while checking, before anything is read.
    QByteArray unknown = text;
    unknown.replace("OnClick = Button1Click", "OnClick = Missing");
    TForm1 other(nullptr);
    TReader strict(&other);
    strict.OnFindMethod = findMethod;
    try {
        strict.ReadRootComponent(ParseObjectText(unknown));
        ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), "Error reading Button1.OnClick: Method 'Missing' not found on line 35");
    }
    // The failed read left the new root without any components.
    EXPECT_EQ(other.ComponentCount(), 0);
}

TEST_F(ComponentStreaming, BinaryFormRoundTripsLiveComponents)
{
    const auto form = BuildForm();
    TMemoryStream stream;
    // The binary writer and reader must reproduce the same tree, which is checked through its text
    // form.
    WriteComponentBinary(form.get(), stream);
    stream.SetPosition(0);
    TForm1 copy(nullptr);
    ReadComponentBinary(stream, &copy);
    EXPECT_EQ(ComponentToText(&copy), kFormText);
}

TEST_F(ComponentStreaming, ComponentsWithoutAPublishedPositionKeepTheirDesignPlace)
{
    // TComponent publishes no Left or Top, yet the text's Left and Top are kept as its design
    // position and written back.
    const QByteArray placed = Crlf("object Timer1: TComponent\n"
                                   "  Left = 24\n"
                                   "  Top = 40\n"
                                   "end\n");
    TComponent timer(nullptr);
    ReadComponentText(placed, &timer);
    EXPECT_EQ(timer.DesignLeft(), 24);
    EXPECT_EQ(timer.DesignTop(), 40);
    EXPECT_EQ(ComponentToText(&timer), placed);

    // A component at the origin writes no position.
    timer.SetDesignPosition(0, 0);
    // A design position of 0, 0 is not written.
    EXPECT_EQ(ComponentToText(&timer), Crlf("object Timer1: TComponent\nend\n"));
}

} // namespace
} // namespace velmora
