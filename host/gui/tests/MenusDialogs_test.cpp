// Shortcut texts, menu item trees and radio items, and the dialogs and
// message functions through the UI service: captions, results, filters,
// default extensions and the overwrite question.
#include "GuiTestSupport.h"

#include "host/gui/ActnList.h"
#include "host/gui/Application.h"
#include "host/gui/Dialogs.h"
#include "host/gui/Form.h"
#include "host/gui/Menus.h"
#include "host/gui/UiServiceRecording.h"
#include "host/rtl/tests/QStringPrint.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(ShortCuts, TextsBothWays)
{
    struct Case {
        TShortCut shortCut;
        const char* text;
    };
    // A TShortCut is a virtual key ORed with scShift, scCtrl and scAlt bits; each case must
    // convert to its text and back to the same value.
    const std::vector<Case> cases = {
        {scCtrl | 'S', "Ctrl+S"},
        {scShift | scCtrl | (VK_F1 + 8), "Shift+Ctrl+F9"},
        {scAlt | VK_RETURN, "Alt+Enter"},
        {VK_DELETE, "Del"},
        {VK_INSERT | scShift, "Shift+Ins"},
        {VK_F1 + 11, "F12"},
        {scCtrl | VK_OEM_PLUS, "Ctrl+="},
        {scCtrl | VK_ADD, "Ctrl+Num +"},
        {VK_PRIOR, "PgUp"},
        {scCtrl | '0', "Ctrl+0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShortCutToText(c.shortCut), QString::fromLatin1(c.text));
        EXPECT_EQ(TextToShortCut(QString::fromLatin1(c.text)), c.shortCut) << c.text;
    }
    // Parsing ignores case; a missing key or an unknown modifier name yields scNone.
    EXPECT_EQ(TextToShortCut(QStringLiteral("ctrl+s")), scCtrl | 'S') << "without regard to case";
    EXPECT_EQ(TextToShortCut(QStringLiteral("Ctrl+")), scNone);
    EXPECT_EQ(TextToShortCut(QStringLiteral("Hyper+Q")), scNone);
    EXPECT_EQ(ShortCutToText(scNone), QString());
    uint16_t key = 0;
    TShiftState shift;
    // ShortCutToKey splits the value back into key and shift state.
    ShortCutToKey(scShift | scAlt | 'K', key, shift);
    EXPECT_EQ(key, 'K');
    EXPECT_EQ(shift, (TShiftState{ssShift, ssAlt}));
}

TEST(ShortCuts, HotKeys)
{
    EXPECT_EQ(StripHotkey(QStringLiteral("&File")), u"File");
    // "&&" is a literal ampersand. Only a single '&' marks a hotkey, which GetHotkey returns in
    // upper case ('e' gives 'E'), or as a null char when there is none.
    EXPECT_EQ(StripHotkey(QStringLiteral("Save && &Exit")), u"Save & Exit");
    EXPECT_EQ(GetHotkey(QStringLiteral("Save && &exit")), u'E');
    EXPECT_TRUE(GetHotkey(QStringLiteral("A && B")).isNull());
}

TEST(Menus, ItemTreesRadioItemsAndQtActions)
{
    auto form = std::make_unique<TForm>(nullptr);
    auto* menu = new TPopupMenu(form.get());
    auto* view = new TMenuItem(form.get());
    view->SetCaption(QStringLiteral("&View"));
    menu->Items()->Add(view);
    std::vector<TMenuItem*> radios;
    // Three radio items in group 1 plus a "-" separator under View give four Qt actions in its
    // menu.
    for (const char* caption : {"Small", "Medium", "Large"}) {
        auto* item = new TMenuItem(form.get());
        item->SetCaption(QString::fromLatin1(caption));
        item->SetRadioItem(true);
        item->SetGroupIndex(1);
        view->Add(item);
        radios.push_back(item);
    }
    auto* line = new TMenuItem(form.get());
    line->SetCaption(QStringLiteral("-"));
    view->Add(line);

    ASSERT_NE(view->QtMenu(), nullptr);
    EXPECT_EQ(view->QtMenu()->actions().size(), 4);
    EXPECT_TRUE(line->QtAction()->isSeparator());
    EXPECT_EQ(radios[1]->GetParentMenu(), menu);
    EXPECT_EQ(radios[1]->MenuIndex(), 1);
    // Find matches the caption without regard to case.
    EXPECT_EQ(view->Find(QStringLiteral("large")), radios[2]);
    // The parent component of a top-level item is the menu; of a sub-item, its item.
    EXPECT_EQ(view->GetParentComponent(), menu);
    EXPECT_EQ(radios[0]->GetParentComponent(), view);

    radios[0]->SetChecked(true);
    // Checking Large unchecks Small, both in group 1, and the Qt action follows.
    radios[2]->SetChecked(true);
    EXPECT_FALSE(radios[0]->Checked()) << "radio items of a group exclude each other";
    EXPECT_TRUE(radios[2]->QtAction()->isChecked());

    EXPECT_THROW(view->Add(radios[0]), EMenuError) << "an item has one parent";
    EXPECT_THROW(radios[0]->Add(view), EMenuError) << "no cycles";

    int clicks = 0;
    radios[1]->OnClick = [&](TObject*) { ++clicks; };
    // Triggering the Qt action runs the item's OnClick.
    radios[1]->QtAction()->trigger();
    EXPECT_EQ(clicks, 1);

    radios[1]->Free();
    EXPECT_EQ(view->Count(), 3);
    EXPECT_EQ(view->QtMenu()->actions().size(), 3);
    // The form owned the menu, View, three radios and the line. Freeing Medium, then View with its
    // remaining three sub-items, leaves only the menu.
    view->Free();
    EXPECT_EQ(menu->Items()->Count(), 0);
    EXPECT_EQ(form->ComponentCount(), 1) << "the sub-items went with their parent";
}

TEST(Menus, ItemsLinkedToActionsTakeTheirStateAndExecuteThem)
{
    auto owner = std::make_unique<TForm>(nullptr);
    auto* list = new TActionList(owner.get());
    auto* action = new TAction(owner.get());
    action->SetActionList(list);
    action->SetCaption(QStringLiteral("&Wrap lines"));
    action->SetShortCut(TextToShortCut(QStringLiteral("Ctrl+W")));
    action->SetAutoCheck(true);
    int executed = 0;
    action->OnExecute = [&](TObject*) { ++executed; };
    auto* item = new TMenuItem(owner.get());
    // Linking copies the action's caption and shortcut to the item. A click executes the action,
    // and AutoCheck toggles its Checked, which the item mirrors.
    item->SetAction(action);
    EXPECT_EQ(item->Caption(), u"&Wrap lines");
    EXPECT_EQ(item->ShortCut(), scCtrl | 'W');
    item->Click();
    EXPECT_EQ(executed, 1);
    EXPECT_TRUE(action->Checked()) << "the action checks itself";
    EXPECT_TRUE(item->Checked()) << "and its item follows";
    // Disabling the action disables the item's Qt action and stops execution through Click.
    action->SetEnabled(false);
    EXPECT_FALSE(item->QtAction()->isEnabled());
    item->Click();
    EXPECT_EQ(executed, 1) << "a disabled action does not run";
    // List-level OnExecute handles first.
    action->SetEnabled(true);
    // Setting handled in the list's OnExecute keeps the action's own OnExecute from running.
    list->OnExecute = [](TBasicAction*, bool& handled) { handled = true; };
    item->Click();
    EXPECT_EQ(executed, 1);
    // Freeing the action clears the item's link, and clicking the unlinked item afterwards must
    // still be allowed.
    action->Free();
    EXPECT_EQ(item->Action(), nullptr) << "the link goes with the action";
    item->Click();
}

TEST(Menus, AutoCheckItemsToggleBeforeTheirClick)
{
    TMenuItem item(nullptr);
    item.SetAutoCheck(true);
    bool checkedInClick = false;
    // Read inside OnClick: AutoCheck has already toggled to true; a second click toggles back.
    item.OnClick = [&](TObject*) { checkedInClick = item.Checked(); };
    item.Click();
    EXPECT_TRUE(checkedInClick);
    item.Click();
    EXPECT_FALSE(item.Checked());
}

struct MessageCase {
    TMsgDlgType type;
    const char* caption;
};

TEST(Dialogs, MessageDlgCaptionsAndResults)
{
    TRecordingUiScope ui;
    Application()->SetTitle(QStringLiteral("GuiTests"));
    // Each type has its own caption; mtCustom falls back to the application title set above.
    const std::vector<MessageCase> cases = {
        {mtWarning, "Warning"}, {mtError, "Error"}, {mtInformation, "Information"},
        {mtConfirmation, "Confirm"}, {mtCustom, "GuiTests"},
    };
    for (const MessageCase& c : cases) {
        // One queued answer per call; the recording service returns it instead of asking.
        ui->messageAnswers.push_back(mrNo);
        EXPECT_EQ(MessageDlg(QStringLiteral("Save changes?"), c.type, mbYesNoCancel, 0), mrNo);
        const auto* shown = ui->Last(QStringLiteral("message"));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->caption, QString::fromLatin1(c.caption));
        EXPECT_EQ(shown->text, u"Save changes?");
        EXPECT_EQ(shown->message.buttons, mbYesNoCancel);
        // With Yes, No and Cancel offered, Yes is reported as the default button.
        EXPECT_EQ(shown->message.defaultButton, mbYes);
    }
    // Without a queued answer the default button answers.
    EXPECT_EQ(MessageDlg(QStringLiteral("Really?"), mtConfirmation, mbOKCancel, 0), mrOk);
    // ShowMessage uses the title as caption and offers OK only.
    ShowMessage(QStringLiteral("Done"));
    EXPECT_EQ(ui->Last(QStringLiteral("message"))->caption, u"GuiTests");
    EXPECT_EQ(ui->Last(QStringLiteral("message"))->message.buttons, TMsgDlgButtons{mbOK});

    ui->messageAnswers.push_back(mrRetry);
    // MB_ flags map onto the message request: MB_ICONEXCLAMATION shows as mtWarning, and the
    // queued mrRetry comes back as IDRETRY.
    EXPECT_EQ(Application()->MessageBox(QStringLiteral("Disk?"), QStringLiteral("Drive"),
                                        MB_RETRYCANCEL | MB_ICONEXCLAMATION),
              IDRETRY);
    EXPECT_EQ(ui->Last(QStringLiteral("message"))->message.type, mtWarning);
    // Nothing is queued, and MB_DEFBUTTON2 makes No the default, so the call answers IDNO.
    EXPECT_EQ(Application()->MessageBox(QStringLiteral("Go?"), QString(), MB_YESNO | MB_DEFBUTTON2), IDNO);
}

