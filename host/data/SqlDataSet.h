#pragma once
// TSqlDataSet: a dataset whose rows come from one SQL statement. Open runs
// the statement once (forward only) and copies every row into the store.
// When the statement reads one table with plain columns, Post and Delete
// write back with one statement keyed on the primary key (else on every old
// value), inside a transaction kept only when exactly one row changed; only
// the columns that changed are written; identifiers are quoted and values
// bound, never spliced into the text.

#include "host/data/DataSet.h"
#include "host/data/SqlConnection.h"
#include "host/data/SqlText.h"

#include <optional>

namespace velmora {

class TParams;

class TSqlDataSet : public TDataSet {
    VELMORA_CLASS(TSqlDataSet, TDataSet)

    explicit TSqlDataSet(TComponent* owner);
    ~TSqlDataSet() override;

    bool CanModify() const override;
    // The table Post and Delete write to; empty when the result is read-only.
    const QString& UpdateTable() const { return m_updateTable; }

protected:
    // The connection to run on, connected; raises when there is none.
    virtual TSqlConnection* RequireConnection() = 0;
    // The statement that reads the rows (may hold :name parameters).
    virtual QString SelectText() const = 0;
    // The values of the statement's parameters, one per name.
    virtual TParams* StatementParams() const { return nullptr; }
    // Whether the rows may be written back at all (RequestLive, ReadOnly).
    virtual bool WriteBackAllowed() const { return true; }

    void OpenCursor(std::vector<std::vector<Variant>>& rows) override;
    void CloseCursor() override;
    void ApplyInsert(std::vector<Variant>& values, const std::vector<bool>& assigned) override;
    void ApplyUpdate(const std::vector<Variant>& oldValues, const std::vector<Variant>& newValues,
                     const std::vector<bool>& changed) override;
    void ApplyDelete(const std::vector<Variant>& values) override;

private:
    void DescribeColumns(const QSqlRecord& record, TSqlDriver driver, const std::optional<TSelectShape>& shape,
                         const QString& table, const std::vector<TColumnInfo>* columns);
    // "WHERE …" locating the row with these old values, and its bound values.
    QString WhereClause(const std::vector<Variant>& old, QVariantList& values) const;
    void ExecuteOneRow(const QString& sql, const QVariantList& values);

    TSqlConnection* m_connection = nullptr;
    QString m_updateTable;
    std::vector<int> m_keyColumns;
    // The table column behind each field definition; empty for expressions.
    std::vector<QString> m_tableColumns;
};

// The values of a statement's parameters, by name from params; raises
// "Parameter '%s' not found" for a name params lacks.
QVariantList BindParamValues(const TParsedSql& parsed, const TParams* params, TSqlDriver driver,
                             const TObject* component);

} // namespace velmora
