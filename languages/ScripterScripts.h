#pragma once
// TluScripts: the scripts a scripter owns, in order, with what the scripter
// keeps per script: the unit file it was loaded from and the script-based
// library made from it.

#include "host/rtl/Object.h"

#include <QString>
#include <memory>
#include <vector>

namespace velmora {

class TluScript;
class TluScripterLibrary;

struct TluScriptItem {
    std::unique_ptr<TluScript> Script;
    // The unit file the script was loaded from; empty for scripts the host made.
    QString FileName;
    // The library made from the script (held weakly: the scripter owns it).
    TWeakRef<TluScripterLibrary> Library;
};

class TluScripts {
public:
    TluScripts() = default;
    TluScripts(const TluScripts&) = delete;
    TluScripts& operator=(const TluScripts&) = delete;
    ~TluScripts();

    int Count() const noexcept { return int(m_items.size()); }
    TluScript& At(int index) const { return *m_items[size_t(index)]->Script; }
    TluScript* Item(int index) const;
    int IndexOf(const TluScript* script) const;

    // The scripter's record of a script; nullptr when the script is not in the collection.
    TluScriptItem* ItemOf(const TluScript* script) const;

    TluScript& Add(std::unique_ptr<TluScript> script);
    // Destroys the script at the index.
    void Delete(int index);
    // Destroys every script, last first.
    void Clear();

private:
    std::vector<std::unique_ptr<TluScriptItem>> m_items;
};

} // namespace velmora
