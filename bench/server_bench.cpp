// How fast shop-server answers its two heaviest reads on a shop with years of sales.
//
// Fills a SQLite database with 20,000 lots and 500,000 sale lines, then times
// /torvane/venteh.php (every sale line) and /torvane/vessale.php (the catalogue) through the
// server's request handler (no socket), and reports rows per second, answer size and peak
// memory (max resident set size).
//
// Run (after ./dev build):
//   build/bench/shop_server_bench                 # a temporary database, 3 runs per read
//   build/bench/shop_server_bench --lots 20000 --lines 500000 --runs 5 --db /tmp/bench.sqlite
// With --db naming an existing filled file the fill is skipped. Build type matters: use the
// default RelWithDebInfo build.
#include "database.h"
#include "service.h"
#include "shopfill.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace shop::server;

namespace {

long peakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

qint64 count(Database& db, const QString& table)
{
    QSqlQuery q = db.exec(u"SELECT COUNT(*) FROM `"_s + table + u'`');
    return q.next() ? q.value(0).toLongLong() : 0;
}

void timeRead(Service& service, const QString& endpoint, qint64 rows, int runs)
{
    Request request;
    request.method = "GET";
    request.path = u"/torvane/"_s + endpoint;
    double best = 1e9;
    qint64 bytes = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const Response r = service.handle(request);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (r.status != 200)
            qFatal("read failed");
        bytes = r.body.size();
        best = std::min(best, seconds);
    }
    std::printf("%-12s %8lld rows  %7.1f MiB  best of %d: %6.3f s  %10.0f rows/s  %6.1f MiB/s  "
                "peak RSS %ld MiB\n",
                qPrintable(endpoint), rows, double(bytes) / 1048576.0, runs, best,
                double(rows) / best, double(bytes) / 1048576.0 / best, peakRssMiB());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption dbOption(u"db"_s, u"SQLite file to use (kept)."_s, u"path"_s);
    const QCommandLineOption lotsOption(u"lots"_s, u"Lots to create."_s, u"n"_s, u"20000"_s);
    const QCommandLineOption linesOption(u"lines"_s, u"Sale lines to create."_s, u"n"_s,
                                         u"500000"_s);
    const QCommandLineOption runsOption(u"runs"_s, u"Runs per read."_s, u"n"_s, u"3"_s);
    parser.addOptions({dbOption, lotsOption, linesOption, runsOption});
    parser.process(app);

    QTemporaryDir dir;
    const QString path =
        parser.isSet(dbOption) ? parser.value(dbOption) : dir.filePath(u"bench.sqlite"_s);
    const bool existing = QFile::exists(path);
    auto db = Database::open(path);
    if (!existing || count(*db, u"sale_lines"_s) == 0)
        shop::bench::fillShop(*db, parser.value(lotsOption).toInt() / 2, 2,
                              parser.value(linesOption).toInt());
    std::printf("peak RSS before the reads: %ld MiB\n", peakRssMiB());

    Service service(*db, {});
    const int runs = std::max(1, parser.value(runsOption).toInt());
    timeRead(
        service, u"vessale.php"_s,
        [&] {
            QSqlQuery q = db->exec(u"SELECT COUNT(DISTINCT `codebar`) FROM `stock_lots` "
                                   "WHERE `etat` = 'treu'"_s);
            return q.next() ? q.value(0).toLongLong() : 0;
        }(),
        runs);
    timeRead(service, u"venteh.php"_s, count(*db, u"sale_lines"_s), runs);
    return 0;
}