TEST(Dialogs, InputQueryAndInputBox)
{
    TRecordingUiScope ui;
    QString value = QStringLiteral("old");
    ui->inputAnswers.push_back(QStringLiteral("new"));
    EXPECT_TRUE(InputQuery(QStringLiteral("Rename"), QStringLiteral("Name:"), value));
    EXPECT_EQ(value, u"new");
    // A nullopt answer cancels the query.
    ui->inputAnswers.push_back(std::nullopt);
    EXPECT_FALSE(InputQuery(QStringLiteral("Rename"), QStringLiteral("Name:"), value));
    EXPECT_EQ(value, u"new") << "a cancelled query leaves the value";
    // With no queued answer, InputBox returns its default text.
    EXPECT_EQ(InputBox(QStringLiteral("Ask"), QStringLiteral("Q"), QStringLiteral("default")), u"default");
    EXPECT_EQ(ui->Last(QStringLiteral("input"))->caption, u"Ask");
}

TEST(Dialogs, HostFiltersBecomeQtFilters)
{
    struct Case {
        const char* host;
        QStringList qt;
    };
    // Host filters are description|patterns pairs, and semicolons in the patterns become spaces in
    // parentheses. A description whose own parentheses list the same patterns is rewritten instead
    // of suffixed. A lone description gets (*), and an empty filter gives no entries.
    const std::vector<Case> cases = {
        {"Text files (*.txt)|*.txt", {"Text files (*.txt)"}},
        {"Scripts|*.psc;*.bsc|All files|*.*", {"Scripts (*.psc *.bsc)", "All files (*.*)"}},
        {"Pascal (*.psc)|*.psc;*.pas", {"Pascal (*.psc) (*.psc *.pas)"}},
        {"Units (*.psc;*.bsc)|*.psc;*.bsc", {"Units (*.psc *.bsc)"}},
        {"Everything", {"Everything (*)"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HostFilterToQt(QString::fromLatin1(c.host)), c.qt) << c.host;
}

TEST(Dialogs, OpenDialogFilterIndexDefaultExtAndCancel)
{
    TRecordingUiScope ui;
    TOpenDialog dialog(nullptr);
    dialog.SetFilter(QStringLiteral("Pascal|*.psc|Basic|*.bsc"));
    // FilterIndex counts from 1, Qt's from 0: index 2 (Basic) becomes 1.
    dialog.SetFilterIndex(2);
    dialog.SetDefaultExt(QStringLiteral(".psc"));
    dialog.SetTitle(QStringLiteral("Open unit"));
    // No queued file answer makes Execute return false, as a cancel.
    EXPECT_FALSE(dialog.Execute()) << "no answer: cancelled";
    const auto* asked = ui->Last(QStringLiteral("open"));
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->file.filters, (QStringList{"Pascal (*.psc)", "Basic (*.bsc)"}));
    EXPECT_EQ(asked->file.filterIndex, 1);
    EXPECT_EQ(asked->caption, u"Open unit");

    // The default extension is appended to unit1, which has none, while unit2.bsc keeps its own;
    // the leading dot in ".psc" is not doubled.
    ui->fileAnswers.push_back(QStringList{"/tmp/unit1", "/tmp/unit2.bsc"});
    dialog.SetOptions(dialog.Options() + TOpenOptions{ofAllowMultiSelect});
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName(), u"/tmp/unit1.psc");
    EXPECT_EQ(dialog.Files()->ToStringList(), (QStringList{"/tmp/unit1.psc", "/tmp/unit2.bsc"}));
    EXPECT_TRUE(ui->Last(QStringLiteral("open"))->file.multiSelect);
}

