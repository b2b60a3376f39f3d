#pragma once
// TKelCustomFormDesigner: a non-visual component that turns a live form into
// a design surface. There is no separate model: the designed form and its
// controls are the real objects. While Active, the designer switches them
// into design mode, takes the mouse and keyboard input addressed to the form
// before the controls see it (an application event filter), and turns it
// into selecting, moving, sizing and placing components. Frames, rubber
// bands, guides and multi-selection marks are painted on an overlay widget;
// grab handles are small widgets beside the target; non-visual components
// appear as TComponentContainer placeholders. Every change is reported
// through the virtual Do… methods, which fire the events.
//
// The designer's parts live in their own files: input (DesignerInput.cpp),
// drag arithmetic (DesignerDrag.h), keys (DesignerKeys.cpp), overlay
// (DesignerOverlay.h), grab handles (GrabHandles.h), placeholders
// (ComponentContainer.h), placing (DesignerPlacing.cpp), clipboard and form
// streams (DesignerClipboard.cpp, DesignerStreams.cpp).

#include "designer/DesignerTypes.h"
#include "host/rtl/Component.h"
#include "host/rtl/Object.h"

#include <QPoint>
#include <QPointer>
#include <memory>
#include <vector>

class QWidget;
class QEvent;
class QMouseEvent;
class QKeyEvent;

namespace velmora {

class TWinControl;
class TCustomForm;
class TMenuItem;
class TStringList;
class TStream;
class TGrabHandles;
class TDesignerInput;
class TDesignerOverlay;
class TDesignerGrid;
class TDesignerHint;
class TFormStreamMemory;
struct TStreamObject;

class TKelCustomFormDesigner : public TComponent {
    VELMORA_CLASS(TKelCustomFormDesigner, TComponent)

    explicit TKelCustomFormDesigner(TComponent* owner);
    ~TKelCustomFormDesigner() override;
    void BeforeDestruction() override;

    // ---- properties ----
    bool Active() const { return m_active; }
    void SetActive(bool active);
    // The designed form: Form, else the owner when it is a form.
    TCustomForm* DesignedForm() const;
    TComponent* Form() const { return m_form; }
    void SetForm(TComponent* form);
    TWinControl* DesignContainer() const { return m_designContainer; }
    void SetDesignContainer(TWinControl* container);

    int GridStep() const { return m_gridStep; }
    void SetGridStep(int step); // clamped to 2..128
    bool SnapToGrid() const { return m_snapToGrid; }
    void SetSnapToGrid(bool snap) { m_snapToGrid = snap; }
    bool DisplayGrid() const { return m_displayGrid; }
    void SetDisplayGrid(bool display);
    bool CtrlMovesByGrid() const { return m_ctrlMovesByGrid; }
    void SetCtrlMovesByGrid(bool value) { m_ctrlMovesByGrid = value; }
    TColor DesignerColor() const { return m_designerColor; }
    void SetDesignerColor(TColor color);
    TColor GridColor() const { return m_gridColor; }
    void SetGridColor(TColor color);
    int GrabSize() const { return m_grabSize; }
    void SetGrabSize(int size); // clamped to 3..32
    int GrabPlacement() const { return m_grabPlacement; }
    void SetGrabPlacement(int placement); // 0..2
    TColor NormalGrabBorder = clBlack, NormalGrabFill = clBlack;
    TColor MultiGrabBorder = TColor(0x808080), MultiGrabFill = TColor(0x808080);
    TColor LockedGrabBorder = clBlack, LockedGrabFill = TColor(0x808080);
    bool CustomGrabShape() const { return m_customGrabShape; }
    void SetCustomGrabShape(bool value);
    TColor GrabTransparentColor = clNone;
    // Milliseconds before the component hint shows and before it hides.
    int HintPause = 500;
    int HintHidePause = 2500;
    bool ShowMoveSizeHint = true;
    bool ShowComponentHint = false;
    bool ShowNonVisual() const { return m_showNonVisual; }
    void SetShowNonVisual(bool show);
    bool ShowComponentCaptions() const { return m_showComponentCaptions; }
    void SetShowComponentCaptions(bool show);
    bool MultiSelect = true;
    bool Modified = false;
    bool CtrlConstrainsMove = false;
    TDesignerGuides GuideLines;
    TColor GuideLeftColor = TColor(0x808080), GuideTopColor = TColor(0x808080);
    TColor GuideRightColor = TColor(0x808080), GuideBottomColor = TColor(0x808080);
    bool GuidesAcrossParents = false;
    bool BoundedMove = false;
    bool ClearOnLoad = true;
    // Stored only: input is always taken by an application event filter.
    bool UseHook = false;
    bool KeySelect = true;
    bool KeyMove = true;
    bool FixedForm = false;
    uint8_t TransparentFocus = 0;
    uint8_t PaletteOptions = 0x06;
    TPopupMenu* PopupMenu() const { return m_popupMenu; }
    void SetPopupMenu(TPopupMenu* menu);

