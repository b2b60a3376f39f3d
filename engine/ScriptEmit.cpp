// The code-emitting operations of TluScript: instructions, labels, variable
// declaration and lookup, the fused stores and variable tests, compile stacks.
#include "engine/EngineErrors.h"
#include "engine/LanguageCompiler.h"
#include "engine/MachineOps.h"
#include "engine/Script.h"
#include "engine/ScriptOwner.h"

namespace velmora {

int TluScript::ParserPosition() const
{
    // 0 when no compiler is attached, so positions recorded outside a compile fall at the start of
    // the text.
    return m_compiler ? m_compiler->Position() : 0;
}

TSimplifiedCode& TluScript::AppendInstruction(TInstruction inst)
{
    // A new record follows any label defined before it, so it may be fused again; the handler
    // marks it as not yet linked to a machine routine.
    m_labelAtEnd = false;
    TSimplifiedCode& record = m_code.Append(inst);
    record.Handler = MachineUnlinkedHandler();
    return record;
}

// --- Labels ---

void TluScript::DefineLabel(const QString& name)
{
    TLabelSpec& label = m_labels.FindOrAdd(name);
    // The label designates Index + 1, the instruction appended next: with 7 as the last index,
    // every jump to it gets 8.
    label.Index = LastIndex();
    label.Defined = true;
    // Every reference recorded before the definition is patched now through its stored record
    // pointer.
    for (const TLabelFixup& fixup : label.Fixups)
        fixup.Record->IntArg = label.Index + 1;
    label.Fixups.clear();
    // Keeps FusibleLast from rewriting the instruction before the label.
    m_labelAtEnd = true;
}

// The referring instruction must already be the last one: it gets the target when the label is
// defined, otherwise it is recorded for patching and 0 stands as its target. With no code at all
// nothing is recorded.
int TluScript::ReferenceLabel(const QString& name)
{
    TLabelSpec& label = m_labels.FindOrAdd(name);
    TSimplifiedCode* last = m_code.Last();
    if (label.Defined) {
        if (last)
            last->IntArg = label.Index + 1;
        return label.Index + 1;
    }
    if (last)
        label.Fixups.push_back(TLabelFixup{last->Index, last});
    return 0;
}

void TluScript::ResolvePendingLabels()
{
    for (int i = 0; i < m_labels.Count(); ++i) {
        TLabelSpec& label = m_labels.At(i);
        // Only labels referenced but never defined still have fixups.
        if (label.Fixups.empty())
            continue;
        if (m_isDebugScript) {
            // A watch script calls routines of the script it watches: bind the
            // call straight to that routine's entry.
            TluRoutineInfo* routine = m_info.FindRoutine(label.Name);
            // A routine of that name in m_info with an entry satisfies every pending reference;
            // the record targets the entry directly instead of through IntArg.
            if (routine && routine->EntryInstruction) {
                for (const TLabelFixup& fixup : label.Fixups) {
                    fixup.Record->Target = routine->EntryInstruction;
                    fixup.Record->TargetPreset = true;
                }
                label.Fixups.clear();
                continue;
            }
        }
        // The error points at the first reference's source position.
        CompileError(QStringLiteral("Unknown method ou subroutine: '%1'").arg(label.Name),
                     label.Fixups.front().Record->SourcePos);
    }
}

// --- Variables ---

TluVariableInfo* TluScript::FindVariable(const QString& name)
{
    // Locals are searched before globals, so a local hides a global of the same name.
    if (m_routine) {
        if (TluVariableInfo* variable = m_routine->Variables.Find(name))
            return variable;
    }
    if (TluVariableInfo* variable = m_info.Globals.Find(name))
        return variable;
    // Implicit declaration happens only inside a routine, as a local that is no argument (argument
    // index -1) and takes the parser position.
    if ((!m_owner->RequireDeclarations() || m_laxMode) && m_routine)
        return DeclareVariable(name, -1, -1, false, moNone);
    CompileError(QStringLiteral("Undeclared variable '%1'").arg(name), ParserPosition());
    return nullptr;
}

TluVariableInfo* TluScript::DeclareVariable(const QString& name, int argIndex, int sourcePos, bool global,
                                            TluModifier modifier)
{
    if (sourcePos == -1)
        sourcePos = ParserPosition();
    TluVariableInfo* variable = nullptr;
    if (global) {
        if (m_info.Globals.Find(name))
            CompileError(QStringLiteral("Redeclaration of global identifier '%1'").arg(name), ParserPosition());
        variable = &m_info.Globals.Add(name);
        variable->Global = true;
    } else {
        // A local declared with no routine being compiled is an internal error, thrown instead of
        // reported.
        if (!m_routine)
            throw EluInternalError(QStringLiteral("No routine is being compiled to declare '%1' in").arg(name));
        if (m_routine->Variables.Find(name))
            CompileError(QStringLiteral("Redeclaration of identifier '%1'").arg(name), sourcePos);
        variable = &m_routine->Variables.Add(name);
        // Only arguments (index 0 or more) count toward ArgCount.
        if (argIndex >= 0)
            ++m_routine->ArgCount;
        if (modifier == moVar)
            m_routine->ByRefArgMask = int(uint32_t(m_routine->ByRefArgMask) | (1u << (argIndex & 31)));
    }
    variable->ArgIndex = argIndex;
    variable->Modifier = modifier;
    variable->DeclarationSourcePos = sourcePos;
    return variable;
}

// --- Fusions ---

// The last instruction, when a fusion may rewrite it. A label defined after it
// designates the instruction that would follow; rewriting would make jumps to
// that label skip the store or test, so no fusion happens then.
TSimplifiedCode* TluScript::FusibleLast() const
{
    return m_labelAtEnd ? nullptr : m_code.Last();
}

void TluScript::EmitStoreVariable(TluVariableInfo& variable, bool initializing)
{
    const QString& name = variable.VarName;
    // A constant takes a store only while initializing.
    if (variable.Modifier == moConst && !initializing) {
        CompileError(QStringLiteral("Cannot assign a value to constant '%1'").arg(name), ParserPosition());
        return;
    }
    // Globals never fuse: a store always appends inStoreGlobalVar.
    if (variable.Global) {
        if (variable.Modifier == moVar) {
            CompileError(QStringLiteral("Internal error: Trying to generate StoreGlobalVarRef(%1)").arg(name),
                         ParserPosition());
            return;
        }
        TSimplifiedCode& store = AppendInstruction(inStoreGlobalVar);
        store.IntArg = variable.VariableIndex();
        store.Text = name;
        store.SourcePos = ParserPosition();
        return;
    }

    const bool ref = variable.Modifier == moVar;
    const int index = variable.VariableIndex();
    TSimplifiedCode* last = FusibleLast();
    // -1 stands for no fusible instruction and falls to the default case.
    switch (last ? last->Inst : -1) {
    case inPushInteger:
        // The pushed integer moves from IntArg to IntArg3 so IntArg can hold the variable: pushing
        // 5 and storing to variable 3 gives IntArg 3, IntArg3 5.
        last->Inst = ref ? inStoreVarRefInteger : inStoreVarInteger;
        last->IntArg3 = last->IntArg;
        last->IntArg = index;
        last->Text = name;
        return;
    case inPushDouble:
        // Only IntArg and Text change, so any other field the push filled stays as it was.
        last->Inst = ref ? inStoreVarRefDouble : inStoreVarDouble;
        last->IntArg = index;
        last->Text = name;
        return;
    case inPushString:
        // Text keeps the literal and gains the name, and IntArg4 marks the split: literal "abc"
        // stored to s gives Text "abcs", IntArg4 3.
        last->Inst = ref ? inStoreVarRefString : inStoreVarString;
        last->IntArg = index;
        last->IntArg4 = int32_t(last->Text.size());
        last->Text += name;
        return;
    case inPushConst:
        last->Inst = ref ? inStoreVarRefConst : inStoreVarConst;
        last->IntArg = index;
        last->IntArg4 = int32_t(last->Text.size());
        last->Text += name;
        return;
    case inPushVar:
        // The source variable stays in IntArg, the target goes to IntArg3, and the target name
        // follows the source text from offset IntArg4.
        last->Inst = ref ? inCopyVarRef : inCopyVar;
        last->IntArg3 = index;
        last->IntArg4 = int32_t(last->Text.size());
        last->Text += name;
        return;
    default: {
        // A fused record keeps the push's source position; only an appended store takes the parser
        // position.
        TSimplifiedCode& store = AppendInstruction(ref ? inStoreVarRef : inStoreVar);
        store.IntArg = index;
        store.Text = name;
        store.SourcePos = ParserPosition();
        return;
    }
    }
}

// Turns a preceding push into a test of the variable against the pushed value, jumping to label;
// the value leaves IntArg first because IntArg ends as the jump target.
void TluScript::EmitVarTest(int variableIndex, const QString& name, int sense, const QString& label)
{
    TSimplifiedCode* last = FusibleLast();
    switch (last ? last->Inst : -1) {
    case inPushInteger:
        last->Inst = inVarTestInteger;
        // The integer moves to IntArg4 and the variable goes to IntArg3.
        last->IntArg4 = last->IntArg;
        last->IntArg3 = variableIndex;
        break;
    case inPushDouble:
        last->Inst = inVarTestDouble;
        last->IntArg2 = variableIndex;
        break;
    case inPushString:
        last->Inst = inVarTestString;
        last->IntArg3 = variableIndex;
        // As in a string store, IntArg4 marks where the literal ends and the name begins.
        last->IntArg4 = int32_t(last->Text.size());
        break;
    case inPushVar:
        last->Inst = inVarTestVar;
        // The pushed variable's index moves to IntArg3 and its text ends at IntArg2; the tested
        // variable goes to IntArg4.
        last->IntArg2 = int32_t(last->Text.size());
        last->IntArg3 = last->IntArg;
        last->IntArg4 = variableIndex;
        break;
    default:
        last = &AppendInstruction(inVarTest);
        last->IntArg3 = variableIndex;
        last->SourcePos = ParserPosition();
        break;
    }
    // sense is narrowed to one byte, so values outside 0 to 255 wrap.
    last->ByteArg = uint8_t(sense);
    // The string and variable tests keep the pushed text ahead of the name; the others replace it.
    if (last->Inst == inVarTestString || last->Inst == inVarTestVar)
        last->Text += name;
    else
        last->Text = name;
    // The test is now the last instruction, so a pending fixup of the label lands on it.
    last->IntArg = ReferenceLabel(label);
}

int32_t TluScript::MemberRefCode(TluMemberKind kind, int classIndex, int memberIndex)
{
    // memberIndex sits from bit 2 and classIndex from bit 17, with kind added at the bottom; the
    // fields stay apart only while kind < 4 and memberIndex < 32768. Kind 1, class 2, member 5
    // gives 20 + 262144 + 1 = 262165.
    return int32_t(uint32_t(memberIndex) * 4u + (uint32_t(classIndex) << 17) + uint32_t(kind));
}

void TluScript::SetMemberRef(TluMemberKind kind, const TluMemberRef* member, TSimplifiedCode& instruction)
{
    instruction.IntArg3 = 0;
    if (member) {
        instruction.IntArg4 = MemberRefCode(kind, member->ClassIndex, member->MemberIndex);
        instruction.MemberClass = member->ClassName;
    } else {
        // Without a member the code is kind alone, the same as MemberRefCode(kind, 0, 0), and
        // MemberClass is left unchanged.
        instruction.IntArg4 = kind;
    }
}

// --- Compile stacks ---

void TluScript::RaiseEmptyStack(TStackType stack)
{
    RuntimeError(QStringLiteral("Empty stack when trying to pop element ") + StackTypeName(stack));
}

void TluScript::PushStack(TStackType stack, const Variant& value)
{
    m_stacks[stack].Push(value);
}

Variant TluScript::PopStack(TStackType stack)
{
    // The empty-stack error is raised before Pop or Top touch the stack.
    if (m_stacks[stack].IsEmpty())
        RaiseEmptyStack(stack);
    return m_stacks[stack].Pop();
}

Variant TluScript::PeekStack(TStackType stack)
{
    if (m_stacks[stack].IsEmpty())
        RaiseEmptyStack(stack);
    // The value is returned by value; StackTop gives the element itself.
    return m_stacks[stack].Top().Value;
}

const TStackElement& TluScript::StackTop(TStackType stack)
{
    if (m_stacks[stack].IsEmpty())
        RaiseEmptyStack(stack);
    return m_stacks[stack].Top();
}

void TluScript::ClearStacks()
{
    // Every compile stack is emptied.
    for (TCompileStack& stack : m_stacks)
        stack.Clear();
}

} // namespace velmora
