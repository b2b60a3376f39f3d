#pragma once
// Published methods: member functions a class makes findable by name, so a
// designer can show the name of an event's handler and set a handler typed
// by name. A class registers them in its Publish():
//
//   void TForm1::Publish()
//   {
//       RegisterMethod<&TForm1::Button1Click>(QStringLiteral("Button1Click"));
//   }
//
// The code of a published method is the same TMethodCode that MakeMethod
// uses, so MakeMethod<&TForm1::Button1Click>(form) and
// TMethod(MethodAddress(cls, "Button1Click"), form) are equal values.
// Lookups walk the class and its ancestors; names compare without regard to
// case, the most derived class's entry wins.

#include "host/rtl/Method.h"

namespace velmora {

namespace detail {
template <auto Fn>
struct MemberFunctionClass;
template <class C, class R, class... A, R (C::*Fn)(A...)>
struct MemberFunctionClass<Fn> {
    using Class = C;
};

// Registers the code under the name in the class; a second registration of
// the same name in the same class replaces the first.
void AddPublishedMethod(TClass cls, const QString& name, const TMethodCode* code);
} // namespace detail

// Publishes a member function under `name` in the class that declares it.
template <auto Fn>
void RegisterMethod(const QString& name)
{
    using C = typename detail::MemberFunctionClass<Fn>::Class;
    detail::AddPublishedMethod(C::StaticClass(), name, &detail::MemberThunk<Fn>::code);
}

// The code of the published method of that name; nullptr when none.
const TMethodCode* MethodAddress(TClass cls, QStringView name);
// The name under which the class (or an ancestor) publishes the code; empty
// when it publishes none.
QString MethodName(TClass cls, const TMethodCode* code);

} // namespace velmora
