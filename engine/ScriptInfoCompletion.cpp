/*
 * Builds the completion list for the word around a caret. CompletionList finds the word, splits it
 * at dots and hands the parts to a Builder, which collects candidate names for one Build and then
 * gives them up through Take. A single part matches members of every instance class, the script's
 * routines and its global variables. A dotted path resolves its first part, then walks each middle
 * part through a property or method that has a registered class, and lists members of the final
 * class. Items are kept once per case-folded text and category, then sorted without regard to
 * case.
 */
#include "engine/ScriptInfoCompletion.h"

#include "engine/ClassesRegistry.h"
#include "engine/Script.h"
#include "engine/ScriptOwner.h"

#include <QSet>
#include <algorithm>

namespace velmora {

namespace {

// A routine of this name, in any case, is left out of the listing.
const QString kMainRoutine = QStringLiteral("___MAIN___");

// Only ASCII letters, digits, '.' and '_' count, so a dotted path is one word and any other
// character, including a non-ASCII letter, ends it.
bool IsWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' || u == '_';
}

bool StartsWith(const QString& name, const QString& prefix)
{
    return name.startsWith(prefix, Qt::CaseInsensitive);
}

class Builder {
public:
    Builder(TluScript& script, TluClassRegistry* registry) : m_script(script), m_registry(registry)
    {
        if (!registry)
            return;
        // The script's objects come first, then the scripter's, each walked from last to first;
        // AddInstanceClass drops a repeated class, so it keeps its first position. Without a
        // registry both lists stay empty.
        TluObjects& own = registry->ScriptObjects(script);
        for (int i = own.Count() - 1; i >= 0; --i)
            AddInstanceClass(own.At(i).Class);
        TluObjects& scripter = registry->Objects();
        for (int i = scripter.Count() - 1; i >= 0; --i) {
            AddInstanceClass(scripter.At(i).Class);
            // Every scripter class is marked, even one already listed from the script's own
            // objects, so its members get the extra 16.
            m_scripterClasses.insert(scripter.At(i).Class);
        }
    }

    void Build(const QStringList& parts)
    {
        // split always gives at least one part, so parts is never empty here.
        const QString& last = parts.last();
        if (parts.size() == 1) {
            for (TluClass* entry : m_instanceClasses)
                ListMembers(*entry, QString(), last);
            ListScript(last);
            return;
        }
        QString prefix;
        // For a.b.c, a is resolved by ResolveFirst, b by ResolveMember, and members of b's class
        // that start with c are listed. The prefix uses the declared spelling of each name, not
        // the typed one.
        TluClass* current = ResolveFirst(parts.first(), prefix);
        // The walk stops at the first part that gives no class, and then nothing is listed.
        for (int i = 1; current && i < parts.size() - 1; ++i)
            current = ResolveMember(*current, parts[i], prefix);
        if (current)
            ListMembers(*current, prefix, last);
    }

    std::vector<TluCompletionItem> Take()
    {
        // A stable sort keeps texts that differ only in case in the order they were added.
        std::stable_sort(m_items.begin(), m_items.end(), [](const TluCompletionItem& a, const TluCompletionItem& b) {
            return a.Text.compare(b.Text, Qt::CaseInsensitive) < 0;
        });
        return std::move(m_items);
    }

private:
    void AddInstanceClass(TluClass* entry)
    {
        if (entry && std::find(m_instanceClasses.begin(), m_instanceClasses.end(), entry) == m_instanceClasses.end())
            m_instanceClasses.push_back(entry);
    }

    TluClass* Registered(TClass cls) { return m_registry && cls ? &m_registry->Classes().ClassByType(cls) : nullptr; }

    // A property with a class or a method with a result class gives that class.
    TluClass* ResolveMember(const TluClass& entry, const QString& part, QString& prefix)
    {
        // The property is tried before the method, so a property wins when both have the name.
        if (const TluProperty* property = entry.FindProperty(part)) {
            if (TluClass* cls = Registered(property->PropertyClass)) {
                prefix += property->Name + QLatin1Char('.');
                return cls;
            }
        }
        if (const TluMethod* method = entry.FindMethod(part)) {
            if (TluClass* cls = Registered(method->ResultClass)) {
                prefix += method->Name + QLatin1Char('.');
                return cls;
            }
        }
        return nullptr;
    }

