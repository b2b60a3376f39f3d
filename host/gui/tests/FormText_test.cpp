// The form text of a window with the standard controls reads into a live
// form, lays out by Align and Anchors when resized, and writes back to the
// same text; event properties travel by handler name.
#include "GuiTestSupport.h"

#include "host/gui/ActnList.h"
#include "host/gui/Application.h"
#include "host/gui/Buttons.h"
#include "host/gui/Dialogs.h"
#include "host/gui/ExtCtrlsGraphic.h"
#include "host/gui/ExtCtrlsPanel.h"
#include "host/gui/ExtCtrlsRadioGroup.h"
#include "host/gui/ExtCtrlsSplitter.h"
#include "host/gui/ExtCtrlsTimer.h"
#include "host/gui/Form.h"
#include "host/gui/ImgList.h"
#include "host/gui/Menus.h"
#include "host/gui/StdCtrlsEdit.h"
#include "host/gui/StdCtrlsLabel.h"
#include "host/gui/StdCtrlsLists.h"
#include "host/gui/StdCtrlsMisc.h"
#include "host/rtl/ComponentFiler.h"
#include "host/rtl/ComponentReader.h"
#include "host/rtl/ComponentWriter.h"
#include "host/rtl/ObjectTextParser.h"
#include "host/rtl/ObjectTextWriter.h"
#include "host/rtl/RttiProperty.h"
#include "host/rtl/Stream.h"
#include "host/rtl/tests/QStringPrint.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <map>

namespace velmora {

// The handlers a form text names; a stand-in for the script routines that
// event binding supplies in the program.
class TSampleHandlers : public TObject {
    // Each handler only counts its calls; SetUp binds them, by name, to one shared instance.
    VELMORA_CLASS(TSampleHandlers, TObject)

    void Button1Click(TObject*) { ++buttonClicks; }
    void Edit1Change(TObject*) { ++editChanges; }
    void Save1Click(TObject*) { ++saveClicks; }
    void Timer1Timer(TObject*) { ++timerTicks; }

