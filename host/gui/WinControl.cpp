/*
 * Gives windowed controls their children and tab order. Children are kept in m_controls in
 * stacking order, with later ones on top, and windowed children also in m_tabList in tab order.
 * InsertControl, RemoveControl and MoveControl keep both lists and the Qt widget stacking in step
 * and realign, and UpdateTabChain copies the tab list onto Qt's focus chain. Focus checks walk the
 * Parent chain, key and enter or exit hooks forward to their event handlers, and the destructor
 * detaches from its parent and frees every child.
 */
#include "host/gui/WinControl.h"

#include "host/gui/ControlWidget.h"
#include "host/gui/Form.h"
#include "host/rtl/RttiProperty.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TWinControl)

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl()
{
    // Child controls die with their parent, as in the host library; each
    // leaves its owner's list on the way.
    ReleaseReferences();
    // Leaving the window moves the focus; no events of a dying control.
    DetachWidgetEvents();
    if (Parent())
        SetParent(nullptr);
    // The counter is raised before the children go, since each child leaving through RemoveControl
    // calls Realign.
    ++m_alignDisabled;
    // The children go too: none of them takes the focus or fires on the way.
    for (TControl* child : m_controls)
        child->Destroying();
    // The loop ends only when the list is empty, so each Free has to take its child out of
    // m_controls.
    while (!m_controls.empty()) {
        TControl* child = m_controls.back();
        child->Free();
    }
}

void TWinControl::Publish()
{
    // TabOrder is stored only when HasParentControl says so; TabStop is left out of storage when
    // it is true.
    RegisterProperty<TWinControl>("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder)
        .Stored(&TWinControl::HasParentControl);
    RegisterProperty<TWinControl>("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop).Default(true);
}

TControl* TWinControl::Controls(int index) const
{
    // Out-of-range indexes raise EListError instead of reading past the vector.
    if (index < 0 || index >= ControlCount())
        Raise<EListError>(QStringLiteral("List index out of bounds (%1)"), index);
    return m_controls[size_t(index)];
}

bool TWinControl::ContainsControl(const TControl* control) const
{
    // The walk starts at control itself, so a control counts as containing itself.
    for (const TControl* c = control; c; c = c->Parent())
        if (c == this)
            return true;
    return false;
}

TControl* TWinControl::ControlAtPos(QPoint point, bool allowDisabled, bool allowHidden) const
{
    // Searching from the end finds the topmost control first, as later controls lie on top.
    for (auto it = m_controls.rbegin(); it != m_controls.rend(); ++it) {
        TControl* c = *it;
        if ((c->Visible() || allowHidden) && (c->Enabled() || allowDisabled) &&
            c->BoundsRect().ToQRect().contains(point))
            return c;
    }
    return nullptr;
}

void TWinControl::InsertControl(TControl* control)
{
    m_controls.push_back(control);
    // Only windowed controls take part in the tab order.
    if (auto* win = dynamic_cast<TWinControl*>(control))
        m_tabList.push_back(win);
}

void TWinControl::RemoveControl(TControl* control)
{
    std::erase(m_controls, control);
    // By address: a control leaving from its destructor no longer casts to what it was.
    std::erase_if(m_tabList, [control](TWinControl* win) { return static_cast<TControl*>(win) == control; });
    // The form is not told when the control being removed is the form itself.
    if (auto* form = ParentForm(); form && form != static_cast<TControl*>(control))
        form->ControlRemoved(control);
    Realign();
}

void TWinControl::MoveControl(TControl* control, int index)
{
    auto it = std::find(m_controls.begin(), m_controls.end(), control);
    if (it == m_controls.end())
        return;
    m_controls.erase(it);
    // The clamp runs after the erase, so with three controls, moving one to index 5 clamps to 2
    // and puts it last.
    index = std::clamp(index, 0, ControlCount());
    m_controls.insert(m_controls.begin() + index, control);
    // Later controls lie on top, as the list order says.
    if (QWidget* w = control->Widget()) {
        // The widget is stacked under the next control's widget, or raised when it is last or the
        // next control has no widget.
        if (index + 1 < ControlCount() && m_controls[size_t(index + 1)]->Widget())
            w->stackUnder(m_controls[size_t(index + 1)]->Widget());
        else
            w->raise();
    }
    Realign();
}

void TWinControl::AdjustClientRect(TRect&) const {}

void TWinControl::ChildBoundsChanged(TControl* child)
{
    // Only aligned children can move their siblings, so a child with alNone triggers no realign.
    if (child->Align() != alNone)
        RealignFor(child);
}

void TWinControl::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root)
{
    // A copy is walked so that proc may add or remove children without breaking the loop.
    for (TControl* control : std::vector<TControl*>(m_controls))
        if (control->Owner() == root)
            proc(control);
}

void TWinControl::SetChildOrder(TComponent* child, int order)
{
    if (auto* control = dynamic_cast<TControl*>(child); control && control->Parent() == this)
        MoveControl(control, order);
}

void TWinControl::Loaded()
{
    TControl::Loaded();
    // Alignment and the tab chain are deferred while loading and applied once here.
    Realign();
    UpdateTabChain();
}

void TWinControl::BoundsChanged(bool sizeChanged)
{
    TControl::BoundsChanged(sizeChanged);
    if (sizeChanged)
        Realign();
}

// ---- tab order and focus ----

int TWinControl::TabOrder() const
{
    // -1 means no parent, or not found in the parent's tab list.
    if (!Parent())
        return -1;
    const auto& list = Parent()->m_tabList;
    const auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : int(it - list.begin());
}

void TWinControl::SetTabOrder(int order)
{
    if (!Parent())
        return;
    auto& list = Parent()->m_tabList;
    const auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end())
        return;
    list.erase(it);
    // Past-the-end orders clamp to the last place in the tab list.
    order = std::clamp(order, 0, int(list.size()));
    list.insert(list.begin() + order, this);
    // While loading the chain is not rebuilt; Loaded does that once.
    if (!IsLoading())
        Parent()->UpdateTabChain();
}

