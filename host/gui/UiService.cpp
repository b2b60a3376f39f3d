/*
 * Implements the name tables for the message dialog types and buttons, the mapping from buttons to
 * modal results and from message types to captions, and the one process-wide slot that holds the
 * installed UI service. UiService creates a default service on first use, and SetUiService swaps
 * what the slot holds.
 */
#include "host/gui/UiService.h"

#include <QApplication>

namespace velmora {

VELMORA_IMPLEMENT_ENUM(TMsgDlgType, "mtWarning", "mtError", "mtInformation", "mtConfirmation", "mtCustom")
VELMORA_IMPLEMENT_ENUM(TMsgDlgBtn, "mbYes", "mbNo", "mbOK", "mbCancel", "mbAbort", "mbRetry", "mbIgnore", "mbAll",
                       "mbNoToAll", "mbYesToAll", "mbHelp", "mbClose")
VELMORA_IMPLEMENT_SET(TMsgDlgButtons, TMsgDlgBtn)

TUiService::~TUiService() = default;

// mbHelp has no modal result of its own and gives mrNone, as does any value outside the enum.
TModalResult ButtonModalResult(TMsgDlgBtn button)
{
    switch (button) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    case mbClose: return mrClose;
    case mbHelp: return mrNone;
    }
    return mrNone;
}

QString MessageTypeCaption(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return QStringLiteral("Warning");
    case mtError: return QStringLiteral("Error");
    case mtInformation: return QStringLiteral("Information");
    case mtConfirmation: return QStringLiteral("Confirm");
    case mtCustom: return QString();
    }
    return QString();
}

namespace {
// A function-local static is built on first call, so the slot exists before any caller reaches it,
// whatever the order of static initialisation.
std::unique_ptr<TUiService>& CurrentService()
{
    static std::unique_ptr<TUiService> service;
    return service;
}
} // namespace

TUiService* UiService()
{
    auto& service = CurrentService();
    if (!service) {
        // qobject_cast gives null when there is no application object or only a QCoreApplication,
        // so a runner without widgets gets the console service.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            service = CreateQtUiService();
        else
            service = CreateConsoleUiService();
    }
    return service.get();
}

std::unique_ptr<TUiService> SetUiService(std::unique_ptr<TUiService> service)
{
    // Installing null empties the slot; the next UiService call then creates a default service
    // again.
    std::unique_ptr<TUiService> previous = std::move(CurrentService());
    CurrentService() = std::move(service);
    return previous;
}

} // namespace velmora