    int buttonClicks = 0;
    int editChanges = 0;
    int saveClicks = 0;
    int timerTicks = 0;
};
// The class is implemented in this test file.
VELMORA_IMPLEMENT_CLASS(TSampleHandlers)

namespace {

QString HexLines(const QByteArray& bytes, const QString& indent)
{
    QString text;
    // Each byte becomes two upper-case hex digits; the form text expects upper case.
    const QString hex = QString::fromLatin1(bytes.toHex().toUpper());
    // The hex is cut into lines of 64 digits (32 bytes). Each line starts with CRLF and the
    // indent, so the opening brace ends its own line. Example: 40 bytes give 80 digits, split into
    // lines of 64 and 16.
    for (qsizetype i = 0; i < hex.size(); i += 64)
        text += QStringLiteral("\r\n") + indent + hex.mid(i, 64);
    return text;
}

// A 2 by 2 bitmap as TPicture streams it: the class name, then the size and
// the BMP bytes.
QByteArray PictureData()
{
    TBitmap bitmap;
    bitmap.SetSize(2, 2);
    bitmap.Canvas()->SetPixels(0, 0, clRed);
    // The read test checks that pixel (0, 0) comes back red.
    bitmap.Canvas()->SetPixels(1, 1, clBlue);
    TMemoryStream stream;
    const QByteArray name = "TBitmap";
    // The class name is written with a one-byte length before it (7 for TBitmap), and the bitmap's
    // own data follows.
    const uint8_t length = uint8_t(name.size());
    stream.WriteBuffer(&length, 1);
    stream.WriteBytes(name);
    bitmap.WriteData(stream);
    return stream.Bytes();
}

QString SampleFormText()
{
    // The text holds a top-aligned panel, an edit, a button anchored top and right, a list box
    // anchored to stretch down, a check box, an image, a main menu and a timer. Three event
    // properties name handlers from the map.
    QString text = QStringLiteral(
        "object Form1: TForm\n"
        "  Left = 100\n"
        "  Top = 80\n"
        "  Caption = 'Sample'\n"
        "  ClientHeight = 240\n"
        "  ClientWidth = 320\n"
        "  Color = clBtnFace\n"
        "  Font.Charset = DEFAULT_CHARSET\n"
        "  Font.Color = clWindowText\n"
        "  Font.Height = -11\n"
        "  Font.Name = 'Tahoma'\n"
        "  Font.Style = []\n"
        "  Menu = MainMenu1\n"
        "  Position = poDesigned\n"
        "  object Panel1: TPanel\n"
        "    Left = 0\n"
        "    Top = 0\n"
        "    Width = 320\n"
        "    Height = 41\n"
        "    Align = alTop\n"
        "    TabOrder = 0\n"
        "    Caption = 'Header'\n"
        "  end\n"
        "  object Edit1: TEdit\n"
        "    Left = 8\n"
        "    Top = 56\n"
        "    Width = 121\n"
        "    Height = 21\n"
        "    TabOrder = 1\n"
        "    Text = 'Edit1'\n"
        "    OnChange = Edit1Change\n"
        "  end\n"
        "  object Button1: TButton\n"
        "    Left = 232\n"
        "    Top = 56\n"
        "    Width = 75\n"
        "    Height = 25\n"
        "    Anchors = [akTop, akRight]\n"
        "    TabOrder = 2\n"
        "    Caption = '&OK'\n"
        "    Default = True\n"
        "    ModalResult = 1\n"
        "    OnClick = Button1Click\n"
        "  end\n"
        "  object ListBox1: TListBox\n"
        "    Left = 8\n"
        "    Top = 88\n"
        "    Width = 121\n"
        "    Height = 97\n"
        "    Anchors = [akLeft, akTop, akBottom]\n"
        "    TabOrder = 3\n"
        "    Items.Strings = (\n"
        "      'One'\n"
        "      'Two')\n"
        "  end\n"
        "  object CheckBox1: TCheckBox\n"
        "    Left = 144\n"
        "    Top = 88\n"
        "    Width = 97\n"
        "    Height = 17\n"
        "    TabOrder = 4\n"
        "    Caption = 'Check'\n"
        "    State = cbChecked\n"
        "  end\n"
        "  object Image1: TImage\n"
        "    Left = 144\n"
        "    Top = 120\n"
        "    Width = 32\n"
        "    Height = 32\n"
        "    Picture.Data = {@PICTURE@}\n"
        "  end\n"
        "  object MainMenu1: TMainMenu\n"
        "    object File1: TMenuItem\n"
        "      Caption = '&File'\n"
        "      object Save1: TMenuItem\n"
        "        Caption = '&Save'\n"
        "        ShortCut = 16467\n"
        "        OnClick = Save1Click\n"
        "      end\n"
        "    end\n"
        "  end\n"
        "  object Timer1: TTimer\n"
        "    Interval = 50\n"
        "    OnTimer = Timer1Timer\n"
        "  end\n"
        "end\n");
    // The literal uses LF, but the writer emits CRLF, and the round-trip test compares whole texts
    // exactly.
    text.replace(u'\n', QStringLiteral("\r\n"));
    // Six spaces of indent put the hex lines two deeper than the image's properties.
    text.replace(QStringLiteral("@PICTURE@"), HexLines(PictureData(), QStringLiteral("      ")));
    return text;
}

class FormText : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registering the classes lets the reader create components from the class names in the
        // text.
        RegisterGuiClasses();
        m_handlers = std::make_unique<TSampleHandlers>();
        TSampleHandlers* h = m_handlers.get();
        m_methods = {
            {"Button1Click", MakeMethod<&TSampleHandlers::Button1Click>(h)},
            {"Edit1Change", MakeMethod<&TSampleHandlers::Edit1Change>(h)},
            {"Save1Click", MakeMethod<&TSampleHandlers::Save1Click>(h)},
            {"Timer1Timer", MakeMethod<&TSampleHandlers::Timer1Timer>(h)},
        };
    }

    void Read(TComponent* root, const QString& text)
    {
        TReader reader(root);
        reader.OnFindMethod = [this](const QString& name, const TMethodTypeInfo*, TMethod& method) {
            // An unknown handler name returns false and leaves method as it was.
            auto it = m_methods.find(name);
            if (it == m_methods.end())
                return false;
            method = it->second;
            return true;
        };
        // The text is parsed into an object tree first, then read into the existing root.
        reader.ReadRootComponent(ParseObjectText(text));
    }