void TWinControl::SetTabStop(bool tabStop)
{
    m_tabStop = tabStop;
    if (QWidget* w = Widget()) {
        // Only the TabFocus bit changes; a widget with NoFocus is never given tab focus.
        if (!tabStop && (w->focusPolicy() & Qt::TabFocus))
            w->setFocusPolicy(Qt::FocusPolicy(w->focusPolicy() & ~Qt::TabFocus));
        else if (tabStop && w->focusPolicy() != Qt::NoFocus)
            w->setFocusPolicy(Qt::FocusPolicy(w->focusPolicy() | Qt::TabFocus));
    }
}

void TWinControl::UpdateTabChain()
{
    QWidget* previous = nullptr;
    // Controls without a widget are skipped, and each widget is linked to the previous one that
    // has a widget.
    for (TWinControl* control : m_tabList) {
        QWidget* w = control->Widget();
        if (!w)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

bool TWinControl::Focused() const
{
    QWidget* focus = QApplication::focusWidget();
    // The focus widget must be this widget or inside it, and WidgetControl must map it back to
    // this control, not to a child control.
    return focus && Widget() && (focus == Widget() || Widget()->isAncestorOf(focus)) &&
           WidgetControl(focus) == this;
}

bool TWinControl::CanFocus() const
{
    // Any hidden or disabled ancestor makes the control unfocusable, not only the control itself.
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled())
            return false;
    return Widget() && Widget()->focusPolicy() != Qt::NoFocus;
}

void TWinControl::SetFocus()
{
    // Throws EInvalidOperation instead of silently ignoring the request.
    if (!CanFocus())
        throw EInvalidOperation(QStringLiteral("Cannot focus a disabled or invisible window"));
    // Inside a form, the focus goes through the form's active control; only a control without a
    // form focuses its widget directly.
    if (TCustomForm* form = ParentForm())
        form->SetActiveControl(this);
    else if (QWidget* w = Widget())
        w->setFocus(Qt::OtherFocusReason);
}

// ---- keyboard ----

void TWinControl::KeyDown(uint16_t& key, TShiftState shift)
{
    OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(uint16_t& key, TShiftState shift)
{
    OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(QChar& key)
{
    OnKeyPress(this, key);
}

void TWinControl::DoEnter()
{
    OnEnter(this);
}

void TWinControl::DoExit()
{
    OnExit(this);
}

bool TWinControl::WantsKey(uint16_t, TShiftState) const
{
    // By default a windowed control claims no keys.
    return false;
}

TWinControl* TopLevelParent(const TControl* control)
{
    TWinControl* top = nullptr;
    // Returns the outermost parent, not the control itself; null for a null control or one without
    // a parent.
    for (TWinControl* p = control ? control->Parent() : nullptr; p; p = p->Parent())
        top = p;
    return top;
}

} // namespace velmora
