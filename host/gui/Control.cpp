/*
 * Base behaviour of every control: it ties a component to an optional QWidget, keeps its own
 * geometry, colour, font, hint and cursor values, and pushes them onto the widget. When the
 * control is a TWinControl, it also passes changes on to its children. A process-wide map from
 * widget to control lets event code find the control behind any widget, and InitWidget installs
 * the event filter that feeds input back to the control. Properties with a Parent flag copy the
 * parent's value on SetParent and when the parent changes; setting the value directly ends the
 * inheritance. Messages go through Perform into WindowProc, which by default is WndProc;
 * PostMessage queues them and drops them if the control is gone by then.
 */
#include "host/gui/Control.h"

#include "host/gui/ActnList.h"
#include "host/gui/Application.h"
#include "host/gui/ControlWidget.h"
#include "host/gui/ExceptionGuard.h"
#include "host/gui/Form.h"
#include "host/gui/Menus.h"
#include "host/gui/WinControl.h"
#include "host/rtl/Handles.h"
#include "host/rtl/RttiProperty.h"

#include <QCoreApplication>
#include <QCursor>
#include <QHash>
#include <QPainter>
#include <QPointer>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TControl)

namespace {

// As a function-local static, the map exists on first use whatever the order of initialisation;
// entries are added by InitWidget and AddInputWidget and removed by the destructor.
QHash<const QWidget*, TControl*>& WidgetMap()
{
    static QHash<const QWidget*, TControl*> map;
    return map;
}

// Cursors without a case, including crDefault, become the arrow; some pairs share one Qt shape,
// such as crHourGlass and crSQLWait.
Qt::CursorShape CursorShape(TCursor cursor)
{
    switch (cursor) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass:
    case crSQLWait: return Qt::WaitCursor;
    case crDrag:
    case crMultiDrag: return Qt::DragCopyCursor;
    case crNoDrop:
    case crNo: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crAppStart: return Qt::BusyCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

} // namespace

TControl* WidgetControl(const QWidget* widget)
{
    // Gives null for any widget that was never registered.
    return WidgetMap().value(widget, nullptr);
}

void SetWidgetControl(QWidget* widget, TControl* control)
{
    // A null control removes the entry; the destructor unregisters its widgets this way.
    if (control)
        WidgetMap().insert(widget, control);
    else
        WidgetMap().remove(widget);
}

QCursor CursorToQCursor(TCursor cursor)
{
    return QCursor(CursorShape(cursor));
}

TControl::TControl(TComponent* owner) : TComponent(owner), m_font(std::make_unique<TFont>())
{
    // Building any control triggers the one-time class registration first.
    RegisterGuiClasses();
    // Font changes go through FontObjectChanged, which decides whether the change ends ParentFont.
    m_font->OnChange = [this](TObject*) { FontObjectChanged(); };
    // WindowProc starts as WndProc; code that replaces it decides whether WndProc still runs.
    WindowProc = [this](TMessage& message) { WndProc(message); };
}

void TControl::DetachWidgetEvents()
{
    if (m_filter)
        m_filter->Detach();
}

TControl::~TControl()
{
    // Widget events are detached before the parent link and the widget are taken apart.
    ReleaseReferences();
    DetachWidgetEvents();
    if (m_parent)
        SetParent(nullptr);
    m_actionLink.reset();
    if (m_filter)
        m_filter->Detach();
    if (m_widget) {
        SetWidgetControl(m_widget, nullptr);
        // Paint widgets of this control, the main one and those of its children mapped to it, are
        // detached and unmapped, so later lookups on them give null.
        if (auto* painted = dynamic_cast<TPaintWidget*>(m_widget))
            painted->Detach();
        for (QWidget* child : m_widget->findChildren<QWidget*>())
            if (auto* painted = dynamic_cast<TPaintWidget*>(child); painted && WidgetControl(child) == this) {
                SetWidgetControl(child, nullptr);
                painted->Detach();
            }
        // The widget may be inside one of its own events right now.
        m_widget->hide();
        // Unparenting before deleteLater keeps a parent widget that is destroyed before the
        // deferred delete runs from deleting this widget as well.
        m_widget->setParent(nullptr);
        m_widget->deleteLater();
        m_widget = nullptr;
    }
}

void TControl::BeforeDestruction()
{
    TComponent::BeforeDestruction();
}

void TControl::Publish()
{
    RegisterProperty<TControl>("Left", &TControl::Left, &TControl::SetLeft);
    RegisterProperty<TControl>("Top", &TControl::Top, &TControl::SetTop);
    RegisterProperty<TControl>("Width", &TControl::Width, &TControl::SetWidth);
    RegisterProperty<TControl>("Height", &TControl::Height, &TControl::SetHeight);
    RegisterProperty<TControl>("Cursor", &TControl::Cursor, &TControl::SetCursor)
        .Type(TypeInfoTCursor())
        .Default(crDefault);
    RegisterProperty<TControl>("Hint", &TControl::Hint, &TControl::SetHint);
    RegisterProperty<TControl>("Align", &TControl::Align, &TControl::SetAlign).Default(alNone);
    RegisterProperty<TControl>("Anchors", &TControl::Anchors, &TControl::SetAnchors)
        .Stored(&TControl::IsAnchorsStored);
    RegisterProperty<TControl>("Enabled", &TControl::Enabled, &TControl::SetEnabled).Default(true);
    RegisterProperty<TControl>("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint)
        .Default(true);
    RegisterProperty<TControl>("ShowHint", &TControl::ShowHint, &TControl::SetShowHint)
        .Stored(&TControl::IsShowHintStored);
    RegisterProperty<TControl>("PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu);
    RegisterProperty<TControl>("Visible", &TControl::Visible, &TControl::SetVisible).Default(true);
    RegisterProperty<TControl>("Action", &TControl::Action, &TControl::SetAction);
}

void TControl::InitWidget(QWidget* widget, bool clicksFromWidget)
{
    m_widget = widget;
    m_clicksFromWidget = clicksFromWidget;
    SetWidgetControl(widget, this);
    // The widget starts hidden; ApplyVisibility shows it once the control has a parent.
    widget->hide();
    // Mouse tracking delivers move events even with no button held, which MouseMove relies on.
    widget->setMouseTracking(true);
    // Mouse events are the control's; they never bubble into the parent control.
    widget->setAttribute(Qt::WA_NoMousePropagation);
    m_filter = new TControlEventFilter(this);
    m_filter->setParent(widget);
    // Installed first, so it runs after any filter Qt adds later and can
    // deliver the event to the widget itself.
    widget->installEventFilter(m_filter);
    // The widget's own size is taken only when no size was set before; a control already sized to
    // 100×20 keeps that size.
    if (m_width == 0 && m_height == 0) {
        m_width = widget->width();
        m_height = widget->height();
    }
    ApplyGeometry();
}

void TControl::AddInputWidget(QWidget* widget, bool mouse, bool keys)
{
    // Does nothing before InitWidget has created the filter.
    if (!m_filter || !widget)
        return;
    SetWidgetControl(widget, this);
    m_filter->AddInputWidget(widget, mouse, keys);
}

// ---- parent ----

void TControl::SetParent(TWinControl* parent)
{
    if (parent == m_parent)
        return;
    // Walks up from the proposed parent; putting a panel into a control it contains throws before
    // any state changes.
    for (TWinControl* p = parent; p; p = p->Parent())
        if (p == this)
            throw EInvalidOperation(QStringLiteral("Control '%1' cannot be its own parent").arg(Name()));
    // The control leaves the old parent's list before it joins the new one, so it is never listed
    // twice.
    if (m_parent)
        m_parent->RemoveControl(this);
    m_parent = parent;
    if (m_parent) {
        m_parent->InsertControl(this);
        // The widget goes into the parent's client widget, which may differ from the parent's
        // outer widget.
        if (m_widget)
            m_widget->setParent(m_parent->ClientWidget());
        // Order matters: geometry first, then the inherited font, colour and hint, then the anchor
        // base against the new parent's client size, and last visibility and alignment.
        ApplyGeometry();
        if (m_parentFont)
            ParentFontChanged();
        if (m_parentColor)
            ParentColorChanged();
        if (m_parentShowHint)
            ApplyHint();
        UpdateAnchorRules();
        ApplyVisibility();
        RequestAlign();
    } else if (m_widget) {
        // Without a parent the widget is hidden and unparented, so it does not stay inside the old
        // parent's window.
        m_widget->hide();
        m_widget->setParent(nullptr);
    }
}

TComponent* TControl::GetParentComponent() const
{
    return m_parent;
}

void TControl::SetParentComponent(TComponent* parent)
{
    // A parent that is not a TWinControl is ignored and the current parent stays.
    if (auto* win = dynamic_cast<TWinControl*>(parent))
        SetParent(win);
}

TCustomForm* TControl::ParentForm() const
{
    const TControl* control = this;
    // Only the topmost ancestor is checked; if it is not a form, the result is null.
    while (control->Parent())
        control = control->Parent();
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(control));
}

// ---- geometry ----

void TControl::SetBounds(int left, int top, int width, int height)
{
    // Negative sizes clamp to 0; unchanged bounds return early and raise no events.
    width = std::max(0, width);
    height = std::max(0, height);
    if (left == m_left && top == m_top && width == m_width && height == m_height)
        return;
    const bool sized = width != m_width || height != m_height;
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    ApplyGeometry();
    // While the parent is aligning its children, the anchor base is not taken again and the parent
    // is not told, so moves made by alignment do not start another alignment.
    if (!m_parent || !m_parent->IsAligning())
        UpdateAnchorRules();
    BoundsChanged(sized);
    if (m_parent && !m_parent->IsAligning())
        m_parent->ChildBoundsChanged(this);
    // OnResize fires only on a size change and never while loading.
    if (sized && !IsLoading())
        Resize();
}

void TControl::AlignBounds(int left, int top, int width, int height)
{
    SetBounds(left, top, width, height);
}

void TControl::ApplyGeometry()
{
    // Window widgets are not moved by this call.
    if (m_widget && !m_widget->isWindow())
        m_widget->setGeometry(m_left, m_top, m_width, m_height);
}

void TControl::BoundsChanged(bool) {}

void TControl::Resize()
{
    OnResize(this);
}

void TControl::UpdateAnchorRules()
{
    // Later parent resizes are measured against these saved bounds and this parent client size.
    m_anchorBase = BoundsRect();
    if (m_parent)
        m_anchorParentSize = QSize(m_parent->ClientWidth(), m_parent->ClientHeight());
}

void TControl::SetClientWidth(int width)
{
    // For example, a width of 100 with a client width of 96, set to a client width of 120, gives a
    // width of 124.
    SetWidth(m_width + (width - ClientWidth()));
}

void TControl::SetClientHeight(int height)
{
    SetHeight(m_height + (height - ClientHeight()));
}

QPoint TControl::ClientOrigin() const
{
    // Gives the position within the parent, not screen coordinates.
    return QPoint(m_left, m_top);
}

QPoint TControl::ClientToScreen(QPoint point) const
{
    QWidget* origin = ClientOriginWidget();
    // Without an origin widget the point comes back unchanged.
    return origin ? origin->mapToGlobal(point) : point;
}

QPoint TControl::ScreenToClient(QPoint point) const
{
    QWidget* origin = ClientOriginWidget();
    return origin ? origin->mapFromGlobal(point) : point;
}

void TControl::SetAlign(TAlign align)
{
    if (align == m_align)
        return;
    const TAlign old = m_align;
    m_align = align;
    // Changing Align replaces any custom anchors with the set that AnchorAlign gives for the new
    // value.
    m_anchors = AnchorAlign(align);
    // A control moving between a horizontal and a vertical band keeps its
    // thickness: swap width and height as the host library does.
    if (!IsLoading() && m_parent && old != alNone && old != alClient && align != alNone && align != alClient &&
        ((old == alTop || old == alBottom) != (align == alTop || align == alBottom)))
        SetBounds(m_left, m_top, m_height, m_width);
    RequestAlign();
}

void TControl::SetAnchors(TAnchors anchors)
{
    if (anchors == m_anchors)
        return;
    // The new anchors take the current bounds as their base.
    m_anchors = anchors;
    UpdateAnchorRules();
}

void TControl::RequestAlign()
{
    if (m_parent)
        m_parent->RealignFor(this);
}

// ---- visibility and state ----

void TControl::SetVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    VisibleChanged();
}

void TControl::VisibleChanged()
{
    ApplyVisibility();
    // The parent aligns its children again, since a control that was shown or hidden changes the
    // layout.
    RequestAlign();
}

void TControl::ApplyVisibility()
{
    if (!m_widget)
        return;
    if (m_parent)
        m_widget->setVisible(m_visible || HasState(csDesigning));
    else if (!m_widget->isWindow())
        m_widget->hide();
}

bool TControl::Showing() const
{
    for (const TControl* c = this; c; c = c->Parent()) {
        if (!c->Visible())
            return false;
        if (!c->Parent())
            return c->Widget() && c->Widget()->isVisible();
    }
    return false;
}

void TControl::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (m_widget)
        m_widget->setEnabled(enabled);
    // CM_ENABLEDCHANGED goes through WindowProc, so overrides and hooks can react to it.
    Perform(CM_ENABLEDCHANGED);
}

