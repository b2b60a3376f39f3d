/*
 * Converts between shortcut values, key codes with modifier flags, and their display texts, and
 * reads hot-key marks from captions. The key code sits in the low byte and the modifier flags are
 * ORed in beside it. KeyText names a key, and TextKey inverts it by running codes 1 to 255 through
 * KeyText, so both directions share one naming. TextToShortCut peels modifier prefixes before
 * looking up the key that remains.
 */
#include "host/gui/MenusShortCut.h"

namespace velmora {

namespace {

struct KeyName {
    uint16_t key;
    const char* name;
};

// Names for keys that are neither letters, digits, function keys nor numpad digits; any key absent
// from this table gets an empty name.
const KeyName kKeyNames[] = {
    {VK_BACK, "BkSp"}, {VK_TAB, "Tab"}, {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"}, {VK_SPACE, "Space"},
    {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"}, {VK_END, "End"}, {VK_HOME, "Home"}, {VK_LEFT, "Left"},
    {VK_UP, "Up"}, {VK_RIGHT, "Right"}, {VK_DOWN, "Down"}, {VK_INSERT, "Ins"}, {VK_DELETE, "Del"},
    {VK_MULTIPLY, "Num *"}, {VK_ADD, "Num +"}, {VK_SUBTRACT, "Num -"}, {VK_DECIMAL, "Num ."},
    {VK_DIVIDE, "Num /"}, {VK_OEM_1, ";"}, {VK_OEM_PLUS, "="}, {VK_OEM_COMMA, ","}, {VK_OEM_MINUS, "-"},
    {VK_OEM_PERIOD, "."}, {VK_OEM_2, "/"}, {VK_OEM_3, "`"}, {VK_OEM_4, "["}, {VK_OEM_5, "\\"},
    {VK_OEM_6, "]"}, {VK_OEM_7, "'"},
};

// Letters and digits name themselves, function keys count from 1 (VK_F1 + 2 gives "F3"), and
// numpad digits become "Num 0" to "Num 9".
QString KeyText(uint16_t key)
{
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return QString(QChar(key));
    if (key >= VK_F1 && key <= VK_F24)
        return QStringLiteral("F%1").arg(key - VK_F1 + 1);
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9)
        return QStringLiteral("Num %1").arg(key - VK_NUMPAD0);
    for (const KeyName& k : kKeyNames)
        if (k.key == key)
            return QString::fromLatin1(k.name);
    return QString();
}

// A single letter is upper-cased first, so "s" gives 'S'. Any other text is compared without
// regard to case against the name of every code from 1 to 255; the first match wins, and 0 means
// none.
uint16_t TextKey(const QString& text)
{
    if (text.size() == 1) {
        const QChar c = text[0].toUpper();
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            return c.unicode();
    }
    for (uint16_t key = 1; key < 256; ++key) {
        const QString name = KeyText(key);
        if (!name.isEmpty() && name.compare(text, Qt::CaseInsensitive) == 0)
            return key;
    }
    return 0;
}

} // namespace

TShortCut ShortCut(uint16_t key, TShiftState shift)
{
    // A key that does not fit in the low byte cannot carry modifier flags, so it yields scNone.
    if (key & 0xFF00)
        return scNone;
    TShortCut result = key;
    if (shift.Contains(ssShift))
        result |= scShift;
    if (shift.Contains(ssCtrl))
        result |= scCtrl;
    if (shift.Contains(ssAlt))
        result |= scAlt;
    return result;
}

TShortCut ShortCutFromKey(uint16_t key, TShiftState shift)
{
    return ShortCut(key, shift);
}

void ShortCutToKey(TShortCut shortCut, uint16_t& key, TShiftState& shift)
{
    // Only the low byte and the three modifier flags are read; any other bits are dropped.
    key = shortCut & 0xFF;
    shift = TShiftState();
    if (shortCut & scShift)
        shift.Include(ssShift);
    if (shortCut & scCtrl)
        shift.Include(ssCtrl);
    if (shortCut & scAlt)
        shift.Include(ssAlt);
}

// Modifiers always come in the order Shift, Ctrl, Alt, so Ctrl+Shift+F9 prints as "Shift+Ctrl+F9".
// A key without a name gives an empty text even when modifiers are set.
QString ShortCutToText(TShortCut shortCut)
{
    const QString name = KeyText(shortCut & 0xFF);
    if (name.isEmpty())
        return QString();
    QString text;
    if (shortCut & scShift)
        text += QStringLiteral("Shift+");
    if (shortCut & scCtrl)
        text += QStringLiteral("Ctrl+");
    if (shortCut & scAlt)
        text += QStringLiteral("Alt+");
    return text + name;
}

TShortCut TextToShortCut(const QString& text)
{
    QString rest = text.trimmed();
    TShortCut modifiers = 0;
    // Passes repeat until none strips a prefix, so prefixes may come in any order and case:
    // "ctrl+shift+s" gives Ctrl, Shift and 'S'.
    for (bool found = true; found;) {
        found = false;
        for (const auto& [prefix, bit] : {std::pair{QStringLiteral("Shift+"), scShift},
                                          std::pair{QStringLiteral("Ctrl+"), scCtrl},
                                          std::pair{QStringLiteral("Alt+"), scAlt}}) {
            // "Ctrl++" names the plus key: a prefix must leave a key behind.
            if (rest.size() > prefix.size() && rest.startsWith(prefix, Qt::CaseInsensitive)) {
                modifiers |= bit;
                rest = rest.mid(prefix.size());
                found = true;
            }
        }
    }
    const uint16_t key = TextKey(rest);
    return key ? TShortCut(key | modifiers) : scNone;
}

// A single "&" is dropped, a trailing one included, while "&&" becomes one "&".
QString StripHotkey(const QString& caption)
{
    QString result;
    result.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            if (i + 1 < caption.size() && caption[i + 1] == u'&') {
                result += u'&';
                ++i;
            }
            continue;
        }
        result += caption[i];
    }
    return result;
}

// An "&&" pair is skipped as a literal, so "Save &&&As" gives 'A'; a trailing "&" gives the null
// character.
QChar GetHotkey(const QString& caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&')
            continue;
        if (caption[i + 1] == u'&') {
            ++i;
            continue;
        }
        return caption[i + 1].toUpper();
    }
    return QChar();
}

} // namespace velmora
