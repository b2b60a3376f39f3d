#include "engine/VariableInfo.h"

#include "engine/RoutineInfo.h"

namespace velmora {

int TluVariableInfo::VariableIndex() const
{
    if (Global || !m_routine)
        return m_position;
    return m_position - m_routine->ArgCount;
}

TluVariableInfo& TluVariablesInfo::Add(const QString& name)
{
    auto variable = std::make_unique<TluVariableInfo>();
    variable->VarName = name;
    variable->m_routine = m_routine;
    variable->m_position = int(m_items.size());
    m_items.push_back(std::move(variable));
    return *m_items.back();
}

TluVariableInfo* TluVariablesInfo::Find(const QString& name) const
{
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        if ((*it)->VarName.compare(name, Qt::CaseInsensitive) == 0)
            return it->get();
    }
    return nullptr;
}

} // namespace velmora
