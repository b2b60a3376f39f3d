/*
 * The design-time controller for one form. It resolves which form it designs and, on activation,
 * switches that form's components into designing state, builds grab handles, a grid under the
 * controls, an overlay above them and an input handler, and chains itself into the form's message
 * procedure; deactivation undoes these steps and restores the procedure. It keeps an ordered
 * selection of controls and decides through the kind event and three name lists which controls are
 * locked, protected or transparent. Free notifications tie it to the form, popup menu, design
 * container and selected controls, and Notification forgets whichever of them goes away. An update
 * counter and a selection-suppress counter hold back grab-handle refreshes, overlay repaints and
 * selection events during batches.
 */
#include "designer/FormDesigner.h"

#include "designer/ComponentContainer.h"
#include "designer/ComponentEditor.h"
#include "designer/DesignerDrag.h"
#include "designer/DesignerHint.h"
#include "designer/DesignerInput.h"
#include "designer/DesignerOverlay.h"
#include "designer/FormStreamMemory.h"
#include "designer/GrabHandles.h"
#include "host/gui/Application.h"
#include "host/gui/ControlWidget.h"
#include "host/gui/ExtCtrlsPanel.h"
#include "host/gui/ExtCtrlsTimer.h"
#include "host/gui/StdCtrlsMisc.h"
#include "host/gui/Form.h"
#include "host/gui/GraphicsCanvas.h"
#include "host/gui/Menus.h"
#include "host/rtl/StringList.h"

#include <QScopeGuard>
#include <QWidget>
#include <algorithm>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TKelCustomFormDesigner)

VELMORA_IMPLEMENT_EVENT_TYPE(TDesignerControlEvent, "Sender: TObject; Control: TControl")
VELMORA_IMPLEMENT_EVENT_TYPE(TDesignerComponentEvent, "Sender: TObject; Component: TComponent")
VELMORA_IMPLEMENT_EVENT_TYPE(TDesignerMessageEvent, "Sender: TObject; const Msg: TMessage")
VELMORA_IMPLEMENT_EVENT_TYPE(TDesignerLimitRectEvent, "Sender: TObject; Control: TControl; var Rect: TRect")
VELMORA_IMPLEMENT_EVENT_TYPE(TDesignerSizeConstraintsEvent,
                             "Sender: TObject; Control: TControl; var MaxSize: TPoint; var MinSize: TPoint")
VELMORA_IMPLEMENT_EVENT_TYPE(TDesignerReadErrorEvent,
                             "Sender: TObject; Reader: TReader; const Message: string; var Handled: Boolean")
VELMORA_IMPLEMENT_EVENT_TYPE(TDesignerGrabHandlesEvent, "Sender: TObject; var Visible: Integer; var Enabled: Integer")
VELMORA_IMPLEMENT_EVENT_TYPE(TDesignerHintEvent, "Sender: TObject; Control: TControl; var Text: string")
VELMORA_IMPLEMENT_EVENT_TYPE(TDesignerCaptionEvent, "Sender: TObject; Component: TComponent; var Caption: string")
VELMORA_IMPLEMENT_EVENT_TYPE(TDesignerBitmapEvent, "Sender: TObject; Container: TComponentContainer; Bitmap: TBitmap")
VELMORA_IMPLEMENT_EVENT_TYPE(TDesignerFilterEvent, "Sender: TObject; Component: TComponent; var Show: Boolean")
VELMORA_IMPLEMENT_EVENT_TYPE(TDesignerHandledEvent, "Sender: TObject; var Handled: Boolean")
VELMORA_IMPLEMENT_EVENT_TYPE(TDesignerKindEvent, "Sender: TObject; Component: TComponent; var Kind: Byte")
VELMORA_IMPLEMENT_EVENT_TYPE(TDesignerRectEvent, "Sender: TObject; var Rect: TRect")
VELMORA_IMPLEMENT_EVENT_TYPE(TDesignerPaletteEvent, "Sender: TObject; Palette: TObject")

namespace {

// Function-local list of every active designer. Activate appends to it, Deactivate erases from it,
// and ActiveDesigners exposes it read-only.
std::vector<TKelCustomFormDesigner*>& ActiveList()
{
    static std::vector<TKelCustomFormDesigner*> list;
    return list;
}

// A control can be selected only when it exists, is not being destroyed and has a widget.
bool IsLiveControl(const TControl* control)
{
    return control && !control->HasState(csDestroying) && control->Widget();
}

} // namespace

