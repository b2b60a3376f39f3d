// Copying the selection to the clipboard as object text and pasting it back.
// Pasted text is untrusted: it is parsed, limited, checked for classes that
// may not be pasted and checked as a whole before the first component is
// created; names taken on the form are replaced (Button1 becomes Button3 when
// Button1 and Button2 exist) and references between the pasted components
// follow the new names.
#include "designer/ComponentContainer.h"
#include "designer/FormDesigner.h"
#include "host/gui/Application.h"
#include "host/gui/Form.h"
#include "host/gui/Menus.h"
#include "host/rtl/ComponentReader.h"
#include "host/rtl/ComponentWriter.h"
#include "host/rtl/ObjectTextParser.h"
#include "host/rtl/ObjectTextWriter.h"
#include "host/rtl/RttiProperty.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QScopeGuard>
#include <QSet>

namespace velmora {

namespace {

constexpr qsizetype kMaxPasteBytes = 16 * 1024 * 1024;
constexpr int kMaxPasteObjects = 10000;

[[noreturn]] void RefusePaste(const QString& problem, int line)
{
    throw EReadError(line > 0 ? QStringLiteral("%1 on line %2").arg(problem).arg(line) : problem);
}

int CountObjects(const TStreamObject& node)
{
    int count = 1;
    for (const TStreamObject& child : node.children)
        count += CountObjects(child);
    return count;
}

// Classes that never come from the clipboard: forms, designers and their
// helpers, the program-wide objects, unregistered classes, menu items
// outside a menu, and inherited or inline blocks.
void CheckPastable(const TStreamObject& node, bool topLevel, int depth)
{
    if (depth > kMaxStreamNesting)
        RefusePaste(QStringLiteral("Nesting too deep"), node.line);
    if (node.kind != TStreamObjectKind::Object)
        RefusePaste(QStringLiteral("Inherited and inline components cannot be pasted"), node.line);
    const TClass cls = GetClass(node.className);
    if (!cls)
        RefusePaste(QStringLiteral("Class %1 not found").arg(node.className), node.line);
    const TClass refused[] = {TCustomForm::StaticClass(), TKelCustomFormDesigner::StaticClass(),
                              TComponentContainer::StaticClass(), TApplication::StaticClass(),
                              TScreen::StaticClass()};
    for (TClass bad : refused)
        if (cls->InheritsFrom(bad))
            RefusePaste(QStringLiteral("A component of class %1 cannot be pasted").arg(node.className), node.line);
    if (topLevel && cls->InheritsFrom(TMenuItem::StaticClass()))
        RefusePaste(QStringLiteral("A menu item cannot be pasted outside a menu"), node.line);
    for (const TStreamObject& child : node.children)
        CheckPastable(child, false, depth + 1);
}

// Gives every pasted component whose name is taken (on the form or earlier
// in the paste) the class name without its first letter and the first free
// number from 2; returns the renames (lower-case old name -> new name).
QHash<QString, QString> RenameTaken(std::vector<TStreamObject>& objects, QSet<QString>& taken)
{
    QHash<QString, QString> renames;
    std::function<void(TStreamObject&)> visit = [&](TStreamObject& node) {
        if (!node.name.isEmpty()) {
            QString name = node.name;
            if (taken.contains(name.toLower())) {
                const QString base = node.className.mid(1);
                for (int n = 2;; ++n) {
                    name = base + QString::number(n);
                    if (!taken.contains(name.toLower()))
                        break;
                }
                renames.insert(node.name.toLower(), name);
                node.name = name;
            }
            taken.insert(name.toLower());
        }
        for (TStreamObject& child : node.children)
            visit(child);
    };
    for (TStreamObject& object : objects)
        visit(object);
    return renames;
}

// References between pasted components follow their new names.
void FollowRenames(TStreamObject& node, const QHash<QString, QString>& renames)
{
    const TClass cls = GetClass(node.className);
    for (TStreamProperty& property : node.properties) {
        if (property.value.kind != TStreamValueKind::Ident || property.name.contains(u'.'))
            continue;
        const TPropInfo* info = cls ? cls->FindProp(property.name) : nullptr;
        if (!info || info->ValueKind() != TPropValueKind::Object)
            continue;
        const auto it = renames.constFind(property.value.text.toLower());
        if (it != renames.constEnd())
            property.value.text = *it;
    }
    for (TStreamObject& child : node.children)
        FollowRenames(child, renames);
}

} // namespace

QString TKelCustomFormDesigner::SelectionText()
{
    TCustomForm* form = DesignedForm();
    TControl* current = Control();
    if (!form || !current)
        return QString();
    for (TControl* selected : std::vector<TControl*>(m_selection))
        if (selected->Parent() != current->Parent())
            RemoveControl(selected);
    StoreContainerPositions();
    std::vector<TControl*> controls;
    std::vector<TComponent*> nonVisual;
    for (TControl* selected : m_selection) {
        if (auto* container = dynamic_cast<TComponentContainer*>(selected)) {
            if (container->ContainedComponent())
                nonVisual.push_back(container->ContainedComponent());
            continue;
        }
        // A control whose parent is selected too travels with its parent.
        bool parentSelected = false;
        for (TControl* p = selected->Parent(); p && !parentSelected; p = p->Parent())
            parentSelected = IndexOfControl(p) >= 0;
        if (!parentSelected)
            controls.push_back(selected);
    }
    TWriter writer(form);
    QString text;
    auto write = [&](TComponent* component) {
        text += ObjectTextString(writer.WriteComponent(component));
        OnComponentCopied(this, component);
    };
    for (TControl* control : controls)
        write(control);
    for (TComponent* component : nonVisual)
        write(component);
    return text;
}

void TKelCustomFormDesigner::CopyToClipboard()
{
    const QString text = SelectionText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void TKelCustomFormDesigner::CutToClipboard()
{
    CopyToClipboard();
    DeleteSelection();
    DoChange();
}

void TKelCustomFormDesigner::PasteFromClipboard()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.trimmed().isEmpty())
        PasteText(text);
}

