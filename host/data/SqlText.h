#pragma once
// Reading SQL text without running it: the `:name` parameters of a
// statement (outside strings, quoted names, comments, dollar-quoted bodies
// and `::` casts), identifier quoting, and the shape of a SELECT that the
// data classes may write back to (one table, plain columns).

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace velmora {

struct TParsedSql {
    // The statement with each parameter replaced by '?', bound by position.
    QString positional;
    // The parameter names in order of appearance (a name used twice appears twice).
    QStringList names;
};

TParsedSql ScanSqlParameters(const QString& sql);

// "name" with inner quotes doubled; the whole text is one identifier (a dot
// does not split it).
QString QuoteSqlIdentifier(const QString& name);

struct TSelectShape {
    QString table;
    // Result column name → table column, for the plain columns of the select
    // list; `star` when the list takes every column of the table.
    std::vector<std::pair<QString, QString>> columns;
    bool star = false;
};

// The shape of a SELECT from one table without joins, grouping, DISTINCT or
// set operations; nullopt for anything else.
std::optional<TSelectShape> AnalyzeSelect(const QString& sql);

} // namespace velmora