const std::vector<TKelCustomFormDesigner*>& ActiveDesigners()
{
    return ActiveList();
}

TKelCustomFormDesigner::TKelCustomFormDesigner(TComponent* owner)
    : TComponent(owner),
      m_locked(std::make_unique<TStringList>()),
      m_protected(std::make_unique<TStringList>()),
      m_transparent(std::make_unique<TStringList>()),
      m_hint(std::make_unique<TDesignerHint>()),
      m_streamMemory(std::make_unique<TFormStreamMemory>())
{
}

TKelCustomFormDesigner::~TKelCustomFormDesigner()
{
    if (m_active)
        Deactivate();
    m_form = nullptr;
}

void TKelCustomFormDesigner::BeforeDestruction()
{
    // A designer freed while its owner is not being designed ends designing first.
    if (m_active && !(Owner() && Owner()->HasState(csDesigning)))
        SetActive(false);
    TComponent::BeforeDestruction();
}

// ---- properties ----

TCustomForm* TKelCustomFormDesigner::DesignedForm() const
{
    // An explicit m_form is used only when it is a form. If m_form is set but is not a form, the
    // result is null. With no m_form, the owner is used when it is a form.
    if (auto* form = dynamic_cast<TCustomForm*>(m_form))
        return form;
    return m_form ? nullptr : dynamic_cast<TCustomForm*>(Owner());
}

void TKelCustomFormDesigner::SetForm(TComponent* form)
{
    if (form == m_form)
        return;
    // Deactivates first so that teardown runs against the old form. Designing is reactivated only
    // if the new target resolves to a form.
    const bool wasActive = m_active;
    if (wasActive)
        SetActive(false);
    if (m_form)
        m_form->RemoveFreeNotification(this);
    m_form = form;
    if (m_form)
        m_form->FreeNotification(this);
    if (wasActive && DesignedForm())
        SetActive(true);
}

void TKelCustomFormDesigner::SetDesignContainer(TWinControl* container)
{
    if (container == m_designContainer)
        return;
    if (m_designContainer)
        m_designContainer->RemoveFreeNotification(this);
    m_designContainer = container;
    if (container)
        container->FreeNotification(this);
}

void TKelCustomFormDesigner::SetPopupMenu(TPopupMenu* menu)
{
    if (menu == m_popupMenu)
        return;
    if (m_popupMenu)
        m_popupMenu->RemoveFreeNotification(this);
    m_popupMenu = menu;
    if (menu)
        menu->FreeNotification(this);
}

void TKelCustomFormDesigner::SetGridStep(int step)
{
    // Clamped to 2..128, so 1 becomes 2 and 200 becomes 128.
    m_gridStep = std::clamp(step, 2, 128);
    UpdateDesigner();
}

void TKelCustomFormDesigner::SetDisplayGrid(bool display)
{
    m_displayGrid = display;
    UpdateDesigner();
}

void TKelCustomFormDesigner::SetDesignerColor(TColor color)
{
    m_designerColor = color;
    UpdateDesigner();
}

void TKelCustomFormDesigner::SetGridColor(TColor color)
{
    m_gridColor = color;
    UpdateDesigner();
}

void TKelCustomFormDesigner::SetGrabSize(int size)
{
    m_grabSize = std::clamp(size, 3, 32);
    UpdateDesigner();
}

void TKelCustomFormDesigner::SetGrabPlacement(int placement)
{
    // Clamped to 0..2. Only the grab handles are refreshed, not the grid.
    m_grabPlacement = std::clamp(placement, 0, 2);
    UpdateGrabHandles();
}

void TKelCustomFormDesigner::SetCustomGrabShape(bool value)
{
    m_customGrabShape = value;
    UpdateDesigner();
}

void TKelCustomFormDesigner::SetShowNonVisual(bool show)
{
    if (show == m_showNonVisual)
        return;
    m_showNonVisual = show;
    // While inactive, only the flag changes. Activate builds placeholders later if the flag is
    // set.
    if (!m_active)
        return;
    if (show)
        CreateContainers();
    else
        FreeContainers();
}

void TKelCustomFormDesigner::SetShowComponentCaptions(bool show)
{
    m_showComponentCaptions = show;
    for (TComponentContainer* container : m_containers)
        container->UpdateCaption();
}

void TKelCustomFormDesigner::NameListsChanged()
{
    if (m_active)
        UpdateDesigner();
}

// ---- selection ----

