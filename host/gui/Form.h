#pragma once
// Forms: TCustomForm and TForm, top-level windows with a client area, an
// optional main menu, modal showing with their own event loop, and the
// close protocol (OnCloseQuery may refuse; OnClose picks the TCloseAction).

#include "host/gui/ControlCustom.h"

class QEventLoop;
class QMenuBar;

namespace velmora {

class TMainMenu;

enum TFormStyle : uint8_t { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
VELMORA_DECLARE_ENUM(TFormStyle)
enum TPosition : uint8_t {
    poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter, poMainFormCenter,
    poOwnerFormCenter
};
VELMORA_DECLARE_ENUM(TPosition)
enum TWindowState : uint8_t { wsNormal, wsMinimized, wsMaximized };
VELMORA_DECLARE_ENUM(TWindowState)
enum TBorderIcon : uint8_t { biSystemMenu, biMinimize, biMaximize, biHelp };
VELMORA_DECLARE_ENUM(TBorderIcon)
using TBorderIcons = TSet<TBorderIcon>;
VELMORA_DECLARE_SET(TBorderIcons, TBorderIcon)

class TCustomForm : public TWinControl {
    VELMORA_CLASS(TCustomForm, TWinControl)

    // A form without layout: its own window, hidden until shown.
    explicit TCustomForm(TComponent* owner);
    ~TCustomForm() override;
    static void Publish();
    void BeforeDestruction() override;

    QWidget* ClientWidget() const override { return m_client; }
    QWidget* ClientOriginWidget() const override { return m_client; }
    int ClientHeight() const override;
    void SetClientHeight(int height) override;
    void SetClientHeightProp(int height) { SetClientHeight(height); }
    void SetClientWidthProp(int width) { SetClientWidth(width); }
    int ClientWidthProp() const { return ClientWidth(); }
    int ClientHeightProp() const { return ClientHeight(); }
    TControlCanvas* Canvas() const { return m_canvas.get(); }

    TFormBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle style);
    TBorderIcons BorderIcons() const { return m_borderIcons; }
    void SetBorderIcons(TBorderIcons icons);
    TPosition Position() const { return m_position; }
    void SetPosition(TPosition position) { m_position = position; }
    TFormStyle FormStyle() const { return m_formStyle; }
    void SetFormStyle(TFormStyle style);
    TWindowState WindowState() const;
    void SetWindowState(TWindowState state);
    TWinControl* ActiveControl() const { return m_activeControl; }
    void SetActiveControl(TWinControl* control);
    bool KeyPreview() const { return m_keyPreview; }
    void SetKeyPreview(bool preview) { m_keyPreview = preview; }
    TMainMenu* Menu() const { return m_menu; }
    void SetMenu(TMainMenu* menu);
    TModalResult ModalResult() const { return m_modalResult; }
    void SetModalResult(TModalResult result);
    bool Modal() const { return m_modalLoop != nullptr; }
    int PixelsPerInch() const { return m_pixelsPerInch; }
    void SetPixelsPerInch(int ppi) { m_pixelsPerInch = ppi; }
    int TextHeight() const { return m_textHeight; }
    void SetTextHeight(int height) { m_textHeight = height; }
    bool OldCreateOrder() const { return m_oldCreateOrder; }
    void SetOldCreateOrder(bool value) { m_oldCreateOrder = value; }

    void Show();
    // Shows the form and runs an event loop until ModalResult is set and
    // the close is not refused; returns the result. EInvalidOperation
    // "Cannot make a visible window modal" when the form is shown already.
    TModalResult ShowModal();
    // Asks OnCloseQuery, then OnClose decides: hide (the default), free,
    // minimize or keep. The main form's close ends the application. While
    // modal, sets ModalResult to mrCancel instead.
    void Close();
    // OnCloseQuery's verdict (true when nothing refuses).
    virtual bool CloseQuery();
    // Frees the form once the events being handled are done.
    void Release();
    // Fires OnCreate once, after the layout has been read.
    void DoCreate();
    void BringToFront();