TEST(Dialogs, SaveDialogAsksBeforeReplacing)
{
    TRecordingUiScope ui;
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("unit.psc"));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString fresh = dir.filePath(QStringLiteral("other.psc"));

    TSaveDialog dialog(nullptr);
    dialog.SetOptions(dialog.Options() + TOpenOptions{ofOverwritePrompt});
    // The user picks the existing file, declines, then picks a new one.
    ui->fileAnswers = {QStringList{existing}, QStringList{fresh}};
    ui->messageAnswers.push_back(mrNo);
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName(), fresh);
    EXPECT_EQ(ui->Count(QStringLiteral("save")), 2);
    ASSERT_EQ(ui->Count(QStringLiteral("message")), 1);
    EXPECT_TRUE(ui->Last(QStringLiteral("message"))->text.contains(QStringLiteral("already exists")));
    EXPECT_EQ(ui->Last(QStringLiteral("message"))->caption, u"Confirm");

    // Yes takes the existing file; without the option nobody asks.
    ui->fileAnswers = {QStringList{existing}};
    ui->messageAnswers.push_back(mrYes);
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName(), existing);
    // With no options, the existing file is accepted without a question, so the message count
    // stays at 2.
    dialog.SetOptions(TOpenOptions{});
    ui->fileAnswers = {QStringList{existing}};
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(ui->Count(QStringLiteral("message")), 2);
}

