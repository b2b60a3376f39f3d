/*
 * Shows message boxes, input queries and the file, colour and font dialogs by filling a request
 * and passing it to UiService(). The file dialogs turn the pipe-separated filter into Qt filter
 * strings and send a zero-based filter index. They take the chosen files back only when the user
 * accepts. TSaveDialog repeats the open dialog while the user refuses to replace an existing file.
 * The colour and font dialogs edit a copy, so cancelling leaves the property as it was. Each
 * Execute calls OnShow before the service and OnClose after it, whatever the answer.
 */
#include "host/gui/Dialogs.h"

#include "host/gui/Application.h"
#include "host/rtl/RttiProperty.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TCommonDialog)
VELMORA_IMPLEMENT_CLASS(TOpenDialog)
VELMORA_IMPLEMENT_CLASS(TSaveDialog)
VELMORA_IMPLEMENT_CLASS(TColorDialog)
VELMORA_IMPLEMENT_CLASS(TFontDialog)
VELMORA_IMPLEMENT_ENUM(TOpenOption, "ofReadOnly", "ofOverwritePrompt", "ofHideReadOnly", "ofNoChangeDir",
                       "ofShowHelp", "ofNoValidate", "ofAllowMultiSelect", "ofExtensionDifferent", "ofPathMustExist",
                       "ofFileMustExist", "ofCreatePrompt", "ofShareAware", "ofNoReadOnlyReturn",
                       "ofNoTestFileCreate", "ofNoNetworkButton", "ofNoLongNames", "ofOldStyleDialog",
                       "ofNoDereferenceLinks", "ofEnableIncludeNotify", "ofEnableSizing", "ofDontAddToRecent",
                       "ofForceShowHidden")
VELMORA_IMPLEMENT_SET(TOpenOptions, TOpenOption)

// ---- message functions ----

TModalResult MessageDlg(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext,
                        TMsgDlgBtn defaultButton)
{
    (void)helpContext;
    // mtCustom boxes carry the application title; an empty button set becomes a single OK button,
    // and helpContext goes unused.
    TMessageRequest request;
    request.caption = type == mtCustom ? Application()->Title() : MessageTypeCaption(type);
    request.text = message;
    request.type = type;
    request.buttons = buttons.IsEmpty() ? TMsgDlgButtons{mbOK} : buttons;
    request.defaultButton = defaultButton;
    return UiService()->ShowMessageBox(request);
}

TModalResult MessageDlg(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext)
{
    // The default button is the first of OK, Yes, … as the host library orders them.
    TMsgDlgBtn first = mbOK;
    // The list is in priority order, not enum order: {mbOK, mbCancel} gives mbOK, {mbYes, mbNo,
    // mbCancel} gives mbYes and {mbAbort, mbRetry, mbIgnore} gives mbRetry; with no buttons the
    // default stays mbOK.
    for (TMsgDlgBtn b : {mbYes, mbOK, mbAll, mbYesToAll, mbRetry, mbIgnore, mbNo, mbNoToAll, mbAbort, mbCancel,
                         mbClose, mbHelp})
        if (buttons.Contains(b)) {
            first = b;
            break;
        }
    return MessageDlg(message, type, buttons, helpContext, first);
}

void ShowMessage(const QString& message)
{
    MessageDlg(message, mtCustom, TMsgDlgButtons{mbOK}, 0, mbOK);
}

bool InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    // The service edits a copy, so value keeps its text when the query is cancelled.
    QString answer = value;
    if (!UiService()->InputQuery(caption, prompt, answer))
        return false;
    value = answer;
    return true;
}

QString InputBox(const QString& caption, const QString& prompt, const QString& defaultValue)
{
    QString value = defaultValue;
    return InputQuery(caption, prompt, value) ? value : defaultValue;
}