    VELMORA_EVENT_PROPERTY(TNotifyEvent, OnCreate)
    VELMORA_EVENT_PROPERTY(TNotifyEvent, OnDestroy)
    VELMORA_EVENT_PROPERTY(TNotifyEvent, OnShow)
    VELMORA_EVENT_PROPERTY(TNotifyEvent, OnHide)
    VELMORA_EVENT_PROPERTY(TNotifyEvent, OnActivate)
    VELMORA_EVENT_PROPERTY(TNotifyEvent, OnDeactivate)
    VELMORA_EVENT_PROPERTY(TCloseEvent, OnClose)
    VELMORA_EVENT_PROPERTY(TCloseQueryEvent, OnCloseQuery)
    VELMORA_EVENT_PROPERTY(TNotifyEvent, OnPaint)

public:
    // ---- the input layer ----
    // Return and Escape that the focused control leaves: the default and cancel buttons.
    bool DialogKey(uint16_t key, TShiftState shift);
    // The main menu's and the action lists' shortcuts; true when one fired.
    virtual bool IsShortCut(uint16_t key, TShiftState shift);
    void FocusChanged(TWinControl* control);
    // A control of the form got the focus: the one entered before exits,
    // this one enters (nothing when it is the same).
    void ControlEntered(TWinControl* control);
    void ControlRemoved(TControl* control);
    void Activate();
    void Deactivate();
    void WidgetCloseRequested();
    void PaintWidget(QPainter& painter) override;
    void WidgetGeometryChanged() override;
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;
    // The controls, then the components without a parent (menus, timers, dialogs).
    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;
    // The menu bar shown for Menu (nullptr without a menu).
    QMenuBar* MenuBar() const { return m_menuBar; }
    // Rebuilds the menu bar after the main menu changed.
    void MenuChanged();

protected:
    void SetVisible(bool visible) override;
    void VisibleChanged() override;
    void TextChanged() override;
    TColor DefaultColor() const override { return clBtnFace; }
    void BoundsChanged(bool sizeChanged) override;
    virtual void DoClose(TCloseAction& action);
    virtual void DoShow();
    virtual void DoHide();
    virtual void Paint();

private:
    int MenuHeight() const;
    void LayoutClient();
    void ApplyWindowFlags();
    void PlaceOnScreen();
    void ShowWindow();
    void CloseModal();

    QWidget* m_client = nullptr;
    QMenuBar* m_menuBar = nullptr;
    std::unique_ptr<TControlCanvas> m_canvas;
    TFormBorderStyle m_borderStyle = bsSizeable;
    TBorderIcons m_borderIcons{biSystemMenu, biMinimize, biMaximize};
    TPosition m_position = poDefaultPosOnly;
    TFormStyle m_formStyle = fsNormal;
    TWindowState m_windowState = wsNormal;
    TWinControl* m_activeControl = nullptr;
    TWeakRefBase m_enteredControl;
    TMainMenu* m_menu = nullptr;
    bool m_keyPreview = false;
    TModalResult m_modalResult = mrNone;
    QEventLoop* m_modalLoop = nullptr;
    bool m_created = false;
    bool m_destroyFired = false;
    bool m_shownOnce = false;
    bool m_releasing = false;
    int m_pixelsPerInch = kPixelsPerInch;
    int m_textHeight = 13;
    bool m_oldCreateOrder = false;
};

class TForm : public TCustomForm {
    VELMORA_CLASS(TForm, TCustomForm)

    explicit TForm(TComponent* owner) : TCustomForm(owner) {}
};

// A scrolling container: children live in an area as large as they need.
class TScrollBox : public TWinControl {
    VELMORA_CLASS(TScrollBox, TWinControl)

    explicit TScrollBox(TComponent* owner);
    static void Publish();

    QWidget* ClientWidget() const override { return m_inner; }
    int ClientWidth() const override;
    int ClientHeight() const override;
    TFormBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle style);
    bool AutoScroll() const { return m_autoScroll; }
    void SetAutoScroll(bool autoScroll);
    // Scrolls so the control is in view.
    void ScrollInView(TControl* control);
    void ChildBoundsChanged(TControl* child) override;

protected:
    void AlignControls(TRect rect) override;
    TColor DefaultColor() const override { return clBtnFace; }

private:
    void UpdateArea();
    QWidget* m_inner = nullptr;
    TFormBorderStyle m_borderStyle = bsSingle;
    bool m_autoScroll = true;
};

// The form a control sits on (nullptr when none).
TCustomForm* GetParentForm(const TControl* control);

} // namespace velmora
