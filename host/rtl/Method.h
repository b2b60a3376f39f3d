#pragma once
// Method values (events): a code identity plus a data object.
//
// TMethod is the generic value that RTTI copies between event properties;
// TEvent<Sig> is the typed, callable form. The code is a TMethodCode record,
// one per handler (member function or adapter), holding the identity of its
// C++ signature and a thunk that calls it on the data object. The data object
// is held weakly: once it is destroyed the value reads as unassigned and is
// never called.
//
// Event types such as TNotifyEvent are distinct C++ types declared with
// VELMORA_EVENT_TYPE, each with its method type info (name, parameters).

#include "host/rtl/Object.h"
#include "host/rtl/Rtti.h"

#include <memory>
#include <utility>

// Declares an event type: a TEvent with its own C++ type and method type info.
//   VELMORA_EVENT_TYPE(TNotifyEvent, void(TObject*))
#define VELMORA_EVENT_TYPE(Name, ...)                                                   \
    struct Name : ::velmora::TEvent<__VA_ARGS__> {                                      \
        using Base = ::velmora::TEvent<__VA_ARGS__>;                                    \
        using Base::Base;                                                               \
        Name() noexcept = default;                                                      \
        Name(const Base& event) : Base(event) {}                                        \
        static const ::velmora::TMethodTypeInfo* EventTypeInfo();                       \
    };

