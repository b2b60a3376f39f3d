#pragma once
// TluScript: a script's source, its code list and the operations through
// which a language compiler emits code (with the peephole fusions they apply
// on their own), labels, the compile stacks, the script information and the
// machine that runs the code.

#include "engine/CodeList.h"
#include "engine/CompiledCode.h"
#include "engine/CompileStacks.h"
#include "engine/Instruction.h"
#include "engine/Labels.h"
#include "engine/ScriptInfo.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace velmora {

class TluLanguageCompiler;
class TluScriptBreaks;
class TluObjects;
class TStream;
class TluScriptOwner;
class TluVirtualMachine;

// A host member an instruction refers to: its class's position in the class
// registry, its position in that class's properties or methods, and the class name.
struct TluMemberRef {
    int ClassIndex = 0;
    int MemberIndex = 0;
    QString ClassName;
};

// Kinds of a member reference code.
enum TluMemberKind { mkPropertyRead = 1, mkPropertyWrite = 2, mkMethodCall = 3 };

class TluScript {
public:
    // Without an owner the script reports to the default owner.
    explicit TluScript(TluScriptOwner* owner = nullptr);
    virtual ~TluScript();
    TluScript(const TluScript&) = delete;
    TluScript& operator=(const TluScript&) = delete;

    TluScriptOwner& Owner() const noexcept { return *m_owner; }
    // The script's identifier, never given to another script (ScriptIds.h).
    int64_t Id() const noexcept { return m_id; }
    void SetCompiler(std::unique_ptr<TluLanguageCompiler> compiler);
    TluLanguageCompiler* Compiler() const noexcept { return m_compiler.get(); }

    TluVirtualMachine& CurrentMachine() const noexcept { return *m_currentMachine; }
    int MachineCount() const noexcept { return int(m_machines.size()); }
    TluVirtualMachine& Machine(int index) const { return *m_machines[size_t(index)]; }

    // --- Source ---
    const QStringList& SourceLines() const noexcept { return m_lines; }
    // Refused while the script runs; otherwise the code is cleared.
    void SetSourceLines(const QStringList& lines);
    // Lines split at CR LF, LF or CR.
    void SetSourceText(const QString& text);
    // The lines joined with CR LF, as the parser reads them.
    QString SourceText() const;
    // Row and column (1-based) of a 0-based source offset.
    void OffsetToRowCol(int offset, int& row, int& col) const;

    // --- Code ---
    const TCodeList& Code() const noexcept { return m_code; }
    int LastIndex() const noexcept { return m_code.Count() - 1; }
    TSimplifiedCode* FirstInstruction() const noexcept { return m_code.First(); }
    TSimplifiedCode* LastInstruction() const noexcept { return m_code.Last(); }
    TluScriptInfo& ScriptInfo() noexcept { return m_info; }
    const TluScriptInfo& ScriptInfo() const noexcept { return m_info; }
    // The routine being compiled; none at global level.
    TluRoutineInfo* CompilingRoutine() const noexcept { return m_routine; }
    void SetCompilingRoutine(TluRoutineInfo* routine) noexcept { m_routine = routine; }

    // --- State ---
    bool Compiled() const noexcept { return m_compiled; }
    bool Parsed() const noexcept { return m_parsed; }
    bool Linked() const noexcept { return m_linked; }
    bool PositionsResolved() const noexcept { return m_positionsResolved; }
    bool LaxMode() const noexcept { return m_laxMode; }
    bool Compiling() const noexcept { return m_compiling; }
    bool IsDebugScript() const noexcept { return m_isDebugScript; }
    void SetIsDebugScript(bool debug);
    TluRoutineInfo* DebugContextRoutine() const noexcept { return m_debugContextRoutine; }
    void SetDebugContextRoutine(TluRoutineInfo* routine) noexcept { m_debugContextRoutine = routine; }
    int TempNameBase() const noexcept { return m_tempNameBase; }
    const QString& UnitName() const noexcept { return m_unitName; }
    void SetUnitName(const QString& name) { m_unitName = name; }
    // Called when the script is destroyed.
    std::function<void(TluScript&)> OnDestroy;
    // The script's own default instances; the class registry makes them on first use.
    TluObjects* DefaultInstances() const noexcept { return m_defaultInstances.get(); }
    void SetDefaultInstances(std::unique_ptr<TluObjects> objects);

