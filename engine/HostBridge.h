#pragma once
// TluHostBridge: how the machine reaches host classes and objects. The class
// registry implements it (binding host-call instructions to wrapper routines
// at link time, running them, resolving class references); until one is
// attached, the default bridge refuses every host call with a clear runtime error.

#include <QString>
#include <cstdint>

namespace velmora {

class TluVirtualMachine;
struct TSimplifiedCode;
struct TluClassRef;

class TluHostBridge {
public:
    virtual ~TluHostBridge();

    // Link step of inCallProc / inCallClassProc: bind the default instance or
    // class and the member's wrapper (into ObjectHandle and HostLink).
    virtual void LinkHostCall(TluVirtualMachine& machine, TSimplifiedCode& instruction);
    // Link step of inPushClass / inCastClass whose IntArg is a class index:
    // set ClassValue and ClassLinked. Left unlinked, the class is resolved by name at run time.
    virtual void LinkClassReference(TluVirtualMachine& machine, TSimplifiedCode& instruction);

    // Run time of inCallProc and inCallClassProc.
    virtual void CallProc(TluVirtualMachine& machine, TSimplifiedCode& instruction);
    virtual void CallClassProc(TluVirtualMachine& machine, TSimplifiedCode& instruction);

    // The class reference value of a registered class name; 0 when unknown.
    virtual int32_t ResolveClassName(TluVirtualMachine& machine, const QString& name);
    // Loading compiled code: finds the member of an implicit class reference
    // (by position and name) and registers the class its result or property
    // is typed with. Raises an error naming what is missing.
    virtual void RegisterClassRef(const TluClassRef& ref);
    // Whether the object (a handle, never 0 here) exists and its class inherits
    // from the class reference value.
    virtual bool InheritsFrom(TluVirtualMachine& machine, int32_t object, int32_t classReference);
};

// The bridge used while no class registry is attached.
TluHostBridge& NoHostBridge();

} // namespace velmora
