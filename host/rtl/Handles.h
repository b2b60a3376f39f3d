#pragma once
// Script handles: the 32-bit Integer values by which objects and class
// references travel through scripts (a 64-bit address does not fit).
//
//   object handles  1 .. 0x3FFFFFFF   slot index in bits 0-19, generation in bits 20-29
//   class handles   0x40000001 ..     0x40000000 + the class's registration number
//   0               nil
//   negative        not issued here (the class registry's own entries)
//
// An object gets its handle on first use and keeps it until it dies; its
// destructor frees the slot. A freed slot is reused with the next
// generation; after the last generation a slot is retired for good, so a
// stale handle never resolves to another object.

#include "host/rtl/Object.h"

#include <cstdint>

namespace velmora {

constexpr int32_t kObjectHandleMax = 0x3FFFFFFF;
constexpr int32_t kClassHandleBase = 0x40000000;

// The object's handle, issued on first use; 0 for nullptr and for an object
// whose destruction has begun. Raises
// EOutOfMemory when every handle slot has been used up.
int32_t ObjectToHandle(const TObject* object);
// The live object of the handle; nullptr for 0, a stale handle, a class
// handle or any value this table never issued.
TObject* HandleToObject(int32_t handle) noexcept;
// As HandleToObject, and nullptr unless the object is of class T.
template <class T>
T* HandleToObjectAs(int32_t handle) noexcept
{
    TObject* object = HandleToObject(handle);
    return object && object->InheritsFrom(T::StaticClass()) ? static_cast<T*>(object) : nullptr;
}

// The class reference's handle (issued on first use); 0 for nullptr.
int32_t ClassToHandle(TClass cls);
// The class of a class handle; nullptr for anything else.
TClass HandleToClass(int32_t handle) noexcept;

constexpr bool IsObjectHandle(int32_t value) noexcept { return value > 0 && value <= kObjectHandleMax; }
constexpr bool IsClassHandle(int32_t value) noexcept { return value > kClassHandleBase; }

// Number of objects that currently hold a handle (diagnostics and tests).
int LiveObjectHandleCount() noexcept;

} // namespace velmora
