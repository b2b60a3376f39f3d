#pragma once
// The instruction list of a script: records linked through Next and stored in
// fixed chunks, so a record never moves once appended (jump targets and label
// fixups hold its address) and index lookup is constant time.

#include "engine/SimplifiedCode.h"

#include <memory>
#include <vector>

namespace velmora {

class TCodeList {
public:
    TCodeList() = default;
    TCodeList(const TCodeList&) = delete;
    TCodeList& operator=(const TCodeList&) = delete;

    // Appends a zero-filled record with the given opcode and links it after the last one.
    TSimplifiedCode& Append(uint8_t inst);
    void Clear();

    int Count() const noexcept { return m_count; }
    bool IsEmpty() const noexcept { return m_count == 0; }
    TSimplifiedCode* First() const noexcept { return m_count ? At(0) : nullptr; }
    TSimplifiedCode* Last() const noexcept { return m_last; }
    // The record at an index, or null outside 0 .. Count-1.
    TSimplifiedCode* At(int index) const noexcept
    {
        if (index < 0 || index >= m_count)
            return nullptr;
        return &m_chunks[size_t(index) >> ChunkBits][size_t(index) & ChunkMask];
    }

private:
    static constexpr int ChunkBits = 8;
    static constexpr size_t ChunkMask = (size_t(1) << ChunkBits) - 1;
    std::vector<std::unique_ptr<TSimplifiedCode[]>> m_chunks;
    int m_count = 0;
    TSimplifiedCode* m_last = nullptr; // the record appended last
    TSimplifiedCode* m_free = nullptr; // the next unused record of the last chunk
    TSimplifiedCode* m_chunkEnd = nullptr;
};

} // namespace velmora