    // The three name lists; changing the locked or transparent one while
    // active runs UpdateDesigner (call NameListsChanged after editing).
    TStringList* LockedControls() const { return m_locked.get(); }
    TStringList* ProtectedControls() const { return m_protected.get(); }
    TStringList* TransparentControls() const { return m_transparent.get(); }
    bool LockedInverse = false, ProtectedInverse = false, TransparentInverse = false;
    uint8_t LockMode = 0, ProtectMode = 0, TransparentMode = 0;
    void NameListsChanged();

    // ---- selection ----
    int ControlCount() const { return int(m_selection.size()); }
    // Raises EFormDesigner for an index outside 0..ControlCount-1.
    TControl* Controls(int index) const;
    TControl* Control() const { return m_selection.empty() ? nullptr : m_selection.front(); }
    // Like Control, with a placeholder resolved to its component.
    TComponent* Component() const;
    void SelectComponent(TComponent* component);
    void AddControl(TControl* control);
    int RemoveControl(TControl* control);
    int IndexOfControl(TComponent* component) const;
    void SelectAll();
    void DeleteSelection();
    void BringToFront();
    void SendToBack();
    void AlignToGrid();
    void SelectNext(bool forward);

    // ---- kinds and name lists ----
    virtual uint8_t GetComponentKind(TComponent* component);
    bool IsLocked(TControl* control);
    bool IsProtected(TControl* control);
    bool IsTransparent(TControl* control);
    // A control of the form in design mode (not transparent, not kind 4..6).
    bool IsDesigned(TControl* control);

    // ---- counters ----
    void BeginUpdate() { ++m_updateCount; }
    void EndUpdate();
    int UpdateCount() const { return m_updateCount; }
    void Suspend() { ++m_suspendCount; }
    void Resume();
    int SuspendCount() const { return m_suspendCount; }
    TDragState DragState() const { return m_dragState; }

    // ---- placing (the tool palette) ----
    void BeginPlacing(TClass componentClass);
    void CancelPlacing();
    void PlaceDefault();
    bool Placing() const { return m_placingClass != nullptr; }
    TClass PlacingClass() const { return m_placingClass; }
    // Places a component of the class into parent with rect (parent client
    // coordinates; (-1,-1,-1,-1) for the default place). Returns it, or
    // nullptr when no free name was found.
    TComponent* PlaceComponent(TClass componentClass, TWinControl* parent, TRect rect);
    // The name a new component of the class gets (empty when all are taken).
    QString UniqueName(TClass componentClass) const;

    // ---- placeholders ----
    void CreateContainers();
    void FreeContainers();
    TComponentContainer* FindContainer(TComponent* component) const;
    // Writes each placeholder's position into its component's design position.
    void StoreContainerPositions();

    // ---- clipboard and streams ----
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    // The object text that CopyToClipboard puts on the clipboard.
    QString SelectionText();
    // Pastes object text; raises EReadError (with its line) and changes nothing on a fault.
    void PasteText(const QString& text);
    void SaveToStream(TStream& stream, bool asText);
    void LoadFromStream(TStream& stream, bool asText);
    void LoadFromFile(const QString& fileName, bool asText);
    void ClearForm();

    // ---- grab handles and drawing ----
    TGrabHandles* GrabHandles() const { return m_grabHandles.get(); }
    void UpdateGrabHandles();
    virtual void UpdateDesigner();
    virtual void DrawGrab(class TCanvas* canvas, const TRect& rect, int kind);
    virtual void GetHintText(TControl* control, QString& text);
    // The overlay widget over the form's client area (nullptr while inactive).
    QWidget* OverlayWidget() const;
    // The hint label shown now (empty when none).
    QString VisibleHint() const;

    // ---- virtual operations ----
    virtual void DoControlsChanged(TControl* control);
    virtual void DoChange();
    virtual void DoSelectControl(TControl* control);
    virtual void DoSelectionChange();
    virtual void DoAddControl(TControl* control);
    virtual void DoRemoveControl(TControl* control);
    virtual void EditComponent(TComponent* component);
    virtual void ComponentPlaced(TComponent*) {}
    virtual void DoComponentInserted(TComponent* component);
    void Notification(TComponent* component, TOperation operation) override;

