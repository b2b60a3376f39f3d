/*
 * Backs the header's declarations: enum, set and class registrations, the full signed 32-bit
 * colour type, and a registration of both component classes and two colour names.
 */
#include "fuzz/FuzzComponents.h"

#include <climits>

namespace velmora::fuzz {

VELMORA_IMPLEMENT_ENUM(TFuzzAlign, "faNone", "faLeft", "faClient")
VELMORA_IMPLEMENT_ENUM(TFuzzOption, "foBold", "foItalic", "foUnderline")
VELMORA_IMPLEMENT_SET(TFuzzOptions, TFuzzOption)

VELMORA_IMPLEMENT_CLASS(TFuzzItem)
VELMORA_IMPLEMENT_CLASS(TFuzzControl)
VELMORA_IMPLEMENT_CLASS(TFuzzForm)

const TOrdinalTypeInfo* TypeInfoFuzzColor()
{
    static const TOrdinalTypeInfo info(tkInteger, QStringLiteral("TFuzzColor"), otSLong, INT32_MIN, INT32_MAX);
    return &info;
}

void RegisterFuzzComponents()
{
    // A function-local static is initialized once, even across threads, so repeated calls register
    // nothing twice.
    static const bool registered = [] {
        RegisterClasses({TFuzzControl::StaticClass(), TFuzzForm::StaticClass()});
        RegisterIntegerConsts(TypeInfoFuzzColor(), {{0xF0F0F0, "clFuzzFace"}, {0xFF, "clFuzzRed"}});
        return true;
    }();
    (void)registered;
}

} // namespace velmora::fuzz
