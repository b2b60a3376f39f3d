// Saving and loading the whole designed form as a component stream (text or
// our binary form), and clearing it. A load is parsed and checked completely
// before anything is changed; when applying fails the form is restored from
// a snapshot. Forms written by other designers load with stand-ins for
// unknown classes, and what we do not model is written back unchanged.
#include "designer/ComponentContainer.h"
#include "designer/FormDesigner.h"
#include "designer/FormStreamMemory.h"
#include "designer/UnknownClassControl.h"
#include "host/gui/Menus.h"
#include "host/gui/Form.h"
#include "host/rtl/ComponentReader.h"
#include "host/rtl/ComponentWriter.h"
#include "host/rtl/ObjectBinary.h"
#include "host/rtl/ObjectTextParser.h"
#include "host/rtl/ObjectTextWriter.h"
#include "host/rtl/Stream.h"

#include <QScopeGuard>
#include <QWidget>

namespace velmora {

namespace {

TClass FindStreamClass(const QString& name)
{
    if (name.compare(QLatin1String(kUnknownClassPlaceholder), Qt::CaseInsensitive) == 0)
        return TUnknownClassControl::StaticClass();
    TClass cls = GetClass(name);
    return cls && cls->InheritsFrom(TComponent::StaticClass()) && cls->CanCreate() ? cls : nullptr;
}

bool HoldsControls(const QString& className, bool isRoot)
{
    if (isRoot)
        return true;
    TClass cls = GetClass(className);
    return cls && cls->InheritsFrom(TWinControl::StaticClass());
}

TStreamProperty IntegerProperty(const char* name, const TStreamObject& node, int fallback)
{
    const TStreamProperty* found = node.FindProperty(QString::fromLatin1(name));
    const int value = found && found->value.IsInteger() ? int(found->value.integer) : fallback;
    return TStreamProperty{QString::fromLatin1(name), TStreamValue::Integer(value), found ? found->line : node.line};
}

// The tree the reader gets: a component of an unknown class becomes a
// stand-in control of its recorded bounds where controls can go, and is
// left out elsewhere; either way its text stays in the stream memory. Each
// is reported once.
void PrepareForReading(TStreamObject& node, bool isRoot, const std::function<void(const QString&)>& report)
{
    const bool holdsControls = HoldsControls(node.className, isRoot);
    std::vector<TStreamObject> kept;
    kept.reserve(node.children.size());
    for (TStreamObject& child : node.children) {
        if (FindStreamClass(child.className)) {
            PrepareForReading(child, false, report);
            kept.push_back(std::move(child));
            continue;
        }
        report(QStringLiteral("Class %1 not found on line %2").arg(child.className).arg(child.line));
        if (!holdsControls)
            continue;
        TStreamObject standIn;
        standIn.name = child.name;
        standIn.className = QString::fromLatin1(kUnknownClassPlaceholder);
        standIn.line = child.line;
        standIn.properties = {IntegerProperty("Left", child, 0), IntegerProperty("Top", child, 0),
                              IntegerProperty("Width", child, 28), IntegerProperty("Height", child, 28),
                              TStreamProperty{QStringLiteral("RecordedClass"), TStreamValue::String(child.className), child.line}};
        kept.push_back(std::move(standIn));
    }
    node.children = std::move(kept);
}

} // namespace

TStreamObject TKelCustomFormDesigner::WriteFormTree()
{
    TCustomForm* form = DesignedForm();
    if (!form)
        throw EFormDesigner(QStringLiteral("No form to design"));
    // The designer, the placeholders and the selection are no part of the form's text.
    const TComponent* current = Component();
    ++m_selectionSuppress;
    const bool owned = Owner() == form;
    const auto restore = qScopeGuard([&] {
        if (owned && Owner() != form)
            form->InsertComponent(this);
        // Leaving the form's list dropped the free notifications between us.
        for (TComponent* linked : {static_cast<TComponent*>(m_form), static_cast<TComponent*>(m_popupMenu),
                                   static_cast<TComponent*>(m_designContainer)})
            if (linked)
                linked->FreeNotification(this);
        if (m_active)
            CreateContainers();
        --m_selectionSuppress;
        if (current)
            SelectComponent(const_cast<TComponent*>(current));
    });
    ClearSelection();
    FreeContainers();
    if (owned)
        form->RemoveComponent(this);
    form->SetActiveControl(nullptr);
    TWriter writer(form);
    return writer.WriteRoot();
}

void TKelCustomFormDesigner::SaveToStream(TStream& stream, bool asText)
{
    const TStreamObject tree = m_streamMemory->Merge(WriteFormTree());
    if (asText)
        stream.WriteBytes(WriteObjectText(tree));
    else
        WriteObjectBinary(tree, stream);
}

void TKelCustomFormDesigner::ClearForm()
{
    TCustomForm* form = DesignedForm();
    if (!form)
        return;
    const bool wasActive = m_active;
    if (wasActive)
        SetActive(false);
    const auto reactivate = qScopeGuard([&] {
        if (wasActive && DesignedForm())
            SetActive(true);
    });
    m_streamMemory->Clear();
    for (TComponent* component : std::vector<TComponent*>(form->ComponentList()))
        if (component != this && component->Owner() == form)
            delete component;
}

void TKelCustomFormDesigner::ReadFormTree(const TStreamObject& tree)
{
    TCustomForm* form = DesignedForm();
    TStreamObject prepared = tree;
    PrepareForReading(prepared, true, [this](const QString& message) {
        bool handled = true;
        OnReadError(this, nullptr, message, handled);
        if (!handled)
            throw EReadError(message);
    });
    // Checked as if the form were empty; faults a handler lets pass are reported here, once.
    {
        TReader checker(form);
        checker.OnFindComponentClass = FindStreamClass;
        checker.OnPropertyError = [this, &checker](const QString& message, bool& handled) {
            OnReadError(this, &checker, message, handled);
        };
        checker.CheckRootComponent(prepared);
    }
    const TStreamObject snapshot = m_streamMemory->Merge(WriteFormTree());
    auto previousMemory = std::move(m_streamMemory);
    m_streamMemory = std::make_unique<TFormStreamMemory>();
    const bool wasModified = Modified;
    const bool wasActive = m_active;
    if (wasActive)
        SetActive(false);
    const auto reactivate = qScopeGuard([&] {
        if (wasActive && DesignedForm())
            SetActive(true);
        form->Invalidate();
    });
    auto readInto = [this, form](const TStreamObject& what) {
        if (ClearOnLoad)
            ClearForm();
        form->SetName(QString());
        TReader reader(form);
        reader.OnFindComponentClass = FindStreamClass;
        reader.OnPropertyError = [](const QString&, bool& handled) { handled = true; };
        reader.ReadRootComponent(what);
    };
    try {
        readInto(prepared);
    } catch (...) {
        // Applying failed half-way: back to what the form was.
        try {
            TStreamObject previous = snapshot;
            PrepareForReading(previous, true, [](const QString&) {});
            readInto(previous);
        } catch (...) {
        }
        m_streamMemory = std::move(previousMemory);
        Modified = wasModified;
        throw;
    }
    m_streamMemory->Remember(tree, WriteFormTree());
}

void TKelCustomFormDesigner::LoadFromStream(TStream& stream, bool asText)
{
    if (!DesignedForm())
        throw EFormDesigner(QStringLiteral("No form to design"));
    TStreamObject tree;
    if (asText)
        tree = ParseObjectText(stream.ReadAll());
    else
        tree = ReadObjectBinary(stream);
    ReadFormTree(tree);
}

void TKelCustomFormDesigner::LoadFromFile(const QString& fileName, bool asText)
{
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file, asText);
}

} // namespace velmora
