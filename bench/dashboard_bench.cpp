// How long the dashboard of a large shop takes to show its final figures and bars.
//
// Fills a SQLite database with 20,000 products (one active lot each) and 500,000 sale lines,
// 150,000 of them this year and 15,000 this month (and 2,000 lots this year, 200 this month),
// starts shop-server on it, has it build the lists the dashboard reads (as a server that has
// run a while keeps them) and opens the dashboard offscreen five times. For each opening it
// times, from the screen's construction,
//   - final figures and bars: every load answered and handled, both charts computed;
// and prints the first opening (nothing kept yet) and the median of all. Then it times the
// computations alone: the dashboard's eight loads and both charts' bars, answered at once
// from rows already decoded, so that neither the server nor the decoding counts: over answers
// decoded afresh for each run (every pass walks its answer; the first run and the median are
// printed), then again over the answers the openings kept (what is worked out from an answer
// is kept with it). Last, the process's peak resident memory, as it was before the fresh
// answers were decoded.
//
// Run (after ./dev build):
//   build/bench/dashboard_bench                     # temporary database, full size
//   build/bench/dashboard_bench --lines 50000 --year 15000 --month 1500 --db /tmp/dash.sqlite
// With --db naming an existing filled file the fill is skipped.
#include "benchfigures.h"
#include "database.h"
#include "records/clock.h"
#include "records/localserver.h"
#include "records/rowdecoder.h"
#include "sales/bars.h"
#include "sales/charts.h"
#include "sales/dashboardstate.h"
#include "sales/state.h"
#include "settings/preferencestore.h"
#include "shopfill.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

using shop::bench::median;

const QStringList kScripts = {u"vessale.php"_s,     u"year.php"_s,       u"mois.php"_s,
                              u"venteh.php"_s,      u"crid1.php"_s,      u"user.php"_s,
                              u"vessaleanne.php"_s, u"vessalemois.php"_s};

// Every list the dashboard reads, decoded once.
QHash<QString, shop::ReadResult> readAll()
{
    QHash<QString, shop::ReadResult> answers;
    QObject context;
    for (const QString& script : kScripts) {
        shop::LocalServer::read(script, &context, [&answers, script](const shop::ReadResult& r) {
            answers.insert(script, r);
        });
    }
    if (!QTest::qWaitFor([&] { return answers.size() == kScripts.size(); }, 300000))
        qFatal("the lists did not arrive");
    for (const QString& script : kScripts) {
        if (!answers[script].ok())
            qFatal("%s: %s", qPrintable(script), qPrintable(answers[script].error));
    }
    return answers;
}

// Every list the dashboard reads, asked in full and decoded anew: answers of their own, that no
// pass has walked yet.
QHash<QString, shop::ReadResult> readAfresh()
{
    QHash<QString, shop::ReadResult> answers;
    QObject context;
    for (const QString& script : kScripts) {
        shop::LocalServer::readRaw(script, &context, [&answers, script](const shop::ReadAnswer& a) {
            auto rows = shop::decodeRows(a.body, a.charset);
            if (!rows)
                qFatal("%s: %s", qPrintable(script), qPrintable(rows.error()));
            answers.insert(script, shop::ReadResult{a.status, std::move(rows).value(), {}});
        });
    }
    if (!QTest::qWaitFor([&] { return answers.size() == kScripts.size(); }, 300000))
        qFatal("the lists did not arrive");
    return answers;
}

// Every list the dashboard reads, asked of the server over plain HTTP and thrown away as it
// arrives: the server builds and keeps its answers, as it has them once it has run a while,
// and the program keeps nothing of them.
void buildServerLists(const QString& base)
{
    QNetworkAccessManager net;
    int pending = int(kScripts.size());
    for (const QString& script : kScripts) {
        QNetworkReply* reply = net.get(QNetworkRequest(QUrl(base + u"/torvane/"_s + script)));
        reply->setReadBufferSize(1 << 20); // nothing of the answer is kept
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply] {
            char chunk[1 << 16];
            while (reply->read(chunk, sizeof chunk) > 0) {
            }
        });
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, &pending, script] {
            if (reply->error() != QNetworkReply::NoError)
                qFatal("%s: %s", qPrintable(script), qPrintable(reply->errorString()));
            --pending;
            reply->deleteLater();
        });
    }
    if (!QTest::qWaitFor([&] { return pending == 0; }, 300000))
        qFatal("the server did not build its lists");
}

