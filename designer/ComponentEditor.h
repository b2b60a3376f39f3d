#pragma once
// Component editors: per class, a default action run on double-click and
// verbs listed at the top of the designer's context menu. The registry is
// process-wide; an editor is found by walking the component's class and its
// ancestors, and its one instance is created on first use.

#include "host/rtl/Component.h"

namespace velmora {

class TKelCustomFormDesigner;

class TIDEComponentEditor : public TComponent {
    VELMORA_CLASS(TIDEComponentEditor, TComponent)

    explicit TIDEComponentEditor(TComponent* owner) : TComponent(owner) {}

    TComponent* EditedComponent() const { return m_component; }
    TKelCustomFormDesigner* Designer() const { return m_designer; }
    void Bind(TComponent* component, TKelCustomFormDesigner* designer)
    {
        m_component = component;
        m_designer = designer;
    }

    // The default action (double-click); empty here.
    virtual void Edit() {}
    virtual void ExecuteVerb(int) {}
    virtual void GetVerb(int, QString&) {}
    virtual int GetVerbCount() { return 0; }
    virtual bool HasDefaultAction() { return false; }

private:
    TComponent* m_component = nullptr;
    TKelCustomFormDesigner* m_designer = nullptr;
};

// Replaces the editor class of componentClass's entry, or adds one.
void RegisterComponentEditor(TClass componentClass, TClass editorClass);
// The editor of the component's class or nearest ancestor with one, bound
// to the component and the designer; nullptr when none is registered.
TIDEComponentEditor* FindComponentEditor(TComponent* component, TKelCustomFormDesigner* designer);

} // namespace velmora
