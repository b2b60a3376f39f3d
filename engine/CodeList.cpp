#include "engine/CodeList.h"

namespace velmora {

TSimplifiedCode& TCodeList::Append(uint8_t inst)
{
    const size_t chunk = size_t(m_count) >> ChunkBits;
    if (chunk == m_chunks.size())
        m_chunks.push_back(std::make_unique<TSimplifiedCode[]>(ChunkMask + 1));
    TSimplifiedCode* previous = Last();
    // Chunks are made of zero-filled records and records are never reused
    // (Clear drops the chunks), so the record needs no reset here.
    TSimplifiedCode& record = m_chunks[chunk][size_t(m_count) & ChunkMask];
    record.Inst = inst;
    record.Index = m_count;
    if (previous)
        previous->Next = &record;
    ++m_count;
    return record;
}

void TCodeList::Clear()
{
    m_chunks.clear();
    m_count = 0;
}

} // namespace velmora
