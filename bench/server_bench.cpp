// How fast shop-server answers its two heaviest reads on a shop with years of sales, over HTTP,
// against a plain PHP peer reading the same SQLite file (bench/php_peer/router.php, `php -S`).
//
// Fills a SQLite database with lots and sale lines (20,000 and 500,000 by default), starts
// shop-server on it, and times /torvane/venteh.php (every sale line) and
// /torvane/vessale.php (the catalogue) the way a screen reads them: each read right after a
// sale line and a lot were recorded through the server, so no unchanged copy can answer it.
// Then the sale-line list read again after one line's price was edited.
// Prints the median of the runs for ours and the peer, their ratio, the first read of a
// freshly started server (every row built), an unchanged list answered 304, and the server's
// peak memory. With --mysql the same reads are timed on MariaDB (ours only).
// Then, on each database, what one request costs the others: a sale posted while a bulk write
// of up to 20,000 sale lines runs (a restock, modvente.php, and a product's lines deleted,
// supproduit.php), and a quick read (user.php, stock.php) while 8 whole-list reads are under
// way. On MariaDB also ten tills sharing the database, each recording a sale every few seconds
// and reading its lists after each (sale write p99, lists after a sale p99).
//
// Run (after ./dev build; `./dev bench` installs php-cli and php-sqlite3):
//   build/bench/shop_server_bench
//   build/bench/shop_server_bench --lots 20000 --lines 500000 --runs 5 --db /tmp/bench.sqlite
//   SHOP_DB_PASSWORD= build/bench/shop_server_bench --mysql mysql://shop@127.0.0.1:PORT/shop_test
// With --db naming an existing filled file the fill is skipped. Build type matters: use the
// default RelWithDebInfo build.
#include "benchfigures.h"
#include "database.h"
#include "shopfill.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using namespace shop::server;

namespace {

using shop::bench::freePort;
using shop::bench::median;

struct Answer {
    int status = 0;
    qint64 bytes = 0;
    double ms = 0;
    QByteArray etag;
};

// An HTTP client that reads answers as they come and keeps none of their bytes.
class Client
{
public:
    Answer send(const QUrl& url, const QByteArray& form = {}, const QByteArray& ifNoneMatch = {},
                bool appendedRows = false)
    {
        QNetworkRequest request(url);
        if (!ifNoneMatch.isEmpty())
            request.setRawHeader("If-None-Match", ifNoneMatch);
        if (appendedRows)
            request.setRawHeader("A-IM", "appended-rows");
        QElapsedTimer timer;
        timer.start();
        QNetworkReply* reply;
        if (form.isEmpty()) {
            reply = m_net.get(request);
        } else {
            request.setHeader(QNetworkRequest::ContentTypeHeader,
                              u"application/x-www-form-urlencoded"_s);
            reply = m_net.post(request, form);
        }
        Answer a;
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
            char chunk[1 << 16];
            qint64 n;
            while ((n = reply->read(chunk, sizeof chunk)) > 0)
                a.bytes += n;
        });
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        char chunk[1 << 16];
        qint64 n;
        while ((n = reply->read(chunk, sizeof chunk)) > 0)
            a.bytes += n;
        a.ms = double(timer.nsecsElapsed()) / 1e6;
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.etag = reply->rawHeader("ETag");
        reply->deleteLater();
        return a;
    }

private:
    QNetworkAccessManager m_net;
};

