/*
 * Implements database components and datasets over TSqlConnection. TDatabase adds itself to a
 * process-wide list and builds a TConnectSpec from an alias section of an ini file plus its own
 * Params, then opens its own TSqlConnection. TSession answers alias, database and table listings
 * from that ini file and that list. TDBDataSet connects its TDatabase on demand. TTable builds its
 * SELECT from TableName, IndexFieldNames and a master link whose current values are bound as
 * :masterN parameters. TQuery keeps its parameter names in step with its SQL lines.
 */
#include "host/data/DBTables.h"

#include "host/data/ConnectionString.h"
#include "host/data/DataSource.h"
#include "host/data/Field.h"
#include "host/data/FieldDefs.h"
#include "host/data/Params.h"
#include "host/rtl/IniFile.h"
#include "host/rtl/RttiProperty.h"
#include "host/rtl/StringList.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TDatabase)
VELMORA_IMPLEMENT_CLASS(TSession)
VELMORA_IMPLEMENT_CLASS(TDBDataSet)
VELMORA_IMPLEMENT_CLASS(TTable)
VELMORA_IMPLEMENT_CLASS(TQuery)

namespace {

// Raised for file-based drivers and for a DATABASE or PATH that names a folder.
const char* NoParadox =
    "Paradox and dBASE tables are not supported on this platform; use DriverName SQLITE or PG";

std::vector<TDatabase*>& Databases()
{
    // Holds non-owning pointers; the TDatabase constructor adds each entry and the destructor
    // removes it.
    static std::vector<TDatabase*> list;
    return list;
}

QStringList SplitNames(const QString& names)
{
    // Example: "a; ;b;" gives ["a","b"], with blank and empty names dropped and the rest trimmed.
    QStringList list;
    for (const QString& name : names.split(u';', Qt::SkipEmptyParts))
        if (!name.trimmed().isEmpty())
            list << name.trimmed();
    return list;
}

// The parameter's value, without regard to the name's case; the last one wins.
QString ParamValue(const QStringList& lines, const char* name)
{
    QString value;
    for (const QString& line : lines) {
        // eq > 0 ignores lines that start with '='. Everything after the first '=' is the value,
        // so PASSWORD=a=b gives a=b.
        qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).trimmed().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            value = line.mid(eq + 1).trimmed();
    }
    return value;
}

} // namespace

QString AliasFilePath()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Only builds the path; nothing here creates the folder or the file.
    return QDir(base).filePath(QStringLiteral("velmora/aliases.ini"));
}

// ---- TDatabase ----

TDatabase::TDatabase(TComponent* owner)
    : TCustomConnection(owner), m_sql(std::make_unique<TSqlConnection>()), m_params(std::make_unique<TStringList>())
{
    Databases().push_back(this);
}

TDatabase::~TDatabase()
{
    ReleaseReferences();
    auto& list = Databases();
    // Removed from the list before the connection closes, so TDatabase::Find no longer returns
    // this object.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    m_sql->Close();
}

void TDatabase::Publish()
{
    RegisterProperty<TDatabase>("AliasName", &TDatabase::AliasName, &TDatabase::SetAliasName);
    RegisterProperty<TDatabase>("DatabaseName", &TDatabase::DatabaseName, &TDatabase::SetDatabaseName);
    RegisterProperty<TDatabase>("DriverName", &TDatabase::DriverName, &TDatabase::SetDriverName);
    RegisterProperty<TDatabase>("Params", &TDatabase::Params, &TDatabase::SetParams);
}

TDatabase* TDatabase::Find(QStringView databaseName)
{
    for (TDatabase* database : Databases())
        if (!database->m_databaseName.isEmpty()
            && database->m_databaseName.compare(databaseName, Qt::CaseInsensitive) == 0)
            return database;
    return nullptr;
}

void TDatabase::SetDatabaseName(const QString& name)
{
    // Changing the name of an open database closes it, but not during loading, when reading
    // properties must not disconnect.
    if (!HasState(csLoading))
        Close();
    m_databaseName = name;
}

