#pragma once
// Translation between Qt's key and modifier values and the virtual-key codes
// and shift states that events and shortcuts carry.

#include "host/gui/ControlTypes.h"

#include <Qt>

namespace velmora {

// The virtual-key code of a Qt key; 0 for keys without one. Keypad digits
// and operators (Qt::KeypadModifier) map to the VK_NUMPAD codes.
uint16_t QtKeyToVirtualKey(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The Qt key of a virtual-key code; 0 for codes without one.
int VirtualKeyToQtKey(uint16_t key);

TShiftState KeyboardShiftState(Qt::KeyboardModifiers modifiers);
TShiftState MouseShiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
TMouseButton QtButtonToMouseButton(Qt::MouseButton button);

} // namespace velmora
