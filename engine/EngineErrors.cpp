/*
 * Builds the finished texts of the engine's prefixed error classes: each constructor joins its
 * fixed prefix, or for compile errors a position suffix, to the message before handing it to
 * Exception.
 */
#include "engine/EngineErrors.h"

namespace velmora {

// Row 12, column 5 gives ".\r\nSource position: 12,5", placed directly after the message text.
QString SourcePositionText(int row, int col)
{
    return QStringLiteral(".\r\nSource position: %1,%2").arg(row).arg(col);
}

EluCompileError::EluCompileError(const QString& message, int row, int col)
    : Exception(message + SourcePositionText(row, col))
{
}

EluScripterRuntime::EluScripterRuntime(const QString& message)
    : Exception(QStringLiteral("RUNTIME ERROR\r\n") + message)
{
}

EluScriptInfoError::EluScriptInfoError(const QString& message)
    : Exception(QStringLiteral("ScriptInfo ERROR\r\n") + message)
{
}

EluDefinitionError::EluDefinitionError(const QString& message)
    : Exception(QStringLiteral("Definition ERROR\r\n") + message)
{
}

EluInternalError::EluInternalError(const QString& message)
    : Exception(QStringLiteral("INTERNAL ERROR\r\n") + message)
{
}

} // namespace velmora
