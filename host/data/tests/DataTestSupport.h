#pragma once
// Shared helpers of the data tests: a temporary SQLite file, a recording
// data link and an event log of dataset events.

#include "host/data/DataSet.h"
#include "host/data/DataSource.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace velmora::test {

// A fresh folder per test; Path("a.db") is a file inside it.
class TempFolder {
public:
    TempFolder();
    QString Path(const QString& name) const;

private:
    QTemporaryDir m_dir;
};

// Runs statements on a SQLite file through a plain Qt connection (not ours),
// so tests see what really reached the file.
void RunPlainSql(const QString& file, const QStringList& statements);
// The rows of a query as "a|b|c" lines, through a plain Qt connection.
QStringList PlainRows(const QString& file, const QString& sql);

// The connection string of the test server that host/data/tests/pg_server.sh
// started (build/pg-test/conn.ini); empty when none runs.
QString PostgresConnectionString();

// Counts what a data link hears.
class CountingLink : public TDataLink {
public:
    int dataSetChanged = 0;
    int recordChanged = 0;
    int scrolled = 0;
    int editing = 0;
    int active = 0;
    int Total() const { return dataSetChanged + recordChanged + scrolled; }
    void DataSetChanged() override { ++dataSetChanged; }
    void DataSetScrolled(int) override { ++scrolled; }
    void RecordChanged(TField*) override { ++recordChanged; }
    void EditingChanged() override { ++editing; }
    void ActiveChanged() override { ++active; }
};

// Hooks every dataset event and records its name.
class EventLog {
public:
    explicit EventLog(TDataSet* dataSet);
    QStringList events;
    QString Joined() const { return events.join(u','); }
};

} // namespace velmora::test
