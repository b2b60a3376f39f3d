#pragma once
// The raising form and the fallback form of the StrToX conversions (integers,
// floats, dates and times), written once over the parser that each family
// has: a function that reads the whole text into a value and says whether
// the text was valid. Any trailing arguments (the format settings) are passed
// on to the parser.

#include "host/rtl/Exceptions.h"

#include <QString>

namespace velmora {

// The parsed value, or EConvertError with `pattern` ("'%1' is not a valid
// ...") filled with the text.
template <typename T, typename... Extra>
T ParsedOrRaise(bool (*parse)(const QString&, T&, const Extra&...), const QString& text, const char* pattern,
                const Extra&... extra)
{
    T value{};
    if (!parse(text, value, extra...))
        Raise<EConvertError>(QString::fromLatin1(pattern), text);
    return value;
}

// The parsed value, or the fallback when the text is not valid.
template <typename T, typename... Extra>
T ParsedOr(bool (*parse)(const QString&, T&, const Extra&...), const QString& text, T fallback, const Extra&... extra)
{
    T value{};
    return parse(text, value, extra...) ? value : fallback;
}

} // namespace velmora
