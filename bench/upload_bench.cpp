// The settings page's sales upload: N sale lines (default 500,000; --lines N) to the stand-in
// cloud of shop-server through the queue of eight additions in flight. Prints documents per
// second, the memory the rows take, and how far the process grew beyond them while uploading
// (flat: the documents are made one at a time as their turn comes).
//   build/bench/upload_bench [--lines N]
#include "admin/uploads.h"
#include "benchfigures.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace shop;

namespace {

// Resident memory of this process in MiB, from /proc.
double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("lines"), QStringLiteral("sale lines"), QStringLiteral("n"),
                      QStringLiteral("500000")});
    parser.process(app);
    const int lines = parser.value(QStringLiteral("lines")).toInt();

    QTemporaryDir dir;
    QProcess server;
    const QString url = bench::requireShopServer(server, QStringLiteral(SHOP_SERVER_EXE),
                                                 dir.filePath(QStringLiteral("shop.sqlite")));
    qputenv("SHOP_CLOUD_ENDPOINT", url.toUtf8());
    qputenv("SHOP_CLOUD_PROJECT", "bench");

    const double before = residentMiB();
    QList<ServerRow> rows;
    rows.reserve(lines);
    for (int i = 0; i < lines; ++i) {
        rows.append(
            ServerRow{{QStringLiteral("id"), QString::number(i)},
                      {QStringLiteral("nomproduit"), QStringLiteral("Produit %1").arg(i % 20000)},
                      {QStringLiteral("prixg"), QStringLiteral("80")},
                      {QStringLiteral("prixt"), QStringLiteral("100")},
                      {QStringLiteral("prixbene"), QStringLiteral("20")},
                      {QStringLiteral("codebar"), QString::number(613000000 + i % 20000)},
                      {QStringLiteral("date"), QStringLiteral("2026-12-14")},
                      {QStringLiteral("yearr"), QStringLiteral("2026")},
                      {QStringLiteral("mois"), QStringLiteral("2026-12")},
                      {QStringLiteral("unm"), QString::number(i)}});
    }
    const double withRows = residentMiB();

    double peak = withRows;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { peak = qMax(peak, residentMiB()); });
    sampler.start(50);

    uploads::Uploader run(QStringLiteral("vente"), rows, [](const ServerRow& line) {
        return uploads::saleDocument(line, QStringLiteral("0661"));
    });
    uploads::Counts counts;
    QElapsedTimer clock;
    QObject::connect(&run, &uploads::Uploader::finished, [&](const uploads::Counts& c) {
        counts = c;
        app.quit();
    });
    clock.start();
    run.start();
    app.exec();
    const double seconds = clock.elapsed() / 1000.0;
    peak = qMax(peak, residentMiB());

    std::printf(
        "upload: %d sale lines to the cloud in %.1f s: %.0f documents/s (added %d, failed %d, "
        "skipped %d, at most %d in flight)\n",
        lines, seconds, lines / qMax(seconds, 0.001), counts.added, counts.failed, counts.skipped,
        run.peakInFlight());
    std::printf("upload: memory %.0f MiB before, %.0f MiB with the rows, peak %.0f MiB while "
                "uploading (+%.1f MiB beyond the rows)\n",
                before, withRows, peak, peak - withRows);
    server.terminate();
    server.waitForFinished();
    return counts.failed == 0 ? 0 : 1;
}