// Each description|patterns pair becomes one Qt filter with blank-separated patterns in brackets:
// "Text files|*.txt;*.log|All|*.*" gives "Text files (*.txt *.log)" and "All (*.*)"; an empty
// filter gives an empty list.
QStringList HostFilterToQt(const QString& filter)
{
    QStringList result;
    if (filter.isEmpty())
        return result;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        // A last description without patterns, or with empty patterns, accepts every file with
        // "*".
        QString patterns = i + 1 < parts.size() ? parts[i + 1].trimmed() : QStringLiteral("*");
        if (patterns.isEmpty())
            patterns = QStringLiteral("*");
        QStringList list = patterns.split(u';', Qt::SkipEmptyParts);
        for (QString& p : list)
            p = p.trimmed();
        const QString qtPatterns = list.join(u' ');
        if (description.isEmpty()) {
            result << QStringLiteral("(%1)").arg(qtPatterns);
            continue;
        }
        // "Text (*.txt)" already names its patterns; Qt reads the last group in brackets.
        static const QRegularExpression trailing(QStringLiteral("\\(([^()]*)\\)\\s*$"));
        const QRegularExpressionMatch match = trailing.match(description);
        if (match.hasMatch()) {
            // Splitting on semicolons and blanks lets "(*.txt; *.log)" equal the list *.txt,
            // *.log; the comparison also needs the same order.
            QStringList shown = match.captured(1).split(QRegularExpression(QStringLiteral("[;\\s]+")),
                                                        Qt::SkipEmptyParts);
            if (shown == list) {
                // The description's own bracket group is replaced by the Qt form, so "Text
                // (*.txt)|*.txt" gives "Text (*.txt)" instead of repeating the pattern.
                result << description.left(match.capturedStart()).trimmed() + QStringLiteral(" (%1)").arg(qtPatterns);
                continue;
            }
        }
        result << QStringLiteral("%1 (%2)").arg(description, qtPatterns);
    }
    return result;
}

// ---- TCommonDialog ----

void TCommonDialog::Publish()
{
    RegisterProperty<TCommonDialog>("HelpContext", &TCommonDialog::HelpContext, &TCommonDialog::SetHelpContext)
        .Default(0);
    RegisterProperty<TCommonDialog>("OnClose", &TCommonDialog::GetOnClose, &TCommonDialog::SetOnClose);
    RegisterProperty<TCommonDialog>("OnShow", &TCommonDialog::GetOnShow, &TCommonDialog::SetOnShow);
}

// ---- TOpenDialog ----

TOpenDialog::TOpenDialog(TComponent* owner) : TCommonDialog(owner), m_files(std::make_unique<TStringList>()) {}
TOpenDialog::~TOpenDialog() = default;

void TOpenDialog::Publish()
{
    RegisterProperty<TOpenDialog>("DefaultExt", &TOpenDialog::DefaultExt, &TOpenDialog::SetDefaultExt);
    RegisterProperty<TOpenDialog>("FileName", &TOpenDialog::FileName, &TOpenDialog::SetFileName);
    RegisterProperty<TOpenDialog>("Filter", &TOpenDialog::Filter, &TOpenDialog::SetFilter);
    RegisterProperty<TOpenDialog>("FilterIndex", &TOpenDialog::FilterIndex, &TOpenDialog::SetFilterIndex).Default(1);
    RegisterProperty<TOpenDialog>("InitialDir", &TOpenDialog::InitialDir, &TOpenDialog::SetInitialDir);
    RegisterProperty<TOpenDialog>("Options", &TOpenDialog::Options, &TOpenDialog::SetOptions)
        .Default(TOpenOptions{ofHideReadOnly, ofEnableSizing}.Bits());
    RegisterProperty<TOpenDialog>("Title", &TOpenDialog::Title, &TOpenDialog::SetTitle);
}

// Only one leading dot is removed: ".txt" is stored as "txt".
void TOpenDialog::SetDefaultExt(const QString& ext)
{
    // Stored without the dot, as the host library keeps it.
    m_defaultExt = ext.startsWith(u'.') ? ext.mid(1) : ext;
}

