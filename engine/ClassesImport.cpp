// Import of published properties into the class registry and the generic
// accessors bound to them (data object: the property entry).
#include "engine/Classes.h"

#include "engine/MachineInterface.h"
#include "host/rtl/Handles.h"
#include "host/rtl/RttiProperty.h"
#include "host/rtl/RttiVariant.h"

namespace velmora {

namespace {

void PublishedGet(void* data, TluVirtualMachine& machine)
{
    // The data object is the property entry bound by ImportProperty, which set its PropInfo.
    const TluProperty& property = *static_cast<const TluProperty*>(data);
    const TPropInfo& info = *property.PropInfo;
    // The target object is taken from the machine as an instance of the class that owns the
    // property.
    TObject* object = CurrentObjectAs(machine, info.OwnerClass());
    switch (property.DataType) {
    case tkFloat:
        ReturnOutputArg(machine, Variant(info.GetFloat(object)));
        break;
    case tkString:
    case tkLString:
    case tkUString:
        ReturnOutputArg(machine, Variant(info.GetString(object)));
        break;
    case tkWString:
        // Wide strings are returned through FromOleStr rather than as a plain text Variant.
        ReturnOutputArg(machine, Variant::FromOleStr(info.GetString(object)));
        break;
    case tkVariant:
        ReturnOutputArg(machine, info.GetVariant(object));
        break;
    case tkMethod: {
        TluEventSupport* events = property.Owner->EventSupport;
        // Events go through the registry's EventSupport; without one, they read as Null.
        ReturnOutputArg(machine, events ? events->GetEventValue(object, property) : Variant::Null());
        break;
    }
    case tkInteger:
    case tkChar:
    case tkEnumeration:
    case tkSet:
    case tkWChar:
        // The ordinal keeps its low 32 bits, read as a signed value: an ordinal of 0xFFFFFFFF
        // gives -1.
        ReturnOutputArg(machine, Variant(int32_t(uint32_t(uint64_t(info.GetOrdinal(object))))));
        break;
    case tkClass:
        ReturnOutputArg(machine, Variant(ObjectToHandle(info.GetObject(object))));
        break;
    default:
        // Any kind without a case here reads as Null rather than failing.
        ReturnOutputArg(machine, Variant::Null());
        break;
    }
}

void PublishedSet(void* data, TluVirtualMachine& machine)
{
    const TluProperty& property = *static_cast<const TluProperty*>(data);
    const TPropInfo& info = *property.PropInfo;
    TObject* object = CurrentObjectAs(machine, info.OwnerClass());
    switch (property.DataType) {
    case tkInteger:
        info.SetOrdinal(object, GetInputArgAsInteger(machine, 0));
        break;
    // Scripts hold characters as one-character texts: the character rules
    // read them (a number still gives its code).
    case tkChar:
        info.SetOrdinal(object, GetInputArgAsChar(machine, 0));
        break;
    case tkWChar:
        info.SetOrdinal(object, GetInputArgAsWideChar(machine, 0));
        break;
    case tkClass:
        info.SetObject(object, GetInputArgAsObject(machine, 0, property.PropertyClass));
        break;
    case tkEnumeration:
        // Enumerations and sets are converted from the script value using the property's type
        // information.
        info.SetOrdinal(object, VariantToEnumOrdinal(GetInputArg(machine, 0), info.PropType()));
        break;
    case tkSet:
        info.SetOrdinal(object, VariantToSet(GetInputArg(machine, 0), info.PropType()));
        break;
    case tkFloat:
        info.SetFloat(object, GetInputArgAsFloat(machine, 0));
        break;
    case tkString:
    case tkLString:
    case tkUString:
        info.SetString(object, GetInputArgAsString(machine, 0));
        break;
    case tkWString:
        info.SetString(object, GetInputArgAsWideString(machine, 0));
        break;
    case tkVariant:
        info.SetVariant(object, GetInputArg(machine, 0));
        break;
    case tkMethod: {
        TluEventSupport* events = property.Owner->EventSupport;
        // Assigning an event needs EventSupport; the error names the property.
        if (!events)
            HostCallError(machine, QStringLiteral("Event '%1' cannot be assigned: no event support is attached")
                                       .arg(property.Name));
        events->SetEventValue(object, property, machine);
        break;
    }
    default:
        // Any kind without a case raises a host call error that names the property.
        HostCallError(machine, QStringLiteral("Property '%1' cannot be written from a script").arg(property.Name));
    }
}

} // namespace

void TluClasses::ImportPublished(TluClass& entry)
{
    for (const TPropInfo* info : entry.ClassRef->PropList()) {
        const TTypeKind kind = info->Kind();
        // A kind is imported only when its bit is set in ImportKinds; arrays are skipped even when
        // their bit is set.
        if (!(TypeKindBit(kind) & ImportKinds) || kind == tkArray)
            continue;
        ImportProperty(entry, *info);
    }
}

TluProperty& TluClasses::ImportProperty(TluClass& entry, const TPropInfo& info)
{
    // A new entry is always added. An existing property of the same name keeps its position, while
    // name lookups, where the last entry wins, find the new one.
    TluProperty& property = entry.Properties.Add(this, info.Name());
    property.DataType = info.Kind();
    property.PropInfo = &info;
    // A property that is only readable or only writable gets just the matching link; the other
    // link stays empty.
    if (info.IsReadable())
        property.Getter = TluHostLink(&PublishedGet, &property);
    if (info.IsWritable())
        property.Setter = TluHostLink(&PublishedSet, &property);
    // A class-typed property records its class, which PublishedSet passes along when it reads the
    // object argument.
    if (const TClassTypeInfo* classType = info.PropType()->AsClass()) {
        property.PropertyClass = classType->ClassType();
        property.PropertyClassName = property.PropertyClass ? property.PropertyClass->ClassName() : QString();
    }
    return property;
}

} // namespace velmora
