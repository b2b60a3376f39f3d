/*
 * Implements top-level forms as a QWidget window holding an optional QMenuBar at the top and a
 * paint widget as the client area below it. Close requests and activation changes from the window
 * system arrive through TFormWindow and are routed into Close, Activate and Deactivate under
 * GuardedCall. Showing goes from VisibleChanged to ShowWindow, which fires OnShow, places the form
 * on its first show and applies the stored window state. Close runs CloseQuery and then OnClose.
 * ShowModal runs nested QEventLoops until a ModalResult survives CloseModal. Steps that call
 * handlers hold a TWeakRef, because a handler may free the form.
 */
#include "host/gui/Form.h"

#include "host/gui/ActnList.h"
#include "host/gui/Application.h"
#include "host/gui/ControlWidget.h"
#include "host/gui/ExceptionGuard.h"
#include "host/gui/Menus.h"
#include "host/rtl/RttiProperty.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TCustomForm)
VELMORA_IMPLEMENT_CLASS(TForm)
VELMORA_IMPLEMENT_ENUM(TFormStyle, "fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop")
VELMORA_IMPLEMENT_ENUM(TPosition, "poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly",
                       "poScreenCenter", "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter")
VELMORA_IMPLEMENT_ENUM(TWindowState, "wsNormal", "wsMinimized", "wsMaximized")
VELMORA_IMPLEMENT_ENUM(TBorderIcon, "biSystemMenu", "biMinimize", "biMaximize", "biHelp")
VELMORA_IMPLEMENT_SET(TBorderIcons, TBorderIcon)

namespace {

// The form's window: a close request from the window system goes through
// the form's close protocol instead of simply hiding the window.
class TFormWindow : public QWidget {
public:
    // Keeps a plain pointer to the form. The form's destructor calls Detach, so any window event
    // that arrives later does nothing.
    explicit TFormWindow(TCustomForm* form) : m_form(form) {}
    void Detach() { m_form = nullptr; }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // The event is always ignored, so Qt never hides the window on its own. Whether the window
        // hides, minimizes or is freed depends only on the outcome of Close.
        event->ignore();
        if (TCustomForm* form = m_form)
            GuardedCall([form] { form->WidgetCloseRequested(); });
    }
    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        // Only activation changes are forwarded. The form pointer is copied so the lambda never
        // reads m_form.
        if (event->type() == QEvent::ActivationChange && m_form) {
            TCustomForm* form = m_form;
            const bool active = isActiveWindow();
            GuardedCall([form, active] { active ? form->Activate() : form->Deactivate(); });
        }
    }

private:
    TCustomForm* m_form;
};

// Raises and activates a window; the offscreen platform has no stacking to change.
void RaiseWindow(QWidget* window)
{
    // The offscreen platform has no window stacking, so only activation is requested there.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        window->raise();
    window->activateWindow();
}

} // namespace

TCustomForm* GetParentForm(const TControl* control)
{
    return control ? control->ParentForm() : nullptr;
}

TCustomForm::TCustomForm(TComponent* owner)
    : TWinControl(owner), m_canvas(std::make_unique<TControlCanvas>(this))
{
    // The TFormWindow is the form's top-level widget. m_client is a TPaintWidget child inside it,
    // and children are placed on that client.
    auto* window = new TFormWindow(this);
    // Qt must not delete the window on close, because the form owns it and decides for itself what
    // a close does.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_client = new TPaintWidget(this, window);
    m_client->setFocusPolicy(Qt::NoFocus);
    SetWidgetControl(m_client, this);
    // Forms start hidden. Setting the field directly avoids running VisibleChanged before the
    // window exists.
    SetVisibleField(false);
    SetColorField(clBtnFace);
    SetParentFontField(false);
    SetBounds(0, 0, 320, 240);
    // The window must be installed before LayoutClient and ApplyWindowFlags, because both look up
    // Widget() and do nothing without it.
    InitWidget(window);
    AddInputWidget(m_client, true, false);
    LayoutClient();
    ApplyWindowFlags();
    Screen()->AddForm(this);
}