void TDatabase::SetAliasName(const QString& name)
{
    if (!HasState(csLoading))
        Close();
    m_aliasName = name;
}

void TDatabase::SetDriverName(const QString& name)
{
    if (!HasState(csLoading))
        Close();
    m_driverName = name;
}

TStrings* TDatabase::Params() const
{
    return m_params.get();
}

void TDatabase::SetParams(TStrings* params)
{
    // A null argument is ignored, and the lines are assigned into the owned list.
    if (params)
        m_params->Assign(*params);
}

TConnectSpec TDatabase::ConnectSpec() const
{
    QString driver = m_driverName.trimmed();
    QStringList lines;
    // The alias lines come first and Params are appended after them, so with last-wins lookup
    // Params override the alias: alias DATABASE=a.db plus Params DATABASE=b.db gives b.db. A
    // DriverName in the alias replaces the component's.
    if (!m_aliasName.isEmpty()) {
        TMemIniFile aliases(AliasFilePath());
        if (!aliases.SectionExists(m_aliasName))
            throw EDBEngineError(QStringLiteral("Unknown alias '%1' (looked in %2)").arg(m_aliasName, AliasFilePath()));
        lines = aliases.ReadSectionValues(m_aliasName);
        QString aliasDriver = ParamValue(lines, "DriverName");
        if (!aliasDriver.isEmpty())
            driver = aliasDriver;
    }
    lines += m_params->ToStringList();
    QString upper = driver.toUpper();
    QString database = ParamValue(lines, "DATABASE");
    if (database.isEmpty())
        database = ParamValue(lines, "PATH");
    if (upper == u"STANDARD" || upper == u"PARADOX" || upper == u"DBASE" || upper == u"FOXPRO"
        || (!database.isEmpty() && QFileInfo(database).isDir()))
        throw EDBEngineError(QString::fromLatin1(NoParadox));
    TConnectSpec spec;
    // An empty driver name means SQLite.
    if (upper.isEmpty() || upper == u"SQLITE") {
        spec.driver = TSqlDriver::SQLite;
    } else if (upper == u"PG" || upper == u"POSTGRESQL") {
        spec.driver = TSqlDriver::PostgreSQL;
    } else {
        throw EDBEngineError(QStringLiteral("Driver '%1' is not available; use DriverName SQLITE or PG").arg(driver));
    }
    // Expanded the same way as in ParseConnectionString: the 10-character prefix is dropped,
    // leading separators are stripped, and the rest is joined to UserDataDirectory.
    if (database.startsWith(QLatin1String("$(DATADIR)"), Qt::CaseInsensitive)) {
        QString rest = database.mid(10);
        while (rest.startsWith(u'/') || rest.startsWith(u'\\'))
            rest.remove(0, 1);
        database = QDir(UserDataDirectory()).filePath(rest);
    }
    if (database.isEmpty())
        throw EDBEngineError(QStringLiteral("The DATABASE parameter is missing"));
    spec.database = database;
    spec.host = ParamValue(lines, "SERVER");
    QString port = ParamValue(lines, "PORT");
    // toInt yields 0 for an empty or non-numeric PORT; there is no range check here.
    spec.port = port.toInt();
    spec.user = ParamValue(lines, "USER NAME");
    spec.password = ParamValue(lines, "PASSWORD");
    return spec;
}

bool TDatabase::NeedsLogin() const
{
    QString upper = m_driverName.trimmed().toUpper();
    // Any alias counts as needing a login, even one that resolves to SQLite; DoConnect still calls
    // Login only for drivers other than SQLite.
    return !(upper.isEmpty() || upper == u"SQLITE") || !m_aliasName.isEmpty();
}

void TDatabase::DoConnect()
{
    TConnectSpec spec = ConnectSpec();
    if (spec.driver != TSqlDriver::SQLite)
        Login(spec.user, spec.password);
    m_sql->Open(spec);
}

void TDatabase::DoDisconnect()
{
    m_sql->Close();
}

