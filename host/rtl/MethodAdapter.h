#pragma once
// From an event signature to a generic receiver that works on Variants.
//
// TVariantEventAdapter<Sig> supplies the code of a method value whose data
// object implements IVariantEventReceiver. When the event fires, each
// argument becomes a Variant cell (objects as Integer handles, strings as
// text, numbers, enumerations and sets as Integer, Booleans as Boolean); a
// `var` argument is handed over as a by-reference Variant pointing at its
// cell, and whatever the receiver leaves in that cell is written back into
// the caller's variable. A function event returns the receiver's result
// converted to the result type.
//
// Event binding installs such values in event properties, one adapter per
// signature, without hand-written code per event type; the forwarder lets
// the receiver run the handlers it chains (replaced, before, after) with the
// host's own typed arguments.

#include "host/rtl/Handles.h"
#include "host/rtl/Method.h"
#include "host/rtl/RttiSet.h"
#include "host/rtl/RttiVariant.h"
#include "host/rtl/Variant.h"

#include <QChar>
#include <array>
#include <tuple>
#include <utility>

namespace velmora {

// Lets a receiver call other handlers of the same event (the handler it
// replaced, handlers chained before or after it) with the host's own
// arguments: `var` cells are written back to the host variables first and
// read again afterwards, so each handler sees the changes of the previous one.
class IEventForwarder {
public:
    // Calls the handler when it is assigned and of the event's signature;
    // returns its result (Empty for procedures and for handlers not called).
    virtual Variant Forward(const TMethod& handler) = 0;

protected:
    ~IEventForwarder() = default;
};

class IVariantEventReceiver {
public:
    virtual ~IVariantEventReceiver() = default;
    // `args` holds one value per event parameter; `var` parameters arrive as
    // by-reference values. The result matters only for function events.
    virtual Variant ReceiveEvent(Variant* args, int count, IEventForwarder& forwarder) = 0;
};

namespace detail {

template <class T>
Variant HostToVariant(const T& value)
{
    if constexpr (std::is_same_v<T, Variant>)
        return value;
    else if constexpr (std::is_same_v<T, bool>)
        return Variant(value);
    else if constexpr (std::is_same_v<T, QString>)
        return Variant(value);
    else if constexpr (std::is_same_v<T, QChar>)
        return Variant(QString(value));
    else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<TObject, std::remove_pointer_t<T>>)
        return Variant(ObjectToHandle(value));
    else if constexpr (IsTSet<T>::value)
        return Variant(int(value.Bits()));
    else if constexpr (std::is_enum_v<T>)
        return Variant(int(value));
    else if constexpr (std::is_floating_point_v<T>)
        return Variant(double(value));
    else if constexpr (std::is_integral_v<T> && sizeof(T) <= 4 && !std::is_same_v<T, uint32_t>)
        return Variant(int(value));
    else if constexpr (std::is_integral_v<T>)
        return Variant(int64_t(value));
    else
        static_assert(sizeof(T) == 0, "event parameter type has no Variant conversion");
}

template <class T>
T VariantToHost(const Variant& input)
{
    const Variant& value = input.DerefAll();
    if constexpr (std::is_same_v<T, Variant>)
        return value;
    else if constexpr (std::is_same_v<T, bool>)
        return value.IsText() ? value.ToBool() : VariantToInteger(value) != 0;
    else if constexpr (std::is_same_v<T, QString>)
        return value.IsNull() ? QString() : value.ToString();
    else if constexpr (std::is_same_v<T, QChar>) {
        if (value.IsText())
            return value.RawText().isEmpty() ? QChar() : value.RawText()[0];
        return QChar(char16_t(VariantToInteger(value)));
    } else if constexpr (std::is_pointer_v<T>) {
        using C = std::remove_pointer_t<T>;
        return HandleToObjectAs<C>(int32_t(VariantToInteger(value)));
    } else if constexpr (IsTSet<T>::value)
        return T::FromBits(uint32_t(VariantToInteger(value)));
    else if constexpr (std::is_enum_v<T>)
        return static_cast<T>(VariantToInteger(value));
    else if constexpr (std::is_floating_point_v<T>)
        return value.IsNull() ? T(0) : T(value.ToDouble());
    else
        return static_cast<T>(VariantToInteger(value));
}

template <class A>
constexpr bool IsVarParam = std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>;

template <class A>
void WriteBack(std::remove_reference_t<A>& arg, const Variant& cell)
{
    if constexpr (IsVarParam<A>)
        arg = VariantToHost<std::decay_t<A>>(cell);
}

} // namespace detail

