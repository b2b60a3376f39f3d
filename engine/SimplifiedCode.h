#pragma once
// TSimplifiedCode: one instruction record of a script's code list.
//
// The first group of fields is what compiled code stores; their widths are
// fixed by that format. Addresses do not fit those 32-bit operands on a 64-bit
// machine, so everything the link step binds (the handler, jump targets, the
// host-call binding, a breakpoint) lives in a second group that is never saved.

#include "host/rtl/Variant.h"

#include <QString>
#include <cstdint>
#include <cstring>

namespace velmora {

class TluVirtualMachine;
struct TSimplifiedCode;
// Opaque bindings filled by later layers: the class registry's bound wrapper
// for host calls, and the debugger's breakpoint patch.
struct TluHostLink;
struct TluBreakPointLink;

// The machine's routine for one opcode: a plain function, so dispatch is one indirect call.
using TInstructionHandler = void (*)(TluVirtualMachine& machine, TSimplifiedCode& instruction);

struct TSimplifiedCode {
    // --- Saved fields ---
    uint8_t Inst = 0;     // opcode (TInstruction)
    uint8_t ByteArg = 0;  // argument count, index count, constant selector, comparison sense
    int16_t WordArg = 0;  // 1 when a member is used with call syntax
    int32_t IntArg = 0;   // variable index, constant, jump target (index), class, local count
    int32_t IntArg2 = 0;
    int32_t IntArg3 = 0;  // low half of DoubleArg
    int32_t IntArg4 = 0;  // high half of DoubleArg
    int32_t SourcePos = 0;
    QString Text;
    QString MemberClass;
    TSimplifiedCode* Next = nullptr;

    // The float constant shares its bits with IntArg3 (low) and IntArg4 (high).
    double DoubleArg() const noexcept
    {
        uint64_t bits = uint64_t(uint32_t(IntArg3)) | (uint64_t(uint32_t(IntArg4)) << 32);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    void SetDoubleArg(double value) noexcept
    {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        IntArg3 = int32_t(uint32_t(bits));
        IntArg4 = int32_t(uint32_t(bits >> 32));
    }

    // --- Linked fields (never saved) ---
    int32_t Index = 0;                     // position in the code list
    TInstructionHandler Handler = nullptr; // bound by the link step
    TSimplifiedCode* Target = nullptr;     // IntArg as an instruction: jump or call target, handler start
    TSimplifiedCode* Target2 = nullptr;    // IntArg3 as an instruction: end of a protected block;
                                           // inJump: its target when fused sequences may skip the jump
    bool TargetPreset = false;             // Target was bound while compiling; the link step keeps it
    bool ClassLinked = false;              // ClassValue holds the linked class reference
    int32_t ClassValue = 0;                // class reference value of inPushClass / inCastClass
    int32_t ObjectHandle = 0;              // target object of a host call (default instance, with-object)
    Variant Constant;                      // the pushed or stored constant, prepared at link time
    TluHostLink* HostLink = nullptr;       // the class registry's binding of a host call
    TluBreakPointLink* BreakPoint = nullptr;

    // The row of a resolved source position (low 20 bits).
    int Row() const noexcept { return SourcePos & 0xFFFFF; }
};

} // namespace velmora
