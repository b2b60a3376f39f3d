#pragma once
// TluLanguageCompiler: the language a script is written in. The grammar
// parser and the language compilers live above the engine and plug in here;
// the script calls it to turn its source into code.

namespace velmora {

class TluScript;

class TluLanguageCompiler {
public:
    virtual ~TluLanguageCompiler() = default;
    // Parses the script's source and emits its code through the script's
    // emitting operations. Syntax and semantic errors go through
    // TluScript::CompileError (a syntax error at the parser's failure offset - 1).
    virtual void CompileScript(TluScript& script) = 0;
    // The parser's current source offset: stamped on instructions the script
    // appends on its own (fused stores, variable tests).
    virtual int Position() const { return 0; }
    // The source lines changed: the parser takes the new text and cached
    // refactoring state is stale.
    virtual void SourceChanged(TluScript&) {}
};

} // namespace velmora
