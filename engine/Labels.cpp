#include "engine/Labels.h"

namespace velmora {

TLabelSpec* TLabelList::Find(const QString& name) const
{
    return m_byName.value(name.toUpper(), nullptr);
}

TLabelSpec& TLabelList::FindOrAdd(const QString& name)
{
    const QString key = name.toUpper();
    if (TLabelSpec* existing = m_byName.value(key, nullptr))
        return *existing;
    auto label = std::make_unique<TLabelSpec>();
    label->Name = name;
    TLabelSpec& result = *label;
    m_labels.push_back(std::move(label));
    m_byName.insert(key, &result);
    return result;
}

void TLabelList::Clear()
{
    m_byName.clear();
    m_labels.clear();
}

} // namespace velmora