    // The first part: a global variable with a declared class, a function with a
    // result class, then the default instances' classes in search order.
    TluClass* ResolveFirst(const QString& part, QString& prefix)
    {
        const TluScriptInfo& info = m_script.ScriptInfo();
        if (const TluVariableInfo* global = info.Globals.Find(part)) {
            if (global->DeclaredClass()) {
                prefix = global->VarName + QLatin1Char('.');
                return global->DeclaredClass();
            }
        }
        if (const TluRoutineInfo* routine = info.FindRoutine(part)) {
            if (routine->IsFunction && routine->ResultClass()) {
                prefix = routine->Name + QLatin1Char('.');
                return routine->ResultClass();
            }
        }
        for (TluClass* entry : m_instanceClasses) {
            // prefix is still empty here, and a failed ResolveMember leaves it unchanged.
            if (TluClass* cls = ResolveMember(*entry, part, prefix))
                return cls;
        }
        return nullptr;
    }

    void ListMembers(const TluClass& entry, const QString& prefix, const QString& part)
    {
        // Example: a property of a scripter default instance's class gets 0 + 16 = 16, an event
        // property 3 + 16 = 19.
        const int extra = m_scripterClasses.contains(&entry) ? 16 : 0;
        for (int i = 0; i < entry.Properties.Count(); ++i) {
            const TluProperty& property = entry.Properties.At(i);
            if (StartsWith(property.Name, part))
                Add(prefix + property.Name, (property.IsEvent() ? 3 : 0) + extra);
        }
        for (int i = 0; i < entry.Methods.Count(); ++i) {
            const TluMethod& method = entry.Methods.At(i);
            if (StartsWith(method.Name, part))
                Add(prefix + method.Name + QStringLiteral("()"), (method.ResultDataType != 0 ? 2 : 1) + extra);
        }
    }

    void ListScript(const QString& part)
    {
        const TluScriptInfo& info = m_script.ScriptInfo();
        for (int i = 0; i < info.Routines.Count(); ++i) {
            const TluRoutineInfo& routine = info.Routines.At(i);
            if (routine.Name.compare(kMainRoutine, Qt::CaseInsensitive) == 0 || !StartsWith(routine.Name, part))
                continue;
            // Only routines with arguments get "()"; functions are 18, other routines 17.
            Add(routine.ArgCount > 0 ? routine.Name + QStringLiteral("()") : routine.Name, routine.IsFunction ? 18 : 17);
        }
        for (int i = 0; i < info.Globals.Count(); ++i) {
            const TluVariableInfo& global = info.Globals.At(i);
            if (StartsWith(global.VarName, part))
                Add(global.VarName, 16);
        }
    }

    void Add(const QString& text, int category)
    {
        // The newline separates text from category, so one name in two categories gives two items,
        // while case variants in one category keep only the first added.
        const QString key = text.toCaseFolded() + QLatin1Char('\n') + QString::number(category);
        if (m_seen.contains(key))
            return;
        m_seen.insert(key);
        m_items.push_back({text, category});
    }

    TluScript& m_script;
    TluClassRegistry* m_registry;
    std::vector<TluClass*> m_instanceClasses; // the script's instances first, newest first
    QSet<const TluClass*> m_scripterClasses;
    std::vector<TluCompletionItem> m_items;
    QSet<QString> m_seen;
};

} // namespace

QStringList TluCompletionList::Texts() const
{
    QStringList texts;
    for (const TluCompletionItem& item : Items)
        texts.append(item.Text);
    return texts;
}

int TluCompletionList::CategoryOf(const QString& text) const
{
    for (const TluCompletionItem& item : Items) {
        if (item.Text == text)
            return item.Category;
    }
    return -1;
}

TluCompletionList CompletionList(TluScript& script, const QString& text, int caret)
{
    // Otherwise the script's information is used as it stands, possibly stale or empty.
    if (!script.Parsed() && !script.Owner().AnyScriptRunning() && script.Compiler())
        script.CompileForInfo();

    TluCompletionList result;
    const int length = int(text.size());
    // Example: a caret of 50 in a 10-character text becomes 10.
    caret = std::clamp(caret, 0, length);
    int start = caret;
    // The word reaches past the caret on both sides: in "ab.cd" with the caret at 4 the word is
    // the whole "ab.cd", and both parts filter the list.
    while (start > 0 && IsWordChar(text[start - 1]))
        --start;
    int end = caret;
    while (end < length && IsWordChar(text[end]))
        ++end;
    result.WordStart = start;
    result.WordLength = end - start;

    // Qt's split already yields the empty last part of a word that ends with ".".
    QStringList parts = text.mid(start, end - start).split(QLatin1Char('.'));
    for (QString& part : parts)
        part = part.trimmed();

    // nullptr when the host bridge is not a class registry; Builder then lists no class members.
    auto* registry = dynamic_cast<TluClassRegistry*>(&script.Owner().HostBridge());
    Builder builder(script, registry);
    builder.Build(parts);
    result.Items = builder.Take();
    return result;
}

} // namespace velmora