bool TDatabase::GetConnected() const
{
    return m_sql->IsOpen();
}

void TDatabase::StartTransaction()
{
    // StartTransaction and Execute open the database first; Commit and Rollback do not.
    Open();
    m_sql->BeginTransaction();
}

void TDatabase::Commit()
{
    m_sql->Commit();
}

void TDatabase::Rollback()
{
    m_sql->Rollback();
}

void TDatabase::Execute(const QString& sql)
{
    Open();
    m_sql->Execute(sql);
}

void TDatabase::GetTableNames(TStrings* list)
{
    Open();
    list->Clear();
    QStringList names = m_sql->TableNames();
    // Names are sorted case-insensitively before being added to the list.
    names.sort(Qt::CaseInsensitive);
    list->AddStrings(names);
}

// ---- TSession ----

void TSession::GetAliasNames(TStrings* list) const
{
    TMemIniFile aliases(AliasFilePath());
    list->Clear();
    // Each section of the alias file is one alias name.
    list->AddStrings(aliases.ReadSections());
}

void TSession::GetDatabaseNames(TStrings* list) const
{
    list->Clear();
    // Unnamed databases are left out because Find could never reach them.
    for (TDatabase* database : Databases())
        if (!database->DatabaseName().isEmpty())
            list->Add(database->DatabaseName());
}

void TSession::GetTableNames(const QString& databaseName, TStrings* list) const
{
    TDatabase* database = TDatabase::Find(databaseName);
    if (!database)
        throw EDBEngineError(QStringLiteral("Unknown database '%1'").arg(databaseName));
    database->GetTableNames(list);
}

// ---- TDBDataSet ----

void TDBDataSet::Publish()
{
    RegisterProperty<TDBDataSet>("DatabaseName", &TDBDataSet::DatabaseName, &TDBDataSet::SetDatabaseName);
}

void TDBDataSet::SetDatabaseName(const QString& name)
{
    CheckInactive();
    m_databaseName = name;
}

TSqlConnection* TDBDataSet::RequireConnection()
{
    TDatabase* database = Database();
    if (!database)
        throw EDBEngineError(QStringLiteral("%1: Unknown database '%2'").arg(Name(), m_databaseName));
    // EnsureConnected, unlike Open, connects even while the form is still being read; Open would
    // only record the request then.
    database->EnsureConnected();
    return &database->SqlConnection();
}

// ---- TTable ----

class TTable::MasterLink : public TDataLink {
public:
    explicit MasterLink(TTable* table) : m_table(table) {}
    // Every change of the master funnels into MasterChanged, which itself decides whether a reread
    // is needed.
    void ActiveChanged() override { m_table->MasterChanged(); }
    void DataSetChanged() override { m_table->MasterChanged(); }
    void DataSetScrolled(int) override { m_table->MasterChanged(); }
    void RecordChanged(TField* field) override
    {
        // Only a whole-record change (null field) counts; edits to a single field of the master
        // are ignored.
        if (!field)
            m_table->MasterChanged();
    }

private:
    TTable* m_table;
};

TTable::TTable(TComponent* owner)
    : TDBDataSet(owner), m_masterLink(std::make_unique<MasterLink>(this)), m_masterParams(std::make_unique<TParams>())
{
}

TTable::~TTable()
{
    ReleaseReferences();
    // Detaches from the master source so the link stops calling MasterChanged while this table is
    // being destroyed.
    m_masterLink->SetDataSource(nullptr);
}

void TTable::Publish()
{
    RegisterProperty<TTable>("IndexFieldNames", &TTable::IndexFieldNames, &TTable::SetIndexFieldNames);
    RegisterProperty<TTable>("MasterFields", &TTable::MasterFields, &TTable::SetMasterFields);
    RegisterProperty<TTable>("MasterSource", &TTable::MasterSource, &TTable::SetMasterSource);
    RegisterProperty<TTable>("ReadOnly", &TTable::ReadOnly, &TTable::SetReadOnly).Default(false);
    RegisterProperty<TTable>("TableName", &TTable::TableName, &TTable::SetTableName);
}