TControl* TKelCustomFormDesigner::Controls(int index) const
{
    // Valid indexes are 0..ControlCount()−1. Any other index throws instead of reading past the
    // selection.
    if (index < 0 || index >= ControlCount())
        throw EFormDesigner(QStringLiteral("Index of Controls array is out or range."));
    return m_selection[size_t(index)];
}

TComponent* TKelCustomFormDesigner::Component() const
{
    TControl* control = Control();
    // A selected placeholder stands for its non-visual component, so the component is returned in
    // its place.
    if (auto* container = dynamic_cast<TComponentContainer*>(control))
        return container->ContainedComponent();
    return control;
}

int TKelCustomFormDesigner::IndexOfControl(TComponent* component) const
{
    const auto it = std::find(m_selection.begin(), m_selection.end(), component);
    return it == m_selection.end() ? -1 : int(it - m_selection.begin());
}

void TKelCustomFormDesigner::FireSelectionChange()
{
    // The event is held back while either the suppress counter or the update counter is raised.
    if (m_selectionSuppress == 0 && m_updateCount == 0)
        DoSelectionChange();
}

void TKelCustomFormDesigner::ClearSelection()
{
    // Removing from the back keeps the remaining indexes valid. Each removal still fires
    // OnRemoveControl, but the selection-change events are suppressed.
    ++m_selectionSuppress;
    const auto restore = qScopeGuard([this] { --m_selectionSuppress; });
    while (!m_selection.empty())
        RemoveControl(m_selection.back());
}

void TKelCustomFormDesigner::SelectComponent(TComponent* component)
{
    TControl* control = dynamic_cast<TControl*>(component);
    // A non-visual component is selected through its placeholder, which is null when it has none.
    // The designed form itself maps to an empty selection.
    if (component && !control)
        control = FindContainer(component);
    if (control == DesignedForm())
        control = nullptr;
    // Reselecting the current control, or selecting a protected or transparent one, changes
    // nothing.
    if (control && (Control() == control || IsProtected(control) || IsTransparent(control)))
        return;
    if (!control && m_selection.empty())
        return;
    SelectOnly(control);
}

void TKelCustomFormDesigner::SelectOnly(TControl* control)
{
    ClearSelection();
    if (control) {
        // AddControl fires the selection events itself. Only the empty case below fires them here.
        AddControl(control);
        return;
    }
    DoSelectControl(nullptr);
    FireSelectionChange();
    UpdateGrabHandles();
    RepaintOverlay();
}

void TKelCustomFormDesigner::AddControl(TControl* control)
{
    // Refuses a control that is not live or is already selected. It also refuses when there are no
    // grab handles, which happens while inactive, and when the grab handles report a positive
    // index for the control's widget.
    if (!IsLiveControl(control) || IndexOfControl(control) >= 0 || !m_grabHandles ||
        m_grabHandles->IndexOf(control->Widget()) > 0)
        return;
    m_selection.push_back(control);
    // The free notification lets Notification drop the control from the selection if it is freed.
    control->FreeNotification(this);
    DoAddControl(control);
    DoSelectControl(control);
    FireSelectionChange();
    UpdateGrabHandles();
    RepaintOverlay();
}

int TKelCustomFormDesigner::RemoveControl(TControl* control)
{
    const int index = IndexOfControl(control);
    if (index < 0)
        return -1;
    m_selection.erase(m_selection.begin() + index);
    // The designer keeps its free notifications on the popup menu, design container and form
    // because it watches them for its own links.
    if (control != static_cast<TComponent*>(m_popupMenu) && control != m_designContainer && control != m_form)
        control->RemoveFreeNotification(this);
    DoRemoveControl(control);
    FireSelectionChange();
    UpdateGrabHandles();
    RepaintOverlay();
    return index;
}

void TKelCustomFormDesigner::RemoveFromSelectionSilently(TControl* control)
{
    // Erases only. No events, no notification changes and no grab-handle or overlay refresh.
    const auto it = std::find(m_selection.begin(), m_selection.end(), control);
    if (it != m_selection.end())
        m_selection.erase(it);
}

bool TKelCustomFormDesigner::KeepSiblingsOf(TControl* control)
{
    bool droppedLocked = false;
    // Iterates over a copy because RemoveControl erases from m_selection. The result tells whether
    // any locked control was dropped.
    for (TControl* selected : std::vector<TControl*>(m_selection)) {
        const bool locked = IsLocked(selected);
        if (selected->Parent() != control->Parent() || locked) {
            droppedLocked = droppedLocked || locked;
            RemoveControl(selected);
        }
    }
    return droppedLocked;
}

