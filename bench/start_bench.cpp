// How fast the program starts and how much memory it holds, on a large shop.
//
// Fills a SQLite database with 20,000 products (one active lot each), 100,000 sale lines and an
// administrator, starts shop-server on it, then runs the real program (build/src/app/shop) with
// a probe preloaded (start_probe.cpp) that logs in as a user would. For each run it reports
//   - start to login window: from starting the program's process to the login's first paint;
//   - resident memory (RSS) when the login window paints, when the home screen paints, and
//     once the counter (the home screen's first page) has its sale lines and its memory has
//     held still for a second; and the peak.
// No banner page is set. Figures are the medians over the runs. The display is whatever the
// environment gives (./dev bench runs it under xvfb-run, so that the X platform's costs count).
//
// Run (after ./dev build):
//   xvfb-run -a build/bench/start_bench                    # temporary database, 3 runs
//   build/bench/start_bench --products 2000 --lines 10000 --runs 5 --db /tmp/start.sqlite
// With --db naming an existing filled file the fill is skipped. Use the default RelWithDebInfo
// build.
#include "benchfigures.h"
#include "database.h"
#include "shopfill.h"
#include "users.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <stdexcept>
#include <string>

using namespace Qt::StringLiterals;

namespace {

using shop::bench::median;

constexpr auto kPhone = "0550000000";
constexpr auto kPassword = "bench-password";

double monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Stage {
    double at = 0;
    double rssMiB = 0;
    double peakMiB = 0;
};

// One start of the program, from a fresh preference folder; the probe's notes by stage. Throws
// when the program does not get to the counter.
std::map<QString, Stage> runProgram(const QString& serverUrl, const QString& work, int run)
{
    const QString home = work + u"/run"_s + QString::number(run);
    QDir().mkpath(home + u"/data/shop"_s);
    QDir().mkpath(home + u"/config"_s);
    QFile prefs(home + u"/data/shop/preferences.json"_s);
    if (!prefs.open(QIODevice::WriteOnly) ||
        prefs.write(R"({"shop.vir": "yes", "shop.boutique": "Bench"})") < 0)
        throw std::runtime_error("cannot write the preferences");
    prefs.close();
    const QString notes = home + u"/probe.txt"_s;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_DATA_HOME"_s, home + u"/data"_s);
    env.insert(u"XDG_CONFIG_HOME"_s, home + u"/config"_s);
    env.insert(u"SHOP_SETTINGS_FILE"_s, home + u"/config/settings.ini"_s);
    env.insert(u"SHOP_SERVER_URL"_s, serverUrl);
    env.remove(u"SHOP_BANNER_URL"_s);
    env.insert(u"LD_PRELOAD"_s, QStringLiteral(SHOP_START_PROBE));
    env.insert(u"SHOP_START_PROBE_OUT"_s, notes);
    env.insert(u"SHOP_START_PROBE_PHONE"_s, QString::fromLatin1(kPhone));
    env.insert(u"SHOP_START_PROBE_PASSWORD"_s, QString::fromLatin1(kPassword));

    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    const double started = monotonicMs();
    program.start(QStringLiteral(SHOP_PROGRAM_EXE), {});
    if (!program.waitForFinished(180000) || program.exitCode() != 0) {
        program.kill();
        program.waitForFinished();
        throw std::runtime_error("the program did not get to the counter:\n" +
                                 program.readAll().toStdString());
    }

    std::map<QString, Stage> stages;
    QFile file(notes);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the probe wrote nothing");
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() == 4)
            stages[QString::fromLatin1(f[0])] = {f[1].toDouble() - started, f[2].toDouble() / 1024,
                                                 f[3].toDouble() / 1024};
    }
    for (const char* needed : {"login", "home", "counter"}) {
        if (!stages.count(QString::fromLatin1(needed)))
            throw std::runtime_error(std::string("the probe did not see the stage ") + needed);
    }
    return stages;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption dbOption(u"db"_s, u"SQLite file to use (kept)."_s, u"path"_s);
    const QCommandLineOption productsOption(u"products"_s, u"Products to create."_s, u"n"_s,
                                            u"20000"_s);
    const QCommandLineOption linesOption(u"lines"_s, u"Sale lines to create."_s, u"n"_s,
                                         u"100000"_s);
    const QCommandLineOption runsOption(u"runs"_s, u"Program starts to time."_s, u"n"_s, u"3"_s);
    parser.addOptions({dbOption, productsOption, linesOption, runsOption});
    parser.process(app);
    const int products = parser.value(productsOption).toInt();
    const int lines = parser.value(linesOption).toInt();

    QTemporaryDir dir;
    const QString path =
        parser.isSet(dbOption) ? parser.value(dbOption) : dir.filePath(u"start.sqlite"_s);
    if (!QFile::exists(path)) {
        auto db = shop::server::Database::open(path);
        shop::bench::fillShop(*db, products, 1, lines);
        shop::server::addUser(*db, {u"Bench"_s, u"Admin"_s, QString(), QString::fromLatin1(kPhone),
                                    QString::fromLatin1(kPassword), u"plm"_s});
    }

    QProcess server;
    const QString url =
        shop::bench::requireShopServer(server, QStringLiteral(SHOP_SERVER_EXE), path);

    QList<double> toLogin, atLogin, atHome, atCounter, peak;
    const int runs = std::max(1, parser.value(runsOption).toInt());
    try {
        for (int run = 0; run < runs; ++run) {
            const auto stages = runProgram(url, dir.path(), run);
            toLogin.append(stages.at(u"login"_s).at);
            atLogin.append(stages.at(u"login"_s).rssMiB);
            atHome.append(stages.at(u"home"_s).rssMiB);
            atCounter.append(stages.at(u"counter"_s).rssMiB);
            peak.append(stages.at(u"counter"_s).peakMiB);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        server.terminate();
        server.waitForFinished(5000);
        return 1;
    }
    std::printf("program start to login window: median %.0f ms (min %.0f, max %.0f) over %d runs\n",
                median(toLogin), *std::min_element(toLogin.begin(), toLogin.end()),
                *std::max_element(toLogin.begin(), toLogin.end()), runs);
    std::printf("program RSS: login window %.0f MiB, home screen %.0f MiB, counter with %d "
                "products and %d sale lines %.0f MiB, peak %.0f MiB (medians)\n",
                median(atLogin), median(atHome), products, lines, median(atCounter), median(peak));
    server.terminate();
    server.waitForFinished(5000);
    return 0;
}
