// Placing new components of a class chosen in the tool palette, naming
// them, and the placeholders of non-visual components.
#include "designer/ComponentContainer.h"
#include "designer/DesignerDrag.h"
#include "designer/DesignerInput.h"
#include "designer/GrabHandles.h"
#include "designer/FormDesigner.h"
#include "host/gui/Form.h"
#include "host/gui/Menus.h"

#include <QScopeGuard>
#include <QSet>
#include <QWidget>

namespace velmora {

namespace {

// Highest counter UniqueName tries. When every name from base1 to base32768 is taken on the form,
// it gives up and returns an empty name.
constexpr int kMaxNameNumber = 32768;

// Components the designer never shows a placeholder for.
bool WantsContainer(TComponent* component)
{
    // True only for a component that is not a control, not a menu item, not a form designer and
    // not being destroyed. CreateContainers builds placeholders only for components that pass this
    // test.
    return !dynamic_cast<TControl*>(component) && !dynamic_cast<TMenuItem*>(component) &&
           !dynamic_cast<TKelCustomFormDesigner*>(component) && !component->HasState(csDestroying);
}

// The lower-case names of the form's components, looked up once per naming.
QSet<QString> TakenNames(const TComponent* form)
{
    // Names are stored lower-cased so that UniqueName's lookup ignores case. Components with an
    // empty name are left out, and the set is built once, not once per candidate.
    QSet<QString> names;
    names.reserve(form->ComponentCount() + 1);
    for (TComponent* component : form->ComponentList())
        if (!component->Name().isEmpty())
            names.insert(component->Name().toLower());
    return names;
}

} // namespace

// Tries the class name without its first character plus a counter from 1 upward and returns the
// first candidate no form component already uses, ignoring case. For example, with a class named
// TLabel and Label1 and label2 on the form, the result is Label3. It returns an empty string when
// there is no form or class, or when all numbers are used.
QString TKelCustomFormDesigner::UniqueName(TClass componentClass) const
{
    TCustomForm* form = DesignedForm();
    if (!form || !componentClass)
        return QString();
    const QString base = componentClass->ClassName().mid(1);
    const QSet<QString> taken = TakenNames(form);
    for (int n = 1; n <= kMaxNameNumber; ++n) {
        const QString candidate = base + QString::number(n);
        if (!taken.contains(candidate.toLower()))
            return candidate;
    }
    return QString();
}

void TKelCustomFormDesigner::BeginPlacing(TClass componentClass)
{
    // Rejects a missing class or one that does not derive from TComponent. In the error message a
    // missing class appears as nil.
    if (!componentClass || !componentClass->InheritsFrom(TComponent::StaticClass()))
        throw EFormDesigner(QStringLiteral("Cannot place a component of class %1")
                                .arg(componentClass ? componentClass->ClassName() : QStringLiteral("nil")));
    // Suspends only when entering placing mode. Choosing another class while already placing just
    // swaps the class, so the single Resume in CancelPlacing balances it.
    if (!m_placingClass)
        Suspend();
    m_placingClass = componentClass;
}

void TKelCustomFormDesigner::CancelPlacing()
{
    // Returns early when not placing, so a second call, such as the one from PlaceDefault's guard,
    // does not call Resume twice.
    if (!m_placingClass)
        return;
    m_placingClass = nullptr;
    // Cancels only a drag that is placing the component. A move, size or rubber-band drag in
    // progress is left alone.
    if (m_dragState == TDragState::Placing && m_input)
        m_input->CancelDrag();
    Resume();
}

void TKelCustomFormDesigner::PlaceDefault()
{
    TClass cls = m_placingClass;
    if (!cls)
        return;
    // Ends placing mode however this method exits: a normal return, a null result from
    // PlaceComponent, or an exception.
    const auto leave = qScopeGuard([this] { CancelPlacing(); });
    TWinControl* parent = ContainerOf(Control());
    // The rectangle (-1,-1,-1,-1) asks PlaceComponent to centre the component in the parent's
    // client area.
    PlaceComponent(cls, parent, Rect(-1, -1, -1, -1));
    if (TCustomForm* form = DesignedForm(); form && form->Widget())
        form->Widget()->setFocus();
}

TComponent* TKelCustomFormDesigner::PlaceComponent(TClass componentClass, TWinControl* parent, TRect rect)
{
    TCustomForm* form = DesignedForm();
    if (!form)
        return nullptr;
    if (!parent)
        parent = form;
    // The new component stays owned by this pointer until it is fully placed, so any early return
    // deletes it.
    std::unique_ptr<TComponent> component(CreateComponent(componentClass, form));
    // A name the constructor chose is kept when it is free on the form.
    const QString own = component->Name();
    // The component is created with the form as owner. Its own name is therefore free only when
    // exactly one component on the form matches it, ignoring case: the new component itself.
    const bool ownIsFree = !own.isEmpty() && std::count_if(form->ComponentList().begin(), form->ComponentList().end(),
                                                           [&](TComponent* c) {
                                                               return c->Name().compare(own, Qt::CaseInsensitive) == 0;
                                                           }) == 1;
    if (!ownIsFree) {
        const QString name = UniqueName(componentClass);
        // No free number is left. Returning here also deletes the unnamed component.
        if (name.isEmpty())
            return nullptr;
        component->SetName(name);
    }
    OnInsertComponent(this, rect);
    const bool isDefault = rect == Rect(-1, -1, -1, -1);
    if (auto* control = dynamic_cast<TControl*>(component.get())) {
        int left = rect.Left, top = rect.Top, width = control->Width(), height = control->Height();
        // Centres the control. For example, a parent client area of 400×300 and a 75×25 control
        // give left 200−37=163 and top 150−12=138.
        if (isDefault) {
            left = parent->ClientWidth() / 2 - width / 2;
            top = parent->ClientHeight() / 2 - height / 2;
        } else if (!(std::abs(rect.Right - rect.Left) < 10 && std::abs(rect.Bottom - rect.Top) < 10)) {
            width = rect.Width();
            height = rect.Height();
        }
        // Snapping is applied to the final position, after centring or after taking the
        // rectangle's corner.
        if (m_snapToGrid) {
            left = AlignToStep(left, m_gridStep);
            top = AlignToStep(top, m_gridStep);
        }
        control->SetBounds(left, top, width, height);
        control->SetParent(parent);
        if (m_active)
            SetComponentDesigning(control, true);
    } else {
        // A non-visual component is centred as a kSize square. Its position is converted into form
        // client coordinates because its placeholder is parented to the form.
        QPoint at = isDefault ? QPoint(parent->ClientWidth() / 2 - TComponentContainer::kSize / 2,
                                       parent->ClientHeight() / 2 - TComponentContainer::kSize / 2)
                              : QPoint(rect.Left, rect.Top);
        at = ToFormClient(parent, at);
        if (m_snapToGrid)
            at = QPoint(AlignToStep(at.x(), m_gridStep), AlignToStep(at.y(), m_gridStep));
        component->SetDesignPosition(at.x(), at.y());
        if (m_active)
            SetComponentDesigning(component.get(), true);
        // Builds the placeholder for the new non-visual component now rather than waiting.
        CreateContainers();
    }
    // From here the component is no longer deleted on return; the form owns it.
    TComponent* placed = component.release();
    if (m_grabHandles)
        m_grabHandles->SetWanted(true);
    ComponentPlaced(placed);
    SelectComponent(placed);
    form->Invalidate();
    DoComponentInserted(placed);
    DoChange();
    return placed;
}

// ---- placeholders ----

TComponentContainer* TKelCustomFormDesigner::FindContainer(TComponent* component) const
{
    for (TComponentContainer* container : m_containers)
        if (container->ContainedComponent() == component)
            return container;
    return nullptr;
}

void TKelCustomFormDesigner::CreateContainers()
{
    TCustomForm* form = DesignedForm();
    // The work counter blocks re-entry. While it is raised, Notification treats the components
    // being inserted as placeholders, so they neither mark the form modified nor request an idle
    // pass.
    if (!m_active || !m_showNonVisual || !form || m_containerWork > 0)
        return;
    ++m_containerWork;
    const auto done = qScopeGuard([this] { --m_containerWork; });
    // Iterates over a copy, because each new placeholder, owned by the form, joins the form's
    // component list during the loop.
    for (TComponent* component : std::vector<TComponent*>(form->ComponentList())) {
        if (!WantsContainer(component) || FindContainer(component) || dynamic_cast<TComponentContainer*>(component))
            continue;
        bool show = true;
        // A handler can set show to false to keep this component without a placeholder.
        OnFilterNonVisual(this, component, show);
        if (!show)
            continue;
        auto* container = new TComponentContainer(form);
        container->SetBounds(component->DesignLeft(), component->DesignTop(), TComponentContainer::kSize,
                             TComponentContainer::kSize);
        container->SetParent(form);
        container->Bind(this, component);
        SetComponentDesigning(container, true);
        // The form tells us when it frees a placeholder itself.
        container->FreeNotification(this);
        m_containers.push_back(container);
    }
}

// Writes each placeholder's position back as its component's design position, so that dragging a
// placeholder survives freeing it.
void TKelCustomFormDesigner::StoreContainerPositions()
{
    for (TComponentContainer* container : m_containers)
        if (TComponent* component = container->ContainedComponent())
            component->SetDesignPosition(container->Left(), container->Top());
}

void TKelCustomFormDesigner::FreeContainers()
{
    StoreContainerPositions();
    ++m_containerWork;
    const auto done = qScopeGuard([this] { --m_containerWork; });
    // Swapping empties the list before any delete, so Notification finds nothing left to erase
    // while the placeholders are freed.
    std::vector<TComponentContainer*> doomed;
    doomed.swap(m_containers);
    for (TComponentContainer* container : doomed) {
        // Removes the placeholder from the selection without firing selection events.
        RemoveFromSelectionSilently(container);
        delete container;
    }
    UpdateGrabHandles();
    RepaintOverlay();
}

} // namespace velmora