// A child process serving HTTP; stopped when this goes away.
class Peer
{
public:
    ~Peer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(5000);
        }
    }
    QProcess& process() { return m_process; }
    QUrl base;

    // The peak resident memory of the child so far, in MiB (Linux).
    long peakRssMiB() const
    {
        QFile status(u"/proc/%1/status"_s.arg(m_process.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        const QRegularExpression hwm(u"VmHWM:\\s+(\\d+) kB"_s);
        const auto m = hwm.match(QString::fromLatin1(status.readAll()));
        return m.hasMatch() ? m.captured(1).toLong() / 1024 : -1;
    }

private:
    QProcess m_process;
};

bool startServer(Peer& peer, const QString& location)
{
    peer.base = QUrl(
        shop::bench::startShopServer(peer.process(), QStringLiteral(SHOP_SERVER_EXE), location));
    return !peer.base.isEmpty();
}

bool startPhp(Peer& peer, const QString& php, const QString& sqliteFile)
{
    const quint16 port = freePort();
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(u"SHOP_BENCH_DB"_s, sqliteFile);
    peer.process().setProcessEnvironment(env);
    peer.process().setStandardOutputFile(QProcess::nullDevice());
    peer.process().setStandardErrorFile(QProcess::nullDevice()); // one line per request
    peer.process().start(
        php, {u"-S"_s, u"127.0.0.1:%1"_s.arg(port), QStringLiteral(SHOP_BENCH_PHP_PEER)});
    if (!peer.process().waitForStarted())
        return false;
    peer.base = QUrl(u"http://127.0.0.1:%1"_s.arg(port));
    for (int i = 0; i < 100; ++i) { // until it accepts
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        if (s.waitForConnected(100))
            return true;
        QThread::msleep(50);
    }
    return false;
}

QUrl endpoint(const Peer& peer, const QString& name)
{
    QUrl u = peer.base;
    u.setPath(u"/torvane/"_s + name);
    return u;
}

QByteArray saleForm(int n)
{
    QUrlQuery q;
    const QString code = shop::bench::barcodeOf(1 + n % 100);
    for (const auto& [k, v] : QList<QPair<QString, QString>>{{u"id"_s, u"1"_s},
                                                             {u"nomproduit"_s, u"Produit crème"_s},
                                                             {u"prixg"_s, u"150"_s},
                                                             {u"prixt"_s, u"200"_s},
                                                             {u"priixbini"_s, u"50"_s},
                                                             {u"priixbini2"_s, u"66.5"_s},
                                                             {u"codebar"_s, code},
                                                             {u"time"_s, u"Sun, Mar 15, 2026"_s},
                                                             {u"unm"_s, u"1"_s},
                                                             {u"user"_s, u"Amine"_s},
                                                             {u"taille"_s, u"null"_s},
                                                             {u"numbon"_s, u"4410"_s},
                                                             {u"verssement"_s, u"0"_s},
                                                             {u"cridi"_s, u"0"_s},
                                                             {u"retour"_s, u"0"_s},
                                                             {u"qt"_s, u"1"_s},
                                                             {u"nom"_s, u"client"_s},
                                                             {u"telephone"_s, u"0550000000"_s},
                                                             {u"prixg2"_s, u"133.5"_s}})
        q.addQueryItem(k, QString::fromLatin1(QUrl::toPercentEncoding(v)));
    return q.query(QUrl::FullyEncoded).toLatin1();
}

// A purchase of a new product: a lot of a barcode no lot had, even in a database kept from an
// earlier run.
QByteArray lotForm(int n)
{
    static const qint64 run = QDateTime::currentSecsSinceEpoch();
    QUrlQuery q;
    for (const auto& [k, v] :
         QList<QPair<QString, QString>>{{u"id"_s, u"1"_s},
                                        {u"nomproduit"_s, u"Nouveau"_s},
                                        {u"prixg"_s, u"150"_s},
                                        {u"prixt"_s, u"200"_s},
                                        {u"priixbini"_s, u"50"_s},
                                        {u"codebar"_s, u"999-%1-%2"_s.arg(run).arg(n)},
                                        {u"stock"_s, u"30"_s},
                                        {u"time"_s, u"x"_s},
                                        {u"exp"_s, u"2027-01-31"_s},
                                        {u"prixt2"_s, u"190"_s},
                                        {u"fornuseur"_s, u"Sarl Atlas"_s},
                                        {u"numfornuseur"_s, u"0661000001"_s},
                                        {u"prixg2"_s, u"133.5"_s},
                                        {u"qtac"_s, u"24"_s},
                                        {u"priixbini2"_s, u"66.5"_s}})
        q.addQueryItem(k, v);
    return q.query(QUrl::FullyEncoded).toLatin1();
}

void check(const Answer& a, int status, const char* what)
{
    if (a.status != status)
        qFatal("%s answered %d, expected %d", what, a.status, status);
}

void quickReadsBesideWholeLists(const QString& label, const Peer& server, int runs, int lines);
void tenTills(const QString& label, const Peer& server, int lines);
void bulkWrites(const QString& label, const Peer& server, int runs, int lines);

// Times one backend: ours, and the PHP peer when given.
void measure(const QString& label, const QString& location, Peer* php, int runs, int lines)
{
    Peer ours;
    if (!startServer(ours, location))
        qFatal("shop-server did not start on %s", qPrintable(label));
    const long rssBefore = ours.peakRssMiB();
    Client client;
    static int written = 0;
    const auto recordSaleAndLot = [&] {
        ++written;
        check(client.send(endpoint(ours, u"advente.php"_s), saleForm(written)), 200, "advente.php");
        check(client.send(endpoint(ours, u"addclass.php"_s), lotForm(written)), 200,
              "addclass.php");
    };
    std::printf("== %s\n", qPrintable(label));
    for (const QString& name : {u"venteh.php"_s, u"vessale.php"_s}) {
        recordSaleAndLot();
        const Answer first = client.send(endpoint(ours, name));
        check(first, 200, "first read");
        QList<double> oursMs, phpMs;
        Answer last = first;
        for (int run = 0; run < runs; ++run) {
            recordSaleAndLot();
            last = client.send(endpoint(ours, name));
            check(last, 200, "read after a sale");
            oursMs << last.ms;
            if (php) {
                const Answer p = client.send(endpoint(*php, name));
                check(p, 200, "PHP peer read");
                phpMs << p.ms;
            }
        }
        QList<double> unchangedMs;
        for (int run = 0; run < runs; ++run) {
            const Answer same = client.send(endpoint(ours, name), {}, last.etag);
            check(same, 304, "unchanged read");
            unchangedMs << same.ms;
        }
        std::printf("%-12s %6.1f MiB  first read (all rows built) %8.1f ms\n", qPrintable(name),
                    double(last.bytes) / 1048576.0, first.ms);
        std::printf("%-12s after a sale and a lot (median of %d): ours %8.1f ms", qPrintable(name),
                    runs, median(oursMs));
        if (php)
            std::printf("   PHP peer %8.1f ms   ours is %.1fx faster", median(phpMs),
                        median(phpMs) / median(oursMs));
        std::printf("\n%-12s unchanged, answered 304 (median of %d): %.2f ms\n", qPrintable(name),
                    runs, median(unchangedMs));
    }
    // An edited line: its price changed as the history's line editor posts it, then the whole
    // list read again, as every screen showing it does.
    QList<double> editedMs;
    for (int run = 0; run < runs; ++run) {
        const QByteArray form = "id=" + QByteArray::number(1 + (lines / 2 + run * 997) % lines) +
                                "&prixt=" + QByteArray::number(200 + written + run);
        check(client.send(endpoint(ours, u"vente.php"_s), form), 200, "vente.php");
        const Answer edited = client.send(endpoint(ours, u"venteh.php"_s));
        check(edited, 200, "read after an edit");
        editedMs << edited.ms;
    }
    std::printf("%-12s after one line edited (median of %d): ours %8.1f ms\n", "venteh.php", runs,
                median(editedMs));
    shop::bench::figure(
        qPrintable(u"whole-list read after one sale line is edited ("_s + label + u')'),
        median(editedMs), "ms");
    std::printf("shop-server peak RSS %ld MiB (%ld MiB once started)\n", ours.peakRssMiB(),
                rssBefore);
    quickReadsBesideWholeLists(label, ours, runs, lines);
    if (label == u"MariaDB"_s)
        tenTills(label, ours, lines);
    bulkWrites(label, ours, runs, lines);
}

// The barcode whose sale lines the bulk writes touch (prepare() gives it up to 20,000 lines,
// the first ones).
const QString kBulkBarcode = u"bench-bulk"_s;
int bulkLines(int lines)
{
    return std::min(20000, lines);
}

// Runs the event loop for `ms`.
void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, qsizetype(p * double(values.size() - 1) + 0.5))];
}

