// Text functions of the system library.
#include "engine/MachineInterface.h"
#include "host/rtl/StrUtils.h"
#include "host/rtl/VariantConversions.h"
#include "libraries/LibraryFramework.h"
#include "libraries/SystemLibraryGroups.h"

namespace velmora {

namespace {

using CompareFunction = int (*)(const QString&, const QString&);

// Reads input argument i converted to text by GetInputArgAsString. Every wrapper below that takes
// text reads it through here, so they all convert non-text arguments the same way.
QString Text(TluVirtualMachine& machine, int i)
{
    return GetInputArgAsString(machine, i);
}

// Turns any one-argument text function into a host call: argument 0 is read as text, and F's
// result is wrapped in a Variant and returned. DefineStringFunctions instantiates it once per
// function, for example TextResult<&Trim>.
template <auto F>
void TextResult(TluVirtualMachine& machine)
{
    ReturnOutputArg(machine, Variant(F(Text(machine, 0))));
}

// Both arguments are passed to F in script order (0 then 1), and F's integer result is returned.
// The CompareFunction parameter type admits only functions taking two QString references.
template <CompareFunction F>
void CompareResult(TluVirtualMachine& machine)
{
    ReturnOutputArg(machine, Variant(F(Text(machine, 0), Text(machine, 1))));
}

void IsValidIdentFunction(TluVirtualMachine& machine)
{
    // Only one script argument is read; the second parameter of IsValidIdent is always passed as
    // false here.
    ReturnOutputArg(machine, Variant(IsValidIdent(Text(machine, 0), false)));
}

void CopyFunction(TluVirtualMachine& machine)
{
    // Index and count are read through GetInputArgAsInteger, and how out-of-range values are
    // handled is left to Copy.
    ReturnOutputArg(machine, Variant(Copy(Text(machine, 0), GetInputArgAsInteger(machine, 1),
                                          GetInputArgAsInteger(machine, 2))));
}

// Delete(var S, Index, Count)
void DeleteFunction(TluVirtualMachine& machine)
{
    // Delete works on a local copy and writes the result back into argument 0. That argument is
    // the one listed as {0} when Delete is registered, so the script's variable sees the change.
    QString text = Text(machine, 0);
    Delete(text, GetInputArgAsInteger(machine, 1), GetInputArgAsInteger(machine, 2));
    SetInputArg(machine, 0, Variant(text));
}

// Insert(Source, var S, Index)
void InsertFunction(TluVirtualMachine& machine)
{
    // Argument order follows Insert(Source, var S, Index): S is argument 1 and is edited in place.
    // It is written back to argument 1, matching the {1} given at registration.
    QString text = Text(machine, 1);
    Insert(Text(machine, 0), text, GetInputArgAsInteger(machine, 2));
    SetInputArg(machine, 1, Variant(text));
}

void PosFunction(TluVirtualMachine& machine)
{
    // The position is cast to int so that it is returned as a script integer; PosPure casts it the
    // same way.
    ReturnOutputArg(machine, Variant(int(Pos(Text(machine, 0), Text(machine, 1)))));
}

void LengthFunction(TluVirtualMachine& machine)
{
    // A text's length is read in place, without taking a share of it.
    const Variant& value = GetInputArg(machine, 0);
    // When the argument is already text, its length is read from the view without a conversion.
    // Any other value is converted by Text first, and the length of that converted string is
    // returned.
    if (value.IsText()) {
        ReturnOutputArg(machine, Variant(int(value.TextView().size())));
        return;
    }
    ReturnOutputArg(machine, Variant(int(Text(machine, 0).size())));
}

// --- Fast paths for text and Integer arguments (see TluHostLink::Pure) ---

// The argument when it is a text (one reference deep, as the wrappers read it).
const Variant* TextArg(const Variant* args, int i)
{
    // Only one level of reference is followed. A value that is not text after that step yields
    // nullptr, which makes the caller's fast path return false.
    const Variant& value = args[i].Deref();
    return value.IsText() ? &value : nullptr;
}

// Only an exact varInteger qualifies. Any other numeric or ordinal type yields nullptr, and the
// fast path is declined.
const Variant* IntegerArg(const Variant* args, int i)
{
    const Variant& value = args[i].Deref();
    return value.Type() == varInteger ? &value : nullptr;
}

// This is the fast form of TextResult for UpperCase and LowerCase. It returns false, producing no
// result, unless argument 0 is text; F must accept a QStringView.
template <QString (*F)(QStringView)>
bool TextResultPure(const Variant* args, Variant& result)
{
    const Variant* text = TextArg(args, 0);
    if (!text)
        return false;
    result = Variant(F(text->TextView()));
    return true;
}

bool CopyPure(const Variant* args, Variant& result)
{
    const Variant* text = TextArg(args, 0);
    const Variant* index = IntegerArg(args, 1);
    const Variant* count = IntegerArg(args, 2);
    // All three arguments must already have the exact types. For example, a float index makes
    // IntegerArg return nullptr, so the call is declined as a whole.
    if (!text || !index || !count)
        return false;
    result = Variant(Copy(text->TextView(), index->RawInt(), count->RawInt()));
    return true;
}

bool PosPure(const Variant* args, Variant& result)
{
    const Variant* part = TextArg(args, 0);
    const Variant* text = TextArg(args, 1);
    if (!part || !text)
        return false;
    // The int cast matches PosFunction, so both paths produce the same result type.
    result = Variant(int(Pos(part->TextView(), text->TextView())));
    return true;
}

bool LengthPure(const Variant* args, Variant& result)
{
    const Variant* text = TextArg(args, 0);
    if (!text)
        return false;
    result = Variant(int(text->TextView().size()));
    return true;
}

bool ChrPure(const Variant* args, Variant& result)
{
    const Variant* code = IntegerArg(args, 0);
    if (!code)
        return false;
    // Only the low 16 bits are kept. For example, 65601 (0x10041) gives 0x41 and -1 gives 0xFFFF,
    // and the same masking is used in ChrFunction.
    result = Variant::FromChar(char16_t(uint32_t(code->RawInt()) & 0xFFFF));
    return true;
}

// Chr: the character of a 16-bit code.
void ChrFunction(TluVirtualMachine& machine)
{
    // The mask is identical to ChrPure's, so the fast path and the general path agree for every
    // integer.
    const auto code = char16_t(uint32_t(GetInputArgAsInteger(machine, 0)) & 0xFFFF);
    ReturnOutputArg(machine, Variant::FromChar(code));
}

// Ord: the code of a text's first character (0 for the empty text). An
// ordinal value (integer, Boolean) is its own ordinal number.
void OrdFunction(TluVirtualMachine& machine)
{
    const Variant& value = GetInputArg(machine, 0);
    // An ordinal is returned as its own number through VarToInteger. Every other value is
    // converted to text, and the code of its first character is taken.
    if (value.IsOrdinal()) {
        ReturnOutputArg(machine, Variant(VarToInteger(value)));
        return;
    }
    const QString text = VarToText(value);
    // at(0) is the first UTF-16 code unit, so a character outside the Basic Multilingual Plane
    // yields its high surrogate.
    ReturnOutputArg(machine, Variant(text.isEmpty() ? 0 : int(text.at(0).unicode())));
}

void VarToStrFunction(TluVirtualMachine& machine)
{
    ReturnOutputArg(machine, Variant(Text(machine, 0)));
}

} // namespace

void DefineStringFunctions(TluClass& entry)
{
    // Each entry gives the script name, the argument count, the result kind and the host link.
    // Entries that also set Proc.Pure get a fast path for exactly typed arguments; the Ansi and
    // Compare functions have none.
    DefineFunction(entry, QStringLiteral("UpperCase"), 1, rkString, TluHostLink(&TextResult<&UpperCase>)).Proc.Pure =
        &TextResultPure<&UpperCase>;
    DefineFunction(entry, QStringLiteral("LowerCase"), 1, rkString, TluHostLink(&TextResult<&LowerCase>)).Proc.Pure =
        &TextResultPure<&LowerCase>;
    DefineFunction(entry, QStringLiteral("AnsiUpperCase"), 1, rkString, TluHostLink(&TextResult<&AnsiUpperCase>));
    DefineFunction(entry, QStringLiteral("AnsiLowerCase"), 1, rkString, TluHostLink(&TextResult<&AnsiLowerCase>));
    DefineFunction(entry, QStringLiteral("CompareStr"), 2, rkInteger, TluHostLink(&CompareResult<&CompareStr>));
    DefineFunction(entry, QStringLiteral("CompareText"), 2, rkInteger, TluHostLink(&CompareResult<&CompareText>));
    DefineFunction(entry, QStringLiteral("AnsiCompareStr"), 2, rkInteger, TluHostLink(&CompareResult<&AnsiCompareStr>));
    DefineFunction(entry, QStringLiteral("AnsiCompareText"), 2, rkInteger,
                   TluHostLink(&CompareResult<&AnsiCompareText>));
    DefineFunction(entry, QStringLiteral("Trim"), 1, rkString, TluHostLink(&TextResult<&Trim>));
    DefineFunction(entry, QStringLiteral("TrimLeft"), 1, rkString, TluHostLink(&TextResult<&TrimLeft>));
    DefineFunction(entry, QStringLiteral("TrimRight"), 1, rkString, TluHostLink(&TextResult<&TrimRight>));
    DefineFunction(entry, QStringLiteral("IsValidIdent"), 1, rkBoolean, TluHostLink(&IsValidIdentFunction));
    DefineFunction(entry, QStringLiteral("Copy"), 3, rkString, TluHostLink(&CopyFunction)).Proc.Pure = &CopyPure;
    // The trailing list names the argument written back to the caller: 0 for Delete and 1 for
    // Insert.
    DefineFunction(entry, QStringLiteral("Delete"), 3, rkNone, TluHostLink(&DeleteFunction), {0});
    DefineFunction(entry, QStringLiteral("Insert"), 3, rkNone, TluHostLink(&InsertFunction), {1});
    DefineFunction(entry, QStringLiteral("Pos"), 2, rkInteger, TluHostLink(&PosFunction)).Proc.Pure = &PosPure;
    DefineFunction(entry, QStringLiteral("Length"), 1, rkInteger, TluHostLink(&LengthFunction)).Proc.Pure = &LengthPure;
    DefineFunction(entry, QStringLiteral("Chr"), 1, rkString, TluHostLink(&ChrFunction)).Proc.Pure = &ChrPure;
    DefineFunction(entry, QStringLiteral("Ord"), 1, rkInteger, TluHostLink(&OrdFunction));
    DefineFunction(entry, QStringLiteral("VarToStr"), 1, rkString, TluHostLink(&VarToStrFunction));
}

} // namespace velmora
