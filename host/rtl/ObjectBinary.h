#pragma once
// Our binary encoding of a component stream and the conversions between it
// and the text form. The binary form holds exactly what the intermediate tree
// holds, so text -> binary -> text reproduces the text.
//
// Layout (integers little-endian, lengths as unsigned LEB128):
//   signature "VLCS" 0x01
//   object   := flags:u8 [position:zigzag] className:utf8 name:utf8
//               { property } 0x00 { object } 0x00
//     flags  := 0xF0 | 1 (inherited) | 2 (has position) | 4 (inline)
//   property := name:utf8 (non-empty) value
//   value    := kind:u8 payload (see TBinaryValueTag in ObjectBinary.cpp)
// The reader treats the bytes as untrusted: every length is checked against
// what is left in the stream before anything is allocated, nesting is bounded,
// and any fault raises EReadError naming the problem and the byte offset.

#include "host/rtl/ObjectTextTree.h"

namespace velmora {

class TStream;

void WriteObjectBinary(const TStreamObject& root, TStream& stream);
TStreamObject ReadObjectBinary(TStream& stream);
// True when the stream at its position starts with the binary signature;
// the position is left where it was.
bool IsObjectBinary(TStream& stream);

// Text form (from the input's position to its end) to the binary form, and back.
void ObjectTextToBinary(TStream& input, TStream& output);
void ObjectBinaryToText(TStream& input, TStream& output);

} // namespace velmora
