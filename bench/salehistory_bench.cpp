// How fast the sales history answers over a large shop.
//
// Fills a SQLite database with 20,000 products, 500,000 sale lines over four years and 5,000
// credit rows, starts shop-server on it and times, as medians of five:
//   - decoding the sale-line list (the bytes of venteh.php already received);
//   - a year search with its best seller (sale lines and credit rows already loaded), and the
//     first of them alone;
//   - one keystroke of the text search over that year's lines;
//   - the screen's first paint of a period of 100,000 lines or more, after the search, with the
//     number of rows the table painted;
//   - a client pick on the purchase slips (the filled shop's lines all carry one client's
//     phone, so the pick groups every line) and a bon detail, over the same rows;
//   - the sales sheet of 5,000 lines, laid out and written as PDF;
// and the peak memory from the screen's opening on (the decoding's own bytes and rows let go).
//
// Run (after ./dev build):
//   build/bench/salehistory_bench                        # temporary database, full size
//   build/bench/salehistory_bench --lines 20000 --credits 500 --db /tmp/history.sqlite
// With --db naming an existing filled file the fill is skipped.
#include "benchfigures.h"
#include "database.h"
#include "documents/facture.h"
#include "records/localserver.h"
#include "records/rowdecoder.h"
#include "sales/clientbons.h"
#include "sales/salehistory.h"
#include "sales/vente_details.h"
#include "settings/preferencestore.h"
#include "shopfill.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

using shop::bench::median;

