#pragma once
// TluLanguageScript: a script compiled by one of the grammar-driven language
// compilers. It knows the host the compiler asks for options, units and events.

#include "engine/Script.h"

#include <cstdint>
#include <memory>

namespace velmora {

class TluCompilerHost;

// The syntax a script is written in.
enum TScriptLanguage : uint8_t { slPascal, slBasic };

class TluLanguageScript : public TluScript {
public:
    explicit TluLanguageScript(TluScriptOwner* owner = nullptr) : TluScript(owner) {}

    // The host the compiler asks for options, units and events: the one set
    // here, else the owner when it is a compiler host, else the default host.
    TluCompilerHost& CompilerHost() const;
    void SetCompilerHost(TluCompilerHost* host) noexcept { m_host = host; }

private:
    TluCompilerHost* m_host = nullptr;
};

// A new script of the language.
std::unique_ptr<TluLanguageScript> MakeLanguageScript(TScriptLanguage language, TluScriptOwner* owner);

} // namespace velmora
