// Ten tills on one shop-server: each sells and reads the sale lines again after every sale,
// holding its tag and taking what changed since (If-None-Match, A-IM), while a manager edits a
// line every few seconds, a restock rewrites thousands of lines, and one more till stays idle
// for a minute before it reads again.
//
// Serves the database as shop-server does (read workers, kept lists) on 127.0.0.1, in this
// process, so that its memory is the server's. Prints: the lists read after a sale and after an
// edit (p99, worst) and after the restock with ten tills, the idle till's first read, a sale's
// write (p99) with ten tills and while the restock runs, and the server's peak memory with ten
// tills against one. Not a test.
//
// Run (after ./dev build):
//   build/bench/tills_bench                                   # 500,000 lines, SQLite
//   build/bench/tills_bench --lines 20000 --seconds 6 --edit-every 500 --idle 2000
//   SHOP_DB_PASSWORD= build/bench/tills_bench --db mysql://shop@127.0.0.1:PORT/shop_test
#include "benchfigures.h"
#include "benchserver.h"
#include "shopfill.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using namespace shop::server;
using shop::bench::Client;
using shop::bench::countRows;
using shop::bench::percentile;
using shop::bench::ServedShop;

namespace {

// The first restockLines sale lines are rewritten to carry this barcode, so one modvente.php post
// with it as id stands for a restock touching all of them.
const QByteArray kRestockBarcode = "bench-restock";

// Figures gathered by several threads.
struct Times {
    // Guards values, because every till thread and the restock add to the same lists at once; the
    // lists are read only after all threads have joined.
    std::mutex lock;
    std::vector<double> values;
    void add(double ms)
    {
        std::lock_guard guard(lock);
        values.push_back(ms);
    }
};

double msSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The requests of one server.
struct Requests {
    // A whole "Host: …\r\n" header line, CRLF included, spliced right after each request line.
    QByteArray host;
    // Without a tag this is a plain GET for the whole list; with one it asks conditionally and
    // accepts appended rows or row changes instead, and a 200 answer is counted later as a whole
    // list.
    QByteArray read(const QByteArray& etag) const
    {
        QByteArray r = "GET /torvane/venteh.php HTTP/1.1\r\n" + host;
        if (!etag.isEmpty())
            r += "If-None-Match: " + etag + "\r\nA-IM: appended-rows, row-changes\r\n";
        // The empty line ends the headers; a GET carries no body.
        return r + "\r\n";
    }
    QByteArray post(const QByteArray& endpoint, const QByteArray& form) const
    {
        // A counter shared by every thread, joined to the current milliseconds, so no two posts of
        // a run, nor of two runs, carry the same Idempotency-Key.
        static std::atomic<qint64> keys = 0;
        return "POST /torvane/" + endpoint + " HTTP/1.1\r\n" + host +
               "Content-Type: application/x-www-form-urlencoded\r\nIdempotency-Key: tills-" +
               QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + '-' +
               QByteArray::number(++keys) +
               "\r\nContent-Length: " + QByteArray::number(form.size()) + "\r\n\r\n" + form;
    }
    // The same sale line every time, so each sale writes one more row of equal size.
    QByteArray sale() const
    {
        return post("advente.php", "id=1&nomproduit=Huile&prixg=150&prixt=200&priixbini=50&time=t"
                                   "&codebar=6130000000017&qt=1");
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption dbOption(
        u"db"_s, u"SQLite file or mysql:// URL (password from SHOP_DB_PASSWORD); kept."_s,
        u"location"_s);
    const QCommandLineOption linesOption(u"lines"_s, u"Sale lines."_s, u"n"_s, u"500000"_s);
    const QCommandLineOption tillsOption(u"tills"_s, u"Tills selling and reading."_s, u"n"_s,
                                         u"10"_s);
    const QCommandLineOption secondsOption(u"seconds"_s, u"How long the tills sell."_s, u"s"_s,
                                           u"70"_s);
    const QCommandLineOption editOption(u"edit-every"_s, u"A line edited every ms."_s, u"ms"_s,
                                        u"5000"_s);
    const QCommandLineOption idleOption(u"idle"_s, u"The idle till waits ms."_s, u"ms"_s,
                                        u"60000"_s);
    const QCommandLineOption pauseOption(u"sale-pause"_s, u"A till's pause between sales, ms."_s,
                                         u"ms"_s, u"100"_s);
    parser.addOptions(
        {dbOption, linesOption, tillsOption, secondsOption, editOption, idleOption, pauseOption});
    parser.process(app);
    // The line count is not clamped; the others are held to at least 1, or to at least 0 for the
    // waits.
    const int wantLines = parser.value(linesOption).toInt();
    const int tills = std::max(1, parser.value(tillsOption).toInt());
    const int seconds = std::max(1, parser.value(secondsOption).toInt());
    const int editEvery = std::max(1, parser.value(editOption).toInt());
    const int idleMs = std::max(0, parser.value(idleOption).toInt());
    const int pauseMs = std::max(0, parser.value(pauseOption).toInt());
    // The restock rewrites at most 20000 lines: 500000 wanted gives 20000, 5000 wanted gives 5000.
    const int restockLines = std::min(20000, wantLines);

    QTemporaryDir dir;
    const QString location =
        parser.isSet(dbOption) ? parser.value(dbOption) : dir.filePath(u"tills.sqlite"_s);
    const bool mysql = location.startsWith(u"mysql:"_s);
    const QString label = mysql ? u"MariaDB"_s : u"SQLite"_s;
    auto db = Database::open(location);
    const qint64 have = countRows(*db, u"sale_lines"_s);
    // A kept database is reused while it holds between wantLines and wantLines plus a tenth plus
    // 1000, e.g. 500000 to 551000; each run's sales add rows, so it is refilled once it grows past
    // that.
    if (have < wantLines || have > wantLines + wantLines / 10 + 1000) {
        db->exec(u"DELETE FROM `sale_lines`"_s);
        db->exec(u"DELETE FROM `stock_lots`"_s);
        shop::bench::fillShop(*db, 2000, 2, wantLines);
    }
    // The restock's lines: the first ones, under a barcode of their own.
    db->exec(u"UPDATE `sale_lines` SET `codebar` = ? WHERE `idd` IN (SELECT `idd` FROM (SELECT "
             "`idd` FROM `sale_lines` ORDER BY `idd` LIMIT %1) AS `first`)"_s.arg(restockLines),
             {QString::fromLatin1(kRestockBarcode)});
    // The newest 5000 keys, from which the manager picks lines to edit; with enough lines they lie
    // past the restock's first ones.
    QList<qint64> keys;
    {
        QSqlQuery q = db->exec(u"SELECT `idd` FROM `sale_lines` ORDER BY `idd` DESC LIMIT 5000"_s);
        while (q.next())
            keys << q.value(0).toLongLong();
    }
    const qint64 saleLines = countRows(*db, u"sale_lines"_s);
    std::printf("%s: %lld sale lines, %d tills for %d s, an edit every %d ms, a till idle %d ms\n",
                qPrintable(label), saleLines, tills, seconds, editEvery, idleMs);
    // Flushes so this line appears before the long run even when output is piped.
    std::fflush(stdout);

    // The server runs in this process, so the peak memory measured below is its memory.
    const ServedShop served(location, *db, 4);
    const quint16 port = served.port();
    const Requests requests{"Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n"};

    // Work on threads of their own while this one serves; quits the loop when done.
    const auto serveWhile = [&app](const std::function<void()>& work) {
        // The work runs on its own thread while this thread's event loop serves; the quit is
        // queued to the application's thread, so the loop ends once the work is done, and the join
        // follows.
        std::thread worker([&] {
            work();
            QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
        });
        app.exec();
        worker.join();
    };

    // One till alone: its whole read, a few sales and reads, an edit: the server's memory for
    // one till.
    shop::bench::resetPeakResident();
    serveWhile([&] {
        Client till(port);
        // The first read carries no tag, so it gets the whole list and the tag that later reads
        // send.
        QByteArray etag = till.roundTrip(requests.read({})).etag;
        for (int i = 0; i < 5; ++i) {
            till.roundTrip(requests.sale());
            etag = till.roundTrip(requests.read(etag)).etag;
        }
        Client manager(port);
        // QList::value gives 0 when there are fewer than eight keys; the price 211 is just a
        // change to send.
        manager.roundTrip(
            requests.post("vente.php", "id=" + QByteArray::number(keys.value(7)) + "&prixt=211"));
        etag = till.roundTrip(requests.read(etag)).etag;
        // The restock too, so that both memory figures hold what it costs.
        manager.roundTrip(requests.post("modvente.php", "id=" + kRestockBarcode));
        etag = till.roundTrip(requests.read(etag)).etag;
    });
    // The peak since the reset above: the server with one till, the restock included.
    const double oneTillMb = shop::bench::peakResidentSinceResetMb();

    std::atomic_bool stop = false;
    std::atomic<qint64> lastEdit = 0; // ns on the run's clock, of the last edit answered
    // Nanoseconds on the run clock; 0 means not started or not finished yet.
    std::atomic<qint64> restockFrom = 0, restockTo = 0;
    std::atomic_int failures = 0;
    // Reads answered 200, that is whole lists, after each till's first read.
    std::atomic_int wholeAfterStart = 0;
    Times afterSale, afterEdit, afterRestock, sales, salesInRestock, idleFirst;
    QElapsedTimer run;
    shop::bench::resetPeakResident();
    serveWhile([&] {
        std::vector<std::thread> threads;
        // Threads past their first whole read; tills plus the idle one makes tills + 1.
        std::atomic_int ready = 0;
        for (int t = 0; t < tills; ++t)
            threads.emplace_back([&, t] {
                Client till(port);
                QByteArray etag = till.roundTrip(requests.read({})).etag; // the day's first read
                ++ready;
                // No till sells until every till, the idle one included, has its whole list, so
                // those large first reads do not overlap timed sales.
                while (ready < tills + 1 && !stop)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                // Seeded per till with t + 1, so each till's pauses differ yet repeat from run to
                // run.
                QRandomGenerator random(quint32(t + 1));
                qint64 editSeen = 0;
                bool restockSeen = false;
                while (!stop) {
                    QElapsedTimer timer;
                    timer.start();
                    const qint64 at = run.nsecsElapsed();
                    if (const int status = till.roundTrip(requests.sale()).status; status != 200) {
                        ++failures;
                        std::fprintf(stderr, "a sale answered %d\n", status);
                    }
                    const double saleMs = msSince(timer);
                    sales.add(saleMs);
                    // A sale counts as during the restock when it started after restockFrom and
                    // before restockTo, or while restockTo is still 0; restockFrom > 0 excludes
                    // sales from before the restock began.
                    if (at >= restockFrom && restockFrom > 0 && (restockTo == 0 || at <= restockTo))
                        salesInRestock.add(saleMs);
                    // Edit and restock state are taken before the read is sent, so a read is
                    // classed by what was answered before it was asked for; an edit answered
                    // during the read counts on the next one.
                    const qint64 edit = lastEdit;
                    const bool restockDone = restockTo != 0;
                    timer.start();
                    const Client::Answer list = till.roundTrip(requests.read(etag));
                    const double readMs = msSince(timer);
                    // Status 0 or 400 and above is a failure; other answers such as 304 pass.
                    if (list.status == 0 || list.status >= 400) {
                        ++failures;
                        std::fprintf(stderr, "a list read answered %d\n", list.status);
                    }
                    if (list.status == 200)
                        ++wholeAfterStart;
                    etag = list.etag;
                    // The first read after the restock has finished is counted once under the
                    // restock, and it also takes in any edit seen by then, so that edit is not
                    // counted again under edits.
                    if (restockDone && !restockSeen) {
                        // Twenty thousand lines written anew: a list of its own.
                        afterRestock.add(readMs);
                        restockSeen = true;
                        editSeen = edit;
                    } else if (edit != editSeen) {
                        afterEdit.add(readMs);
                        editSeen = edit;
                    } else {
                        afterSale.add(readMs);
                    }
                    // A pause drawn uniformly from pauseMs/2 to pauseMs × 3/2: with 100 that is 50
                    // + 0..100, so 50 to 150 ms.
                    std::this_thread::sleep_for(
                        std::chrono::milliseconds(pauseMs / 2 + random.bounded(pauseMs + 1)));
                }
            });
        // The till idle for a while: it read once, and reads again when it comes back.
        threads.emplace_back([&] {
            Client till(port);
            const QByteArray etag = till.roundTrip(requests.read({})).etag;
            ++ready;
            // Unlike the tills, this wait does not check stop, so it ends only when all first
            // reads are done.
            while (ready < tills + 1)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // Wakes every 20 ms to check stop, so a run shorter than the idle time still gets its
            // read, only earlier.
            const auto back = std::chrono::steady_clock::now() + std::chrono::milliseconds(idleMs);
            while (!stop && std::chrono::steady_clock::now() < back)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            QElapsedTimer timer;
            timer.start();
            const Client::Answer list = till.roundTrip(requests.read(etag));
            idleFirst.add(msSince(timer));
            if (list.status == 200)
                ++wholeAfterStart;
        });
        // The run clock starts only after all first reads, so they fall outside the timed run and
        // the restock's half-way point.
        while (ready < tills + 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        run.start();
        // The manager: an edit every few seconds, and a restock half way through.
        Client manager(port);
        QRandomGenerator random(99);
        // The run's end in milliseconds, e.g. 70 s gives 70000; the restock starts at end / 2,
        // here 35000.
        const qint64 end = qint64(seconds) * 1000;
        qint64 nextEdit = editEvery;
        bool restocked = false;
        while (run.elapsed() < end) {
            if (!restocked && run.elapsed() >= end / 2) {
                restocked = true;
                // The restock runs on its own thread, so edits go on while it runs.
                std::thread restock([&] {
                    Client bulk(port);
                    // Held to at least 1, so a value of 0 keeps meaning not started.
                    restockFrom = std::max<qint64>(1, run.nsecsElapsed());
                    if (const int status =
                            bulk.roundTrip(requests.post("modvente.php", "id=" + kRestockBarcode))
                                .status;
                        status != 200) {
                        ++failures;
                        std::fprintf(stderr, "the restock answered %d\n", status);
                    }
                    restockTo = run.nsecsElapsed();
                });
                // Detached; the wait after the loop, on restockTo, keeps the run from ending
                // before it has answered.
                restock.detach();
            }
            // Edits keep to a fixed grid: nextEdit advances by editEvery from its last value, so
            // after a slow edit the next polls catch up one edit at a time rather than shifting
            // the grid.
            if (run.elapsed() >= nextEdit) {
                nextEdit += editEvery;
                // A random key among the newest lines and a price from 0 to 899.
                const qint64 key = keys.value(random.bounded(int(keys.size())));
                if (const int status =
                        manager
                            .roundTrip(requests.post("vente.php",
                                                     "id=" + QByteArray::number(key) + "&prixt=" +
                                                         QByteArray::number(random.bounded(900))))
                            .status;
                    status != 200) {
                    ++failures;
                    std::fprintf(stderr, "an edit answered %d\n", status);
                }
                // Set only after the answer, so tills count as after an edit only those reads sent
                // once the edit was written.
                lastEdit = run.nsecsElapsed();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The restock ends before the figures are taken.
        while (restocked && restockTo == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Stops the tills only once any restock has answered, so that every figure covers it.
        stop = true;
        for (auto& t : threads)
            t.join();
    });
    const double tenTillsMb = shop::bench::peakResidentSinceResetMb();

    // The 0.99, 1.0 and 0.5 percentiles give p99, worst and median.
    const auto line = [&](const char* what, Times& times) {
        std::printf("%-40s p99 %8.1f ms, worst %8.1f ms, median %6.1f ms over %zu\n", what,
                    percentile(times.values, 0.99), percentile(times.values, 1.0),
                    percentile(times.values, 0.5), times.values.size());
    };
    std::printf("%s, %d tills:\n", qPrintable(label), tills);
    line("list after a sale", afterSale);
    line("list after an edit", afterEdit);
    line("list after the restock", afterRestock);
    line("idle till's first read", idleFirst);
    line("sale write", sales);
    line("sale write while the restock runs", salesInRestock);
    // The restock's span in nanoseconds, shown in milliseconds.
    std::printf("restock of %d lines %.1f ms; whole lists read after the start %d; failures %d\n",
                restockLines, double(restockTo - restockFrom) / 1e6, wholeAfterStart.load(),
                failures.load());
    // Divides by at least 1 MB, so an unread or tiny one-till figure cannot blow up the ratio.
    std::printf("server peak memory: one till %.1f MB, %d tills %.1f MB (%.2f times)\n", oneTillMb,
                tills, tenTillsMb, tenTillsMb / std::max(1.0, oneTillMb));
    const auto figure = [&](const QString& name, double value, const char* unit) {
        shop::bench::figure(qPrintable(name + u" ("_s + label + u')'), value, unit);
    };
    figure(u"list after a sale, %1 tills, p99"_s.arg(tills), percentile(afterSale.values, 0.99),
           "ms");
    figure(u"list after an edit, %1 tills, p99"_s.arg(tills), percentile(afterEdit.values, 0.99),
           "ms");
    figure(u"list after a %1-line restock, %2 tills, worst"_s.arg(restockLines).arg(tills),
           percentile(afterRestock.values, 1.0), "ms");
    // Seconds as a plain number, e.g. 60000 ms gives "60".
    figure(u"idle till's first read after %1 s"_s.arg(idleMs / 1000.0),
           percentile(idleFirst.values, 1.0), "ms");
    figure(u"sale write, %1 tills, p99"_s.arg(tills), percentile(sales.values, 0.99), "ms");
    figure(u"sale write during a %1-line restock, p99"_s.arg(restockLines),
           percentile(salesInRestock.values, 0.99), "ms");
    figure(u"server peak memory, %1 tills over one"_s.arg(tills),
           tenTillsMb / std::max(1.0, oneTillMb), "times");
    // Exits 1 when any sale, read, edit or restock failed.
    return failures == 0 ? 0 : 1;
}
