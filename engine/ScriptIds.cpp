/*
 * Hands out identifiers from a counter that only grows, so an erased identifier is never given
 * again, and maps each identifier to its script in one function-local static registry made on
 * first use.
 */
#include "engine/ScriptIds.h"

#include <unordered_map>

namespace velmora::ScriptIds {

namespace {

struct Registry {
    int64_t last = 0;
    std::unordered_map<int64_t, TluScript*> scripts;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

} // namespace

int64_t Register(TluScript* script)
{
    Registry& registry = TheRegistry();
    // Pre-increment makes the first identifier 1, so 0 never names a script.
    const int64_t id = ++registry.last;
    registry.scripts.emplace(id, script);
    return id;
}

void Unregister(int64_t id) noexcept
{
    TheRegistry().scripts.erase(id);
}

TluScript* Find(int64_t id) noexcept
{
    const auto& scripts = TheRegistry().scripts;
    auto it = scripts.find(id);
    return it == scripts.end() ? nullptr : it->second;
}

} // namespace velmora::ScriptIds
