/*
 * Parses connection strings into key/value pairs and turns them into a TConnectSpec for SQLite,
 * PostgreSQL or ODBC. SplitConnectionString makes one left-to-right pass over the text. Value
 * looks a key up under several aliases, and ParseConnectionString picks a branch from the provider
 * and reads the keys that branch needs. UserDataDirectory supplies the folder that a leading
 * $(DATADIR) stands for. Every failure is raised as EADOError.
 */
#include "host/data/ConnectionString.h"

#include <QDir>
#include <QStandardPaths>

namespace velmora {

// Example: Data Source="a;b";Mode=Read yields (Data Source, a;b) and (Mode, Read), because the
// quoted ';' is read as part of the value.
QList<QPair<QString, QString>> SplitConnectionString(const QString& text)
{
    QList<QPair<QString, QString>> pairs;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        qsizetype eq = text.indexOf(u'=', i);
        qsizetype semi = text.indexOf(u';', i);
        // A ';' before the next '=' means the current part has no '='; in "abc;x=1" the "abc" is
        // skipped, and text with no '=' left at all is dropped.
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            // A part without '=' is skipped (stray ';' or a bare word).
            i = semi < 0 ? n : semi + 1;
            continue;
        }
        QString key = text.mid(i, eq - i).trimmed();
        i = eq + 1;
        while (i < n && text[i].isSpace())
            ++i;
        QString value;
        // Inside quotes a doubled quote stands for one, so 'it''s' gives it's; an unterminated
        // quote takes the rest of the text.
        if (i < n && (text[i] == u'"' || text[i] == u'\'')) {
            QChar quote = text[i++];
            while (i < n) {
                if (text[i] == quote) {
                    if (i + 1 < n && text[i + 1] == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            // Anything between the closing quote and the next ';' is discarded.
            qsizetype next = text.indexOf(u';', i);
            i = next < 0 ? n : next + 1;
        } else {
            qsizetype next = text.indexOf(u';', i);
            // Unquoted values cannot contain ';', since the first one ends the value.
            value = text.mid(i, (next < 0 ? n : next) - i).trimmed();
            i = next < 0 ? n : next + 1;
        }
        // A part such as "=x" is consumed but not kept, because its key is empty.
        if (!key.isEmpty())
            pairs.append({key, value});
    }
    return pairs;
}

QString UserDataDirectory()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QString dir = QDir(base).filePath(QStringLiteral("velmora"));
    // Runs on every call; the result of mkpath is not checked.
    QDir().mkpath(dir);
    return dir;
}

namespace {

// Pairs are the outer loop, so the last pair matching any of the aliases wins, whatever the alias
// order: for "Database=a;Data Source=b", {"Data Source","Database"} gives b.
QString Value(const QList<QPair<QString, QString>>& pairs, std::initializer_list<const char*> keys)
{
    QString found;
    for (const auto& [key, value] : pairs)
        for (const char* wanted : keys)
            if (key.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0)
                found = value; // the last one given wins
    return found;
}

[[noreturn]] void RefuseProvider(const QString& provider)
{
    // The provider name is not used in the message, which lists the accepted ones instead.
    Q_UNUSED(provider);
    throw EADOError(QStringLiteral("Provider cannot be found. It may not be properly installed.\n"
                                   "Providers offered: SQLite, PostgreSQL, MSDASQL (ODBC)."));
}

} // namespace

TConnectSpec ParseConnectionString(const QString& text)
{
    const auto pairs = SplitConnectionString(text);
    // Empty text, or text in which every part was skipped, fails here before any provider is
    // looked at.
    if (pairs.isEmpty())
        throw EADOError(QString::fromLatin1(dbtext::NoConnection));
    QString provider = Value(pairs, {"Provider"});
    QString dsn = Value(pairs, {"DSN"});
    QString driver = Value(pairs, {"Driver"});
    TConnectSpec spec;
    // With no Provider, a DSN or Driver key alone selects ODBC.
    if (provider.isEmpty() && (!dsn.isEmpty() || !driver.isEmpty()))
        provider = QStringLiteral("MSDASQL");
    QString p = provider.trimmed();
    if (p.compare(u"SQLite", Qt::CaseInsensitive) == 0 || p.compare(u"SQLite3", Qt::CaseInsensitive) == 0) {
        spec.driver = TSqlDriver::SQLite;
        QString source = Value(pairs, {"Data Source", "Database", "DataSource"});
        // "$(DATADIR)" is 10 characters long, hence mid(10). The leading separators are stripped
        // so that "$(DATADIR)/x.db" joins to the data folder instead of becoming an absolute path.
        if (source.startsWith(QLatin1String("$(DATADIR)"), Qt::CaseInsensitive)) {
            QString rest = source.mid(10);
            while (rest.startsWith(u'/') || rest.startsWith(u'\\'))
                rest.remove(0, 1);
            source = QDir(UserDataDirectory()).filePath(rest);
        }
        if (source.isEmpty())
            throw EADOError(QStringLiteral("Data Source is missing in the connection string"));
        spec.database = source;
        // Only a Mode of exactly Read, in any case, sets readOnly; "ReadWrite" does not.
        spec.readOnly = Value(pairs, {"Mode"}).trimmed().compare(u"Read", Qt::CaseInsensitive) == 0;
        return spec;
    }
    if (p.compare(u"PostgreSQL", Qt::CaseInsensitive) == 0 || p.compare(u"PGSQL", Qt::CaseInsensitive) == 0) {
        spec.driver = TSqlDriver::PostgreSQL;
        // For PostgreSQL, Data Source is also accepted as the host. Without Port, spec.port keeps
        // its initial value; a given port must parse and lie in 1..65535.
        spec.host = Value(pairs, {"Host", "Server", "Data Source"});
        QString port = Value(pairs, {"Port"});
        if (!port.isEmpty()) {
            bool ok = false;
            spec.port = port.toInt(&ok);
            if (!ok || spec.port <= 0 || spec.port > 65535)
                throw EADOError(QStringLiteral("Invalid port '%1' in the connection string").arg(port));
        }
        spec.database = Value(pairs, {"Database", "Initial Catalog"});
        spec.user = Value(pairs, {"User ID", "UID", "User", "User Name"});
        spec.password = Value(pairs, {"Password", "PWD"});
        return spec;
    }
    // The prefix test also accepts versioned names such as MSDASQL.1.
    if (p.compare(u"MSDASQL", Qt::CaseInsensitive) == 0 || p.startsWith(u"MSDASQL.", Qt::CaseInsensitive)) {
        spec.driver = TSqlDriver::ODBC;
        if (!driver.isEmpty()) {
            // An ODBC connection text of its own: every pair but the provider.
            QStringList parts;
            for (const auto& [key, value] : pairs)
                if (key.compare(u"Provider", Qt::CaseInsensitive) != 0)
                    parts << key + u'=' + (value.contains(u';') ? u'{' + value + u'}' : value);
            spec.database = parts.join(u';');
        } else if (!dsn.isEmpty()) {
            spec.database = dsn;
        } else {
            throw EADOError(QStringLiteral("DSN or Driver is missing in the connection string"));
        }
        // User and password are copied out as well, even when they are already part of the ODBC
        // text built above.
        spec.user = Value(pairs, {"User ID", "UID"});
        spec.password = Value(pairs, {"Password", "PWD"});
        return spec;
    }
    // RefuseProvider is [[noreturn]], so no return statement is needed after it.
    RefuseProvider(provider);
}

} // namespace velmora
