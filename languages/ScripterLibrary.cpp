/*
 * Implements the scripter library base class and the process-wide list of registered library
 * classes. A library is built for one scripter and reaches that scripter's class registry through
 * it. Its name comes from its registered entry, or is derived from the class name when the class
 * is not registered. Registration refuses classes that do not inherit the library base and adds
 * each class at most once.
 */
#include "languages/ScripterLibrary.h"

#include "engine/Classes.h"
#include "engine/ClassesRegistry.h"
#include "host/rtl/Exceptions.h"
#include "languages/Scripter.h"

#include <algorithm>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TluScripterLibrary)

namespace {

// A function-local static, so the list exists on first use, whichever registration runs first.
std::vector<TluLibraryListItem>& MutableLibraryList()
{
    static std::vector<TluLibraryListItem> list;
    return list;
}

} // namespace

TluScripterLibrary::TluScripterLibrary(TluCustomScripter* scripter) : m_scripter(scripter)
{
    // A null scripter is refused here because OwnClass uses m_scripter without checking it.
    if (!scripter)
        throw EInvalidOp(QStringLiteral("A library needs the scripter it is loaded into"));
}

TluScripterLibrary::~TluScripterLibrary()
{
    // The default instance entry and the global function see a dead object
    // from now on, so nothing reaches this library any more.
    ReleaseReferences();
}

QString TluScripterLibrary::LibraryName() const
{
    return LibraryNameOf(ClassType());
}

QString TluScripterLibrary::LibraryNameOf(TClass libraryClass)
{
    // A null class gives an empty name instead of a lookup.
    if (!libraryClass)
        return QString();
    for (const TluLibraryListItem& item : LibraryList()) {
        if (item.LibraryClass == libraryClass)
            return item.Name;
    }
    return DefaultLibraryName(libraryClass->ClassName());
}

TluClass& TluScripterLibrary::OwnClass()
{
    return m_scripter->Registry().Classes().DefineClass(ClassType());
}

QString DefaultLibraryName(const QString& className)
{
    return LibraryInstanceName(className);
}

const std::vector<TluLibraryListItem>& LibraryList()
{
    return MutableLibraryList();
}

void RegisterScripterLibrary(TClass libraryClass, bool explicitOnly, const QString& name)
{
    if (!libraryClass || !libraryClass->InheritsFrom(TluScripterLibrary::StaticClass()))
        throw EInvalidOp(QStringLiteral("Only library classes can be registered as scripter libraries"));
    std::vector<TluLibraryListItem>& list = MutableLibraryList();
    // Registering a class again keeps the first entry, with its name and explicitOnly flag.
    const bool known = std::any_of(list.begin(), list.end(),
                                   [libraryClass](const TluLibraryListItem& item) { return item.LibraryClass == libraryClass; });
    if (known)
        return;
    // An empty name falls back to the name derived from the class name, the same name
    // LibraryNameOf gives an unregistered class.
    list.push_back(TluLibraryListItem{libraryClass, explicitOnly,
                                      name.isEmpty() ? DefaultLibraryName(libraryClass->ClassName()) : name});
}

void UnregisterScripterLibrary(TClass libraryClass)
{
    std::vector<TluLibraryListItem>& list = MutableLibraryList();
    // Drops every entry of that class; a class that was never registered leaves the list
    // unchanged.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [libraryClass](const TluLibraryListItem& item) { return item.LibraryClass == libraryClass; }),
               list.end());
}

} // namespace velmora