    // --- What a compile records for the scripter and the IDE ---
    // The units of the last compile or load, in source order.
    const std::vector<TluUsedUnit>& UsedUnits() const noexcept { return m_usedUnits; }
    void AddUsedUnit(const TluUsedUnit& unit) { m_usedUnits.push_back(unit); }
    // The form declared by a FORM directive in the last compile; empty when none.
    const QString& FormClassName() const noexcept { return m_formClassName; }
    const QString& FormFileName() const noexcept { return m_formFileName; }
    void SetFormDeclaration(const QString& className, const QString& fileName);

    // --- Source edits made on the user's behalf ---
    // Raised while an edit of the source text runs (see TluScriptEditScope);
    // while it is not zero, clearing the script keeps its event bindings.
    int EditCount() const noexcept { return m_editCount; }

    // --- Compiled code ---
    // Members whose result or property class the code relies on (no duplicates).
    const TluClassRefs& ClassRefs() const noexcept { return m_classRefs; }
    void AddClassRef(const TluClassRef& ref);
    // The compiled code stream of the last successful compile or load; empty otherwise.
    const QByteArray& CodeCache() const noexcept { return m_codeCache; }
    // Replaces the stream's content with the cache, compiling the script first when needed.
    virtual void SaveCodeToStream(TStream& stream);
    // Loads compiled code from the stream's position to its end; a failure
    // leaves the script cleared. allowFormPrepare lets a form script prepare its form.
    virtual void LoadCodeFromStream(TStream& stream, bool allowFormPrepare = true);
    // The code was loaded from a stream: its source positions are not those of the source lines.
    bool CodeWithoutSource() const noexcept { return m_codeWithoutSource; }

    // --- Emitting operations ---
    TSimplifiedCode& AppendInstruction(TInstruction inst);
    void DefineLabel(const QString& name);
    // The operand of a jump to the label, also stored into IntArg of the last
    // appended instruction; 0 (and a pending fixup) while the label is undefined.
    int ReferenceLabel(const QString& name);
    TLabelSpec* FindLabel(const QString& name) const { return m_labels.Find(name); }
    const TLabelList& Labels() const noexcept { return m_labels; }
    void ResolvePendingLabels();
    // Store of the stack top into a variable, fused with a preceding push when possible.
    void EmitStoreVariable(TluVariableInfo& variable, bool initializing);
    // Compare of a routine variable with the stack top and a branch to the label
    // when the result equals sense (1: equal, 0: not equal), fused with a preceding push.
    void EmitVarTest(int variableIndex, const QString& name, int sense, const QString& label);
    TluVariableInfo* FindVariable(const QString& name);
    // sourcePos -1 means the parser's current position; argIndex -1 for a non-argument.
    TluVariableInfo* DeclareVariable(const QString& name, int argIndex, int sourcePos, bool global, TluModifier modifier);
    void SetMemberRef(TluMemberKind kind, const TluMemberRef* member, TSimplifiedCode& instruction);
    static int32_t MemberRefCode(TluMemberKind kind, int classIndex, int memberIndex);
    // The parser's current source offset.
    int ParserPosition() const;

    // --- Compile stacks ---
    void PushStack(TStackType stack, const Variant& value);
    Variant PopStack(TStackType stack);
    Variant PeekStack(TStackType stack);
    const TStackElement& StackTop(TStackType stack);
    bool StackEmpty(TStackType stack) const { return m_stacks[stack].IsEmpty(); }
    void ClearStacks();

    // --- Errors ---
    // Reports a compile error at a source offset (ignored in lax mode, where it returns).
    void CompileError(const QString& message, int sourcePos);
    // Reports a runtime error: EluScripterRuntime, or the silent abort when an error event suppressed it.
    [[noreturn]] void RuntimeError(const QString& message);
    // ".\r\nSource position: row,col" of an instruction's source position.
    QString SourcePosText(int sourcePos) const;

