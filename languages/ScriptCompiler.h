#pragma once
// TluScriptCompiler: the language-neutral compiler core. It owns a syntax
// parser loaded with a language's grammar (TluLanguageSyntax), keeps the
// compile state, and holds the handlers both syntaxes share: element chains
// and name resolution, expressions and literals, statements and their labels,
// declarations, units, external routines and directives. A language's
// compiler (TluPascalCompiler, TluBasicCompiler) attaches these and its own
// handlers to its rules; shared handlers find rules by role, never by number.
//
// The handlers are split by concept: compile run, emit helpers and look-ups
// (ScriptCompiler.cpp), program layout and declarations
// (CompilerDeclarations.cpp), expressions and literals
// (CompilerExpressions.cpp), statements (CompilerStatements.cpp), element
// chains (CompilerElements.cpp) and directives (CompilerDirectives.cpp).

#include "engine/CompiledCode.h"
#include "engine/LanguageCompiler.h"
#include "engine/Instruction.h"
#include "engine/RoutineInfo.h"
#include "languages/LanguageSyntax.h"
#include "languages/PascalCompilerHost.h"
#include "languages/SyntaxParser.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringView>
#include <type_traits>
#include <vector>

namespace velmora {

class TMetaClass;
class TluClass;
class TluClassRegistry;
class TluMethod;
class TluLanguageScript;
class TluProperty;
class TluRoutineInfo;
class TluVariableInfo;
struct TSimplifiedCode;

class TluScriptCompiler : public TluLanguageCompiler {
public:
    TluScriptCompiler(TluLanguageScript& script, const TluLanguageSyntax& syntax);
    ~TluScriptCompiler() override;

    void CompileScript(TluScript& script) override;
    int Position() const override { return m_parser.Position(); }
    void SourceChanged(TluScript&) override { m_inputStale = true; }

    // The parser with the language's grammar, comments and handlers.
    TluSyntaxParser& Parser() noexcept { return m_parser; }
    const TluLanguageSyntax& Syntax() const noexcept { return m_syntax; }

protected:
    // --- Compile state types ---
    enum class TContextKind : uint8_t { None, Known, Unknown };
    // The class of the value a member chain has reached.
    struct TElementClass {
        TContextKind Kind = TContextKind::None;
        TluClass* Class = nullptr;
        bool ClassReference = false; // the previous element named a class
    };
    // An argument pushed by reference that the callee may want by value.
    struct TByRefCandidate {
        TSimplifiedCode* Instruction = nullptr;
        int Position = 0; // argument position
    };
    struct TSavedArguments {
        std::vector<TByRefCandidate> Candidates;
        bool HasArguments = false;
        TElementClass Context;
    };
    struct TSavedIndexing {
        TElementClass Context;
        std::vector<TByRefCandidate> Finished;
    };
    // Construct numbers and the loop kind, saved while a construct nests.
    struct TSavedConstruct {
        int Number = 0;
        int LoopKind = 0;
        int CaseBranchDepth = 0;
    };
    struct TForLoop {
        int Number = 0;
        TluVariableInfo* Variable = nullptr;
        double Step = 1;
    };
    // An element of a chain being compiled.
    struct TElement {
        TElement() = default;
        TElement(const TElement&) = delete; // NameView may point into NameText
        TElement& operator=(const TElement&) = delete;
        // The name as written (in the parsed text or in NameText), and as a
        // text, made when first asked for: most names are only looked up.
        QStringView NameView;
        mutable QString NameText;
        const QString& Name() const
        {
            if (NameText.isNull())
                NameText = NameView.toString();
            return NameText;
        }
        TElementMode Mode = emValue;
        TNoTerminalNode* Node = nullptr; // the <call> / <data_val> / <data_ref> node
        TNoTerminalNode* CodeNode = nullptr;
        int ArgumentCount = 0;
        bool HasArguments = false;
        int IndexCount = 0;
        bool IsMember = false;
        bool HasNext = false;
        int Start = 0; // source offset of the element
        bool ValueNeeded() const { return Mode == emValue || HasNext; }
        bool IsStore() const { return Mode == emAssignmentTarget && !HasNext; }
    };
    enum TLoopKind { lkNone = 0, lkFor = 1, lkWhile = 2, lkRepeat = 3 };

