/*
 * Implements the ADO-style database components on top of a TSqlConnection that each TADOConnection
 * owns. The connection parses its connection string into a connect spec, asks for a login unless
 * the driver is SQLite, and counts transaction nesting. Data sets and commands keep a plain
 * pointer to a connection and ask for free notification, so that pointer is cleared when the
 * connection is destroyed. Statements run through ExecuteWithParams, which scans named parameters
 * into a positional statement and binds values from a TParams. Parameter names are rescanned from
 * the text each time command text is set.
 */
#include "host/data/ADODB.h"

#include "host/data/Params.h"
#include "host/rtl/RttiProperty.h"
#include "host/rtl/StringList.h"

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TADOConnection)
VELMORA_IMPLEMENT_CLASS(TCustomADODataSet)
VELMORA_IMPLEMENT_CLASS(TADODataSet)
VELMORA_IMPLEMENT_CLASS(TADOQuery)
VELMORA_IMPLEMENT_CLASS(TADOTable)
VELMORA_IMPLEMENT_CLASS(TADOCommand)

int ExecuteWithParams(TSqlConnection& connection, const QString& sql, const TParams* params,
                      const TObject* component)
{
    // A statement that is empty or only whitespace is refused with NoSQLStatement before any
    // parameter scanning.
    if (sql.trimmed().isEmpty())
        DatabaseError(dbtext::NoSQLStatement, component);
    TParsedSql parsed = ScanSqlParameters(sql);
    // The connection runs the positional form of the text. BindParamValues pairs the scanned
    // parameters with values from params, which is null when called from TADOConnection::Execute,
    // for the connection's driver.
    return connection.Execute(parsed.positional, BindParamValues(parsed, params, connection.Driver(), component));
}

// ---- TADOConnection ----

TADOConnection::TADOConnection(TComponent* owner)
    : TCustomConnection(owner), m_sql(std::make_unique<TSqlConnection>())
{
}

TADOConnection::~TADOConnection()
{
    ReleaseReferences();
    m_sql->Close();
}

void TADOConnection::Publish()
{
    RegisterProperty<TADOConnection>("CommandTimeout", &TADOConnection::CommandTimeout,
                                     &TADOConnection::SetCommandTimeout).Default(30);
    RegisterProperty<TADOConnection>("ConnectionString", &TADOConnection::ConnectionString,
                                     &TADOConnection::SetConnectionString);
    RegisterProperty<TADOConnection>("ConnectionTimeout", &TADOConnection::ConnectionTimeout,
                                     &TADOConnection::SetConnectionTimeout).Default(15);
    RegisterProperty<TADOConnection>("KeepConnection", &TADOConnection::KeepConnection,
                                     &TADOConnection::SetKeepConnection).Default(true);
}

void TADOConnection::SetConnectionString(const QString& text)
{
    if (text == m_connectionString)
        return;
    // While the component is loading from a stream, properties are set before any connection
    // exists, so nothing is closed. Otherwise a changed string closes the open connection so it
    // does not stay attached to the old target.
    if (!HasState(csLoading))
        Close();
    m_connectionString = text;
}

QString TADOConnection::Provider() const
{
    // Keys match case-insensitively and the first Provider entry wins. For example,
    // "provider=SQLite;Data Source=x.db" gives "SQLite".
    for (const auto& [key, value] : SplitConnectionString(m_connectionString))
        if (key.compare(u"Provider", Qt::CaseInsensitive) == 0)
            return value;
    // No Provider key gives an empty string, which NeedsLogin treats as needing a login.
    return {};
}

bool TADOConnection::NeedsLogin() const
{
    return Provider().compare(u"SQLite", Qt::CaseInsensitive) != 0;
}

void TADOConnection::DoConnect()
{
    TConnectSpec spec = ParseConnectionString(m_connectionString);
    // Every driver except SQLite gets a login with the user and password taken from the string.
    if (spec.driver != TSqlDriver::SQLite)
        Login(spec.user, spec.password);
    m_sql->Open(spec);
    // Opening resets the nesting count, so a new session starts at level 0.
    m_transLevel = 0;
}

void TADOConnection::DoDisconnect()
{
    m_sql->Close();
    m_transLevel = 0;
}

bool TADOConnection::GetConnected() const
{
    return m_sql->IsOpen();
}

void TADOConnection::CheckConnected()
{
    EnsureConnected();
}