    QString Write(TComponent* root)
    {
        TWriter writer(root);
        writer.OnFindMethodName = [this](TObject*, const TPropInfo*, const TMethod& method) {
            // A reverse lookup by linear scan, comparing each bound method for equality.
            for (const auto& [name, value] : m_methods)
                if (value == method)
                    return name;
            // Any method that is not in the map is written with an empty name.
            return QString();
        };
        return ObjectTextString(writer.WriteRoot());
    }

    std::unique_ptr<TSampleHandlers> m_handlers;
    std::map<QString, TMethod> m_methods;
};

template <class T>
T* Find(TComponent* root, const char* name)
{
    // The cast gives null both when the name is missing and when the type differs. EXPECT_NE
    // records the name but lets the test go on, so callers must check before use, as the ASSERT
    // below does.
    auto* component = dynamic_cast<T*>(root->FindComponent(QString::fromLatin1(name)));
    EXPECT_NE(component, nullptr) << name;
    return component;
}

TEST_F(FormText, ReadsIntoLiveControlsAndWritesBackUnchanged)
{
    const QString text = SampleFormText();
    auto form = std::make_unique<TForm>(nullptr);
    Read(form.get(), text);

    EXPECT_EQ(form->Name(), u"Form1");
    EXPECT_EQ(form->Caption(), u"Sample");
    EXPECT_EQ(form->ClientWidth(), 320);
    EXPECT_EQ(form->ClientHeight(), 240);
    EXPECT_EQ(form->Widget()->windowTitle(), u"Sample");

    auto* panel = Find<TPanel>(form.get(), "Panel1");
    auto* edit = Find<TEdit>(form.get(), "Edit1");
    auto* button = Find<TButton>(form.get(), "Button1");
    auto* list = Find<TListBox>(form.get(), "ListBox1");
    auto* check = Find<TCheckBox>(form.get(), "CheckBox1");
    auto* image = Find<TImage>(form.get(), "Image1");
    auto* menu = Find<TMainMenu>(form.get(), "MainMenu1");
    auto* save = Find<TMenuItem>(form.get(), "Save1");
    auto* timer = Find<TTimer>(form.get(), "Timer1");
    ASSERT_TRUE(panel && edit && button && list && check && image && menu && save && timer);

    EXPECT_EQ(panel->Parent(), form.get());
    // The alTop panel spans the full 320 client width.
    EXPECT_EQ(panel->BoundsRect(), Bounds(0, 0, 320, 41));
    EXPECT_EQ(edit->Text(), u"Edit1");
    EXPECT_TRUE(button->Default());
    EXPECT_EQ(button->ModalResult(), mrOk);
    // The list's items are joined with CRLF, including after the last item.
    EXPECT_EQ(list->Items()->Text(), u"One\r\nTwo\r\n");
    EXPECT_TRUE(check->Checked());
    ASSERT_NE(image->Picture()->Graphic(), nullptr);
    EXPECT_EQ(image->Picture()->Width(), 2);
    EXPECT_EQ(static_cast<TBitmap*>(image->Picture()->Graphic())->Canvas()->Pixels(0, 0), clRed);
    EXPECT_EQ(form->Menu(), menu);
    EXPECT_EQ(save->Parent()->Caption(), u"&File");
    // The ShortCut number in the text reads back as Ctrl+S.
    EXPECT_EQ(save->ShortCut(), scCtrl | 'S');
    EXPECT_EQ(timer->Interval(), 50);
    EXPECT_EQ(edit->TabOrder(), 1);
    EXPECT_EQ(list->TabOrder(), 3);
    // Reading an edit's text is no change a user made.
    EXPECT_EQ(m_handlers->editChanges, 0);

    // The written text must match the input exactly: property order, line breaks, and the hex
    // layout of the picture data.
    EXPECT_EQ(Write(form.get()), text);
}

