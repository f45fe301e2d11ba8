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
// moment it was due. Last it records a sale of three lines (F1) and times how long the
// counter takes to hold the sale lines with the new ones.
//
// Before the counter opens it times the server alone: a plain GET of the catalogue and of the
// sale lines, to the last byte and without decoding (the server's part of every figure), and,
// when the server sends an ETag, the conditional GET that it answers 304.
//
// Run (after ./dev build):
//   build/bench/counter_bench                       # temporary database, 30 scans
//   build/bench/counter_bench --scans 50 --db /tmp/counter.sqlite
// With --db naming an existing filled file the fill is skipped. Use the default
// RelWithDebInfo build.
#include "benchfigures.h"
#include "counter/enter.h"
#include "counter/enter3.h"
#include "counter/returns.h"
#include "database.h"
#include "records/cartrules.h"
#include "settings/preferencestore.h"
#include "shopfill.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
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

using shop::bench::median;

struct Fetched {
    double ms = 0;
    qsizetype bytes = 0;
    int status = 0;
    QByteArray etag;
};

// One GET as the server answers it, timed to its last byte; nothing is decoded.
Fetched fetch(QNetworkAccessManager& net, const QString& url, const QByteArray& ifNoneMatch = {})
{
    QNetworkRequest request{QUrl(url)};
    if (!ifNoneMatch.isEmpty())
        request.setRawHeader("If-None-Match", ifNoneMatch);
    QElapsedTimer timer;
    timer.start();
    QNetworkReply* reply = net.get(request);
    // Woken by the answer itself: polling would round the figure up to its 10 ms step.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished() && !finished.wait(120000))
        qFatal("the server did not answer %s", qPrintable(url));
    Fetched fetched;
    fetched.bytes = reply->readAll().size();
    fetched.ms = double(timer.nsecsElapsed()) / 1e6;
    fetched.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    fetched.etag = reply->rawHeader("ETag");
    reply->deleteLater();
    return fetched;
}

