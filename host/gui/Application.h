#pragma once
// TApplication and TScreen: the program-wide objects. Application holds the
// title and the main form, runs the message loop, and is the handler of last
// resort for exceptions (shown through the UI service; EAbort is silent).
// Screen knows the forms and the active one.

#include "host/gui/ControlTypes.h"
#include "host/rtl/Component.h"

#include <QStringList>
#include <vector>

class QEventLoop;
class QObject;

namespace velmora {

class Exception;
class TCustomForm;
class TControl;
class TCustomActionList;

VELMORA_EVENT_TYPE(TIdleEvent, void(TObject*, bool&))

class TApplication : public TComponent {
    VELMORA_CLASS(TApplication, TComponent)

    explicit TApplication(TComponent* owner);
    ~TApplication() override;

    QString Title() const;
    void SetTitle(const QString& title);
    TCustomForm* MainForm() const { return m_mainForm; }
    bool Terminated() const { return m_terminated; }
    QString ExeName() const;
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool showHint) { m_showHint = showHint; }

    void Initialize() {}
    // Creates a form of the class owned by the application; the first form
    // created this way becomes the main form.
    TCustomForm* CreateForm(TClass formClass);
    // Shows the main form and runs the event loop until Terminate.
    void Run();
    // Ends Run and every modal loop.
    void Terminate();
    // Lets a host run another session after Terminate (tests, the IDE's
    // script runs); clears the flag.
    void ResetTerminated() { m_terminated = false; }
    // Handles the pending events, then returns.
    void ProcessMessages();
    // Waits for and handles at least one event.
    void HandleMessage();

    // The handler of last resort: OnException when assigned, otherwise
    // ShowException; EAbort is ignored.
    void HandleException(TObject* sender, const Exception& error);
    // Shows the message (with a full stop added when it has no ending
    // punctuation) in an error box captioned with the title.
    void ShowException(const Exception& error);
    // A message box through the UI service: flags MB_*, result ID*.
    int MessageBox(const QString& text, const QString& caption = QString(), int flags = 0);

    // Runs the OnUpdate handlers of the actions (done when the program idles).
    void UpdateActions();
    void RegisterActionList(TCustomActionList* list);
    void UnregisterActionList(TCustomActionList* list);

    TExceptionEvent OnException;
    TIdleEvent OnIdle;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;

    // Event loops that Terminate ends (Run's and the modal ones).
    void EnterLoop(QEventLoop* loop);
    void LeaveLoop(QEventLoop* loop);

    // For forms: the main form leaving.
    void SetMainFormInternal(TCustomForm* form) { m_mainForm = form; }

private:
    void Idle();

    QString m_title;
    TCustomForm* m_mainForm = nullptr;
    bool m_terminated = false;
    bool m_showHint = true;
    std::vector<TCustomActionList*> m_actionLists;
    std::vector<QEventLoop*> m_loops;
    QObject* m_idleHook = nullptr;
};

class TScreen : public TComponent {
    VELMORA_CLASS(TScreen, TComponent)

    explicit TScreen(TComponent* owner);

    int FormCount() const { return int(m_forms.size()); }
    TCustomForm* Forms(int index) const;
    // The form whose window is active, else the last one activated.
    TCustomForm* ActiveForm() const;
    TControl* ActiveControl() const;
    // A cursor for the whole application; crDefault lets controls choose.
    TCursor Cursor() const { return m_cursor; }
    void SetCursor(TCursor cursor);
    int Width() const;
    int Height() const;
    int PixelsPerInch() const { return kPixelsPerInch; }
    // The installed font families.
    QStringList Fonts() const;

    TNotifyEvent OnActiveFormChange;

    // ---- for forms ----
    void AddForm(TCustomForm* form);
    void RemoveForm(TCustomForm* form);
    void FormActivated(TCustomForm* form);

private:
    std::vector<TCustomForm*> m_forms;
    TCustomForm* m_lastActive = nullptr;
    TCursor m_cursor = crDefault;
};

// The program-wide objects, created on first use.
TApplication* Application();
TScreen* Screen();

// Registers every class of the GUI layer for streaming and scripts, and the
// identifiers of colours, cursors and character sets.
void RegisterGuiClasses();

} // namespace velmora