void TKelCustomFormDesigner::SelectAll()
{
    TCustomForm* form = DesignedForm();
    if (!form || !m_active)
        return;
    // AddControl's per-control events and refreshes are held back while the update count is
    // raised. EndUpdate then refreshes once, and a single selection change follows.
    BeginUpdate();
    {
        const auto end = qScopeGuard([this] { EndUpdate(); });
        for (TComponent* component : std::vector<TComponent*>(form->ComponentList())) {
            auto* control = dynamic_cast<TControl*>(component);
            if (!control || !control->Visible() || !control->Parent() || !control->Parent()->Showing())
                continue;
            // Skips controls whose parent is neither the form nor a designed control, as well as
            // transparent and protected ones.
            if (control->Parent() != form && !IsDesigned(control->Parent()))
                continue;
            if (IsTransparent(control) || IsProtected(control))
                continue;
            AddControl(control);
        }
    }
    FireSelectionChange();
}

void TKelCustomFormDesigner::DeleteSelection()
{
    // Weak references: freeing a panel frees its selected children with it.
    std::vector<TWeakRef<TControl>> doomed;
    for (TControl* control : m_selection)
        doomed.emplace_back(control);
    BeginUpdate();
    {
        const auto end = qScopeGuard([this] { EndUpdate(); });
        for (const TWeakRef<TControl>& ref : doomed) {
            // Skips controls already freed together with an earlier one.
            TControl* control = ref.Get();
            if (!control)
                continue;
            RemoveControl(control);
            if (auto* container = dynamic_cast<TComponentContainer*>(control)) {
                // Deletes the non-visual component first. The placeholder is checked again because
                // these deletions may already have freed it.
                if (TComponent* component = container->ContainedComponent())
                    delete component;
            }
            if (TControl* still = ref.Get())
                delete still;
        }
    }
    FireSelectionChange();
    UpdateGrabHandles();
    RepaintOverlay();
}

void TKelCustomFormDesigner::BringToFront()
{
    // Works through the selection in reverse, then raises every placeholder so that placeholders
    // stay above the controls.
    for (auto it = m_selection.rbegin(); it != m_selection.rend(); ++it)
        if (!dynamic_cast<TComponentContainer*>(*it))
            (*it)->BringToFront();
    for (TComponentContainer* container : m_containers)
        container->BringToFront();
    UpdateDesigner();
}

void TKelCustomFormDesigner::SendToBack()
{
    for (auto it = m_selection.rbegin(); it != m_selection.rend(); ++it)
        if (!dynamic_cast<TComponentContainer*>(*it))
            (*it)->SendToBack();
    UpdateDesigner();
}

void TKelCustomFormDesigner::AlignToGrid()
{
    bool changed = false;
    // Iterates over a copy. Controls that are locked, protected, transparent or already on the
    // grid are skipped, and DoChange fires once, only if something moved.
    for (TControl* control : std::vector<TControl*>(m_selection)) {
        if (IsLocked(control) || IsProtected(control) || IsTransparent(control))
            continue;
        const int left = AlignToStep(control->Left(), m_gridStep);
        const int top = AlignToStep(control->Top(), m_gridStep);
        if (left == control->Left() && top == control->Top())
            continue;
        control->SetBounds(left, top, control->Width(), control->Height());
        DoControlsChanged(control);
        changed = true;
    }
    UpdateGrabHandles();
    RepaintOverlay();
    if (changed)
        DoChange();
}

// ---- kinds and name lists ----

uint8_t TKelCustomFormDesigner::GetComponentKind(TComponent* component)
{
    // Stays 0 (dkNormal) when no handler sets the kind.
    uint8_t kind = 0;
    OnGetComponentKind(this, component, kind);
    return kind;
}

TStringList* TKelCustomFormDesigner::NameList(int which) const
{
    // 0 is the locked list, 1 the protected list, and any other value the transparent list.
    switch (which) {
    case 0: return m_locked.get();
    case 1: return m_protected.get();
    default: return m_transparent.get();
    }
}

