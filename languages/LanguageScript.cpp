/*
 * Chooses the compiler host a language script answers with, and builds a new script of the
 * requested syntax.
 */
#include "languages/LanguageScript.h"

#include "engine/ScriptOwner.h"
#include "languages/BasicScript.h"
#include "languages/PascalCompilerHost.h"
#include "languages/PascalScript.h"

namespace velmora {

TluCompilerHost& TluLanguageScript::CompilerHost() const
{
    if (m_host)
        return *m_host;
    // The owner is used only when it also implements the compiler host interface.
    if (auto* host = dynamic_cast<TluCompilerHost*>(&Owner()))
        return *host;
    return DefaultCompilerHost();
}

std::unique_ptr<TluLanguageScript> MakeLanguageScript(TScriptLanguage language, TluScriptOwner* owner)
{
    if (language == slBasic)
        return std::make_unique<TluBasicScript>(owner);
    // Any language other than slBasic, slPascal included, gives a Pascal script.
    return std::make_unique<TluPascalScript>(owner);
}

} // namespace velmora
