/*
 * Converts one host argument into a script value, choosing the Variant kind by the entry's kind
 * tag.
 */
#include "engine/HostArgs.h"

namespace velmora {

Variant HostArgToVariant(const THostArg& arg)
{
    switch (arg.kind) {
    case THostArg::vtInteger:
    case THostArg::vtObject:
        return Variant(int32_t(arg.integer));
    case THostArg::vtBoolean:
        return Variant(arg.integer != 0);
    case THostArg::vtChar:
    case THostArg::vtWideChar:
        return Variant(QString(QChar(char16_t(arg.integer))));
    case THostArg::vtExtended:
        return Variant(arg.real);
    case THostArg::vtString:
    case THostArg::vtAnsiString:
    case THostArg::vtUnicodeString:
        return Variant(arg.text);
    case THostArg::vtInt64:
        // A double holds integers exactly only up to 2^53, so larger 64-bit values round.
        return Variant(double(arg.integer));
    case THostArg::vtVariant:
        // A null variant pointer gives Null, not a reference.
        return arg.variant ? Variant::ByRef(arg.variant) : Variant::Null();
    default:
        return Variant::Null();
    }
}

} // namespace velmora
