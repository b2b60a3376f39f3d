#include "languages/LanguageScript.h"

#include "engine/ScriptOwner.h"
#include "languages/PascalCompilerHost.h"

namespace velmora {

TluCompilerHost& TluLanguageScript::CompilerHost() const
{
    if (m_host)
        return *m_host;
    if (auto* host = dynamic_cast<TluCompilerHost*>(&Owner()))
        return *host;
    return DefaultCompilerHost();
}

} // namespace velmora
