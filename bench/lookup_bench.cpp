// How long the purchase entry's barcode lookup takes per keystroke in a large shop.
//
// Builds in memory the three lists the lookup reads, shaped like the server's rows: a
// catalogue of --products active lots, --lots lots in all, and --lines sale lines spread over
// the products. Then types --codes barcodes one character at a time (the barcode field looks
// up its whole text at every keystroke) and prints:
//   - the time to index each list, once per load;
//   - the median and worst time per keystroke with the index;
//   - the median per keystroke of the plain walk over every row (the rule as written), on a
//     few codes, and whether both gave the same result at every keystroke.
//
// Run (after ./dev build):
//   build/bench/lookup_bench                                  # 20,000 / 20,000 / 500,000
//   build/bench/lookup_bench --lines 50000 --codes 10         # smaller, for CI
#include "benchfigures.h"
#include "records/numbers.h"
#include "stock/purchaserules.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>

using namespace shop;
using namespace shop::purchase;
using namespace Qt::StringLiterals;

namespace {

using shop::bench::median;

QString barcodeOf(int product)
{
    return u"613%1"_s.arg(product, 10, 10, QChar(u'0'));
}

// The keys of a server row, shared by every row as the decoder's rows share nothing but the
// shape; values come from small pools where a shop repeats them.
ServerRow lotRow(int idd, int product, int prixg, bool active)
{
    ServerRow row;
    row.reserve(19);
    const auto add = [&row](const char* key, const QString& text) {
        row.append(QString::fromLatin1(key), text, true);
    };
    add("idd", QString::number(idd));
    add("id", QString::number(idd));
    add("codebar", barcodeOf(product));
    add("nomproduit", u"Produit é %1"_s.arg(product));
    add("prixg", QString::number(prixg));
    add("prixt", QString::number(prixg + 50));
    add("prixt2", QString::number(prixg + 40));
    add("priixbini", u"50"_s);
    add("prixg2", QString::number(prixg) + u".0"_s);
    add("prixbini2", u"50.0"_s);
    add("qtac", u"20"_s);
    add("stock", u"20"_s);
    add("exp", QString());
    add("time", u"2025-03-04"_s);
    add("mois", u"2025-03"_s);
    add("anne", u"2025"_s);
    add("nomfornuseur", u"Fournisseur %1"_s.arg(product % 50));
    add("numfornuseur", u"0661%1"_s.arg(product % 50, 6, 10, QChar(u'0')));
    add("etat", active ? u"treu"_s : u"false"_s);
    return row;
}

ServerRow saleRow(int idd, int product, QRandomGenerator& random)
{
    ServerRow row;
    row.reserve(23);
    const auto add = [&row](const char* key, const QString& text) {
        row.append(QString::fromLatin1(key), text, true);
    };
    add("idd", QString::number(idd));
    add("id", QString::number(product));
    add("codebar", barcodeOf(product));
    add("nomproduit", u"Produit é %1"_s.arg(product));
    add("qt", QString::number(1 + random.bounded(3)));
    add("prixt", u"150"_s);
    add("prixg", u"100"_s);
    add("prixg2", u"100.0"_s);
    add("prixbene", u"50"_s);
    add("prixbene2", u"50.0"_s);
    add("retour", random.bounded(50) == 0 ? u"150"_s : u"0"_s);
    add("cridi", u"0"_s);
    add("verssement", u"0"_s);
    add("timeid", u"12"_s);
    add("date", u"2025-03-04"_s);
    add("mois", u"2025-03"_s);
    add("yearr", u"2025"_s);
    add("user", u"Amine"_s);
    add("numbon", u"611226"_s);
    add("unm", u"1"_s);
    add("etat", random.bounded(4) == 0 ? u"false"_s : u"treu"_s);
    add("taille", QString());
    add("telephone", u"0550123456"_s);
    return row;
}

// The rule as written: every row of every list walked at each keystroke.
Lookup linearLookup(const QList<ServerRow>& catalogue, const QList<ServerRow>& sales,
                    const QList<ServerRow>& lots, const QString& codebar)
{
    Lookup found;
    for (const ServerRow& row : catalogue) {
        if (row.value(u"codebar") != codebar)
            continue;
        found.catalogueStock = parseWhole(row.value(u"stock")).valueOr(0);
        found.nomproduit = row.value(u"nomproduit");
        found.prixg = row.value(u"prixg");
        found.prixt = row.value(u"prixt");
        found.found = true;
    }
    for (const ServerRow& line : sales) {
        if (line.value(u"codebar") != codebar || line.value(u"etat") != u"treu")
            continue;
        if (isReturn(line).valueOr(false))
            continue;
        found.unitsSold += parseWhole(line.value(u"qt")).valueOr(0);
    }
    for (const ServerRow& lot : lots) {
        if (lot.value(u"codebar") != codebar)
            continue;
        found.lesMemeProduit.append(lot.value(u"prixg"));
        found.prixgSum += parseWhole(lot.value(u"prixg")).valueOr(0);
    }
    return found;
}

bool same(const Lookup& a, const Lookup& b)
{
    return a.found == b.found && a.nomproduit == b.nomproduit && a.prixg == b.prixg &&
           a.prixt == b.prixt && a.catalogueStock == b.catalogueStock &&
           a.unitsSold == b.unitsSold && a.lesMemeProduit == b.lesMemeProduit &&
           a.prixgSum == b.prixgSum;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption productsOption(u"products"_s, u"catalogue rows"_s, u"n"_s, u"20000"_s);
    const QCommandLineOption lotsOption(u"lots"_s, u"lots in all"_s, u"n"_s, u"20000"_s);
    const QCommandLineOption linesOption(u"lines"_s, u"sale lines"_s, u"n"_s, u"500000"_s);
    const QCommandLineOption codesOption(u"codes"_s, u"barcodes typed"_s, u"n"_s, u"30"_s);
    parser.addOptions({productsOption, lotsOption, linesOption, codesOption});
    parser.process(app);
    const int products = std::max(1, parser.value(productsOption).toInt());
    const int lotCount = std::max(products, parser.value(lotsOption).toInt());
    const int lineCount = std::max(0, parser.value(linesOption).toInt());
    const int codes = std::max(1, parser.value(codesOption).toInt());

    QRandomGenerator random(17);
    QList<ServerRow> catalogue, lots, sales;
    // Extra lots go to the first products as earlier, inactive lots.
    int idd = 0;
    for (int extra = 0; extra < lotCount - products; ++extra)
        lots.append(lotRow(++idd, 1 + extra % products, 90 + extra % 20, false));
    for (int p = 1; p <= products; ++p) {
        lots.append(lotRow(++idd, p, 100, true));
        catalogue.append(lots.last());
    }
    sales.reserve(lineCount);
    for (int i = 0; i < lineCount; ++i)
        sales.append(saleRow(i + 1, 1 + int(random.bounded(products)), random));
    std::printf("lists: %d catalogue rows, %lld lots, %lld sale lines\n", products,
                qlonglong(lots.size()), qlonglong(sales.size()));

    QElapsedTimer timer;
    timer.start();
    const BarcodeIndex catalogueIndex(catalogue);
    const double catalogueMs = timer.nsecsElapsed() / 1e6;
    timer.restart();
    const BarcodeIndex lotIndex(lots);
    const double lotsMs = timer.nsecsElapsed() / 1e6;
    timer.restart();
    const BarcodeIndex salesIndex(sales);
    const double salesMs = timer.nsecsElapsed() / 1e6;
    std::printf("index per load: catalogue %.1f ms, lots %.1f ms, sale lines %.1f ms\n",
                catalogueMs, lotsMs, salesMs);

    QList<double> indexed, linear;
    qsizetype keystrokes = 0, differing = 0;
    const int linearCodes = std::min(codes, 3);
    for (int c = 0; c < codes; ++c) {
        const QString code = barcodeOf(1 + int(random.bounded(products)));
        for (qsizetype k = 1; k <= code.size(); ++k) {
            const QString typed = code.left(k);
            timer.restart();
            const Lookup found = lookup(catalogueIndex, salesIndex, lotIndex, typed);
            indexed.append(timer.nsecsElapsed() / 1e6);
            ++keystrokes;
            if (c < linearCodes) {
                timer.restart();
                const Lookup walked = linearLookup(catalogue, sales, lots, typed);
                linear.append(timer.nsecsElapsed() / 1e6);
                differing += !same(found, walked);
            }
        }
    }
    std::printf("per keystroke with the index: median %.4f ms, worst %.4f ms (%lld keystrokes)\n",
                median(indexed), *std::max_element(indexed.begin(), indexed.end()),
                qlonglong(keystrokes));
    std::printf("per keystroke walking every row: median %.1f ms (%lld keystrokes)\n",
                median(linear), qlonglong(linear.size()));
    std::printf("results differing from the walk: %lld\n", qlonglong(differing));
    return differing == 0 ? 0 : 1;
}
