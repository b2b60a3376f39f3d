#pragma once
// TScripterLibraryOptions: where a scripter looks for unit and form files and
// whether `uses` may load units from files; and the search along that path.

#include "host/rtl/Persistent.h"
#include "host/rtl/StringList.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace velmora {

class TScripterLibraryOptions : public TPersistent {
    VELMORA_CLASS(TScripterLibraryOptions, TPersistent)

    // The search path starts as "$(CURDIR)" and "$(APPDIR)".
    TScripterLibraryOptions();
    ~TScripterLibraryOptions() override;

    TStringList& SearchPath() noexcept { return *m_searchPath; }
    const TStringList& SearchPath() const noexcept { return *m_searchPath; }
    void SetSearchPath(const TStrings& entries) { m_searchPath->Assign(entries); }

    QString SourceFileExt;
    QString CompiledFileExt;
    QString FormFileExt;
    // The unit file extension of each syntax (".psc", ".bsc"); empty: none.
    // A unit file with one of them compiles in that syntax.
    QString PascalFileExt;
    QString BasicFileExt;
    bool UseScriptFiles = false;

    // Copies all seven settings from another options object.
    void Assign(TPersistent* source) override;

    // The directories of the search path in order: entries trimmed, empty ones
    // skipped, "$(CURDIR)" read as "." and "$(APPDIR)" as the program's
    // directory (both without regard to case), each entry split at ";" and "\"
    // read as "/".
    QStringList Directories() const;

    // The first file found along the search path: in each directory the first
    // name, then the second; each by its exact name, then by a case-insensitive
    // match in that directory. The result is the file's absolute path; empty
    // when nothing matches.
    QString FindFile(const QString& firstName, const QString& secondName) const;
    // The same with any number of names, tried in order in each directory.
    QString FindFile(const QStringList& names) const;

private:
    std::unique_ptr<TStringList> m_searchPath;
};

// The program's directory with a trailing "/" (what "$(APPDIR)" expands to).
QString ApplicationDirectory();

// The file `name` inside `directory` (which may be empty for the current
// directory): the exact name when it is a file, else a file of the same name
// without regard to case; empty when there is none.
QString FindFileInDirectory(const QString& directory, const QString& name);

} // namespace velmora