// The dashboard's computations and both charts', every load answered at once.
double computeOnce(const QHash<QString, shop::ReadResult>& answers)
{
    QElapsedTimer timer;
    timer.start();
    shop::DashboardState state(
        [&answers](const QString& script, QObject*, shop::LocalServer::ReadCallback done) {
            done(answers[script]);
        },
        nullptr);
    state.start();
    const QDate today = shop::Clock::today();
    const auto year = shop::dash::yearBars(answers[u"year.php"_s].rows, today);
    const auto month = shop::dash::monthBars(answers[u"mois.php"_s].rows, today);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (state.pending() != 0 || year.value.size() != 12 || month.value.size() != 31)
        qFatal("the computations did not complete");
    return ms;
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
                                         u"500000"_s);
    const QCommandLineOption yearOption(u"year"_s, u"Sale lines this year."_s, u"n"_s, u"150000"_s);
    const QCommandLineOption monthOption(u"month"_s, u"Sale lines this month."_s, u"n"_s,
                                         u"15000"_s);
    const QCommandLineOption runsOption(u"runs"_s, u"Openings to time."_s, u"n"_s, u"5"_s);
    parser.addOptions({dbOption, productsOption, linesOption, yearOption, monthOption, runsOption});
    parser.process(app);
    const int products = parser.value(productsOption).toInt();

    QTemporaryDir dir;
    const QString path =
        parser.isSet(dbOption) ? parser.value(dbOption) : dir.filePath(u"dashboard.sqlite"_s);
    if (!QFile::exists(path)) {
        auto db = shop::server::Database::open(path);
        shop::bench::fillShop(*db, products, 1, parser.value(linesOption).toInt());
        shop::bench::datePeriods(*db, shop::Clock::today(), parser.value(yearOption).toInt(),
                                 parser.value(monthOption).toInt(), products / 10, products / 100);
    }

    QProcess server;
    const QString base =
        shop::bench::serveShopToProgram(server, QStringLiteral(SHOP_SERVER_EXE), path);
    {
        QElapsedTimer timer;
        timer.start();
        buildServerLists(base);
        std::printf("the server built its lists in %.0f ms\n", double(timer.nsecsElapsed()) / 1e6);
    }
    shop::PreferenceStore::useFile(dir.filePath(u"preferences.json"_s));
    shop::PreferenceStore::instance().setText(u"langage"_s, u"Francer"_s);

    QList<double> openings;
    const int runs = std::max(1, parser.value(runsOption).toInt());
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        int charts = 0;
        shop::state screen;
        for (auto* chart : screen.findChildren<shop::SalesChart*>())
            QObject::connect(chart, &shop::SalesChart::computed, &screen, [&charts] { ++charts; });
        screen.resize(1280, 800);
        screen.show();
        if (!QTest::qWaitFor([&] { return screen.figures().pending() == 0 && charts == 2; },
                             300000))
            qFatal("the dashboard did not complete");
        openings.append(double(timer.nsecsElapsed()) / 1e6);
        if (run == 0) {
            shop::bench::figure("dashboard, first opening to final figures", openings.last(), "ms");
            shop::bench::figure("dashboard, RSS with its lists held", shop::bench::residentMb(),
                                "MB");
            const shop::DashboardFigures& f = screen.figures().figures();
            std::printf("first opening: final figures and bars after %.0f ms (year turnover %.0f, "
                        "month turnover %.0f, %lld products, best seller of the year %s)\n",
                        openings.last(), f.venteanne, f.ventemois, qlonglong(f.nbproduit),
                        qPrintable(f.plusanne.name));
            // Every figure, exactly, to compare one build's with another's.
            std::printf("figures:");
            for (const double v :
                 {f.beneanne, f.venteanne, f.benemois, f.ventemois, f.benestockanne,
                  f.grosstockanne, f.benestockmois, f.grosstockmois, f.totalstock, f.grosstock,
                  f.grosstock2, f.totalvente, f.grosvente, f.grosvente2})
                std::printf(" %a", v);
            std::printf(" %lld %lld %lld", qlonglong(f.cridiclient), qlonglong(f.nbproduit),
                        qlonglong(f.users));
            for (const shop::dash::Seller& s : {f.plusmois, f.moinsmois, f.plusanne})
                std::printf(" [%s %lld]", qPrintable(s.name), qlonglong(s.units));
            std::printf("\n");
        }
    }
    std::printf("%d openings: median %.0f ms to final figures and bars (min %.0f, max %.0f)\n",
                runs, median(openings), *std::min_element(openings.begin(), openings.end()),
                *std::max_element(openings.begin(), openings.end()));

    const double peakMb = shop::bench::peakResidentMb();
    const QHash<QString, shop::ReadResult> answers = readAll();
    QList<double> walking;
    for (int run = 0; run < 5; ++run)
        walking.append(computeOnce(readAfresh()));
    QList<double> computing;
    for (int run = 0; run < 5; ++run)
        computing.append(computeOnce(answers));
    std::printf("computations alone over %lld catalogue rows, %lld sale lines (%lld this year, "
                "%lld this month): over fresh answers first %.1f ms, median %.1f ms (min %.1f); "
                "over the kept answers first %.1f ms, median %.1f ms\n",
                qlonglong(answers[u"vessale.php"_s].rows.size()),
                qlonglong(answers[u"venteh.php"_s].rows.size()),
                qlonglong(answers[u"year.php"_s].rows.size()),
                qlonglong(answers[u"mois.php"_s].rows.size()), walking.first(), median(walking),
                *std::min_element(walking.begin(), walking.end()), computing.first(),
                median(computing));

    shop::bench::figure("dashboard computations", median(walking), "ms");
    // The first run meets every answer and the pool cold, as a screen opened once does.
    shop::bench::figure("dashboard computations, first run", walking.first(), "ms");
    shop::bench::figure("dashboard, peak memory", peakMb, "MB");
    server.terminate();
    server.waitForFinished(5000);
    return 0;
}
