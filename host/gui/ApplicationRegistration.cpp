// Registration of the GUI layer's classes for streaming and scripts.
#include "host/gui/ActnList.h"
#include "host/gui/Application.h"
#include "host/gui/Form.h"
#include "host/gui/GraphicsImages.h"
#include "host/gui/ImgList.h"
#include "host/gui/Menus.h"

#include <mutex>

namespace velmora {

void RegisterGuiClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterControlIdents();
        RegisterGraphicClasses();
        RegisterClasses({
            TControl::StaticClass(), TWinControl::StaticClass(), TGraphicControl::StaticClass(),
            TCustomControl::StaticClass(), TCustomForm::StaticClass(), TForm::StaticClass(),
            TScrollBox::StaticClass(), TMenuItem::StaticClass(), TMainMenu::StaticClass(),
            TPopupMenu::StaticClass(), TImageList::StaticClass(), TActionList::StaticClass(),
            TAction::StaticClass(),
        });
    });
}

} // namespace velmora
