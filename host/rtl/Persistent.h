#pragma once
// TPersistent: objects that can be assigned to each other and streamed.

#include "host/rtl/Object.h"

namespace velmora {

class TFiler;

class TPersistent : public TObject {
    VELMORA_CLASS(TPersistent, TObject)

    TPersistent() = default;

    // Copies Source into this object. The default asks Source to AssignTo
    // this object and raises EConvertError "Cannot assign a %s to a %s"
    // when neither side knows how.
    virtual void Assign(TPersistent* source);
    // The name used to identify the object in the designer and in messages:
    // the class name, prefixed by the owner's name path when it has one.
    virtual QString GetNamePath() const;
    // Streaming hook for data that is not a published property (the filer
    // is the streaming code's; see the component writer and reader).
    virtual void DefineProperties(TFiler* filer);

protected:
    // Copies this object into Dest; the default raises the assign error.
    virtual void AssignTo(TPersistent* dest);
    // The object that owns this one for GetNamePath (nullptr by default).
    virtual TPersistent* GetOwner() const { return nullptr; }
    [[noreturn]] void AssignError(const TPersistent* source);
};

} // namespace velmora
