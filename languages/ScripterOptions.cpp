/*
 * Holds a scripter's library options and looks up unit and form files along its search path.
 * Directories expands the search path entries into an ordered list of directories. FindFile walks
 * those directories in order and, in each one, tries every name through FindFileInDirectory. That
 * function accepts the exact path first, then a case-insensitive match among the directory's
 * regular files. ApplicationDirectory gives what "$(APPDIR)" expands to, taken from the running
 * application when there is one.
 */
#include "languages/ScripterOptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TScripterLibraryOptions)

namespace {

// The constructor seeds the search path with these two markers, so a fresh options object searches
// the current directory first, then the program's directory.
const QString kCurDir = QStringLiteral("$(CURDIR)");
const QString kAppDir = QStringLiteral("$(APPDIR)");

// Markers are replaced anywhere inside an entry, not only as whole entries. "$(appdir)lib" becomes
// the program directory followed by "lib", which forms a path because ApplicationDirectory always
// ends with "/".
QString ExpandEntry(const QString& entry)
{
    QString text = entry;
    text.replace(kCurDir, QStringLiteral("."), Qt::CaseInsensitive);
    text.replace(kAppDir, ApplicationDirectory(), Qt::CaseInsensitive);
    return text;
}

// The directory joined with a relative name; "/" is added unless the
// directory already ends with one.
QString JoinPath(const QString& directory, const QString& name)
{
    // An empty directory leaves the name relative to the current directory. "units" and "units/"
    // both give "units/a.psc" for the name "a.psc".
    if (directory.isEmpty() || directory.endsWith(QLatin1Char('/')))
        return directory + name;
    return directory + QLatin1Char('/') + name;
}

} // namespace

TScripterLibraryOptions::TScripterLibraryOptions() : m_searchPath(std::make_unique<TStringList>())
{
    m_searchPath->Add(kCurDir);
    m_searchPath->Add(kAppDir);
}

TScripterLibraryOptions::~TScripterLibraryOptions() = default;

void TScripterLibraryOptions::Assign(TPersistent* source)
{
    auto* other = dynamic_cast<TScripterLibraryOptions*>(source);
    // Any source that is not an options object goes to the base class's Assign.
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    m_searchPath->Assign(*other->m_searchPath);
    SourceFileExt = other->SourceFileExt;
    CompiledFileExt = other->CompiledFileExt;
    FormFileExt = other->FormFileExt;
    PascalFileExt = other->PascalFileExt;
    BasicFileExt = other->BasicFileExt;
    UseScriptFiles = other->UseScriptFiles;
}

QStringList TScripterLibraryOptions::Directories() const
{
    QStringList joined;
    for (int i = 0; i < m_searchPath->Count(); ++i) {
        // Entries are trimmed before expansion, so entries made only of blanks drop out here.
        const QString entry = m_searchPath->Get(i).trimmed();
        if (!entry.isEmpty())
            joined.append(ExpandEntry(entry));
    }
    QStringList directories;
    // Joining with ";" and splitting again lets one entry hold several directories. The entries "
    // a;b " and "$(CURDIR)" become "a;b;.", which yields "a", "b" and ".".
    for (const QString& segment : joined.join(QLatin1Char(';')).split(QLatin1Char(';'))) {
        QString directory = segment.trimmed();
        if (directory.isEmpty())
            continue;
        // Backslashes are turned into "/" so that entries written with Windows separators still
        // work with JoinPath and QDir.
        directory.replace(QLatin1Char('\\'), QLatin1Char('/'));
        directories.append(directory);
    }
    return directories;
}

QString TScripterLibraryOptions::FindFile(const QString& firstName, const QString& secondName) const
{
    return FindFile(QStringList{firstName, secondName});
}

QString TScripterLibraryOptions::FindFile(const QStringList& names) const
{
    // Directory order comes before name order: a later name found in an earlier directory wins
    // over the first name found in a later directory.
    for (const QString& directory : Directories()) {
        for (const QString& name : names) {
            if (name.isEmpty())
                continue;
            const QString found = FindFileInDirectory(directory, name);
            if (!found.isEmpty())
                return found;
        }
    }
    return QString();
}

QString ApplicationDirectory()
{
    QString directory;
    // Without an application object the executable's directory is read from the /proc/self/exe
    // link, and section(..., 0, -2) drops the last component, the executable's own name.
    if (QCoreApplication::instance())
        directory = QCoreApplication::applicationDirPath();
    else
        directory = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(QLatin1Char('/'), 0, -2);
    if (!directory.endsWith(QLatin1Char('/')))
        directory += QLatin1Char('/');
    return directory;
}

QString FindFileInDirectory(const QString& directory, const QString& name)
{
    QString relative = name;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An absolute name is used as it stands and ignores the directory.
    const QString path = QDir::isAbsolutePath(relative) ? relative : JoinPath(directory, relative);
    const QFileInfo exact(path);
    if (exact.isFile())
        return QDir::cleanPath(exact.absoluteFilePath());
    // Unit names compare without regard to case, file systems here do not:
    // look for the one file of that name in any case.
    const QDir folder = exact.absoluteDir();
    // A missing parent directory means there is nothing to match.
    if (!folder.exists())
        return QString();
    const QString wanted = exact.fileName();
    // Regular files only: reading a pipe or a device would block or never end.
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.isFile() && entry.fileName().compare(wanted, Qt::CaseInsensitive) == 0)
            return QDir::cleanPath(entry.absoluteFilePath());
    }
    return QString();
}

} // namespace velmora