void TControl::SetText(const QString& text)
{
    // Compares with GetText, which subclasses may override, so an unchanged text does nothing.
    if (text == GetText())
        return;
    m_text = text;
    TextChanged();
    Perform(CM_TEXTCHANGED);
}

void TControl::TextChanged()
{
    if (m_widget)
        m_widget->update();
}

// ---- colour and font ----

int TControl::ColorRole() const
{
    return QPalette::Window;
}

void TControl::SetColor(TColor color)
{
    // The same colour still gets through when the colour was inherited, so an explicit colour
    // always ends ParentColor.
    if (color == m_color && !m_parentColor)
        return;
    m_color = color;
    m_parentColor = false;
    ColorChanged();
}

void TControl::SetParentColor(bool parentColor)
{
    if (parentColor == m_parentColor)
        return;
    m_parentColor = parentColor;
    if (parentColor)
        ParentColorChanged();
}

void TControl::ParentColorChanged()
{
    if (!m_parentColor || !m_parent)
        return;
    m_color = m_parent->Color();
    ColorChanged();
    m_parentColor = true;
}

void TControl::ColorChanged()
{
    if (m_widget) {
        // An inherited or default colour, clDefault or clNone, clears the palette and background
        // fill, so the widget shows what its parent or the style gives.
        if (m_parentColor || m_color == DefaultColor() || m_color == clDefault || m_color == clNone) {
            m_widget->setPalette(QPalette());
            m_widget->setAutoFillBackground(false);
        } else {
            QPalette palette = m_widget->palette();
            palette.setColor(QPalette::ColorRole(ColorRole()), ColorToQColor(m_color));
            m_widget->setPalette(palette);
            // Only the Window role turns on background filling; other roles are painted by the
            // style.
            if (ColorRole() == QPalette::Window)
                m_widget->setAutoFillBackground(true);
        }
        m_widget->update();
    }
    Perform(CM_COLORCHANGED);
    // Children with ParentColor take the new colour and pass it on to their own children in turn.
    if (auto* win = dynamic_cast<TWinControl*>(this))
        for (int i = 0; i < win->ControlCount(); ++i)
            win->Controls(i)->ParentColorChanged();
}