void TKelCustomFormDesigner::PasteText(const QString& text)
{
    TCustomForm* form = DesignedForm();
    if (!form)
        throw EFormDesigner(QStringLiteral("No form to design"));
    if (text.size() > kMaxPasteBytes)
        RefusePaste(QStringLiteral("The text is too large to paste"), 0);
    std::vector<TStreamObject> objects = ParseObjectTexts(text);
    int count = 0;
    for (const TStreamObject& object : objects) {
        CheckPastable(object, true, 0);
        count += CountObjects(object);
    }
    if (count > kMaxPasteObjects)
        RefusePaste(QStringLiteral("Too many components to paste (%1)").arg(count), 0);
    QSet<QString> taken;
    for (TComponent* component : form->ComponentList())
        if (!component->Name().isEmpty())
            taken.insert(component->Name().toLower());
    if (!form->Name().isEmpty())
        taken.insert(form->Name().toLower());
    const QHash<QString, QString> renames = RenameTaken(objects, taken);
    for (TStreamObject& object : objects)
        FollowRenames(object, renames);

    TControl* current = Control();
    if (current && !dynamic_cast<TWinControl*>(current))
        current = current->Parent();
    TWinControl* parent = ContainerOf(current);
    TReader reader(form);
    reader.OnPropertyError = [this, &reader](const QString& message, bool& handled) {
        OnReadError(this, &reader, message, handled);
    };
    // Every object is checked before the first one is created.
    const std::vector<TComponent*> pasted = reader.ReadComponents(objects, parent);
    BeginUpdate();
    {
        const auto end = qScopeGuard([this] { EndUpdate(); });
        ClearSelection();
        for (TComponent* component : pasted) {
            OnComponentPasted(this, component);
            if (!m_active)
                continue;
            SetComponentDesigning(component, true);
            if (auto* control = dynamic_cast<TControl*>(component)) {
                AddControl(control);
            } else {
                CreateContainers();
                if (TComponentContainer* container = FindContainer(component))
                    AddControl(container);
            }
        }
    }
    FireSelectionChange();
    DoChange();
}

} // namespace velmora
