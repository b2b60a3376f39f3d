// TluScript: saving and loading compiled code, and the code cache.
//
// The cache holds the code as the compiler left it, written after each
// successful compile and load; saving copies it. It is never taken from the
// code list after a run, because the link, the resolution of source
// positions and breakpoint patches change the list.
#include "engine/Script.h"

#include "engine/EngineErrors.h"
#include "engine/HostBridge.h"
#include "engine/ScriptOwner.h"
#include "engine/VirtualMachine.h"
#include "host/rtl/Stream.h"

#include <algorithm>

namespace velmora {

void TluScript::AddClassRef(const TluClassRef& ref)
{
    if (std::find(m_classRefs.begin(), m_classRefs.end(), ref) == m_classRefs.end())
        m_classRefs.push_back(ref);
}

namespace {

// Each implicit class reference registers its member's class again.
void RegisterClassRefs(TluScriptOwner& owner, const TluClassRefs& refs)
{
    for (const TluClassRef& ref : refs) {
        try {
            owner.HostBridge().RegisterClassRef(ref);
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            throw EluInternalError(QStringLiteral("Error loading implicit class reference.\r\n") + e.Message());
        }
    }
}

} // namespace

void TluScript::ClearCompiledCode()
{
    m_classRefs.clear();
    m_usedUnits.clear();
    m_codeCache.clear();
    m_codeWithoutSource = false;
}

void TluScript::SaveCodeToStream(TStream& stream)
{
    if (!m_compiled)
        Compile();
    try {
        stream.SetSize(0);
        stream.SetPosition(0);
        stream.WriteBytes(m_codeCache);
    } catch (const EluInternalError&) {
        throw;
    } catch (const Exception& e) {
        throw EluInternalError(QStringLiteral("Unable to write stream (%1)").arg(e.Message()));
    }
}

void TluScript::LoadCodeFromStream(TStream& stream, bool allowFormPrepare)
{
    if (CurrentMachine().Running())
        throw EluScripterFatal(QStringLiteral("Cannot load code from stream while script is running."));
    QByteArray bytes;
    try {
        bytes = stream.ReadAll();
    } catch (const Exception& e) {
        Clear();
        throw EluInternalError(QStringLiteral("Unable to read stream (%1)").arg(e.Message()));
    }
    LoadCode(bytes, allowFormPrepare);
}

void TluScript::LoadCode(const QByteArray& bytes, bool allowFormPrepare)
{
    Clear();
    m_owner->CodeLoading(*this);
    try {
        // The instructions go straight into the code list; they are checked there.
        compiled_code::TCompiledCode code = DecodeCompiledCode(bytes, m_code);
        m_classRefs = std::move(code.ClassRefs);
        m_usedUnits = std::move(code.UsedUnits);
        if (!code.InfoBlock.isEmpty())
            DecodeScriptInfo(code.InfoBlock, m_info, code.InfoOffset);
        if (m_info.IsForm && allowFormPrepare)
            m_owner->PrepareLoadedForm(*this);
        for (const TluUsedUnit& unit : m_usedUnits)
            m_owner->LoadUsedUnit(*this, unit);
        // After the used units: a member the code went through may be one a
        // unit's library defines (the unit's own name, for one).
        RegisterClassRefs(*m_owner, m_classRefs);
        m_compiled = true;
        m_parsed = true;
        m_linked = false;
        m_positionsResolved = false;
        m_info.RebuildEntries(m_code);
        m_owner->BindLoadedExternals(*this);
        // The stream as read (reserved bytes cleared) is what this code saves to.
        m_codeCache = code.Canonical;
    } catch (const EluInternalError&) {
        Clear();
        throw;
    } catch (const EAbort&) {
        Clear();
        throw;
    } catch (const Exception& e) {
        Clear();
        throw EluInternalError(QStringLiteral("Unable to read stream (%1)").arg(e.Message()));
    } catch (const std::bad_alloc&) {
        Clear();
        throw EluInternalError(QStringLiteral("Unable to read stream (out of memory)"));
    }
    m_codeWithoutSource = true;
    ++m_compileGeneration; // watches prepared against the code before are stale
    m_currentMachine->SetLinkByIndex(false);
}

} // namespace velmora