    // --- Set-up (ScriptCompiler.cpp) ---
    // Attaches a handler of this class or of the language's compiler both as
    // the rule's event and to the compiler's own walk, which calls it without
    // the event object.
    template <auto Handler>
    void OnEnter(int rule)
    {
        m_parser.NoTerminals()[rule].OnEnter = HandlerEvent<Handler>();
        m_walkHandlers.Enter[std::size_t(rule)] = &WalkHandler<Handler>;
    }
    template <auto Handler>
    void OnExit(int rule)
    {
        m_parser.NoTerminals()[rule].OnExit = HandlerEvent<Handler>();
        m_walkHandlers.Exit[std::size_t(rule)] = &WalkHandler<Handler>;
    }
    // Handlers every language attaches to the rules of the same role alike.
    void ResetState();
    // The language's own per-compile state.
    virtual void ResetLanguageState() {}
    void WalkTree();
    // The name of a function's result variable (the main routine's when main).
    virtual QString ResultName(const QString& routine, bool main) const = 0;

    // --- Emitting helpers (ScriptCompiler.cpp) ---
    TSimplifiedCode& Emit(TInstruction inst);
    TSimplifiedCode& EmitAt(TInstruction inst, int sourcePos);
    TSimplifiedCode& EmitJump(TInstruction inst, const QString& label);
    void Error(const QString& message);
    void ErrorAt(const QString& message, int sourcePos);
    // The identifiers waiting for the construct that uses them: an <id>
    // node, whose word is read only when it is taken, or a name as text.
    struct TPendingIdentifier {
        const TNoTerminalNode* Node = nullptr;
        QString Text;
    };
    void PushIdentifier(const TNoTerminalNode* node) { m_identifiers.push_back(TPendingIdentifier{node, {}}); }
    // The newest identifier's word: a view of the parsed text when the word is
    // plain, else of `storage`, which then holds it. With none waiting, the
    // script's empty identifier list raises its error.
    QStringView TakeIdentifier(QString& storage);
    QString PopIdentifier();
    static int NodeOffset(const TNoTerminalNode* node) { return node->StartPos() - 1; }
    // The number of children of the rule.
    static int CountOfRule(const TNoTerminalNode* node, int rule);
    // The first child of the rule; none for rule -1.
    static TNoTerminalNode* ChildOfRule(const TNoTerminalNode* node, int rule);
    QString NodeWord(const TNoTerminalNode* node) const;
    // The same word as a view of the parsed text when it is plain, else of
    // `storage`, which then holds it.
    QStringView NodeWordView(const TNoTerminalNode* node, QString& storage) const;
    TluVariableInfo* LookupVariable(QStringView name) const;
    TluRoutineInfo* FindRoutine(QStringView name) const;
    void IndexRoutine(TluRoutineInfo* routine);
    TluClass* RegisteredClass(const QString& name) const;
    TluClass* ClassEntry(const TMetaClass* hostClass) const;

    // --- Declarations (CompilerDeclarations.cpp) ---
    void EnterGlobalDecl(TNoTerminalNode* node);
    void EnterMain(TNoTerminalNode* node);
    void ExitMain(TNoTerminalNode* node);
    void EnterSubroutine(TNoTerminalNode* node);
    void ExitSubroutine(TNoTerminalNode* node);
    void ExitLabel(TNoTerminalNode* node);
    void DeclareRoutine(TNoTerminalNode* subroutine, bool isFunction, int startPos);
    void EndRoutine();
    void ExitInputArgs(TNoTerminalNode* node);
    void CheckPrototype(TluRoutineInfo& routine, TluRoutineInfo& prototype);
    void ExitVarDecl(TNoTerminalNode* node);
    void ExitConstExpr(TNoTerminalNode* node);
    // A constant named by the node: the value on the stack fills it once.
    void DeclareConstant(const TNoTerminalNode* nameNode);
    void ExitUnits(TNoTerminalNode* node);
    void ExitExternal(TNoTerminalNode* node);
    // Binds the current routine to its external entry and renames it "@" + name.
    void BindExternal(TluCallingConvention convention, const QString& dll, const QString& entry);
    void SetVariableType(TluVariableInfo& variable, const QString& typeName);