// The server's own time for a list: the full answer, and the 304 when it sends an ETag.
void timeServer(QNetworkAccessManager& net, const QString& base, const QString& script)
{
    const QString url = base + u"/torvane/"_s + script;
    const Fetched full = fetch(net, url);
    std::printf("server alone, %s: %.1f ms for %.1f MB", qPrintable(script), full.ms,
                double(full.bytes) / 1e6);
    if (full.etag.isEmpty()) {
        std::printf(" (no ETag: every read is a full one)\n");
        return;
    }
    const Fetched again = fetch(net, url, full.etag);
    std::printf("; conditional read answered %d in %.1f ms\n", again.status, again.ms);
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as soon as it is known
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

    QProcess server;
    const QString base =
        shop::bench::serveShopToProgram(server, QStringLiteral(SHOP_SERVER_EXE), path);
    shop::PreferenceStore::useFile(dir.filePath(u"preferences.json"_s));
    // A sale line names its seller and the shop's phone.
    shop::PreferenceStore::instance().setText(u"user"_s, u"Bench"_s);
    shop::PreferenceStore::instance().setText(u"telephone"_s, u"0550000000"_s);
    {
        QNetworkAccessManager net;
        timeServer(net, base, u"vessale.php"_s);
        timeServer(net, base, u"venteh.php"_s);
    }

    QElapsedTimer opening;
    opening.start();
    shop::enter counter(u"Bench"_s);
    QSignalSpy salesLoaded(&counter, &shop::enter::salesLoaded);
    if (!QTest::qWaitFor([&] { return !counter.catalogue().isEmpty(); }, 60000))
        qFatal("the catalogue did not arrive");
    const double catalogueIn = double(opening.nsecsElapsed()) / 1e9;
    if (!QTest::qWaitFor([&] { return counter.sales().size() > 0 && !salesLoaded.isEmpty(); },
                         60000))
        qFatal("the sale lines did not arrive");
    std::printf("counter opened with %lld products and %lld sale lines: catalogue in (the "
                "counter takes scans) after %.2f s, sale lines in after %.2f s\n",
                qlonglong(counter.catalogue().size()), qlonglong(counter.sales().size()),
                catalogueIn, double(opening.nsecsElapsed()) / 1e9);
    QTest::qWait(200);
    shop::bench::figure("counter holding its sale lines, RSS", shop::bench::residentMb(), "MB");
    shop::bench::figure("counter holding its sale lines, peak RSS", shop::bench::peakResidentMb(),
                        "MB");

    const int scans = std::max(1, parser.value(scansOption).toInt());
    {
        // What a scan costs the UI thread once its catalogue is in (all of it when the server
        // answers "not modified"): the catalogue lookup and the last-piece rule, on the sold
        // counts the counter makes once per list of sale lines.
        QElapsedTimer counting;
        counting.start();
        const QHash<QString, qsizetype> sold = shop::cart::soldCounts(counter.sales());
        const double countMs = double(counting.nsecsElapsed()) / 1e6;
        QList<double> rules;
        for (int i = 0; i < scans; ++i) {
            const QString code =
                shop::bench::barcodeOf(1 + int(QRandomGenerator::global()->bounded(products)));
            QElapsedTimer timer;
            timer.start();
            const qsizetype at = shop::cart::findProduct(counter.catalogue(), code);
            if (at < 0 ||
                !shop::cart::isLastPiece(counter.catalogue().at(at), sold.value(code)).ok())
                qFatal("a product of the shop was not found");
            rules.append(double(timer.nsecsElapsed()) / 1e6);
        }
        std::printf("a scan without its read (lookup, last-piece rule): median %.2f ms; the "
                    "sold counts, once per new list of sale lines: %.1f ms\n",
                    median(rules), countMs);
    }

    QList<double> toCart, idle;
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

    // A sale, recorded with F1 (the products scanned above and three more): how long until the
    // counter holds the sale lines with the new ones (the reload starts once every post has
    // answered).
    {
        salesLoaded.clear();
        // Idle first: no reload may be on its way, so not arriving is fine.
        (void)QTest::qWaitFor([&] { return !salesLoaded.isEmpty(); }, 60000);
        QSignalSpy scanned(&counter, &shop::enter::scanFinished);
        for (int i = 1; i <= 3; ++i) {
            QTest::keyClicks(counter.scanField(), shop::bench::barcodeOf(i));
            QTest::keyClick(counter.scanField(), Qt::Key_Return);
        }
        if (!QTest::qWaitFor([&] { return scanned.size() == 3; }, 60000))
            qFatal("the sale's scans did not end");
        salesLoaded.clear();
        (void)QTest::qWaitFor([&] { return !salesLoaded.isEmpty(); }, 60000);
        const qsizetype before = counter.sales().size();
        const qsizetype lines = counter.cart().size();
        QSignalSpy recorded(&counter, &shop::enter::recordingFinished);
        salesLoaded.clear();
        QElapsedTimer sale;
        sale.start();
        QTest::keyClick(counter.scanField(), Qt::Key_F1);
        if (!QTest::qWaitFor([&] { return !recorded.isEmpty(); }, 60000))
            qFatal("the sale was not recorded");
        const double posted = double(sale.nsecsElapsed()) / 1e6;
        if (!QTest::qWaitFor(
                [&] { return !salesLoaded.isEmpty() && counter.sales().size() == before + lines; },
                120000))
            qFatal("the sale lines did not come back with the sale (%lld lines, %lld before; "
                   "%lld left in the cart)",
                   qlonglong(counter.sales().size()), qlonglong(before),
                   qlonglong(counter.cart().size()));
        std::printf("sale of %lld lines: posted in %.1f ms, sale lines reloaded with them "
                    "after %.1f ms\n",
                    qlonglong(lines), posted, double(sale.nsecsElapsed()) / 1e6);
        shop::bench::figure("sale lines back after a sale", double(sale.nsecsElapsed()) / 1e6,
                            "ms");
    }
    {
        // The return and bon dialogs look their text up at every keystroke: each keystroke
        // is timed, those that complete a sold barcode (and post its return) or a bon number
        // (and open its dialog) included; a further run times the reloads of the sale lines
        // that a fast scanner's bon keystrokes start.
        shop::ReturnDesk* desk = counter.returnDesk();
        if (!QTest::qWaitFor([&] { return !desk->returnLines().isEmpty(); }, 60000))
            qFatal("the sale lines of the returns did not arrive");
        const QList<shop::ServerRow>& sales = counter.sales();
        const auto someLine = [&] {
            return sales.at(qsizetype(QRandomGenerator::global()->bounded(sales.size())));
        };
        QList<double> returnKeys, bonKeys;
        desk->openReturn(shop::returns::Quantity::Any);
        for (int i = 0; i < scans; ++i) {
            QLineEdit* field = desk->dialog()->findChild<QLineEdit*>(u"returnField"_s);
            const QString code = someLine().value(u"codebar") + u'\n';
            for (const QChar c : code) {
                QElapsedTimer timer;
                timer.start();
                if (c == u'\n')
                    QTest::keyClick(field, Qt::Key_Return);
                else
                    QTest::keyClick(field, c.toLatin1());
                returnKeys.append(double(timer.nsecsElapsed()) / 1e6);
            }
            QTest::qWait(20);
            field->clear();
        }
        desk->dialog()->close();
        QTest::qWait(50);
        for (int i = 0; i < scans; ++i) {
            desk->openBon();
            QLineEdit* field = desk->dialog()->findChild<QLineEdit*>(u"returnField"_s);
            for (const QChar c : someLine().value(u"numbon")) {
                if (desk->dialog()->objectName() != u"bonEntry")
                    break;
                QElapsedTimer timer;
                timer.start();
                QTest::keyClick(field, c.toLatin1());
                bonKeys.append(double(timer.nsecsElapsed()) / 1e6);
            }
            if (desk->dialog())
                desk->dialog()->close();
            QTest::qWait(20);
        }
        // What each keystroke would cost walking the list in order instead of the index.
        QList<double> walks;
        for (int i = 0; i < scans; ++i) {
            const QString code = someLine().value(u"codebar");
            QElapsedTimer timer;
            timer.start();
            qsizetype found = 0;
            for (const shop::ServerRow& line : desk->returnLines())
                found += line.value(u"codebar") == code ? 1 : 0;
            if (found == 0)
                qFatal("a sold barcode was not found");
            walks.append(double(timer.nsecsElapsed()) / 1e6);
        }
        std::printf("return dialog with %lld sale lines: a keystroke median %.3f ms, max %.3f "
                    "ms (a walk of the list instead: median %.2f ms); bon dialog: a keystroke "
                    "median %.3f ms, max %.3f ms\n",
                    qlonglong(desk->returnLines().size()), median(returnKeys),
                    *std::max_element(returnKeys.begin(), returnKeys.end()), median(walks),
                    median(bonKeys), *std::max_element(bonKeys.begin(), bonKeys.end()));
    }
    {
        // The second counter looks its scan field up at every keystroke: each keystroke is
        // timed, the one that completes a barcode (lookup, last-piece rule, the line added)
        // included.
        shop::enter3 second;
        // The sale lines are asked for at once and again with the catalogue: both are in
        // once the catalogue has come and the sale lines have come after it.
        bool secondCatalogueIn = false, salesAfter = false;
        QObject::connect(&second, &shop::enter3::catalogueLoaded, &second,
                         [&] { secondCatalogueIn = true; });
        QObject::connect(&second, &shop::enter3::salesLoaded, &second,
                         [&] { salesAfter = secondCatalogueIn; });
        if (!QTest::qWaitFor([&] { return salesAfter; }, 120000))
            qFatal("the second counter did not load");
        QList<double> keystrokes, completing;
        for (int i = 0; i < scans; ++i) {
            const QString code =
                shop::bench::barcodeOf(1 + int(QRandomGenerator::global()->bounded(products)));
            for (qsizetype k = 0; k < code.size(); ++k) {
                QElapsedTimer timer;
                timer.start();
                QTest::keyClick(second.scanField(), code.at(k).toLatin1());
                (k + 1 < code.size() ? keystrokes : completing)
                    .append(double(timer.nsecsElapsed()) / 1e6);
            }
        }
        std::printf("second counter with %lld products and %lld sale lines, %d scans: a "
                    "keystroke median %.3f ms, max %.3f ms; the keystroke that completes a "
                    "barcode median %.3f ms, max %.3f ms; %lld cart lines\n",
                    qlonglong(second.catalogue().size()), qlonglong(second.sales().size()), scans,
                    median(keystrokes), *std::max_element(keystrokes.begin(), keystrokes.end()),
                    median(completing), *std::max_element(completing.begin(), completing.end()),
                    qlonglong(second.cart().size()));
    }
    server.terminate();
    server.waitForFinished(5000);
    return 0;
}
