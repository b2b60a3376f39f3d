#pragma once
// Compiled code streams: a script's instructions, script information, used
// units and implicit class references as bytes that load later without the
// source.
//
// Layout (integers little-endian, texts UTF-16LE without terminator, lengths
// in code units):
//   header (92 bytes): signature "luPascal Executable File" + U+001A (50 bytes),
//     version 4, a reserved byte, int32 Nc, int32 Nu, int32 Ni, 28 reserved bytes
//   Nc class references: int32 class index, int32 member index, is-method byte,
//     3 reserved, int32 class name length, int32 member name length, the names
//   Nu used units: int32 name length, default-instance byte, script byte,
//     2 reserved, int32 source offset, the name
//   Ni bytes of script information (our binary component stream of one
//     TluScriptInfo object)
//   instruction records to the end: int32 Text length, int32 MemberClass
//     length, Inst, ByteArg, int16 WordArg, SourcePos, IntArg, IntArg2,
//     IntArg3, IntArg4, then Text and MemberClass
// Reserved bytes are written 0 and ignored when read.
//
// Instructions are stored as the compiler left them: jump operands are
// instruction index + 1, host calls address classes and members by position
// (with their names beside them), SourcePos is a character offset.
//
// Files are untrusted: DecodeCompiledCode checks every count, length, index
// and operand before it is used and raises EluInternalError "Unable to read
// stream (<problem> at byte <offset>)" for the first fault.

#include "engine/SimplifiedCode.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace velmora {

class TCodeList;
class TluScript;
class TluScriptInfo;

// A member whose result or property class the compiled code relies on: the
// loading scripter registers that class again before the code runs.
struct TluClassRef {
    int ClassIndex = 0;
    int MemberIndex = 0;
    bool IsMethod = false;
    QString MemberName;
    QString ClassName;
    friend bool operator==(const TluClassRef&, const TluClassRef&) = default;
};
using TluClassRefs = std::vector<TluClassRef>;

// A library or unit the script uses.
struct TluUsedUnit {
    QString Name;
    bool IsUses = true;       // `uses`: the library is also a default instance (false: `imports`)
    bool ScriptBased = false; // a library made from a script unit
    int SourcePos = 0;        // where the name stands in the source
    friend bool operator==(const TluUsedUnit&, const TluUsedUnit&) = default;
};
using TluUsedUnits = std::vector<TluUsedUnit>;

namespace compiled_code {

constexpr int HeaderSize = 92;
constexpr int ClassRefHeadSize = 20;
constexpr int UsedUnitHeadSize = 12;
constexpr int InstructionHeadSize = 32;
constexpr uint8_t FormatVersion = 4;
// "luPascal Executable File" followed by U+001A.
QString Signature();

// A decoded stream. Its instructions went into the code list given to the
// decoder and were verified there; the information block is kept as bytes,
// which DecodeScriptInfo checks and applies.
struct TCompiledCode {
    TluClassRefs ClassRefs;
    TluUsedUnits UsedUnits;
    QByteArray InfoBlock;
    int64_t InfoOffset = 0;                  // where the block starts in the stream
    std::vector<int64_t> InstructionOffsets; // where each record starts
    // The stream with its reserved bytes written 0: what saving the loaded code writes.
    QByteArray Canonical;
};

} // namespace compiled_code

// The bytes of a script's code as it stands (unlinked, positions unresolved).
QByteArray EncodeCompiledCode(const TluScript& script, const TluClassRefs& classRefs, const TluUsedUnits& usedUnits);

// Checks and decodes a stream; its instructions are appended to code (which
// the caller clears when the stream is refused). Signature and version faults
// raise "Invalid executable file signature" and "%d not is a valid executable
// file version, expected 4"; every other fault "Unable to read stream (...)".
compiled_code::TCompiledCode DecodeCompiledCode(const QByteArray& bytes, TCodeList& code);

// The information block: our binary component stream of one TluScriptInfo object.
QByteArray EncodeScriptInfo(const TluScriptInfo& info);
// Fills the (cleared) information from a block; a fault raises EluInternalError
// "Unable to read stream (...)" with offsets counted from blockOffset.
void DecodeScriptInfo(const QByteArray& block, TluScriptInfo& info, int64_t blockOffset);

} // namespace velmora
