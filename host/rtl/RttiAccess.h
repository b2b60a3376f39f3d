#pragma once
// Published properties by name: lookup, sorted lists and typed get/set.
// Names compare without regard to case. Every accessor raises
// EPropertyError "Property %s does not exist" for an unknown name and the
// TPropInfo errors (wrong kind, read-only, out of range) otherwise.

#include "host/rtl/RttiProperty.h"

#include <vector>

namespace velmora {

// nullptr when the class has no published property of that name.
const TPropInfo* GetPropInfo(TClass cls, QStringView name);
const TPropInfo* GetPropInfo(const TObject* instance, QStringView name);
// As GetPropInfo, raising EPropertyError when the property does not exist.
const TPropInfo* FindPropInfo(const TObject* instance, QStringView name);

// The published properties of the class and its ancestors whose kind is in
// `kinds`, sorted by name.
std::vector<const TPropInfo*> GetPropList(TClass cls, TTypeKinds kinds = tkAny);
std::vector<const TPropInfo*> GetPropList(const TObject* instance, TTypeKinds kinds = tkAny);

bool IsPublishedProp(const TObject* instance, QStringView name);
bool IsStoredProp(const TObject* instance, QStringView name);
TTypeKind PropType(const TObject* instance, QStringView name);

// Ordinal kinds: integers, characters, enumerations and sets (bit pattern).
int64_t GetOrdProp(const TObject* instance, QStringView name);
void SetOrdProp(TObject* instance, QStringView name, int64_t value);
// Enumerations by value name. SetEnumProp raises EPropertyError for an
// unknown name ("Invalid enumeration value 'x' for property P (TType)").
QString GetEnumProp(const TObject* instance, QStringView name);
void SetEnumProp(TObject* instance, QStringView name, QStringView value);
// Sets as "a,b" (optionally in brackets).
QString GetSetProp(const TObject* instance, QStringView name, bool brackets = false);
void SetSetProp(TObject* instance, QStringView name, QStringView value);
int64_t GetInt64Prop(const TObject* instance, QStringView name);
void SetInt64Prop(TObject* instance, QStringView name, int64_t value);
double GetFloatProp(const TObject* instance, QStringView name);
void SetFloatProp(TObject* instance, QStringView name, double value);
QString GetStrProp(const TObject* instance, QStringView name);
void SetStrProp(TObject* instance, QStringView name, const QString& value);
Variant GetVariantProp(const TObject* instance, QStringView name);
void SetVariantProp(TObject* instance, QStringView name, const Variant& value);
// With `minClass`, a value that is not of that class reads as nullptr.
TObject* GetObjectProp(const TObject* instance, QStringView name, TClass minClass = nullptr);
void SetObjectProp(TObject* instance, QStringView name, TObject* value);
TMethod GetMethodProp(const TObject* instance, QStringView name);
void SetMethodProp(TObject* instance, QStringView name, const TMethod& value);

} // namespace velmora