int TADOConnection::Execute(const QString& sql)
{
    CheckConnected();
    return ExecuteWithParams(*m_sql, sql, nullptr, this);
}

int TADOConnection::BeginTrans()
{
    CheckConnected();
    m_sql->BeginTransaction();
    // Returns the new nesting level: 1 for the outermost transaction, 2 for one opened inside it.
    return ++m_transLevel;
}

void TADOConnection::CommitTrans()
{
    m_sql->Commit();
    // Each commit, like each rollback, lowers the level by one to mirror BeginTrans.
    --m_transLevel;
}

void TADOConnection::RollbackTrans()
{
    m_sql->Rollback();
    --m_transLevel;
}

void TADOConnection::GetTableNames(TStrings* list, bool)
{
    CheckConnected();
    list->Clear();
    QStringList names = m_sql->TableNames();
    // The sort ignores case, so "b" and "A" come out as "A", "b".
    names.sort(Qt::CaseInsensitive);
    list->AddStrings(names);
}

void TADOConnection::GetFieldNames(const QString& table, TStrings* list)
{
    CheckConnected();
    list->Clear();
    // The given name is mapped to the catalogue's own spelling before columns are requested.
    for (const TColumnInfo& column : m_sql->Columns(m_sql->CatalogueTableName(table)))
        list->Add(column.name);
}

// ---- TCustomADODataSet ----

TCustomADODataSet::TCustomADODataSet(TComponent* owner)
    : TSqlDataSet(owner), m_params(std::make_unique<TParams>(this))
{
}

TCustomADODataSet::~TCustomADODataSet()
{
    ReleaseReferences();
    // The pointer is already null here if the connection was destroyed first, because Notification
    // clears it.
    if (m_connection)
        m_connection->UnRegisterClient(this);
}

void TCustomADODataSet::Publish()
{
    RegisterProperty<TCustomADODataSet>("Connection", &TCustomADODataSet::Connection,
                                        &TCustomADODataSet::SetConnection);
    // Parameters are written to a stream only when at least one exists.
    RegisterProperty<TCustomADODataSet>("Parameters", &TCustomADODataSet::Parameters,
                                        &TCustomADODataSet::SetParameters)
        .Stored(&TCustomADODataSet::HasParameters);
}

void TADODataSet::Publish()
{
    RegisterProperty<TADODataSet>("CommandText", &TADODataSet::CommandText, &TADODataSet::SetCommandText);
}

void TCustomADODataSet::SetConnection(TADOConnection* connection)
{
    if (connection == m_connection)
        return;
    // The connection of an open data set cannot be changed.
    CheckInactive();
    // The data set leaves the old connection's client list and notifications before it joins the
    // new one, so only one connection refers to it.
    if (m_connection) {
        m_connection->UnRegisterClient(this);
        m_connection->RemoveFreeNotification(this);
    }
    m_connection = connection;
    if (m_connection) {
        m_connection->RegisterClient(this);
        m_connection->FreeNotification(this);
    }
}

void TCustomADODataSet::Notification(TComponent* component, TOperation operation)
{
    TSqlDataSet::Notification(component, operation);
    if (operation == opRemove && component == m_connection) {
        // The data set closes only when it is active and is not itself being destroyed. The
        // pointer is cleared in every case.
        if (Active() && !HasState(csDestroying))
            Close();
        m_connection = nullptr;
    }
}

void TCustomADODataSet::SetCommandText(const QString& text)
{
    if (text == m_commandText)
        return;
    if (!HasState(csLoading))
        Close();
    m_commandText = text;
    // The parameter list is renamed from the new text, so the parameters always follow the current
    // statement.
    m_params->SetNames(ScanSqlParameters(text).names);
}

bool TCustomADODataSet::HasParameters() const
{
    return m_params->Count() > 0;
}

void TCustomADODataSet::SetParameters(TParams* params)
{
    // A null argument leaves the parameters unchanged. Otherwise the values are copied into the
    // owned list and the list is not replaced.
    if (params)
        m_params->Assign(params);
}

TSqlConnection* TCustomADODataSet::RequireConnection()
{
    if (!m_connection)
        DatabaseError(dbtext::NoConnection, this);
    // The connection opens on demand, so a data set can run against a connection that is not yet
    // connected.
    m_connection->EnsureConnected();
    return &m_connection->SqlConnection();
}

int TCustomADODataSet::ExecSQL()
{
    TSqlConnection* connection = RequireConnection();
    m_rowsAffected = ExecuteWithParams(*connection, SelectText(), m_params.get(), this);
    return m_rowsAffected;
}

