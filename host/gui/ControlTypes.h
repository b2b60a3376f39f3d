/*
 * Defines the value types that controls, forms and their handlers exchange. Each enumeration or
 * set is followed by a declaration macro whose partner in ControlTypes.cpp supplies its names.
 * Cursors, modal results, shortcuts, virtual keys and messages are plain integer constants, and
 * the event types fix the handler signatures.
 */
#pragma once
// The types shared by controls, forms and their events: alignment and
// anchors, mouse buttons and shift states, cursors, modal results, messages
// and the event types (method types with their parameter lists).

#include "host/gui/GraphicsTypes.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/Method.h"
#include "host/rtl/RttiSet.h"

#include <QChar>
#include <cstdint>

namespace velmora {

// ControlTypes.cpp lists the names of each enumeration here in declaration order: alNone first,
// alCustom last.
enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
VELMORA_DECLARE_ENUM(TAlign)

enum TAnchorKind : uint8_t { akLeft, akTop, akRight, akBottom };
VELMORA_DECLARE_ENUM(TAnchorKind)
using TAnchors = TSet<TAnchorKind>;
VELMORA_DECLARE_SET(TAnchors, TAnchorKind)
// The anchors that an alignment implies.
TAnchors AnchorAlign(TAlign align);

// mbLeft, 0, is also what QtButtonToMouseButton returns for buttons it doesn't map.
enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
VELMORA_DECLARE_ENUM(TMouseButton)

enum TShiftStateFlag : uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
// KeyboardShiftState and MouseShiftState set the first six flags from Qt; neither sets ssDouble.
VELMORA_DECLARE_ENUM(TShiftStateFlag)
using TShiftState = TSet<TShiftStateFlag>;
VELMORA_DECLARE_SET(TShiftState, TShiftStateFlag)

enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
VELMORA_DECLARE_ENUM(TAlignment)
enum TTextLayout : uint8_t { tlTop, tlCenter, tlBottom };
VELMORA_DECLARE_ENUM(TTextLayout)

// Form border styles; controls use the first two (their type info TBorderStyle
// names only those).
enum TFormBorderStyle : uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
VELMORA_DECLARE_ENUM(TFormBorderStyle)
const TEnumTypeInfo* TypeInfoTBorderStyle();

enum TBevelCut : uint8_t { bvNone, bvLowered, bvRaised, bvSpace };
VELMORA_DECLARE_ENUM(TBevelCut)

using TCursor = int16_t;
// Stock cursors are zero or negative, counting down from crDefault; RegisterControlIdents gives
// each its streaming name.
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

using TModalResult = int;
// MessageDlg returns one of these from the message box; TSaveDialog tests for mrYes.
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;
constexpr TModalResult mrNoToAll = 9;
constexpr TModalResult mrYesToAll = 10;
constexpr TModalResult mrClose = 11;

// Shortcuts: a virtual-key code with modifier bits.
using TShortCut = uint16_t;
// The modifier bits sit above every code in the virtual-key enum, which all fit in the low byte:
// Ctrl+S is scCtrl | 'S' = 0x4053, Shift+Ctrl+F1 is 0x2000 | 0x4000 | 0x70 = 0x6070.
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;

// Virtual-key codes.
enum : uint16_t {
    // Letters and digits have no names here because their codes equal the uppercase ASCII
    // characters, as ControlKeys assumes.
    VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_CANCEL = 0x03, VK_MBUTTON = 0x04,
    VK_BACK = 0x08, VK_TAB = 0x09, VK_CLEAR = 0x0C, VK_RETURN = 0x0D,
    VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14,
    VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24,
    VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_SELECT = 0x29, VK_PRINT = 0x2A,
    VK_EXECUTE = 0x2B, VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_HELP = 0x2F,
    VK_LWIN = 0x5B, VK_RWIN = 0x5C, VK_APPS = 0x5D,
    // Only VK_NUMPAD0 is named: keypad digit n is VK_NUMPAD0 + n, filling 0x60 to 0x69 just below
    // VK_MULTIPLY.
    VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SEPARATOR = 0x6C, VK_SUBTRACT = 0x6D,
    VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F,
    // F1 to F24 are contiguous: VK_F12 is VK_F1 + 11 and VK_F24 is VK_F1 + 23.
    VK_F1 = 0x70, VK_F12 = 0x7B, VK_F24 = 0x87,
    VK_NUMLOCK = 0x90, VK_SCROLL = 0x91,
    VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE,
    VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE,
};

// Messages of our own dispatch (Perform, WndProc). The numbers follow the
// host library so that code written against it keeps its constants.
struct TMessage {
    // All four fields start at 0; the parameters and result are intptr_t, pointer-sized, so they
    // can carry an integer or an address.
    uint32_t Msg = 0;
    intptr_t WParam = 0;
    intptr_t LParam = 0;
    intptr_t Result = 0;
};

enum : uint32_t {
    WM_NULL = 0x0000, WM_SIZE = 0x0005, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008, WM_ENABLE = 0x000A,
    WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D, WM_GETTEXTLENGTH = 0x000E, WM_PAINT = 0x000F, WM_CLOSE = 0x0010,
    WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102,
    WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205,
    WM_USER = 0x0400,
    // Control messages are CM_BASE plus an offset, far above WM_USER: CM_ENABLEDCHANGED is 0xB000
    // + 11 = 0xB00B.
    CM_BASE = 0xB000,
    CM_ACTIVATE = CM_BASE + 0, CM_DEACTIVATE = CM_BASE + 1, CM_ENABLEDCHANGED = CM_BASE + 11,
    CM_COLORCHANGED = CM_BASE + 12, CM_FONTCHANGED = CM_BASE + 13, CM_CURSORCHANGED = CM_BASE + 14,
    CM_PARENTFONTCHANGED = CM_BASE + 15, CM_PARENTCOLORCHANGED = CM_BASE + 16,
    CM_TEXTCHANGED = CM_BASE + 18, CM_MOUSEENTER = CM_BASE + 19, CM_MOUSELEAVE = CM_BASE + 20,
    CM_VISIBLECHANGED = CM_BASE + 22, CM_DIALOGKEY = CM_BASE + 24,
};

enum TCloseAction : uint8_t { caNone, caHide, caFree, caMinimize };
VELMORA_DECLARE_ENUM(TCloseAction)

enum TScrollCode : uint8_t { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll };
VELMORA_DECLARE_ENUM(TScrollCode)

class Exception;

// Reference parameters (Key, the key character, Action, CanClose, ScrollPos) let a handler write a
// value back.
VELMORA_EVENT_TYPE(TMouseEvent, void(TObject*, TMouseButton, TShiftState, int, int))
VELMORA_EVENT_TYPE(TMouseMoveEvent, void(TObject*, TShiftState, int, int))
VELMORA_EVENT_TYPE(TKeyEvent, void(TObject*, uint16_t&, TShiftState))
VELMORA_EVENT_TYPE(TKeyPressEvent, void(TObject*, QChar&))
VELMORA_EVENT_TYPE(TCloseEvent, void(TObject*, TCloseAction&))
VELMORA_EVENT_TYPE(TCloseQueryEvent, void(TObject*, bool&))
VELMORA_EVENT_TYPE(TScrollEvent, void(TObject*, TScrollCode, int&))
VELMORA_EVENT_TYPE(TExceptionEvent, void(TObject*, Exception*))

// Raised for operations a control or form cannot do in its state.
VELMORA_DECLARE_EXCEPTION(EInvalidOperation, Exception)

// Registers the cursor identifiers with streaming (crDefault …).
void RegisterControlIdents();

} // namespace velmora
