/*
 * Defines TNotifyEvent's method type info and raises EInvalidCast when a method value's signature
 * does not match its event type.
 */
#include "host/rtl/Method.h"

#include "host/rtl/Exceptions.h"

namespace velmora {

VELMORA_IMPLEMENT_EVENT_TYPE(TNotifyEvent, "Sender: TObject")

void RaiseIncompatibleMethod(const TMethodCode* code)
{
    Raise<EInvalidCast>(QStringLiteral("Incompatible method: %1 has another signature"),
                        QString::fromUtf8(code->name));
}

} // namespace velmora
