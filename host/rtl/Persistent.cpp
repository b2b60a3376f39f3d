/*
 * Provides the default assignment and naming of persistent objects. Assign hands the work to the
 * source's AssignTo, whose default calls back into the destination's error. A class therefore
 * supports assignment by overriding either Assign or AssignTo. A null source raises the error at
 * once.
 */
#include "host/rtl/Persistent.h"

#include "host/rtl/Exceptions.h"

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TPersistent)

void TPersistent::Assign(TPersistent* source)
{
    if (source) {
        source->AssignTo(this);
        return;
    }
    AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* dest)
{
    dest->AssignError(this);
}

void TPersistent::AssignError(const TPersistent* source)
{
    // The message names the source class, or nil when there is none, and then the destination
    // class.
    QString sourceName = source ? source->ClassName() : QStringLiteral("nil");
    Raise<EConvertError>(QStringLiteral("Cannot assign a %1 to a %2"), sourceName, ClassName());
}

QString TPersistent::GetNamePath() const
{
    QString result = ClassName();
    if (TPersistent* owner = GetOwner()) {
        QString ownerPath = owner->GetNamePath();
        if (!ownerPath.isEmpty())
            result = ownerPath + u'.' + result;
    }
    return result;
}

void TPersistent::DefineProperties(TFiler*) {}

} // namespace velmora
