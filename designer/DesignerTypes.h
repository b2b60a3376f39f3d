#pragma once
// The designer's error, its event types and the small value types shared by
// the designer, its input handling and its helpers.

#include "host/gui/ControlTypes.h"

#include <QSize>

namespace velmora {

class TControl;
class TComponent;
class TReader;
class TPopupMenu;
class TBitmap;
class TComponentContainer;

VELMORA_DECLARE_EXCEPTION(EFormDesigner, Exception)

// Edges for which alignment guides are drawn while dragging.
enum TDesignerGuide : uint8_t { dgLeft, dgTop, dgRight, dgBottom };
using TDesignerGuides = TSet<TDesignerGuide>;

// Grab handle indexes 0..8 as bits (bit i = index i).
using TGrabHandleSet = uint16_t;
constexpr TGrabHandleSet kAllGrabHandles = 0x1FF;

// The byte OnGetComponentKind answers.
enum TDesignKind : uint8_t {
    dkNormal = 0,
    dkProtected = 1,
    dkLocked = 2,
    dkTransparent = 3,
    dkNormalNotDesigned = 4,
    dkProtectedNotDesigned = 5,
    dkLockedNotDesigned = 6,
};

// What a mouse drag is doing.
enum class TDragState : uint8_t { None = 0, MoveSize = 1, RubberBand = 2, Placing = 3 };

VELMORA_EVENT_TYPE(TDesignerControlEvent, void(TObject*, TControl*))
VELMORA_EVENT_TYPE(TDesignerComponentEvent, void(TObject*, TComponent*))
VELMORA_EVENT_TYPE(TDesignerMessageEvent, void(TObject*, const TMessage&))
VELMORA_EVENT_TYPE(TDesignerLimitRectEvent, void(TObject*, TControl*, TRect&))
VELMORA_EVENT_TYPE(TDesignerSizeConstraintsEvent, void(TObject*, TControl*, QSize&, QSize&))
VELMORA_EVENT_TYPE(TDesignerReadErrorEvent, void(TObject*, TReader*, const QString&, bool&))
VELMORA_EVENT_TYPE(TDesignerGrabHandlesEvent, void(TObject*, TGrabHandleSet&, TGrabHandleSet&))
VELMORA_EVENT_TYPE(TDesignerHintEvent, void(TObject*, TControl*, QString&))
VELMORA_EVENT_TYPE(TDesignerCaptionEvent, void(TObject*, TComponent*, QString&))
VELMORA_EVENT_TYPE(TDesignerBitmapEvent, void(TObject*, TComponentContainer*, TBitmap*))
VELMORA_EVENT_TYPE(TDesignerFilterEvent, void(TObject*, TComponent*, bool&))
VELMORA_EVENT_TYPE(TDesignerHandledEvent, void(TObject*, bool&))
VELMORA_EVENT_TYPE(TDesignerKindEvent, void(TObject*, TComponent*, uint8_t&))
VELMORA_EVENT_TYPE(TDesignerRectEvent, void(TObject*, TRect&))
VELMORA_EVENT_TYPE(TDesignerPaletteEvent, void(TObject*, TObject*))

} // namespace velmora
