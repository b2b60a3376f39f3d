#pragma once
// TluScripterLibrary: an object that, loaded into a scripter, registers host
// classes, functions and properties in that scripter's class registry; and the
// global list of library classes that scripters load at construction or when
// a script names them in `uses` or `imports`.
//
// Libraries are registered explicitly (RegisterScripterLibrary, called from
// the program's and the test binaries' start-up), never from static
// initialisers that a linker may drop.

#include "engine/Objects.h"
#include "host/rtl/Object.h"

#include <QString>
#include <vector>

namespace velmora {

class TluClass;
class TluCustomScripter;

class TluScripterLibrary : public TObject, public TluNamedInstance {
    VELMORA_CLASS(TluScripterLibrary, TObject)

    // Library classes are made through their metaclass with the scripter as owner.
    using OwnerType = TluCustomScripter;
    explicit TluScripterLibrary(TluCustomScripter* scripter);
    ~TluScripterLibrary() override;

    TluCustomScripter* Scripter() const noexcept { return m_scripter; }

    // Registers the library's classes and members into the scripter.
    virtual void Init() = 0;
    // Undoes what Init did beyond the registry.
    virtual void Finalize() {}

    // The name scripts use for the library. By default the name its class was
    // registered under in the global list (see LibraryNameOf).
    virtual QString LibraryName() const;
    QString InstanceName() const override { return LibraryName(); }

    // The class-level name of a library class: the name given when it was
    // registered, else the class name without a leading "T" or "t".
    static QString LibraryNameOf(TClass libraryClass);
    // What a library class declares as its name; empty means the default rule.
    // A library hides it with its own static function.
    static QString ClassLibraryName() { return QString(); }

protected:
    // The registry entry of the library's own class (its methods are the
    // library's functions, callable without qualification once the library
    // is a default instance).
    TluClass& OwnClass();

private:
    TluCustomScripter* m_scripter;
};

// An entry of the global library list.
struct TluLibraryListItem {
    TClass LibraryClass = nullptr;
    bool ExplicitOnly = false; // loaded only when a script names it
    QString Name;              // the library's name as scripts write it
};

// The global library list, in registration order.
const std::vector<TluLibraryListItem>& LibraryList();

// Appends a library class to the global list. A class already in the list
// keeps its entry. name empty: the default rule of LibraryNameOf.
void RegisterScripterLibrary(TClass libraryClass, bool explicitOnly, const QString& name = QString());
template <class L>
void RegisterScripterLibrary(bool explicitOnly)
{
    RegisterScripterLibrary(L::StaticClass(), explicitOnly, L::ClassLibraryName());
}
// Removes a library class from the global list (for hosts and tests that
// register temporary libraries).
void UnregisterScripterLibrary(TClass libraryClass);

// The default library name: the class name without a leading "T" or "t".
QString DefaultLibraryName(const QString& className);

} // namespace velmora
