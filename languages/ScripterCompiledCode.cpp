// TluCustomScripter: compiled code of the default script to and from streams
// and files, compiled units found by `uses`, and the hooks a loading script
// calls (used units loaded again, external routines bound).
#include "languages/Scripter.h"

#include "engine/EngineErrors.h"
#include "engine/Script.h"
#include "host/rtl/Stream.h"

#include <QFileInfo>
#include <algorithm>

namespace velmora {

void TluCustomScripter::SaveCodeToStream(TStream& stream)
{
    RequireDefaultScript().SaveCodeToStream(stream);
}

void TluCustomScripter::LoadCodeFromStream(TStream& stream)
{
    RequireDefaultScript().LoadCodeFromStream(stream);
}

void TluCustomScripter::SaveCodeToFile(const QString& fileName)
{
    TMemoryStream stream;
    SaveCodeToStream(stream);
    stream.SaveToFile(fileName);
}

void TluCustomScripter::LoadCodeFromFile(const QString& fileName)
{
    TluScript& script = RequireDefaultScript();
    TMemoryStream stream;
    stream.LoadFromFile(fileName);
    script.LoadCodeFromStream(stream);
}

bool TluCustomScripter::LoadingCode(const TluScript& script) const
{
    return std::find(m_loadingUnits.begin(), m_loadingUnits.end(), &script) != m_loadingUnits.end();
}

// A compiled unit file found on the unit search. A compiled file older than
// the source beside it is still used: the notice tells the user it may be stale.
void TluCustomScripter::LoadCompiledUnit(TluScript& script, const QString& fileName)
{
    const QFileInfo compiled(fileName);
    for (const QString& extension : {m_libOptions.SourceFileExt, m_libOptions.PascalFileExt, m_libOptions.BasicFileExt}) {
        if (extension.isEmpty() || !OnNotice)
            continue;
        const QString source = FindFileInDirectory(compiled.absolutePath(), compiled.completeBaseName() + extension);
        if (!source.isEmpty() && QFileInfo(source).lastModified() > compiled.lastModified()) {
            OnNotice(*this, QStringLiteral("Warning: compiled unit %1 is older than its source %2").arg(fileName, source));
            break;
        }
    }

    // Each unit a compiled unit uses is loaded inside its load: the chain counts
    // towards the same nesting bound as compiles.
    if (m_compilingUnits >= m_maxNestedUnits)
        throw EluInternalError(QStringLiteral("Units nested too deeply: more than %1 units are being compiled at once")
                                   .arg(m_maxNestedUnits));
    TMemoryStream stream;
    stream.LoadFromFile(fileName);
    ++m_compilingUnits;
    struct Done {
        int& depth;
        ~Done() { --depth; }
    } done{m_compilingUnits};
    script.LoadCodeFromStream(stream);
}

// --- TluScriptOwner: loading compiled code ---

void TluCustomScripter::PrepareLoadedForm(TluScript&)
{
    throw EluInternalError(QStringLiteral("Compiled code of a form script cannot be loaded: script forms are not available yet"));
}

// While a script loads the units it uses, a unit that comes back to it is a
// circle: compiles notice theirs, loads would recurse forever.
void TluCustomScripter::LoadUsedUnit(TluScript& script, const TluUsedUnit& unit)
{
    m_loadingUnits.push_back(&script);
    struct Done {
        std::vector<const TluScript*>& loading;
        ~Done() { loading.pop_back(); }
    } done{m_loadingUnits};
    GetLibrary(unit.Name, unit.IsUses, false);
}

void TluCustomScripter::BindLoadedExternals(TluScript& script)
{
    TluRoutinesInfo& routines = script.ScriptInfo().Routines;
    for (int i = 0; i < routines.Count(); ++i) {
        if (routines.At(i).IsExternal())
            BindExternal(script, routines.At(i));
    }
}

} // namespace velmora
