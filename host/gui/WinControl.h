#pragma once
// TWinControl: a control that holds child controls, takes the keyboard
// focus and lays its children out by Align and Anchors (our own layout code,
// not Qt layouts).
//
// Alignment follows the host order: top bands, bottom bands, left bands,
// right bands, then alClient fills what remains; within a band kind the
// controls keep their positions (top to bottom for alTop …). Controls with
// alNone keep their distance to the anchored edges when the parent's client
// area changes size.

#include "host/gui/Control.h"

#include <vector>

namespace velmora {

class TWinControl : public TControl {
    VELMORA_CLASS(TWinControl, TControl)

    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;
    static void Publish();

    int ControlCount() const { return int(m_controls.size()); }
    // Raises EListError for an index out of range.
    TControl* Controls(int index) const;
    const std::vector<TControl*>& ControlList() const { return m_controls; }
    bool ContainsControl(const TControl* control) const;
    // The child (visible unless allowHidden) at a client point; nullptr when none.
    TControl* ControlAtPos(QPoint point, bool allowDisabled = false, bool allowHidden = false) const;

    // The widget the children's widgets live in.
    virtual QWidget* ClientWidget() const { return Widget(); }
    // The part of the client area alignment uses (inside borders and captions).
    virtual void AdjustClientRect(TRect& rect) const;

    // Lays the children out now (unless alignment is disabled or the control
    // is loading; then once that ends).
    void Realign();
    // Realigns after `control` moved or changed its alignment: among
    // controls at the same position it takes the first place.
    void RealignFor(TControl* control);
    void DisableAlign() { ++m_alignDisabled; }
    void EnableAlign();
    bool IsAligning() const { return m_aligning; }

    int TabOrder() const;
    void SetTabOrder(int order);
    bool TabStop() const { return m_tabStop; }
    void SetTabStop(bool tabStop);
    // The children in tab order.
    std::vector<TWinControl*> TabList() const { return m_tabList; }

    bool Focused() const;
    virtual bool CanFocus() const;
    virtual void SetFocus();

    VELMORA_EVENT_PROPERTY(TNotifyEvent, OnEnter)
    VELMORA_EVENT_PROPERTY(TNotifyEvent, OnExit)
    VELMORA_EVENT_PROPERTY(TKeyEvent, OnKeyDown)
    VELMORA_EVENT_PROPERTY(TKeyPressEvent, OnKeyPress)
    VELMORA_EVENT_PROPERTY(TKeyEvent, OnKeyUp)

public:
    // ---- the input layer ----
    virtual void KeyDown(uint16_t& key, TShiftState shift);
    virtual void KeyUp(uint16_t& key, TShiftState shift);
    virtual void KeyPress(QChar& key);
    virtual void DoEnter();
    virtual void DoExit();
    // Whether the control handles this key itself (a memo wants Return);
    // otherwise Return and Escape go to the form's default and cancel buttons.
    virtual bool WantsKey(uint16_t key, TShiftState shift) const;

    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;
    TComponent* GetChildOwner() override { return nullptr; }
    TComponent* GetChildParent() override { return this; }
    void SetChildOrder(TComponent* child, int order) override;
    void Loaded() override;

    // A child moved or was resized: aligned children realign.
    virtual void ChildBoundsChanged(TControl* child);

    // Moves a child within the list (z-order and streaming order).
    void MoveControl(TControl* control, int index);

protected:
    friend class TControl;
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    void BoundsChanged(bool sizeChanged) override;
    // Places the aligned children within rect, then applies the anchors.
    virtual void AlignControls(TRect rect);

private:
    bool HasParentControl() const { return Parent() != nullptr; }
    void DoAlign(TAlign align, TRect& rect);
    void ApplyAnchors();
    void UpdateTabChain();

    std::vector<TControl*> m_controls;
    std::vector<TWinControl*> m_tabList;
    int m_alignDisabled = 0;
    bool m_alignPending = false;
    bool m_aligning = false;
    TControl* m_alignControl = nullptr;
    bool m_tabStop = true;
};

// A parent chain's form, or the top-level control.
TWinControl* TopLevelParent(const TControl* control);

} // namespace velmora
