#pragma once
// Atomic replacement of a file's bytes, for the streams, string lists and INI
// files (text decoding lives in TextFile.h).

#include <QByteArray>
#include <QString>

namespace velmora {

// Replaces fileName's contents with bytes through a temporary file and a
// rename, so a failure leaves the old file untouched. Returns false and sets
// errorText when the file could not be written.
bool WriteFileAtomically(const QString& fileName, const QByteArray& bytes, QString* errorText = nullptr);

} // namespace velmora
