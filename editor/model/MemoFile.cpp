// Unit files for the editor; see MemoFile.h.
#include "editor/model/MemoFile.h"

#include "host/rtl/Exceptions.h"
#include "host/rtl/TextFile.h"

#include <QFile>
#include <QSaveFile>

namespace velmora {

namespace {
[[noreturn]] void CannotOpen(const QString& path, const QString& reason)
{
    throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason));
}
} // namespace

// Every check below runs before the text is handed back, so a refused file leaves the caller's
// state as it was.
TEditorFileText ReadEditorFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        CannotOpen(path, file.errorString());
    if (file.size() > kMaxEditorFileBytes)
        CannotOpen(path, QStringLiteral("File too large for the editor"));
    // Reading one byte past the limit lets the following size test catch a file that grew after
    // the earlier size() check.
    const QByteArray bytes = file.read(kMaxEditorFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        CannotOpen(path, file.errorString());
    if (bytes.size() > kMaxEditorFileBytes)
        CannotOpen(path, QStringLiteral("File too large for the editor"));
    if (IsBinaryText(bytes))
        CannotOpen(path, QStringLiteral("Not a text file"));
    const QString text = NormalizeLineEnds(DecodeText(bytes));
    TEditorFileText result;
    // Counting breaks before splitting is cheap, but "a\nb" has one break and two lines, so the
    // line count is checked again after the split.
    if (text.count(u'\n') > kMaxEditorFileLines)
        CannotOpen(path, QStringLiteral("File too large for the editor"));
    if (text.isEmpty())
        return result;
    // "a\nb\n" splits into ["a","b",""]; the empty last item is dropped and finalLineEnd stays
    // true, while empty text returns no lines with finalLineEnd left at true.
    result.lines = text.split(u'\n');
    result.finalLineEnd = text.endsWith(u'\n');
    if (result.finalLineEnd)
        result.lines.removeLast();
    if (result.lines.size() > kMaxEditorFileLines)
        CannotOpen(path, QStringLiteral("File too large for the editor"));
    return result;
}

void WriteEditorFile(const QString& path, const QStringList& lines, bool finalLineEnd)
{
    QString text = lines.join(QStringLiteral("\r\n"));
    // An empty list writes an empty file rather than a lone CR LF.
    if (finalLineEnd && !lines.isEmpty())
        text += QStringLiteral("\r\n");
    QSaveFile file(path);
    WriteTextFile(file, text);
}

} // namespace velmora
