#pragma once
// The UI service: the one road by which the host layer asks the user
// something — message boxes, input queries, file, colour and font dialogs.
// The program installs Qt dialogs, tests a recording double, the
// command-line runner standard output and input.

#include "host/gui/ControlTypes.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace velmora {

class TFont;

enum TMsgDlgType : uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
VELMORA_DECLARE_ENUM(TMsgDlgType)
enum TMsgDlgBtn : uint8_t { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose };
VELMORA_DECLARE_ENUM(TMsgDlgBtn)
using TMsgDlgButtons = TSet<TMsgDlgBtn>;
VELMORA_DECLARE_SET(TMsgDlgButtons, TMsgDlgBtn)

inline constexpr TMsgDlgButtons mbYesNo{mbYes, mbNo};
inline constexpr TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline constexpr TMsgDlgButtons mbYesAllNoAllCancel{mbYes, mbYesToAll, mbNo, mbNoToAll, mbCancel};
inline constexpr TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline constexpr TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};
inline constexpr TMsgDlgButtons mbAbortIgnore{mbAbort, mbIgnore};

// The modal result a button gives (mbOK gives mrOk …).
TModalResult ButtonModalResult(TMsgDlgBtn button);
// The caption of a message of that type: "Warning", "Error", "Information",
// "Confirm"; empty for mtCustom.
QString MessageTypeCaption(TMsgDlgType type);

// Message box flags and results, for Application->MessageBox.
enum : int {
    MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5, MB_ICONHAND = 0x10, MB_ICONERROR = 0x10, MB_ICONSTOP = 0x10, MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30, MB_ICONASTERISK = 0x40, MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON1 = 0x0, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

struct TMessageRequest {
    QString caption;
    QString text;
    TMsgDlgType type = mtCustom;
    TMsgDlgButtons buttons{mbOK};
    TMsgDlgBtn defaultButton = mbOK;
};

// A file dialog's question and, after it, the user's answer.
struct TFileDialogRequest {
    bool save = false;
    QString title;
    QString initialDir;
    QString fileName;
    // Qt filters ("Text (*.txt *.a)"), and the 0-based index of the chosen one.
    QStringList filters;
    int filterIndex = 0;
    bool multiSelect = false;
    bool fileMustExist = false;
    // The answer.
    QStringList files;
};

class TUiService {
public:
    virtual ~TUiService();
    // Shows a message and returns the modal result of the button chosen.
    virtual TModalResult ShowMessageBox(const TMessageRequest& request) = 0;
    // True when the user accepted; value holds the text then.
    virtual bool InputQuery(const QString& caption, const QString& prompt, QString& value) = 0;
    // True when the user chose files (request.files, filterIndex updated).
    virtual bool ExecuteFileDialog(TFileDialogRequest& request) = 0;
    virtual bool ChooseColor(TColor& color) = 0;
    virtual bool ChooseFont(TFont& font) = 0;
    // Asks for a user name (prefilled) and a password (masked); false when cancelled.
    virtual bool LoginQuery(const QString& caption, QString& user, QString& password) = 0;
};

// The installed service; by default Qt dialogs when a QApplication exists,
// else standard output and input.
TUiService* UiService();
// Installs a service and returns the previous one.
std::unique_ptr<TUiService> SetUiService(std::unique_ptr<TUiService> service);

std::unique_ptr<TUiService> CreateQtUiService();
// Questions on out, answers read line by line from in; at the end of input
// every question takes its default answer.
std::unique_ptr<TUiService> CreateConsoleUiService(FILE* in = stdin, FILE* out = stdout);

} // namespace velmora
