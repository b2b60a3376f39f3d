#pragma once
// TluBasicCompiler: the compiler of Basic-syntax scripts: the compiler core
// loaded with the Basic grammar, with each rule's handler attached. It works
// like the Pascal compiler; its own handlers cover what the syntax does
// differently: the program's global prepare patched at the end, routines
// with visibility and results named like the function, `Dim` with
// initializers, `New`, the `Do` loop forms, `ElseIf`, `Exit` and `Return`.

#include "languages/ScriptCompiler.h"

namespace velmora {

class TluBasicScript;

class TluBasicCompiler : public TluScriptCompiler {
public:
    explicit TluBasicCompiler(TluBasicScript& script);

private:
    void AttachHandlers();
    QString ResultName(const QString& routine, bool main) const override;
    void ResetLanguageState() override;

    // --- Program and declarations (BasicCompiler.cpp) ---
    void EnterProgram(TNoTerminalNode* node);
    void ExitProgram(TNoTerminalNode* node);
    void ExitRoutineLabel(TNoTerminalNode* node);
    void ExitRoutine(TNoTerminalNode* node);
    void ExitBasicConstDecl(TNoTerminalNode* node);
    void ExitDeclaration(TNoTerminalNode* node);
    void EnterNewCallCode(TNoTerminalNode* node);

    // --- Statements (BasicStatements.cpp) ---
    void ExitTestLoopExpr(TNoTerminalNode* node);
    void ExitLoopTestExpr(TNoTerminalNode* node);
    void EnterElseIf(TNoTerminalNode* node);
    void ExitElseIf(TNoTerminalNode* node);
    void ExitExitSub(TNoTerminalNode* node);
    void ExitExitLoop(TNoTerminalNode* node);
    void ExitReturn(TNoTerminalNode* node);
    // Whether a loop test reads `Until` (else `While`).
    static bool IsUntilTest(const TNoTerminalNode* test);

    TSimplifiedCode* m_globalPrepare = nullptr;
};

} // namespace velmora
