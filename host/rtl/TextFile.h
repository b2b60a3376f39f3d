#pragma once
// Reading and writing the text files of projects, units and forms. Reading
// accepts a byte-order mark (UTF-8, UTF-16 LE or BE), otherwise valid UTF-8,
// otherwise Windows-1252, and LF, CR LF or CR line ends. Writing produces
// UTF-8 without byte-order mark with CR LF line ends and replaces the file
// atomically: a failed save leaves the old file as it was.

#include <QByteArray>
#include <QString>
#include <QStringList>

class QSaveFile;

namespace velmora {

// Text files only: a NUL byte outside a UTF-16 file marks a binary file.
bool IsBinaryText(const QByteArray& bytes);
// The text of a file's bytes, line ends as they were.
QString DecodeText(const QByteArray& bytes);
// Every LF, CR LF and lone CR replaced by lineEnd.
QString NormalizeLineEnds(const QString& text, const QString& lineEnd = QStringLiteral("\n"));
// The bytes WriteTextFile stores: UTF-8 with CR LF line ends.
QByteArray EncodeText(const QString& text);

// The text with LF line ends. Raises EFOpenError "Cannot open file "<path>". <reason>".
QString ReadTextFile(const QString& path);
// The lines without their ends; a final line end adds no empty line.
QStringList ReadTextLines(const QString& path);

// Raise EFCreateError "Cannot create file "<path>". <reason>" when the file
// cannot be opened for writing and EInOutError "Cannot write file "<path>".
// <reason>" when writing or the final replacement fails.
void WriteTextFile(const QString& path, const QString& text);
// Each line followed by CR LF.
void WriteTextLines(const QString& path, const QStringList& lines);
// WriteTextFile through a given save file (its file name already set), for
// callers that need to control the file object.
void WriteTextFile(QSaveFile& file, const QString& text);

} // namespace velmora