void TControl::SetParentFont(bool parentFont)
{
    if (parentFont == m_parentFont)
        return;
    m_parentFont = parentFont;
    if (parentFont)
        ParentFontChanged();
    else
        FontChanged();
}

void TControl::ParentFontChanged()
{
    if (!m_parentFont || !m_parent)
        return;
    // The flag keeps the OnChange that Assign fires from ending ParentFont.
    m_applyingFont = true;
    m_font->Assign(m_parent->Font());
    m_applyingFont = false;
    FontChanged();
}

void TControl::FontObjectChanged()
{
    // A font set on the control itself ends taking the parent's.
    if (!m_applyingFont)
        m_parentFont = false;
    FontChanged();
}

void TControl::FontChanged()
{
    if (m_widget) {
        if (m_parentFont && m_parent) {
            // An empty QFont resets the widget's own font, so it follows its parent widget's font.
            m_widget->setFont(QFont());
        } else {
            m_widget->setFont(m_font->ToQFont());
        }
        // The font colour goes to the three text roles unless it is clWindowText or clDefault.
        if (m_font->Color() != clWindowText && m_font->Color() != clDefault) {
            QPalette palette = m_widget->palette();
            const QColor color = ColorToQColor(m_font->Color());
            palette.setColor(QPalette::WindowText, color);
            palette.setColor(QPalette::Text, color);
            palette.setColor(QPalette::ButtonText, color);
            m_widget->setPalette(palette);
        }
    }
    Perform(CM_FONTCHANGED);
    if (auto* win = dynamic_cast<TWinControl*>(this))
        for (int i = 0; i < win->ControlCount(); ++i)
            win->Controls(i)->ParentFontChanged();
}

