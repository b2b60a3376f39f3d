/*
 * Runs the application: a process-wide TApplication creates the main form, runs event loops until
 * Terminate, and sends exceptions to OnException or a message box. It also runs idle work, namely
 * OnIdle and every registered action list's UpdateActions. TIdleHook schedules that work after
 * input and on a timer. TScreen tracks the forms, the active form, the override cursor and the
 * primary screen's size.
 */
#include "host/gui/Application.h"

#include "host/gui/ActnList.h"
#include "host/gui/ControlWidget.h"
#include "host/gui/ExceptionGuard.h"
#include "host/gui/Form.h"
#include "host/gui/UiService.h"
#include "host/rtl/ExceptionCapture.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TApplication)
VELMORA_IMPLEMENT_CLASS(TScreen)
VELMORA_IMPLEMENT_EVENT_TYPE(TIdleEvent, "Sender: TObject; var Done: Boolean")

TApplication* Application()
{
    // Created on the first call and kept for the process; C++ makes the first initialisation of a
    // function-local static thread-safe.
    static TApplication* application = new TApplication(nullptr);
    return application;
}

TScreen* Screen()
{
    static TScreen* screen = new TScreen(nullptr);
    return screen;
}

TApplication::TApplication(TComponent* owner) : TComponent(owner)
{
    RegisterGuiClasses();
}

TApplication::~TApplication() = default;

QString TApplication::Title() const
{
    if (!m_title.isEmpty())
        return m_title;
    // Falls back to the executable's base name: "/opt/tools/editor.bin" gives "editor". It is
    // empty when no QCoreApplication exists.
    return QFileInfo(ExeName()).completeBaseName();
}

void TApplication::SetTitle(const QString& title)
{
    m_title = title;
    // The title is stored either way, but the display name is set only when a QGuiApplication
    // exists.
    if (qGuiApp)
        QGuiApplication::setApplicationDisplayName(title);
}

QString TApplication::ExeName() const
{
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

TCustomForm* TApplication::CreateForm(TClass formClass)
{
    if (!formClass || !formClass->InheritsFrom(TCustomForm::StaticClass()))
        throw EInvalidCast(QStringLiteral("%1 is not a form class")
                               .arg(formClass ? formClass->ClassName() : QStringLiteral("nil")));
    auto* form = static_cast<TCustomForm*>(CreateComponent(formClass, this));
    // The first form created becomes the main form, which Run shows and loops on.
    if (!m_mainForm)
        m_mainForm = form;
    return form;
}

void TApplication::Run()
{
    if (m_mainForm)
        m_mainForm->Show();
    // When a loop ends without Terminate, a new one starts for as long as m_mainForm stays set.
    while (!m_terminated && m_mainForm) {
        QEventLoop loop;
        // Registration lets Terminate reach this loop.
        EnterLoop(&loop);
        loop.exec();
        LeaveLoop(&loop);
    }
}

void TApplication::EnterLoop(QEventLoop* loop)
{
    m_loops.push_back(loop);
}

void TApplication::LeaveLoop(QEventLoop* loop)
{
    std::erase(m_loops, loop);
}

void TApplication::Terminate()
{
    m_terminated = true;
    // Leaves our event loops, the modal ones included. Qt's own exit is not
    // used: it would end every later loop of the process at once too.
    for (QEventLoop* loop : m_loops)
        loop->quit();
}

void TApplication::ProcessMessages()
{
    // Widgets waiting for deletion are left to Qt: a handler calling this may
    // be running inside the very widget that its control's Free gave up.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::HandleMessage()
{
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    Idle();
}

void TApplication::HandleException(TObject* sender, const Exception& error)
{
    // EAbort is silent: it is neither captured, passed to OnException, nor shown.
    if (dynamic_cast<const EAbort*>(&error))
        return;
    // A paused script takes the error of a handler run during the pause.
    if (TExceptionCapture::TryCapture(error))
        return;
    if (OnException.IsAssigned()) {
        // The handler gets a pointer to a clone owned here and freed when it returns, so it must
        // not keep that pointer.
        std::unique_ptr<Exception> copy(error.Clone());
        OnException(sender, copy.get());
        return;
    }
    ShowException(error);
}

void TApplication::ShowException(const Exception& error)
{
    QString message = error.Message();
    // Appends a period unless the text ends in '.', '!' or '?': "File not found" becomes "File not
    // found."; an empty message stays empty.
    if (!message.isEmpty() && !message.endsWith(u'.') && !message.endsWith(u'!') && !message.endsWith(u'?'))
        message += u'.';
    TMessageRequest request;
    request.caption = Title();
    request.text = message;
    request.type = mtError;
    request.buttons = TMsgDlgButtons{mbOK};
    request.defaultButton = mbOK;
    UiService()->ShowMessageBox(request);
}

int TApplication::MessageBox(const QString& text, const QString& caption, int flags)
{
    TMessageRequest request;
    request.caption = caption.isNull() ? Title() : caption;
    request.text = text;
    // The low four bits of flags choose the buttons, and the next four bits choose the icon type.
    switch (flags & 0x0F) {
    case MB_OKCANCEL: request.buttons = mbOKCancel; break;
    case MB_ABORTRETRYIGNORE: request.buttons = mbAbortRetryIgnore; break;
    case MB_YESNOCANCEL: request.buttons = mbYesNoCancel; break;
    case MB_YESNO: request.buttons = mbYesNo; break;
    case MB_RETRYCANCEL: request.buttons = TMsgDlgButtons{mbRetry, mbCancel}; break;
    default: request.buttons = TMsgDlgButtons{mbOK}; break;
    }
    switch (flags & 0xF0) {
    case MB_ICONHAND: request.type = mtError; break;
    case MB_ICONQUESTION: request.type = mtConfirmation; break;
    case MB_ICONEXCLAMATION: request.type = mtWarning; break;
    case MB_ICONASTERISK: request.type = mtInformation; break;
    default: request.type = mtCustom; break;
    }
    // The default button is the first, second or third in the host order.
    std::vector<TMsgDlgBtn> order;
    for (TMsgDlgBtn b : {mbOK, mbAbort, mbRetry, mbYes, mbNo, mbCancel, mbIgnore})
        if (request.buttons.Contains(b))
            order.push_back(b);
    if ((flags & 0x0F) == MB_RETRYCANCEL)
        order = {mbRetry, mbCancel};
    // Bits 8–11 give the default button's position in order, clamped to the last button: 1 with
    // yes/no picks mbNo, and 5 with two buttons picks the second.
    const size_t defaultIndex = size_t((flags >> 8) & 0x0F);
    request.defaultButton = order.empty() ? mbOK : order[std::min(defaultIndex, order.size() - 1)];
    // The modal results and the message box results share their numbers.
    return UiService()->ShowMessageBox(request);
}

namespace {

// Schedules the idle work (OnIdle, action updates) after user input and,
// for changes made by timers and code, every half second. Running it each
// time the event loop is about to sleep would keep the loop awake for ever.
class TIdleHook final : public QObject {
public:
    explicit TIdleHook(std::function<void()> idle) : m_idle(std::move(idle))
    {
        // The 500 ms tick catches state changed by timers or code without user input.
        m_timer.setInterval(500);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Schedule(); });
        m_timer.start();
        // An application-wide filter sees the events sent to every object.
        QCoreApplication::instance()->installEventFilter(this);
    }

    void Schedule()
    {
        // Coalesces requests: many events before the zero-delay timer fires lead to one idle run.
        if (m_scheduled)
            return;
        m_scheduled = true;
        QTimer::singleShot(0, this, [this] {
            // The flag is cleared before the work runs, so events caused by that work can schedule
            // the next pass.
            m_scheduled = false;
            GuardedCall(m_idle);
        });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonRelease:
        case QEvent::KeyRelease:
        case QEvent::FocusIn:
        case QEvent::WindowActivate:
        case QEvent::Show: Schedule(); break;
        default: break;
        }
        // Returning false lets every event reach its target unchanged.
        return false;
    }

private:
    std::function<void()> m_idle;
    QTimer m_timer;
    bool m_scheduled = false;
};

} // namespace

