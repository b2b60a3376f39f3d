// Renders a form text to a PNG for people to look at. Not a test.
//
//   velmora_gui_screenshot [--dump] [FORM.sfm] [OUT.png]
//
// Without a form file it renders the built-in sample form. Run it under
// Xvfb for a real window system (xvfb-run -a build/bin/velmora_gui_screenshot
// sample.png) or with QT_QPA_PLATFORM=offscreen; --dump also prints the form
// text as the writer gives it back.
#include "host/gui/Application.h"
#include "host/gui/Form.h"
#include "host/gui/StdCtrlsLists.h"
#include "host/gui/UiServiceRecording.h"
#include "host/rtl/ComponentReader.h"
#include "host/rtl/ComponentWriter.h"
#include "host/rtl/Exceptions.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QStyleFactory>
#include <QTextStream>
#include <QThread>
#include <QWidget>
#include <cstdio>

namespace {

// Sample form in form-text format with LF breaks; main turns them into CR LF before reading. Its
// Menu property names MainMenu1, which the text declares only at its end.
const char* kSampleForm = R"(object SampleForm: TForm
  Left = 0
  Top = 0
  Caption = 'Velmora sample form'
  ClientHeight = 300
  ClientWidth = 440
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  Menu = MainMenu1
  Position = poDesigned
  object Panel1: TPanel
    Left = 0
    Top = 0
    Width = 440
    Height = 41
    Align = alTop
    TabOrder = 0
    Caption = 'Panel aligned to the top'
  end
  object Label1: TLabel
    Left = 8
    Top = 52
    Width = 30
    Height = 13
    Caption = '&Name:'
  end
  object Edit1: TEdit
    Left = 64
    Top = 48
    Width = 200
    Height = 21
    TabOrder = 1
    Text = 'Edit1'
  end
  object Button1: TButton
    Left = 356
    Top = 48
    Width = 75
    Height = 25
    Anchors = [akTop, akRight]
    TabOrder = 2
    Caption = '&OK'
    Default = True
  end
  object ListBox1: TListBox
    Left = 8
    Top = 80
    Width = 121
    Height = 120
    TabOrder = 3
    Items.Strings = (
      'One'
      'Two'
      'Three')
  end
  object CheckBox1: TCheckBox
    Left = 144
    Top = 80
    Width = 120
    Height = 17
    TabOrder = 4
    Caption = 'Check box'
    State = cbChecked
  end
  object RadioGroup1: TRadioGroup
    Left = 144
    Top = 104
    Width = 120
    Height = 96
    Caption = 'Choice'
    Items.Strings = (
      'First'
      'Second'
      'Third')
    ItemIndex = 1
    TabOrder = 5
  end
  object Memo1: TMemo
    Left = 280
    Top = 80
    Width = 150
    Height = 120
    Anchors = [akLeft, akTop, akRight]
    Lines.Strings = (
      'A memo'
      'with two lines')
    TabOrder = 6
  end
  object Shape1: TShape
    Left = 8
    Top = 212
    Width = 65
    Height = 65
    Brush.Color = clYellow
    Shape = stCircle
  end
  object ComboBox1: TComboBox
    Left = 144
    Top = 212
    Width = 145
    Height = 21
    Style = csDropDownList
    Items.Strings = (
      'Alpha'
      'Beta')
    ItemIndex = 0
    TabOrder = 7
  end
  object MainMenu1: TMainMenu
    object File1: TMenuItem
      Caption = '&File'
      object Open1: TMenuItem
        Caption = '&Open'
        ShortCut = 16463
      end
    end
    object Help1: TMenuItem
      Caption = '&Help'
    end
  end
end
)";

// Raises EFOpenError naming the file when it cannot be opened, instead of returning empty bytes.
QByteArray ReadFile(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        throw velmora::EFOpenError(QStringLiteral("Cannot open file \"%1\"").arg(name));
    return file.readAll();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Fixes the style and the font so the picture does not depend on the desktop's own settings.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    QApplication::setFont(font);
    velmora::SetUiService(velmora::CreateConsoleUiService());

    // Drops the program name; every --dump is removed wherever it appears, and the remaining
    // arguments are sorted by suffix.
    QStringList args = QApplication::arguments().mid(1);
    const bool dump = args.removeAll(QStringLiteral("--dump")) > 0;
    QString formFile, output = QStringLiteral("form.png");
    // Any argument ending in .png, in any case, becomes the output and any other argument becomes
    // the form file, with the last one winning; "a.sfm b.PNG" writes b.PNG from a.sfm, and with no
    // arguments the sample goes to form.png.
    for (const QString& arg : args) {
        if (arg.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
            output = arg;
        else
            formFile = arg;
    }
    try {
        // Only the built-in sample needs its breaks turned into CR LF; a file's bytes are read as
        // they are.
        const QByteArray text = formFile.isEmpty() ? QByteArray(kSampleForm).replace("\n", "\r\n") : ReadFile(formFile);
        auto* form = new velmora::TForm(nullptr);
        velmora::ReadComponentText(text, form);
        form->Show();
        // Let the window system map and paint the window.
        for (int i = 0; i < 20; ++i) {
            QApplication::processEvents();
            QThread::msleep(10);
        }
        // grab renders the form's widget into a pixmap; if saving fails the program reports it and
        // exits with 1.
        if (!form->Widget()->grab().save(output, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
            return 1;
        }
        std::printf("wrote %s (%dx%d)\n", qPrintable(output), form->Width(), form->Height());
        // The dump is written after the PNG, so it shows the form as it was read and shown.
        if (dump)
            std::fputs(velmora::ComponentToText(form).constData(), stdout);
        form->Free();
    } catch (const velmora::Exception& e) {
        std::fprintf(stderr, "%s: %s\n", e.ClassName(), qPrintable(e.Message()));
        return 1;
    }
    return 0;
}