// A sale posted while `endpoint` runs its bulk write on the bulk barcode; the sale's time and
// the bulk write's, in ms.
QPair<double, double> saleDuringBulkWrite(const Peer& server, const QString& endpoint,
                                          const QByteArray& form)
{
    QNetworkAccessManager bulkNet;
    QNetworkRequest request(::endpoint(server, endpoint));
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/x-www-form-urlencoded"_s);
    QElapsedTimer bulkTimer;
    bulkTimer.start();
    std::unique_ptr<QNetworkReply> bulk(bulkNet.post(request, form));
    pause(30); // the bulk write has reached the server
    Client till;
    static int n = 1000000;
    const Answer sale = till.send(::endpoint(server, u"advente.php"_s), saleForm(++n));
    check(sale, 200, "advente.php during a bulk write");
    if (!bulk->isFinished()) {
        QEventLoop loop;
        QObject::connect(bulk.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const double bulkMs = double(bulkTimer.nsecsElapsed()) / 1e6;
    if (bulk->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        qFatal("%s answered %s", qPrintable(endpoint), bulk->readAll().constData());
    return {sale.ms, bulkMs};
}

void bulkWrites(const QString& label, const Peer& server, int runs, int lines)
{
    QList<double> saleMs, restockMs;
    for (int run = 0; run < runs; ++run) {
        const auto [sale, bulk] =
            saleDuringBulkWrite(server, u"modvente.php"_s, "id=" + kBulkBarcode.toLatin1());
        saleMs << sale;
        restockMs << bulk;
    }
    std::printf("restock of %d lines (modvente.php, median of %d) %8.1f ms; a sale posted "
                "meanwhile %8.1f ms (worst %.1f)\n",
                bulkLines(lines), runs, median(restockMs), median(saleMs), percentile(saleMs, 1.0));
    shop::bench::figure(
        qPrintable(
            u"sale write while a %1-line restock runs (%2)"_s.arg(bulkLines(lines)).arg(label)),
        percentile(saleMs, 1.0), "ms");
    // Last: the lines are gone afterwards.
    const auto [sale, bulk] =
        saleDuringBulkWrite(server, u"supproduit.php"_s, "nom=" + kBulkBarcode.toLatin1());
    std::printf("delete of %d lines (supproduit.php) %8.1f ms; a sale posted meanwhile %8.1f ms\n",
                bulkLines(lines), bulk, sale);
    shop::bench::figure(
        qPrintable(
            u"sale write while %1 lines are deleted (%2)"_s.arg(bulkLines(lines)).arg(label)),
        sale, "ms");
}

// Quick reads while 8 clients read every sale line, each reading its answer as it comes. The 8
// are read on a thread of their own, so that taking in their hundreds of megabytes never delays
// the timed client's own answer here.
void quickReadsBesideWholeLists(const QString& label, const Peer& server, int runs, int lines)
{
    const QByteArray read = "GET /torvane/venteh.php HTTP/1.1\r\nHost: 127.0.0.1:" +
                            QByteArray::number(server.base.port()) +
                            "\r\nConnection: close\r\n\r\n";
    QList<double> userMs, stockMs;
    qint64 stockBytes = 0;
    Client client;
    // Read once first, as a till has read them: the figure is the wait beside the 8, not the
    // build of a list no one has read since the server started.
    client.send(endpoint(server, u"user.php"_s));
    client.send(endpoint(server, u"stock.php"_s));
    QThread readers;
    readers.start();
    QObject context;
    context.moveToThread(&readers);
    for (int run = 0; run < runs; ++run) {
        std::atomic_int open = 8;
        QMetaObject::invokeMethod(&context, [&, port = quint16(server.base.port())] {
            for (int i = 0; i < 8; ++i) {
                auto* s = new QTcpSocket(&context);
                QObject::connect(s, &QTcpSocket::readyRead, s, [s] { s->readAll(); });
                QObject::connect(s, &QTcpSocket::disconnected, s, [s, &open] {
                    s->deleteLater();
                    --open;
                });
                s->connectToHost(QHostAddress::LocalHost, port);
                s->write(read);
            }
        });
        pause(50); // the reads are under way
        userMs << client.send(endpoint(server, u"user.php"_s)).ms;
        const Answer stock = client.send(endpoint(server, u"stock.php"_s));
        stockMs << stock.ms;
        stockBytes = stock.bytes;
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (open == 0)
                loop.quit();
        });
        poll.start(10);
        loop.exec();
    }
    readers.quit();
    readers.wait();
    std::printf("while 8 whole-list reads of %d lines are under way (median of %d): user.php "
                "%.1f ms, stock.php (%.1f MiB) %.1f ms (worst %.1f, %.1f)\n",
                lines, runs, median(userMs), double(stockBytes) / (1 << 20), median(stockMs),
                percentile(userMs, 1.0), percentile(stockMs, 1.0));
    shop::bench::figure(qPrintable(u"quick read while 8 whole-list reads wait (%1)"_s.arg(label)),
                        percentile(userMs, 1.0), "ms");
    shop::bench::figure(
        qPrintable(u"lots list (stock.php) while 8 whole-list reads wait (%1)"_s.arg(label)),
        percentile(stockMs, 1.0), "ms");
}

// Ten tills on one database, each recording a sale every few seconds and then reading its lists
// (every sale line and today's, as conditional reads that get only the rows added).
void tenTills(const QString& label, const Peer& server, int lines)
{
    constexpr int kTills = 10;
    const int seconds = lines >= 200000 ? 40 : 4;
    const int everyMs = lines >= 200000 ? 3000 : 500;
    const QStringList lists{u"venteh.php"_s, u"vent.php"_s};
    // Every till starts from the same lists: read once, their tags shared.
    Client first;
    QHash<QString, QByteArray> startTags;
    for (const QString& list : lists)
        startTags[list] = first.send(endpoint(server, list)).etag;
    struct Till {
        QNetworkAccessManager net;
        QHash<QString, QByteArray> tags;
    };
    std::vector<std::unique_ptr<Till>> tills;
    QList<double> saleMs, listsMs;
    int failed = 0, running = 0;
    QElapsedTimer clock;
    clock.start();
    std::function<void(Till*, int)> sale;
    std::function<void(Till*, int, QElapsedTimer, int)> readList = [&](Till* till, int n,
                                                                       QElapsedTimer since,
                                                                       int next) {
        if (next == lists.size()) {
            listsMs << double(since.nsecsElapsed()) / 1e6;
            if (clock.elapsed() > seconds * 1000) {
                --running;
                return;
            }
            // The next customer, a little sooner or later.
            QTimer::singleShot(everyMs - 100 + (n * 37) % 200, &till->net,
                               [&sale, till, n] { sale(till, n + kTills); });
            return;
        }
        QNetworkRequest request(endpoint(server, lists[next]));
        request.setRawHeader("If-None-Match", till->tags[lists[next]]);
        request.setRawHeader("A-IM", "appended-rows");
        QNetworkReply* reply = till->net.get(request);
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply] {
            char chunk[1 << 16];
            while (reply->read(chunk, sizeof chunk) > 0) {
            }
        });
        QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply, till, n, since, next] {
            reply->deleteLater();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status != 200 && status != 226 && status != 304)
                ++failed;
            if (!reply->rawHeader("ETag").isEmpty())
                till->tags[lists[next]] = reply->rawHeader("ETag");
            readList(till, n, since, next + 1);
        });
    };
    sale = [&](Till* till, int n) {
        QNetworkRequest request(endpoint(server, u"advente.php"_s));
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          u"application/x-www-form-urlencoded"_s);
        request.setRawHeader("Idempotency-Key", "till-" + QByteArray::number(n) + "-" +
                                                    QByteArray::number(clock.elapsed()));
        QElapsedTimer timer;
        timer.start();
        QNetworkReply* reply = till->net.post(request, saleForm(n));
        QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply, till, n, timer] {
            reply->deleteLater();
            saleMs << double(timer.nsecsElapsed()) / 1e6;
            if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
                ++failed;
            QElapsedTimer since;
            since.start();
            readList(till, n, since, 0);
        });
    };
    for (int i = 0; i < kTills; ++i) {
        tills.push_back(std::make_unique<Till>());
        tills.back()->tags = startTags;
        ++running;
        QTimer::singleShot(i * everyMs / kTills, &tills.back()->net,
                           [&, till = tills.back().get(), i] { sale(till, i); });
    }
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (running == 0)
            loop.quit();
    });
    poll.start(20);
    loop.exec();
    std::printf("%d tills, a sale every %.1f s each for %d s: %lld sales (%d failed), sale write "
                "p99 %.1f ms (median %.1f), lists after a sale p99 %.1f ms (median %.1f)\n",
                kTills, everyMs / 1000.0, seconds, saleMs.size(), failed, percentile(saleMs, 0.99),
                median(saleMs), percentile(listsMs, 0.99), median(listsMs));
    shop::bench::figure(qPrintable(u"ten tills: sale write p99 (%1)"_s.arg(label)),
                        percentile(saleMs, 0.99), "ms");
    shop::bench::figure(qPrintable(u"ten tills: lists after a sale p99 (%1)"_s.arg(label)),
                        percentile(listsMs, 0.99), "ms");
}

