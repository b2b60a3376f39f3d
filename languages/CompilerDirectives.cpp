// What the compiler does while the source is parsed: the FORM directive
// in a comment ("{$FORM Class, File}" in Pascal, "#FORM Class, File" in Basic).
#include "engine/EngineErrors.h"
#include "engine/Script.h"
#include "host/rtl/Exceptions.h"
#include "languages/LanguageScript.h"
#include "languages/ScriptCompiler.h"

namespace velmora {

void TluScriptCompiler::HandleComment(int startPos, int endPos)
{
    const QStringView comment = QStringView(m_parser.ParsedText()).mid(startPos - 1, endPos - startPos + 1);
    const QString& opening = m_syntax.FormDirective;
    if (!comment.startsWith(opening, Qt::CaseInsensitive))
        return;
    // The directive word ends there: "{$FORMAT" is another directive.
    if (comment.size() > opening.size() && comment[opening.size()].isLetter())
        return;
    // Backtracking may skip the same comment more than once; it counts once.
    if (m_directivesSeen.contains(startPos))
        return;
    m_directivesSeen.insert(startPos);

    // The text after the first blank, without the comment's closing text
    // (the brace, or the line end), split at the first comma.
    const qsizetype blank = comment.indexOf(u' ');
    QStringView body = blank < 0 ? QStringView() : comment.mid(blank + 1);
    if (body.endsWith(u'}') || body.endsWith(u'\r'))
        body.chop(1);
    const qsizetype comma = body.indexOf(u',');
    const QString className = (comma < 0 ? body : body.left(comma)).trimmed().toString();
    const QString fileName = comma < 0 ? QString() : body.mid(comma + 1).trimmed().toString();
    if (className.isEmpty() || fileName.isEmpty()) {
        m_script.CompileError(m_syntax.FormDirectiveError, startPos - 1);
        return;
    }
    m_script.SetFormDeclaration(className, fileName);
    try {
        m_host->FormDirective(m_script, className, fileName);
    } catch (const EluCompileError&) {
        throw;
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        // Loading the form failed: reported where the directive stands.
        m_script.CompileError(e.Message(), startPos - 1);
    }
}

} // namespace velmora
