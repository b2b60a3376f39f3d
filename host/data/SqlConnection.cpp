/*
 * Wraps one named Qt SQL connection to SQLite, PostgreSQL or ODBC. Each instance registers under
 * its own connection name and opens it with driver-specific options. Every statement goes through
 * Run, which bumps a counter shared across connections and turns failures into EDatabaseError
 * messages prefixed with a description of the database. Column metadata is read per driver and
 * cached per table until ForgetTable or Close. Transactions nest: the outermost level uses the
 * driver's transaction and inner levels use numbered savepoints, with Atomically wrapping a
 * callback in one level.
 */
#include "host/data/SqlConnection.h"

#include "host/data/SqlText.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlRecord>

namespace velmora {

namespace {

// This counter is shared by every connection and counts executed statements and transaction
// boundaries; StatementCount reports it.
int64_t g_statementCount = 0;
// Each instance takes the next serial, so the first connection is named "velmora-data-1".
int g_connectionSerial = 0;

const char* DriverName(TSqlDriver driver)
{
    switch (driver) {
    case TSqlDriver::SQLite: return "QSQLITE";
    case TSqlDriver::PostgreSQL: return "QPSQL";
    // Any driver other than SQLite and PostgreSQL maps to the ODBC driver.
    default: return "QODBC";
    }
}

} // namespace

TSqlConnection::TSqlConnection() : m_name(QStringLiteral("velmora-data-%1").arg(++g_connectionSerial)) {}

TSqlConnection::~TSqlConnection()
{
    Close();
}

int64_t TSqlConnection::StatementCount()
{
    return g_statementCount;
}

QSqlDatabase TSqlConnection::Database() const
{
    // Passing false returns the registered handle without trying to open it.
    return QSqlDatabase::database(m_name, false);
}

bool TSqlConnection::IsOpen() const
{
    // The name is checked first so that a closed or never-opened connection reports false.
    return QSqlDatabase::contains(m_name) && Database().isOpen();
}

QString TSqlConnection::Describe() const
{
    switch (m_spec.driver) {
    case TSqlDriver::SQLite:
        return QStringLiteral("Database file '%1'").arg(m_spec.database);
    case TSqlDriver::PostgreSQL:
        // localhost and 5432 appear in the message only when the spec leaves host or port unset.
        return QStringLiteral("Database '%1' on %2:%3")
            .arg(m_spec.database, m_spec.host.isEmpty() ? QStringLiteral("localhost") : m_spec.host)
            .arg(m_spec.port > 0 ? m_spec.port : 5432);
    default:
        return QStringLiteral("ODBC data source '%1'").arg(m_spec.database);
    }
}

void TSqlConnection::RaiseError(const QString& reason) const
{
    // Messages take the form "Database file 'x.db': reason", with the reason trimmed.
    throw EDatabaseError(QStringLiteral("%1: %2").arg(Describe(), reason.trimmed()));
}

void TSqlConnection::Open(const TConnectSpec& spec)
{
    // Closing first lets a reopen register the same connection name again.
    Close();
    m_spec = spec;
    const char* driver = DriverName(spec.driver);
    if (!QSqlDatabase::isDriverAvailable(QString::fromLatin1(driver)))
        RaiseError(QStringLiteral("the Qt SQL driver %1 is not installed").arg(QString::fromLatin1(driver)));
    if (spec.driver == TSqlDriver::SQLite) {
        QFileInfo file(spec.database);
        if (spec.database.isEmpty())
            RaiseError(QStringLiteral("no file name given"));
        // ":memory:" skips the folder and file checks because it names no file.
        if (spec.database != u":memory:" && !file.absoluteDir().exists())
            RaiseError(QStringLiteral("the folder '%1' does not exist").arg(file.absolutePath()));
        if (spec.readOnly && spec.database != u":memory:" && !file.exists())
            RaiseError(QStringLiteral("the file does not exist"));
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QString::fromLatin1(driver), m_name);
    db.setDatabaseName(spec.database);
    if (spec.driver == TSqlDriver::SQLite) {
        // A 5000 ms busy timeout applies in both cases; read-only mode adds the read-only open
        // flag.
        db.setConnectOptions(spec.readOnly ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000;QSQLITE_OPEN_READONLY")
                                           : QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    } else if (spec.driver == TSqlDriver::PostgreSQL) {
        db.setHostName(spec.host);
        if (spec.port > 0)
            db.setPort(spec.port);
        db.setConnectOptions(QStringLiteral("connect_timeout=10"));
    }
    if (!spec.user.isEmpty())
        db.setUserName(spec.user);
    if (!db.open(spec.user, spec.password)) {
        QString reason = db.lastError().text();
        // The local handle is released before removeDatabase, because Qt expects no live
        // QSqlDatabase copies of a connection when it removes one.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        RaiseError(reason);
    }
    if (spec.driver == TSqlDriver::SQLite) {
        // SQLite opens the file lazily: read the schema now so that a text
        // file or a truncated database fails here, not at the first query.
        try {
            Run(QStringLiteral("PRAGMA schema_version"));
        } catch (...) {
            // The handle is dropped for the same reason before Close removes the connection; the
            // original error is then rethrown.
            db = QSqlDatabase();
            Close();
            throw;
        }
    }
}

void TSqlConnection::Close()
{
    // The column cache and transaction depth are reset even when nothing is open.
    m_columns.clear();
    m_transactionDepth = 0;
    if (!QSqlDatabase::contains(m_name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlQuery TSqlConnection::Run(const QString& sql, const QVariantList& values, bool forwardOnly)
{
    if (!IsOpen())
        throw EDatabaseError(QStringLiteral("Connection is not open"));
    QSqlQuery query(Database());
    query.setForwardOnly(forwardOnly);
    if (m_spec.driver == TSqlDriver::PostgreSQL)
        query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    ++g_statementCount;
    bool ok;
    // Without values the SQL runs directly. Otherwise it is prepared and the values are bound
    // positionally, in list order.
    if (values.isEmpty()) {
        ok = query.exec(sql);
    } else {
        ok = query.prepare(sql);
        if (ok) {
            for (const QVariant& value : values)
                query.addBindValue(value);
            ok = query.exec();
        }
    }
    if (!ok)
        RaiseError(query.lastError().text());
    return query;
}

int TSqlConnection::Execute(const QString& sql, const QVariantList& values)
{
    QSqlQuery query = Run(sql, values);
    // Qt reports -1 when the driver cannot tell how many rows were affected.
    return query.numRowsAffected();
}

QString TSqlConnection::QuoteIdentifier(const QString& name) const
{
    return QuoteSqlIdentifier(name);
}

QStringList TSqlConnection::TableNames()
{
    if (!IsOpen())
        return {};
    return Database().tables(QSql::Tables);
}

QString TSqlConnection::CatalogueTableName(const QString& name)
{
    const QStringList tables = TableNames();
    // An exact match is tried first, then a case-insensitive one; failing both, the name is
    // returned unchanged.
    if (tables.contains(name))
        return name;
    for (const QString& table : tables)
        if (table.compare(name, Qt::CaseInsensitive) == 0)
            return table;
    return name;
}

const std::vector<TColumnInfo>& TSqlConnection::Columns(const QString& table)
{
    // The cache is keyed by the exact text passed in, so "Orders" and "orders" are read and cached
    // separately.
    auto it = m_columns.find(table);
    if (it == m_columns.end())
        it = m_columns.insert(table, ReadColumns(table));
    return *it;
}

void TSqlConnection::ForgetTable(const QString& table)
{
    m_columns.remove(table);
}

std::vector<TColumnInfo> TSqlConnection::ReadColumns(const QString& table)
{
    std::vector<TColumnInfo> columns;
    if (m_spec.driver == TSqlDriver::SQLite) {
        QSqlQuery q = Run(QStringLiteral("PRAGMA table_info(%1)").arg(QuoteIdentifier(table)));
        int keys = 0;
        while (q.next()) {
            TColumnInfo c;
            c.name = q.value(1).toString();
            c.declaredType = q.value(2).toString();
            c.notNull = q.value(3).toInt() != 0;
            c.primaryKey = q.value(5).toInt() > 0;
            keys += c.primaryKey ? 1 : 0;
            columns.push_back(c);
        }
        // A single INTEGER PRIMARY KEY is the rowid: SQLite numbers it itself.
        for (TColumnInfo& c : columns)
            c.autoGenerated = keys == 1 && c.primaryKey && c.declaredType.compare(u"INTEGER", Qt::CaseInsensitive) == 0;
        return columns;
    }
    if (m_spec.driver == TSqlDriver::PostgreSQL) {
        QSqlQuery q = Run(QStringLiteral(
            "select column_name, data_type, character_maximum_length, numeric_precision, numeric_scale, "
            "is_nullable, coalesce(column_default, ''), is_identity from information_schema.columns "
            "where table_name = ? and table_schema = current_schema() order by ordinal_position"),
            {table});
        while (q.next()) {
            TColumnInfo c;
            c.name = q.value(0).toString();
            QString type = q.value(1).toString();
            // A character length gives, for example, "character varying(40)"; numeric gets
            // precision and scale, as in "numeric(10,2)".
            if (!q.value(2).isNull())
                type += QStringLiteral("(%1)").arg(q.value(2).toString());
            else if (type == u"numeric" && !q.value(3).isNull())
                type += QStringLiteral("(%1,%2)").arg(q.value(3).toString(), q.value(4).toString());
            c.declaredType = type;
            c.notNull = q.value(5).toString() == u"NO";
            // A column counts as generated when its default calls nextval (serial columns) or when
            // it is an identity column.
            c.autoGenerated = q.value(6).toString().startsWith(u"nextval(") || q.value(7).toString() == u"YES";
            columns.push_back(c);
        }
        QSqlQuery k = Run(QStringLiteral(
            "select kcu.column_name from information_schema.table_constraints tc "
            "join information_schema.key_column_usage kcu on kcu.constraint_name = tc.constraint_name "
            "and kcu.table_schema = tc.table_schema where tc.constraint_type = 'PRIMARY KEY' "
            "and tc.table_name = ? and tc.table_schema = current_schema()"),
            {table});
        while (k.next())
            for (TColumnInfo& c : columns)
                if (c.name == k.value(0).toString())
                    c.primaryKey = true;
        return columns;
    }
    // Other drivers use Qt's generic metadata, where declaredType holds a Qt meta-type name rather
    // than the SQL type.
    QSqlDatabase db = Database();
    QSqlRecord record = db.record(table);
    QSqlIndex primary = db.primaryIndex(table);
    for (int i = 0; i < record.count(); ++i) {
        TColumnInfo c;
        c.name = record.fieldName(i);
        c.declaredType = QString::fromLatin1(record.field(i).metaType().name());
        c.notNull = record.field(i).requiredStatus() == QSqlField::Required;
        c.primaryKey = primary.contains(c.name);
        c.autoGenerated = record.field(i).isAutoValue();
        columns.push_back(c);
    }
    return columns;
}

void TSqlConnection::BeginTransaction()
{
    // Only depth 0 starts a real transaction. Deeper levels create a savepoint named after the
    // depth before the increment, so the second BeginTransaction creates velmora_nest_1.
    if (m_transactionDepth == 0) {
        ++g_statementCount;
        if (!Database().transaction())
            RaiseError(Database().lastError().text());
    } else {
        Run(QStringLiteral("SAVEPOINT velmora_nest_%1").arg(m_transactionDepth));
    }
    ++m_transactionDepth;
}

void TSqlConnection::Commit()
{
    if (m_transactionDepth == 0)
        throw EDatabaseError(QStringLiteral("No transaction is active"));
    // Decrementing first yields the name the matching BeginTransaction used: at depth 2 this
    // releases velmora_nest_1.
    --m_transactionDepth;
    if (m_transactionDepth > 0) {
        Run(QStringLiteral("RELEASE SAVEPOINT velmora_nest_%1").arg(m_transactionDepth));
        return;
    }
    ++g_statementCount;
    if (!Database().commit())
        RaiseError(Database().lastError().text());
}

void TSqlConnection::Rollback()
{
    if (m_transactionDepth == 0)
        throw EDatabaseError(QStringLiteral("No transaction is active"));
    --m_transactionDepth;
    if (m_transactionDepth > 0) {
        // Rolling back to the savepoint and then releasing it undoes the inner level's work and
        // removes that savepoint, while the outer transaction continues.
        Run(QStringLiteral("ROLLBACK TO SAVEPOINT velmora_nest_%1").arg(m_transactionDepth));
        Run(QStringLiteral("RELEASE SAVEPOINT velmora_nest_%1").arg(m_transactionDepth));
        return;
    }
    ++g_statementCount;
    if (!Database().rollback())
        RaiseError(Database().lastError().text());
}

void TSqlConnection::Atomically(const std::function<bool()>& work)
{
    bool keep = false;
    BeginTransaction();
    try {
        // work returns true to commit and false to roll back. An exception rolls back and is
        // rethrown, and a failure in that rollback is swallowed so the original exception is the
        // one that propagates.
        keep = work();
    } catch (...) {
        try {
            Rollback();
        } catch (...) {
        }
        throw;
    }
    if (keep)
        Commit();
    else
        Rollback();
}

} // namespace velmora
