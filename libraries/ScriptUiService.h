#pragma once
// The UI service of the script libraries: how ShowMessage, InputQuery and
// Beep reach the user. The command-line runner answers on standard output and
// input, tests install a recording double, and the program with a display
// will install one that shows dialogs. One service serves the whole process.

#include <QString>
#include <memory>

namespace velmora {

class TScriptUiService {
public:
    virtual ~TScriptUiService();
    virtual void ShowMessage(const QString& text) = 0;
    // True when the user accepted; value holds the answer then and is left
    // unchanged otherwise.
    virtual bool InputQuery(const QString& caption, const QString& prompt, QString& value) = 0;
    virtual void Beep() {}
};

// The installed service; nullptr when none is installed.
TScriptUiService* ScriptUiService() noexcept;
// Installs a service (nullptr removes it) and returns the previous one.
std::unique_ptr<TScriptUiService> SetScriptUiService(std::unique_ptr<TScriptUiService> service);

// The installed service, or an Exception naming the function that needed it.
TScriptUiService& RequireScriptUiService(const QString& function);

} // namespace velmora