bool TKelCustomFormDesigner::MatchesNameList(TControl* control, int which)
{
    TStringList* list = NameList(which);
    const uint8_t mode = which == 0 ? LockMode : which == 1 ? ProtectMode : TransparentMode;
    const bool inverse = which == 0 ? LockedInverse : which == 1 ? ProtectedInverse : TransparentInverse;
    TCustomForm* form = DesignedForm();
    // Matches the bare name, then the name prefixed with each owner's name in turn. For example,
    // Edit1 owned by Form1 matches an entry Form1.Edit1 at the second step.
    auto listed = [list](TComponent* component) {
        if (!component)
            return false;
        // The name, then the name qualified by one owner more at each step.
        QString qualified = component->Name();
        if (!qualified.isEmpty() && list->IndexOf(qualified) >= 0)
            return true;
        for (TComponent* owner = component->Owner(); owner; owner = owner->Owner()) {
            qualified = owner->Name() + u'.' + qualified;
            if (list->IndexOf(qualified) >= 0)
                return true;
        }
        return false;
    };
    auto test = [&](TControl* candidate) {
        if (auto* container = dynamic_cast<TComponentContainer*>(candidate))
            return listed(container->ContainedComponent());
        return listed(candidate);
    };
    bool found = test(control);
    // Mode 1 also tests the direct parent when it is not the form. Mode 2 tests every ancestor
    // below the form.
    if (!found && mode == 1 && control->Parent() && control->Parent() != form)
        found = test(control->Parent());
    if (!found && mode == 2)
        for (TControl* parent = control->Parent(); parent && parent != form && !found; parent = parent->Parent())
            found = test(parent);
    return inverse ? !found : found;
}

bool TKelCustomFormDesigner::IsLocked(TControl* control)
{
    if (!control || control == DesignedForm())
        return false;
    // Locked kinds are always locked, and normal kinds are looked up in the locked list. Protected
    // and transparent kinds are never locked.
    const uint8_t kind = GetComponentKind(control);
    if (kind == dkLocked || kind == dkLockedNotDesigned)
        return true;
    if (kind == dkNormal || kind == dkNormalNotDesigned)
        return MatchesNameList(control, 0);
    return false;
}

bool TKelCustomFormDesigner::IsProtected(TControl* control)
{
    if (!control || control == DesignedForm())
        return false;
    const uint8_t kind = GetComponentKind(control);
    if (kind == dkProtected || kind == dkProtectedNotDesigned)
        return true;
    if (kind == dkNormal || kind == dkNormalNotDesigned)
        return MatchesNameList(control, 1);
    return false;
}

TControl* TKelCustomFormDesigner::FormOwnedControl(TControl* control) const
{
    TCustomForm* form = DesignedForm();
    // The nearest control at or above this one that the form owns, or the form itself. Null when
    // the chain reaches neither.
    for (TControl* c = control; c; c = c->Parent())
        if (c->Owner() == form || c == form)
            return c;
    return nullptr;
}

bool TKelCustomFormDesigner::IsTransparent(TControl* control)
{
    TCustomForm* form = DesignedForm();
    if (!control || control == form)
        return false;
    if (dynamic_cast<TComponentContainer*>(control))
        return false;
    // With a design container set, only that container and the controls inside it are not
    // transparent.
    if (m_designContainer) {
        for (TControl* c = control; c; c = c->Parent())
            if (c == m_designContainer)
                return false;
        return true;
    }
    // A control with no form-owned ancestor is transparent. One whose nearest form-owned ancestor
    // is the form is not.
    TControl* owned = FormOwnedControl(control);
    if (!owned)
        return true;
    if (owned == form)
        return false;
    if (GetComponentKind(owned) == dkTransparent)
        return true;
    return MatchesNameList(owned, 2);
}

bool TKelCustomFormDesigner::IsDesigned(TControl* control)
{
    if (!control)
        return false;
    if (control == DesignedForm())
        return true;
    const uint8_t kind = GetComponentKind(control);
    // Designed means kind dkNormal, dkProtected or dkLocked, and not transparent.
    return kind < dkTransparent && !IsTransparent(control);
}

// ---- counters ----

void TKelCustomFormDesigner::EndUpdate()
{
    // The count never goes below zero. Handles and overlay are refreshed whenever the count ends
    // at zero, even after an unmatched call.
    if (m_updateCount > 0)
        --m_updateCount;
    if (m_updateCount == 0) {
        UpdateGrabHandles();
        RepaintOverlay();
    }
}

void TKelCustomFormDesigner::Resume()
{
    if (m_suspendCount > 0)
        --m_suspendCount;
    // The input grab is released only once the last suspension ends.
    if (m_suspendCount == 0 && m_input)
        m_input->ReleaseGrab();
}

// ---- activation ----