void TTable::SetTableName(const QString& name)
{
    // During loading, the name is set without checking whether the table is active.
    if (!HasState(csLoading))
        CheckInactive();
    QString bare = name.trimmed();
    // At most one ending is removed: "orders.db" becomes "orders", and "orders.dbf" also becomes
    // "orders".
    for (const char* ending : {".dbf", ".db"})
        if (bare.endsWith(QLatin1String(ending), Qt::CaseInsensitive)) {
            bare.chop(qsizetype(qstrlen(ending)));
            break;
        }
    m_tableName = bare;
}

void TTable::SetIndexFieldNames(const QString& names)
{
    m_indexFieldNames = names;
    // An open table rereads so that the new ORDER BY takes effect.
    if (Active())
        Refresh();
}

TDataSource* TTable::MasterSource() const
{
    return m_masterLink->DataSource();
}

void TTable::SetMasterSource(TDataSource* source)
{
    // A source that already leads back to this table is refused before anything is attached.
    if (source && source->IsLinkedTo(this))
        DatabaseError(dbtext::CircularDataLink, this);
    // The free notification moves from the old source to the new one, so Notification below hears
    // about the removal of the current source.
    if (TDataSource* old = m_masterLink->DataSource())
        old->RemoveFreeNotification(this);
    m_masterLink->SetDataSource(source);
    if (source)
        source->FreeNotification(this);
}

void TTable::Notification(TComponent* component, TOperation operation)
{
    TDBDataSet::Notification(component, operation);
    // Drops the link when its data source is removed, so the link never points at a destroyed
    // source.
    if (operation == opRemove && m_masterLink && component == m_masterLink->DataSource())
        m_masterLink->SetDataSource(nullptr);
}

TSqlConnection* TTable::RequireConnection()
{
    TSqlConnection* connection = TDBDataSet::RequireConnection();
    if (m_tableName.isEmpty())
        DatabaseError(QStringLiteral("Missing TableName property"), this);
    // SelectText reads m_catalogueName, so it relies on this having run first.
    m_catalogueName = connection->CatalogueTableName(m_tableName);
    return connection;
}

// Pairs master fields with index fields by position, falling back to the master name: MasterFields
// "CustNo;Year" with IndexFieldNames "Cust" gives ["Cust","Year"].
QStringList TTable::DetailColumns() const
{
    QStringList master = SplitNames(m_masterFields);
    QStringList index = SplitNames(m_indexFieldNames);
    QStringList detail;
    for (int i = 0; i < master.size(); ++i)
        detail << (i < index.size() ? index[i] : master[i]);
    return detail;
}

QString TTable::SelectText() const
{
    // Example: with catalogue name orders, MasterFields "CustNo" and IndexFieldNames
    // "CustNo;Date", the text is SELECT * FROM orders WHERE CustNo = :master0 ORDER BY CustNo,
    // Date, each identifier passed through QuoteSqlIdentifier.
    QString sql = QStringLiteral("SELECT * FROM ") + QuoteSqlIdentifier(m_catalogueName);
    // A WHERE clause is added only when both a master source and MasterFields are set.
    if (m_masterLink->DataSource() && !m_masterFields.isEmpty()) {
        QStringList terms;
        QStringList detail = DetailColumns();
        for (int i = 0; i < detail.size(); ++i)
            terms << QuoteSqlIdentifier(detail[i]) + QStringLiteral(" = :master%1").arg(i);
        sql += QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
    }
    QStringList order = SplitNames(m_indexFieldNames);
    if (!order.isEmpty()) {
        for (QString& column : order)
            column = QuoteSqlIdentifier(column);
        sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    }
    return sql;
}