    // --- Expressions and literals (CompilerExpressions.cpp) ---
    // The operators waiting for their right operand, above a marker per
    // expression: the opcode shl 20 plus the operator's number.
    struct TPendingOperator {
        int Entry = 0;
        bool Marker = false;
    };
    // With none waiting, the script's empty operator list raises its error.
    TPendingOperator PopOperator();
    void EnterExpression(TNoTerminalNode* node);
    void ExitExpression(TNoTerminalNode* node);
    void ExitOperator(TNoTerminalNode* node);
    void ExitUnary(TNoTerminalNode* node);
    void AppendPendingOperator(int entry);
    void ExitReal(TNoTerminalNode* node);
    void ExitHex(TNoTerminalNode* node);
    void ExitString(TNoTerminalNode* node);
    void ExitVector(TNoTerminalNode* node);
    void ExitId(TNoTerminalNode* node);

    // --- Statements (CompilerStatements.cpp) ---
    void SaveConstruct(int number);
    int RestoreConstruct();
    // Whether an if (or elseif) node has an else, elseif or one-line else branch.
    bool HasElseBranch(const TNoTerminalNode* ifNode) const;
    void EnterIf(TNoTerminalNode* node);
    void ExitIf(TNoTerminalNode* node);
    void EnterThen(TNoTerminalNode* node);
    void ExitThen(TNoTerminalNode* node);
    void EnterElse(TNoTerminalNode* node);
    void EnterWhile(TNoTerminalNode* node);
    void ExitWhile(TNoTerminalNode* node);
    void EnterWhileControl(TNoTerminalNode* node);
    void ExitWhileControl(TNoTerminalNode* node);
    void EnterRepeat(TNoTerminalNode* node);
    void EnterUntil(TNoTerminalNode* node);
    void ExitUntil(TNoTerminalNode* node);
    // The back jump of a repeat loop (taken by `jump`) and its end.
    void CloseRepeat(TInstruction jump);
    void EnterFor(TNoTerminalNode* node);
    void ExitFor(TNoTerminalNode* node);
    void ExitForControl(TNoTerminalNode* node);
    void EmitPushVariable(const TluVariableInfo& variable);
    void EnterTry(TNoTerminalNode* node);
    void ExitTryStatements(TNoTerminalNode* node);
    void ExitTryUpshot(TNoTerminalNode* node);
    void EnterCase(TNoTerminalNode* node);
    void ExitCase(TNoTerminalNode* node);
    void ExitCaseExpr(TNoTerminalNode* node);
    void EnterCaseBranch(TNoTerminalNode* node);
    void ExitCaseBranch(TNoTerminalNode* node);
    void ExitCaseTest(TNoTerminalNode* node);
    void EnterCaseMatch(TNoTerminalNode* node);
    void ExitCaseMatch(TNoTerminalNode* node);
    void ExitWithObj(TNoTerminalNode* node);
    void ExitWith(TNoTerminalNode* node);
    TluVariableInfo* DeclareHiddenLocal(const QString& name);
    QString Numbered(const char* prefix, int number) const;
    // The same text in a buffer that the next call overwrites: for labels,
    // whose table keeps copies of the names.
    const QString& LabelName(const char* prefix, int number);

    // --- Element chains (CompilerElements.cpp) ---
    void EnterCallCode(TNoTerminalNode* node);
    void EnterDataValCode(TNoTerminalNode* node);
    void EnterDataRefCode(TNoTerminalNode* node);
    void EnterArgList(TNoTerminalNode* node);
    void ExitArgList(TNoTerminalNode* node);
    void EnterIndexing(TNoTerminalNode* node);
    void ExitIndexing(TNoTerminalNode* node);
    void ExitAsClass(TNoTerminalNode* node);
    void CompileElement(TNoTerminalNode* codeNode, TElementMode mode);
    bool ResolveElement(TElement& e);
    bool TryVariable(TElement& e);
    bool TryRoutine(TElement& e);
    bool TryProperty(TElement& e);
    bool TryMethod(TElement& e);
    bool TryClassReference(TElement& e);
    bool TryClassCast(TElement& e);
    bool TryBuiltInWord(TElement& e);
    bool RaiseUnknownElement(TElement& e);
    bool TryDeclareOnTheSpot(TElement& e);
    void ReportUnknownElement(const TElement& e);
    void CompileVariable(TElement& e, TluVariableInfo& variable);
    bool IsWholeArgument(const TElement& e, int& position) const;
    void CompileRoutineCall(TElement& e, TluRoutineInfo& routine);
    void CompileProperty(TElement& e, TluProperty& property, TluClass* owner, int instanceOperand, bool classLevel);
    void CompileLateBound(TElement& e, bool method);
    void CompileMethod(TElement& e, TluMethod& method, TluClass* owner, int instanceOperand, bool classLevel);
    bool FindWithMember(const QString& name, bool method, TluProperty*& property, TluMethod*& methodFound,
                        TluClass*& owner);
    bool IsPlainVariableArgument(int position) const;
    int ArgumentPosition(const TElement& e, int position) const;
    template <class IsVarParameter>
    void FixByRefCandidates(IsVarParameter isVarParameter);
    void CheckArgumentLimit(const TElement& e);
    // The chain continues in the class of a member's result or property. The
    // member is recorded as an implicit class reference, so that a scripter
    // loading the compiled code registers that class too.
    void SetContextToClass(const TMetaClass* hostClass, bool lateWhenUnknown, const TluClassRef& member);

