#pragma once
// Writes the intermediate tree in the text form of a component stream: CR LF
// line ends, two spaces of indentation per level, strings quoted with #nn
// codes for apostrophes, controls and non-ASCII characters and wrapped every
// 64 characters, binary data in lines of 32 bytes. The text is ASCII unless a
// name or identifier holds a non-ASCII character; then it is UTF-8 and starts
// with the UTF-8 byte-order mark.

#include "host/rtl/ObjectTextTree.h"

#include <QByteArray>
#include <QString>

namespace velmora {

QByteArray WriteObjectText(const TStreamObject& root);
// The same text as a string (without byte-order mark).
QString ObjectTextString(const TStreamObject& root);

// Number texts as the text form writes them: floats in fixed notation with 18
// decimals and 16 significant digits; single, currency and date values in
// general notation with up to 15 significant digits (without the suffix).
QString FormatStreamExtended(long double value);
QString FormatStreamGeneral(double value);
QString FormatStreamCurrency(int64_t scaled);

} // namespace velmora
