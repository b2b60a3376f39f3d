#pragma once
// TluRecordWrapper: how host records reach scripts. A record value travels as
// an Unknown value holding a reference-counted wrapper object; each record
// type has its own wrapper class (a descendant) holding a copy of the record.
// Members registered on the wrapper's class are called with the wrapper as
// the target object.

#include "host/rtl/Object.h"
#include "host/rtl/Variant.h"

namespace velmora {

class TluRecordWrapper : public TObject, public IInterface {
    VELMORA_CLASS(TluRecordWrapper, TObject)

    TluRecordWrapper() = default;

    // The record-wrapper interface: the wrapper object itself.
    TluRecordWrapper* RecordWrapper() noexcept { return this; }

    // An Unknown value holding the wrapper (which takes a reference). A
    // wrapper lives as long as values refer to it.
    static Variant ToVariant(TluRecordWrapper* wrapper);
};

// The wrapper behind an Unknown value; nullptr for any other value or an
// interface that is not a record wrapper.
TluRecordWrapper* AsRecordWrapper(const Variant& value);

} // namespace velmora
