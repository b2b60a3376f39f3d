/*
 * Writes the new bytes through QSaveFile, which puts the completed temporary file in place of the
 * target only on commit.
 */
#include "host/rtl/StreamText.h"

#include <QSaveFile>

namespace velmora {

bool WriteFileAtomically(const QString& fileName, const QByteArray& bytes, QString* errorText)
{
    QSaveFile file(fileName);
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (!ok && errorText)
        *errorText = file.errorString();
    return ok;
}

} // namespace velmora
