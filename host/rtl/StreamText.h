#pragma once
// Text inside byte streams and files: decoding by the text-file rules (a
// byte-order mark decides, otherwise valid UTF-8, otherwise Windows-1252) and
// atomic replacement of a file's bytes.

#include <QByteArray>
#include <QString>

namespace velmora {

// Decodes bytes: UTF-8 or UTF-16 byte-order mark, else UTF-8 when valid,
// else Windows-1252. The mark itself is dropped.
QString DecodeTextBytes(const QByteArray& bytes);

// True when bytes form valid UTF-8 (no mark needed).
bool IsValidUtf8(const QByteArray& bytes);

// Replaces fileName's contents with bytes through a temporary file and a
// rename, so a failure leaves the old file untouched. Returns false and sets
// errorText when the file could not be written.
bool WriteFileAtomically(const QString& fileName, const QByteArray& bytes, QString* errorText = nullptr);

} // namespace velmora
