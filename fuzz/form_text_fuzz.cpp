// libFuzzer target for the form-text reader: any bytes either parse into a
// tree or raise EParserError; a tree that parses must survive the binary
// round trip and write the same text again. The tree is then read into live
// components: a stream the component reader refuses leaves the form as it
// was, and a form that was read writes a text that reads back into the
// same form.
#include "fuzz/FuzzComponents.h"
#include "fuzz/FuzzSupport.h"
#include "host/rtl/ComponentReader.h"
#include "host/rtl/ComponentWriter.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/ObjectBinary.h"
#include "host/rtl/ObjectTextParser.h"
#include "host/rtl/ObjectTextWriter.h"
#include "host/rtl/Stream.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

using namespace velmora;
using namespace velmora::fuzz;

namespace {

void ReadIntoComponents(const TStreamObject& tree)
{
    static const QByteArray fresh = [] {
        TFuzzForm form(nullptr);
        return ComponentToText(&form);
    }();
    TFuzzForm form(nullptr);
    const bool read = Attempt([&] {
        TReader reader(&form);
        reader.ReadRootComponent(tree);
    });
    const QByteArray written = ComponentToText(&form);
    if (!read) {
        Check(written == fresh, "a refused stream leaves the form as it was", QString::fromUtf8(written));
        return;
    }
    TFuzzForm again(nullptr);
    try {
        ReadComponentText(written, &again);
    } catch (const Exception& error) {
        Fail("the written form reads back", error.Message() + QStringLiteral("\n") + QString::fromUtf8(written));
    }
    Check(ComponentToText(&again) == written, "the written form reads back the same", QString::fromUtf8(written));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterFuzzComponents();
    return 0;
}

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

    ReadIntoComponents(tree);
    return 0;
}