void TTable::MasterChanged()
{
    QStringList master = SplitNames(m_masterFields);
    TDataSet* masterSet = m_masterLink->DataSet();
    bool changed = false;
    QStringList names;
    for (int i = 0; i < master.size(); ++i)
        names << QStringLiteral("master%1").arg(i);
    // The names are reset on every call, so the parameter count follows the current MasterFields.
    m_masterParams->SetNames(names);
    for (int i = 0; i < master.size(); ++i) {
        Variant value = Variant::Null();
        // A closed or empty master, or a field it does not have, binds Null, which matches no
        // detail row.
        if (masterSet && masterSet->Active() && !masterSet->IsEmpty())
            if (TField* field = masterSet->FindField(master[i]))
                value = field->Value();
        TParam* param = m_masterParams->Items(i);
        // Values are compared by nullness and then by string form, so a change of representation
        // alone, such as 1 versus "1", does not count as a change and causes no reread.
        auto same = param->Value().IsNull() == value.IsNull()
            && (value.IsNull() || param->Value().ToString() == value.ToString());
        if (!same) {
            param->SetValue(value);
            changed = true;
        }
    }
    // Only a change of the master's values reads the detail rows again.
    if (changed && Active() && State() == dsBrowse)
        Refresh();
}

namespace {

// Size > 0 gives VARCHAR(Size), otherwise TEXT. For ftBCD, Size is the scale and the precision
// defaults to 18, so precision 0 and size 2 give DECIMAL(18,2); ftFMTBcd defaults to 32. Unlisted
// types get TEXT under PostgreSQL and an empty type under SQLite.
QString SqlTypeOf(const TFieldDef* def, TSqlDriver driver)
{
    bool pg = driver == TSqlDriver::PostgreSQL;
    switch (def->DataType()) {
    case ftString: case ftWideString: case ftFixedChar: case ftFixedWideChar: case ftGuid:
        return def->Size() > 0 ? QStringLiteral("VARCHAR(%1)").arg(def->Size()) : QStringLiteral("TEXT");
    case ftSmallint: return QStringLiteral("SMALLINT");
    case ftInteger: case ftWord: return QStringLiteral("INTEGER");
    case ftLargeint: return pg ? QStringLiteral("BIGINT") : QStringLiteral("INTEGER");
    // The auto-increment type already carries PRIMARY KEY, which is why CreateTable adds no NOT
    // NULL to it.
    case ftAutoInc: return pg ? QStringLiteral("SERIAL PRIMARY KEY") : QStringLiteral("INTEGER PRIMARY KEY");
    case ftFloat: case ftCurrency: return pg ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL");
    case ftBCD:
        return QStringLiteral("DECIMAL(%1,%2)").arg(def->Precision() > 0 ? def->Precision() : 18).arg(def->Size());
    case ftFMTBcd:
        return QStringLiteral("NUMERIC(%1,%2)").arg(def->Precision() > 0 ? def->Precision() : 32).arg(def->Size());
    case ftBoolean: return QStringLiteral("BOOLEAN");
    case ftDate: return QStringLiteral("DATE");
    case ftTime: return QStringLiteral("TIME");
    case ftDateTime: case ftTimeStamp: return pg ? QStringLiteral("TIMESTAMP") : QStringLiteral("DATETIME");
    case ftBlob: case ftGraphic: case ftBytes: case ftVarBytes: case ftTypedBinary:
        return pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
    case ftMemo: case ftWideMemo: case ftFmtMemo: return QStringLiteral("TEXT");
    default: return pg ? QStringLiteral("TEXT") : QString();
    }
}

} // namespace

bool TTable::Exists()
{
    // Calls the base version directly, so a missing TableName raises no error and no catalogue
    // name is looked up. The raw name is compared case-insensitively.
    TSqlConnection* connection = TDBDataSet::RequireConnection();
    const QStringList tables = connection->TableNames();
    return std::any_of(tables.begin(), tables.end(),
                       [&](const QString& t) { return t.compare(m_tableName, Qt::CaseInsensitive) == 0; });
}

