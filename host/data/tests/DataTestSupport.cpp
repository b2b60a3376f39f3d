/*
 * Provides the helpers the data tests share: a temporary folder wrapper, a plain Qt SQLite
 * connection for setting up and reading back files outside the dataset classes, the PostgreSQL
 * connection string read from a file, and an event log wired into a dataset. RunPlainSql and
 * PlainRows both go through WithPlainConnection, which adds, opens, uses, closes and removes one
 * connection under a fixed name on every call, so those calls must not nest. EventLog installs one
 * handler per dataset event, and each handler appends the event's name to the log's own list.
 */
#include "DataTestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

namespace velmora::test {

TempFolder::TempFolder()
{
    // A failure is recorded but construction goes on, so Path then yields paths inside an unusable
    // folder.
    EXPECT_TRUE(m_dir.isValid());
}

QString TempFolder::Path(const QString& name) const
{
    return m_dir.filePath(name);
}

namespace {
template <class F>
void WithPlainConnection(const QString& file, F work)
{
    // Every call registers and drops this same name, so only one plain connection can exist at a
    // time.
    const QString name = QStringLiteral("plain-test-connection");
    {
        // The QSqlDatabase lives in an inner scope so that no copy of it remains when
        // removeDatabase runs; Qt warns about a connection still in use otherwise.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        // When opening fails the work still runs, and its queries then fail with their own
        // expectation messages.
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        work(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}
} // namespace

void RunPlainSql(const QString& file, const QStringList& statements)
{
    WithPlainConnection(file, [&](QSqlDatabase& db) {
        for (const QString& sql : statements) {
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        }
    });
}

QStringList PlainRows(const QString& file, const QString& sql)
{
    QStringList rows;
    WithPlainConnection(file, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        while (q.next()) {
            QStringList cells;
            // NULL cells are spelled "NULL" so they differ from empty text; a row (1, null)
            // becomes "1|NULL".
            for (int i = 0; i < q.record().count(); ++i)
                cells << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
            rows << cells.join(u'|');
        }
    });
    return rows;
}

QString PostgresConnectionString()
{
    // The path is taken relative to the test executable's folder, not the working directory.
    QString ini = QCoreApplication::applicationDirPath() + QStringLiteral("/../pg-test/conn.ini");
    QFile file(ini);
    // No file means no server, and the empty result lets the PostgreSQL fixture skip.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // trimmed drops the trailing newline the file usually ends with.
    return QString::fromUtf8(file.readAll()).trimmed();
}

EventLog::EventLog(TDataSet* d)
{
    // Assigning replaces any handler already on that event, and the handler captures this, so the
    // log must outlive the dataset's use of these events.
    auto hook = [this](TDataSetNotifyEvent& event, const char* name) {
        QString text = QString::fromLatin1(name);
        // The name is copied into a QString captured by value, so the handler does not depend on
        // the char pointer staying valid.
        event = TDataSetNotifyEvent([this, text](TDataSet*) { events << text; });
    };
    hook(d->BeforeOpen, "BeforeOpen");
    hook(d->AfterOpen, "AfterOpen");
    hook(d->BeforeClose, "BeforeClose");
    hook(d->AfterClose, "AfterClose");
    hook(d->BeforeInsert, "BeforeInsert");
    hook(d->AfterInsert, "AfterInsert");
    hook(d->BeforeEdit, "BeforeEdit");
    hook(d->AfterEdit, "AfterEdit");
    hook(d->BeforePost, "BeforePost");
    hook(d->AfterPost, "AfterPost");
    hook(d->BeforeCancel, "BeforeCancel");
    hook(d->AfterCancel, "AfterCancel");
    hook(d->BeforeDelete, "BeforeDelete");
    hook(d->AfterDelete, "AfterDelete");
    hook(d->BeforeScroll, "BeforeScroll");
    hook(d->AfterScroll, "AfterScroll");
    hook(d->OnNewRecord, "OnNewRecord");
}

} // namespace velmora::test