void TApplication::RegisterActionList(TCustomActionList* list)
{
    m_actionLists.push_back(list);
    // The hook is created once, by the first registration made while a QCoreApplication exists;
    // registrations before that leave it unmade.
    if (!m_idleHook && QCoreApplication::instance())
        m_idleHook = new TIdleHook([this] { Idle(); });
}

void TApplication::UnregisterActionList(TCustomActionList* list)
{
    std::erase(m_actionLists, list);
}

void TApplication::Idle()
{
    bool done = true;
    // done is passed to OnIdle but not read afterwards, so UpdateActions runs regardless of its
    // value.
    OnIdle(this, done);
    UpdateActions();
}

void TApplication::UpdateActions()
{
    // Iterates a copy and checks membership, because one list's update handler may free another
    // list, which unregisters itself.
    for (TCustomActionList* list : std::vector<TCustomActionList*>(m_actionLists))
        if (std::find(m_actionLists.begin(), m_actionLists.end(), list) != m_actionLists.end())
            list->UpdateActions();
}

// ---- TScreen ----

TScreen::TScreen(TComponent* owner) : TComponent(owner) {}

TCustomForm* TScreen::Forms(int index) const
{
    if (index < 0 || index >= FormCount())
        Raise<EListError>(QStringLiteral("List index out of bounds (%1)"), index);
    return m_forms[size_t(index)];
}

void TScreen::AddForm(TCustomForm* form)
{
    m_forms.push_back(form);
}

void TScreen::RemoveForm(TCustomForm* form)
{
    std::erase(m_forms, form);
    // Keeps ActiveForm from returning a form that has been removed.
    if (m_lastActive == form)
        m_lastActive = nullptr;
}

void TScreen::FormActivated(TCustomForm* form)
{
    // OnActiveFormChange fires only when the active form really changes.
    if (form == m_lastActive)
        return;
    m_lastActive = form;
    OnActiveFormChange(this);
}

TCustomForm* TScreen::ActiveForm() const
{
    // Prefers Qt's active window and falls back to the last activated form when none of the forms
    // is active.
    if (QWidget* active = QApplication::activeWindow())
        for (TCustomForm* form : m_forms)
            if (form->Widget() == active)
                return form;
    return m_lastActive;
}

TControl* TScreen::ActiveControl() const
{
    TCustomForm* form = ActiveForm();
    return form ? form->ActiveControl() : nullptr;
}

void TScreen::SetCursor(TCursor cursor)
{
    if (cursor == m_cursor)
        return;
    // At most one override cursor is pushed at a time: the old one is popped before a new one is
    // set. Going from a non-default cursor to crDefault only pops.
    if (m_cursor != crDefault && qGuiApp)
        QGuiApplication::restoreOverrideCursor();
    m_cursor = cursor;
    if (cursor != crDefault && qGuiApp)
        QGuiApplication::setOverrideCursor(CursorToQCursor(cursor));
}

int TScreen::Width() const
{
    QScreen* screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    // Returns 0 without a QGuiApplication or a primary screen.
    return screen ? screen->geometry().width() : 0;
}

int TScreen::Height() const
{
    QScreen* screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    return screen ? screen->geometry().height() : 0;
}

QStringList TScreen::Fonts() const
{
    return qGuiApp ? QFontDatabase::families() : QStringList();
}

} // namespace velmora
