/*
 * Supplies the runtime type information declared in ControlTypes.h. It provides the names of its
 * enumerations and sets, the parameter lists of its event types, and the two-name TBorderStyle
 * type. It also gives the anchors each alignment implies and a once-only registration of the
 * cursor names for streaming.
 */
#include "host/gui/ControlTypes.h"

#include "host/rtl/ComponentFiler.h"

#include <mutex>

namespace velmora {

// Each list gives the names in the order the header declares the enumerators; the event strings
// below spell each handler's parameters, with var for the reference ones such as Key in TKeyEvent.
VELMORA_IMPLEMENT_ENUM(TAlign, "alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom")
VELMORA_IMPLEMENT_ENUM(TAnchorKind, "akLeft", "akTop", "akRight", "akBottom")
VELMORA_IMPLEMENT_SET(TAnchors, TAnchorKind)
VELMORA_IMPLEMENT_ENUM(TMouseButton, "mbLeft", "mbRight", "mbMiddle")
VELMORA_IMPLEMENT_ENUM(TShiftStateFlag, "ssShift", "ssAlt", "ssCtrl", "ssLeft", "ssRight", "ssMiddle", "ssDouble")
VELMORA_IMPLEMENT_SET(TShiftState, TShiftStateFlag)
VELMORA_IMPLEMENT_ENUM(TAlignment, "taLeftJustify", "taRightJustify", "taCenter")
VELMORA_IMPLEMENT_ENUM(TTextLayout, "tlTop", "tlCenter", "tlBottom")
VELMORA_IMPLEMENT_ENUM(TFormBorderStyle, "bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow",
                       "bsSizeToolWin")
VELMORA_IMPLEMENT_ENUM(TBevelCut, "bvNone", "bvLowered", "bvRaised", "bvSpace")
VELMORA_IMPLEMENT_ENUM(TCloseAction, "caNone", "caHide", "caFree", "caMinimize")
VELMORA_IMPLEMENT_ENUM(TScrollCode, "scLineUp", "scLineDown", "scPageUp", "scPageDown", "scPosition", "scTrack",
                       "scTop", "scBottom", "scEndScroll")

VELMORA_IMPLEMENT_EVENT_TYPE(TMouseEvent, "Sender: TObject; Button: TMouseButton; Shift: TShiftState; X, Y: Integer")
VELMORA_IMPLEMENT_EVENT_TYPE(TMouseMoveEvent, "Sender: TObject; Shift: TShiftState; X, Y: Integer")
VELMORA_IMPLEMENT_EVENT_TYPE(TKeyEvent, "Sender: TObject; var Key: Word; Shift: TShiftState")
VELMORA_IMPLEMENT_EVENT_TYPE(TKeyPressEvent, "Sender: TObject; var Key: Char")
VELMORA_IMPLEMENT_EVENT_TYPE(TCloseEvent, "Sender: TObject; var Action: TCloseAction")
VELMORA_IMPLEMENT_EVENT_TYPE(TCloseQueryEvent, "Sender: TObject; var CanClose: Boolean")
VELMORA_IMPLEMENT_EVENT_TYPE(TScrollEvent, "Sender: TObject; ScrollCode: TScrollCode; var ScrollPos: Integer")
VELMORA_IMPLEMENT_EVENT_TYPE(TExceptionEvent, "Sender: TObject; E: Exception")

const TEnumTypeInfo* TypeInfoTBorderStyle()
{
    // A function-local static, built on the first call; it names only bsNone and bsSingle of the
    // six TFormBorderStyle values.
    static const TEnumTypeInfo info(QStringLiteral("TBorderStyle"), QStringList{"bsNone", "bsSingle"});
    return &info;
}

// alTop gives left, top and right, every side but the bottom; alClient gives all four, and alNone
// and alCustom take the default of left and top.
TAnchors AnchorAlign(TAlign align)
{
    switch (align) {
    case alTop: return {akLeft, akTop, akRight};
    case alBottom: return {akLeft, akRight, akBottom};
    case alLeft: return {akLeft, akTop, akBottom};
    case alRight: return {akRight, akTop, akBottom};
    case alClient: return {akLeft, akTop, akRight, akBottom};
    default: return {akLeft, akTop};
    }
}

void RegisterControlIdents()
{
    // std::call_once runs the registration once even when threads call at the same time; other
    // callers wait until it has finished.
    static std::once_flag once;
    std::call_once(once, [] {
        // The graphics identifiers are registered inside the same guard, before the cursors.
        RegisterGraphicsIdents();
        // crSizeAll appears twice, so "crSizeAll" and "crSize" both name the value -22.
        RegisterIntegerConsts(TypeInfoTCursor(),
                              {{crDefault, "crDefault"}, {crNone, "crNone"}, {crArrow, "crArrow"},
                               {crCross, "crCross"}, {crIBeam, "crIBeam"}, {crSizeNESW, "crSizeNESW"},
                               {crSizeNS, "crSizeNS"}, {crSizeNWSE, "crSizeNWSE"}, {crSizeWE, "crSizeWE"},
                               {crUpArrow, "crUpArrow"}, {crHourGlass, "crHourGlass"}, {crDrag, "crDrag"},
                               {crNoDrop, "crNoDrop"}, {crHSplit, "crHSplit"}, {crVSplit, "crVSplit"},
                               {crMultiDrag, "crMultiDrag"}, {crSQLWait, "crSQLWait"}, {crNo, "crNo"},
                               {crAppStart, "crAppStart"}, {crHelp, "crHelp"}, {crHandPoint, "crHandPoint"},
                               {crSizeAll, "crSizeAll"}, {crSizeAll, "crSize"}});
    });
}

} // namespace velmora