    // --- Directives (CompilerDirectives.cpp) ---
    void HandleComment(int startPos, int endPos);

    // --- Fixed parts ---
    TluLanguageScript& m_script;
    const TluLanguageSyntax& m_syntax;
    const TluRuleRoles& m_roles;
    TluSyntaxParser m_parser;
    TluSyntaxParser::TWalkHandlers m_walkHandlers;
    bool m_inputStale = true;

    // --- Per-compile state ---
    TluCompilerHost* m_host = nullptr;
    TluClassRegistry* m_registry = nullptr;
    bool m_shortBooleanEval = true;
    bool m_mainJumpEmitted = false;
    int m_forCounter = 0, m_whileCounter = 0, m_repeatCounter = 0, m_ifCounter = 0, m_caseCounter = 0;
    int m_for = 0, m_while = 0, m_repeat = 0, m_if = 0, m_case = 0;
    int m_caseBranchDepth = 0;
    int m_operatorNumber = 0;
    int m_withCounter = 0;
    int m_loopKind = lkNone;
    int m_routineIndex = -1;             // position of the current routine in the script information
    TSimplifiedCode* m_prepare = nullptr; // inPrepare of the current routine
    bool m_routineIsFunction = false;     // the current routine ends by leaving its result
    QString m_resultName;                 // the name of that result variable
    TNoTerminalNode* m_routineNode = nullptr; // the node declaring the current routine
    TElementClass m_context;
    std::vector<TPendingIdentifier> m_identifiers;
    QString m_labelName;
    std::vector<TPendingOperator> m_operators;
    std::vector<TByRefCandidate> m_candidates;
    std::vector<TByRefCandidate> m_finishedCandidates;
    std::vector<TSavedArguments> m_savedArguments;
    std::vector<TSavedIndexing> m_savedIndexing;
    std::vector<TSavedConstruct> m_savedConstructs;
    std::vector<TForLoop> m_forLoops;
    std::vector<TSimplifiedCode*> m_tries;
    std::vector<TluVariableInfo*> m_withVariables;
    QHash<QString, TluRoutineInfo*> m_routines; // case-folded name -> first routine of that name
    // Declared type names met in this compile, as written: their class entry and system type.
    struct TTypeInfo {
        TluClass* Class = nullptr;
        int SystemType = -1;
    };
    QHash<QString, TTypeInfo> m_types;
    QSet<int> m_directivesSeen;

private:
    template <class T>
    struct MemberOwner;
    template <class C>
    struct MemberOwner<void (C::*)(TNoTerminalNode*)> {
        using Type = C;
    };
    template <auto Handler>
    static void WalkHandler(void* self, TNoTerminalNode* node)
    {
        using Owner = typename MemberOwner<decltype(Handler)>::Type;
        (static_cast<Owner*>(static_cast<TluScriptCompiler*>(self))->*Handler)(node);
    }
    template <auto Handler>
    TNodeEvent HandlerEvent()
    {
        using Owner = typename MemberOwner<decltype(Handler)>::Type;
        return [this](TNoTerminalNode* node) { (static_cast<Owner*>(this)->*Handler)(node); };
    }
};

} // namespace velmora