template <class Sig>
struct TVariantEventAdapter;

template <class R, class... A>
struct TVariantEventAdapter<R(A...)> {
    static constexpr size_t n = sizeof...(A);
    using Cells = std::array<Variant, n + 1>;
    using Refs = std::tuple<std::remove_reference_t<A>&...>;

    class Forwarder final : public IEventForwarder {
    public:
        Forwarder(Refs refs, Cells& cells) : m_refs(refs), m_cells(cells) {}

        Variant Forward(const TMethod& handler) override
        {
            if (!handler.IsAssigned() || !TEvent<R(A...)>::Accepts(handler))
                return Variant();
            TEvent<R(A...)> event(handler);
            WriteBackAll(std::index_sequence_for<A...>());
            Variant result;
            std::apply(
                [&](auto&... arg) {
                    if constexpr (std::is_void_v<R>)
                        event(static_cast<A>(arg)...);
                    else
                        result = detail::HostToVariant<std::decay_t<R>>(event(static_cast<A>(arg)...));
                },
                m_refs);
            ReloadVarCells(std::index_sequence_for<A...>());
            return result;
        }

        template <size_t... I>
        void WriteBackAll(std::index_sequence<I...>)
        {
            (detail::WriteBack<A>(std::get<I>(m_refs), m_cells[I]), ...);
        }

        template <size_t... I>
        void ReloadVarCells(std::index_sequence<I...>)
        {
            ((detail::IsVarParam<A> ? void(m_cells[I] = detail::HostToVariant<std::decay_t<A>>(std::get<I>(m_refs)))
                                    : void()),
             ...);
        }

    private:
        Refs m_refs;
        Cells& m_cells;
    };

    static R Call(TObject* data, A... args)
    {
        auto* receiver = dynamic_cast<IVariantEventReceiver*>(data);
        if (!receiver) {
            if constexpr (std::is_void_v<R>)
                return;
            else
                return R();
        }
        Cells cells{detail::HostToVariant<std::decay_t<A>>(args)..., Variant()};
        Cells passed;
        size_t i = 0;
        ((passed[i] = detail::IsVarParam<A> ? Variant::ByRef(&cells[i]) : cells[i], ++i), ...);
        Forwarder forwarder(Refs(args...), cells);
        Variant result = receiver->ReceiveEvent(passed.data(), int(n), forwarder);
        forwarder.WriteBackAll(std::index_sequence_for<A...>());
        if constexpr (!std::is_void_v<R>)
            return detail::VariantToHost<std::decay_t<R>>(result);
    }

    static const TMethodCode* Code()
    {
        static const TMethodCode code{SignatureId<R(A...)>(), reinterpret_cast<void (*)()>(&Call),
                                      "Variant event adapter"};
        return &code;
    }

    // A method value of this signature that forwards to the receiver.
    template <class Receiver>
    static TEvent<R(A...)> Bind(Receiver* receiver)
    {
        static_assert(std::is_base_of_v<TObject, Receiver> && std::is_base_of_v<IVariantEventReceiver, Receiver>);
        return TEvent<R(A...)>(TMethod(Code(), receiver));
    }
};

// The adapter of an event type: BindVariantEvent<TNotifyEvent>(dispatcher).
template <class Event, class Receiver>
Event BindVariantEvent(Receiver* receiver)
{
    return Event(TVariantEventAdapter<typename Event::Signature>::Bind(receiver));
}

// The adapter's code for an event type's signature, to compare method values
// read back from a property.
template <class Event>
const TMethodCode* VariantEventCode()
{
    return TVariantEventAdapter<typename Event::Signature>::Code();
}

} // namespace velmora
