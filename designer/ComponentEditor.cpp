/*
 * Keeps a process-wide map from component class to editor class, each entry holding one lazily
 * created editor instance. Registering replaces an entry's editor class and drops the instance
 * only if the class changed. Lookup walks from the component's class up through its ancestors; the
 * first match creates its instance if needed, rebinds it to the component and designer and returns
 * it.
 */
#include "designer/ComponentEditor.h"

#include <memory>
#include <unordered_map>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TIDEComponentEditor)

namespace {

struct TEditorEntry {
    TClass editorClass = nullptr;
    std::unique_ptr<TIDEComponentEditor> instance;
};

std::unordered_map<TClass, TEditorEntry>& Registry()
{
    // The function-local static is created on first use and shared by every registration and
    // lookup.
    static std::unordered_map<TClass, TEditorEntry> registry;
    return registry;
}

} // namespace

void RegisterComponentEditor(TClass componentClass, TClass editorClass)
{
    // Null classes, or an editor class not derived from TIDEComponentEditor, are ignored without
    // error.
    if (!componentClass || !editorClass || !editorClass->InheritsFrom(TIDEComponentEditor::StaticClass()))
        return;
    TEditorEntry& entry = Registry()[componentClass];
    // Re-registering the same editor class keeps the existing instance.
    if (entry.editorClass != editorClass)
        entry.instance.reset();
    entry.editorClass = editorClass;
}

TIDEComponentEditor* FindComponentEditor(TComponent* component, TKelCustomFormDesigner* designer)
{
    if (!component)
        return nullptr;
    auto& registry = Registry();
    // The nearest ancestor with an entry wins.
    for (TClass cls = component->ClassType(); cls; cls = cls->ClassParent()) {
        const auto it = registry.find(cls);
        if (it == registry.end())
            continue;
        TEditorEntry& entry = it->second;
        if (!entry.instance)
            entry.instance.reset(static_cast<TIDEComponentEditor*>(CreateComponent(entry.editorClass, nullptr)));
        entry.instance->Bind(component, designer);
        return entry.instance.get();
    }
    return nullptr;
}

} // namespace velmora
