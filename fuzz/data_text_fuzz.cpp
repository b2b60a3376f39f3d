// libFuzzer target for the texts the data classes read from users: the
// input is split at the first two NUL bytes into a connection string, a SQL
// statement and a filter. The connection string parses or is refused; the
// parameter scanner keeps every character outside its markers (each marker
// becomes one '?') and names only identifiers; the filter parses or is
// refused with an EDatabaseError, and a parsed filter evaluates on a
// three-row in-memory table without running any SQL.
#include "fuzz/FuzzSupport.h"
#include "host/data/ConnectionString.h"
#include "host/data/DataSet.h"
#include "host/data/Field.h"
#include "host/data/FieldDefs.h"
#include "host/data/SqlConnection.h"
#include "host/data/SqlText.h"

#include <QByteArray>
#include <QCoreApplication>
#include <cstdint>
#include <memory>

using namespace velmora;
using velmora::fuzz::Attempt;
using velmora::fuzz::Check;

namespace {

TDataSet* Table()
{
    static std::unique_ptr<TDataSet> table = [] {
        auto d = std::make_unique<TDataSet>(nullptr);
        d->FieldDefs()->Add(QStringLiteral("id"), ftInteger);
        d->FieldDefs()->Add(QStringLiteral("name"), ftString, 20);
        d->FieldDefs()->Add(QStringLiteral("when"), ftDateTime);
        d->FieldDefs()->Add(QStringLiteral("odd name"), ftFloat);
        d->Open();
        d->AppendRecord({Variant(1), Variant(QStringLiteral("O'Brien")), Variant::FromDate(45000.5), Variant(1.5)});
        d->AppendRecord({Variant(2), Variant::Null(), Variant::Null(), Variant(-3.0)});
        d->AppendRecord({Variant(3), Variant(QStringLiteral("Ärger")), Variant::FromDate(1.0), Variant::Null()});
        return d;
    }();
    return table.get();
}

void CheckParameters(const QString& sql)
{
    TParsedSql parsed = ScanSqlParameters(sql);
    Check(parsed.positional.count(u'?') >= parsed.names.size(), "one '?' per parameter", sql);
    for (const QString& name : parsed.names)
        Check(!name.isEmpty() && (name[0].isLetter() || name[0] == u'_'), "a parameter name is an identifier", name);
    AnalyzeSelect(sql);
}

void CheckFilter(const QString& filter)
{
    TDataSet* d = Table();
    d->SetFiltered(false);
    d->SetFilter(filter);
    int64_t statements = TSqlConnection::StatementCount();
    if (Attempt([&] { d->SetFiltered(true); })) {
        Check(d->RecordCount() <= 3, "a filter never adds rows");
        for (d->First(); !d->Eof(); d->Next())
            (void)d->FieldByName(u"id")->AsInteger();
    }
    Check(TSqlConnection::StatementCount() == statements, "a filter runs no SQL", filter);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "data_text_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<QByteArray> parts = bytes.split('\0');
    while (parts.size() < 3)
        parts.append(QByteArray());
    QString connection = QString::fromUtf8(parts[0]);
    QString sql = QString::fromUtf8(parts[1]);
    QString filter = QString::fromUtf8(parts[2]);
    Attempt([&] { ParseConnectionString(connection); });
    CheckParameters(sql);
    CheckFilter(filter);
    return 0;
}
