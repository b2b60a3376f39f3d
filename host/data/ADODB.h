/*
 * Declares the ADO-style components that sit on TSqlConnection. TADOConnection owns one
 * TSqlConnection and keeps the connection string and the timeouts for it. TCustomADODataSet gives
 * TSqlDataSet its statement text, parameters and connection through the SelectText,
 * StatementParams and RequireConnection overrides. TADODataSet, TADOQuery and TADOTable specialise
 * it, and TADOCommand runs statements that return no rows. The datasets and the command hold a
 * non-owning pointer to their connection and override Notification.
 */
#pragma once
// The ADO component set on Qt SQL: TADOConnection (a connection string
// naming SQLite, PostgreSQL or an ODBC source), the datasets TADODataSet,
// TADOTable and TADOQuery, and TADOCommand for statements without rows.

#include "host/data/ConnectionString.h"
#include "host/data/CustomConnection.h"
#include "host/data/SqlDataSet.h"

#include <memory>

namespace velmora {

// Forward declarations are enough because these types appear here only as pointers or inside
// unique_ptr.
class TParams;
class TStrings;
class TStringList;

class TADOConnection : public TCustomConnection {
    VELMORA_CLASS(TADOConnection, TCustomConnection)

    explicit TADOConnection(TComponent* owner);
    // Declared rather than defaulted inline, as is each destructor of a class here that holds a
    // unique_ptr to a forward-declared type: unique_ptr needs the complete type wherever its
    // destructor is instantiated.
    ~TADOConnection() override;
    static void Publish();

    const QString& ConnectionString() const { return m_connectionString; }
    void SetConnectionString(const QString& text);
    int CommandTimeout() const { return m_commandTimeout; }
    void SetCommandTimeout(int seconds) { m_commandTimeout = seconds; }
    int ConnectionTimeout() const { return m_connectionTimeout; }
    void SetConnectionTimeout(int seconds) { m_connectionTimeout = seconds; }
    bool KeepConnection() const { return m_keepConnection; }
    void SetKeepConnection(bool keep) { m_keepConnection = keep; }
    // The provider named by the connection string.
    QString Provider() const;

    // Runs a statement; the number of rows it changed.
    int Execute(const QString& sql);
    int BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    // Dereferences m_sql with no null check, so the connection object must exist whenever this is
    // called.
    bool InTransaction() const { return m_sql->InTransaction(); }
    void GetTableNames(TStrings* list, bool systemTables = false);
    void GetFieldNames(const QString& table, TStrings* list);

    // The reference points into the object owned by m_sql and stays valid only as long as this
    // component lives.
    TSqlConnection& SqlConnection() { return *m_sql; }

protected:
    void DoConnect() override;
    void DoDisconnect() override;
    bool GetConnected() const override;
    bool NeedsLogin() const override;

private:
    void CheckConnected();
    std::unique_ptr<TSqlConnection> m_sql;
    QString m_connectionString;
    // Both timeouts are plain stored seconds, 30 for commands and 15 for connecting, with no range
    // check in the inline setters.
    int m_commandTimeout = 30;
    int m_connectionTimeout = 15;
    bool m_keepConnection = true;
    int m_transLevel = 0;
};

class TCustomADODataSet : public TSqlDataSet {
    VELMORA_CLASS(TCustomADODataSet, TSqlDataSet)

    explicit TCustomADODataSet(TComponent* owner);
    ~TCustomADODataSet() override;
    static void Publish();

    TADOConnection* Connection() const { return m_connection; }
    void SetConnection(TADOConnection* connection);
    const QString& CommandText() const { return m_commandText; }
    void SetCommandText(const QString& text);
    // Returns the owned object without giving up ownership; callers must not delete it.
    TParams* Parameters() const { return m_params.get(); }
    void SetParameters(TParams* params);
    bool HasParameters() const;
    // Runs the statement without reading rows; the rows it changed.
    int ExecSQL();
    int RowsAffected() const { return m_rowsAffected; }
    // Reads the rows again (keeps the position by number).
    void Requery() { Refresh(); }

protected:
    TSqlConnection* RequireConnection() override;
    // TSqlDataSet takes its statement from here, so CommandText is passed on verbatim; TADOTable
    // replaces this with its own override.
    QString SelectText() const override { return m_commandText; }
    // May be null while m_params holds nothing.
    TParams* StatementParams() const override { return m_params.get(); }
    void Notification(TComponent* component, TOperation operation) override;

private:
    TADOConnection* m_connection = nullptr;
    QString m_commandText;
    std::unique_ptr<TParams> m_params;
    // Starts at -1, a value no real count of changed rows (0 or more) can take.
    int m_rowsAffected = -1;
};

class TADODataSet : public TCustomADODataSet {
    VELMORA_CLASS(TADODataSet, TCustomADODataSet)
    explicit TADODataSet(TComponent* owner) : TCustomADODataSet(owner) {}
    static void Publish();
};

class TADOQuery : public TCustomADODataSet {
    VELMORA_CLASS(TADOQuery, TCustomADODataSet)

    explicit TADOQuery(TComponent* owner);
    ~TADOQuery() override;
    static void Publish();

    // Exposed as TStrings although the member is a TStringList, so callers see only the base
    // interface.
    TStrings* SQL() const;
    void SetSQL(TStrings* lines);

private:
    void SqlChanged(TObject*);
    std::unique_ptr<TStringList> m_sql;
};

class TADOTable : public TCustomADODataSet {
    VELMORA_CLASS(TADOTable, TCustomADODataSet)

    explicit TADOTable(TComponent* owner);
    static void Publish();

    const QString& TableName() const { return m_tableName; }
    void SetTableName(const QString& name);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }

protected:
    QString SelectText() const override;
    // ReadOnly reaches TSqlDataSet only through this override; with ReadOnly set, it returns
    // false.
    bool WriteBackAllowed() const override { return !m_readOnly; }
    TSqlConnection* RequireConnection() override;

private:
    QString m_tableName;
    QString m_catalogueName;
    bool m_readOnly = false;
};

// Derives from TComponent, not from a dataset, so it has no rows, fields or open state.
class TADOCommand : public TComponent {
    VELMORA_CLASS(TADOCommand, TComponent)

    explicit TADOCommand(TComponent* owner);
    ~TADOCommand() override;
    static void Publish();

    TADOConnection* Connection() const { return m_connection; }
    void SetConnection(TADOConnection* connection);
    const QString& CommandText() const { return m_commandText; }
    void SetCommandText(const QString& text);
    TParams* Parameters() const { return m_params.get(); }
    void SetParameters(TParams* params);
    bool HasParameters() const;
    // Runs the statement; the rows it changed.
    int Execute();

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    // Non-owning; the command never frees the connection.
    TADOConnection* m_connection = nullptr;
    QString m_commandText;
    std::unique_ptr<TParams> m_params;
};

// Runs a statement with :name parameters bound from params; the rows changed.
int ExecuteWithParams(TSqlConnection& connection, const QString& sql, const TParams* params,
                      const TObject* component);

} // namespace velmora
