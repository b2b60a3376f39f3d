/*
 * Converts Qt key values to virtual-key codes and back, and Qt modifier and button flags to shift
 * states and mouse buttons. Letters, digits and function keys convert by arithmetic on contiguous
 * ranges. Keypad keys go through KeypadKey and its reverse switch. Every other key goes through
 * two hash maps built once, on first use, from kKeys. QtKeyToVirtualKey and VirtualKeyToQtKey are
 * the only users of the maps and KeypadKey.
 */
#include "host/gui/ControlKeys.h"

#include <QHash>

namespace velmora {

namespace {

struct KeyPair {
    int qt;
    uint16_t vk;
};

// Keys whose code differs between the two systems (letters, digits and the
// blank match by value and need no entry). Several Qt keys may share a code
// (the shifted punctuation); the first entry of a code is its Qt key.
const KeyPair kKeys[] = {
    {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB}, {Qt::Key_Backtab, VK_TAB}, {Qt::Key_Clear, VK_CLEAR},
    {Qt::Key_Return, VK_RETURN}, {Qt::Key_Enter, VK_RETURN}, {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU}, {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_CapsLock, VK_CAPITAL}, {Qt::Key_Escape, VK_ESCAPE}, {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR}, {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_End, VK_END}, {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT}, {Qt::Key_Up, VK_UP}, {Qt::Key_Right, VK_RIGHT}, {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Select, VK_SELECT}, {Qt::Key_Print, VK_SNAPSHOT}, {Qt::Key_Execute, VK_EXECUTE},
    {Qt::Key_Insert, VK_INSERT}, {Qt::Key_Delete, VK_DELETE}, {Qt::Key_Help, VK_HELP},
    {Qt::Key_Meta, VK_LWIN}, {Qt::Key_Super_L, VK_LWIN}, {Qt::Key_Super_R, VK_RWIN}, {Qt::Key_Menu, VK_APPS},
    {Qt::Key_NumLock, VK_NUMLOCK}, {Qt::Key_ScrollLock, VK_SCROLL},
    {Qt::Key_Semicolon, VK_OEM_1}, {Qt::Key_Colon, VK_OEM_1},
    {Qt::Key_Equal, VK_OEM_PLUS}, {Qt::Key_Plus, VK_OEM_PLUS},
    {Qt::Key_Comma, VK_OEM_COMMA}, {Qt::Key_Less, VK_OEM_COMMA},
    {Qt::Key_Minus, VK_OEM_MINUS}, {Qt::Key_Underscore, VK_OEM_MINUS},
    {Qt::Key_Period, VK_OEM_PERIOD}, {Qt::Key_Greater, VK_OEM_PERIOD},
    {Qt::Key_Slash, VK_OEM_2}, {Qt::Key_Question, VK_OEM_2},
    {Qt::Key_QuoteLeft, VK_OEM_3}, {Qt::Key_AsciiTilde, VK_OEM_3},
    {Qt::Key_BracketLeft, VK_OEM_4}, {Qt::Key_BraceLeft, VK_OEM_4},
    {Qt::Key_Backslash, VK_OEM_5}, {Qt::Key_Bar, VK_OEM_5},
    {Qt::Key_BracketRight, VK_OEM_6}, {Qt::Key_BraceRight, VK_OEM_6},
    {Qt::Key_Apostrophe, VK_OEM_7}, {Qt::Key_QuoteDbl, VK_OEM_7},
    // Shifted digits on a US layout.
    {Qt::Key_Exclam, '1'}, {Qt::Key_At, '2'}, {Qt::Key_NumberSign, '3'}, {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'}, {Qt::Key_AsciiCircum, '6'}, {Qt::Key_Ampersand, '7'}, {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'}, {Qt::Key_ParenRight, '0'},
};

const QHash<int, uint16_t>& QtToVk()
{
    // Built by the lambda on the first call; later calls share it, and a later row with the same
    // Qt key would replace an earlier one.
    static const QHash<int, uint16_t> map = [] {
        QHash<int, uint16_t> m;
        for (const KeyPair& k : kKeys)
            m.insert(k.qt, k.vk);
        return m;
    }();
    return map;
}

const QHash<uint16_t, int>& VkToQt()
{
    static const QHash<uint16_t, int> map = [] {
        QHash<uint16_t, int> m;
        // Digit codes are skipped so that the shifted-digit rows, such as Key_Exclam with '1',
        // don't claim them; VirtualKeyToQtKey returns digits before it reaches this map.
        for (const KeyPair& k : kKeys)
            if (!m.contains(k.vk) && !(k.vk >= '0' && k.vk <= '9'))
                m.insert(k.vk, k.qt);
        return m;
    }();
    return map;
}

// Returns 0 for keys with no keypad code so the caller falls back to the ordinary mapping. Key_7
// gives VK_NUMPAD0 + 7 = 0x67; Period and Comma both give VK_DECIMAL.
uint16_t KeypadKey(int qtKey)
{
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return uint16_t(VK_NUMPAD0 + (qtKey - Qt::Key_0));
    switch (qtKey) {
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    case Qt::Key_Plus: return VK_ADD;
    case Qt::Key_Minus: return VK_SUBTRACT;
    case Qt::Key_Period:
    case Qt::Key_Comma: return VK_DECIMAL;
    case Qt::Key_Slash: return VK_DIVIDE;
    default: return 0;
    }
}

} // namespace

uint16_t QtKeyToVirtualKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // Tested first so keypad digits and operators don't take their main-keyboard codes; a keypad
    // key without one, such as Key_Enter, goes on to the table and yields VK_RETURN.
    if (modifiers.testFlag(Qt::KeypadModifier))
        if (const uint16_t vk = KeypadKey(qtKey))
            return vk;
    // Qt's values for A–Z and 0–9 are the uppercase ASCII codes, which the virtual-key codes
    // share.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return uint16_t(qtKey);
    // Key_F5 becomes VK_F1 + 4 = 0x74.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return uint16_t(VK_F1 + (qtKey - Qt::Key_F1));
    return QtToVk().value(qtKey, 0);
}

