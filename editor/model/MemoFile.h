#pragma once
// Reading and writing units for the editor. Reading refuses what the editor
// cannot hold: binary files and files over 16 MiB or 1,000,000 lines, with
// EFOpenError "Cannot open file "<path>". <reason>" before anything changes.
// Writing is UTF-8 with CR LF, replacing the file atomically.

#include <QString>
#include <QStringList>

namespace velmora {

struct TEditorFileText {
    QStringList lines;
    bool finalLineEnd = true; // the last line ended with a line break
};

constexpr qint64 kMaxEditorFileBytes = 16 * 1024 * 1024;
constexpr int kMaxEditorFileLines = 1000000;

TEditorFileText ReadEditorFile(const QString& path);
void WriteEditorFile(const QString& path, const QStringList& lines, bool finalLineEnd);

} // namespace velmora
