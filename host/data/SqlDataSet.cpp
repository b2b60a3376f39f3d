/*
 * Runs one SELECT, copies all its rows into the dataset's store, and writes edited rows back to
 * the single table the statement reads when that table can be worked out. OpenCursor scans the
 * :name parameters, analyses the statement's shape and reads that table's catalogue columns before
 * running the query. DescribeColumns then builds the field definitions and records the update
 * table, the key columns and the table column behind each field. ApplyUpdate, ApplyDelete and
 * ApplyInsert build statements from that state, with identifiers quoted and values bound by
 * position. They need the connection OpenCursor stored, so after CloseCursor they raise the
 * read-only error.
 */
#include "host/data/SqlDataSet.h"

#include "host/data/FieldDefs.h"
#include "host/data/Params.h"

#include <QSqlField>
#include <QSqlRecord>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TSqlDataSet)

namespace {
const char* RowNotLocated =
    "Row cannot be located for updating. Some values may have been changed since it was last read.";
} // namespace

TSqlDataSet::TSqlDataSet(TComponent* owner) : TDataSet(owner) {}

TSqlDataSet::~TSqlDataSet() = default;

bool TSqlDataSet::CanModify() const
{
    // Writing is offered only when DescribeColumns kept an update table and the subclass also
    // allows write-back. DescribeColumns drops that table when no field maps to a table column.
    return !m_updateTable.isEmpty() && WriteBackAllowed();
}

// Walks the names in statement order, so a name used twice is bound twice, matching the '?' marks
// that ScanSqlParameters put in the positional text. With no params object, every name counts as
// missing.
QVariantList BindParamValues(const TParsedSql& parsed, const TParams* params, TSqlDriver driver,
                             const TObject* component)
{
    QVariantList values;
    for (const QString& name : parsed.names) {
        TParam* param = params ? params->FindParam(name) : nullptr;
        if (!param)
            DatabaseErrorFmt(dbtext::ParameterNotFound, component, name);
        // Each value is converted by the parameter's own data type and the connection's driver,
        // not by any field type.
        values << ToSqlValue(param->Value(), param->DataType(), driver);
    }
    return values;
}

