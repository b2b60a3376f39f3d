/*
 * Refuses host calls while no class registry is attached. The link steps do nothing, so
 * instructions stay unbound, and class names resolve to 0. Each run-time call, class registration
 * or class test throws an Exception naming the member or class.
 */
#include "engine/HostBridge.h"

#include "engine/CompiledCode.h"
#include "engine/SimplifiedCode.h"
#include "host/rtl/Exceptions.h"

namespace velmora {

namespace {

[[noreturn]] void RaiseNoRegistry(const QString& what)
{
    // For a member named Show, the text ends "(member 'Show')".
    throw Exception(QStringLiteral("Host calls are not available: no class registry is attached (%1)").arg(what));
}

} // namespace

TluHostBridge::~TluHostBridge() = default;

void TluHostBridge::LinkHostCall(TluVirtualMachine&, TSimplifiedCode&) {}

void TluHostBridge::LinkClassReference(TluVirtualMachine&, TSimplifiedCode&) {}

void TluHostBridge::CallProc(TluVirtualMachine&, TSimplifiedCode& instruction)
{
    RaiseNoRegistry(QStringLiteral("member '%1'").arg(instruction.Text));
}

void TluHostBridge::CallClassProc(TluVirtualMachine&, TSimplifiedCode& instruction)
{
    RaiseNoRegistry(QStringLiteral("class member '%1'").arg(instruction.Text));
}

int32_t TluHostBridge::ResolveClassName(TluVirtualMachine&, const QString&)
{
    return 0;
}

void TluHostBridge::RegisterClassRef(const TluClassRef& ref)
{
    RaiseNoRegistry(QStringLiteral("class '%1'").arg(ref.ClassName));
}

bool TluHostBridge::InheritsFrom(TluVirtualMachine&, int32_t, int32_t)
{
    // RaiseNoRegistry is noreturn, so this bool function needs no return statement.
    RaiseNoRegistry(QStringLiteral("class test"));
}

TluHostBridge& NoHostBridge()
{
    // A function-local static, built on the first call and shared by every later caller.
    static TluHostBridge bridge;
    return bridge;
}

} // namespace velmora
