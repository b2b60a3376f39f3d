#pragma once
// TluPascalCompiler: the compiler of Pascal-syntax scripts: the compiler
// core loaded with the Pascal grammar, with each rule's handler attached.
// The Pascal-only handlers are the program's global sections, the routine
// header, variable sections and `as` casts.

#include "languages/ScriptCompiler.h"

namespace velmora {

class TluPascalScript;

class TluPascalCompiler : public TluScriptCompiler {
public:
    explicit TluPascalCompiler(TluPascalScript& script);

private:
    void AttachHandlers();
    QString ResultName(const QString& routine, bool main) const override;
};

} // namespace velmora
