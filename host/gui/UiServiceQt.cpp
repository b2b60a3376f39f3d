// The UI service of the program: Qt's standard dialogs.
#include "host/gui/GraphicsObjects.h"
#include "host/gui/UiService.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFormLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace velmora {

namespace {

// mbAll maps to the same Qt button as mbYesToAll; ShowMessageBox does not call this for mbAll.
// Values outside the enum give Ok.
QMessageBox::StandardButton QtButton(TMsgDlgBtn button)
{
    switch (button) {
    case mbYes: return QMessageBox::Yes;
    case mbNo: return QMessageBox::No;
    case mbOK: return QMessageBox::Ok;
    case mbCancel: return QMessageBox::Cancel;
    case mbAbort: return QMessageBox::Abort;
    case mbRetry: return QMessageBox::Retry;
    case mbIgnore: return QMessageBox::Ignore;
    case mbAll: return QMessageBox::YesToAll;
    case mbNoToAll: return QMessageBox::NoToAll;
    case mbYesToAll: return QMessageBox::YesToAll;
    case mbHelp: return QMessageBox::Help;
    case mbClose: return QMessageBox::Close;
    }
    return QMessageBox::Ok;
}

// mtCustom and any other value get no icon.
QMessageBox::Icon QtIcon(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    default: return QMessageBox::NoIcon;
    }
}

// The dialogs have no parent window: a form freed while its question is open
// would take a child dialog with it, in the middle of the dialog's own loop.
constexpr QWidget* kNoParent = nullptr;

class TQtUiService final : public TUiService {
public:
    TModalResult ShowMessageBox(const TMessageRequest& request) override
    {
        // NoButton leaves the box empty so that only the requested buttons are added below.
        QMessageBox box(QtIcon(request.type), request.caption, request.text, QMessageBox::NoButton,
                        kNoParent);
        std::vector<std::pair<QAbstractButton*, TMsgDlgBtn>> buttons;
        // Walking the enum range adds the buttons in the enum's declaration order, whatever order
        // the set was built in.
        for (int b = mbYes; b <= mbClose; ++b) {
            const auto button = TMsgDlgBtn(b);
            if (!request.buttons.Contains(button))
                continue;
            // mbAll and mbYesToAll share Qt's button; the second gets a text of its own.
            QAbstractButton* added = button == mbAll ? box.addButton(QStringLiteral("&All"), QMessageBox::YesRole)
                                                     : box.addButton(QtButton(button));
            buttons.emplace_back(added, button);
            // A default button that is not among the requested ones sets no default; the cast
            // gives null for a button that is not a QPushButton.
            if (button == request.defaultButton)
                box.setDefaultButton(qobject_cast<QPushButton*>(added));
        }
        box.exec();
        // Each added widget is paired with its button so the clicked widget maps back to the
        // button the caller asked for.
        for (const auto& [widget, button] : buttons)
            if (box.clickedButton() == widget)
                return ButtonModalResult(button);
        // When the clicked widget matches none of the added ones, the result is mrCancel if Cancel
        // was offered, else mrNone.
        return request.buttons.Contains(mbCancel) ? mrCancel : mrNone;
    }

    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override
    {
        bool ok = false;
        // The field is prefilled with value, which is overwritten only when the dialog is
        // accepted.
        const QString text =
            QInputDialog::getText(kNoParent, caption, prompt, QLineEdit::Normal, value, &ok);
        if (ok)
            value = text;
        return ok;
    }

    bool LoginQuery(const QString& caption, QString& user, QString& password) override
    {
        QDialog dialog(kNoParent);
        dialog.setWindowTitle(caption);
        // The layout and the widgets it receives become children of the dialog, so they are freed
        // with it when the dialog leaves scope.
        auto* form = new QFormLayout(&dialog);
        auto* userEdit = new QLineEdit(user);
        auto* passwordEdit = new QLineEdit();
        passwordEdit->setEchoMode(QLineEdit::Password);
        form->addRow(QStringLiteral("User Name:"), userEdit);
        form->addRow(QStringLiteral("Password:"), passwordEdit);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        form->addRow(buttons);
        // With a user name already given, the focus starts in the password field.
        if (!user.isEmpty())
            passwordEdit->setFocus();
        if (dialog.exec() != QDialog::Accepted)
            return false;
        user = userEdit->text();
        password = passwordEdit->text();
        return true;
    }

    bool ExecuteFileDialog(TFileDialogRequest& request) override
    {
        QFileDialog dialog(kNoParent, request.title, request.initialDir);
        dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // The overwrite question is asked by the save dialog component itself.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        // A save dialog accepts any name; an open dialog takes several existing files when
        // multiSelect is set, which wins over fileMustExist.
        if (request.save)
            dialog.setFileMode(QFileDialog::AnyFile);
        else
            dialog.setFileMode(request.multiSelect ? QFileDialog::ExistingFiles
                                                   : request.fileMustExist ? QFileDialog::ExistingFile
                                                                           : QFileDialog::AnyFile);
        if (!request.filters.isEmpty()) {
            dialog.setNameFilters(request.filters);
            // An out-of-range filterIndex is ignored and the dialog keeps its own initial filter.
            if (request.filterIndex >= 0 && request.filterIndex < request.filters.size())
                dialog.selectNameFilter(request.filters[request.filterIndex]);
        }
        if (!request.fileName.isEmpty())
            dialog.selectFile(request.fileName);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        request.files = dialog.selectedFiles();
        // indexOf gives -1 when the chosen filter is not in the list, for example with no filters,
        // and the max turns that into 0.
        request.filterIndex = std::max(0, int(request.filters.indexOf(dialog.selectedNameFilter())));
        // An accepted dialog with no selected files still counts as cancelled.
        return !request.files.isEmpty();
    }

    bool ChooseColor(TColor& color) override
    {
        const QColor chosen = QColorDialog::getColor(ColorToQColor(color), kNoParent);
        // QColorDialog returns an invalid colour when cancelled, and the colour is then left
        // unchanged.
        if (!chosen.isValid())
            return false;
        color = QColorToColor(chosen);
        return true;
    }

    bool ChooseFont(TFont& font) override
    {
        bool ok = false;
        // ok stays false on cancel, and the font is then left untouched.
        const QFont chosen = QFontDialog::getFont(&ok, font.ToQFont(), kNoParent);
        if (ok)
            font.SetFromQFont(chosen);
        return ok;
    }
};

} // namespace

std::unique_ptr<TUiService> CreateQtUiService()
{
    return std::make_unique<TQtUiService>();
}

} // namespace velmora
