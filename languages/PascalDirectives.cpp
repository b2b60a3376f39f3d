// What the Pascal compiler does while the source is parsed: compiler
// directives in comments, and the check that refuses reserved words as
// identifiers.
#include "engine/EngineErrors.h"
#include "engine/Script.h"
#include "host/rtl/Exceptions.h"
#include "languages/PascalCompiler.h"
#include "languages/PascalLexemes.h"
#include "languages/PascalScript.h"

namespace velmora {

namespace {

// The directive word of a "{$WORD ...}" comment, upper case; empty for other comments.
QString DirectiveWord(QStringView comment)
{
    if (!comment.startsWith(u"{$"))
        return QString();
    qsizetype end = 2;
    while (end < comment.size() && comment[end].isLetter())
        ++end;
    return comment.mid(2, end - 2).toString().toUpper();
}

} // namespace

void TluPascalCompiler::HandleComment(int startPos, int endPos)
{
    const QStringView comment = QStringView(m_parser.ParsedText()).mid(startPos - 1, endPos - startPos + 1);
    if (!comment.startsWith(u"{$") || DirectiveWord(comment) != u"FORM")
        return;
    // Backtracking may skip the same comment more than once; it counts once.
    if (m_directivesSeen.contains(startPos))
        return;
    m_directivesSeen.insert(startPos);

    // "{$FORM ClassName, FileName}": the text after the first blank, without
    // the closing brace, split at the first comma.
    const qsizetype blank = comment.indexOf(u' ');
    QStringView body = blank < 0 ? QStringView() : comment.mid(blank + 1);
    body.chop(1);
    const qsizetype comma = body.indexOf(u',');
    const QString className = (comma < 0 ? body : body.left(comma)).trimmed().toString();
    const QString fileName = comma < 0 ? QString() : body.mid(comma + 1).trimmed().toString();
    if (className.isEmpty() || fileName.isEmpty()) {
        m_script.CompileError(
            QStringLiteral("Invalid FORM directive syntax. Correct syntax is: \"$FORM CLASSNAME, FILENAME\""),
            startPos - 1);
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

bool TluPascalCompiler::ValidateIdentifier(TNoTerminalNode* node)
{
    if (!pascal::IsReservedToken(node->TextView()))
        return true;
    // A reserved word is a member name after a dot (a.end): the identifier's
    // element and the element it follows belong to the same rule.
    const TNoTerminalNode* parent = node->Parent();
    const TNoTerminalNode* grandparent = parent ? parent->Parent() : nullptr;
    return grandparent && parent->RuleIndex() == grandparent->RuleIndex();
}

} // namespace velmora
