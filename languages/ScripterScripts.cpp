/*
 * Keeps a scripter's scripts in the order they were added, each in a heap item that owns its
 * script. Add returns a reference that stays valid until that item is deleted, since only the item
 * pointers move within the vector. Lookups by script pointer are linear. Delete takes an item out
 * of the list before destroying it, and Clear deletes items from the end.
 */
#include "languages/ScripterScripts.h"

#include "engine/Script.h"
#include "languages/ScripterLibrary.h"

namespace velmora {

TluScripts::~TluScripts()
{
    Clear();
}

TluScript* TluScripts::Item(int index) const
{
    // Unlike At, an index out of range gives nullptr instead of undefined behaviour.
    return index >= 0 && index < Count() ? m_items[size_t(index)]->Script.get() : nullptr;
}

int TluScripts::IndexOf(const TluScript* script) const
{
    for (int i = 0; i < Count(); ++i) {
        if (m_items[size_t(i)]->Script.get() == script)
            return i;
    }
    return -1;
}

TluScriptItem* TluScripts::ItemOf(const TluScript* script) const
{
    const int index = IndexOf(script);
    return index >= 0 ? m_items[size_t(index)].get() : nullptr;
}

TluScript& TluScripts::Add(std::unique_ptr<TluScript> script)
{
    auto item = std::make_unique<TluScriptItem>();
    item->Script = std::move(script);
    TluScript& result = *item->Script;
    m_items.push_back(std::move(item));
    return result;
}

void TluScripts::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    // Out of the list first: the script's destruction notifies the scripter,
    // which must not find it any more.
    std::unique_ptr<TluScriptItem> item = std::move(m_items[size_t(index)]);
    m_items.erase(m_items.begin() + index);
    item.reset();
}

void TluScripts::Clear()
{
    while (!m_items.empty())
        Delete(Count() - 1);
}

} // namespace velmora
