/*
 * Registers the data-aware controls and the data classes with the class registry, and routes
 * connection login prompts to the UI service.
 */
#include "host/data/controls/DataControlsRegistration.h"

#include "host/data/DataRegistration.h"
#include "host/data/controls/DBCtrls.h"
#include "host/data/controls/DBGrid.h"
#include "host/data/controls/DBNavigator.h"
#include "host/data/CustomConnection.h"
#include "host/gui/UiService.h"

namespace velmora {

void InstallDataLoginPrompt()
{
    // The hook passes caption, user and password to LoginQuery and returns its answer; user and
    // password are references, so the dialog can fill them.
    SetLoginHook([](const QString& caption, QString& user, QString& password) {
        return UiService()->LoginQuery(caption, user, password);
    });
}

void RegisterDataControlClasses()
{
    InstallDataLoginPrompt();
    RegisterDataClasses();
    RegisterClasses({TDBEdit::StaticClass(), TDBMemo::StaticClass(), TDBText::StaticClass(),
                     TDBCheckBox::StaticClass(), TDBNavigator::StaticClass(), TDBGrid::StaticClass()});
}

} // namespace velmora
