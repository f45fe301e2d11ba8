// How long a scan takes at the counter of a large shop.
//
// Fills a SQLite database with 20,000 products (one active lot each) and 200,000 sale lines,
// starts shop-server on it, opens the counter screen (offscreen) and scans random barcodes the
// way a scanner does: the code typed into the scan field, then Enter. For each scan it times
//   - scan to cart: from Enter to the line in the cart (the catalogue reload and the lookup);
//   - with sale lines: from Enter until the reload of every sale line that the scan starts
//     has arrived too (the counter is then idle again).
// and prints the medians. Then it scans at a seller's pace (one code a second by default)
// without waiting for the counter to be idle, and prints how long each scan took from the
// moment it was due.
//
// Run (after ./dev build):
//   build/bench/counter_bench                       # temporary database, 30 scans
//   build/bench/counter_bench --scans 50 --db /tmp/counter.sqlite
// With --db naming an existing filled file the fill is skipped. Use the default
// RelWithDebInfo build.
#include "settings/preferencestore.h"
#include "counter/enter.h"
#include "database.h"
#include "shopfill.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption dbOption(u"db"_s, u"SQLite file to use (kept)."_s, u"path"_s);
    const QCommandLineOption productsOption(u"products"_s, u"Products to create."_s, u"n"_s,
                                            u"20000"_s);
    const QCommandLineOption linesOption(u"lines"_s, u"Sale lines to create."_s, u"n"_s,
                                         u"200000"_s);
    const QCommandLineOption scansOption(u"scans"_s, u"Scans to time."_s, u"n"_s, u"30"_s);
    const QCommandLineOption intervalOption(u"interval"_s, u"Milliseconds between paced scans."_s,
                                            u"ms"_s, u"1000"_s);
    parser.addOptions({dbOption, productsOption, linesOption, scansOption, intervalOption});
    parser.process(app);
    const int products = parser.value(productsOption).toInt();

    QTemporaryDir dir;
    const QString path =
        parser.isSet(dbOption) ? parser.value(dbOption) : dir.filePath(u"counter.sqlite"_s);
    {
        const bool existing = QFile::exists(path);
        auto db = shop::server::Database::open(path);
        if (!existing)
            shop::bench::fillShop(*db, products, 1, parser.value(linesOption).toInt());
    }

    const quint16 port = freePort();
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral(SHOP_SERVER_EXE),
                 {u"--db"_s, path, u"--port"_s, QString::number(port)});
    if (!server.waitForStarted())
        qFatal("shop-server did not start");
    QTest::qWait(500);
    qputenv("SHOP_SERVER_URL", u"http://127.0.0.1:%1"_s.arg(port).toUtf8());
    shop::PreferenceStore::useFile(dir.filePath(u"preferences.json"_s));

    QElapsedTimer opening;
    opening.start();
    shop::enter counter(u"Bench"_s);
    QSignalSpy salesLoaded(&counter, &shop::enter::salesLoaded);
    if (!QTest::qWaitFor([&] { return !counter.catalogue().isEmpty(); }, 60000) ||
        !QTest::qWaitFor([&] { return counter.sales().size() > 0 && !salesLoaded.isEmpty(); },
                         60000))
        qFatal("the counter did not load");
    QTest::qWait(200);
    std::printf("counter opened with %lld products and %lld sale lines in %.2f s\n",
                qlonglong(counter.catalogue().size()), qlonglong(counter.sales().size()),
                double(opening.elapsed()) / 1000.0);

    QList<double> toCart, idle;
    const int scans = std::max(1, parser.value(scansOption).toInt());
    for (int i = 0; i < scans; ++i) {
        const QString code =
            shop::bench::barcodeOf(1 + int(QRandomGenerator::global()->bounded(products)));
        QSignalSpy scanned(&counter, &shop::enter::scanFinished);
        salesLoaded.clear();
        QElapsedTimer timer;
        timer.start();
        QTest::keyClicks(counter.scanField(), code);
        QTest::keyClick(counter.scanField(), Qt::Key_Return);
        if (scanned.isEmpty() && !scanned.wait(60000))
            qFatal("a scan did not end");
        toCart.append(double(timer.nsecsElapsed()) / 1e6);
        if (!QTest::qWaitFor([&] { return !salesLoaded.isEmpty(); }, 60000))
            qFatal("the sale lines did not arrive");
        idle.append(double(timer.nsecsElapsed()) / 1e6);
    }
    if (counter.cart().isEmpty())
        qFatal("nothing reached the cart");
    std::printf("%d scans: median scan to cart %.1f ms (min %.1f, max %.1f); "
                "median with the sale lines reloaded %.1f ms\n",
                scans, median(toCart), *std::min_element(toCart.begin(), toCart.end()),
                *std::max_element(toCart.begin(), toCart.end()), median(idle));

    // A seller scanning one article a second: each scan is due at its second, and its time is
    // counted from then, so a scan that has to wait for the screen (busy reading the lists
    // that earlier scans asked for) shows it.
    const int interval = parser.value(intervalOption).toInt();
    QList<double> paced;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < scans; ++i) {
        const qint64 due = qint64(i) * interval;
        while (clock.elapsed() < due)
            QTest::qWait(int(std::min<qint64>(5, due - clock.elapsed())));
        const QString code =
            shop::bench::barcodeOf(1 + int(QRandomGenerator::global()->bounded(products)));
        QSignalSpy scanned(&counter, &shop::enter::scanFinished);
        QTest::keyClicks(counter.scanField(), code);
        QTest::keyClick(counter.scanField(), Qt::Key_Return);
        if (scanned.isEmpty() && !scanned.wait(60000))
            qFatal("a scan did not end");
        paced.append(double(clock.nsecsElapsed()) / 1e6 - double(due));
    }
    std::printf("%d scans %d ms apart: median scan to cart %.1f ms from when it was due, "
                "max %.1f ms\n",
                scans, interval, median(paced), *std::max_element(paced.begin(), paced.end()));
    server.terminate();
    server.waitForFinished(5000);
    return 0;
}
