// How long the stock screen's searches take in a large shop.
//
// Builds in memory the lists the screen reads, shaped like the server's rows: --lots lots
// (spread over --products barcodes, stocked over four years) and --lines sale lines. Prints
// the medians of:
//   - a barcode search per keystroke (--codes barcodes typed one character at a time), with
//     the index built once per load, and the plain walk over every row on a few codes;
//   - a year filter over every lot;
//   - a lot tap (the lot's figures over its barcode's sale lines);
//   - the first paint of the whole stock in the list table;
// and whether the indexed search gave the walk's result at every keystroke.
//
// Run (after ./dev build):
//   QT_QPA_PLATFORM=offscreen build/bench/stock_bench             # 20,000 lots, 500,000 lines
//   QT_QPA_PLATFORM=offscreen build/bench/stock_bench --lines 50000 --codes 5   # for CI
#include "benchfigures.h"
#include "records/numbers.h"
#include "stock/stockrules.h"
#include "widgets/listtable.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>

using namespace shop;
using namespace shop::stockrules;
using namespace Qt::StringLiterals;

namespace {

using shop::bench::median;

// Pads to twelve characters after a fixed prefix, so 7 gives "200000000007". Every code shares its
// first digits, so early keystrokes match many rows.
QString codeOf(int product)
{
    return u"200%1"_s.arg(product, 9, 10, QChar(u'0'));
}

// Builds a ServerRow from key/text pairs in the given order, reserving room for all fields first.
ServerRow row(std::initializer_list<std::pair<const char*, QString>> fields)
{
    ServerRow r;
    r.reserve(qsizetype(fields.size()));
    for (const auto& [key, text] : fields)
        r.append(QString::fromLatin1(key), text, true);
    return r;
}

// The walk as the rule reads: every lot and every sale line at each keystroke.
Search walk(const QList<ServerRow>& lots, const QList<ServerRow>& lines, const QString& codebar)
{
    Search found;
    for (const ServerRow& line : lines) {
        // Only exact equality counts, so a partial code finds rows only when it equals a full
        // barcode; the comparison in main checks that barcodeSearch agrees on every prefix.
        if (line.value(u"codebar") == codebar)
            found.lines.append(line);
    }
    for (const ServerRow& lot : lots) {
        if (lot.value(u"codebar") != codebar)
            continue;
        found.lots.append(lot);
        // A `qtac` that does not parse as a whole number adds 0.
        found.quantitySum += parseWhole(lot.value(u"qtac")).valueOr(0);
    }
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption productsOption(u"products"_s, u"barcodes"_s, u"n"_s, u"5000"_s);
    const QCommandLineOption lotsOption(u"lots"_s, u"lots in all"_s, u"n"_s, u"20000"_s);
    const QCommandLineOption linesOption(u"lines"_s, u"sale lines"_s, u"n"_s, u"500000"_s);
    const QCommandLineOption codesOption(u"codes"_s, u"barcodes typed"_s, u"n"_s, u"20"_s);
    parser.addOptions({productsOption, lotsOption, linesOption, codesOption});
    parser.process(app);
    // Products, lots and codes are kept at 1 or more because products and lotCount are used as
    // divisors and bounds below; lines may be 0.
    const int products = std::max(1, parser.value(productsOption).toInt());
    const int lotCount = std::max(1, parser.value(lotsOption).toInt());
    const int lineCount = std::max(0, parser.value(linesOption).toInt());
    const int codes = std::max(1, parser.value(codesOption).toInt());

    // A fixed seed gives every run the same sale lines and the same typed codes, so figures can be
    // compared.
    QRandomGenerator random(23);
    QList<ServerRow> lots, lines;
    lots.reserve(lotCount);
    for (int i = 0; i < lotCount; ++i) {
        const int product = 1 + i % products;
        // Stock dates cycle over 1460 days (four years) from 2022-01-01.
        const QDate day = QDate(2022, 1, 1).addDays(i % 1460);
        // The last `products` lots are active: with 20000 lots and 5000 products, i =
        // 15000..19999.
        lots.append(row({{"idd", QString::number(i + 1)},
                         {"id", QString::number(i + 1)},
                         {"codebar", codeOf(product)},
                         {"nomproduit", u"Produit é %1"_s.arg(product)},
                         {"prixg", QString::number(90 + i % 20)},
                         {"prixt", u"150"_s},
                         {"prixg2", u"100.0"_s},
                         {"priixbini", u"50"_s},
                         {"prixbini2", u"50.0"_s},
                         {"nomfornuseur", u"Fournisseur %1"_s.arg(product % 50)},
                         {"time", day.toString(u"yyyy-MM-dd"_s)},
                         {"mois", day.toString(u"yyyy-MM"_s)},
                         {"anne", day.toString(u"yyyy"_s)},
                         {"exp", QString()},
                         {"qtac", u"20"_s},
                         {"stock", u"20"_s},
                         {"etat", i + products >= lotCount ? u"treu"_s : u"false"_s}}));
    }
    lines.reserve(lineCount);
    for (int i = 0; i < lineCount; ++i) {
        // Each line picks a random lot index. Its `id` (lot + 1) and its barcode (1 + lot %
        // products) then match that lot's own fields.
        const int lot = int(random.bounded(lotCount));
        lines.append(row({{"idd", QString::number(i + 1)},
                          {"id", QString::number(lot + 1)},
                          {"codebar", codeOf(1 + lot % products)},
                          {"qt", QString::number(1 + random.bounded(3))},
                          {"prixt", u"150"_s},
                          {"prixbene", u"50"_s},
                          {"prixbene2", u"50.0"_s},
                          {"retour", random.bounded(50) == 0 ? u"1"_s : u"0"_s}}));
    }
    std::printf("lists: %lld lots over %d barcodes, %lld sale lines\n", qlonglong(lots.size()),
                products, qlonglong(lines.size()));

    QElapsedTimer timer;
    timer.start();
    // Both indexes are built once and timed together, as one load would.
    const purchase::BarcodeIndex lotIndex(lots);
    const purchase::BarcodeIndex lineIndex(lines);
    std::printf("index per load: %.1f ms\n", timer.nsecsElapsed() / 1e6);

    QList<double> perKey, walked, taps;
    qsizetype differing = 0;
    for (int c = 0; c < codes; ++c) {
        const QString code = codeOf(1 + int(random.bounded(products)));
        // Times every prefix from one character to the full code, so each code gives twelve
        // keystrokes.
        for (qsizetype k = 1; k <= code.size(); ++k) {
            const QString typed = code.left(k);
            timer.restart();
            const Search found = barcodeSearch(lotIndex, lineIndex, typed);
            perKey.append(timer.nsecsElapsed() / 1e6);
            // The full walk scans every row, so it is timed and compared only for the first two
            // codes.
            if (c < 2) {
                timer.restart();
                const Search plain = walk(lots, lines, typed);
                walked.append(timer.nsecsElapsed() / 1e6);
                // Adds 1 when the lots, the lines or the quantity sum differ from the walk's.
                differing += found.lots != plain.lots || found.lines != plain.lines ||
                             found.quantitySum != plain.quantitySum;
            }
            // Taps are timed only at the full code, once for each lot it found; a lot whose
            // figures come back empty counts as a difference.
            if (k == code.size()) {
                for (const ServerRow& lot : found.lots) {
                    timer.restart();
                    const auto figures = lotFigures(found.lines, lot);
                    taps.append(timer.nsecsElapsed() / 1e6);
                    differing += !figures;
                }
            }
        }
    }
    std::printf("barcode search per keystroke: median %.4f ms, worst %.4f ms (%lld keystrokes)\n",
                median(perKey), *std::max_element(perKey.begin(), perKey.end()),
                qlonglong(perKey.size()));
    std::printf("barcode search walking every row: median %.1f ms\n", median(walked));
    std::printf("lot tap: median %.4f ms (%lld taps)\n", median(taps), qlonglong(taps.size()));

    QList<double> years;
    // One year filter for each of 2022 to 2025, with a mid-year date; any error message counts as
    // a difference.
    for (int y = 2022; y < 2026; ++y) {
        timer.restart();
        const DateFilter f = dateFilter(lots, QDate(y, 6, 1), DateMode::Year);
        years.append(timer.nsecsElapsed() / 1e6);
        differing += !f.error.isEmpty();
    }
    std::printf("year filter: median %.2f ms\n", median(years));

    ListModel model(
        {{u"N"_s,
          [](const ServerRow& r, int p) -> QString {
              // The first column shows the row position plus one, followed by the row's `etat`.
              return QString::number(p + 1) + r.value(u"etat");
          }},
         {u"Produit"_s, [](const ServerRow& r, int) -> QString { return r.value(u"nomproduit"); },
          2},
         {u"Prix"_s, [](const ServerRow& r, int) -> QString { return r.value(u"prixt"); }},
         {u"Stock"_s, [](const ServerRow& r, int) -> QString { return r.value(u"qtac"); }}},
        false);
    ListTable table(&model);
    table.resize(1200, 500);
    table.show();
    // Lets the show's pending events run first, so the timing below covers only loading the rows
    // and painting them.
    QCoreApplication::processEvents();
    timer.restart();
    model.setRows(lots);
    // repaint() paints at once instead of queuing, so the timer includes the paint.
    table.viewport()->repaint();
    std::printf("first paint of the whole stock (%lld rows): %.2f ms\n",
                qlonglong(model.rowCount()), timer.nsecsElapsed() / 1e6);
    std::printf("results differing from the walk: %lld\n", qlonglong(differing));
    // Exits with 1 when any search, tap or year filter disagreed or failed.
    return differing == 0 ? 0 : 1;
}
