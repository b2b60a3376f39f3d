/*
 * Maps objects and classes to 32-bit script handles through two process-wide tables. An object
 * handle packs a slot index and that slot's generation. ObjectToHandle fills a free or new slot,
 * ReleaseObjectHandle empties it and moves it to the next generation, and HandleToObject resolves
 * a handle only while both parts still match. Class handles are positions in an append-only list
 * and are never released.
 */
#include "host/rtl/Handles.h"

#include "host/rtl/Exceptions.h"

#include <vector>

namespace velmora {

namespace {

constexpr uint32_t kIndexBits = 20;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
// With 20 index bits this generation keeps every handle within kObjectHandleMax: 1023 << 20 |
// 0xFFFFF is 0x3FFFFFFF.
constexpr uint32_t kMaxGeneration = (uint32_t(kObjectHandleMax) >> kIndexBits); // 1023

struct Slot {
    TObject* object = nullptr;
    uint32_t generation = 0;
};

struct ObjectTable {
    // Slot 0 is never used so that a handle is never 0.
    std::vector<Slot> entries{Slot{}};
    std::vector<uint32_t> freeSlots;
    int live = 0;
};

ObjectTable& Objects()
{
    static ObjectTable table;
    return table;
}

std::vector<TClass>& Classes()
{
    // Entry 0 is a null placeholder, so the first class registered gets kClassHandleBase + 1,
    // which IsClassHandle accepts.
    static std::vector<TClass> classes{nullptr};
    return classes;
}

} // namespace

namespace detail {

void ReleaseObjectHandle(uint32_t handle) noexcept
{
    ObjectTable& table = Objects();
    uint32_t index = handle & kIndexMask;
    if (index == 0 || index >= table.entries.size())
        return;
    Slot& slot = table.entries[index];
    slot.object = nullptr;
    --table.live;
    // A slot whose generations are used up is retired, never reused.
    if (slot.generation < kMaxGeneration) {
        ++slot.generation;
        table.freeSlots.push_back(index);
    }
}

} // namespace detail

int32_t ObjectToHandle(const TObject* object)
{
    if (!object)
        return 0;
    if (object->m_handle)
        return int32_t(object->m_handle);
    if (object->m_released)
        return 0; // being destroyed: scripts must not get hold of it
    ObjectTable& table = Objects();
    uint32_t index;
    // Freed slots are reused last-freed first. The bumped generation makes the new handle differ
    // from the old one; for example, slot 5 in generation 2 gives 0x200005.
    if (!table.freeSlots.empty()) {
        index = table.freeSlots.back();
        table.freeSlots.pop_back();
    } else {
        // The table stops growing once indices 1 to 0xFFFFF are all taken and no slot is free.
        if (table.entries.size() > kIndexMask)
            throw EOutOfMemory(QStringLiteral("Out of object handles"));
        index = uint32_t(table.entries.size());
        table.entries.push_back(Slot{});
    }
    Slot& slot = table.entries[index];
    slot.object = const_cast<TObject*>(object);
    ++table.live;
    object->m_handle = (slot.generation << kIndexBits) | index;
    return int32_t(object->m_handle);
}

TObject* HandleToObject(int32_t handle) noexcept
{
    if (!IsObjectHandle(handle))
        return nullptr;
    const ObjectTable& table = Objects();
    uint32_t index = uint32_t(handle) & kIndexMask;
    if (index >= table.entries.size())
        return nullptr;
    const Slot& slot = table.entries[index];
    // A freed or retired slot holds nullptr, so a handle whose generation still matches such a
    // slot resolves to nullptr.
    if (slot.generation != (uint32_t(handle) >> kIndexBits))
        return nullptr;
    return slot.object;
}

int32_t ClassToHandle(TClass cls)
{
    if (!cls)
        return 0;
    if (cls->m_handle)
        return cls->m_handle;
    auto& classes = Classes();
    // Class handles are never taken back, so the count only grows until base plus count would pass
    // INT32_MAX.
    if (classes.size() >= uint32_t(INT32_MAX - kClassHandleBase))
        throw EOutOfMemory(QStringLiteral("Out of class handles"));
    cls->m_handle = kClassHandleBase + int32_t(classes.size());
    classes.push_back(cls);
    return cls->m_handle;
}

TClass HandleToClass(int32_t handle) noexcept
{
    if (!IsClassHandle(handle))
        return nullptr;
    const auto& classes = Classes();
    size_t index = size_t(handle - kClassHandleBase);
    return index < classes.size() ? classes[index] : nullptr;
}

int LiveObjectHandleCount() noexcept
{
    return Objects().live;
}

} // namespace velmora