// With DefaultExt "txt", "report" becomes "report.txt", while "report.csv" and an empty name stay
// as they are.
QString TOpenDialog::WithDefaultExt(const QString& fileName) const
{
    if (m_defaultExt.isEmpty() || fileName.isEmpty() || !QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    return fileName + u'.' + m_defaultExt;
}

bool TOpenDialog::Execute()
{
    TFileDialogRequest request;
    request.save = IsSaveDialog();
    request.title = m_title;
    // Without InitialDir the dialog opens in FileName's folder; a bare name such as "report.txt"
    // has the path ".", which is cleared so the service chooses.
    request.initialDir = m_initialDir.isEmpty() ? QFileInfo(m_fileName).path() : m_initialDir;
    if (request.initialDir == u".")
        request.initialDir.clear();
    request.fileName = m_fileName;
    request.filters = HostFilterToQt(m_filter);
    // FilterIndex is one-based; it is made zero-based and clamped to the filters: 5 with three
    // filters gives 2, and 0, or no filters at all, gives 0.
    request.filterIndex = std::clamp(m_filterIndex - 1, 0, std::max(0, int(request.filters.size()) - 1));
    request.multiSelect = m_options.Contains(ofAllowMultiSelect);
    request.fileMustExist = m_options.Contains(ofFileMustExist);
    OnShow(this);
    const bool accepted = UiService()->ExecuteFileDialog(request);
    OnClose(this);
    // On cancel or an empty selection, Files, FileName and FilterIndex keep their earlier values.
    if (!accepted || request.files.isEmpty())
        return false;
    m_files->Clear();
    for (const QString& file : request.files)
        m_files->Add(WithDefaultExt(file));
    // FileName takes the first file, already carrying the default extension; the index goes back
    // one-based.
    m_fileName = m_files->Get(0);
    m_filterIndex = request.filterIndex + 1;
    return true;
}

bool TSaveDialog::Execute()
{
    // Each refusal to replace shows the dialog again; a bounded number of
    // rounds keeps a misbehaving service from looping for ever.
    for (int round = 0; round < 100; ++round) {
        // Each round starts from FileName, which the previous round set to the refused name.
        if (!TOpenDialog::Execute())
            return false;
        // The test uses FileName after the default extension was added, so "report" with
        // DefaultExt "txt" is checked as "report.txt".
        if (!Options().Contains(ofOverwritePrompt) || !QFileInfo::exists(FileName()))
            return true;
        const QString question =
            QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QDir::toNativeSeparators(FileName()));
        // No is the default button; any answer but Yes shows the dialog again.
        if (MessageDlg(question, mtConfirmation, mbYesNo, 0, mbNo) == mrYes)
            return true;
    }
    return false;
}

// ---- TColorDialog, TFontDialog ----

void TColorDialog::Publish()
{
    RegisterProperty<TColorDialog>("Color", &TColorDialog::Color, &TColorDialog::SetColor)
        .Type(TypeInfoTColor())
        .Default(clBlack);
}

bool TColorDialog::Execute()
{
    TColor color = m_color;
    OnShow(this);
    const bool accepted = UiService()->ChooseColor(color);
    OnClose(this);
    if (accepted)
        m_color = color;
    return accepted;
}

TFontDialog::TFontDialog(TComponent* owner) : TCommonDialog(owner), m_font(std::make_unique<TFont>()) {}
TFontDialog::~TFontDialog() = default;

void TFontDialog::Publish()
{
    RegisterProperty<TFontDialog>("Font", &TFontDialog::Font, &TFontDialog::SetFont);
}

bool TFontDialog::Execute()
{
    TFont font;
    font.Assign(m_font.get());
    OnShow(this);
    const bool accepted = UiService()->ChooseFont(font);
    OnClose(this);
    if (accepted)
        m_font->Assign(&font);
    return accepted;
}

} // namespace velmora
