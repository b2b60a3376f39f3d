#pragma once
// TluRoutineInfo: a routine of a script with its arguments and locals, and
// the collection of them. The machine uses the name, the entry instruction,
// the argument count and the local count.

#include "engine/VariableInfo.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace velmora {

struct TSimplifiedCode;
class TluClass;

enum TluRoutineVisibility : uint8_t { rvPublic, rvPrivate };
// Calling conventions of routines implemented by external library functions.
enum TluCallingConvention : uint8_t { ccStdCall, ccRegister, ccPascal, ccCDecl, ccSafeCall };

class TluRoutineInfo {
public:
    explicit TluRoutineInfo(const QString& name = QString(), TluScriptInfo* info = nullptr)
        : Name(name), Variables(this, info), m_info(info)
    {
    }
    TluRoutineInfo(const TluRoutineInfo&) = delete;
    TluRoutineInfo& operator=(const TluRoutineInfo&) = delete;

    QString Name;
    TluVariablesInfo Variables; // arguments first, in declaration order, then the other variables
    bool IsFunction = false;
    int ArgCount = 0;
    int ByRefArgMask = 0; // bit i: argument i is passed by reference
    int ResultIndex = 0;  // variable index of the result variable
    TluCallingConvention CallingConvention = ccRegister;
    QString ExternalDll;  // the routine is implemented by a function of this library
    QString ExternalName;
    TluRoutineVisibility Visibility = rvPublic;
    TSimplifiedCode* EntryInstruction = nullptr; // the routine's inPrepare; not stored
    TluRoutineInfo* Forward = nullptr;           // the forward declaration this routine implements

    // Variables that are not arguments: the cells the routine's frame reserves.
    int LocalCount() const noexcept { return Variables.Count() - ArgCount; }
    bool IsExternal() const noexcept { return !ExternalDll.isEmpty(); }

    // The declared result type. Writing it also looks the class of that name
    // up in the scripter's registry (none when it is not registered).
    const QString& ResultTypeDecl() const noexcept { return m_resultTypeDecl; }
    void SetResultTypeDecl(const QString& typeName);
    TluClass* ResultClass() const noexcept { return m_resultClass; }
    void SetResultClass(TluClass* entry) noexcept { m_resultClass = entry; }

    TluScriptInfo* Info() const noexcept { return m_info; }

private:
    friend class TluRoutinesInfo;
    QString m_resultTypeDecl;
    TluClass* m_resultClass = nullptr;
    TluScriptInfo* m_info;
};

class TluRoutinesInfo {
public:
    explicit TluRoutinesInfo(TluScriptInfo* info = nullptr) : m_info(info) {}
    TluRoutineInfo& Add(const QString& name);
    // Case-insensitive; the first routine of the name.
    TluRoutineInfo* Find(const QString& name) const;
    int Count() const noexcept { return int(m_items.size()); }
    TluRoutineInfo& At(int i) const { return *m_items[size_t(i)]; }
    void Clear() { m_items.clear(); }

private:
    TluScriptInfo* m_info;
    std::vector<std::unique_ptr<TluRoutineInfo>> m_items;
};

} // namespace velmora