// ---- TADOQuery ----

TADOQuery::TADOQuery(TComponent* owner) : TCustomADODataSet(owner), m_sql(std::make_unique<TStringList>())
{
    // Every edit of the SQL lines reaches SetCommandText through SqlChanged.
    m_sql->OnChange = MakeMethod<&TADOQuery::SqlChanged>(this);
}

TADOQuery::~TADOQuery() = default;

void TADOQuery::Publish()
{
    RegisterProperty<TADOQuery>("SQL", &TADOQuery::SQL, &TADOQuery::SetSQL);
}

TStrings* TADOQuery::SQL() const
{
    return m_sql.get();
}

void TADOQuery::SetSQL(TStrings* lines)
{
    if (lines)
        m_sql->Assign(*lines);
}

void TADOQuery::SqlChanged(TObject*)
{
    // The statement is the text of the lines without the final line break.
    QString text = m_sql->Text();
    // All trailing CR and LF characters are removed; for example, "SELECT 1\r\n" becomes "SELECT
    // 1".
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    SetCommandText(text);
}

// ---- TADOTable ----

TADOTable::TADOTable(TComponent* owner) : TCustomADODataSet(owner) {}

void TADOTable::Publish()
{
    RegisterProperty<TADOTable>("ReadOnly", &TADOTable::ReadOnly, &TADOTable::SetReadOnly).Default(false);
    RegisterProperty<TADOTable>("TableName", &TADOTable::TableName, &TADOTable::SetTableName);
}

void TADOTable::SetTableName(const QString& name)
{
    if (name == m_tableName)
        return;
    if (!HasState(csLoading))
        Close();
    m_tableName = name;
}

TSqlConnection* TADOTable::RequireConnection()
{
    TSqlConnection* connection = TCustomADODataSet::RequireConnection();
    // The name is checked after connecting, so a missing connection is reported before a missing
    // table name.
    if (m_tableName.trimmed().isEmpty())
        DatabaseError(QStringLiteral("Missing TableName property"), this);
    // The catalogue spelling is stored here for SelectText, so SelectText uses the name resolved
    // by the last RequireConnection.
    m_catalogueName = connection->CatalogueTableName(m_tableName);
    return connection;
}

QString TADOTable::SelectText() const
{
    // The identifier is quoted so that table names with spaces or reserved words still form a
    // valid statement.
    return QStringLiteral("SELECT * FROM ") + QuoteSqlIdentifier(m_catalogueName);
}

// ---- TADOCommand ----

TADOCommand::TADOCommand(TComponent* owner) : TComponent(owner), m_params(std::make_unique<TParams>(this)) {}

TADOCommand::~TADOCommand() = default;

void TADOCommand::Publish()
{
    RegisterProperty<TADOCommand>("CommandText", &TADOCommand::CommandText, &TADOCommand::SetCommandText);
    RegisterProperty<TADOCommand>("Connection", &TADOCommand::Connection, &TADOCommand::SetConnection);
    RegisterProperty<TADOCommand>("Parameters", &TADOCommand::Parameters, &TADOCommand::SetParameters)
        .Stored(&TADOCommand::HasParameters);
}

void TADOCommand::SetConnection(TADOConnection* connection)
{
    // Unlike the data set, the command does not check for the same pointer or an inactive state,
    // and it does not register as a client.
    if (m_connection)
        m_connection->RemoveFreeNotification(this);
    m_connection = connection;
    if (m_connection)
        m_connection->FreeNotification(this);
}

void TADOCommand::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == m_connection)
        m_connection = nullptr;
}

void TADOCommand::SetCommandText(const QString& text)
{
    // Nothing is closed here; only the text and the parameter names are replaced.
    m_commandText = text;
    m_params->SetNames(ScanSqlParameters(text).names);
}

bool TADOCommand::HasParameters() const
{
    return m_params->Count() > 0;
}

void TADOCommand::SetParameters(TParams* params)
{
    if (params)
        m_params->Assign(params);
}

int TADOCommand::Execute()
{
    if (!m_connection)
        DatabaseError(dbtext::NoConnection, this);
    // Connects on demand before running the stored text with the command's own parameters.
    m_connection->EnsureConnected();
    return ExecuteWithParams(m_connection->SqlConnection(), m_commandText, m_params.get(), this);
}

} // namespace velmora
