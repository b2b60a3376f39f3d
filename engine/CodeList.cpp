#include "engine/CodeList.h"

namespace velmora {

TSimplifiedCode& TCodeList::Append(uint8_t inst)
{
    if (m_free == m_chunkEnd) {
        m_chunks.push_back(std::make_unique<TSimplifiedCode[]>(ChunkMask + 1));
        m_free = m_chunks.back().get();
        m_chunkEnd = m_free + (ChunkMask + 1);
    }
    // Chunks are made of zero-filled records and records are never reused
    // (Clear drops the chunks), so the record needs no reset here.
    TSimplifiedCode& record = *m_free++;
    record.Inst = inst;
    record.Index = m_count;
    if (m_last)
        m_last->Next = &record;
    m_last = &record;
    ++m_count;
    return record;
}

void TCodeList::Clear()
{
    m_chunks.clear();
    m_count = 0;
    m_last = nullptr;
    m_free = nullptr;
    m_chunkEnd = nullptr;
}

} // namespace velmora
