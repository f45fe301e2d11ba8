// How long a write waits while clients read every sale line over and over.
//
// Fills a SQLite file with a shop's rows, serves it on 127.0.0.1 as shop-server does, and runs
// --readers clients that each GET /torvane/venteh.php in a loop, while one more client posts
// --writes sale lines one after the other (a short pause between them), each with an
// Idempotency-Key as the tills send them. Served as shop-server serves a file: read workers and
// the log folder. Prints the write latencies (median, p99, worst), the writes refused, how many
// reads were answered meanwhile, and the write-ahead log's peak size. Not a test.
//
// Run (after ./dev build):
//   build/bench/server_load_bench                       # 200,000 lines, 4 readers, 4 workers
//   build/bench/server_load_bench --read-threads 0      # every read on the main thread
//   build/bench/server_load_bench --lines 20000 --writes 50 --db /tmp/load.sqlite
//   build/bench/server_load_bench --writes 5000 --write-pause 0   # writes back to back
#include "benchfigures.h"
#include "benchserver.h"
#include "read_pool.h"
#include "shopfill.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using namespace shop::server;
using shop::bench::Client;
using shop::bench::countRows;
using shop::bench::percentile;
using shop::bench::ServedShop;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption dbOption(u"db"_s, u"SQLite file to use (kept)."_s, u"path"_s);
    const QCommandLineOption linesOption(u"lines"_s, u"Sale lines to create."_s, u"n"_s,
                                         u"200000"_s);
    const QCommandLineOption readersOption(u"readers"_s, u"Clients reading in a loop."_s, u"n"_s,
                                           u"4"_s);
    const QCommandLineOption threadsOption(
        u"read-threads"_s, u"Read workers (0: reads on the main thread)."_s, u"n"_s, u"4"_s);
    const QCommandLineOption writesOption(u"writes"_s, u"Writes to time."_s, u"n"_s, u"200"_s);
    const QCommandLineOption pauseOption(u"write-pause"_s, u"Pause between two writes, ms."_s,
                                         u"ms"_s, u"20"_s);
    parser.addOptions(
        {dbOption, linesOption, readersOption, threadsOption, writesOption, pauseOption});
    parser.process(app);

    QTemporaryDir dir;
    const QString path =
        parser.isSet(dbOption) ? parser.value(dbOption) : dir.filePath(u"load.sqlite"_s);
    const bool existing = QFile::exists(path);
    auto db = Database::open(path);
    if (!existing || countRows(*db, u"sale_lines"_s) == 0)
        shop::bench::fillShop(*db, 2000, 2, parser.value(linesOption).toInt());
    const qint64 saleLines = countRows(*db, u"sale_lines"_s);
    // The log starts empty: its peak is what the load grows it to, not what the fill left.
    db->exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);

    const ServedShop served(path, *db, parser.value(threadsOption).toInt());
    const quint16 port = served.port();

    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
    const QByteArray read = "GET /torvane/venteh.php HTTP/1.1\r\n" + host + "\r\n";
    const QByteArray form = "id=1&nomproduit=Huile&prixg=150&prixt=200&priixbini=50&time=t"
                            "&codebar=6130000000017&qt=1";
    const auto write = [&](int n) -> QByteArray {
        return "POST /torvane/advente.php HTTP/1.1\r\n" + host +
               "Content-Type: application/x-www-form-urlencoded\r\n"
               "Idempotency-Key: load-" +
               QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + "-" +
               QByteArray::number(n) + "\r\nContent-Length: " + QByteArray::number(form.size()) +
               "\r\n\r\n" + form;
    };
    const QString log = path + u"-wal"_s;
    std::atomic<qint64> logPeak = 0;

    std::atomic_bool stop = false;
    std::atomic_int readsDone = 0;
    std::atomic_int readsFailed = 0;
    std::vector<std::thread> readers;
    // Each reader's read times, in ms: a read passed over by later ones shows in the worst.
    std::vector<std::vector<double>> readTimes(size_t(parser.value(readersOption).toInt()));
    for (auto& times : readTimes)
        readers.emplace_back([&] {
            while (!stop) {
                Client client(port);
                QElapsedTimer timer;
                timer.start();
                while (!stop && client.roundTrip(read).status == 200) {
                    times.push_back(double(timer.nsecsElapsed()) / 1e6);
                    timer.start();
                    ++readsDone;
                }
                if (!stop)
                    ++readsFailed;
            }
        });
    std::vector<double> latencies;
    int failed = 0;
    const int pauseMs = parser.value(pauseOption).toInt();
    std::thread writer([&] {
        Client client(port);
        std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the reads get going
        for (int i = 0; i < parser.value(writesOption).toInt(); ++i) {
            QElapsedTimer timer;
            timer.start();
            if (client.roundTrip(write(i)).status != 200)
                ++failed;
            latencies.push_back(double(timer.nsecsElapsed()) / 1e6);
            logPeak = std::max(logPeak.load(), QFileInfo(log).size());
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        }
        stop = true;
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    QElapsedTimer wall;
    wall.start();
    app.exec();
    writer.join();
    // The readers finish the read they are in; keep serving them until they do.
    std::thread joiner([&] {
        for (auto& r : readers)
            r.join();
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    app.exec();
    joiner.join();

    std::vector<double> reads;
    for (const auto& times : readTimes)
        reads.insert(reads.end(), times.begin(), times.end());
    std::printf("write latency with %s readers of %lld lines, %s read workers: median %.1f ms, "
                "p99 %.1f ms, worst %.1f ms over %zu writes (%d failed); %d reads answered (%d "
                "failed) in %.1f s, read time median %.1f ms, worst %.1f ms\n",
                qPrintable(parser.value(readersOption)), saleLines,
                qPrintable(parser.value(threadsOption)), percentile(latencies, 0.5),
                percentile(latencies, 0.99), percentile(latencies, 1.0), latencies.size(), failed,
                readsDone.load(), readsFailed.load(), double(wall.elapsed()) / 1000.0,
                percentile(reads, 0.5), percentile(reads, 1.0));
    std::printf("write-ahead log at most %.1f MB\n", double(logPeak.load()) / 1e6);
    shop::bench::figure("write-ahead log peak under load", double(logPeak.load()) / 1e6, "MB");
    shop::bench::figure("writes refused under load", failed, "writes");
    return failed == 0 && readsFailed == 0 ? 0 : 1;
}