TEST_F(FormText, GeometryFollowsAlignAndAnchorsOnResize)
{
    auto form = std::make_unique<TForm>(nullptr);
    Read(form.get(), SampleFormText());
    auto* panel = Find<TPanel>(form.get(), "Panel1");
    auto* edit = Find<TEdit>(form.get(), "Edit1");
    auto* button = Find<TButton>(form.get(), "Button1");
    auto* list = Find<TListBox>(form.get(), "ListBox1");

    // The client grows by 80 across and 60 down: the panel gets 400 wide, the button moves from
    // 232 to 312, and the list grows from 97 to 157 high.
    form->SetClientWidth(400);
    form->SetClientHeight(300);

    EXPECT_EQ(panel->BoundsRect(), Bounds(0, 0, 400, 41)) << "alTop spans the new width";
    EXPECT_EQ(edit->BoundsRect(), Bounds(8, 56, 121, 21)) << "[akLeft, akTop] stays";
    EXPECT_EQ(button->BoundsRect(), Bounds(312, 56, 75, 25)) << "[akTop, akRight] keeps its right distance";
    EXPECT_EQ(list->BoundsRect(), Bounds(8, 88, 121, 157)) << "[akLeft, akTop, akBottom] stretches down";
    // The widgets sit where the controls say.
    EXPECT_EQ(button->Widget()->geometry(), QRect(312, 56, 75, 25));

    form->SetClientWidth(320);
    form->SetClientHeight(240);
    // Resizing back restores the original bounds exactly, so the anchors accumulate no drift.
    EXPECT_EQ(button->BoundsRect(), Bounds(232, 56, 75, 25));
    EXPECT_EQ(list->BoundsRect(), Bounds(8, 88, 121, 97));
}

TEST_F(FormText, TheEventsNamedInTheTextAreLive)
{
    auto form = std::make_unique<TForm>(nullptr);
    Read(form.get(), SampleFormText());
    Find<TEdit>(form.get(), "Edit1")->SetText(QStringLiteral("changed"));
    // Setting the text in code fires OnChange, unlike reading it from the form text.
    EXPECT_EQ(m_handlers->editChanges, 1);
    Find<TButton>(form.get(), "Button1")->Click();
    EXPECT_EQ(m_handlers->buttonClicks, 1);
    // The timer starts once the form is read: 50 ms later it has ticked.
    EXPECT_TRUE(Find<TTimer>(form.get(), "Timer1")->Active());
    // WaitUntil allows up to 3000 ms for the first tick.
    EXPECT_TRUE(test::WaitUntil([&] { return m_handlers->timerTicks > 0; }, 3000, QStringLiteral("the timer")));
}

// Every class of the layer reads its own default text back into the same
// text: its published properties stream.
TEST_F(FormText, EveryControlClassRoundTrips)
{
    // n counts from 1 in this order, and each name is the class name without its leading T plus n.
    // TStaticText is 11th and TPanel 12th, giving StaticText11 and Panel12.
    const std::vector<TClass> classes = {
        TLabel::StaticClass(), TEdit::StaticClass(), TMemo::StaticClass(), TButton::StaticClass(),
        TCheckBox::StaticClass(), TRadioButton::StaticClass(), TListBox::StaticClass(), TComboBox::StaticClass(),
        TGroupBox::StaticClass(), TScrollBar::StaticClass(), TStaticText::StaticClass(), TPanel::StaticClass(),
        TBevel::StaticClass(), TShape::StaticClass(), TImage::StaticClass(), TPaintBox::StaticClass(),
        TRadioGroup::StaticClass(), TSplitter::StaticClass(), TSpeedButton::StaticClass(), TBitBtn::StaticClass(),
        TScrollBox::StaticClass(),
    };
    auto form = std::make_unique<TForm>(nullptr);
    form->SetName(QStringLiteral("Form1"));
    int n = 0;
    for (TClass cls : classes) {
        auto* control = static_cast<TControl*>(CreateComponent(cls, form.get()));
        control->SetName(cls->ClassName().mid(1) + QString::number(++n));
        control->SetParent(form.get());
        // Staggered bounds give every control a distinct place in the written text.
        control->SetBounds(8 * n, 4 * n, 60, 20);
    }
    // Auto-sized controls take the size of their captions.
    Find<TLabel>(form.get(), "Label1")->SetCaption(QStringLiteral("&Label"));
    Find<TStaticText>(form.get(), "StaticText11")->SetCaption(QStringLiteral("Static"));
    auto* menu = new TPopupMenu(form.get());
    menu->SetName(QStringLiteral("PopupMenu1"));
    // The popup menu reference is written by name and resolved on reading to the copy's own
    // component.
    Find<TPanel>(form.get(), "Panel12")->SetPopupMenu(menu);
    auto* actions = new TActionList(form.get());
    actions->SetName(QStringLiteral("ActionList1"));
    auto* action = new TAction(form.get());
    action->SetName(QStringLiteral("Action1"));
    action->SetCaption(QStringLiteral("Run"));
    action->SetShortCut(TextToShortCut(QStringLiteral("F9")));
    action->SetActionList(actions);
    auto* images = new TImageList(form.get());
    images->SetName(QStringLiteral("ImageList1"));
    TBitmap glyph;
    glyph.SetSize(16, 16);
    // One blank 16x16 image gives the image list data to stream.
    images->Add(&glyph);
    auto* dialog = new TSaveDialog(form.get());
    dialog->SetName(QStringLiteral("SaveDialog1"));
    dialog->SetFilter(QStringLiteral("Text|*.txt"));

    // There is no hand-written text to compare with, so the check is that reading and writing
    // again yields the same text.
    const QString text = Write(form.get());
    auto copy = std::make_unique<TForm>(nullptr);
    Read(copy.get(), text);
    EXPECT_EQ(Write(copy.get()), text);
    // Every component, not just the controls, must be recreated by the read.
    EXPECT_EQ(copy->ComponentCount(), form->ComponentCount());
    EXPECT_EQ(Find<TPanel>(copy.get(), "Panel12")->PopupMenu(), copy->FindComponent(QStringLiteral("PopupMenu1")));
    EXPECT_EQ(Find<TImageList>(copy.get(), "ImageList1")->Count(), 1);
    EXPECT_EQ(Find<TAction>(copy.get(), "Action1")->ActionList(), copy->FindComponent(QStringLiteral("ActionList1")));
}