void TKelCustomFormDesigner::SetActive(bool active)
{
    if (active == m_active)
        return;
    if (active)
        Activate();
    else
        Deactivate();
}

void TKelCustomFormDesigner::Activate()
{
    TCustomForm* form = DesignedForm();
    if (!form)
        throw EFormDesigner(QStringLiteral("No form to design"));
    // Grab handles must exist before the selection works, because AddControl refuses without them.
    m_grabHandles = std::make_unique<TGrabHandles>(this);
    m_selection.clear();
    form->SetActiveControl(nullptr);
    // m_active is set before UpdateDesigner, which does nothing while inactive.
    m_active = true;
    ActiveList().push_back(this);
    // The grid is created before the overlay. As later-created sibling widgets are stacked above
    // earlier ones, the overlay starts above the grid.
    m_grid = new TDesignerGrid(form->ClientWidget());
    m_overlay = new TDesignerOverlay(form->ClientWidget());
    m_input = std::make_unique<TDesignerInput>(this, form);
    SetFormDesigning(true);
    UpdateDesigner();
    if (m_showNonVisual)
        CreateContainers();
    // The form's own message handler comes first for what the designer takes.
    auto previous = form->WindowProc;
    // Colour and font changes rebuild the grid first, then every message goes on to the previous
    // procedure.
    form->WindowProc = [this, previous](TMessage& message) {
        if (message.Msg == CM_COLORCHANGED || message.Msg == CM_FONTCHANGED)
            UpdateDesigner();
        if (previous)
            previous(message);
    };
    // The previous procedure is stored in the input handler so that Deactivate can put it back.
    m_input->SetPreviousWindowProc(std::move(previous));
    Screen()->SetCursor(crDefault);
    form->Invalidate();
    OnActivate(this);
}

void TKelCustomFormDesigner::Deactivate()
{
    TCustomForm* form = DesignedForm();
    auto& list = ActiveList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    m_active = false;
    // When the designer itself is being destroyed, the form is not taken out of designing and
    // OnDeactivate is not fired.
    const bool destroying = HasState(csDestroying);
    if (m_input) {
        m_input->CancelDrag();
        // The message procedure is restored only when the form is not being destroyed.
        if (form && !form->HasState(csDestroying))
            form->WindowProc = m_input->PreviousWindowProc();
    }
    m_placingClass = nullptr;
    HideHint();
    m_selection.clear();
    m_grabHandles.reset();
    if (!form || form->HasState(csDestroying) || destroying)
        m_containers.clear(); // the form frees them
    else
        FreeContainers();
    if (form && !form->HasState(csDestroying) && !destroying)
        SetFormDesigning(false);
    // Overlay and grid are deleted only after the input handler's drag is cancelled; the input
    // handler itself is released last.
    delete m_overlay;
    m_overlay = nullptr;
    delete m_grid;
    m_grid = nullptr;
    m_input.reset();
    if (!destroying)
        OnDeactivate(this);
}

void TKelCustomFormDesigner::SetFormDesigning(bool designing)
{
    TCustomForm* form = DesignedForm();
    // Requires a designed form. The loop iterates over a copy; when designing it skips other
    // designers, transparent controls and the NotDesigned kinds. When undesigning, a second pass
    // clears whatever still carries csDesigning.
    for (TComponent* component : std::vector<TComponent*>(form->ComponentList())) {
        if (component == this || dynamic_cast<TKelCustomFormDesigner*>(component))
            continue;
        auto* control = dynamic_cast<TControl*>(component);
        if (control && IsTransparent(control) && designing)
            continue;
        const uint8_t kind = GetComponentKind(component);
        if (kind >= dkNormalNotDesigned && kind <= dkLockedNotDesigned)
            continue;
        SetComponentDesigning(component, designing);
    }
    if (!designing)
        for (TComponent* component : form->ComponentList())
            if (component->HasState(csDesigning) && component != this)
                SetComponentDesigning(component, false);
}