qint64 count(Database& db, const QString& table)
{
    QSqlQuery q = db.exec(u"SELECT COUNT(*) FROM `"_s + table + u'`');
    return q.next() ? q.value(0).toLongLong() : 0;
}

// Fills the database unless it already holds about that many sale lines (the bench itself adds
// a few); a database of another size is emptied and filled again.
void prepare(const QString& location, int lots, int lines)
{
    auto db = Database::open(location);
    const qint64 have = count(*db, u"sale_lines"_s);
    if (have < lines || have > lines + 1000) {
        db->exec(u"DELETE FROM `sale_lines`"_s);
        db->exec(u"DELETE FROM `stock_lots`"_s);
        shop::bench::fillShop(*db, lots / 2, 2, lines);
    }
    // The bulk writes' barcode: the lines it had, or the first ones again after a delete.
    const QSqlQuery marked = db->exec(
        u"UPDATE `sale_lines` SET `codebar` = ? WHERE `idd` IN (SELECT `idd` FROM (SELECT `idd` "
        "FROM `sale_lines` ORDER BY `idd` LIMIT %1) AS `first`)"_s.arg(bulkLines(lines)),
        {kBulkBarcode});
    (void)marked;
    std::printf("%lld lots, %lld sale lines\n", count(*db, u"stock_lots"_s),
                count(*db, u"sale_lines"_s));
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
    const QCommandLineOption runsOption(u"runs"_s, u"Reads per figure."_s, u"n"_s, u"5"_s);
    const QCommandLineOption mysqlOption(
        u"mysql"_s, u"Also time a MariaDB database (password from SHOP_DB_PASSWORD)."_s, u"url"_s);
    const QCommandLineOption phpOption(u"php"_s, u"PHP interpreter (default: php on PATH)."_s,
                                       u"path"_s);
    parser.addOptions({dbOption, lotsOption, linesOption, runsOption, mysqlOption, phpOption});
    parser.process(app);
    const int lots = parser.value(lotsOption).toInt();
    const int lines = parser.value(linesOption).toInt();
    const int runs = std::max(1, parser.value(runsOption).toInt());

    QTemporaryDir dir;
    const QString path =
        parser.isSet(dbOption) ? parser.value(dbOption) : dir.filePath(u"bench.sqlite"_s);
    prepare(path, lots, lines);
    const QString php = parser.isSet(phpOption) ? parser.value(phpOption)
                                                : QStandardPaths::findExecutable(u"php"_s);
    Peer phpPeer;
    const bool withPhp = !php.isEmpty() && startPhp(phpPeer, php, path);
    if (!withPhp)
        std::printf("no PHP peer (php with its SQLite driver is not installed)\n");
    measure(u"SQLite"_s, path, withPhp ? &phpPeer : nullptr, runs, lines);

    if (parser.isSet(mysqlOption)) {
        prepare(parser.value(mysqlOption), lots, lines);
        measure(u"MariaDB"_s, parser.value(mysqlOption), nullptr, runs, lines);
    }
    return 0;
}
