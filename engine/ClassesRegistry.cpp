/*
 * Implements the registry's default-instance lookups and its class-reference work for the machine.
 * The scripter's default instances live in m_objects, built over m_classes with an internal object
 * first; each script's own instances are made on first use by ScriptObjects and kept on the
 * script. FindInstanceMethod and FindInstanceProperty encode where a member was found in an
 * instance operand, which DefaultInstance later decodes: k for scripter instance k, -(k + 2) for
 * script instance k, and -1 for not found. Class references are resolved by position and name, and
 * turned into ClassReference values; loaded code that names a missing class or member throws.
 */
#include "engine/ClassesRegistry.h"

#include "engine/EngineErrors.h"
#include "engine/MachineInterface.h"
#include "engine/Script.h"
#include "host/rtl/Component.h"
#include "host/rtl/Handles.h"

namespace velmora {

namespace {

// Getter of the properties made by RegisterComponent: the current object's
// owned component named like the property (Byte 0 when the object is no component).
void OwnedComponentGetter(void*, TluVirtualMachine& machine)
{
    TObject* object = CurrentObject(machine);
    auto* owner = object && object->Is<TComponent>() ? static_cast<TComponent*>(object) : nullptr;
    // Only a TComponent can be searched, so any other object, or no object at all, returns Byte 0
    // instead of a handle.
    if (!owner) {
        ReturnOutputArg(machine, Variant::FromByte(0));
        return;
    }
    // The property's own name is the component name that is looked up, so this one getter serves
    // every property that RegisterComponent defines.
    ReturnOutputArg(machine, Variant(ObjectToHandle(owner->FindComponent(CurrentPropertyName(machine)))));
}

} // namespace

TluAutomation::~TluAutomation() = default;

// m_objects is built over m_classes, so m_classes must be constructed first, which its earlier
// declaration ensures. The internal object added here becomes scripter instance 0.
TluClassRegistry::TluClassRegistry() : m_objects(m_classes)
{
    m_objects.AddInternalObject(std::make_unique<TluInternalObject>());
}

TluClassRegistry::~TluClassRegistry() = default;

TluObjects& TluClassRegistry::ScriptObjects(TluScript& script)
{
    // The script's instances are reused when it already has them; otherwise they are built over
    // the same class list, with their own internal object first, and the script takes ownership of
    // them.
    if (TluObjects* objects = script.DefaultInstances())
        return *objects;
    auto objects = std::make_unique<TluObjects>(m_classes);
    objects->AddInternalObject(std::make_unique<TluInternalObject>());
    // The reference is taken before the unique_ptr is moved into the script; moving the pointer
    // does not move the object, so the reference stays valid.
    TluObjects& result = *objects;
    script.SetDefaultInstances(std::move(objects));
    return result;
}

TluClass& TluClassRegistry::RegisterComponent(TComponent* component, const QString& name)
{
    if (!component)
        throw EluDefinitionError(QStringLiteral("Invalid component to register"));
    TluClass& entry = m_classes.DefineClass(component->ClassType(), name);
    // Components without a name get no property, because the getter finds a component by the
    // property's name.
    for (TComponent* owned : component->ComponentList()) {
        if (owned->Name().isEmpty())
            continue;
        entry.DefineProp(owned->Name(), tkClass, TluHostLink(&OwnedComponentGetter), TluHostLink(), owned->ClassType());
    }
    return entry;
}

TluMethod* TluClassRegistry::FindInstanceMethod(TluScript* script, const QString& name, int& instanceOperand)
{
    TluMethod* method = nullptr;
    if (script) {
        // The script's own instances are searched first, so a script member hides a scripter
        // member of the same name.
        const int index = ScriptObjects(*script).FindMethod(name, method);
        if (index >= 0) {
            // Script instance 0 gives -2 and instance 3 gives -5, which leaves -1 free to mean not
            // found.
            instanceOperand = -(index + 2);
            return method;
        }
    }
    // This falls back to the scripter's instances. On a miss the operand becomes -1 and the
    // pointer is returned as FindMethod left it.
    const int index = m_objects.FindMethod(name, method);
    instanceOperand = index >= 0 ? index : -1;
    return method;
}

TluProperty* TluClassRegistry::FindInstanceProperty(TluScript* script, const QString& name, int& instanceOperand)
{
    // This uses the same search order and operand encoding as FindInstanceMethod, but for
    // properties.
    TluProperty* property = nullptr;
    if (script) {
        const int index = ScriptObjects(*script).FindProperty(name, property);
        if (index >= 0) {
            instanceOperand = -(index + 2);
            return property;
        }
    }
    const int index = m_objects.FindProperty(name, property);
    instanceOperand = index >= 0 ? index : -1;
    return property;
}

TObject* TluClassRegistry::DefaultInstance(TluScript& script, int instanceOperand, TluClass** entry)
{
    const TluObject* object = nullptr;
    // Operands of 0 and up name scripter instances, and operands of -2 and below name script
    // instance -(operand + 2), so -5 names instance 3. An operand of -1 leaves object null.
    if (instanceOperand >= 0)
        object = m_objects.Item(instanceOperand);
    else if (instanceOperand <= -2)
        object = ScriptObjects(script).Item(-(instanceOperand + 2));
    // entry is optional; when it is given, it receives the instance's class entry, or null when no
    // instance was found.
    if (entry)
        *entry = object ? object->Class : nullptr;
    return object ? object->Instance.Get() : nullptr;
}

// --- Class references ---

void TluClassRegistry::LinkClassReference(TluVirtualMachine&, TSimplifiedCode& instruction)
{
    // An instruction without text addresses its class by position alone; with a name, ResolveClass
    // is given both the index and the name.
    const TluClass* entry = instruction.Text.isEmpty() ? m_classes.Item(instruction.IntArg)
                                                       : m_classes.ResolveClass(instruction.IntArg, instruction.Text);
    // An entry that cannot be found is left to the name lookup at run time.
    if (!entry || !entry->ClassRef)
        return;
    // The reference is stored in the instruction itself and ClassLinked is set. Entries without a
    // ClassRef leave ClassLinked as it was.
    instruction.ClassValue = m_classes.ClassReference(*entry);
    instruction.ClassLinked = true;
}

int32_t TluClassRegistry::ResolveClassName(TluVirtualMachine&, const QString& name)
{
    const TluClass* entry = m_classes.FindClass(name);
    // An unknown class name gives the reference 0.
    return entry ? m_classes.ClassReference(*entry) : 0;
}

void TluClassRegistry::RegisterClassRef(const TluClassRef& ref)
{
    // Each failure below throws with this prefix, followed by the name of the missing class or
    // member.
    const QString loaded = QStringLiteral("Error in loaded compiled code: ");
    TluClass* entry = m_classes.ResolveClass(ref.ClassIndex, ref.ClassName);
    if (!entry)
        throw EluRuntimeError(loaded + QStringLiteral("Class \"%1\" not registered").arg(ref.ClassName));
    TClass typed = nullptr;
    // A method contributes its result class and a property its property class; either may be null,
    // and then nothing is registered.
    if (ref.IsMethod) {
        const TluMethod* method = TluClasses::ResolveMethod(*entry, ref.MemberIndex, ref.MemberName);
        if (!method)
            throw EluRuntimeError(loaded + QStringLiteral("Method \"%1.%2\" not registered").arg(entry->Name, ref.MemberName));
        typed = method->ResultClass;
    } else {
        const TluProperty* property = TluClasses::ResolveProperty(*entry, ref.MemberIndex, ref.MemberName);
        if (!property)
            throw EluRuntimeError(loaded + QStringLiteral("Property \"%1.%2\" not registered").arg(entry->Name, ref.MemberName));
        typed = property->PropertyClass;
    }
    // ClassByType is called for the entry it registers for that class; the entry it returns is not
    // kept.
    if (typed)
        m_classes.ClassByType(typed);
}

bool TluClassRegistry::InheritsFrom(TluVirtualMachine&, int32_t object, int32_t classReference)
{
    const TObject* instance = HandleToObject(object);
    const TClass cls = m_classes.ClassOfReference(classReference);
    // The result is false when the handle names no object or the reference names no class, and
    // InheritsFrom is not asked in that case.
    return instance && cls && instance->InheritsFrom(cls);
}

} // namespace velmora
