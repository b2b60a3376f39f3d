// TluCustomScripter: loading and removing libraries, and resolving the names
// of `uses` and `imports` to libraries, loaded script units or unit files.
#include "languages/Scripter.h"

#include "engine/Classes.h"
#include "engine/EngineErrors.h"
#include "engine/MachineInterface.h"
#include "engine/Script.h"
#include "engine/VirtualMachine.h"
#include "host/rtl/Handles.h"
#include "host/rtl/Rtti.h"
#include "host/rtl/TextFile.h"
#include "languages/ScripterLibrary.h"
#include "languages/ScripterScriptLibrary.h"

#include <QFileInfo>
#include <algorithm>

namespace velmora {

namespace {

// Library and unit names compare without regard to case throughout.
bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString UnitNameOf(const TluScript& script)
{
    // The unit name set on the script comes first; the name declared by its compiled info is the
    // fallback.
    return script.UnitName().isEmpty() ? script.ScriptInfo().UnitName : script.UnitName();
}

} // namespace

TluScripterLibrary* TluCustomScripter::FindLibrary(TClass libraryClass) const
{
    // The search compares classes exactly. Each script unit has its own unit class, so two units
    // never match each other here.
    for (TluScripterLibrary* library : m_libraries) {
        if (library->ClassType() == libraryClass)
            return library;
    }
    return nullptr;
}

TluScripterLibrary& TluCustomScripter::LoadLibrary(TClass libraryClass, bool asDefaultInstance)
{
    if (TluScripterLibrary* loaded = FindLibrary(libraryClass)) {
        // Named by `uses` after `imports`: its functions become callable without qualification.
        if (asDefaultInstance && m_registry.Objects().IndexOfInstance(loaded) < 0)
            m_registry.Objects().AddObject(loaded, loaded->LibraryName());
        return *loaded;
    }
    // A null class, a class outside the library hierarchy, or a class that cannot be created is
    // rejected with its name, or "nil" for null.
    if (!libraryClass || !libraryClass->InheritsFrom(TluScripterLibrary::StaticClass()) || !libraryClass->CanCreate())
        throw EluDefinitionError(QStringLiteral("Class '%1' is not a library that can be loaded")
                                     .arg(libraryClass ? libraryClass->ClassName() : QStringLiteral("nil")));
    auto* library = static_cast<TluScripterLibrary*>(libraryClass->Create(this));
    // The library is added to the list before Init, so a failing Init finds it there and
    // RemoveLibrary can undo the announcement.
    m_libraries.push_back(library);
    try {
        AnnounceLibrary(*library, library->LibraryName(), asDefaultInstance);
        library->Init();
    } catch (...) {
        RemoveLibrary(library);
        throw;
    }
    return *library;
}

void TluCustomScripter::AnnounceLibrary(TluScripterLibrary& library, const QString& name, bool asDefaultInstance)
{
    const TWeakRef<TObject> weak(&library);
    // A global function named after the library returns a handle to it, typed with the library's
    // class. It reads the weak reference at call time, not when it is defined.
    TluMethod& function = m_registry.InternalClass().DefineMethod(
        name, 0, tkClass, library.ClassType(), TluHostLink([weak](TluVirtualMachine& machine) {
            ReturnOutputArg(machine, Variant(ObjectToHandle(weak.Get())));
        }));
    function.ResultClassName = library.ClassName();
    // As a default instance, the library's methods become callable without qualification.
    if (asDefaultInstance)
        m_registry.Objects().AddObject(&library, name);
}

void TluCustomScripter::WithdrawLibrary(TluScripterLibrary& library)
{
    TluObjects& objects = m_registry.Objects();
    // The index is looked up again after each removal, because removal shifts the entries and the
    // library may be listed more than once.
    for (int index = objects.IndexOfInstance(&library); index >= 0; index = objects.IndexOfInstance(&library))
        objects.Remove(index);
    // Registry members are never removed (compiled code addresses them by
    // position): the library's global function now fails clearly.
    const QString name = library.LibraryName();
    if (TluMethod* function = m_registry.InternalClass().FindMethod(name)) {
        function->Proc = TluHostLink([name](TluVirtualMachine&) {
            throw EluRuntimeError(QStringLiteral("Library '%1' is not loaded").arg(name));
        });
    }
}

void TluCustomScripter::RemoveLibrary(TluScripterLibrary* library)
{
    auto it = std::find(m_libraries.begin(), m_libraries.end(), library);
    // A null pointer or a library not in the list is ignored, so calling this twice does nothing
    // the second time.
    if (!library || it == m_libraries.end())
        return;
    m_libraries.erase(it);
    const TluScript* unitScript = nullptr;
    if (library->InheritsFrom(TluScriptBasedLibrary::StaticClass())) {
        unitScript = &static_cast<TluScriptBasedLibrary*>(library)->Script();
        // Resetting the item's weak reference makes ScriptLibrary build a new library when the
        // unit is next used.
        if (TluScriptItem* item = m_scripts.ItemOf(unitScript))
            item->Library.Reset();
    }
    // Finalize runs while the registry entries still exist; the object is freed only after it has
    // been withdrawn.
    library->Finalize();
    WithdrawLibrary(*library);
    library->Free();
    // Other scripts are cleared because compiled code may refer to the removed unit. This is
    // skipped while the scripter is being destroyed.
    if (unitScript && !m_destroying)
        ClearOtherScripts(unitScript);
}

void TluCustomScripter::ClearOtherScripts(const TluScript* except)
{
    for (int i = 0; i < m_scripts.Count(); ++i) {
        TluScript& script = m_scripts.At(i);
        // A running or compiling script cannot be cleared now; its calls into
        // the removed library fail cleanly instead.
        if (&script == except || script.CurrentMachine().Running() || script.Compiling())
            continue;
        script.Clear();
    }
}

TluScripterLibrary* TluCustomScripter::GetLibrary(const QString& name, bool uses, bool silent)
{
    // Registered libraries come first, so they hide a script unit or unit file of the same name.
    for (const TluLibraryListItem& item : LibraryList()) {
        if (SameName(item.Name, name))
            return &LoadLibrary(item.LibraryClass, uses);
    }
    // Next come units already loaded in the scripter, then unit files, but only when
    // UseScriptFiles is set.
    if (!name.isEmpty()) {
        if (TluScripterLibrary* unit = FindScriptUnit(name))
            return unit;
    }
    if (m_libOptions.UseScriptFiles && !name.isEmpty()) {
        const QString fileName = FindUnitFile(name);
        if (!fileName.isEmpty())
            return LoadUnitFile(fileName, name);
    }
    if (silent)
        return nullptr;
    // Without silent, an unknown name is an error; with silent, it gives nullptr.
    throw EluInternalError(QStringLiteral("Library '%1' not found").arg(name));
}

TluScripterLibrary* TluCustomScripter::FindScriptUnit(const QString& name)
{
    for (int i = 0; i < m_scripts.Count(); ++i) {
        TluScript& script = m_scripts.At(i);
        if (!SameName(UnitNameOf(script), name))
            continue;
        // Asking for a unit while it is compiling or loading its code means the units use each
        // other in a cycle.
        if (script.Compiling() || LoadingCode(script))
            throw EluInternalError(QStringLiteral("Circular reference for unit %1.").arg(name));
        return &ScriptLibrary(script, UnitNameOf(script));
    }
    return nullptr;
}

TluScripterLibrary* TluCustomScripter::LoadUnitFile(const QString& fileName, const QString& unitName)
{
    // Files that are already loaded are reused, matched by their exact path.
    for (TluScript* loaded : m_fileScripts) {
        // File names compare exactly: on this system two names that differ in case are two files.
        if (ScriptFileName(loaded) != fileName)
            continue;
        if (loaded->Compiling() || LoadingCode(*loaded))
            throw EluInternalError(QStringLiteral("Circular reference for unit %1.").arg(unitName));
        return &ScriptLibrary(*loaded, UnitNameOf(*loaded).isEmpty() ? unitName : UnitNameOf(*loaded));
    }
    const QString& compiledExt = m_libOptions.CompiledFileExt;
    // The extension check decides whether the file is loaded as compiled code or read as source
    // text.
    const bool compiled = !compiledExt.isEmpty() && fileName.endsWith(compiledExt, Qt::CaseInsensitive);
    // The source is read before the script exists, so a read failure leaves no script behind.
    const QString source = compiled ? QString() : ReadTextFile(fileName);
    TluScript& script = AddScript(UnitFileLanguage(fileName));
    try {
        m_scripts.ItemOf(&script)->FileName = fileName;
        script.SetUnitName(unitName);
        if (compiled)
            LoadCompiledUnit(script, fileName);
        else
            script.SetSourceText(source);
    } catch (...) {
        // On failure the new script is deleted, so a broken file leaves the collection as it was.
        m_scripts.Delete(m_scripts.IndexOf(&script));
        throw;
    }
    // Only successfully loaded files are recorded for reuse.
    m_fileScripts.push_back(&script);
    return &ScriptLibrary(script, unitName);
}

TluScripterLibrary& TluCustomScripter::ScriptLibrary(TluScript& script, const QString& unitName)
{
    TluScriptItem* item = m_scripts.ItemOf(&script);
    if (!item)
        throw EluInternalError(QStringLiteral("Unit %1 does not belong to this scripter").arg(unitName));
    // Each script item has at most one library, and it is reused while alive.
    if (item->Library)
        return *item->Library.Get();
    if (script.UnitName().isEmpty())
        script.SetUnitName(unitName);
    if (!script.Compiled()) {
        // Each unit a script uses is compiled inside that script's compile:
        // bound the chain so that it ends in an error, not in a stack overflow.
        if (m_compilingUnits >= m_maxNestedUnits)
            throw EluInternalError(QStringLiteral("Units nested too deeply: more than %1 units are being compiled at once")
                                       .arg(m_maxNestedUnits));
        ++m_compilingUnits;
        // The guard decrements the depth even when Compile throws.
        struct Done {
            int& depth;
            ~Done() { --depth; }
        } done{m_compilingUnits};
        script.Compile();
    }
    if (script.ScriptInfo().IsForm)
        script.RuntimeError(QStringLiteral("Units that declare a form are not supported yet"));

    // The library is built directly rather than through its metaclass, and the script item is
    // linked to it before Init.
    auto* library = new TluScriptBasedLibrary(this, script, script.UnitName());
    m_libraries.push_back(library);
    // If Init fails, RemoveLibrary resets this link and frees the library.
    item->Library = TWeakRef<TluScripterLibrary>(library);
    try {
        AnnounceLibrary(*library, library->LibraryName(), true);
        library->Init();
    } catch (...) {
        RemoveLibrary(library);
        throw;
    }
    return *library;
}

QString TluCustomScripter::FindUnitFile(const QString& name) const
{
    // In each directory: the compiled file, the source file, then the file of
    // each syntax, the default language's first.
    QStringList names{name + m_libOptions.CompiledFileExt, name + m_libOptions.SourceFileExt};
    QStringList syntaxes{m_libOptions.PascalFileExt, m_libOptions.BasicFileExt};
    if (m_defaultLanguage == slBasic)
        syntaxes.swapItemsAt(0, 1);
    for (const QString& extension : syntaxes) {
        if (!extension.isEmpty())
            names.append(name + extension);
    }
    return m_libOptions.FindFile(names);
}

TScriptLanguage TluCustomScripter::UnitFileLanguage(const QString& fileName) const
{
    const QString& basic = m_libOptions.BasicFileExt;
    const QString& pascal = m_libOptions.PascalFileExt;
    // Basic is tested first, so a name that ends with both extensions is read as Basic.
    if (!basic.isEmpty() && fileName.endsWith(basic, Qt::CaseInsensitive))
        return slBasic;
    if (!pascal.isEmpty() && fileName.endsWith(pascal, Qt::CaseInsensitive))
        return slPascal;
    return m_defaultLanguage;
}

QString TluCustomScripter::FindFormFile(const QString& name) const
{
    // The name as given is tried first, then with the form extension.
    return m_libOptions.FindFile(name, name + m_libOptions.FormFileExt);
}

TluUnitLoad TluCustomScripter::LoadUnit(TluScript&, const QString& name, bool uses)
{
    // Not silent, so an unknown unit name throws here; ScriptBased is set only for libraries made
    // from script units.
    TluScripterLibrary* library = GetLibrary(name, uses, false);
    TluUnitLoad load;
    load.ScriptBased = library && library->InheritsFrom(TluScriptBasedLibrary::StaticClass());
    return load;
}

} // namespace velmora