TCustomForm::~TCustomForm()
{
    // OnDestroy fires exactly once. m_destroyFired is shared with BeforeDestruction, and whichever
    // of the two runs first fires the event.
    if (!m_destroyFired) {
        m_destroyFired = true;
        GuardedCall([this] { OnDestroy(this); });
    }
    // As Free does: the form and what it owns are marked as dying, so no
    // handler runs for a control that is about to go.
    Destroying();
    DetachWidgetEvents();
    // A nested modal loop still running is told to quit. ShowModal then finds its weak reference
    // dead and returns mrCancel.
    if (m_modalLoop)
        m_modalLoop->quit();
    Screen()->RemoveForm(this);
    if (Application()->MainForm() == this)
        Application()->SetMainFormInternal(nullptr);
    // Detaching the window and the client stops their events from reaching a form that is half
    // destroyed.
    if (auto* window = dynamic_cast<TFormWindow*>(Widget()))
        window->Detach();
    if (auto* client = dynamic_cast<TPaintWidget*>(m_client))
        client->Detach();
    SetWidgetControl(m_client, nullptr);
    // Children go before the window so their widgets leave it first.
    DisableAlign();
    while (ControlCount() > 0)
        Controls(ControlCount() - 1)->Free();
}

void TCustomForm::BeforeDestruction()
{
    if (!m_destroyFired) {
        m_destroyFired = true;
        GuardedCall([this] { OnDestroy(this); });
    }
    TWinControl::BeforeDestruction();
}

