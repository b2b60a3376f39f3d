#pragma once
// Character-level helpers that the number readers of the runtime share: the
// integer and float conversions, the variant conversions and the object text
// parser.

#include <QChar>
#include <QStringView>

namespace velmora {

// The value of an ASCII hexadecimal digit (either case), -1 for any other character.
inline int HexDigitValue(QChar c) noexcept
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The text without the blanks (every code up to the space) at either end.
inline QStringView TrimBlanks(QStringView text) noexcept
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] <= u' ')
        ++begin;
    while (end > begin && text[end - 1] <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

} // namespace velmora