// A new control holds the defaults its class publishes, so a control nobody
// changed writes nothing but its geometry and place.
TEST_F(FormText, NewControlsHoldTheirPublishedDefaults)
{
    auto form = std::make_unique<TForm>(nullptr);
    for (TClass cls : {TLabel::StaticClass(), TEdit::StaticClass(), TMemo::StaticClass(), TButton::StaticClass(),
                       TCheckBox::StaticClass(), TRadioButton::StaticClass(), TListBox::StaticClass(),
                       TComboBox::StaticClass(), TGroupBox::StaticClass(), TScrollBar::StaticClass(),
                       TStaticText::StaticClass(), TPanel::StaticClass(), TBevel::StaticClass(),
                       TShape::StaticClass(), TImage::StaticClass(), TPaintBox::StaticClass(),
                       TRadioGroup::StaticClass(), TSplitter::StaticClass(), TSpeedButton::StaticClass(),
                       TBitBtn::StaticClass(), TScrollBox::StaticClass(), TTimer::StaticClass(),
                       TMainMenu::StaticClass(), TPopupMenu::StaticClass(), TMenuItem::StaticClass(),
                       TImageList::StaticClass(), TActionList::StaticClass(), TAction::StaticClass(),
                       TOpenDialog::StaticClass(), TSaveDialog::StaticClass(), TColorDialog::StaticClass(),
                       TFontDialog::StaticClass()}) {
        TComponent* component = CreateComponent(cls, form.get());
        // Components that are not controls, such as timers, menus, dialogs and actions, are
        // created but have no parent.
        if (auto* control = dynamic_cast<TControl*>(component))
            control->SetParent(form.get());
        // Only stored ordinal properties with a declared default are compared; these must equal
        // that default on a fresh component, so the writer leaves them out.
        for (const TPropInfo* property : StreamPropertyOrder(cls)) {
            if (property->ValueKind() != TPropValueKind::Ordinal || !property->HasDefault() ||
                !property->IsStored(component))
                continue;
            EXPECT_EQ(property->GetOrdinal(component), property->Default())
                << cls->ClassName().toStdString() << "." << property->Name().toStdString();
        }
    }
}

TEST_F(FormText, ABadTextLeavesTheFormAsItWas)
{
    auto form = std::make_unique<TForm>(nullptr);
    Read(form.get(), SampleFormText());
    const QString before = Write(form.get());
    QString broken = SampleFormText();
    // alNowhere is no TAlign value, so reading it fails with EReadError.
    broken.replace(QStringLiteral("Align = alTop"), QStringLiteral("Align = alNowhere"));
    auto other = std::make_unique<TForm>(nullptr);
    EXPECT_THROW(Read(other.get(), broken), EReadError);
    // The failed read leaves the target form with no components.
    EXPECT_EQ(other->ComponentCount(), 0);
    // A failed read into another form leaves the first one as it was.
    EXPECT_EQ(Write(form.get()), before);
}

} // namespace
} // namespace velmora
