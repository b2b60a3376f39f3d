#pragma once
// TControl: a component that owns a Qt widget and maps the host library's
// control properties onto it: geometry relative to the parent's client
// area, alignment and anchors (our own layout, see TWinControl), visibility,
// enablement, caption, colour, font, hint, cursor, popup menu, and the mouse
// events in client coordinates.
//
// Our fields are the truth; the widget mirrors them. Freeing a control
// deletes the object at once and its widget later (hidden, unparented,
// deleteLater), because the free may happen inside that widget's own event.

#include "host/gui/ControlTypes.h"
#include "host/gui/GraphicsObjects.h"
#include "host/rtl/Component.h"

#include <QPoint>
#include <functional>
#include <memory>

class QWidget;
class QPainter;
class QObject;

namespace velmora {

class TWinControl;
class TCustomForm;
class TPopupMenu;
class TBasicAction;
class TControlActionLink;
class TControlEventFilter;

// Declares a published event: the public field and the accessor pair RTTI uses.
#define VELMORA_EVENT_PROPERTY(Type, Name)                                                \
public:                                                                                  \
    Type Name;                                                                           \
    Type Get##Name() const { return Name; }                                              \
    void Set##Name(const Type& value) { Name = value; }

class TControl : public TComponent {
    VELMORA_CLASS(TControl, TComponent)

    explicit TControl(TComponent* owner);
    ~TControl() override;
    static void Publish();
    void BeforeDestruction() override;

    // The widget; nullptr only while a subclass constructor has not made it.
    QWidget* Widget() const { return m_widget; }

    TWinControl* Parent() const { return m_parent; }
    virtual void SetParent(TWinControl* parent);

    int Left() const { return m_left; }
    void SetLeft(int left) { SetBounds(left, m_top, m_width, m_height); }
    int Top() const { return m_top; }
    void SetTop(int top) { SetBounds(m_left, top, m_width, m_height); }
    int Width() const { return m_width; }
    void SetWidth(int width) { SetBounds(m_left, m_top, width, m_height); }
    int Height() const { return m_height; }
    void SetHeight(int height) { SetBounds(m_left, m_top, m_width, height); }
    virtual void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const { return Bounds(m_left, m_top, m_width, m_height); }
    void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
    // The client area: the whole control unless a subclass says otherwise.
    virtual int ClientWidth() const { return m_width; }
    virtual void SetClientWidth(int width);
    virtual int ClientHeight() const { return m_height; }
    virtual void SetClientHeight(int height);
    TRect ClientRect() const { return Rect(0, 0, ClientWidth(), ClientHeight()); }
    QPoint ClientToScreen(QPoint point) const;
    QPoint ScreenToClient(QPoint point) const;
    // The client origin in the parent's client coordinates.
    QPoint ClientOrigin() const;

    TAlign Align() const { return m_align; }
    void SetAlign(TAlign align);
    TAnchors Anchors() const { return m_anchors; }
    void SetAnchors(TAnchors anchors);

    bool Visible() const { return m_visible; }
    virtual void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible and every parent up to a shown form visible.
    bool Showing() const;
    bool Enabled() const { return m_enabled; }
    virtual void SetEnabled(bool enabled);

    // Caption and Text are the same value, the control's text.
    QString Caption() const { return GetText(); }
    void SetCaption(const QString& caption) { SetText(caption); }
    QString Text() const { return GetText(); }
    void SetTextProp(const QString& text) { SetText(text); }
    virtual QString GetText() const { return m_text; }
    virtual void SetText(const QString& text);

    TColor Color() const { return m_color; }
    void SetColor(TColor color);
    bool ParentColor() const { return m_parentColor; }
    void SetParentColor(bool parentColor);
    TFont* Font() const { return m_font.get(); }
    void SetFont(TFont* font) { m_font->Assign(font); }
    bool ParentFont() const { return m_parentFont; }
    void SetParentFont(bool parentFont);

    QString Hint() const { return m_hint; }
    void SetHint(const QString& hint);
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool showHint);
    bool ParentShowHint() const { return m_parentShowHint; }
    void SetParentShowHint(bool parentShowHint);
    TCursor Cursor() const { return m_cursor; }
    void SetCursor(TCursor cursor);
    TPopupMenu* PopupMenu() const { return m_popupMenu; }
    void SetPopupMenu(TPopupMenu* menu);
    // The action whose caption, state and OnExecute the control takes.
    TBasicAction* Action() const;
    void SetAction(TBasicAction* action);

    // The form the control sits on (the top of its parent chain); nullptr when none.
    TCustomForm* ParentForm() const;

    void Invalidate();
    void Repaint();
    void Update();
    void Refresh() { Repaint(); }
    void BringToFront();
    void SendToBack();

