// Data access: reading a 100,000-row SQLite table through TDataSet against a
// plain forward-only QSqlQuery loop over the same file, and Filter and a
// Locate on a column without key on the rows in memory.

#include "bench/BenchApplication.h"
#include "host/data/ADODB.h"
#include "host/data/controls/DBGrid.h"
#include "host/data/controls/DBGridModel.h"
#include "host/gui/Form.h"
#include "host/data/Field.h"
#include "host/rtl/StringList.h"

#include <QElapsedTimer>
#include <QTableView>
#include <QKeyEvent>
#include <algorithm>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace velmora;

namespace {

// Row count of the generated table; the recursive query below counts i from 1 up to this value.
constexpr int kRows = 100000;

// The table, made once: id, name, city, amount.
const QString& BenchFile()
{
    // Static, so the directory and its database outlive every benchmark and the table is built
    // once, on the first call.
    static QTemporaryDir dir;
    static QString file = [] {
        QString path = dir.filePath(QStringLiteral("bench.db"));
        TADOConnection c(nullptr);
        c.SetConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + path);
        c.Execute(QStringLiteral("create table t(id integer primary key, name varchar(20), city text, amount real)"));
        // Each i gives one row: i = 14 gives name 'n14', city 'c4' and amount 7; city takes ten
        // values c0 to c9, and id is filled in by the integer primary key.
        c.Execute(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                                 "insert into t(name, city, amount) select 'n' || i, 'c' || (i % 10), i * 0.5 from n")
                      .arg(kRows));
        return path;
    }();
    return file;
}

using bench::EnsureApplication;

void BM_DataRawQueryFetch(benchmark::State& state)
{
    EnsureApplication();
    // Called before the connection is opened, so the table exists before the raw query reads it.
    const QString file = BenchFile();
    {
        // A named connection keeps the default one free; db lives in an inner block because
        // removeDatabase below should run only after every QSqlDatabase handle on it is gone.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-raw"));
        db.setDatabaseName(file);
        db.open();
        for (auto _ : state) {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            q.exec(QStringLiteral("select * from t"));
            // The length of each column read as text is summed, so every value is converted, as
            // AsString does in the dataset benchmark.
            int64_t sum = 0;
            while (q.next())
                for (int i = 0; i < 4; ++i)
                    sum += q.value(i).toString().size();
            benchmark::DoNotOptimize(sum);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-raw"));
}
BENCHMARK(BM_DataRawQueryFetch)->Unit(benchmark::kMillisecond);

void BM_DataSetFetch(benchmark::State& state)
{
    EnsureApplication();
    TADOConnection c(nullptr);
    c.SetConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + BenchFile());
    TADOQuery q(nullptr);
    q.SetConnection(&c);
    q.SQL()->SetText(QStringLiteral("select * from t"));
    const char16_t* names[] = {u"id", u"name", u"city", u"amount"};
    for (auto _ : state) {
        // Opened and closed in each iteration, so every pass runs the query and fetches all rows
        // again.
        q.Open();
        int64_t sum = 0;
        for (; !q.Eof(); q.Next())
            for (const char16_t* name : names)
                sum += q.FieldByName(name)->AsString().size();
        benchmark::DoNotOptimize(sum);
        q.Close();
    }
}
BENCHMARK(BM_DataSetFetch)->Unit(benchmark::kMillisecond);

// Members are built in declaration order, connection before query, and destroyed in reverse, so
// the query goes before its connection.
struct OpenTable {
    TADOConnection connection{nullptr};
    TADOQuery query{nullptr};
    OpenTable()
    {
        EnsureApplication();
        connection.SetConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + BenchFile());
        query.SetConnection(&connection);
        query.SQL()->SetText(QStringLiteral("select * from t"));
        query.Open();
    }
};

void BM_DataFilter100k(benchmark::State& state)
{
    OpenTable table;
    table.query.SetFilter(QStringLiteral("city = 'c7' and amount > 100 or name = 'n5*'"));
    for (auto _ : state) {
        // Filtering is switched on and off in each iteration, so RecordCount always applies the
        // filter to the full, unfiltered rows.
        table.query.SetFiltered(true);
        benchmark::DoNotOptimize(table.query.RecordCount());
        table.query.SetFiltered(false);
    }
}
BENCHMARK(BM_DataFilter100k)->Unit(benchmark::kMillisecond);

void BM_DataLocateNonKey100k(benchmark::State& state)
{
    OpenTable table;
    for (auto _ : state) {
        // Going back to the first row makes every Locate scan from the top; 'n99999' is the
        // next-to-last row, so nearly the whole table is scanned.
        table.query.First();
        bool found = table.query.Locate(QStringLiteral("name"), Variant(QStringLiteral("n99999")));
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_DataLocateNonKey100k)->Unit(benchmark::kMillisecond);

// Paging down through a grid over 100,000 rows, offscreen, each page painted.
void BM_DataGridPageDown100k(benchmark::State& state)
{
    OpenTable table;
    TForm form(nullptr);
    form.SetBounds(0, 0, 640, 480);
    TDataSource source(nullptr);
    source.SetDataSet(&table.query);
    auto* grid = new TDBGrid(&form);
    grid->SetParent(&form);
    grid->SetBounds(0, 0, 620, 460);
    grid->SetDataSource(&source);
    form.Show();
    grid->SetFocus();
    std::vector<double> pages;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        // The key goes straight to the grid's view, and grab then forces the page to be painted.
        QCoreApplication::sendEvent(grid->View(), &press);
        grid->Widget()->grab();
        pages.push_back(timer.nsecsElapsed() / 1e6);
        // Going back to the first row at the end keeps the remaining iterations paging instead of
        // standing still.
        if (table.query.Eof())
            table.query.First();
    }
    std::sort(pages.begin(), pages.end());
    if (!pages.empty())
        state.counters["p95_ms"] = pages[std::min(pages.size() - 1, pages.size() * 95 / 100)];
    // source is destroyed before form, which owns the grid, so the grid is detached from it first.
    grid->SetDataSource(nullptr);
}
BENCHMARK(BM_DataGridPageDown100k)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace
