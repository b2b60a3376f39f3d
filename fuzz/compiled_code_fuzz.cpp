// libFuzzer target for compiled code files: any bytes are loaded into the
// default script of a scripter set up as for pascal_run_fuzz (see
// FuzzScripter.h). A refused file must be refused with one of our exceptions
// and leave the script cleared. What loads must save to bytes that load into
// a fresh scripter and save to the same bytes again; then it runs under the
// instruction budget and the memory limit.
#include "fuzz/FuzzScripter.h"
#include "host/rtl/Stream.h"

using namespace velmora;

namespace {

QByteArray Saved(TluScripter& scripter)
{
    TMemoryStream stream;
    scripter.SaveCodeToStream(stream);
    return stream.Bytes();
}

bool Load(TluScripter& scripter, const char* data, int64_t size)
{
    TMemoryStream stream;
    stream.WriteBuffer(data, size);
    stream.SetPosition(0);
    return fuzz::Attempt([&] { scripter.LoadCodeFromStream(stream); });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::InitializeScripterFuzzing(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TluScripter scripter(nullptr);
    fuzz::ConfigureFuzzScripter(scripter);
    if (!Load(scripter, reinterpret_cast<const char*>(data), int64_t(size))) {
        TluScript& script = *scripter.DefaultScript();
        fuzz::Check(!script.Compiled() && script.Code().Count() == 0 && script.CodeCache().isEmpty(),
                    "a refused file leaves the script cleared");
        return 0;
    }
    const QByteArray saved = Saved(scripter);
    {
        TluScripter fresh(nullptr);
        fuzz::ConfigureFuzzScripter(fresh);
        if (!Load(fresh, saved.constData(), saved.size()))
            fuzz::Fail("saved code does not load again");
        fuzz::Check(Saved(fresh) == saved, "loaded code saves to the bytes it was loaded from");
    }
    fuzz::Attempt([&] { scripter.Execute(); });
    fuzz::Check(!scripter.Running(), "the run is over");
    return 0;
}