    // Sends a message through WindowProc and returns its result.
    intptr_t Perform(uint32_t msg, intptr_t wParam = 0, intptr_t lParam = 0);
    // Queues the message; it is dropped if the control dies before it is delivered.
    void PostMessage(uint32_t msg, intptr_t wParam = 0, intptr_t lParam = 0);
    // Replaceable message handler (defaults to WndProc), for subclassing.
    std::function<void(TMessage&)> WindowProc;

    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* parent) override;
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;

    // Fire the events (and, for Click, the action); the input layer calls them.
    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);

    VELMORA_EVENT_PROPERTY(TNotifyEvent, OnClick)
    VELMORA_EVENT_PROPERTY(TNotifyEvent, OnDblClick)
    VELMORA_EVENT_PROPERTY(TMouseEvent, OnMouseDown)
    VELMORA_EVENT_PROPERTY(TMouseMoveEvent, OnMouseMove)
    VELMORA_EVENT_PROPERTY(TMouseEvent, OnMouseUp)
    VELMORA_EVENT_PROPERTY(TNotifyEvent, OnResize)

public:
    // ---- for the layout and input layers ----
    // The widget whose coordinates are the client coordinates (the form's
    // client area; the widget itself otherwise).
    virtual QWidget* ClientOriginWidget() const { return m_widget; }
    // Paint event of a painted control's widget (the canvas is active).
    virtual void PaintWidget(QPainter&) {}
    // The widget reports a geometry change made outside our code (a window
    // resized by the user).
    virtual void WidgetGeometryChanged() {}
    // Return or Escape offered to every control of a form in turn (default
    // and cancel buttons take them); true when the control used the key.
    virtual bool HandleDialogKey(uint16_t, TShiftState) { return false; }
    // Whether clicks come from the widget's own signal instead of the
    // mouse press/release pair.
    bool ClicksFromWidget() const { return m_clicksFromWidget; }
    // The anchored geometry as last set explicitly, and the parent's client
    // size at that moment.
    TRect AnchorBase() const { return m_anchorBase; }
    QSize AnchorParentSize() const { return m_anchorParentSize; }
    // Places the control without touching the anchor base (layout only).
    void AlignBounds(int left, int top, int width, int height);

protected:
    // Called by subclass constructors with the new widget; takes ownership.
    void InitWidget(QWidget* widget, bool clicksFromWidget = false);
    // Adds an inner widget whose mouse and key events count as the control's
    // (a list view's viewport, an editable combo box's line edit).
    void AddInputWidget(QWidget* widget, bool mouse, bool keys);

    virtual void WndProc(TMessage& message);
    // After the text changed: shows it on the widget.
    virtual void TextChanged();
    virtual void FontChanged();
    virtual void ColorChanged();
    // The palette role that Color paints.
    virtual int ColorRole() const;
    // The colour a new control of the class has.
    virtual TColor DefaultColor() const { return clBtnFace; }
    // After the geometry changed and was applied to the widget.
    virtual void BoundsChanged(bool sizeChanged);
    virtual void Resize();
    virtual void VisibleChanged();
    // The linked action changed: take its caption, state and hint.
    virtual void ActionChange(TBasicAction* action);
    void RequestAlign();
    // Records the current geometry as the origin of anchoring.
    void UpdateAnchorRules();
    bool IsLoading() const { return HasState(csLoading) || HasState(csReading); }
    void ApplyGeometry();
    void ApplyVisibility();

    // Parent colour and font flow down to children that take them.
    void ParentFontChanged();
    void ParentColorChanged();

    // From the start of destruction on, the widget's events no longer reach us.
    void DetachWidgetEvents();

    // Initial values for subclass constructors (no side effects).
    void SetVisibleField(bool visible) { m_visible = visible; }
    void SetColorField(TColor color) { m_color = color; }
    void SetParentColorField(bool parentColor) { m_parentColor = parentColor; }
    void SetParentFontField(bool parentFont) { m_parentFont = parentFont; }

public:
    // Stored predicates of the published properties.
    bool IsFontStored() const { return !m_parentFont; }
    bool IsColorStored() const { return !m_parentColor; }
    bool IsAnchorsStored() const { return m_anchors != AnchorAlign(m_align); }
    bool IsShowHintStored() const { return !m_parentShowHint; }

private:
    friend class TWinControl;
    friend class TControlEventFilter;
    friend class TControlActionLink;

    void FontObjectChanged();
    void ApplyHint();

    QWidget* m_widget = nullptr;
    TControlEventFilter* m_filter = nullptr;
    TWinControl* m_parent = nullptr;
    int m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    TRect m_anchorBase;
    QSize m_anchorParentSize;
    TAlign m_align = alNone;
    TAnchors m_anchors{akLeft, akTop};
    bool m_visible = true;
    bool m_enabled = true;
    bool m_parentColor = false;
    bool m_parentFont = true;
    bool m_showHint = false;
    bool m_parentShowHint = true;
    bool m_clicksFromWidget = false;
    bool m_applyingFont = false;
    QString m_text;
    TColor m_color = clBtnFace;
    std::unique_ptr<TFont> m_font;
    QString m_hint;
    TCursor m_cursor = crDefault;
    TPopupMenu* m_popupMenu = nullptr;
    std::unique_ptr<TControlActionLink> m_actionLink;
};

} // namespace velmora
