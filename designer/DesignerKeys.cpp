// The designer's keyboard: Tab and arrows select, Ctrl+arrows move, Shift+
// arrows size, Delete deletes, Esc cancels a drag or selects the parent;
// other keys go to OnKeyDown/OnKeyUp. Also the context menu with the
// component editor's verbs on top.
#include "designer/ComponentContainer.h"
#include "designer/ComponentEditor.h"
#include "designer/DesignerDrag.h"
#include "designer/DesignerInput.h"
#include "designer/FormDesigner.h"
#include "host/gui/Form.h"
#include "host/gui/Menus.h"

namespace velmora {

namespace {

// What the modifiers make of an arrow key.
enum class TArrowMode { Select, MovePixel, MoveGrid, Size };

// Ctrl+Shift always moves by the grid step. Shift alone sizes. Ctrl alone moves by the grid step
// only when ctrlMovesByGrid is set, otherwise by one pixel. No Ctrl or Shift selects. Alt plays no
// part.
TArrowMode ArrowMode(TShiftState shift, bool ctrlMovesByGrid)
{
    const bool ctrl = shift.Contains(ssCtrl), withShift = shift.Contains(ssShift);
    if (ctrl && withShift)
        return TArrowMode::MoveGrid;
    if (withShift)
        return TArrowMode::Size;
    if (ctrl)
        return ctrlMovesByGrid ? TArrowMode::MoveGrid : TArrowMode::MovePixel;
    return TArrowMode::Select;
}

bool IsArrow(uint16_t key)
{
    return key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN;
}

} // namespace

void TKelCustomFormDesigner::SelectNext(bool forward)
{
    TCustomForm* form = DesignedForm();
    if (!form)
        return;
    const auto& components = form->ComponentList();
    const int count = int(components.size());
    if (count == 0)
        return;
    TControl* current = Control();
    // A candidate is any other live control whose ancestors up to the form are all visible, except
    // those that are component containers. It must also have a parent and be neither protected nor
    // transparent. Components that are not controls are skipped.
    auto selectable = [&](TComponent* component) {
        auto* control = dynamic_cast<TControl*>(component);
        if (!control || control == current || control->HasState(csDestroying))
            return false;
        for (TControl* c = control; c && c != form; c = c->Parent())
            if (!c->Visible() && !dynamic_cast<TComponentContainer*>(c))
                return false;
        return control->Parent() && !IsProtected(control) && !IsTransparent(control);
    };
    // With nothing selected, or a current control owned by something other than the form, the walk
    // starts just outside the list, so the first step lands on index 0 (forward) or count-1
    // (backward).
    int start = current ? current->ComponentIndex() : (forward ? -1 : count);
    if (current && current->Owner() != form)
        start = forward ? -1 : count;
    for (int step = 1; step <= count; ++step) {
        // The double modulo wraps negative sums. For example, count 5, start 0, backward: (-1 % 5
        // + 5) % 5 = 4. At most count steps are taken, so each index is tried once.
        const int index = ((start + (forward ? step : -step)) % count + count) % count;
        if (selectable(components[size_t(index)])) {
            SelectOnly(static_cast<TControl*>(components[size_t(index)]));
            return;
        }
    }
}

bool TKelCustomFormDesigner::HandleKey(uint16_t key, TShiftState shift, bool down)
{
    const bool designerKey = key == VK_TAB || key == VK_ESCAPE || key == VK_DELETE || IsArrow(key);
    // Key-ups of the designer's own keys are swallowed so that OnKeyUp sees only the keys
    // OnKeyDown saw.
    if (!down) {
        if (designerKey)
            return true;
        uint16_t k = key;
        OnKeyUp(this, k, shift);
        return false;
    }
    const TArrowMode mode = ArrowMode(shift, m_ctrlMovesByGrid);
    if (key == VK_TAB && KeySelect) {
        SelectNext(!shift.Contains(ssShift));
        // Tab counts as handled only if something is selected afterwards.
        return Control() != nullptr;
    }
    if (key == VK_ESCAPE && KeySelect) {
        if (m_dragState != TDragState::None) {
            m_input->CancelDrag();
            return true;
        }
        // Esc climbs past locked, protected and transparent parents. Reaching the form clears the
        // selection instead of selecting the form.
        TControl* parent = Control() ? Control()->Parent() : nullptr;
        while (parent && parent != DesignedForm() && (IsLocked(parent) || IsProtected(parent) || IsTransparent(parent)))
            parent = parent->Parent();
        SelectOnly(parent == DesignedForm() ? nullptr : parent);
        return true;
    }
    // Delete works only when neither Ctrl nor Shift is held.
    if (key == VK_DELETE && KeySelect && mode == TArrowMode::Select) {
        const bool any = Control() != nullptr;
        if (any) {
            DeleteSelection();
            DoChange();
        }
        return any;
    }
    if (!IsArrow(key)) {
        uint16_t k = key;
        OnKeyDown(this, k, shift);
        return false;
    }
    if (mode == TArrowMode::Select) {
        if (!KeySelect)
            return false;
        // Plain Right and Down step forward through the component list, Left and Up step backward.
        SelectNext(key == VK_RIGHT || key == VK_DOWN);
        return Control() != nullptr;
    }
    if (!KeyMove || !Control())
        return Control() != nullptr;
    // Sizing ignores the step and changes the size by exactly one pixel per key press.
    MoveSelectionByKey(key, mode == TArrowMode::Size ? 0 : mode == TArrowMode::MoveGrid ? m_gridStep : 1,
                       mode == TArrowMode::Size);
    return true;
}

void TKelCustomFormDesigner::MoveSelectionByKey(uint16_t key, int step, bool size)
{
    TControl* current = Control();
    if (!size) {
        if (FixedForm && current == DesignedForm() && ControlCount() == 1)
            return;
        // Only siblings of the current control move; locked ones leave the selection.
        for (TControl* selected : std::vector<TControl*>(m_selection))
            if (selected->Parent() != current->Parent() || IsLocked(selected))
                RemoveControl(selected);
    }
    const int dx = key == VK_LEFT ? -1 : key == VK_RIGHT ? 1 : 0;
    const int dy = key == VK_UP ? -1 : key == VK_DOWN ? 1 : 0;
    bool changed = false;
    for (TControl* control : std::vector<TControl*>(m_selection)) {
        if (IsLocked(control))
            continue;
        TRect rect = control->BoundsRect();
        if (size) {
            // Size changes move only the right or bottom edge and never let it pass the left or
            // top edge. For example, a width of 0 stays 0 on Left.
            rect.Right = std::max(rect.Left, rect.Right + dx);
            rect.Bottom = std::max(rect.Top, rect.Bottom + dy);
            ApplySizeConstraints(control, rect);
        } else {
            rect = Bounds(rect.Left + dx * step, rect.Top + dy * step, rect.Width(), rect.Height());
            TRect limit = LimitRect(control);
            // The limit is reduced by half a grab handle on the right and bottom before the moved
            // rectangle is shifted back inside it.
            limit.Right -= m_grabSize / 2;
            limit.Bottom -= m_grabSize / 2;
            rect = ShiftInto(rect, limit);
        }
        if (rect == control->BoundsRect())
            continue;
        control->SetBoundsRect(rect);
        DoControlsChanged(control);
        changed = true;
    }
    UpdateGrabHandles();
    RepaintOverlay();
    // DoChange fires only if at least one control's bounds actually changed. Handles and overlay
    // are refreshed either way.
    if (changed)
        DoChange();
}

void TKelCustomFormDesigner::PopupContextMenu(QPoint screenPos)
{
    if (!m_popupMenu)
        return;
    // The verbs added last time go first.
    for (const TWeakRef<TMenuItem>& item : m_verbItems)
        delete item.Get();
    m_verbItems.clear();
    if (TIDEComponentEditor* editor = FindComponentEditor(Component(), this)) {
        const int count = editor->GetVerbCount();
        for (int index = 0; index < count; ++index) {
            QString caption;
            editor->GetVerb(index, caption);
            auto* item = new TMenuItem(nullptr);
            item->SetCaption(caption);
            // The click looks up the editor again for the component current at click time, and
            // runs the verb by its index.
            item->OnClick = [this, index](TObject*) {
                if (TIDEComponentEditor* e = FindComponentEditor(Component(), this))
                    e->ExecuteVerb(index);
            };
            // Inserting at the verb's index puts the verbs first, in order, above the menu's own
            // items.
            m_popupMenu->Items()->Insert(index, item);
            m_verbItems.push_back(item);
        }
    }
    m_popupMenu->Popup(screenPos.x(), screenPos.y(), Control());
}

} // namespace velmora