void TKelCustomFormDesigner::SetComponentDesigning(TComponent* component, bool designing)
{
    component->SetDesigning(designing, true);
    if (auto* timer = dynamic_cast<TTimer*>(component)) {
        // Re-setting the interval after the designing flag changes makes a designed timer stop
        // ticking.
        timer->SetInterval(timer->Interval()); // a designed timer does not tick
        return;
    }
    auto* control = dynamic_cast<TControl*>(component);
    QWidget* widget = control ? control->Widget() : nullptr;
    if (!widget || dynamic_cast<TCustomForm*>(control))
        return;
    // The run-time focus policy is saved once as a widget property and restored and cleared when
    // designing ends. For example, a StrongFocus widget is NoFocus while designed and StrongFocus
    // afterwards.
    static const char* const kRunFocus = "velmoraRunFocusPolicy";
    if (designing) {
        // A parented widget is shown even if the control is invisible, so that it can be designed.
        if (control->Parent())
            widget->setVisible(true);
        widget->setEnabled(true);
        if (!widget->property(kRunFocus).isValid())
            widget->setProperty(kRunFocus, int(widget->focusPolicy()));
        widget->setFocusPolicy(Qt::NoFocus);
        widget->setCursor(Qt::ArrowCursor);
        return;
    }
    if (control->Parent())
        widget->setVisible(control->Visible());
    widget->setEnabled(control->Enabled());
    if (const QVariant focus = widget->property(kRunFocus); focus.isValid()) {
        widget->setFocusPolicy(Qt::FocusPolicy(focus.toInt()));
        widget->setProperty(kRunFocus, QVariant());
    }
    if (control->Cursor() == crDefault)
        widget->unsetCursor();
    else
        widget->setCursor(CursorToQCursor(control->Cursor()));
}

bool TKelCustomFormDesigner::AcceptsControls(const TControl* control)
{
    // Only forms, panels, group boxes and scroll boxes can hold placed controls.
    return dynamic_cast<const TCustomForm*>(control) || dynamic_cast<const TCustomPanel*>(control) ||
           dynamic_cast<const TCustomGroupBox*>(control) || dynamic_cast<const TScrollBox*>(control);
}

// ---- drawing ----

void TKelCustomFormDesigner::DrawGrab(TCanvas* canvas, const TRect& rect, int)
{
    canvas->Rectangle(rect);
}

void TKelCustomFormDesigner::UpdateDesigner()
{
    if (!m_active)
        return;
    TCustomForm* form = DesignedForm();
    if (m_grabHandles)
        m_grabHandles->RebuildImages();
    if (m_grid) {
        // clNone means the form's own colour for the background and its font colour for the dots.
        const TColor background = m_designerColor == clNone ? form->Color() : m_designerColor;
        const TColor dots = m_gridColor == clNone ? form->Font()->Color() : m_gridColor;
        m_grid->SetTile(m_gridStep, ColorToQColor(background), ColorToQColor(dots));
        m_grid->setVisible(m_displayGrid);
        m_grid->FollowClient();
    }
    for (TComponentContainer* container : m_containers)
        container->UpdateCaption();
    UpdateGrabHandles();
    RepaintOverlay();
}

void TKelCustomFormDesigner::UpdateGrabHandles()
{
    // Skipped while an update batch is open. EndUpdate calls it again at the end.
    if (!m_grabHandles || m_updateCount > 0)
        return;
    m_grabHandles->SetTarget(Control());
    m_grabHandles->Update();
}

QWidget* TKelCustomFormDesigner::OverlayWidget() const
{
    return m_overlay;
}

QPoint TKelCustomFormDesigner::ToFormClient(const TWinControl* parent, QPoint point) const
{
    TCustomForm* form = DesignedForm();
    if (!parent || parent == form)
        return point;
    // Maps between the client-origin widgets. A null parent or the form itself leaves the point
    // unchanged.
    return parent->ClientOriginWidget()->mapTo(form->ClientOriginWidget(), point);
}

void TKelCustomFormDesigner::RepaintOverlay()
{
    if (!m_overlay || !m_input || m_updateCount > 0)
        return;
    m_input->PaintOverlay();
}

QString TKelCustomFormDesigner::VisibleHint() const
{
    return m_hint->Text();
}

void TKelCustomFormDesigner::HideHint()
{
    m_hint->Hide();
    m_hint->StopPause();
}

void TKelCustomFormDesigner::ShowDragHint(const QString& text, QPoint formClientPos, int shiftDown)
{
    TCustomForm* form = DesignedForm();
    if (!form)
        return;
    RepaintOverlay();
    // The hint is placed shiftDown pixels below the point, in screen coordinates.
    m_hint->ShowAt(text, form->ClientOriginWidget()->mapToGlobal(formClientPos + QPoint(0, shiftDown)));
}