// ---- hint, cursor, popup ----

void TControl::SetHint(const QString& hint)
{
    if (hint == m_hint)
        return;
    m_hint = hint;
    ApplyHint();
}

void TControl::SetShowHint(bool showHint)
{
    m_showHint = showHint;
    // An explicit ShowHint ends the inheritance from the parent.
    m_parentShowHint = false;
    ApplyHint();
}

void TControl::SetParentShowHint(bool parentShowHint)
{
    if (parentShowHint == m_parentShowHint)
        return;
    m_parentShowHint = parentShowHint;
    if (parentShowHint && m_parent)
        m_showHint = m_parent->ShowHint();
    ApplyHint();
}

void TControl::ApplyHint()
{
    // An inherited flag is read again from the parent on every apply.
    if (m_parentShowHint && m_parent)
        m_showHint = m_parent->ShowHint();
    if (m_widget)
        // The hint text before "|" is the short hint shown over the control.
        m_widget->setToolTip(m_showHint ? m_hint.section(u'|', 0, 0) : QString());
    // Only children that inherit ShowHint are refreshed, and each of them passes the refresh on to
    // its own children.
    if (auto* win = dynamic_cast<TWinControl*>(this))
        for (int i = 0; i < win->ControlCount(); ++i)
            if (win->Controls(i)->ParentShowHint())
                win->Controls(i)->ApplyHint();
}