TEST(Dialogs, ColourAndFontDialogs)
{
    TRecordingUiScope ui;
    TColorDialog colors(nullptr);
    // The current colour is passed to the dialog by name and the queued blue is accepted. A second
    // Execute with nothing queued returns false and keeps it.
    colors.SetColor(clRed);
    ui->colorAnswers.push_back(clBlue);
    EXPECT_TRUE(colors.Execute());
    EXPECT_EQ(colors.Color(), clBlue);
    EXPECT_EQ(ui->Last(QStringLiteral("color"))->text, u"clRed");
    EXPECT_FALSE(colors.Execute());
    EXPECT_EQ(colors.Color(), clBlue);

    TFontDialog fonts(nullptr);
    ui->fontAnswers.push_back(QStringLiteral("Courier New"));
    EXPECT_TRUE(fonts.Execute());
    EXPECT_EQ(fonts.Font()->Name(), u"Courier New");
}

TEST(Dialogs, TheConsoleServiceReadsAnswersFromItsInput)
{
    // Three answer lines: n for No, a name for the query, then an empty line. The size excludes
    // the terminating NUL so fmemopen sees only the text.
    char input[] = "n\nmy name\n\n";
    char output[4096] = {};
    FILE* in = fmemopen(input, sizeof input - 1, "r");
    FILE* out = fmemopen(output, sizeof output, "w");
    ASSERT_TRUE(in && out);
    {
        // The service lives in its own scope so it is destroyed before its streams are closed.
        auto service = CreateConsoleUiService(in, out);
        TMessageRequest request;
        request.caption = QStringLiteral("Confirm");
        request.text = QStringLiteral("Save?");
        request.buttons = mbYesNo;
        request.defaultButton = mbYes;
        EXPECT_EQ(service->ShowMessageBox(request), mrNo);
        QString value = QStringLiteral("x");
        EXPECT_TRUE(service->InputQuery(QStringLiteral("Ask"), QStringLiteral("Name"), value));
        EXPECT_EQ(value, u"my name");
        EXPECT_EQ(service->ShowMessageBox(request), mrYes) << "an empty answer takes the default";
        EXPECT_EQ(service->ShowMessageBox(request), mrYes) << "at the end of input too";
        TFileDialogRequest open;
        EXPECT_FALSE(service->ExecuteFileDialog(open));
    }
    std::fclose(in);
    std::fclose(out);
    // The prompt written to out contains the request's caption and text.
    EXPECT_NE(QString::fromLocal8Bit(output).indexOf(QStringLiteral("Confirm: Save?")), -1);
}

} // namespace
} // namespace velmora