void TKelCustomFormDesigner::GetHintText(TControl* control, QString& text)
{
    text.clear();
    if (!control)
        return;
    TComponent* component = control;
    if (auto* container = dynamic_cast<TComponentContainer*>(control))
        component = container->ContainedComponent();
    if (!component)
        return;
    // For example, "Button1: TButton". A placeholder shows its component's name and class, and
    // OnGetHint may rewrite the text.
    text = QStringLiteral("%1: %2").arg(component->Name(), component->ClassName());
    OnGetHint(this, control, text);
}

// ---- virtual operations ----

void TKelCustomFormDesigner::DoControlsChanged(TControl* control)
{
    Modified = true;
    OnControlChanged(this, control);
}

void TKelCustomFormDesigner::DoChange()
{
    Modified = true;
    // Modified is set even during a batch, but OnChange is held back while the update count is
    // raised.
    if (m_updateCount == 0)
        OnChange(this);
}

void TKelCustomFormDesigner::DoSelectControl(TControl* control)
{
    OnSelectControl(this, control);
}

void TKelCustomFormDesigner::DoSelectionChange()
{
    OnSelectionChange(this);
}

void TKelCustomFormDesigner::DoAddControl(TControl* control)
{
    OnAddControl(this, control);
}

void TKelCustomFormDesigner::DoRemoveControl(TControl* control)
{
    OnRemoveControl(this, control);
}

void TKelCustomFormDesigner::EditComponent(TComponent* component)
{
    if (auto* container = dynamic_cast<TComponentContainer*>(component))
        component = container->ContainedComponent();
    if (!component)
        return;
    // The editor's default action runs before OnEditComponent is fired.
    if (TIDEComponentEditor* editor = FindComponentEditor(component, this); editor && editor->HasDefaultAction())
        editor->Edit();
    OnEditComponent(this, component);
}

void TKelCustomFormDesigner::DoComponentInserted(TComponent* component)
{
    OnComponentInserted(this, component);
}

void TKelCustomFormDesigner::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    TCustomForm* form = DesignedForm();
    // Pointer comparisons only: a component being constructed or destroyed
    // is not of its final class while it is notified.
    const bool isContainer = m_containerWork > 0 ||
                             std::find(m_containers.begin(), m_containers.end(), component) != m_containers.end();
    // A component counts as a form change only when it is form-owned, is not a placeholder, is not
    // the designer, and the form's component state is empty.
    if (m_active && form && component->Owner() == form && !isContainer && form->ComponentState().IsEmpty() &&
        component != this)
        Modified = true;
    if (operation == opInsert) {
        // Placeholders for new non-visual components come with the next idle pass.
        if (m_active && m_input && !isContainer)
            m_input->MarkIdle();
        return;
    }
    // Forget the component whatever else happens: it is going away.
    auto same = [component](TControl* control) { return static_cast<TComponent*>(control) == component; };
    // The component is erased from the selection and placeholder list without events, even while
    // the designer is being destroyed.
    const auto selected = std::find_if(m_selection.begin(), m_selection.end(), same);
    const bool wasSelected = selected != m_selection.end();
    if (wasSelected)
        m_selection.erase(selected);
    m_containers.erase(std::remove_if(m_containers.begin(), m_containers.end(),
                                      [component](TComponentContainer* c) { return static_cast<TComponent*>(c) == component; }),
                       m_containers.end());
    if (HasState(csDestroying))
        return;
    if (component == m_popupMenu)
        m_popupMenu = nullptr;
    if (component == m_designContainer)
        m_designContainer = nullptr;
    // The form going away ends designing. m_form is cleared only if it was the explicit target.
    if (component == m_form || (component == form && m_active)) {
        if (m_active)
            Deactivate();
        if (component == m_form)
            m_form = nullptr;
        return;
    }
    HideHint();
    // Removing the last selected control cancels any drag in progress.
    if (wasSelected && m_input && m_selection.empty())
        m_input->CancelDrag();
    // The single selected control's parent going away ends the selection.
    if (m_selection.size() == 1 && static_cast<TComponent*>(m_selection.front()->Parent()) == component) {
        m_selection.clear();
        if (m_input)
            m_input->CancelDrag();
    }
    if (m_grabHandles && static_cast<TComponent*>(m_grabHandles->Target()) == component)
        m_grabHandles->SetTarget(nullptr);
    // When a non-visual component goes away, its placeholder leaves the selection and drops its
    // link to the component.
    if (TComponentContainer* container = FindContainer(component)) {
        RemoveFromSelectionSilently(container);
        container->ForgetComponent();
    }
    UpdateGrabHandles();
    RepaintOverlay();
}

} // namespace velmora
