/*
 * Holds the single process-wide UI service in a function-local static unique_ptr, which owns the
 * service until it is replaced or removed.
 */
#include "libraries/ScriptUiService.h"

#include "host/rtl/Exceptions.h"

namespace velmora {

namespace {

std::unique_ptr<TScriptUiService>& InstalledService()
{
    static std::unique_ptr<TScriptUiService> service;
    return service;
}

} // namespace

TScriptUiService::~TScriptUiService() = default;

TScriptUiService* ScriptUiService() noexcept
{
    return InstalledService().get();
}

std::unique_ptr<TScriptUiService> SetScriptUiService(std::unique_ptr<TScriptUiService> service)
{
    // The old service is moved out before the new one is installed, so ownership passes to the
    // caller instead of the service being destroyed here.
    std::unique_ptr<TScriptUiService> previous = std::move(InstalledService());
    InstalledService() = std::move(service);
    return previous;
}

TScriptUiService& RequireScriptUiService(const QString& function)
{
    // Functions that need an answer fail here with an Exception; Beep checks ScriptUiService
    // itself and does nothing when no service is installed.
    if (TScriptUiService* service = ScriptUiService())
        return *service;
    throw Exception(QStringLiteral("%1 needs a user interface, and none is available").arg(function));
}

} // namespace velmora