    // --- Lifecycle ---
    virtual void Compile();
    // A compile that only builds the script information; errors are ignored.
    void CompileForInfo();
    virtual void Clear();
    void ResolveSourcePositions(bool compileIfNeeded);

    // --- Debugging ---
    // The source the debugger compiles to evaluate a watch in this script's
    // language: a variable is declared and assigned the expression. Empty for
    // a script without a language.
    virtual QString WatchExpressionSource(const QString& variable, const QString& expression) const;
    // The source Interpret compiles to run statements: the statements as a
    // main block of this script's language.
    virtual QString StatementsSource(const QString& statements) const;
    // Counts successful compiles: a watch prepared against one is stale after the next.
    int CompileGeneration() const noexcept { return m_compileGeneration; }
    // The breaks the user marked; installed whenever the positions are resolved.
    TluScriptBreaks& Breaks() const noexcept { return *m_breaks; }
    // Rows (1-based, ascending) where a break patches a record: the first
    // record of the row outside the global initialization code, or the record
    // after it on the same row when that first record is a routine's entry.
    // Empty until the positions are resolved; worked out once per compile.
    const std::vector<int>& BreakableLines() const;
    // The record a break of the line patches, or null.
    TSimplifiedCode* BreakRecord(int line) const;

protected:
    // Fills the three "%s" of a watch template in order (variable, variable,
    // expression); a part holding "%s" is copied as it is.
    static QString FillWatchTemplate(const QString& text, const QString& variable, const QString& expression);

private:
    friend class TluVirtualMachine;
    void RunCompile(bool laxMode);
    void SetLinked(bool linked) noexcept { m_linked = linked; }
    void BuildLineStarts() const;
    void BuildBreakIndex() const;
    void LoadCode(const QByteArray& bytes, bool allowFormPrepare);
    void ClearCompiledCode();
    TSimplifiedCode* FusibleLast() const;
    [[noreturn]] void RaiseEmptyStack(TStackType stack);

    TluScriptOwner* m_owner;
    int64_t m_id;
    std::unique_ptr<TluLanguageCompiler> m_compiler;
    std::vector<std::unique_ptr<TluVirtualMachine>> m_machines;
    TluVirtualMachine* m_currentMachine = nullptr;
    TCompileStacks m_stacks;
    TLabelList m_labels;
    bool m_labelAtEnd = false; // a label designates the next instruction to be appended
    TluRoutineInfo* m_routine = nullptr;
    bool m_isDebugScript = false;
    TluRoutineInfo* m_debugContextRoutine = nullptr;
    QStringList m_lines;
    mutable std::vector<int> m_lineStarts; // 1-based offsets of the first character of each row
    mutable bool m_lineStartsValid = false;
    TCodeList m_code;
    TluScriptInfo m_info;
    bool m_compiled = false;
    bool m_parsed = false;
    bool m_linked = false;
    bool m_positionsResolved = false;
    int m_tempNameBase = 0;
    bool m_laxMode = false;
    bool m_compiling = false;
    bool m_clearing = false;
    QString m_unitName;
    std::unique_ptr<TluObjects> m_defaultInstances;
    std::vector<TluUsedUnit> m_usedUnits;
    QString m_formClassName;
    QString m_formFileName;
    TluClassRefs m_classRefs;
    QByteArray m_codeCache;
    bool m_codeWithoutSource = false;
    int m_editCount = 0;
    std::unique_ptr<TluScriptBreaks> m_breaks;
    mutable std::vector<TSimplifiedCode*> m_breakRecords; // by row
    mutable std::vector<int> m_breakableLines;
    mutable bool m_breakIndexValid = false;
    int m_compileGeneration = 0;
    friend class TluScriptEditScope;
};

// Raises a script's edit counter for its lifetime, so the counter drops back
// even when the edit throws.
class TluScriptEditScope {
public:
    explicit TluScriptEditScope(TluScript& script) noexcept : m_script(script) { ++m_script.m_editCount; }
    ~TluScriptEditScope() { --m_script.m_editCount; }
    TluScriptEditScope(const TluScriptEditScope&) = delete;
    TluScriptEditScope& operator=(const TluScriptEditScope&) = delete;

private:
    TluScript& m_script;
};

} // namespace velmora
