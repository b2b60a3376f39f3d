#pragma once
// TluClassRegistry: what a scripter holds for scripts to reach the host: the
// class registry, the scripter's default instances with its internal object,
// and each script's own default instances. As the machine's host bridge it
// binds host-call instructions to wrapper routines at link time, runs them,
// and resolves class references.
//
// A scripter owns one registry and hands it out as its host bridge;
// TluRegistryOwner does that for hosts that use the engine without a scripter.

#include "engine/Classes.h"
#include "engine/HostBridge.h"
#include "engine/Objects.h"
#include "engine/ScriptOwner.h"

#include <QString>
#include <vector>

namespace velmora {

class TComponent;
class TluScript;

// Late-bound calls on automation (Dispatch) values; the automation library fills it in.
class TluAutomation {
public:
    enum InvokeKind { ikMethodOrGet, ikPropertyPut };
    virtual ~TluAutomation();
    // Calls the member by name with the arguments in order; the result is
    // returned to the script.
    virtual Variant Invoke(IInterface* object, const QString& name, InvokeKind kind,
                           const std::vector<Variant>& arguments) = 0;
};

class TluClassRegistry : public TluHostBridge {
public:
    TluClassRegistry();
    ~TluClassRegistry() override;
    TluClassRegistry(const TluClassRegistry&) = delete;
    TluClassRegistry& operator=(const TluClassRegistry&) = delete;

    TluClasses& Classes() noexcept { return m_classes; }
    // The scripter's default instances; the first is its internal object.
    TluObjects& Objects() noexcept { return m_objects; }
    TluInternalObject& InternalObject() const noexcept { return *m_objects.InternalObject(); }
    // The class entry of the scripter's internal object (scripter-level members).
    TluClass& InternalClass() noexcept { return m_classes.ClassByType(TluInternalObject::StaticClass()); }
    // The script's own default instances, made with its internal object on first use.
    TluObjects& ScriptObjects(TluScript& script);

    // Registers the component's class under the name and defines, for each
    // named owned component, a property of that name that returns the current
    // object's component of that name.
    TluClass& RegisterComponent(TComponent* component, const QString& name = QString());

    // The compilers' search of the default instances: the script's own (newest
    // first), then the scripter's (newest first). The instance operand of
    // inCallProc is k for scripter instance k and -(k + 2) for script instance k.
    TluMethod* FindInstanceMethod(TluScript* script, const QString& name, int& instanceOperand);
    TluProperty* FindInstanceProperty(TluScript* script, const QString& name, int& instanceOperand);

    // The operand of the default instance of that class nearest the stored
    // operand (the higher position on a tie), among the same instances; the
    // stored operand when none matches.
    int InstanceNear(TluScript& script, int instanceOperand, const QString& className);
    // The object a default-instance operand names at this moment; nullptr when none.
    TObject* DefaultInstance(TluScript& script, int instanceOperand, TluClass** entry = nullptr);

    TluAutomation* Automation = nullptr;

    // --- Host bridge ---
    void LinkHostCall(TluVirtualMachine& machine, TSimplifiedCode& instruction) override;
    void LinkClassReference(TluVirtualMachine& machine, TSimplifiedCode& instruction) override;
    void CallProc(TluVirtualMachine& machine, TSimplifiedCode& instruction) override;
    void CallClassProc(TluVirtualMachine& machine, TSimplifiedCode& instruction) override;
    int32_t ResolveClassName(TluVirtualMachine& machine, const QString& name) override;
    void RegisterClassRef(const TluClassRef& ref) override;
    bool InheritsFrom(TluVirtualMachine& machine, int32_t object, int32_t classReference) override;

private:
    TluClasses m_classes;
    TluObjects m_objects;
};

// A script owner without a scripter that still gives scripts a class registry.
class TluRegistryOwner : public TluDefaultScriptOwner {
public:
    TluHostBridge& HostBridge() override { return Registry; }
    TluClassRegistry Registry;
};

} // namespace velmora
