/*
 * Implements a script's source handling, error reporting and compile lifecycle. Row and column
 * lookups use a cached table of line starts, rebuilt after each source change, that counts every
 * line as ended by CR LF. Compile and Clear are refused while the current machine runs, and debug
 * scripts send the owner no source-change or error events. ResolveSourcePositions rewrites each
 * instruction's offset into a packed row and column that SourcePosText decodes.
 */
#include "engine/Script.h"

#include "engine/Breaks.h"
#include "engine/EngineErrors.h"
#include "engine/LanguageCompiler.h"
#include "engine/Objects.h"
#include "engine/ScriptIds.h"
#include "engine/ScriptOwner.h"
#include "engine/VirtualMachine.h"

#include <algorithm>
#include <climits>

namespace velmora {

// The first machine made here is the one Clear keeps, so a script always has one.
TluScript::TluScript(TluScriptOwner* owner)
    : m_owner(owner ? owner : &DefaultScriptOwner()),
      m_id(ScriptIds::Register(this)),
      m_breaks(std::make_unique<TluScriptBreaks>(*this))
{
    m_info.SetScript(this);
    m_machines.push_back(std::make_unique<TluVirtualMachine>(*this));
    m_currentMachine = m_machines.front().get();
}

TluScript::~TluScript()
{
    // The destroy callback runs while the script is still registered with its owner and
    // identifier.
    if (OnDestroy)
        OnDestroy(*this);
    m_owner->ScriptDestroyed(*this);
    ScriptIds::Unregister(m_id);
    m_machines.clear();
}

void TluScript::SetDefaultInstances(std::unique_ptr<TluObjects> objects)
{
    m_defaultInstances = std::move(objects);
}

void TluScript::SetFormDeclaration(const QString& className, const QString& fileName)
{
    m_formClassName = className;
    m_formFileName = fileName;
}

void TluScript::SetCompiler(std::unique_ptr<TluLanguageCompiler> compiler)
{
    m_compiler = std::move(compiler);
}

void TluScript::SetIsDebugScript(bool debug)
{
    m_isDebugScript = debug;
    m_tempNameBase = debug ? 100000 : 0;
}

// --- Source ---

void TluScript::SetSourceLines(const QStringList& lines)
{
    if (CurrentMachine().Running())
        throw EluScripterFatal(QStringLiteral("Cannot change script source code while script is running."));
    m_lines = lines;
    m_lineStartsValid = false;
    if (m_compiler)
        m_compiler->SourceChanged(*this);
    // The cache is marked stale for every script, but only non-debug scripts report the source
    // change.
    m_owner->CodeCacheStale(*this);
    Clear();
    if (!m_isDebugScript)
        m_owner->SourceChanged(*this);
}

void TluScript::SetSourceText(const QString& text)
{
    // Split at CR LF, LF or CR by hand: a regular expression costs a tenth of
    // compiling a large unit.
    QStringList lines;
    const char16_t* data = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    lines.reserve(size / 32 + 1);
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i];
        // Any character above CR cannot be a break, so most characters skip with one comparison.
        if (c > u'\r' || (c != u'\n' && c != u'\r'))
            continue;
        lines.append(text.mid(start, i - start));
        // CR LF counts as one break: the LF is skipped so it does not end an extra empty line.
        if (c == u'\r' && i + 1 < size && data[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    lines.append(text.mid(start));
    // A final line break ends the last line rather than starting an empty one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    SetSourceLines(lines);
}

QString TluScript::SourceText() const
{
    // No lines give an empty text, not a lone CR LF; otherwise every line, the last included, ends
    // in CR LF.
    if (m_lines.isEmpty())
        return QString();
    return m_lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

void TluScript::BuildLineStarts() const
{
    m_lineStarts.clear();
    // Starts are 1-based with one entry past the last line; lines "ab" and "c" give 1, 5 and 8.
    m_lineStarts.push_back(1);
    int offset = 1;
    for (const QString& line : m_lines) {
        offset += int(line.size()) + 2; // the line, CR and LF
        m_lineStarts.push_back(offset);
    }
    m_lineStartsValid = true;
}

// A cursor moving over the text: each character advances the column; stepping
// past a line feed starts the next row at column 1. A CR therefore counts as a
// column of the line it ends.
void TluScript::OffsetToRowCol(int offset, int& row, int& col) const
{
    if (!m_lineStartsValid)
        BuildLineStarts();
    // Clamping below INT_MAX keeps the +1 from overflowing; negative offsets count as the first
    // character.
    const int position = std::min(std::max(offset, 0), INT_MAX - 1) + 1; // 1-based
    // The last row start not beyond the position.
    auto it = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), position);
    // Index is never -1, since the first start is 1. With starts 1, 5, 8, offset 2 is row 1,
    // column 3 (the CR) and offset 4 is row 2, column 1.
    const int index = int(it - m_lineStarts.begin()) - 1;
    row = index + 1;
    col = position - m_lineStarts[size_t(index)] + 1;
}

// --- Errors ---

void TluScript::CompileError(const QString& message, int sourcePos)
{
    // In lax mode the error is dropped and the caller continues as if none occurred.
    if (m_laxMode)
        return;
    int row = 0;
    int col = 0;
    OffsetToRowCol(sourcePos, row, col);
    QString text = message;
    if (!m_unitName.isEmpty())
        text = QStringLiteral("Unit %1: %2").arg(m_unitName, text);
    bool show = true;
    // Debug scripts skip the owner's event; an event that clears show turns the error into a
    // silent abort.
    if (!m_isDebugScript)
        m_owner->CompileErrorEvent(*this, text, row, col, show);
    if (!show)
        throw EAbort(QStringLiteral("Operation aborted"));
    throw EluCompileError(text, row, col);
}

void TluScript::RuntimeError(const QString& message)
{
    const QString unit = m_unitName.isEmpty() ? m_info.UnitName : m_unitName;
    QString text = message;
    if (!unit.isEmpty())
        text = QStringLiteral("File library %1: %2").arg(unit, text);
    bool show = true;
    if (!m_isDebugScript)
        m_owner->RuntimeErrorEvent(*this, text, 0, 0, show);
    if (!show)
        throw EAbort(QStringLiteral("Operation aborted"));
    throw EluScripterRuntime(text);
}

QString TluScript::SourcePosText(int sourcePos) const
{
    int row = 0;
    int col = 0;
    if (m_codeWithoutSource) {
        // Loaded code has offsets into a source that is not here.
    } else if (m_positionsResolved) {
        row = sourcePos & 0xFFFFF;
        col = int(uint32_t(sourcePos) >> 20);
    } else {
        OffsetToRowCol(sourcePos, row, col);
    }
    return SourcePositionText(row, col);
}

// --- Lifecycle ---

void TluScript::Compile()
{
    RunCompile(false);
}

void TluScript::CompileForInfo()
{
    RunCompile(true);
}

void TluScript::RunCompile(bool laxMode)
{
    // The guard restores both flags on every exit, including the throws below.
    struct CompileFlags {
        TluScript& script;
        CompileFlags(TluScript& s, bool lax) : script(s)
        {
            script.m_laxMode = lax;
            script.m_compiling = true;
        }
        ~CompileFlags()
        {
            script.m_laxMode = false;
            script.m_compiling = false;
        }
    } flags(*this, laxMode);

    if (CurrentMachine().Running())
        throw EluScripterFatal(QStringLiteral("Cannot compile script while script is running."));
    m_owner->CompileStarting(*this);
    // Clear sees m_compiling set and so does not send the owner its clearing event.
    Clear();
    if (!m_compiler)
        throw EluInternalError(QStringLiteral("No language compiler is attached to the script"));
    m_compiler->CompileScript(*this);
    ResolvePendingLabels();
    // A lax compile leaves the script parsed but not compiled: no new generation, cache or
    // finished event, and SaveCodeToStream compiles again.
    m_compiled = !laxMode;
    m_parsed = true;
    m_info.CodeSize = LastIndex() + 1;
    m_info.UnitName = m_unitName;
    if (m_compiled) {
        ++m_compileGeneration;
        if (!m_isDebugScript)
            m_codeCache = EncodeCompiledCode(*this, m_classRefs, m_usedUnits);
        m_owner->CompileFinished(*this);
    }
}

void TluScript::Clear()
{
    // Re-entry returns at once; the guard resets the flag even when the running check throws.
    if (m_clearing)
        return;
    struct ClearingFlag {
        bool& flag;
        explicit ClearingFlag(bool& f) : flag(f) { flag = true; }
        ~ClearingFlag() { flag = false; }
    } clearing(m_clearing);

    if (CurrentMachine().Running())
        throw EluScripterFatal(QStringLiteral("Cannot clear script while script is running."));
    if (!m_compiling)
        m_owner->ScriptClearing(*this);
    if (!m_isDebugScript)
        m_info.Clear();
    m_machines.resize(1);
    m_currentMachine = m_machines.front().get();
    m_currentMachine->Reset();

    m_labels.Clear();
    m_labelAtEnd = false;
    ClearStacks();
    m_code.Clear();
    m_routine = nullptr;
    m_usedUnits.clear();
    m_formClassName.clear();
    m_formFileName.clear();
    m_compiled = false;
    m_parsed = false;
    m_linked = false;
    m_positionsResolved = false;
    m_breakIndexValid = false;
    ClearCompiledCode();
}

void TluScript::ResolveSourcePositions(bool compileIfNeeded)
{
    // Packing twice would read packed values as offsets, so a second call does nothing until Clear
    // resets the flag.
    if (m_positionsResolved)
        return;
    if (compileIfNeeded) {
        if (!m_compiled)
            Compile();
        if (!m_linked)
            CurrentMachine().Link();
    }
    for (TSimplifiedCode* ins = m_code.First(); ins; ins = ins->Next) {
        int row = 0;
        int col = 0;
        if (m_codeWithoutSource) {
            ins->SourcePos = 0;
            continue;
        }
        OffsetToRowCol(ins->SourcePos, row, col);
        // Column keeps 12 bits above bit 20 and row the low 20 bits, each clamped; row 3, column 7
        // packs as (7 << 20) + 3 = 7340035.
        const uint32_t packed = (uint32_t(std::min(col, 0xFFF)) << 20) + uint32_t(std::min(row, 0xFFFFF));
        ins->SourcePos = int32_t(packed);
    }
    m_positionsResolved = true;
    // The records' positions changed, so the break index is rebuilt on demand and the user's
    // breaks are installed again.
    m_breakIndexValid = false;
    m_breaks->RefreshBreaks();
}

// --- Debugging ---

QString TluScript::WatchExpressionSource(const QString&, const QString&) const
{
    return QString();
}

QString TluScript::StatementsSource(const QString& statements) const
{
    return statements;
}

QString TluScript::FillWatchTemplate(const QString& text, const QString& variable, const QString& expression)
{
    QString filled = text;
    qsizetype from = 0;
    for (const QString& part : {variable, variable, expression}) {
        const qsizetype at = filled.indexOf(QStringLiteral("%s"), from);
        if (at < 0)
            break;
        filled.replace(at, 2, part);
        // Searching resumes past the inserted part, so a "%s" within it is copied as it is; "%s:
        // T; %s := %s" with v and e gives "v: T; v := e".
        from = at + part.size();
    }
    return filled;
}

} // namespace velmora
