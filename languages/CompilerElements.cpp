// Element chains: `id arguments indexes [as Class] [. next element]`, used as
// a statement call, a value or an assignment target.
//
// An element is compiled when its `_code` node is entered: its arguments and
// indexes are on the stack by then, and the next element of the chain follows.
// The name is resolved in a fixed order (the first match wins): variable,
// script routine, property, method, class reference, class cast, built-in
// word; then the unknown-element event gets one chance to declare it, an
// assignment may declare a local on the spot, and anything else is an error.
//
// The class of the value a chain has reached (the context) decides how the
// next member binds: to a registered class's member at compile time, or by
// name at run time when the class is not known.
//
// Arguments that are bare variables are pushed by reference at first, since
// the callee is only known once the element is compiled; for parameters that
// are not `var` the push is turned back into a plain push.
#include "engine/Classes.h"
#include "engine/ClassesRegistry.h"
#include "engine/Script.h"
#include "engine/ScriptOwner.h"
#include "host/rtl/Rtti.h"
#include "languages/ScriptCompiler.h"
#include "languages/PascalLexemes.h"
#include "languages/LanguageScript.h"

namespace velmora {

namespace {

// The largest argument or index count an instruction can carry (255 marks a property write).
constexpr int kMaxArguments = 254;

} // namespace

// --- Handlers ---

void TluScriptCompiler::EnterCallCode(TNoTerminalNode* node)
{
    // Statement mode: a variable here is refused by CompileVariable, a property by
    // CompileProperty, and a store to a routine or method cannot arise.
    CompileElement(node, emStatementCall);
}

void TluScriptCompiler::EnterDataValCode(TNoTerminalNode* node)
{
    // Value mode: whatever the element resolves to must leave a value for the enclosing
    // expression, or be an element the chain continues from.
    CompileElement(node, emValue);
}

void TluScriptCompiler::EnterDataRefCode(TNoTerminalNode* node)
{
    // Assignment-target mode: the element becomes a store or a property write, and it is the only
    // mode in which TryDeclareOnTheSpot may create a local.
    CompileElement(node, emAssignmentTarget);
}

void TluScriptCompiler::EnterArgList(TNoTerminalNode* node)
{
    // The outer list's by-ref candidates are set aside, so that the pushes made while this list's
    // arguments compile collect in a fresh list.
    TSavedArguments saved;
    saved.Candidates = std::move(m_candidates);
    m_candidates.clear();
    // An empty argument list ends before it starts, which is how an element without arguments is
    // told apart from one with them.
    saved.HasArguments = node->EndPos() >= node->StartPos();
    // Each argument that starts a new chain resets m_context, so the chain's context is kept here
    // and put back in ExitArgList. Without arguments, nothing can disturb it.
    if (saved.HasArguments)
        saved.Context = m_context;
    m_savedArguments.push_back(std::move(saved));
}

void TluScriptCompiler::ExitArgList(TNoTerminalNode*)
{
    // The candidates gathered inside this list become the finished set that the owning element
    // inspects when its code node is entered: IsPlainVariableArgument and FixByRefCandidates read
    // it.
    m_finishedCandidates = std::move(m_candidates);
    TSavedArguments& saved = m_savedArguments.back();
    m_candidates = std::move(saved.Candidates);
    if (saved.HasArguments)
        m_context = saved.Context;
    m_savedArguments.pop_back();
}

void TluScriptCompiler::EnterIndexing(TNoTerminalNode* node)
{
    // An indexing node with no children saves nothing, and ExitIndexing makes the same test, so
    // the save stack stays balanced.
    if (node->Nodes().Count() == 0)
        return;
    // Index expressions are compiled between the argument list and the code node, and any argument
    // list inside them would overwrite the finished candidates and the context. Both are therefore
    // kept until the indexing ends.
    m_savedIndexing.push_back(TSavedIndexing{m_context, std::move(m_finishedCandidates)});
    m_finishedCandidates.clear();
}

void TluScriptCompiler::ExitIndexing(TNoTerminalNode* node)
{
    if (node->Nodes().Count() == 0)
        return;
    TSavedIndexing& saved = m_savedIndexing.back();
    m_context = saved.Context;
    m_finishedCandidates = std::move(saved.Finished);
    m_savedIndexing.pop_back();
}

void TluScriptCompiler::ExitAsClass(TNoTerminalNode* node)
{
    const QString name = NodeWord(node);
    // The cast applies to the value the element left; a store or a call of a
    // routine used as a statement leaves none.
    const TNoTerminalNode* codeNode = node->Parent();
    // The element leaves a value when it is compiled as a value, or when more than four parts show
    // that the chain goes on past it, which is the same test as HasNext in CompileElement.
    const bool leavesValue = codeNode->RuleIndex() == m_roles.DataValCode || codeNode->Parent()->Nodes().Count() > 4;
    if (m_context.Kind == TContextKind::None || !leavesValue) {
        Error(QStringLiteral("Object required to cast to '%1'").arg(name));
        return;
    }
    TluClass* entry = RegisteredClass(name);
    TSimplifiedCode& cast = Emit(inCastClass);
    // An unregistered name still emits the cast, with index -1 and the name in Text. The context
    // then becomes Unknown, so the members that follow bind by name.
    cast.IntArg = entry ? entry->Index() : -1;
    cast.Text = name;
    m_context = entry ? TElementClass{TContextKind::Known, entry, false} : TElementClass{TContextKind::Unknown};
}

// --- Resolution ---

void TluScriptCompiler::CompileElement(TNoTerminalNode* codeNode, TElementMode mode)
{
    // The code node is a child of the element, and the element's parts are the identifier,
    // argument list, indexing, code node and, optionally, the next element.
    TNoTerminalNode* element = codeNode->Parent();
    const TNoTerminalNodes& parts = element->Nodes();
    // The parts before the code node: <id><arg_list><indexing><..._code>.
    const TNoTerminalNode* indexes = codeNode->Previous();
    const TNoTerminalNode* arguments = indexes ? indexes->Previous() : nullptr;
    // When the siblings before the code node do not run back to the identifier, the argument list
    // and the indexes are taken from their fixed slots instead.
    if (!arguments || arguments->Previous() != parts.First()) {
        arguments = parts.Items(1);
        indexes = parts.Items(2);
    }

    TElement e;
    e.NameView = TakeIdentifier(e.NameText);
    e.Mode = mode;
    e.Node = element;
    e.CodeNode = codeNode;
    e.ArgumentCount = arguments->Nodes().Count();
    // This is the same empty-list test as in EnterArgList. ArgumentCount alone cannot tell `F()`
    // from `F`.
    e.HasArguments = arguments->EndPos() >= arguments->StartPos();
    e.IndexCount = indexes->Nodes().Count();
    // The element is a member when its parent is an element of the same rule, which is the case
    // after a dot.
    e.IsMember = element->Parent() && element->Parent()->RuleIndex() == element->RuleIndex();
    e.HasNext = parts.Count() > 4;
    e.Start = NodeOffset(element);
    // A chain start must not bind to the class left by a previous chain, so the context is cleared
    // before resolution.
    if (!e.IsMember)
        m_context = TElementClass{};

    CheckArgumentLimit(e);
    ResolveElement(e);
    // Once the element is compiled its argument candidates are spent; clearing them keeps them
    // away from the next element.
    m_finishedCandidates.clear();
}

void TluScriptCompiler::CheckArgumentLimit(const TElement& e)
{
    // Only one limit error is given: the argument count is tested first, and the index count only
    // when the arguments fit.
    if (e.ArgumentCount > kMaxArguments)
        Error(QStringLiteral("Too many arguments for '%1': at most %2 are allowed").arg(e.Name()).arg(kMaxArguments));
    else if (e.IndexCount > kMaxArguments)
        Error(QStringLiteral("Too many indexes for '%1': at most %2 are allowed").arg(e.Name()).arg(kMaxArguments));
}

bool TluScriptCompiler::ResolveElement(TElement& e)
{
    // The chain of Try steps runs at most twice. If the host's unknown-element event reports
    // success, the chain runs again, but the event is not raised a second time.
    bool unknownRaised = false;
    for (;;) {
        // A Try step returns true also when it has reported an error itself, as TryClassReference
        // does, so resolution stops there rather than reporting the name as unknown.
        if (TryVariable(e) || TryRoutine(e) || TryProperty(e) || TryMethod(e) || TryClassReference(e) ||
            TryClassCast(e) || TryBuiltInWord(e))
            return true;
        if (!unknownRaised) {
            unknownRaised = true;
            if (RaiseUnknownElement(e))
                continue;
        }
        if (TryDeclareOnTheSpot(e))
            return true;
        // This is reached only after both passes fail and no local could be declared. It is the
        // only path that returns false.
        ReportUnknownElement(e);
        return false;
    }
}

bool TluScriptCompiler::TryVariable(TElement& e)
{
    // A variable takes indexes but no arguments, and it is never found after a dot.
    if (e.IsMember || e.HasArguments)
        return false;
    TluVariableInfo* variable = LookupVariable(e.NameView);
    if (!variable)
        return false;
    CompileVariable(e, *variable);
    return true;
}

bool TluScriptCompiler::TryRoutine(TElement& e)
{
    // A routine name used as a bare store target is left to the later steps. With arguments, the
    // store reaches CompileRoutineCall, which rejects it.
    if (e.IsMember || (!e.HasArguments && e.IsStore()))
        return false;
    TluRoutineInfo* routine = FindRoutine(e.NameView);
    if (!routine)
        return false;
    CompileRoutineCall(e, *routine);
    return true;
}

bool TluScriptCompiler::TryProperty(TElement& e)
{
    if (e.HasArguments)
        return false;
    switch (m_context.Kind) {
    case TContextKind::Known: {
        TluClass* owner = m_context.Class;
        const bool classLevel = m_context.ClassReference;
        // After a class name and a dot, ClassReference is set, so only class-level properties are
        // searched.
        TluProperty* property = classLevel ? owner->FindClassProperty(e.Name()) : owner->FindProperty(e.Name());
        if (!property)
            return false;
        CompileProperty(e, *property, owner, -1, classLevel);
        return true;
    }
    case TContextKind::Unknown:
        // With an Unknown context, every element without arguments is claimed here, so such
        // members never reach TryMethod or the later steps.
        CompileLateBound(e, false);
        return true;
    case TContextKind::None:
        break;
    }
    // Without a context, only a chain start may resolve to a member of a with-object or of a
    // default instance.
    if (e.IsMember)
        return false;
    TluProperty* property = nullptr;
    TluMethod* method = nullptr;
    TluClass* owner = nullptr;
    if (FindWithMember(e.Name(), false, property, method, owner)) {
        CompileProperty(e, *property, owner, -1, false);
        return true;
    }
    if (!m_registry)
        return false;
    int operand = -1;
    // Besides the property, the registry lookup yields the operand naming the instance, and
    // DefaultInstance then supplies its class as the owner.
    property = m_registry->FindInstanceProperty(&m_script, e.Name(), operand);
    if (!property)
        return false;
    m_registry->DefaultInstance(m_script, operand, &owner);
    CompileProperty(e, *property, owner, operand, false);
    return true;
}

bool TluScriptCompiler::TryMethod(TElement& e)
{
    // Methods accept arguments, so this step also covers the Unknown-context elements with
    // arguments that TryProperty passed on.
    switch (m_context.Kind) {
    case TContextKind::Known: {
        TluClass* owner = m_context.Class;
        const bool classLevel = m_context.ClassReference;
        TluMethod* method = classLevel ? owner->FindClassMethod(e.Name()) : owner->FindMethod(e.Name());
        if (!method)
            return false;
        CompileMethod(e, *method, owner, -1, classLevel);
        return true;
    }
    case TContextKind::Unknown:
        CompileLateBound(e, true);
        return true;
    case TContextKind::None:
        break;
    }
    if (e.IsMember)
        return false;
    TluProperty* property = nullptr;
    TluMethod* method = nullptr;
    TluClass* owner = nullptr;
    // The with-objects are searched before the registry, so a with-object member hides a
    // default-instance member of the same name.
    if (FindWithMember(e.Name(), true, property, method, owner)) {
        CompileMethod(e, *method, owner, -1, false);
        return true;
    }
    if (!m_registry)
        return false;
    int operand = -1;
    method = m_registry->FindInstanceMethod(&m_script, e.Name(), operand);
    if (!method)
        return false;
    m_registry->DefaultInstance(m_script, operand, &owner);
    CompileMethod(e, *method, owner, operand, false);
    return true;
}

bool TluScriptCompiler::TryClassReference(TElement& e)
{
    if (e.IsMember || e.HasArguments)
        return false;
    TluClass* entry = RegisteredClass(e.Name());
    if (!entry)
        return false;
    // Indexes after a class name would stay on the stack: refused with the rest.
    if (e.IndexCount == 0 && e.HasNext) {
        // `Class.Member`: the class itself becomes the context, marked as a class reference, so
        // the member resolves among class-level properties and methods.
        m_context = TElementClass{TContextKind::Known, entry, true};
    } else if (e.IndexCount == 0 && e.Mode == emValue) {
        // A bare class name used as a value pushes the class itself.
        TSimplifiedCode& push = Emit(inPushClass);
        push.IntArg = entry->Index();
        push.Text = entry->Name;
    } else {
        // The error still counts as a resolution, so no second "unknown identifier" error follows.
        Error(QStringLiteral("Invalid use of class reference '%1'").arg(e.Name()));
    }
    return true;
}

bool TluScriptCompiler::TryClassCast(TElement& e)
{
    if (e.IsMember || e.ArgumentCount != 1)
        return false;
    TluClass* entry = RegisteredClass(e.Name());
    if (!entry)
        return false;
    // The cast leaves its argument's value; used as a statement or a store
    // target it would stay on the stack.
    if (e.IndexCount > 0 || (!e.HasNext && e.Mode != emValue)) {
        Error(QStringLiteral("Invalid use of class reference '%1'").arg(e.Name()));
        return true;
    }
    // A cast's argument is never passed by reference. Each candidate push is turned back into a
    // plain push, and the argument's value is then the cast's value, with no code emitted.
    FixByRefCandidates([](int) { return false; });
    m_context = TElementClass{TContextKind::Known, entry, false};
    return true;
}

bool TluScriptCompiler::TryBuiltInWord(TElement& e)
{
    // Only a whole element: after a dot or with indexes, the values already
    // pushed would stay on the stack.
    if (e.HasArguments || e.HasNext || e.IsMember || e.IndexCount > 0 || e.Mode == emAssignmentTarget)
        return false;
    const QString word = e.Name().toUpper();
    if (e.Mode == emValue) {
        // The position of the upper-cased name in ConstantWords becomes the byte operand. For
        // example, the third word in the list pushes constant 2.
        const qsizetype selector = m_syntax.ConstantWords.indexOf(word);
        if (selector < 0)
            return false;
        Emit(inPushConst).ByteArg = uint8_t(selector);
        return true;
    }
    // A language without statement words accepts only the constant words.
    if (!m_syntax.StatementWords)
        return false;
    if (word == u"EXIT") {
        // EXIT jumps to the end label of the routine being compiled.
        EmitJump(inJump, LabelName("@EndSub", m_routineIndex));
    } else if (word == u"BREAK") {
        // BREAK leaves the innermost loop: m_loopKind tells which kind, and the loop's counter
        // picks its end label.
        switch (m_loopKind) {
        case lkFor: EmitJump(inJump, LabelName("@EndFor", m_for)); break;
        case lkWhile: EmitJump(inJump, LabelName("@EndWhile", m_while)); break;
        case lkRepeat: EmitJump(inJump, LabelName("@EndRepeat", m_repeat)); break;
        default: Error(QStringLiteral("BREAK allowed only inside FOR, WHILE or REPEAT")); break;
        }
    } else if (word == u"CONTINUE") {
        // CONTINUE goes to the next round of the innermost loop: the step of a FOR, the head of a
        // WHILE, or the test of a REPEAT.
        switch (m_loopKind) {
        case lkFor: EmitJump(inJump, LabelName("@ForStep", m_for)); break;
        case lkWhile: EmitJump(inJump, LabelName("@WhileLoop", m_while)); break;
        case lkRepeat: EmitJump(inJump, LabelName("@RepeatTest", m_repeat)); break;
        default: Error(QStringLiteral("CONTINUE allowed only inside FOR, WHILE or REPEAT")); break;
        }
    } else if (word == u"ABORT") {
        Emit(inAbort);
    } else if (word != u"NOTHING") {
        return false;
    }
    return true;
}

bool TluScriptCompiler::RaiseUnknownElement(TElement& e)
{
    TElementContext context;
    context.Name = e.Name();
    context.Mode = e.Mode;
    context.HasArguments = e.HasArguments;
    context.IsMember = e.IsMember;
    context.HasNext = e.HasNext;
    context.ArgumentCount = e.ArgumentCount;
    context.IndexCount = e.IndexCount;
    // The host sees the element's shape and sets Result to true to have the resolution retried.
    m_host->UnknownElement(m_script, context);
    return context.Result;
}

bool TluScriptCompiler::TryDeclareOnTheSpot(TElement& e)
{
    // An owner that requires declarations never gets implicit locals, and neither does any element
    // other than a plain, single, argument-free store target.
    if (m_script.Owner().RequireDeclarations() || e.Mode != emAssignmentTarget || e.IsMember || e.HasArguments ||
        e.HasNext)
        return false;
    // Outside a routine an implicit local cannot be made. The error is reported here and true is
    // returned, so no second error about an unknown name follows.
    if (!m_script.CompilingRoutine()) {
        Error(QStringLiteral("Undeclared variable '%1'").arg(e.Name()));
        return true;
    }
    // A null result from DeclareVariable emits nothing and adds no error here.
    if (TluVariableInfo* variable = m_script.DeclareVariable(e.Name(), -1, e.Start, false, moNone))
        CompileVariable(e, *variable);
    return true;
}

void TluScriptCompiler::ReportUnknownElement(const TElement& e)
{
    // For a member, a Known context means that the class lacks the name. Otherwise there was no
    // object to look it up in, as after a property whose class is not registered and which is not
    // a variant.
    const bool known = m_context.Kind == TContextKind::Known;
    QString format;
    if (e.IsMember && e.HasArguments)
        format = known ? QStringLiteral("Unknown member method: '%1'")
                       : QStringLiteral("Object required to access member method: '%1'");
    else if (e.IsMember)
        format = known ? QStringLiteral("Unknown member identifier: '%1'")
                       : QStringLiteral("Object required to access member: '%1'");
    else if (e.HasArguments)
        format = QStringLiteral("Unknown method or routine: '%1'");
    else
        format = QStringLiteral("Unknown identifier or variable is not declared: '%1'");
    Error(format.arg(e.Name()));
}

// --- Code per resolution ---

bool TluScriptCompiler::IsWholeArgument(const TElement& e, int& position) const
{
    // Only a bare name may be passed by reference: a value with no next element, indexes,
    // arguments or cast under its code node.
    if (e.Mode != emValue || e.HasNext || e.IndexCount > 0 || e.HasArguments || e.CodeNode->Nodes().Count() > 0)
        return false;
    const TNoTerminalNode* expression = e.Node->Parent();
    // The name must be the whole argument expression, and that expression must sit directly in an
    // argument list. Its index there is the argument's position; in `F(a, x)`, x gets position 1.
    if (expression->RuleIndex() != m_roles.Expression || expression->Nodes().Count() != 1)
        return false;
    const TNoTerminalNode* list = expression->Parent();
    if (!list || list->RuleIndex() != m_roles.ArgList)
        return false;
    position = expression->Index();
    return true;
}

void TluScriptCompiler::CompileVariable(TElement& e, TluVariableInfo& variable)
{
    const bool global = variable.Global;
    const int index = variable.VariableIndex();
    if (e.ValueNeeded()) {
        int position = 0;
        TSimplifiedCode* push = nullptr;
        // A whole argument is pushed by reference for now, because the callee is not yet resolved.
        // The candidate records the emitted instruction and the argument's position.
        if (IsWholeArgument(e, position)) {
            push = &Emit(global ? inPushGlobalVarByRef : inPushVarByRef);
            m_candidates.push_back(TByRefCandidate{push, position});
        } else if (e.IndexCount == 0) {
            push = &Emit(global ? inPushGlobalVar : inPushVar);
        } else {
            push = &Emit(global ? inPushGlobalIdxVar : inPushIdxVar);
            // An indexed read carries the number of index values already on the stack.
            push->ByteArg = uint8_t(e.IndexCount);
        }
        push->IntArg = index;
        push->Text = variable.VarName;
        // A variable with no declared class leaves an Unknown context, so any member after it
        // binds by name at run time.
        m_context = variable.DeclaredClass() ? TElementClass{TContextKind::Known, variable.DeclaredClass(), false}
                                             : TElementClass{TContextKind::Unknown};
        return;
    }
    if (e.Mode == emStatementCall) {
        Error(QStringLiteral("Variable '%1' cannot be called as a function or routine").arg(e.Name()));
        return;
    }
    if (e.IndexCount == 0) {
        m_script.EmitStoreVariable(variable, false);
        return;
    }
    // An indexed store into a `var` parameter writes through the reference, so
    // the caller's variable receives the change.
    const TInstruction inst =
        global ? inStoreGlobalIdxVar : variable.Modifier == moVar ? inStoreIdxVarRef : inStoreIdxVar;
    TSimplifiedCode& store = Emit(inst);
    store.IntArg = index;
    store.ByteArg = uint8_t(e.IndexCount);
    store.Text = variable.VarName;
}

bool TluScriptCompiler::IsPlainVariableArgument(int position) const
{
    // A position appears among the finished candidates only when that argument was a bare
    // variable, as IsWholeArgument checks.
    for (const TByRefCandidate& candidate : m_finishedCandidates) {
        if (candidate.Position == position)
            return true;
    }
    return false;
}

int TluScriptCompiler::ArgumentPosition(const TElement& e, int position) const
{
    const TNoTerminalNode* arguments = e.Node->Nodes().Items(1);
    // A position outside the list falls back to the parser's current position for the error.
    if (position < 0 || position >= arguments->Nodes().Count())
        return m_parser.Position();
    // Just before the argument.
    return std::max(arguments->Nodes().Items(position)->StartPos() - 2, 0);
}

template <class IsVarParameter>
void TluScriptCompiler::FixByRefCandidates(IsVarParameter isVarParameter)
{
    // Each candidate whose parameter is not `var` has its already emitted instruction rewritten in
    // place: the global by-ref push becomes a global push, and anything else becomes a local push.
    for (const TByRefCandidate& candidate : m_finishedCandidates) {
        if (isVarParameter(candidate.Position))
            continue;
        TSimplifiedCode& push = *candidate.Instruction;
        push.Inst = push.Inst == inPushGlobalVarByRef ? inPushGlobalVar : inPushVar;
    }
}

void TluScriptCompiler::CompileRoutineCall(TElement& e, TluRoutineInfo& routine)
{
    if (e.IsStore()) {
        Error(QStringLiteral("Assign to routine '%1' is not allowed").arg(e.Name()));
        return;
    }
    if (e.IndexCount > 0) {
        Error(QStringLiteral("Call indexation as an array is not supported"));
        return;
    }
    // Routines have no optional parameters, so the argument count must match ArgCount exactly.
    const int expected = routine.ArgCount;
    if (e.ArgumentCount < expected) {
        Error(QStringLiteral("Not enough actual parameters for subroutine '%1'. Expected %2 parameters")
                  .arg(e.Name())
                  .arg(expected));
        return;
    }
    if (e.ArgumentCount > expected) {
        Error(QStringLiteral("Too many parameters for subroutine '%1'. Expected %2 parameters").arg(e.Name()).arg(expected));
        return;
    }
    // The routine's first ArgCount variables are its parameters, and a position outside them or
    // outside Variables is never a `var` parameter.
    auto isVarParameter = [&routine](int position) {
        return position >= 0 && position < routine.ArgCount && position < routine.Variables.Count() &&
               routine.Variables.At(position).Modifier == moVar;
    };
    // Every `var` parameter is checked before any code is changed. For example, a routine with one
    // `var` parameter called with a literal has no candidate at position 0, and the error points
    // just before that argument.
    for (int i = 0; i < e.ArgumentCount; ++i) {
        if (isVarParameter(i) && !IsPlainVariableArgument(i)) {
            ErrorAt(QStringLiteral("Subroutine '%1' expects variable reference").arg(e.Name()), ArgumentPosition(e, i));
            return;
        }
    }
    FixByRefCandidates(isVarParameter);
    TSimplifiedCode& call = Emit(inCall);
    call.ByteArg = uint8_t(e.ArgumentCount);
    call.Text = routine.Name;
    // The call refers to the routine's label by name, through the script's label references.
    call.IntArg = m_script.ReferenceLabel(routine.Name);
    if (e.ValueNeeded())
        Emit(inPushOutput);
    // The routine's result class becomes the context for the next member. Without one, the members
    // that follow bind late.
    m_context = routine.ResultClass() ? TElementClass{TContextKind::Known, routine.ResultClass(), false}
                                      : TElementClass{TContextKind::Unknown};
}

bool TluScriptCompiler::FindWithMember(const QString& name, bool method, TluProperty*& property,
                                       TluMethod*& methodFound, TluClass*& owner)
{
    // The search runs from the innermost with-statement outward, and with-variables without a
    // declared class are skipped.
    for (auto it = m_withVariables.rbegin(); it != m_withVariables.rend(); ++it) {
        TluVariableInfo* variable = *it;
        TluClass* entry = variable ? variable->DeclaredClass() : nullptr;
        if (!entry)
            continue;
        if (method)
            methodFound = entry->FindMethod(name);
        else
            property = entry->FindProperty(name);
        // Only the out-parameter of the kind asked for is assigned, so only that one is tested.
        if (!(method ? static_cast<void*>(methodFound) : static_cast<void*>(property)))
            continue;
        // The host call that follows takes the with-object as its target.
        TSimplifiedCode& with = Emit(inWithObject);
        with.IntArg = variable->VariableIndex();
        with.Text = name;
        m_context = TElementClass{TContextKind::Known, entry, false};
        owner = entry;
        return true;
    }
    return false;
}

void TluScriptCompiler::SetContextToClass(const TMetaClass* hostClass, bool lateWhenUnknown, const TluClassRef& member)
{
    if (TluClass* entry = ClassEntry(hostClass)) {
        // A member that reaches a registered class is recorded as a class reference of the script.
        m_script.AddClassRef(member);
        m_context = TElementClass{TContextKind::Known, entry, false};
    } else {
        // When the class is not registered, the context is Unknown only if the caller allows late
        // binding. Otherwise it is None, and any member after it is reported with "Object
        // required".
        m_context = TElementClass{lateWhenUnknown ? TContextKind::Unknown : TContextKind::None};
    }
}

void TluScriptCompiler::CompileProperty(TElement& e, TluProperty& property, TluClass* owner, int instanceOperand,
                                        bool classLevel)
{
    // The member is identified by its owner's index and the property's position in the owner's
    // list.
    const TluMemberRef member{owner->Index(), owner->Properties.IndexOf(property.Name), owner->Name};
    const QString dimensions = QStringLiteral("Invalid array indexing for property '%1'. Expected %2 dimensions");
    if (e.ValueNeeded()) {
        // A read must supply exactly as many indexes as the property declares.
        if (e.IndexCount != property.IndexCount) {
            Error(dimensions.arg(property.Name).arg(property.IndexCount));
            return;
        }
        if (!property.Getter) {
            Error(QStringLiteral("Property '%1' cannot be readed").arg(property.Name));
            return;
        }
        // ByteArg 0 marks a read. IntArg is the class index at class level, and otherwise the
        // instance operand: -1 for a context object, or the default instance's operand.
        TSimplifiedCode& read = Emit(classLevel ? inCallClassProc : inCallProc);
        read.ByteArg = 0;
        read.IntArg = classLevel ? owner->Index() : instanceOperand;
        read.IntArg2 = e.IndexCount;
        read.Text = property.Name;
        m_script.SetMemberRef(mkPropertyRead, &member, read);
        Emit(inPushOutput);
        // Only a variant property falls back to late binding when its class is not registered.
        SetContextToClass(property.PropertyClass, property.DataType == tkVariant,
                          TluClassRef{member.ClassIndex, member.MemberIndex, false, property.Name, owner->Name});
        return;
    }
    if (e.Mode == emStatementCall) {
        Error(QStringLiteral("Property '%1' cannot be called as a method").arg(property.Name));
        return;
    }
    // A write checks for the setter before the dimensions, the reverse of the order used for a
    // read.
    if (!property.Setter) {
        Error(QStringLiteral("Property '%1' cannot be written").arg(property.Name));
        return;
    }
    if (e.IndexCount != property.IndexCount) {
        Error(dimensions.arg(property.Name).arg(property.IndexCount));
        return;
    }
    TSimplifiedCode& write = Emit(classLevel ? inCallClassProc : inCallProc);
    // 255 marks an instance property write, the value kMaxArguments stays below, and class-level
    // writes use 1.
    write.ByteArg = classLevel ? 1 : 255;
    write.IntArg = classLevel ? owner->Index() : instanceOperand;
    write.IntArg2 = e.IndexCount;
    write.Text = property.Name;
    m_script.SetMemberRef(mkPropertyWrite, &member, write);
}

void TluScriptCompiler::CompileMethod(TElement& e, TluMethod& method, TluClass* owner, int instanceOperand,
                                      bool classLevel)
{
    const QString& name = method.Name;
    if (!method.Proc) {
        Error(QStringLiteral("Method '%1' was not defined").arg(name));
        return;
    }
    if (e.IsStore()) {
        Error(QStringLiteral("Assign to method '%1' is not allowed").arg(name));
        return;
    }
    // A ResultDataType of 0 is refused where the method's value itself is used.
    if (e.Mode == emValue && !e.HasNext && method.ResultDataType == 0) {
        Error(QStringLiteral("Method '%1' not result any value").arg(name));
        return;
    }
    // A chain can continue through a method only when it returns a class value.
    if (e.HasNext && method.ResultDataType != tkClass) {
        Error(QStringLiteral("Method '%1' not result an object").arg(name));
        return;
    }
    if (e.IndexCount > 0) {
        Error(QStringLiteral("Method indexation as an array is not supported"));
        return;
    }
    const int most = method.ArgCount;
    const int least = method.MinArgCount();
    if (e.ArgumentCount < least) {
        // When the method has default arguments, the message gives the range from the least to the
        // most parameters.
        if (method.DefArgCount > 0)
            Error(QStringLiteral("Not enough actual parameters for method '%1'. Expected %2 to %3 parameters")
                      .arg(name)
                      .arg(least)
                      .arg(most));
        else
            Error(QStringLiteral("Not enough actual parameters for method '%1'. Expected %2 parameters")
                      .arg(name)
                      .arg(most));
        return;
    }
    if (e.ArgumentCount > most) {
        Error(QStringLiteral("Too many parameters for method '%1'. Expected %2 parameters").arg(name).arg(most));
        return;
    }
    // As for routines, every `var` argument position must hold a bare variable before any push is
    // rewritten.
    for (int i = 0; i < e.ArgumentCount; ++i) {
        if (method.IsVarArg(i) && !IsPlainVariableArgument(i)) {
            ErrorAt(QStringLiteral("Method '%1' expects variable reference").arg(name), ArgumentPosition(e, i));
            return;
        }
    }
    FixByRefCandidates([&method](int position) { return method.IsVarArg(position); });
    const TluMemberRef member{owner->Index(), owner->Methods.IndexOf(name), owner->Name};
    TSimplifiedCode& call = Emit(classLevel ? inCallClassProc : inCallProc);
    call.ByteArg = uint8_t(e.ArgumentCount);
    // WordArg 1 marks a call, as in CompileLateBound, where a statement-used name is called this
    // way.
    call.WordArg = 1;
    call.IntArg = classLevel ? owner->Index() : instanceOperand;
    // Methods take no indexes, as the check against IndexCount above ensures.
    call.IntArg2 = 0;
    call.Text = name;
    m_script.SetMemberRef(mkMethodCall, &member, call);
    if (e.ValueNeeded())
        Emit(inPushOutput);
    // A method's result allows late binding when it is a class or a variant whose class is not
    // registered.
    SetContextToClass(method.ResultClass, method.ResultDataType == tkClass || method.ResultDataType == tkVariant,
                      TluClassRef{member.ClassIndex, member.MemberIndex, true, name, owner->Name});
}

// A member of a value whose class is not known at compile time: the call is
// bound by name when it runs.
void TluScriptCompiler::CompileLateBound(TElement& e, bool method)
{
    if (e.IsStore() && method) {
        Error(QStringLiteral("Assign to method '%1' is not allowed").arg(e.Name()));
        return;
    }
    // IntArg is -1, as for a member of a known context object, not a default-instance operand.
    TSimplifiedCode& call = Emit(inCallProc);
    call.IntArg = -1;
    call.IntArg2 = e.IndexCount;
    call.Text = e.Name();
    if (e.IsStore()) {
        // A store is a property write by name: it uses the 255 marker, pushes no result, and
        // leaves the context as it is.
        call.ByteArg = 255;
        m_script.SetMemberRef(mkPropertyWrite, nullptr, call);
        return;
    }
    if (method) {
        call.ByteArg = uint8_t(e.ArgumentCount);
        call.WordArg = 1;
        m_script.SetMemberRef(mkMethodCall, nullptr, call);
    } else {
        // Used as a statement, a name without arguments is called as a method.
        call.WordArg = e.Mode == emStatementCall ? 1 : 0;
        m_script.SetMemberRef(mkPropertyRead, nullptr, call);
    }
    if (e.ValueNeeded())
        Emit(inPushOutput);
    // The class of a late-bound result is not known, so the next member in the chain is also bound
    // by name.
    m_context = TElementClass{TContextKind::Unknown};
}

} // namespace velmora
