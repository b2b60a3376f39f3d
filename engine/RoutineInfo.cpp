/*
 * Creates, names and looks up a script's routine records, tying each to the script information.
 */
#include "engine/RoutineInfo.h"

#include "engine/ScriptInfo.h"

namespace velmora {

void TluRoutineInfo::SetResultTypeDecl(const QString& typeName)
{
    m_resultTypeDecl = typeName;
    // Without script information the result class stays null, even for a registered type name.
    m_resultClass = m_info ? m_info->FindRegisteredClass(typeName) : nullptr;
}

TluRoutineInfo& TluRoutinesInfo::Add(const QString& name)
{
    m_items.push_back(std::make_unique<TluRoutineInfo>(name, m_info));
    return *m_items.back();
}

TluRoutineInfo* TluRoutinesInfo::Find(const QString& name) const
{
    for (const auto& routine : m_items) {
        // Only the first routine of a name is found.
        if (routine->Name.compare(name, Qt::CaseInsensitive) == 0)
            return routine.get();
    }
    return nullptr;
}

} // namespace velmora
