// How long one run of the alert rules takes in a large shop.
//
// Builds a catalogue of --products rows and --lines sale lines spread over them as the
// server's JSON answers, decodes them as the screens do, and prints the medians over --runs runs
// of:
//   - the home screen's run: the sold counts, the expiry rule ahead, the low-stock rule;
//   - the second counter's run: the sold counts, the expiry rule back, the last-piece rule;
// and whether the counts agree with a pass over every sale line for a sample of products.
//
// Run (after ./dev build):
//   build/bench/alerts_bench                           # 20,000 products, 200,000 lines
//   build/bench/alerts_bench --products 2000 --lines 20000   # for CI
#include "benchfigures.h"
#include "records/alertrules.h"
#include "records/rowdecoder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace shop;
using namespace Qt::StringLiterals;

namespace {

QString codeOf(int product)
{
    return u"200%1"_s.arg(product, 9, 10, QChar(u'0'));
}

QJsonObject row(std::initializer_list<std::pair<const char*, QString>> fields)
{
    QJsonObject r;
    for (const auto& [key, text] : fields)
        r.insert(QLatin1StringView(key), text);
    return r;
}

// The rows as the screens hold them: decoded from an answer, keys shared between rows.
QList<ServerRow> decoded(const QJsonArray& rows)
{
    Result<QList<ServerRow>> out =
        decodeRows(QJsonDocument(rows).toJson(QJsonDocument::Compact), "utf-8");
    if (!out)
        qFatal("%s", qPrintable(out.error()));
    return std::move(out).value();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption productsOption(u"products"_s, u"catalogue rows"_s, u"n"_s, u"20000"_s);
    const QCommandLineOption linesOption(u"lines"_s, u"sale lines"_s, u"n"_s, u"200000"_s);
    const QCommandLineOption runsOption(u"runs"_s, u"runs measured"_s, u"n"_s, u"11"_s);
    parser.addOptions({productsOption, linesOption, runsOption});
    parser.process(app);
    const int products = std::max(1, parser.value(productsOption).toInt());
    const int lineCount = std::max(0, parser.value(linesOption).toInt());
    const int runs = std::max(1, parser.value(runsOption).toInt());

    const QDate today(2026, 11, 5);
    QRandomGenerator random(29);
    QJsonArray catalogueJson, linesJson;
    for (int p = 1; p <= products; ++p) {
        const QDate exp = today.addDays(int(random.bounded(-400, 800)));
        catalogueJson.append(row({{"idd", QString::number(p)},
                                  {"id", QString::number(p)},
                                  {"codebar", codeOf(p)},
                                  {"nomproduit", u"Produit é %1"_s.arg(p)},
                                  {"prixg", u"100"_s},
                                  {"prixt", u"150"_s},
                                  {"priixbini", u"50"_s},
                                  {"nomfornuseur", u"Fournisseur %1"_s.arg(p % 50)},
                                  {"time", u"2025-03-04"_s},
                                  {"exp", p % 3 ? exp.toString(u"yyyy-MM-dd"_s) : QString()},
                                  {"qtac", u"20"_s},
                                  {"stock", QString::number(5 + random.bounded(20))},
                                  {"verssement", u"0"_s},
                                  {"cridi", u"0"_s},
                                  {"etat", u"treu"_s}}));
    }
    for (int i = 0; i < lineCount; ++i) {
        linesJson.append(row({{"idd", QString::number(i + 1)},
                              {"id", QString::number(i + 1)},
                              {"nomproduit", u"Produit"_s},
                              {"codebar", codeOf(1 + int(random.bounded(products)))},
                              {"qt", QString::number(1 + random.bounded(3))},
                              {"prixt", u"150"_s},
                              {"prixbene", u"50"_s},
                              {"time", u"2025-03-04"_s},
                              {"etat", random.bounded(4) ? u"treu"_s : u"false"_s},
                              {"retour", u"0"_s}}));
    }
    const QList<ServerRow> catalogue = decoded(catalogueJson);
    const QList<ServerRow> lines = decoded(linesJson);
    std::printf("lists: %lld products, %lld sale lines\n", qlonglong(catalogue.size()),
                qlonglong(lines.size()));

    QElapsedTimer timer;
    QList<double> home, second, homeCpu;
    qsizetype low = 0, expiring = 0, last = 0, expired = 0;
    for (int r = 0; r < runs; ++r) {
        timer.start();
        const std::clock_t cpu = std::clock();
        const alerts::SoldCounts sold = alerts::soldCounts(catalogue, lines);
        expiring = alerts::expiringAhead(catalogue, today, 2).size();
        low = alerts::lowStock(catalogue, sold, 3).size();
        home.append(timer.nsecsElapsed() / 1e6);
        homeCpu.append(double(std::clock() - cpu) * 1000 / CLOCKS_PER_SEC);

        timer.restart();
        const alerts::SoldCounts sold2 = alerts::soldCounts(catalogue, lines);
        expired = alerts::expiredBack(catalogue, today, 2).size();
        last = alerts::lastPiece(catalogue, sold2).size();
        second.append(timer.nsecsElapsed() / 1e6);
    }
    // The processor time tells a machine busy with other work from a slow run.
    std::printf("home run (counts, expiry ahead, low stock): median %.2f ms (processor time "
                "%.2f ms); %lld low, %lld expiring\n",
                bench::median(home), bench::median(homeCpu), qlonglong(low), qlonglong(expiring));
    std::printf("second counter run (counts, expiry back, last piece): median %.2f ms; %lld last "
                "piece, %lld expired\n",
                bench::median(second), qlonglong(last), qlonglong(expired));

    // The pass over every line that the counts replace, on a sample of products.
    const alerts::SoldCounts sold = alerts::soldCounts(catalogue, lines);
    qsizetype differing = 0;
    for (int s = 0; s < 50; ++s) {
        const qsizetype index = random.bounded(catalogue.size());
        const ServerRow& product = catalogue.at(index);
        qsizetype perRow = 0;
        for (const ServerRow& line : lines)
            perRow += line.text(u"codebar") == product.text(u"codebar");
        differing += perRow != sold.at(index);
    }
    std::printf("sampled counts differing from the pass over every line: %lld\n",
                qlonglong(differing));
    return differing == 0 ? 0 : 1;
}
