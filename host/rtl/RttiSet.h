#pragma once
// TSet<E>: a set of up to 32 elements of an enumeration, stored as the bit
// pattern that streaming and scripts exchange (bit k for ordinal k).

#include <cstdint>
#include <initializer_list>

namespace velmora {

template <class E>
class TSet {
public:
    constexpr TSet() noexcept = default;
    constexpr TSet(std::initializer_list<E> elements) noexcept
    {
        for (E e : elements)
            m_bits |= Bit(e);
    }
    static constexpr TSet FromBits(uint32_t bits) noexcept
    {
        TSet s;
        s.m_bits = bits;
        return s;
    }

    constexpr uint32_t Bits() const noexcept { return m_bits; }
    constexpr bool Contains(E e) const noexcept { return (m_bits & Bit(e)) != 0; }
    constexpr bool IsEmpty() const noexcept { return m_bits == 0; }
    constexpr TSet& Include(E e) noexcept { m_bits |= Bit(e); return *this; }
    constexpr TSet& Exclude(E e) noexcept { m_bits &= ~Bit(e); return *this; }

    constexpr TSet operator+(TSet o) const noexcept { return FromBits(m_bits | o.m_bits); }
    constexpr TSet operator-(TSet o) const noexcept { return FromBits(m_bits & ~o.m_bits); }
    constexpr TSet operator*(TSet o) const noexcept { return FromBits(m_bits & o.m_bits); }
    constexpr TSet& operator+=(TSet o) noexcept { m_bits |= o.m_bits; return *this; }
    constexpr TSet& operator-=(TSet o) noexcept { m_bits &= ~o.m_bits; return *this; }
    friend constexpr bool operator==(TSet a, TSet b) noexcept { return a.m_bits == b.m_bits; }

private:
    static constexpr uint32_t Bit(E e) noexcept { return uint32_t(1) << (uint32_t(e) & 31); }
    uint32_t m_bits = 0;
};

} // namespace velmora

// Declares / defines the type info of a set type (alias of TSet<Enum>) so that
// properties of that type find it; the enumeration's type info must exist.
#define VELMORA_DECLARE_SET(SetName, Enum) \
    const ::velmora::TSetTypeInfo* VelmoraTypeInfo(::velmora::TSet<Enum>*);
#define VELMORA_IMPLEMENT_SET(SetName, Enum)                                                    \
    const ::velmora::TSetTypeInfo* VelmoraTypeInfo(::velmora::TSet<Enum>*)                      \
    {                                                                                           \
        static const ::velmora::TSetTypeInfo info(QStringLiteral(#SetName),                     \
            VelmoraTypeInfo(static_cast<Enum*>(nullptr)));                                      \
        return &info;                                                                           \
    }
