// Renders the code editor with a coloured Pascal unit (breakpoint, execution
// line, code-line dots, a selection) and a Basic unit (an error line, white
// on red) to PNGs for people to look at. Not run by the tests.
//   velmora_editor_screenshot [output-folder]   (default: build/screenshots)
#include "editor/KelMemo.h"
#include "editor/KelmBS.h"
#include "editor/KelmPS.h"
#include "host/gui/Form.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>
#include <cstdio>

using namespace velmora;

namespace {

// A Pascal text with both comment forms, single- and double-quoted strings, a $ hex number and
// keywords, for the styler to colour.
const char* const kPascalUnit = R"(unit Shapes;
{ Areas of the usual shapes,
  printed with two decimals }
interface

uses SysUtils;

function Area(Kind: string; Size: Double): Double;

implementation

const
  Pi2 = 6.28318;  // two pi
  Mask = $1F;

function Area(Kind: string; Size: Double): Double;
begin
  if Kind = 'circle' then
    Result := Size * Size * Pi2 / 2
  else if Kind = "square" then
    Result := Size * Size
  else
    raise Exception.Create('unknown shape: ' + Kind);
end;

begin
  ShowMessage(FormatFloat('0.00', Area('circle', 2)));
end.)";

// The Basic counterpart, with a quote comment, a string and a 0x number.
const char* const kBasicUnit = R"(' Counts down and prints
Dim Count As Integer
Count = 0x1F
Sub Tick(Step As Integer)
  Count = Count - Step  ' one step
  If Count < 0 Then
    Print "done"
  End If
End Sub
Tick 3)";

// Repaints and processes pending events before grabbing the widget, so the image shows the current
// state. A failed save is only reported on stderr; the exit code stays 0.
void Save(TKelMemo& memo, const QString& path)
{
    memo.Repaint();
    QApplication::processEvents();
    if (memo.Widget()->grab().save(path))
        std::printf("%s\n", qPrintable(path));
    else
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

} // namespace

int main(int argc, char** argv)
{
    // With no X display and no platform chosen, it uses the offscreen platform so it can run
    // without a screen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The default folder is beside the executable's directory, not the current directory.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                    : QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);

    TForm form(nullptr);
    form.SetBounds(0, 0, 720, 560);
    TKelPascalMemoStyler pascal(&form);
    TKelBasicMemoStyler basic(&form);
    auto* memo = new TKelMemo(&form);
    memo->SetParent(&form);
    memo->SetAlign(alClient);
    form.Show();

    memo->SetSyntaxStyles(&pascal);
    memo->Lines()->SetText(QString::fromUtf8(kPascalUnit));
    for (int line : {17, 18, 19, 20, 21, 22, 23, 27})
        memo->SetCodeLine(line, true);
    memo->SetBreakpoint(18, true);
    memo->ActiveLineSettings()->ShowActiveLine = true;
    memo->ActiveLineSettings()->ShowActiveLineIndicator = true;
    memo->SetActiveLine(27);
    memo->SetBookmark(1, 13);
    memo->Gutter()->ShowModified = true;
    memo->SetLineChanged(14, true);
    // The selection is set through the model, with positions as {column, row}.
    memo->Model().SetSelection({2, 13}, {5, 14});
    Save(*memo, folder + QStringLiteral("/editor-pascal.png"));

    // Clears the breakpoint and code-line marks explicitly before loading the Basic text.
    memo->ClearBreakpoints();
    memo->ClearCodeLines();
    memo->SetSyntaxStyles(&basic);
    memo->Lines()->SetText(QString::fromUtf8(kBasicUnit));
    // The IDE shows an error line white on red.
    memo->ActiveLineSettings()->ActiveLineColor = clRed;
    memo->ActiveLineSettings()->ActiveLineTextColor = clWhite;
    memo->SetActiveLine(4);
    Save(*memo, folder + QStringLiteral("/editor-basic.png"));
    return 0;
}
