// libFuzzer target for the grammar parser with the Basic grammar (see
// LanguageParseFuzz.h).
#include "fuzz/LanguageParseFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return velmora::fuzz::ParseOneInput(velmora::BasicLanguage(), data, size);
}