    // ---- events ----
    TDesignerControlEvent OnControlChanged;
    TNotifyEvent OnChange;
    TDesignerControlEvent OnSelectControl;
    TNotifyEvent OnSelectionChange;
    TDesignerComponentEvent OnEditComponent;
    TDesignerControlEvent OnAddControl, OnRemoveControl;
    TNotifyEvent OnActivate, OnDeactivate;
    TKeyEvent OnKeyDown, OnKeyUp;
    TDesignerMessageEvent OnSuspendedMessage;
    TDesignerLimitRectEvent OnGetLimitRect;
    TDesignerSizeConstraintsEvent OnGetSizeConstraints;
    TDesignerReadErrorEvent OnReadError;
    TDesignerGrabHandlesEvent OnGetGrabHandles;
    TDesignerHintEvent OnGetHint;
    TDesignerCaptionEvent OnGetContainerCaption;
    TDesignerBitmapEvent OnGetContainerBitmap;
    TDesignerFilterEvent OnFilterNonVisual;
    TDesignerComponentEvent OnComponentCopied, OnComponentPasted;
    TDesignerHandledEvent OnContextPopup;
    TDesignerKindEvent OnGetComponentKind;
    TDesignerComponentEvent OnComponentInserted;
    TDesignerRectEvent OnInsertComponent;
    TDesignerRectEvent OnRubberBand;
    TDesignerPaletteEvent OnShowAlignmentPalette;

    // ---- for the designer's own parts ----
    TDesignerOverlay* Overlay() const { return m_overlay; }
    TDesignerHint* Hint() const { return m_hint.get(); }
    // The form's client widget coordinates of a point in control's client area.
    QPoint ToFormClient(const TWinControl* parent, QPoint point) const;
    // The selectable control at a form-client point: the hit control climbed
    // to the form's components and past protected ones; nullptr for the form.
    TControl* ControlAt(QWidget* widget, QPoint widgetPos);
    // Switches a component of the form into design mode or back, with the
    // design look for controls (shown, enabled, no focus, an arrow cursor)
    // and stopped timers.
    void SetComponentDesigning(TComponent* component, bool designing);
    // Whether new controls may be placed inside the control (forms, panels,
    // group and scroll boxes).
    static bool AcceptsControls(const TControl* control);
    // The nearest control that accepts children, starting at control; the form when none.
    TWinControl* ContainerOf(TControl* control) const;
    // The parent's client rectangle as OnGetLimitRect leaves it.
    TRect LimitRect(TControl* control);
    void ApplySizeConstraints(TControl* control, TRect& rect);
    // Selects exactly the control (nothing for nullptr).
    void SelectOnly(TControl* control);
    void ClearSelection();
    // Drops selected controls with another parent than control's, and locked
    // ones; true when a locked one was dropped.
    bool KeepSiblingsOf(TControl* control);
    void RepaintOverlay();
    bool HandleKey(uint16_t key, TShiftState shift, bool down);
    // Moves the selection by step pixels in the arrow's direction, or sizes it by one.
    void MoveSelectionByKey(uint16_t key, int step, bool size);
    void PopupContextMenu(QPoint screenPos);
    bool InputAllowed() const;
    void ShowDragHint(const QString& text, QPoint formClientPos, int shiftDown);
    void HideHint();
    const std::vector<TControl*>& Selection() const { return m_selection; }

private:
    friend class TDesignerInput;
    void Activate();
    void Deactivate();
    void SetFormDesigning(bool designing);
    void FireSelectionChange();
    TStringList* NameList(int which) const;
    bool MatchesNameList(TControl* control, int which);
    // The TControl owned by the form nearest to control (itself or a parent).
    TControl* FormOwnedControl(TControl* control) const;
    void RemoveFromSelectionSilently(TControl* control);
    TStreamObject WriteFormTree();
    void ReadFormTree(const TStreamObject& tree);

    bool m_active = false;
    TComponent* m_form = nullptr;
    TWinControl* m_designContainer = nullptr;
    TPopupMenu* m_popupMenu = nullptr;
    int m_gridStep = 8;
    bool m_snapToGrid = false;
    bool m_displayGrid = false;
    bool m_ctrlMovesByGrid = false;
    TColor m_designerColor = clNone;
    TColor m_gridColor = clNone;
    int m_grabSize = 5;
    int m_grabPlacement = 0;
    bool m_customGrabShape = false;
    bool m_showNonVisual = true;
    bool m_showComponentCaptions = false;
    std::unique_ptr<TStringList> m_locked, m_protected, m_transparent;

    std::vector<TControl*> m_selection;
    int m_updateCount = 0;
    int m_suspendCount = 0;
    int m_selectionSuppress = 0;
    TDragState m_dragState = TDragState::None;
    TClass m_placingClass = nullptr;

    std::unique_ptr<TGrabHandles> m_grabHandles;
    std::unique_ptr<TDesignerInput> m_input;
    std::unique_ptr<TDesignerHint> m_hint;
    std::unique_ptr<TFormStreamMemory> m_streamMemory;
    TDesignerOverlay* m_overlay = nullptr; // a child widget of the form's client area
    TDesignerGrid* m_grid = nullptr;
    std::vector<TComponentContainer*> m_containers;
    int m_containerWork = 0; // placeholders being created or freed
    std::vector<TWeakRef<TMenuItem>> m_verbItems; // the editor verbs in the popup menu
};

// The designers that are active now, in activation order.
const std::vector<TKelCustomFormDesigner*>& ActiveDesigners();

} // namespace velmora