double timeMs(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

QList<double> fiveTimes(const std::function<void()>& work)
{
    QList<double> times;
    for (int run = 0; run < 5; ++run)
        times.append(timeMs(work));
    return times;
}

// The year with the most sale lines.
QString busiestYear(const QList<shop::ServerRow>& lines)
{
    QHash<QString, int> counts;
    for (const shop::ServerRow& line : lines)
        ++counts[line.value(u"yearr")];
    QString best;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (best.isEmpty() || it.value() > counts.value(best))
            best = it.key();
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption dbOption(u"db"_s, u"SQLite file to use (kept)."_s, u"path"_s);
    const QCommandLineOption linesOption(u"lines"_s, u"Sale lines to create."_s, u"n"_s,
                                         u"500000"_s);
    const QCommandLineOption creditsOption(u"credits"_s, u"Credit rows to create."_s, u"n"_s,
                                           u"5000"_s);
    parser.addOptions({dbOption, linesOption, creditsOption});
    parser.process(app);

    QTemporaryDir dir;
    const QString path =
        parser.isSet(dbOption) ? parser.value(dbOption) : dir.filePath(u"history.sqlite"_s);
    if (!QFile::exists(path)) {
        auto db = shop::server::Database::open(path);
        shop::bench::fillShop(*db, 20000, 1, parser.value(linesOption).toInt());
        shop::bench::fillCredits(*db, parser.value(creditsOption).toInt());
    }
    QProcess server;
    shop::bench::serveShopToProgram(server, QStringLiteral(SHOP_SERVER_EXE), path);
    shop::PreferenceStore::useFile(dir.filePath(u"preferences.json"_s));
    shop::PreferenceStore::instance().setText(u"langage"_s, u"Francer"_s);
    shop::PreferenceStore::instance().setText(u"motdepass"_s, u"yes"_s);

    // Decoding the list.
    QByteArray body;
    {
        QObject context;
        bool done = false;
        shop::LocalServer::readRaw(u"venteh.php"_s, &context, [&](const shop::ReadAnswer& a) {
            body = a.body;
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, 300000) || body.isEmpty())
            qFatal("venteh.php did not answer");
    }
    QList<shop::ServerRow> lines;
    const QList<double> decoding = fiveTimes([&] {
        lines.clear(); // one decoded list at a time, as a screen holds it
        lines = shop::decodeRows(body, "utf-8").value();
    });
    std::printf("decoding %lld sale lines (%.1f MB): median %.0f ms\n", qlonglong(lines.size()),
                double(body.size()) / 1e6, median(decoding));
    shop::bench::figure("decoding the sale lines", median(decoding), "ms");
    shop::bench::figure("sale lines decoded and held, RSS", shop::bench::residentMb(), "MB");
    if (const shop::RowStore* store = lines.isEmpty() ? nullptr : lines.first().store()) {
        // What the store holds, and what its texts would take as UTF-8 instead of UTF-16.
        qsizetype units = 0, cells = 0, utf8 = 0;
        for (const shop::RowStore::Chunk& chunk : store->chunks) {
            units += chunk.texts.size();
            cells += chunk.cells.size();
            for (qsizetype at = 0; at < chunk.texts.size();) {
                const QStringView text =
                    store->view(quint32(&chunk - store->chunks.data()), quint32(at));
                const qsizetype head =
                    text.utf16() - reinterpret_cast<const char16_t*>(chunk.texts.constData()) - at;
                utf8 += head + text.toUtf8().size();
                at += head + text.size();
            }
        }
        std::printf(
            "store of %lld rows: texts %.1f MB as UTF-16 (%.1f MB as UTF-8), cells %.1f MB, "
            "row handles %.1f MB\n",
            qlonglong(lines.size()), double(units) * 2 / 1e6, double(utf8) / 1e6,
            double(cells) * 4 / 1e6, double(lines.size() * sizeof(shop::ServerRow)) / 1e6);
    }
    // The screen reads its own list: the bytes and rows above are let go, back to the system,
    // and the peak memory is counted again from here, so that it is the screen's.
    lines = QList<shop::ServerRow>(); // clear() would keep the handles' block
    body = QByteArray();
    malloc_trim(0);
    shop::bench::resetPeakResident();

    // The screen, loaded from the server.
    shop::vente_details screen;
    QSignalSpy loadedLines(&screen, &shop::vente_details::linesLoaded);
    QSignalSpy loadedCredits(&screen, &shop::vente_details::creditsLoaded);
    if (!QTest::qWaitFor([&] { return !loadedLines.isEmpty() && !loadedCredits.isEmpty(); },
                         300000))
        qFatal("the screen's lists did not arrive");
    const QString year = busiestYear(screen.lines());

    // A year search and its best seller, as the green button runs them (without the table).
    QList<shop::ServerRow> credits;
    {
        QObject context;
        bool done = false;
        shop::LocalServer::read(u"crid1.php"_s, &context, [&](const shop::ReadResult& r) {
            credits = r.rows;
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, 60000))
            qFatal("crid1.php did not answer");
    }
    shop::history::PeriodResult found;
    shop::dash::Partial<shop::dash::Seller> best;
    QList<double> periodOnly, sellerOnly;
    const QList<double> searching = fiveTimes([&] {
        periodOnly.append(
            timeMs([&] { found = shop::history::periodSearch(screen.lines(), credits, year); }));
        sellerOnly.append(
            timeMs([&] { best = shop::history::bestSeller(screen.lines(), found.lines); }));
    });
    std::printf("year search %s with best seller over %lld lines and %lld credit rows: %lld "
                "lines, best seller %s (%lld): median %.1f ms (aim 150; period %.1f, best seller "
                "%.1f)\n",
                qPrintable(year), qlonglong(screen.lines().size()), qlonglong(credits.size()),
                qlonglong(found.lines.size()), qPrintable(best.value.name),
                qlonglong(best.value.units), median(searching), median(periodOnly),
                median(sellerOnly));
    shop::bench::figure("sales history year search + best seller", median(searching), "ms");
    // The first search of an answer, made at once, also waits for what the screen works out
    // on the thread pool as the lines arrive (numbered texts, the pairing of returns) when it
    // is not ready yet; later ones do not.
    std::printf("first year search, just after the lines arrived: %.1f ms (period %.1f, best "
                "seller %.1f)\n",
                searching.first(), periodOnly.first(), sellerOnly.first());
    shop::bench::figure("sales history, first year search", searching.first(), "ms");

    // A keystroke of the text search over the year's lines.
    shop::history::TextSearch typed;
    const QList<double> keystroke = fiveTimes(
        [&] { typed = shop::history::filterLines(found.lines, u"nomproduit"_s, u"n°12"_s); });
    std::printf("text search keystroke over %lld lines (%lld found): median %.1f ms (aim 30), "
                "first %.1f ms, slowest %.1f ms\n",
                qlonglong(found.lines.size()), qlonglong(typed.rows.size()), median(keystroke),
                keystroke.first(), *std::max_element(keystroke.cbegin(), keystroke.cend()));
    shop::bench::figure("text-search keystroke", median(keystroke), "ms");

    // First paint of the period: search, then paint the window once.
    screen.resize(1280, 800);
    screen.show();
    if (!QTest::qWaitForWindowExposed(&screen))
        qFatal("the screen did not show");
    QList<double> painting;
    qsizetype rows = 0;
    for (int run = 0; run < 5; ++run) {
        screen.dateSearchField()->setText(year);
        painting.append(timeMs([&] {
            screen.searchPeriod();
            screen.repaint();
        }));
        rows = screen.shown().size();
        QTest::mouseClick(screen.dateSearchField(), Qt::LeftButton); // empties the period again
    }
    screen.dateSearchField()->setText(year);
    screen.searchPeriod();
    const QHeaderView* vertical = screen.table()->verticalHeader();
    const int visible = vertical->visualIndexAt(screen.table()->viewport()->height() - 1) + 1;
    std::printf("search and first paint of %lld rows: median %.0f ms; rows in sight %d\n",
                qlonglong(rows), median(painting), visible > 0 ? visible : int(rows));

    // The purchase slips: a client pick and a bon detail.
    const QString phone =
        screen.lines().isEmpty() ? QString() : screen.lines().first().value(u"telephone");
    shop::bons::ClientPurchases purchases;
    const QList<double> picking =
        fiveTimes([&] { purchases = shop::bons::clientPurchases(screen.lines(), phone); });
    const QString numbon = purchases.bons.isEmpty() ? QString() : purchases.bons.last().numbon;
    QList<shop::ServerRow> detail;
    const QList<double> opening =
        fiveTimes([&] { detail = shop::bons::bonLines(screen.lines(), numbon); });
    const QList<double> otherClient =
        fiveTimes([&] { shop::bons::clientPurchases(screen.lines(), u"0661999999"_s); });
    std::printf("client pick of a client with no line over %lld lines: median %.1f ms (aim 50)\n",
                qlonglong(screen.lines().size()), median(otherClient));
    std::printf("client pick over %lld lines: %lld lines in %lld bons: median %.1f ms (aim 50); "
                "bon detail (%lld lines): median %.1f ms\n",
                qlonglong(screen.lines().size()), qlonglong(purchases.lines.size()),
                qlonglong(purchases.bons.size()), median(picking), qlonglong(detail.size()),
                median(opening));
    shop::bench::figure("client pick", median(picking), "ms");

    // The sales sheet of 5,000 lines.
    shop::SalesSheetData sheet;
    sheet.shopName = u"Boutique"_s;
    QImage logo(120, 60, QImage::Format_RGB32);
    logo.fill(Qt::darkCyan);
    sheet.logoPath = dir.filePath(u"logo.png"_s);
    logo.save(sheet.logoPath);
    sheet.link = u"https://example.org"_s;
    sheet.day = QDate(2026, 3, 5);
    sheet.lines = found.lines.mid(0, 5000);
    qsizetype bytes = 0;
    QList<double> laying;
    const QList<double> sheetTimes = fiveTimes([&] {
        QElapsedTimer timer;
        timer.start();
        const auto document = shop::salesSheetDocument(sheet);
        laying.append(double(timer.nsecsElapsed()) / 1e6);
        if (!document)
            qFatal("sales sheet: %s", qPrintable(document.error()));
        bytes = shop::pdf::toPdf(*document).valueOr({}).size();
    });
    std::printf("sales sheet of %lld lines (%.1f MB PDF): median %.0f ms (aim 2000; laid out as "
                "data in %.0f ms, the rest writing the PDF)\n",
                qlonglong(sheet.lines.size()), double(bytes) / 1e6, median(sheetTimes),
                median(laying));
    shop::bench::figure("sales sheet", median(sheetTimes), "ms");
    shop::bench::figure("sales history, peak memory", shop::bench::peakResidentSinceResetMb(),
                        "MB");

    server.terminate();
    server.waitForFinished(5000);
    return 0;
}
