// libFuzzer target for the form-text reader: any bytes either parse into a
// tree or raise EParserError; a tree that parses must survive the binary
// round trip and write the same text again.
#include "host/rtl/Exceptions.h"
#include "host/rtl/ObjectBinary.h"
#include "host/rtl/ObjectTextParser.h"
#include "host/rtl/ObjectTextWriter.h"
#include "host/rtl/Stream.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    TStreamObject tree;
    try {
        tree = ParseObjectText(input);
    } catch (const EParserError&) {
        return 0;
    }
    const QByteArray text = WriteObjectText(tree);

    TMemoryStream binary;
    WriteObjectBinary(tree, binary);
    binary.SetPosition(0);
    const TStreamObject back = ReadObjectBinary(binary);
    if (!(back == tree))
        std::abort();
    // What the writer wrote reads back to the same text.
    if (WriteObjectText(ParseObjectText(text)) != text)
        std::abort();

    // The binary reader must also refuse damaged bytes cleanly.
    TMemoryStream damaged;
    damaged.WriteBytes(binary.Bytes().left(binary.Bytes().size() / 2));
    damaged.SetPosition(0);
    try {
        ReadObjectBinary(damaged);
    } catch (const EReadError&) {
    }
    return 0;
}