void TControl::SetCursor(TCursor cursor)
{
    if (cursor == m_cursor)
        return;
    m_cursor = cursor;
    if (m_widget) {
        // crDefault removes the widget's cursor, so Qt uses the default one.
        if (cursor == crDefault)
            m_widget->unsetCursor();
        else
            m_widget->setCursor(CursorToQCursor(cursor));
    }
}

void TControl::SetPopupMenu(TPopupMenu* menu)
{
    if (menu == m_popupMenu)
        return;
    // The free notification lets Notification clear m_popupMenu when the menu is destroyed.
    if (m_popupMenu)
        m_popupMenu->RemoveFreeNotification(this);
    m_popupMenu = menu;
    if (menu)
        menu->FreeNotification(this);
}

void TControl::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == m_popupMenu)
        m_popupMenu = nullptr;
    // The link is dropped when its action is removed, or when the link no longer has an action.
    if (operation == opRemove && m_actionLink && (!m_actionLink->Action() || m_actionLink->Action() == component))
        m_actionLink.reset();
}

void TControl::Loaded()
{
    TComponent::Loaded();
    // After loading, the anchor base is taken again from the loaded bounds.
    UpdateAnchorRules();
}

// ---- painting and z-order ----

void TControl::Invalidate()
{
    // Schedules a repaint; Repaint paints at once, and Update does so only when the widget is
    // visible.
    if (m_widget)
        m_widget->update();
}

void TControl::Repaint()
{
    if (m_widget)
        m_widget->repaint();
}

void TControl::Update()
{
    if (m_widget && m_widget->isVisible())
        m_widget->repaint();
}

void TControl::BringToFront()
{
    // Both the Qt stacking order and the parent's control list are moved, so the last entry in the
    // list is the topmost.
    if (m_widget)
        m_widget->raise();
    if (m_parent)
        m_parent->MoveControl(this, m_parent->ControlCount() - 1);
}

void TControl::SendToBack()
{
    if (m_widget)
        m_widget->lower();
    if (m_parent)
        m_parent->MoveControl(this, 0);
}

// ---- messages ----

intptr_t TControl::Perform(uint32_t msg, intptr_t wParam, intptr_t lParam)
{
    TMessage message{msg, wParam, lParam, 0};
    // Without a WindowProc, the result stays 0.
    if (WindowProc)
        WindowProc(message);
    return message.Result;
}

void TControl::PostMessage(uint32_t msg, intptr_t wParam, intptr_t lParam)
{
    // The weak reference skips the queued message if the control was destroyed before the event
    // loop ran it.
    TWeakRef<TControl> self(this);
    // The queued connection runs the lambda later in the event loop, after the current call has
    // returned.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, msg, wParam, lParam] {
            if (TControl* control = self.Get())
                GuardedCall([&] { control->Perform(msg, wParam, lParam); });
        },
        Qt::QueuedConnection);
}

void TControl::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_SETTEXT:
        // lParam carries a QString*: scripts never reach raw pointers, host code does.
        if (message.LParam)
            SetText(*reinterpret_cast<const QString*>(message.LParam));
        // The result is 1 even when no text pointer was passed.
        message.Result = 1;
        break;
    // The length is counted in QString UTF-16 units.
    case WM_GETTEXTLENGTH: message.Result = GetText().size(); break;
    case WM_CLOSE:
        // Only forms act on WM_CLOSE; other controls ignore it.
        if (auto* form = dynamic_cast<TCustomForm*>(this))
            form->Close();
        break;
    default: break;
    }
}

// ---- events ----

void TControl::Click()
{
    // A handler of its own wins over the action's, unless it is the action's.
    if (OnClick.IsAssigned() && m_actionLink && !m_actionLink->OnExecuteEquals(OnClick))
        OnClick(this);
    else if (m_actionLink && !HasState(csDesigning))
        m_actionLink->Execute(this);
    else
        OnClick(this);
}

void TControl::DblClick()
{
    OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // Subclasses override this and call it to fire OnMouseDown; TSpeedButton does so after
    // updating its pressed state.
    OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y)
{
    OnMouseMove(this, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    OnMouseUp(this, button, shift, x, y);
}

} // namespace velmora
