// Registration of the GUI layer's classes for streaming and scripts.
#include "host/gui/ActnList.h"
#include "host/gui/Buttons.h"
#include "host/gui/Dialogs.h"
#include "host/gui/ExtCtrlsGraphic.h"
#include "host/gui/ExtCtrlsPanel.h"
#include "host/gui/ExtCtrlsRadioGroup.h"
#include "host/gui/ExtCtrlsSplitter.h"
#include "host/gui/ExtCtrlsTimer.h"
#include "host/gui/Grids.h"
#include "host/gui/StdCtrlsEdit.h"
#include "host/gui/StdCtrlsLabel.h"
#include "host/gui/StdCtrlsLists.h"
#include "host/gui/Application.h"
#include "host/gui/Form.h"
#include "host/gui/GraphicsImages.h"
#include "host/gui/ImgList.h"
#include "host/gui/Menus.h"

#include <mutex>

namespace velmora {

// Called from every TControl constructor, so the registry is filled before any control is first
// streamed or looked up by class, whichever control is built first.
void RegisterGuiClasses()
{
    // The function-local once_flag makes repeated or concurrent calls run the body exactly once; a
    // call that arrives while another is still running the body waits for it to finish.
    static std::once_flag once;
    // If the body throws, call_once leaves the flag unset, so the next constructed control retries
    // the whole registration.
    std::call_once(once, [] {
        RegisterControlIdents();
        RegisterGraphicClasses();
        // A new GUI class needs its own entry in this list to be covered by this registration.
        RegisterClasses({
            TControl::StaticClass(), TWinControl::StaticClass(), TGraphicControl::StaticClass(),
            TCustomControl::StaticClass(), TCustomForm::StaticClass(), TForm::StaticClass(),
            TScrollBox::StaticClass(), TMenuItem::StaticClass(), TMainMenu::StaticClass(),
            TPopupMenu::StaticClass(), TImageList::StaticClass(), TActionList::StaticClass(),
            TAction::StaticClass(), TLabel::StaticClass(), TEdit::StaticClass(), TMemo::StaticClass(),
            TButton::StaticClass(), TCheckBox::StaticClass(), TRadioButton::StaticClass(), TListBox::StaticClass(),
            TComboBox::StaticClass(), TGroupBox::StaticClass(), TScrollBar::StaticClass(),
            TStaticText::StaticClass(), TPanel::StaticClass(), TBevel::StaticClass(), TShape::StaticClass(),
            TImage::StaticClass(), TPaintBox::StaticClass(), TTimer::StaticClass(), TRadioGroup::StaticClass(),
            TSplitter::StaticClass(), TSpeedButton::StaticClass(), TBitBtn::StaticClass(),
            TOpenDialog::StaticClass(), TSaveDialog::StaticClass(), TColorDialog::StaticClass(),
            TFontDialog::StaticClass(), TDrawGrid::StaticClass(), TStringGrid::StaticClass(),
        });
    });
}

} // namespace velmora
