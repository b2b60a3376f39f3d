/*
 * Converts between record wrappers and Unknown script values, checking the held interface's type
 * when unwrapping.
 */
#include "engine/RecordWrapper.h"

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TluRecordWrapper)

Variant TluRecordWrapper::ToVariant(TluRecordWrapper* wrapper)
{
    return Variant::FromUnknown(wrapper);
}

TluRecordWrapper* AsRecordWrapper(const Variant& value)
{
    const Variant& v = value.DerefAll();
    if (v.Type() != varUnknown || !v.RawInterface())
        return nullptr;
    // Any other interface type yields nullptr rather than a wrong cast.
    auto* wrapper = dynamic_cast<TluRecordWrapper*>(v.RawInterface());
    return wrapper ? wrapper->RecordWrapper() : nullptr;
}

} // namespace velmora
