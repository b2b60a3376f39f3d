#include "engine/RoutineInfo.h"

namespace velmora {

TluRoutineInfo& TluRoutinesInfo::Add(const QString& name)
{
    m_items.push_back(std::make_unique<TluRoutineInfo>(name));
    return *m_items.back();
}

TluRoutineInfo* TluRoutinesInfo::Find(const QString& name) const
{
    for (const auto& routine : m_items) {
        if (routine->Name.compare(name, Qt::CaseInsensitive) == 0)
            return routine.get();
    }
    return nullptr;
}

} // namespace velmora