void TTable::CreateTable()
{
    CheckInactive();
    TSqlConnection* connection = TDBDataSet::RequireConnection();
    // A table with no field definitions is refused before any SQL is built.
    if (FieldDefs()->Count() == 0)
        DatabaseError(QStringLiteral("No field definitions to create the table from"), this);
    QStringList columns;
    for (int i = 0; i < FieldDefs()->Count(); ++i) {
        const TFieldDef* def = FieldDefs()->Items(i);
        QString column = QuoteSqlIdentifier(def->Name());
        QString type = SqlTypeOf(def, connection->Driver());
        // An empty type leaves the column declared with only its name.
        if (!type.isEmpty())
            column += u' ' + type;
        if (def->Required() && def->DataType() != ftAutoInc)
            column += QStringLiteral(" NOT NULL");
        columns << column;
    }
    connection->Execute(QStringLiteral("CREATE TABLE %1 (%2)")
                            .arg(QuoteSqlIdentifier(m_tableName), columns.join(QStringLiteral(", "))));
    connection->ForgetTable(m_tableName);
}

void TTable::DeleteTable()
{
    CheckInactive();
    TSqlConnection* connection = TDBDataSet::RequireConnection();
    // Uses the catalogue name, while CreateTable uses TableName as given.
    QString name = connection->CatalogueTableName(m_tableName);
    connection->Execute(QStringLiteral("DROP TABLE %1").arg(QuoteSqlIdentifier(name)));
    connection->ForgetTable(name);
}

void TTable::EmptyTable()
{
    TSqlConnection* connection = TDBDataSet::RequireConnection();
    connection->Execute(
        QStringLiteral("DELETE FROM %1").arg(QuoteSqlIdentifier(connection->CatalogueTableName(m_tableName))));
    // An open table rereads so that it shows the emptied table.
    if (Active())
        Refresh();
}

// ---- TQuery ----

TQuery::TQuery(TComponent* owner)
    : TDBDataSet(owner), m_sql(std::make_unique<TStringList>()), m_params(std::make_unique<TParams>(this))
{
    // Every change to the SQL lines is routed to SqlChanged.
    m_sql->OnChange = MakeMethod<&TQuery::SqlChanged>(this);
}

TQuery::~TQuery() = default;

void TQuery::Publish()
{
    // Params are written to the form only when at least one exists.
    RegisterProperty<TQuery>("Params", &TQuery::Params, &TQuery::SetParams).Stored(&TQuery::HasParams);
    RegisterProperty<TQuery>("RequestLive", &TQuery::RequestLive, &TQuery::SetRequestLive).Default(false);
    RegisterProperty<TQuery>("SQL", &TQuery::SQL, &TQuery::SetSQL);
}

TStrings* TQuery::SQL() const
{
    return m_sql.get();
}

void TQuery::SetSQL(TStrings* lines)
{
    if (lines)
        m_sql->Assign(*lines);
}

void TQuery::SetParams(TParams* params)
{
    if (params)
        m_params->Assign(params);
}

bool TQuery::HasParams() const
{
    return m_params->Count() > 0;
}

TParam* TQuery::ParamByName(QStringView name) const
{
    return m_params->ParamByName(name);
}

void TQuery::SqlChanged(TObject*)
{
    // Editing the SQL closes the query, except during loading. Parameter names are then rescanned
    // from the new text.
    if (!HasState(csLoading))
        Close();
    m_params->SetNames(ScanSqlParameters(SelectText()).names);
}

QString TQuery::SelectText() const
{
    QString text = m_sql->Text();
    // Trailing line breaks are removed, so "SELECT 1\n" becomes "SELECT 1".
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    return text;
}

void TQuery::ExecSQL()
{
    TSqlConnection* connection = RequireConnection();
    QString sql = SelectText();
    // SQL that is empty or only whitespace raises before anything reaches the connection.
    if (sql.trimmed().isEmpty())
        DatabaseError(dbtext::NoSQLStatement, this);
    TParsedSql parsed = ScanSqlParameters(sql);
    // The statement is run in its positional form with values bound from m_params for this driver,
    // and the count of changed rows is kept in m_rowsAffected.
    m_rowsAffected = connection->Execute(parsed.positional,
                                         BindParamValues(parsed, m_params.get(), connection->Driver(), this));
}

} // namespace velmora