void TCustomForm::Publish()
{
    // Width and Height are not stored. The layout keeps ClientWidth and ClientHeight, registered
    // below, so a menu bar does not change the stored size.
    RegisterProperty<TCustomForm>("Width", &TControl::Width, &TControl::SetWidth).Stored(false);
    RegisterProperty<TCustomForm>("Height", &TControl::Height, &TControl::SetHeight).Stored(false);
    RegisterProperty<TCustomForm>("Visible", &TControl::Visible, &TControl::SetVisible).Default(false);
    RegisterProperty<TCustomForm>("ActiveControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl);
    RegisterProperty<TCustomForm>("BorderIcons", &TCustomForm::BorderIcons, &TCustomForm::SetBorderIcons)
        .Default(TBorderIcons{biSystemMenu, biMinimize, biMaximize}.Bits());
    RegisterProperty<TCustomForm>("BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle)
        .Default(bsSizeable);
    RegisterProperty<TCustomForm>("Caption", &TControl::Caption, &TControl::SetCaption);
    RegisterProperty<TCustomForm>("ClientHeight", &TCustomForm::ClientHeightProp, &TCustomForm::SetClientHeightProp);
    RegisterProperty<TCustomForm>("ClientWidth", &TCustomForm::ClientWidthProp, &TCustomForm::SetClientWidthProp);
    RegisterProperty<TCustomForm>("Color", &TControl::Color, &TControl::SetColor).Type(TypeInfoTColor());
    RegisterProperty<TCustomForm>("Font", &TControl::Font, &TControl::SetFont).Stored(&TControl::IsFontStored);
    RegisterProperty<TCustomForm>("FormStyle", &TCustomForm::FormStyle, &TCustomForm::SetFormStyle)
        .Default(fsNormal);
    RegisterProperty<TCustomForm>("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview)
        .Default(false);
    RegisterProperty<TCustomForm>("Menu", &TCustomForm::Menu, &TCustomForm::SetMenu);
    RegisterProperty<TCustomForm>("OldCreateOrder", &TCustomForm::OldCreateOrder, &TCustomForm::SetOldCreateOrder)
        .Default(false);
    RegisterProperty<TCustomForm>("Position", &TCustomForm::Position, &TCustomForm::SetPosition)
        .Default(poDefaultPosOnly);
    RegisterProperty<TCustomForm>("WindowState", &TCustomForm::WindowState, &TCustomForm::SetWindowState)
        .Default(wsNormal);
    RegisterProperty<TCustomForm>("OnActivate", &TCustomForm::GetOnActivate, &TCustomForm::SetOnActivate);
    RegisterProperty<TCustomForm>("OnClick", &TControl::GetOnClick, &TControl::SetOnClick);
    RegisterProperty<TCustomForm>("OnClose", &TCustomForm::GetOnClose, &TCustomForm::SetOnClose);
    RegisterProperty<TCustomForm>("OnCloseQuery", &TCustomForm::GetOnCloseQuery, &TCustomForm::SetOnCloseQuery);
    RegisterProperty<TCustomForm>("OnCreate", &TCustomForm::GetOnCreate, &TCustomForm::SetOnCreate);
    RegisterProperty<TCustomForm>("OnDblClick", &TControl::GetOnDblClick, &TControl::SetOnDblClick);
    RegisterProperty<TCustomForm>("OnDeactivate", &TCustomForm::GetOnDeactivate, &TCustomForm::SetOnDeactivate);
    RegisterProperty<TCustomForm>("OnDestroy", &TCustomForm::GetOnDestroy, &TCustomForm::SetOnDestroy);
    RegisterProperty<TCustomForm>("OnHide", &TCustomForm::GetOnHide, &TCustomForm::SetOnHide);
    RegisterProperty<TCustomForm>("OnKeyDown", &TWinControl::GetOnKeyDown, &TWinControl::SetOnKeyDown);
    RegisterProperty<TCustomForm>("OnKeyPress", &TWinControl::GetOnKeyPress, &TWinControl::SetOnKeyPress);
    RegisterProperty<TCustomForm>("OnKeyUp", &TWinControl::GetOnKeyUp, &TWinControl::SetOnKeyUp);
    RegisterProperty<TCustomForm>("OnMouseDown", &TControl::GetOnMouseDown, &TControl::SetOnMouseDown);
    RegisterProperty<TCustomForm>("OnMouseMove", &TControl::GetOnMouseMove, &TControl::SetOnMouseMove);
    RegisterProperty<TCustomForm>("OnMouseUp", &TControl::GetOnMouseUp, &TControl::SetOnMouseUp);
    RegisterProperty<TCustomForm>("OnPaint", &TCustomForm::GetOnPaint, &TCustomForm::SetOnPaint);
    RegisterProperty<TCustomForm>("OnResize", &TControl::GetOnResize, &TControl::SetOnResize);
    RegisterProperty<TCustomForm>("OnShow", &TCustomForm::GetOnShow, &TCustomForm::SetOnShow);
    RegisterProperty<TCustomForm>("PixelsPerInch", &TCustomForm::PixelsPerInch, &TCustomForm::SetPixelsPerInch)
        .Default(kPixelsPerInch);
    RegisterProperty<TCustomForm>("TextHeight", &TCustomForm::TextHeight, &TCustomForm::SetTextHeight).Default(13);
}

// ---- geometry ----

int TCustomForm::MenuHeight() const
{
    // The bar's size hint gives the menu height, and it is 0 without a bar. ClientHeight and
    // LayoutClient both subtract this value.
    return m_menuBar ? m_menuBar->sizeHint().height() : 0;
}

int TCustomForm::ClientHeight() const
{
    // For example, a Height of 240 with a 22-pixel menu bar gives a client height of 218. The
    // clamp keeps the result at 0 or above.
    return std::max(0, Height() - MenuHeight());
}

void TCustomForm::SetClientHeight(int height)
{
    // The menu height is added on top of the requested client height. A client height of 200 with
    // a 22-pixel bar sets Height to 222.
    SetHeight(height + MenuHeight());
}

void TCustomForm::LayoutClient()
{
    // The menu bar spans the full width at the top, and the client fills everything below it.
    const int menu = MenuHeight();
    if (m_menuBar)
        m_menuBar->setGeometry(0, 0, Width(), menu);
    if (m_client)
        m_client->setGeometry(0, menu, Width(), std::max(0, Height() - menu));
}

void TCustomForm::BoundsChanged(bool sizeChanged)
{
    // Only a top-level window takes Left, Top, Width and Height directly. The client layout and
    // the base class run in either case.
    if (QWidget* window = Widget()) {
        if (window->isWindow()) {
            window->move(Left(), Top());
            window->resize(Width(), Height());
        }
    }
    LayoutClient();
    TWinControl::BoundsChanged(sizeChanged);
}

// Copies a move or resize made by the user back into the form's bounds. The comparison first
// avoids a loop of SetBounds, BoundsChanged and move when nothing differs.
void TCustomForm::WidgetGeometryChanged()
{
    QWidget* window = Widget();
    if (!window || !window->isWindow())
        return;
    const QPoint pos = window->pos();
    const QSize size = window->size();
    if (pos != QPoint(Left(), Top()) || size != QSize(Width(), Height()))
        SetBounds(pos.x(), pos.y(), size.width(), size.height());
}

// ---- window properties ----

void TCustomForm::TextChanged()
{
    if (QWidget* window = Widget())
        window->setWindowTitle(Caption());
}

void TCustomForm::SetBorderStyle(TFormBorderStyle style)
{
    if (style == m_borderStyle)
        return;
    m_borderStyle = style;
    ApplyWindowFlags();
}

void TCustomForm::SetBorderIcons(TBorderIcons icons)
{
    if (icons == m_borderIcons)
        return;
    m_borderIcons = icons;
    ApplyWindowFlags();
}

void TCustomForm::SetFormStyle(TFormStyle style)
{
    if (style == m_formStyle)
        return;
    m_formStyle = style;
    ApplyWindowFlags();
}

void TCustomForm::ApplyWindowFlags()
{
    QWidget* window = Widget();
    if (!window || !window->isWindow())
        return;
    // bsDialog and the tool styles replace Qt::Window rather than add to it. CustomizeWindowHint
    // makes only the buttons listed here appear. For example, bsDialog with the default icons
    // gives Dialog, title, system menu and close, but neither minimize (dialogs are excluded) nor
    // maximize (which needs bsSizeable).
    Qt::WindowFlags flags = Qt::Window;
    switch (m_borderStyle) {
    case bsNone: flags |= Qt::FramelessWindowHint; break;
    case bsDialog: flags = Qt::Dialog; break;
    case bsToolWindow:
    case bsSizeToolWin: flags = Qt::Tool; break;
    default: break;
    }
    if (m_borderStyle != bsNone) {
        flags |= Qt::WindowTitleHint | Qt::CustomizeWindowHint;
        if (m_borderIcons.Contains(biSystemMenu))
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (m_borderIcons.Contains(biMinimize) && m_borderStyle != bsDialog)
            flags |= Qt::WindowMinimizeButtonHint;
        if (m_borderIcons.Contains(biMaximize) && (m_borderStyle == bsSizeable))
            flags |= Qt::WindowMaximizeButtonHint;
        if (m_borderIcons.Contains(biHelp))
            flags |= Qt::WindowContextHelpButtonHint;
    }
    if (m_formStyle == fsStayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    // The method returns early when the flags are unchanged, because setWindowFlags hides the
    // window.
    if (window->windowFlags() == flags)
        return;
    const bool visible = window->isVisible();
    window->setWindowFlags(flags);
    // Changing the flags hides a window; show it again.
    if (visible)
        window->show();
}

TWindowState TCustomForm::WindowState() const
{
    QWidget* window = Widget();
    // While the window is visible, the live Qt state is reported. While it is hidden, the stored
    // state is reported, and ShowWindow applies that state later.
    if (window && window->isVisible()) {
        const Qt::WindowStates states = window->windowState();
        if (states & Qt::WindowMinimized)
            return wsMinimized;
        if (states & Qt::WindowMaximized)
            return wsMaximized;
        return wsNormal;
    }
    return m_windowState;
}

void TCustomForm::SetWindowState(TWindowState state)
{
    m_windowState = state;
    QWidget* window = Widget();
    // For a hidden window only the stored state changes. ShowWindow applies it on the next show.
    if (!window || !window->isVisible())
        return;
    switch (state) {
    case wsMinimized: window->showMinimized(); break;
    case wsMaximized: window->showMaximized(); break;
    case wsNormal: window->showNormal(); break;
    }
}

void TCustomForm::SetMenu(TMainMenu* menu)
{
    if (menu == m_menu)
        return;
    // The free notification moves from the old menu to the new one, so freeing the menu clears
    // m_menu through Notification.
    if (m_menu)
        m_menu->RemoveFreeNotification(this);
    m_menu = menu;
    if (m_menu)
        m_menu->FreeNotification(this);
    MenuChanged();
}

void TCustomForm::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root)
{
    TWinControl::GetChildren(proc, root);
    if (root != this)
        return;
    // The loop runs over a copy, so proc may add or remove components while it iterates.
    for (TComponent* component : std::vector<TComponent*>(ComponentList()))
        if (!component->HasParent())
            proc(component);
}

void TCustomForm::MenuChanged()
{
    // The client area keeps its size when the menu bar comes or goes.
    const int clientHeight = ClientHeight();
    if (m_menu) {
        if (!m_menuBar) {
            m_menuBar = new QMenuBar(Widget());
            m_menuBar->setNativeMenuBar(false);
            m_menuBar->show();
        }
        m_menu->FillMenuBar(m_menuBar);
    } else if (m_menuBar) {
        // The bar is hidden at once and deleted later, because this may run from inside one of its
        // own menu events.
        m_menuBar->hide();
        m_menuBar->deleteLater();
        m_menuBar = nullptr;
    }
    if (Height() != clientHeight + MenuHeight())
        SetBounds(Left(), Top(), Width(), clientHeight + MenuHeight());
    LayoutClient();
    Realign();
}

void TCustomForm::Notification(TComponent* component, TOperation operation)
{
    TWinControl::Notification(component, operation);
    if (operation != opRemove)
        return;
    if (component == m_menu) {
        m_menu = nullptr;
        // There is no point rebuilding the bar while the whole form is being destroyed.
        if (!HasState(csDestroying))
            MenuChanged();
    }
    if (component == m_activeControl)
        m_activeControl = nullptr;
}

void TCustomForm::SetActiveControl(TWinControl* control)
{
    // The active control must be a control inside the form and not the form itself. Anything else
    // throws EInvalidOperation.
    if (control && (control == this || !ContainsControl(control)))
        throw EInvalidOperation(QStringLiteral("Invalid active control"));
    if (m_activeControl)
        m_activeControl->RemoveFreeNotification(this);
    m_activeControl = control;
    if (control) {
        control->FreeNotification(this);
        // Focus moves at once only after loading and while the window is shown. Otherwise
        // ShowWindow gives the focus when the form appears.
        if (!IsLoading() && control->Widget() && Widget() && Widget()->isVisible())
            control->Widget()->setFocus(Qt::OtherFocusReason);
    }
}

void TCustomForm::FocusChanged(TWinControl* control)
{
    if (control == m_activeControl)
        return;
    if (m_activeControl)
        m_activeControl->RemoveFreeNotification(this);
    // The free notification follows the active control, so freeing that control clears
    // m_activeControl through Notification.
    m_activeControl = control;
    if (control)
        control->FreeNotification(this);
}

void TCustomForm::ControlEntered(TWinControl* control)
{
    // m_enteredControl is a weak reference, so a previously entered control that has since been
    // freed reads as null and gets no DoExit.
    auto* previous = static_cast<TWinControl*>(m_enteredControl.GetObject());
    if (previous == control)
        return;
    m_enteredControl = TWeakRefBase(control);
    FocusChanged(control);
    // The previous control's OnExit may free the new control. The weak reference guards the call
    // to DoEnter.
    TWeakRef<TWinControl> alive(control);
    if (previous && !previous->HasState(csDestroying))
        previous->DoExit();
    if (alive && !control->HasState(csDestroying))
        control->DoEnter();
}

void TCustomForm::ControlRemoved(TControl* control)
{
    // Removing the active control, or a container that holds it, clears the active control.
    if (m_activeControl && (m_activeControl == control ||
                            (dynamic_cast<TWinControl*>(control) &&
                             static_cast<TWinControl*>(control)->ContainsControl(m_activeControl))))
        m_activeControl = nullptr;
}

// ---- showing and hiding ----

void TCustomForm::SetVisible(bool visible)
{
    TWinControl::SetVisible(visible);
}

void TCustomForm::VisibleChanged()
{
    // During loading nothing happens here, because Loaded calls VisibleChanged again once the
    // layout is complete.
    if (IsLoading() || !Widget())
        return;
    // A form placed inside another control shows and hides like an ordinary child control.
    if (Parent()) {
        TWinControl::VisibleChanged();
        return;
    }
    if (Visible())
        ShowWindow();
    else if (Widget()->isVisible()) {
        // OnHide fires before the window disappears, and only if the window was actually visible.
        DoHide();
        if (Widget())
            Widget()->hide();
    }
}

void TCustomForm::ShowWindow()
{
    TWeakRef<TCustomForm> alive(this);
    DoShow();
    // OnShow may free the form or set Visible to false. In either case showing stops.
    if (!alive || !Visible())
        return;
    // The form is placed only on its first show, so later shows keep the position the user chose.
    if (!m_shownOnce) {
        m_shownOnce = true;
        PlaceOnScreen();
    }
    QWidget* window = Widget();
    switch (m_windowState) {
    case wsMinimized: window->showMinimized(); break;
    case wsMaximized: window->showMaximized(); break;
    default: window->show(); break;
    }
    RaiseWindow(window);
    if (m_activeControl && m_activeControl->Widget())
        m_activeControl->Widget()->setFocus(Qt::OtherFocusReason);
}

void TCustomForm::PlaceOnScreen()
{
    QRect area;
    // Both screen and desktop centering use the primary screen's available area. Main-form
    // centering is skipped for the main form itself. Positions not listed leave the bounds
    // unchanged.
    switch (m_position) {
    case poScreenCenter:
    case poDesktopCenter:
        if (QScreen* screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
        break;
    case poMainFormCenter:
        if (TCustomForm* main = Application()->MainForm(); main && main != this)
            area = main->BoundsRect().ToQRect();
        break;
    case poOwnerFormCenter:
        if (auto* owner = dynamic_cast<TCustomForm*>(Owner()))
            area = owner->BoundsRect().ToQRect();
        break;
    default: break;
    }
    // The form is centered in the area. For example, an area of (0,0,1920,1040) and a 320x240 form
    // give a left of 800 and a top of 400.
    if (area.isValid())
        SetBounds(area.x() + (area.width() - Width()) / 2, area.y() + (area.height() - Height()) / 2, Width(),
                  Height());
}

void TCustomForm::Show()
{
    SetVisible(true);
    BringToFront();
}

void TCustomForm::BringToFront()
{
    if (QWidget* window = Widget(); window && window->isVisible())
        RaiseWindow(window);
}

void TCustomForm::DoShow()
{
    OnShow(this);
}

void TCustomForm::DoHide()
{
    OnHide(this);
}

void TCustomForm::DoCreate()
{
    // m_created makes later calls do nothing.
    if (m_created)
        return;
    m_created = true;
    OnCreate(this);
}

void TCustomForm::Loaded()
{
    TWinControl::Loaded();
    // Replays the visibility that VisibleChanged skipped while the form was loading.
    if (Visible())
        VisibleChanged();
}

void TCustomForm::Activate()
{
    // The screen learns of the activation before OnActivate runs.
    Screen()->FormActivated(this);
    OnActivate(this);
}

void TCustomForm::Deactivate()
{
    OnDeactivate(this);
}

// ---- closing ----

bool TCustomForm::CloseQuery()
{
    bool canClose = true;
    OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::DoClose(TCloseAction& action)
{
    OnClose(this, action);
}

void TCustomForm::WidgetCloseRequested()
{
    Close();
}

void TCustomForm::Close()
{
    // While modal, Close only sets mrCancel. The modal loop then runs CloseModal, which asks
    // OnCloseQuery and OnClose.
    if (m_modalLoop) {
        SetModalResult(mrCancel);
        return;
    }
    TWeakRef<TCustomForm> alive(this);
    if (!CloseQuery() || !alive)
        return;
    // The default action is caHide. The main form hides and ends the application for any action
    // except caNone. caFree, the last branch, releases the form.
    TCloseAction action = caHide;
    DoClose(action);
    if (!alive || action == caNone)
        return;
    if (Application()->MainForm() == this) {
        Hide();
        Application()->Terminate();
    } else if (action == caHide) {
        Hide();
    } else if (action == caMinimize) {
        SetWindowState(wsMinimized);
    } else {
        Release();
    }
}

void TCustomForm::Release()
{
    // Repeated calls do nothing. The form hides now and is freed by a queued call once the current
    // events are done. The weak reference covers the case where the form was freed in the
    // meantime.
    if (m_releasing)
        return;
    m_releasing = true;
    Hide();
    TWeakRef<TCustomForm> self(this);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self] {
            if (TCustomForm* form = self.Get())
                GuardedCall([form] { form->Free(); });
        },
        Qt::QueuedConnection);
}

void TCustomForm::SetModalResult(TModalResult result)
{
    m_modalResult = result;
    // mrNone never ends the modal loop, so handlers can reset the result without closing the form.
    if (m_modalLoop && result != mrNone)
        m_modalLoop->quit();
}

TModalResult TCustomForm::ShowModal()
{
    // The form cannot be made modal while it is already modal or already on screen.
    if (m_modalLoop || (Visible() && Widget() && Widget()->isVisible()))
        throw EInvalidOperation(QStringLiteral("Cannot make a visible window modal"));
    TWeakRef<TCustomForm> alive(this);
    QEventLoop loop;
    m_modalLoop = &loop;
    m_modalResult = mrNone;
    Widget()->setWindowModality(Qt::ApplicationModal);
    try {
        Show();
    } catch (...) {
        // The loop is a local, so m_modalLoop must not keep pointing at it when Show throws.
        m_modalLoop = nullptr;
        throw;
    }
    TModalResult result = mrNone;
    // Each pass runs the nested loop until a result is set, then asks CloseModal. For example, a
    // button sets mrOk and OnCloseQuery refuses: CloseModal resets the result to mrNone and the
    // loop runs again. Application termination ends the loop with mrCancel.
    while (alive) {
        if (Application()->Terminated()) {
            m_modalResult = mrCancel;
            break;
        }
        if (m_modalResult == mrNone) {
            // Application is told about the nested loop for as long as it runs.
            Application()->EnterLoop(&loop);
            loop.exec(QEventLoop::DialogExec);
            Application()->LeaveLoop(&loop);
        }
        if (!alive)
            break;
        if (Application()->Terminated()) {
            m_modalResult = mrCancel;
            break;
        }
        if (m_modalResult != mrNone) {
            CloseModal();
            if (!alive || m_modalResult != mrNone)
                break;
        }
    }
    // Once the form has been freed, no member is touched and the caller gets mrCancel.
    if (!alive)
        return mrCancel;
    result = m_modalResult;
    m_modalLoop = nullptr;
    if (Widget()) {
        Hide();
        Widget()->setWindowModality(Qt::NonModal);
    }
    return result;
}

void TCustomForm::CloseModal()
{
    TWeakRef<TCustomForm> alive(this);
    // A refused query leaves caNone, which resets the result to mrNone and keeps the form open.
    // caFree releases the form. caHide and caMinimize keep the result, so ShowModal hides the form
    // and returns.
    TCloseAction action = caNone;
    if (CloseQuery() && alive) {
        action = caHide;
        DoClose(action);
    }
    if (!alive)
        return;
    if (action == caNone)
        m_modalResult = mrNone;
    else if (action == caFree)
        Release();
}

// ---- painting ----

void TCustomForm::PaintWidget(QPainter& painter)
{
    // The canvas font is reset from the form's font before each paint, so OnPaint always starts
    // from it.
    m_canvas->Font()->Assign(Font());
    PaintWithCanvas(*m_canvas, painter, [this] { Paint(); });
}

void TCustomForm::Paint()
{
    OnPaint(this);
}

// ---- keys ----

namespace {

bool OfferDialogKey(TWinControl* parent, uint16_t key, TShiftState shift)
{
    // Searches depth first over a copy of the child list, skipping hidden or disabled controls
    // together with their children. The first control that handles the key ends the search.
    for (TControl* control : std::vector<TControl*>(parent->ControlList())) {
        if (!control->Visible() || !control->Enabled())
            continue;
        if (control->HandleDialogKey(key, shift))
            return true;
        if (auto* win = dynamic_cast<TWinControl*>(control); win && OfferDialogKey(win, key, shift))
            return true;
    }
    return false;
}

} // namespace

bool TCustomForm::DialogKey(uint16_t key, TShiftState shift)
{
    // The focused control first: a focused button takes Return itself.
    if (m_activeControl && m_activeControl->Focused() && m_activeControl->HandleDialogKey(key, shift))
        return true;
    return OfferDialogKey(this, key, shift);
}

bool TCustomForm::IsShortCut(uint16_t key, TShiftState shift)
{
    const TShortCut shortCut = ShortCutFromKey(key, shift);
    // The main menu is tried first, then each action list in component order. The first match
    // wins.
    if (m_menu && m_menu->IsShortCut(shortCut))
        return true;
    for (TComponent* component : std::vector<TComponent*>(ComponentList()))
        if (auto* list = dynamic_cast<TCustomActionList*>(component); list && list->IsShortCut(shortCut))
            return true;
    return false;
}

} // namespace velmora
