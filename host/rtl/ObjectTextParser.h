#pragma once
// Reads the text form of a component stream into the intermediate tree.
// The text is untrusted: every fault raises EParserError whose message names
// the problem and the line ("'end' expected on line 12"); nesting deeper than
// kMaxStreamNesting is refused the same way.

#include "host/rtl/ObjectTextTree.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace velmora {

// Bytes are decoded by the text-file rules (byte-order mark, else UTF-8 when
// valid, else Windows-1252). Exactly one object; only blanks may follow it.
TStreamObject ParseObjectText(const QByteArray& bytes);
TStreamObject ParseObjectText(const QString& text);

// One or more objects one after the other, as the clipboard holds them.
std::vector<TStreamObject> ParseObjectTexts(const QString& text);

} // namespace velmora
