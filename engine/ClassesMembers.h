#pragma once
// Members of a registered host class: wrapper routines (TluHostLink), argument
// definitions, properties and methods, and their collections.
//
// A wrapper routine reads its arguments and target from the machine (see
// MachineInterface.h) and reports its result with ReturnOutputArg. It is a
// plain callable bound to a data object: the library that registered it, or
// for value getters and imported published properties the member entry itself.
// Linked host-call instructions point at these links directly, so member
// entries never move once created.

#include "host/rtl/Object.h"
#include "host/rtl/Variant.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <vector>

namespace velmora {

class TluVirtualMachine;
class TluClass;
class TluClasses;
class TPropInfo;

// A wrapper routine bound to its data object; what a linked host call runs.
struct TluHostLink {
    using Routine = std::function<void(void* data, TluVirtualMachine& machine)>;

    using DataRoutine = void (*)(void* data, TluVirtualMachine& machine);
    using PlainRoutine = void (*)(TluVirtualMachine& machine);

    TluHostLink() = default;
    // Plain functions; these also pick one of several overloads of a name.
    TluHostLink(DataRoutine routine, void* data = nullptr) : Data(data)
    {
        if (routine)
            Call = routine;
    }
    TluHostLink(PlainRoutine routine, void* data = nullptr) : Data(data), Direct(routine)
    {
        if (routine)
            Call = [routine](void*, TluVirtualMachine& machine) { routine(machine); };
    }
    // Accepts callables of the form (data, machine) or (machine).
    template <class F, std::enable_if_t<!std::is_same_v<std::decay_t<F>, TluHostLink>, int> = 0>
    TluHostLink(F routine, void* data = nullptr) : Data(data)
    {
        if constexpr (std::is_invocable_v<F&, void*, TluVirtualMachine&>)
            Call = std::move(routine);
        else
            Call = [fn = std::move(routine)](void*, TluVirtualMachine& machine) { fn(machine); };
    }

    explicit operator bool() const noexcept { return bool(Call); }
    // A plain function is called directly, not through the std::function.
    void operator()(TluVirtualMachine& machine) const
    {
        if (Direct)
            Direct(machine);
        else
            Call(Data, machine);
    }

    Routine Call;
    void* Data = nullptr;
    PlainRoutine Direct = nullptr; // the plain function Call wraps, when it is one

    // A fast path of a function whose result depends on its argument values
    // alone (no object, no var argument, no side effect): it reads the
    // argument cells (which may hold references) and either sets the result,
    // exactly what the wrapper would return, or declines for kinds it does
    // not handle, leaving the call to the wrapper. It never raises. The link
    // step runs such calls without the host-call protocol.
    using PureRoutine = bool (*)(const Variant* args, Variant& result);
    PureRoutine Pure = nullptr;
};

// Name lookups of the registry: without regard to case, the last entry of a
// name wins, through a hash map rather than a scan.
class TluNameIndex {
public:
    static QString Key(const QString& name) { return name.toCaseFolded(); }
    void Add(const QString& name, int position) { m_map.insert(Key(name), position); }
    // -1 when absent.
    int Find(const QString& name) const { return m_map.value(Key(name), -1); }
    void Remove(const QString& name) { m_map.remove(Key(name)); }
    void Clear() { m_map.clear(); }

private:
    QHash<QString, int> m_map;
};

// Argument definition of a method: name, type and modifier (moVar = 2 marks
// an argument passed by reference).
struct TluDataDef {
    QString Name;
    uint8_t DataType = 0;
    uint8_t Modifier = 0;
};
using TluDataDefs = std::vector<TluDataDef>;

class TluProperty {
public:
    TluProperty(TluClasses* owner, const QString& name) : Owner(owner), Name(name) {}
    TluProperty(const TluProperty&) = delete;
    TluProperty& operator=(const TluProperty&) = delete;

    TluClasses* Owner;
    QString Name;
    uint8_t DataType = 0; // host type kind (TTypeKind) of the value
    TluHostLink Getter;
    TluHostLink Setter;
    TClass PropertyClass = nullptr; // class of a class-typed property
    QString PropertyClassName;
    const TPropInfo* PropInfo = nullptr; // the published property it was imported from
    Variant Value;                       // returned by value getters (constants)
    bool IsClassProp = false;
    int IndexCount = 0;

    bool IsImported() const noexcept { return PropInfo != nullptr; }
    bool IsEvent() const noexcept { return DataType == 8; }
};

class TluMethod {
public:
    TluMethod(TluClasses* owner, const QString& name) : Owner(owner), Name(name) {}
    TluMethod(const TluMethod&) = delete;
    TluMethod& operator=(const TluMethod&) = delete;

    TluClasses* Owner;
    QString Name;
    TluHostLink Proc;
    uint8_t ResultDataType = 0; // 0: no result; 7: an object
    int ArgCount = 0;
    TClass ResultClass = nullptr;
    TluDataDefs ArgDefs;
    bool IsClassMethod = false;
    uint32_t ByRefArgMask = 0;
    int DefArgCount = 0; // trailing optional arguments
    QString ResultClassName;

    // Marks the given argument positions as passed by reference: the definitions
    // grow to ArgCount entries and the mask is rebuilt from the positions.
    void SetVarArgs(std::initializer_list<int> positions) { SetVarArgs(std::vector<int>(positions)); }
    void SetVarArgs(const std::vector<int>& positions);
    // Whether argument i must be a variable reference.
    bool IsVarArg(int position) const;
    int MinArgCount() const noexcept { return ArgCount - DefArgCount; }
};

// A collection of members with name lookup; entries are owned and never move.
template <class T>
class TluMemberList {
public:
    int Count() const noexcept { return int(m_items.size()); }
    T& At(int i) const { return *m_items[size_t(i)]; }
    T* Item(int i) const { return i >= 0 && i < Count() ? m_items[size_t(i)].get() : nullptr; }
    int IndexOf(const QString& name) const { return m_index.Find(name); }
    T* Find(const QString& name) const { return Item(IndexOf(name)); }
    T& Add(TluClasses* owner, const QString& name)
    {
        m_items.push_back(std::make_unique<T>(owner, name));
        m_index.Add(name, Count() - 1);
        return *m_items.back();
    }
    void Clear()
    {
        m_items.clear();
        m_index.Clear();
    }

private:
    std::vector<std::unique_ptr<T>> m_items;
    TluNameIndex m_index;
};

using TluProperties = TluMemberList<TluProperty>;
using TluMethods = TluMemberList<TluMethod>;

} // namespace velmora
