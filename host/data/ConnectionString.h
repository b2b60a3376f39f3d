#pragma once
// Connection strings of the ADO classes: "key=value" pairs separated by ';'
// (keys without regard to case; a value in double or single quotes may hold
// ';'), turned into what TSqlConnection opens: Provider=SQLite (Data Source,
// a leading $(DATADIR) meaning the user data folder; Mode=Read), PostgreSQL
// (Host, Port, Database, User ID, Password) or MSDASQL (DSN or Driver, over
// ODBC). Other providers are refused with the providers we offer.

#include "host/data/SqlConnection.h"

#include <QList>
#include <QPair>

namespace velmora {

VELMORA_DECLARE_EXCEPTION(EADOError, EDatabaseError)

// The pairs in order, keys trimmed, values unquoted.
QList<QPair<QString, QString>> SplitConnectionString(const QString& text);
// Raises EADOError for an unknown provider or a missing data source.
TConnectSpec ParseConnectionString(const QString& text);
// The folder $(DATADIR) stands for (created on first use).
QString UserDataDirectory();

} // namespace velmora