void TSqlDataSet::OpenCursor(std::vector<std::vector<Variant>>& rows)
{
    TSqlConnection* connection = RequireConnection();
    QString sql = SelectText();
    // A blank or whitespace-only statement raises before anything is sent to the server.
    if (sql.trimmed().isEmpty())
        DatabaseError(dbtext::NoSQLStatement, this);
    TParsedSql parsed = ScanSqlParameters(sql);
    // The catalogue is read before the rows: a server streaming the rows of
    // one statement runs no other on the same connection meanwhile.
    std::optional<TSelectShape> shape = AnalyzeSelect(sql);
    const std::vector<TColumnInfo>* columns = nullptr;
    QString table;
    // Only a statement AnalyzeSelect accepts gets catalogue columns. Otherwise columns stays null
    // and every field is described from the result's Qt types alone, which leaves the dataset
    // read-only.
    if (shape) {
        table = connection->CatalogueTableName(shape->table);
        columns = &connection->Columns(table);
    }
    // The '?' marks are bound purely by position, so the order of BindParamValues' list must
    // follow the order of names from the scan.
    QSqlQuery query = connection->Run(parsed.positional, BindParamValues(parsed, StatementParams(), connection->Driver(), this), true);
    // A statement that returns no result set raises here rather than opening an empty dataset.
    if (!query.isSelect())
        DatabaseError(dbtext::NoResultSet, this);
    // The connection is stored only once a result set exists. The Apply methods rely on it and
    // treat null as read-only.
    m_connection = connection;
    DescribeColumns(query.record(), connection->Driver(), shape, table, columns);
    // Field types are read once, so each value i of every row is converted with the type
    // DescribeColumns chose for field i. Fields are added in record order, so field index equals
    // result column index.
    const int count = FieldDefs()->Count();
    std::vector<TFieldType> types(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        types[size_t(i)] = FieldDefs()->Items(i)->DataType();
    // The query is read to its end here, so the store holds every row once OpenCursor returns.
    while (query.next()) {
        std::vector<Variant> row(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            row[size_t(i)] = FromSqlValue(query.value(i), types[size_t(i)]);
        rows.push_back(std::move(row));
    }
}

// Rebuilds the field definitions from the result record. When catalogue columns are given, it
// matches each result column to a table column to decide writability, required and key flags. All
// write-back state is reset first, so reopening with another statement never keeps the previous
// table or keys.
void TSqlDataSet::DescribeColumns(const QSqlRecord& record, TSqlDriver driver,
                                  const std::optional<TSelectShape>& shape, const QString& table,
                                  const std::vector<TColumnInfo>* columns)
{
    FieldDefs()->Clear();
    m_updateTable.clear();
    m_keyColumns.clear();
    m_tableColumns.clear();
    // An empty column list is treated like none, so no update table is set and no field becomes
    // writable.
    if (columns && columns->empty())
        columns = nullptr;
    if (columns)
        m_updateTable = table;
    // Qt's SQLite driver drops '"' from result column names: compare without them.
    auto sameName = [](QString a, QString b, Qt::CaseSensitivity cs) {
        // The parameters are copies, so remove changes neither the caller's strings nor the
        // catalogue names.
        return a.remove(u'"').compare(b.remove(u'"'), cs) == 0;
    };
    // The result column's alias as the statement spells it, and its table column.
    auto columnOf = [&](const QString& resultName, QString& spelling) -> const TColumnInfo* {
        spelling = resultName;
        if (!columns)
            return nullptr;
        QString source;
        // When several aliases match, the last wins. Example: for SELECT id AS Key FROM t, result
        // name Key gives source id and spelling Key.
        for (const auto& [alias, column] : shape->columns)
            if (sameName(alias, resultName, Qt::CaseInsensitive)) {
                source = column;
                spelling = alias;
            }
        // With a star list, a result name that matches no alias is taken as the table column of
        // the same name.
        if (source.isEmpty() && shape->star)
            source = resultName;
        // An exact-case match is preferred, and only if none exists is a case-insensitive one
        // accepted. So a table holding both Name and name maps each result column to its own
        // column.
        for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive})
            for (const TColumnInfo& c : *columns)
                if (sameName(c.name, source, cs)) {
                    // A plain column is renamed to the catalogue's spelling. Example: result NAME
                    // matched to column name under SELECT * becomes field name.
                    if (source == resultName && spelling == resultName)
                        spelling = c.name;
                    return &c;
                }
        // Expressions and unknown names have no table column.
        return nullptr;
    };
    // Counts the table's primary key columns so that the end can check the result carries all of
    // them.
    int keysInTable = 0;
    if (columns)
        for (const TColumnInfo& c : *columns)
            keysInTable += c.primaryKey ? 1 : 0;
    for (int i = 0; i < record.count(); ++i) {
        QString name;
        const TColumnInfo* column = columnOf(record.fieldName(i), name);
        // A repeated result name gets a number, as the host does ("id_1").
        QString unique = name;
        // Example: a second id becomes id_1 and a third id_2. The loop also steps past a number
        // already taken by a real column named id_1.
        for (int n = 1; FieldDefs()->IndexOf(unique) >= 0; ++n)
            unique = QStringLiteral("%1_%2").arg(name).arg(n);
        TFieldDef* def = FieldDefs()->AddFieldDef();
        def->SetName(unique);
        // Kept in field order, so m_tableColumns[i] is the table column for field i and an empty
        // string for an expression.
        m_tableColumns.push_back(column ? column->name : QString());
        // The declared type is preferred because it carries size and precision. Without a table
        // column, only Qt's value type is known.
        TSqlTypeInfo type = column ? FieldTypeOfDeclared(column->declaredType, driver)
                                   : FieldTypeOfMeta(record.field(i).metaType().id());
        // An integer column the database generates becomes ftAutoInc, so the insert path can fill
        // it from the database afterwards.
        if (column && column->autoGenerated && (type.type == ftLargeint || type.type == ftInteger))
            type.type = ftAutoInc;
        def->SetDataType(type.type);
        def->SetSize(type.size);
        def->SetPrecision(type.precision);
        if (column) {
            def->SetWritable(true);
            def->SetRequired(column->notNull);
            def->SetAutoGenerated(column->autoGenerated);
            def->SetInPrimaryKey(column->primaryKey);
            // i is both the record index and the field index, which WhereClause relies on.
            if (column->primaryKey)
                m_keyColumns.push_back(i);
        } else {
            // Unmatched fields are marked read-only only when there is a table to write to.
            // Without a catalogue, the empty update table already keeps the whole set read-only.
            def->SetReadOnly(columns != nullptr);
        }
    }
    bool anyWritable = false;
    for (int i = 0; i < FieldDefs()->Count(); ++i)
        anyWritable = anyWritable || FieldDefs()->Items(i)->Writable();
    // Example: SELECT count(*) FROM t maps no field to a column, so the update table is dropped
    // and the result stays read-only.
    if (!anyWritable)
        m_updateTable.clear();
    // Without every key column in the result the row is found by all its old values.
    if (int(m_keyColumns.size()) != keysInTable || keysInTable == 0)
        m_keyColumns.clear();
}

