#pragma once
// The DBTables component set on the same SQL layer: TDatabase (DriverName
// SQLITE by default or PG; Params DATABASE, SERVER, PORT, USER NAME,
// PASSWORD; AliasName from aliases.ini in the user config folder), TSession
// (the databases by DatabaseName), TTable and TQuery. Paradox and dBASE
// drivers are refused: those files are not read on this platform.

#include "host/data/CustomConnection.h"
#include "host/data/SqlDataSet.h"

#include <memory>

namespace velmora {

class TParam;
class TParams;
class TStrings;
class TStringList;
class TDataSource;

VELMORA_DECLARE_EXCEPTION(EDBEngineError, EDatabaseError)

// The folder aliases.ini is read from.
QString AliasFilePath();

class TDatabase : public TCustomConnection {
    VELMORA_CLASS(TDatabase, TCustomConnection)

    explicit TDatabase(TComponent* owner);
    ~TDatabase() override;
    static void Publish();

    const QString& DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const QString& name);
    const QString& AliasName() const { return m_aliasName; }
    void SetAliasName(const QString& name);
    const QString& DriverName() const { return m_driverName; }
    void SetDriverName(const QString& name);
    TStrings* Params() const;
    void SetParams(TStrings* params);
    // Connection settings from DriverName, Params and the alias; raises
    // EDBEngineError for drivers we do not offer.
    TConnectSpec ConnectSpec() const;

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return m_sql->InTransaction(); }
    void Execute(const QString& sql);
    void GetTableNames(TStrings* list);
    TSqlConnection& SqlConnection() { return *m_sql; }

    // The open database of that name, nullptr when none.
    static TDatabase* Find(QStringView databaseName);

protected:
    void DoConnect() override;
    void DoDisconnect() override;
    bool GetConnected() const override;
    bool NeedsLogin() const override;

private:
    std::unique_ptr<TSqlConnection> m_sql;
    std::unique_ptr<TStringList> m_params;
    QString m_databaseName, m_aliasName;
    QString m_driverName = QStringLiteral("SQLITE");
};

class TSession : public TComponent {
    VELMORA_CLASS(TSession, TComponent)

    explicit TSession(TComponent* owner) : TComponent(owner) {}
    static void Publish() {}

    void GetAliasNames(TStrings* list) const;
    void GetDatabaseNames(TStrings* list) const;
    void GetTableNames(const QString& databaseName, TStrings* list) const;
    TDatabase* FindDatabase(const QString& name) const { return TDatabase::Find(name); }
};

// A dataset on a TDatabase found by DatabaseName.
class TDBDataSet : public TSqlDataSet {
    VELMORA_CLASS(TDBDataSet, TSqlDataSet)

    explicit TDBDataSet(TComponent* owner) : TSqlDataSet(owner) {}
    static void Publish();

    const QString& DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const QString& name);
    TDatabase* Database() const { return TDatabase::Find(m_databaseName); }

protected:
    TSqlConnection* RequireConnection() override;

private:
    QString m_databaseName;
};

class TTable : public TDBDataSet {
    VELMORA_CLASS(TTable, TDBDataSet)

    explicit TTable(TComponent* owner);
    ~TTable() override;
    static void Publish();

    // The table's name; a ".db" or ".dbf" ending is dropped.
    const QString& TableName() const { return m_tableName; }
    void SetTableName(const QString& name);
    // Columns (separated by ';') the rows are ordered by.
    const QString& IndexFieldNames() const { return m_indexFieldNames; }
    void SetIndexFieldNames(const QString& names);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // A master-detail link: the rows whose MasterFields (detail columns,
    // ';' separated, matching IndexFieldNames' order) equal the master's current values.
    TDataSource* MasterSource() const;
    void SetMasterSource(TDataSource* source);
    const QString& MasterFields() const { return m_masterFields; }
    void SetMasterFields(const QString& names) { m_masterFields = names; }

    bool Exists();
    // Creates the table from FieldDefs.
    void CreateTable();
    void DeleteTable();
    void EmptyTable();

protected:
    QString SelectText() const override;
    TParams* StatementParams() const override { return m_masterParams.get(); }
    bool WriteBackAllowed() const override { return !m_readOnly; }
    TSqlConnection* RequireConnection() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    class MasterLink;
    void MasterChanged();
    QStringList DetailColumns() const;
    QString m_tableName, m_catalogueName, m_indexFieldNames, m_masterFields;
    bool m_readOnly = false;
    std::unique_ptr<MasterLink> m_masterLink;
    std::unique_ptr<TParams> m_masterParams;
};

class TQuery : public TDBDataSet {
    VELMORA_CLASS(TQuery, TDBDataSet)

    explicit TQuery(TComponent* owner);
    ~TQuery() override;
    static void Publish();

    TStrings* SQL() const;
    void SetSQL(TStrings* lines);
    TParams* Params() const { return m_params.get(); }
    void SetParams(TParams* params);
    TParam* ParamByName(QStringView name) const;
    bool HasParams() const;
    // Only a live query writes back (and only from one table).
    bool RequestLive() const { return m_requestLive; }
    void SetRequestLive(bool live) { m_requestLive = live; }
    void ExecSQL();
    int RowsAffected() const { return m_rowsAffected; }
    void Prepare() {}
    void UnPrepare() {}

protected:
    QString SelectText() const override;
    TParams* StatementParams() const override { return m_params.get(); }
    bool WriteBackAllowed() const override { return m_requestLive; }

private:
    void SqlChanged(TObject*);
    std::unique_ptr<TStringList> m_sql;
    std::unique_ptr<TParams> m_params;
    bool m_requestLive = false;
    int m_rowsAffected = -1;
};

} // namespace velmora
