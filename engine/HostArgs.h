#pragma once
// THostArg: one entry of a host argument list (the values a host routine hands
// to a script routine, for example the arguments of an event).

#include "host/rtl/Variant.h"

#include <QString>
#include <cstdint>

namespace velmora {

struct THostArg {
    enum Kind : uint8_t {
        vtInteger, vtBoolean, vtChar, vtExtended, vtString, vtPointer, vtPChar, vtObject, vtClass,
        vtWideChar, vtPWideChar, vtAnsiString, vtCurrency, vtVariant, vtInterface, vtWideString,
        vtInt64, vtUnicodeString,
    };

    Kind kind = vtPointer;
    int64_t integer = 0;          // vtInteger, vtObject (handle), vtInt64, vtBoolean, vtChar, vtWideChar
    double real = 0;              // vtExtended
    QString text;                 // the string kinds
    Variant* variant = nullptr;   // vtVariant: the caller's variant, passed by reference

    static THostArg Integer(int32_t value) { THostArg a; a.kind = vtInteger; a.integer = value; return a; }
    static THostArg Boolean(bool value) { THostArg a; a.kind = vtBoolean; a.integer = value; return a; }
    static THostArg Char(char16_t value) { THostArg a; a.kind = vtChar; a.integer = value; return a; }
    static THostArg WideChar(char16_t value) { THostArg a; a.kind = vtWideChar; a.integer = value; return a; }
    static THostArg Extended(double value) { THostArg a; a.kind = vtExtended; a.real = value; return a; }
    static THostArg String(const QString& value) { THostArg a; a.kind = vtString; a.text = value; return a; }
    static THostArg AnsiString(const QString& value) { THostArg a; a.kind = vtAnsiString; a.text = value; return a; }
    static THostArg UnicodeString(const QString& value) { THostArg a; a.kind = vtUnicodeString; a.text = value; return a; }
    static THostArg Object(int32_t handle) { THostArg a; a.kind = vtObject; a.integer = handle; return a; }
    static THostArg Int64(int64_t value) { THostArg a; a.kind = vtInt64; a.integer = value; return a; }
    static THostArg VariantRef(Variant* value) { THostArg a; a.kind = vtVariant; a.variant = value; return a; }
    static THostArg Pointer() { return THostArg(); }
};

// Integer and object entries become Integer, Boolean entries Boolean, a
// character a one-character text, extended floats Double, short, 8-bit and
// Unicode strings a text, 64-bit integers Double, a variant entry a reference
// to the caller's variant; any other entry Null.
Variant HostArgToVariant(const THostArg& arg);

} // namespace velmora