// Defines the type info: parameters as a Pascal list, then an optional result type.
//   VELMORA_IMPLEMENT_EVENT_TYPE(TNotifyEvent, "Sender: TObject")
#define VELMORA_IMPLEMENT_EVENT_TYPE(Name, ...)                                         \
    const ::velmora::TMethodTypeInfo* Name::EventTypeInfo()                             \
    {                                                                                   \
        using Shape = ::velmora::detail::SignatureShape<Name::Signature>;              \
        static const ::velmora::TMethodTypeInfo info(QStringLiteral(#Name),             \
            ::velmora::SignatureId<Name::Signature>(), Shape::count, Shape::varMask,    \
            __VA_ARGS__);                                                               \
        return &info;                                                                   \
    }


namespace velmora {

// Identity of a C++ signature; equal for equal signatures across the program.
template <class Sig>
const void* SignatureId() noexcept
{
    static const char tag = 0;
    return &tag;
}

struct TMethodCode {
    const void* signature; // SignatureId<R(A...)>()
    void (*thunk)();       // really R (*)(TObject* data, A...)
    const char* name;      // for diagnostics
};

class TMethod {
public:
    TMethod() noexcept = default;
    TMethod(const TMethodCode* code, TObject* data) : m_code(code), m_data(data) {}
    // A value that owns its data object (the closure of a lambda), shared by copies.
    TMethod(const TMethodCode* code, std::shared_ptr<TObject> owned)
        : m_code(code), m_data(owned.get()), m_owned(std::move(owned))
    {
    }

    const TMethodCode* Code() const noexcept { return m_code; }
    // The data object; nullptr when none was given or it has been destroyed.
    TObject* Data() const noexcept { return m_data.GetObject(); }
    // True when there is code to call and its data object (if it had one) is alive.
    bool IsAssigned() const noexcept { return m_code && !m_data.IsExpired(); }
    // True when the data object has been destroyed.
    bool IsStale() const noexcept { return m_data.IsExpired(); }
    void Clear() noexcept
    {
        m_code = nullptr;
        m_data.Reset();
        m_owned.reset();
    }

    // Same code and the same data object (identity survives the object's death).
    friend bool operator==(const TMethod& a, const TMethod& b) noexcept
    {
        return a.m_code == b.m_code && a.m_data.Identity() == b.m_data.Identity();
    }

private:
    const TMethodCode* m_code = nullptr;
    TWeakRefBase m_data;
    std::shared_ptr<TObject> m_owned;
};

[[noreturn]] void RaiseIncompatibleMethod(const TMethodCode* code);

namespace detail {
// Holds a callable as the data object of a method value.
template <class F>
class ClosureHolder final : public TObject {
public:
    explicit ClosureHolder(F fn) : function(std::move(fn)) {}
    F function;
};

template <class F, class R, class... A>
struct ClosureThunk {
    static R Call(TObject* data, A... args)
    {
        return static_cast<ClosureHolder<F>*>(data)->function(std::forward<A>(args)...);
    }
    static inline const TMethodCode code{SignatureId<R(A...)>(), reinterpret_cast<void (*)()>(&Call), "closure"};
};
} // namespace detail

template <class Sig>
class TEvent;

template <class R, class... A>
class TEvent<R(A...)> : public TMethod {
public:
    using Signature = R(A...);
    using Thunk = R (*)(TObject*, A...);

    TEvent() noexcept = default;
    // Raises EInvalidCast when the code has another signature.
    explicit TEvent(const TMethod& method) : TMethod(method)
    {
        if (method.Code() && !Accepts(method))
            RaiseIncompatibleMethod(method.Code());
    }

    // A callable (lambda, function object) for host code: the value owns a
    // copy of it; copies of the value compare equal, other closures do not.
    template <class F>
        requires(std::is_invocable_r_v<R, F&, A...> && !std::is_base_of_v<TMethod, std::decay_t<F>>
                 && !std::is_same_v<std::decay_t<F>, std::nullptr_t>)
    TEvent(F&& fn)
        : TMethod(&detail::ClosureThunk<std::decay_t<F>, R, A...>::code,
                  std::make_shared<detail::ClosureHolder<std::decay_t<F>>>(std::forward<F>(fn)))
    {
    }

    static bool Accepts(const TMethod& method) noexcept
    {
        return !method.Code() || method.Code()->signature == SignatureId<Signature>();
    }

    // Calls the handler; an unassigned value or one whose data object is gone
    // does nothing and returns R().
    R operator()(A... args) const
    {
        if (!IsAssigned()) {
            if constexpr (std::is_void_v<R>)
                return;
            else
                return R();
        }
        auto thunk = reinterpret_cast<Thunk>(Code()->thunk);
        return thunk(Data(), std::forward<A>(args)...);
    }
};

namespace detail {

// Number of parameters and the parameters passed by non-const reference (var).
template <class Sig>
struct SignatureShape;
template <class R, class... A>
struct SignatureShape<R(A...)> {
    static constexpr int count = int(sizeof...(A));
    static constexpr uint32_t VarMask()
    {
        uint32_t mask = 0;
        uint32_t bit = 1;
        ((mask |= (std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>) ? bit : 0,
          bit <<= 1), ...);
        return mask;
    }
    static constexpr uint32_t varMask = VarMask();
};

template <auto Fn>
struct MemberThunk;

template <class C, class R, class... A, R (C::*Fn)(A...)>
struct MemberThunk<Fn> {
    using Event = TEvent<R(A...)>;
    static R Call(TObject* data, A... args) { return (static_cast<C*>(data)->*Fn)(std::forward<A>(args)...); }
    static inline const TMethodCode code{SignatureId<R(A...)>(), reinterpret_cast<void (*)()>(&Call),
                                         "member function"};
};

} // namespace detail

// A method value for a member function of a TObject descendant:
//   form->Button1->OnClick = MakeMethod<&TForm1::Button1Click>(form);
// Each member function has its own code identity, so values compare equal
// exactly when they name the same function on the same object.
template <auto Fn, class C>
typename detail::MemberThunk<Fn>::Event MakeMethod(C* object)
{
    using Event = typename detail::MemberThunk<Fn>::Event;
    Event event;
    static_cast<TMethod&>(event) = TMethod(&detail::MemberThunk<Fn>::code, object);
    return event;
}

// The common event: a notification with the sender.
VELMORA_EVENT_TYPE(TNotifyEvent, void(TObject*))

} // namespace velmora
