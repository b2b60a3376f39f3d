#pragma once
// Helpers for compiled code tests: saving a script to bytes, loading bytes
// into a script, and cutting a stream at the end of its information block.

#include "engine/CodeList.h"
#include "engine/CompiledCode.h"
#include "engine/Script.h"
#include "engine/tests/EngineTestSupport.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/Stream.h"

#include <QByteArray>

namespace velmora::test {

inline QByteArray SavedBytes(TluScript& script)
{
    TMemoryStream stream;
    script.SaveCodeToStream(stream);
    return stream.Bytes();
}

inline void LoadBytes(TluScript& script, const QByteArray& bytes)
{
    TMemoryStream stream;
    stream.WriteBytes(bytes);
    stream.SetPosition(0);
    script.LoadCodeFromStream(stream);
}

// A stream decoded on its own, with its instructions.
struct DecodedStream {
    TCodeList instructions;
    compiled_code::TCompiledCode code;
    explicit DecodedStream(const QByteArray& bytes) : code(DecodeCompiledCode(bytes, instructions)) {}
};

// The stream up to the end of its information block: no instructions.
inline QByteArray HeaderAndInfo(const QByteArray& bytes)
{
    const DecodedStream decoded(bytes);
    return bytes.left(decoded.code.InfoOffset + decoded.code.InfoBlock.size());
}

// The message of the exception the call raises; empty when it raises none.
template <class F>
QString ErrorOf(F f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QString();
}

} // namespace velmora::test