namespace velmora {
namespace {

// The program's service: real Qt dialogs, answered by queued steps.
class QtDialogs : public ::testing::Test {
protected:
    // Installs the Qt service and keeps the previous one to restore in TearDown, so other tests
    // keep their own.
    void SetUp() override { m_previous = SetUiService(CreateQtUiService()); }
    void TearDown() override { SetUiService(std::move(m_previous)); }
    std::unique_ptr<TUiService> m_previous;
};

TEST_F(QtDialogs, MessageBoxesAnswerWithTheButtonClicked)
{
    QString caption, text;
    int buttons = 0;
    TModalResult result = mrNone;
    test::TQueuedSteps steps;
    steps.Then([&] {
        // Runs inside MessageDlg's modal loop. The box is found as the active modal widget, and
        // clicking No closes it, ending the loop so Run returns.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        text = box->text();
        buttons = int(box->buttons().size());
        box->button(QMessageBox::No)->click();
    });
    steps.Run([&] { result = MessageDlg(QStringLiteral("Save changes?"), mtConfirmation, mbYesNoCancel, 0); });
    EXPECT_EQ(result, mrNo);
    EXPECT_EQ(caption, u"Confirm");
    EXPECT_EQ(text, u"Save changes?");
    EXPECT_EQ(buttons, 3);
}

TEST_F(QtDialogs, AFormFreedWhileItsQuestionIsOpenDoesNotTakeTheDialogAlong)
{
    auto* form = new TForm(nullptr);
    form->Show();
    QApplication::setActiveWindow(form->Widget());
    TModalResult result = mrNone;
    test::TQueuedSteps steps;
    // Each step runs on its own event-loop turn: free the form, flush deferred deletions so its
    // widget is really gone, then check the box survived and close it.
    steps.Then([&] { form->Free(); })
        .Then([&] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); })
        .Then([&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr) << "the question is still open";
            box->button(QMessageBox::Ok)->click();
        });
    steps.Run([&] { result = MessageDlg(QStringLiteral("Still there?"), mtInformation, TMsgDlgButtons{mbOK}, 0); });
    EXPECT_EQ(result, mrOk);
}

TEST_F(QtDialogs, FileDialogsReturnTheChosenFileWithTheDefaultExtension)
{
    QTemporaryDir dir;
    TSaveDialog dialog(nullptr);
    dialog.SetInitialDir(dir.path());
    dialog.SetFilter(QStringLiteral("Units|*.psc"));
    dialog.SetDefaultExt(QStringLiteral("psc"));
    QStringList filters;
    test::TQueuedSteps steps;
    steps.Then([&] {
        auto* fileDialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(fileDialog, nullptr);
        filters = fileDialog->nameFilters();
        // A name without extension is selected and accept is invoked as a slot; Execute must then
        // add the default extension psc.
        fileDialog->selectFile(dir.filePath(QStringLiteral("unit1")));
        QMetaObject::invokeMethod(fileDialog, "accept");
    });
    bool accepted = false;
    steps.Run([&] { accepted = dialog.Execute(); });
    EXPECT_TRUE(accepted);
    // The host filter reaches the real dialog converted to Qt form.
    EXPECT_EQ(filters, QStringList{"Units (*.psc)"});
    EXPECT_EQ(QFileInfo(dialog.FileName()).fileName(), u"unit1.psc");
}

} // namespace
} // namespace velmora
