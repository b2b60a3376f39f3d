/*
 * Implements the two dialog editors: each reads its node through the weak reference, gives up when
 * the node is gone or of the wrong kind, and writes back only after the user confirms the dialog.
 */
#include "inspector/PropertyEditor.h"

#include "host/gui/GraphicsObjects.h"
#include "host/gui/UiService.h"

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TPropertyEditor)
VELMORA_IMPLEMENT_CLASS(TFontPropertyEditor)
VELMORA_IMPLEMENT_CLASS(TColorPropertyEditor)

TPropertyEditor::TPropertyEditor(TProperty* node) : m_node(node) {}

bool TFontPropertyEditor::Execute()
{
    TProperty* node = Node();
    auto* font = node ? dynamic_cast<TFont*>(node->AsObject()) : nullptr;
    if (!font)
        return false;
    // The dialog edits a copy, so cancelling leaves the node's font untouched.
    TFont chosen;
    chosen.Assign(font);
    if (!UiService()->ChooseFont(chosen))
        return false;
    font->Assign(&chosen);
    return true;
}

bool TColorPropertyEditor::Execute()
{
    TProperty* node = Node();
    if (!node || node->TypeKind() != tkInteger)
        return false;
    TColor color = TColor(node->AsInteger());
    if (!UiService()->ChooseColor(color))
        return false;
    node->SetAsInteger(color);
    return true;
}

} // namespace velmora
