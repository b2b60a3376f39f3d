#pragma once
// The common dialogs as components (TOpenDialog, TSaveDialog, TColorDialog,
// TFontDialog) and the message functions (MessageDlg, ShowMessage,
// InputQuery, InputBox). All of them ask through the UI service.

#include "host/gui/GraphicsObjects.h"
#include "host/gui/UiService.h"
#include "host/rtl/Component.h"
#include "host/rtl/StringList.h"

namespace velmora {

// Message dialogs: the caption follows the type ("Warning", "Error",
// "Information", "Confirm"; the application title for mtCustom).
TModalResult MessageDlg(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);
TModalResult MessageDlg(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext,
                        TMsgDlgBtn defaultButton);
// An OK box captioned with the application title.
void ShowMessage(const QString& message);
// True when the user accepted; value keeps its text otherwise.
bool InputQuery(const QString& caption, const QString& prompt, QString& value);
// The text entered, or defaultValue when the user cancelled.
QString InputBox(const QString& caption, const QString& prompt, const QString& defaultValue);

// "Text files (*.txt)|*.txt;*.text|All files|*.*" as Qt's name filters.
QStringList HostFilterToQt(const QString& filter);

enum TOpenOption : uint8_t {
    ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate, ofAllowMultiSelect,
    ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt, ofShareAware, ofNoReadOnlyReturn,
    ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, ofOldStyleDialog, ofNoDereferenceLinks,
    ofEnableIncludeNotify, ofEnableSizing, ofDontAddToRecent, ofForceShowHidden
};
VELMORA_DECLARE_ENUM(TOpenOption)
using TOpenOptions = TSet<TOpenOption>;
VELMORA_DECLARE_SET(TOpenOptions, TOpenOption)

class TCommonDialog : public TComponent {
    VELMORA_CLASS(TCommonDialog, TComponent)

    explicit TCommonDialog(TComponent* owner) : TComponent(owner) {}
    static void Publish();

    // Shows the dialog; true when the user accepted.
    virtual bool Execute() = 0;
    int HelpContext() const { return m_helpContext; }
    void SetHelpContext(int context) { m_helpContext = context; }

    TNotifyEvent OnShow;
    TNotifyEvent OnClose;
    TNotifyEvent GetOnShow() const { return OnShow; }
    void SetOnShow(const TNotifyEvent& e) { OnShow = e; }
    TNotifyEvent GetOnClose() const { return OnClose; }
    void SetOnClose(const TNotifyEvent& e) { OnClose = e; }

private:
    int m_helpContext = 0;
};

class TOpenDialog : public TCommonDialog {
    VELMORA_CLASS(TOpenDialog, TCommonDialog)

    explicit TOpenDialog(TComponent* owner);
    ~TOpenDialog() override;
    static void Publish();

    bool Execute() override;

    QString DefaultExt() const { return m_defaultExt; }
    void SetDefaultExt(const QString& ext);
    QString FileName() const { return m_fileName; }
    void SetFileName(const QString& name) { m_fileName = name; }
    // The chosen files (one unless ofAllowMultiSelect).
    TStrings* Files() const { return m_files.get(); }
    QString Filter() const { return m_filter; }
    void SetFilter(const QString& filter) { m_filter = filter; }
    // 1-based, as in the host library.
    int FilterIndex() const { return m_filterIndex; }
    void SetFilterIndex(int index) { m_filterIndex = index; }
    QString InitialDir() const { return m_initialDir; }
    void SetInitialDir(const QString& dir) { m_initialDir = dir; }
    TOpenOptions Options() const { return m_options; }
    void SetOptions(TOpenOptions options) { m_options = options; }
    QString Title() const { return m_title; }
    void SetTitle(const QString& title) { m_title = title; }

protected:
    virtual bool IsSaveDialog() const { return false; }
    // Adds DefaultExt to a name without extension.
    QString WithDefaultExt(const QString& fileName) const;

private:
    QString m_defaultExt;
    QString m_fileName;
    std::unique_ptr<TStringList> m_files;
    QString m_filter;
    int m_filterIndex = 1;
    QString m_initialDir;
    TOpenOptions m_options{ofHideReadOnly, ofEnableSizing};
    QString m_title;
};

class TSaveDialog : public TOpenDialog {
    VELMORA_CLASS(TSaveDialog, TOpenDialog)

    explicit TSaveDialog(TComponent* owner) : TOpenDialog(owner) {}

    // With ofOverwritePrompt, choosing an existing file asks "… already
    // exists. Do you want to replace it?"; No shows the dialog again.
    bool Execute() override;

protected:
    bool IsSaveDialog() const override { return true; }
};

class TColorDialog : public TCommonDialog {
    VELMORA_CLASS(TColorDialog, TCommonDialog)

    explicit TColorDialog(TComponent* owner) : TCommonDialog(owner) {}
    static void Publish();

    bool Execute() override;
    TColor Color() const { return m_color; }
    void SetColor(TColor color) { m_color = color; }

private:
    TColor m_color = clBlack;
};

class TFontDialog : public TCommonDialog {
    VELMORA_CLASS(TFontDialog, TCommonDialog)

    explicit TFontDialog(TComponent* owner);
    ~TFontDialog() override;
    static void Publish();

    bool Execute() override;
    TFont* Font() const { return m_font.get(); }
    void SetFont(TFont* font) { m_font->Assign(font); }

private:
    std::unique_ptr<TFont> m_font;
};

} // namespace velmora