void TSqlDataSet::CloseCursor()
{
    // Only the connection is dropped; field definitions, keys and the update table stay until the
    // next DescribeColumns.
    m_connection = nullptr;
}

QString TSqlDataSet::WhereClause(const std::vector<Variant>& old, QVariantList& values) const
{
    // Uses the key columns when DescribeColumns kept them. Otherwise it uses every writable field
    // except blob, graphic and memo types, which are left out of the comparison.
    std::vector<int> columns = m_keyColumns;
    if (columns.empty())
        for (int i = 0; i < FieldDefs()->Count(); ++i) {
            TFieldType type = FieldDefs()->Items(i)->DataType();
            if (FieldDefs()->Items(i)->Writable() && type != ftBlob && type != ftGraphic && type != ftMemo)
                columns.push_back(i);
        }
    QStringList terms;
    for (int i : columns) {
        const TFieldDef* def = FieldDefs()->Items(i);
        QString name = m_connection->QuoteIdentifier(m_tableColumns[size_t(i)]);
        const Variant& value = old[size_t(i)];
        // A null or empty old value becomes IS NULL with nothing bound, because = NULL matches no
        // row.
        if (value.IsNull() || value.IsEmpty()) {
            terms << name + QStringLiteral(" IS NULL");
        } else {
            terms << name + QStringLiteral(" = ?");
            // Values are appended after any already in the caller's list, so SET values bound
            // earlier keep their places before the WHERE marks.
            values << ToSqlValue(value, def->DataType(), m_connection->Driver());
        }
    }
    // Example: key field 0 with old value 7 gives WHERE plus the quoted id column and = ?, with 7
    // appended to values.
    return QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
}

void TSqlDataSet::ExecuteOneRow(const QString& sql, const QVariantList& values)
{
    // The raise happens inside the lambda, so Atomically sees the failure. An edit matching no
    // row, or several rows when there is no key, is rejected.
    m_connection->Atomically([&] {
        int changed = m_connection->Execute(sql, values);
        if (changed != 1)
            DatabaseError(QString::fromLatin1(RowNotLocated), this);
        return true;
    });
}

void TSqlDataSet::ApplyUpdate(const std::vector<Variant>& oldValues, const std::vector<Variant>& newValues,
                              const std::vector<bool>& changed)
{
    // A closed dataset or one with no update table raises the read-only error before any SQL is
    // built.
    if (!m_connection || m_updateTable.isEmpty())
        DatabaseError(dbtext::DataSetReadOnly, this);
    QStringList sets;
    QVariantList values;
    for (int i = 0; i < FieldDefs()->Count(); ++i) {
        const TFieldDef* def = FieldDefs()->Items(i);
        // Only fields flagged changed and writable go into SET; read-only and unmatched fields are
        // never written.
        if (!changed[size_t(i)] || !def->Writable())
            continue;
        sets << m_connection->QuoteIdentifier(m_tableColumns[size_t(i)]) + QStringLiteral(" = ?");
        values << ToSqlValue(newValues[size_t(i)], def->DataType(), m_connection->Driver());
    }
    // With nothing to write, no statement runs at all.
    if (sets.isEmpty())
        return;
    QString sql = QStringLiteral("UPDATE %1 SET %2").arg(m_connection->QuoteIdentifier(m_updateTable),
                                                        sets.join(QStringLiteral(", ")));
    // WhereClause appends its values after the SET values, matching the order of the '?' marks in
    // the text.
    sql += WhereClause(oldValues, values);
    ExecuteOneRow(sql, values);
}

