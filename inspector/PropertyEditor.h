#pragma once
// Dialog property editors: edit a node's whole value through a modal dialog.
// An editor class is created for a node through its metaclass
// (cls->Create(node)), so the inspector can keep editor classes per type.

#include "inspector/PropertyList.h"

namespace velmora {

class TPropertyEditor : public TObject {
    VELMORA_CLASS(TPropertyEditor, TObject)
    using OwnerType = TProperty;

    explicit TPropertyEditor(TProperty* node);
    // Shows the dialog; true when the value was changed.
    virtual bool Execute() = 0;
    // nullptr once the node is gone.
    TProperty* Node() const noexcept { return m_node.Get(); }

private:
    TWeakRef<TProperty> m_node;
};

// The font dialog over a copy of the node's font; OK assigns it back.
class TFontPropertyEditor : public TPropertyEditor {
    VELMORA_CLASS(TFontPropertyEditor, TPropertyEditor)
    explicit TFontPropertyEditor(TProperty* node) : TPropertyEditor(node) {}
    bool Execute() override;
};

// The colour dialog starting at the node's colour; OK writes the choice.
class TColorPropertyEditor : public TPropertyEditor {
    VELMORA_CLASS(TColorPropertyEditor, TPropertyEditor)
    explicit TColorPropertyEditor(TProperty* node) : TPropertyEditor(node) {}
    bool Execute() override;
};

} // namespace velmora
