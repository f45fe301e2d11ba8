// Time to build the roll ticket PDF of a 30-line cart, logo and barcodes included, as the
// print dialog asks for it. Prints the median of the runs in milliseconds.

#include "documents/saleticket.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    // Keeps a platform already set in the environment and falls back to offscreen otherwise, so
    // the bench runs without a display; it must be set before QApplication is built, because that
    // is when the platform is read.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // The first argument is the run count, at least one: "0" or text gives 0 from atoi and becomes
    // 1, and no argument gives 50.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 50;

    QTemporaryDir dir;
    // A real image file on disk, so each build loads and scales a logo as it would for a shop that
    // has one.
    QImage logo(400, 200, QImage::Format_RGB32);
    logo.fill(QColor(30, 90, 160));
    const QString logoPath = dir.filePath(QStringLiteral("logo.png"));
    logo.save(logoPath);

    shop::TicketData data;
    data.shopName = QStringLiteral("Boutique Nour");
    data.phone = QStringLiteral("0550123456");
    data.seller = QStringLiteral("Samir");
    data.logoPath = logoPath;
    data.qrContent = QStringLiteral("BEGIN:VCARD\nVERSION:3.0\nN:Nour\nTEL;TYPE=CELL:+213 "
                                    "0550123456\nURL:https://example.org/nour\nEND:VCARD");
    // Thirty lines of 250 at quantity 3 make 30 × 750 = 22500, the total below, which the
    // versement of 22000 plus the credit of 500 also make up.
    for (int i = 0; i < 30; ++i)
        data.lines.append({QStringLiteral("article numero %1").arg(i), QStringLiteral("250"),
                           QStringLiteral("3"), QStringLiteral("XL")});
    data.total = 22500;
    data.credit = 500;
    data.versement = 22000;
    data.clientName = QStringLiteral("Karim");
    data.bonNumber = QStringLiteral("305613000000");
    data.date = QDateTime(QDate(2026, 1, 3), QTime(9, 5));

    // One build first: fonts registered, caches warm.
    if (!shop::ticketPdf(shop::TicketLayout::Roll, data)) {
        std::fprintf(stderr, "ticket could not be built\n");
        return 1;
    }
    // Each run's time in milliseconds; only the last run's PDF size is kept and printed.
    std::vector<double> times;
    qsizetype size = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        const auto pdf = shop::ticketPdf(shop::TicketLayout::Roll, data);
        // Nanoseconds to milliseconds, e.g. 12,345,678 ns gives 12.35 ms.
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        size = pdf.valueOr({}).size();
    }
    // Sorting gives min and max at the ends and the median at index size/2; with 50 runs that is
    // index 25, the upper of the two middle values.
    std::sort(times.begin(), times.end());
    std::printf("ticket_bench: 30-line roll ticket, %d runs: median %.2f ms (min %.2f, max %.2f), "
                "%lld bytes\n",
                runs, times[times.size() / 2], times.front(), times.back(), (long long)size);
    return 0;
}