void TSqlDataSet::ApplyDelete(const std::vector<Variant>& oldValues)
{
    if (!m_connection || m_updateTable.isEmpty())
        DatabaseError(dbtext::DataSetReadOnly, this);
    QVariantList values;
    // Only the WHERE clause locates the row; every column of the row is dropped with it.
    QString sql = QStringLiteral("DELETE FROM %1").arg(m_connection->QuoteIdentifier(m_updateTable));
    sql += WhereClause(oldValues, values);
    ExecuteOneRow(sql, values);
}

void TSqlDataSet::ApplyInsert(std::vector<Variant>& values, const std::vector<bool>& assigned)
{
    if (!m_connection || m_updateTable.isEmpty())
        DatabaseError(dbtext::DataSetReadOnly, this);
    QStringList names, marks;
    QVariantList bound;
    for (int i = 0; i < FieldDefs()->Count(); ++i) {
        const TFieldDef* def = FieldDefs()->Items(i);
        // A writable field is inserted when it was assigned or holds a non-null value. Untouched
        // nulls are left out so the table's defaults and generated values apply.
        if (!def->Writable() || !(assigned[size_t(i)] || !values[size_t(i)].IsNull()))
            continue;
        names << m_connection->QuoteIdentifier(m_tableColumns[size_t(i)]);
        marks << QStringLiteral("?");
        bound << ToSqlValue(values[size_t(i)], def->DataType(), m_connection->Driver());
    }
    QString table = m_connection->QuoteIdentifier(m_updateTable);
    // With no such field, the statement becomes INSERT … DEFAULT VALUES so a row of defaults is
    // still created.
    QString sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                  : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                        .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    // RETURNING * is appended only for the PostgreSQL driver. The row it returns then overwrites
    // values for each returned column whose name equals a field's table column exactly.
    bool returning = m_connection->Driver() == TSqlDriver::PostgreSQL;
    if (returning)
        sql += QStringLiteral(" RETURNING *");
    m_connection->Atomically([&] {
        QSqlQuery query = m_connection->Run(sql, bound, true);
        // A statement with RETURNING reports its row as a result row.
        if (!returning && query.numRowsAffected() != 1)
            DatabaseError(QString::fromLatin1(RowNotLocated), this);
        if (returning) {
            if (!query.next())
                DatabaseError(QString::fromLatin1(RowNotLocated), this);
            // The database's own values (serial keys, defaults) replace ours.
            QSqlRecord record = query.record();
            // Matching is exact-case against the table column names recorded at open; returned
            // columns with no field are ignored.
            for (int c = 0; c < record.count(); ++c) {
                int index = -1;
                for (size_t k = 0; k < m_tableColumns.size() && index < 0; ++k)
                    if (m_tableColumns[k] == record.fieldName(c))
                        index = int(k);
                if (index >= 0)
                    values[size_t(index)] = FromSqlValue(query.value(c), FieldDefs()->Items(index)->DataType());
            }
            return true;
        }
        QVariant id = query.lastInsertId();
        for (int i = 0; i < FieldDefs()->Count() && id.isValid(); ++i) {
            const TFieldDef* def = FieldDefs()->Items(i);
            if (def->AutoGenerated() && values[size_t(i)].IsNull())
                values[size_t(i)] = FromSqlValue(id, def->DataType());
        }
        return true;
    });
}

} // namespace velmora