int VirtualKeyToQtKey(uint16_t key)
{
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return key;
    if (key >= VK_F1 && key <= VK_F24)
        return Qt::Key_F1 + (key - VK_F1);
    // Keypad digits come back as plain digits, so 0x67 gives Key_7 and the keypad origin is lost.
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9)
        return Qt::Key_0 + (key - VK_NUMPAD0);
    // The keypad operators have no rows in kKeys, so they are matched here; codes found nowhere
    // end as 0 from the map.
    switch (key) {
    case VK_MULTIPLY: return Qt::Key_Asterisk;
    case VK_ADD: return Qt::Key_Plus;
    case VK_SUBTRACT: return Qt::Key_Minus;
    case VK_DECIMAL: return Qt::Key_Period;
    case VK_DIVIDE: return Qt::Key_Slash;
    default: return VkToQt().value(key, 0);
    }
}

// Only Shift, Alt and Ctrl are carried over; other modifiers such as Meta and the keypad flag are
// dropped.
TShiftState KeyboardShiftState(Qt::KeyboardModifiers modifiers)
{
    TShiftState state;
    if (modifiers.testFlag(Qt::ShiftModifier))
        state.Include(ssShift);
    if (modifiers.testFlag(Qt::AltModifier))
        state.Include(ssAlt);
    if (modifiers.testFlag(Qt::ControlModifier))
        state.Include(ssCtrl);
    return state;
}

TShiftState MouseShiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    TShiftState state = KeyboardShiftState(modifiers);
    if (buttons.testFlag(Qt::LeftButton))
        state.Include(ssLeft);
    if (buttons.testFlag(Qt::RightButton))
        state.Include(ssRight);
    if (buttons.testFlag(Qt::MiddleButton))
        state.Include(ssMiddle);
    return state;
}

// Right and middle map to their own values; every other button, none included, becomes mbLeft.
TMouseButton QtButtonToMouseButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    default: return mbLeft;
    }
}

} // namespace velmora
