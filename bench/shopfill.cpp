/*
 * Fills a shop database with benchmark rows and can then move some of them into today's year and
 * month. fillShop writes stock lots and sale lines, and fillCredits writes credit rows; each
 * prepares one INSERT per table and binds a value list whose order must match the column list.
 * Each of the three public functions runs inside its own server::Transaction and commits only at
 * its end. datePeriods is meant to run after filling. It selects rows by `idd` range and rewrites
 * their date columns with SQLite's date() function.
 */
#include "shopfill.h"

#include "database.h"

#include <QDate>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>

#include <cstdio>
#include <tuple>

using namespace Qt::StringLiterals;

namespace shop::bench {

QString barcodeOf(int product)
{
    // Pads the product number to nine digits after a fixed prefix, so product 42 gives
    // "613000000042" and every barcode has the same length.
    return u"613%1"_s.arg(product, 9, 10, QChar(u'0'));
}

void fillShop(server::Database& db, int products, int lotsPerProduct, int lines)
{
    QElapsedTimer timer;
    timer.start();
    // Every insert below shares this transaction; qFatal aborts before commit, so a failed fill
    // commits nothing.
    server::Transaction tx(db);
    QSqlQuery lot(db.connection());
    lot.prepare(u"INSERT INTO `stock_lots` (`id`, `codebar`, `nomproduit`, `prixg`, `prixt`, "
                "`prixt2`, `priixbini`, `prixg2`, `prixbini2`, `qtac`, `stock`, `exp`, `time`, "
                "`mois`, `anne`, `nomfornuseur`, `numfornuseur`, `etat`) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    // For example, 3 products with 2 lots each give 6 lots.
    const int lots = products * lotsPerProduct;
    for (int i = 1; i <= lots; ++i) {
        // Products cycle from 1 upward: with 3 products, i = 1..6 gives products 1, 2, 3, 1, 2, 3.
        const int product = 1 + (i - 1) % products;
        // With 6 lots and 3 products, i = 4, 5 and 6 are active, which is exactly one lot per
        // product because the last round covers each product once.
        const bool active = i > lots - products; // the last round of lots is the active one
        // The 18 values follow the column order of the prepared statement; the supplier phone pads
        // i % 97 to six digits, so i = 5 gives "0661000005".
        const QVariantList values{QString::number(i),
                                  barcodeOf(product),
                                  u"Produit crème n°%1"_s.arg(product),
                                  u"150"_s,
                                  u"200"_s,
                                  u"190"_s,
                                  u"50"_s,
                                  u"133.5"_s,
                                  u"66.5"_s,
                                  u"24"_s,
                                  u"30"_s,
                                  u"2027-01-31"_s,
                                  u"2024-05-12"_s,
                                  u"2024-05"_s,
                                  u"2024"_s,
                                  u"Sarl Atlas"_s,
                                  u"0661%1"_s.arg(i % 97, 6, 10, QChar(u'0')),
                                  active ? u"treu"_s : u"false"_s};
        // Positional binding starts at 0, matching the first placeholder.
        for (int k = 0; k < values.size(); ++k)
            lot.bindValue(k, values[k]);
        if (!lot.exec())
            qFatal("lot insert failed");
    }
    QSqlQuery line(db.connection());
    line.prepare(u"INSERT INTO `sale_lines` (`id`, `nomproduit`, `prixg`, `prixt`, `prixbene`, "
                 "`prixbene2`, `prixg2`, `codebar`, `time`, `unm`, `user`, `taille`, `numbon`, "
                 "`verssement`, `cridi`, `retour`, `qt`, `nom`, `telephone`, `timeid`, `date`, "
                 "`mois`, `yearr`, `etat`) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                 "?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    for (int i = 0; i < lines; ++i) {
        // Multiplying by 7919 scatters lines over products instead of walking them in order: with
        // 20000 products, i = 1, 2 and 3 give products 7920, 15839 and 3758.
        const int product = 1 + (i * 7919) % products;
        // Days repeat every 1400 days from 2022-01-01, so i = 1400 lands on 2022-01-01 again.
        const QDate day = QDate(2022, 1, 1).addDays(i % 1400);
        // `id` holds the product number, so it repeats across lines. `numbon` groups three
        // consecutive lines under one receipt: i = 0..2 share 400000. `timeid` is the day plus a
        // fixed time.
        const QVariantList values{QString::number(product),
                                  u"Produit crème n°%1"_s.arg(product),
                                  u"150"_s,
                                  u"200"_s,
                                  u"50"_s,
                                  u"66.5"_s,
                                  u"133.5"_s,
                                  barcodeOf(product),
                                  u"Sun, Mar 15, 2026"_s,
                                  QString::number(1000000 + i),
                                  u"Amine"_s,
                                  u"null"_s,
                                  QString::number(400000 + i / 3),
                                  u"0"_s,
                                  u"0"_s,
                                  u"0"_s,
                                  u"1"_s,
                                  u"client"_s,
                                  u"0550000000"_s,
                                  QString(day.toString(u"yyyy-MM-dd") + u" 10:20:30"_s),
                                  day.toString(u"yyyy-MM-dd"),
                                  day.toString(u"yyyy-MM"),
                                  day.toString(u"yyyy"),
                                  u"treu"_s};
        for (int k = 0; k < values.size(); ++k)
            line.bindValue(k, values[k]);
        if (!line.exec())
            qFatal("sale line insert failed");
    }
    // Commits only once both lots and sale lines are in.
    tx.commit();
    // elapsed() is in milliseconds, hence the division to print seconds.
    std::printf("filled %d products (%d lots) and %d sale lines in %.1f s\n", products, lots, lines,
                double(timer.elapsed()) / 1000.0);
}

void fillCredits(server::Database& db, int rows)
{
    // One transaction for all credit rows, committed after the loop.
    server::Transaction tx(db);
    QSqlQuery credit(db.connection());
    credit.prepare(
        u"INSERT INTO `credit_rows` (`nom`, `prenom`, `card`, `telephone`, "
        "`nomproduit`, `qt`, `prixt`, `cridii`, `prixg`, `prixbene`, `numbon`, `date`, "
        "`mois`, `year`, `datecridi`) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    for (int i = 0; i < rows; ++i) {
        // Steps seven days per row within a 1400-day cycle, so row 200 falls back on 2022-01-01.
        const QDate day = QDate(2022, 1, 1).addDays((i * 7) % 1400);
        // Rows reuse 300 clients (name, card and phone all keyed on i % 300) and 500 product
        // names. The total runs from 1000 to 1800 through i % 9, and the paid part from 0 to 400
        // through i % 5.
        const QVariantList values{u"Client %1"_s.arg(i % 300),
                                  u"Karim"_s,
                                  QString::number(5000 + i % 300),
                                  u"0770%1"_s.arg(i % 300, 6, 10, QChar(u'0')),
                                  u"Produit crème n°%1"_s.arg(1 + i % 500),
                                  u"1"_s,
                                  QString::number(1000 + (i % 9) * 100),
                                  QString::number((i % 5) * 100),
                                  u"150"_s,
                                  u"50"_s,
                                  QString::number(900000 + i),
                                  day.toString(u"yyyy-MM-dd"),
                                  day.toString(u"yyyy-MM"),
                                  day.toString(u"yyyy"),
                                  u""_s};
        for (int k = 0; k < values.size(); ++k)
            credit.bindValue(k, values[k]);
        // Unlike fillShop, the fatal message carries the driver's error text.
        if (!credit.exec())
            qFatal("credit row insert failed: %s", qPrintable(credit.lastError().text()));
    }
    tx.commit();
    std::printf("filled %d credit rows\n", rows);
}

namespace {

// Dates the rows `from` < idd <= `to` of a table on days spread from `first` over `days` days.
void dateRows(server::Database& db, const QString& table, const QString& day, const QString& month,
              const QString& year, int from, int to, const QDate& first, int days)
{
    // Spreads the rows cyclically over `days` days: with first = 2025-03-01, days = 10 and idd =
    // 12, the offset is 11 % 10 = 1, giving 2025-03-02. qMax keeps the modulo away from zero.
    db.exec(u"UPDATE `%1` SET `%2` = date(?, '+' || ((`idd` - 1) % ?) || ' days') "
            "WHERE `idd` > ? AND `idd` <= ?"_s.arg(table, day),
            {first.toString(u"yyyy-MM-dd"_s), qMax(1, days), from, to});
    // Must run after the day update, since month and year are cut from the new day string:
    // "2025-03-02" gives "2025-03" and "2025".
    db.exec(u"UPDATE `%1` SET `%2` = substr(`%3`, 1, 7), `%4` = substr(`%3`, 1, 4) "
            "WHERE `idd` > ? AND `idd` <= ?"_s.arg(table, month, day, year),
            {from, to});
}

} // namespace

void datePeriods(server::Database& db, const QDate& today, int yearLines, int monthLines,
                 int yearLots, int monthLots)
{
    server::Transaction tx(db);
    const QDate monthStart(today.year(), today.month(), 1);
    const QDate yearStart(today.year(), 1, 1);
    // Days from 1 January to the first of the month; this is 0 in January.
    const int beforeMonth = int(yearStart.daysTo(monthStart));
    // In January there are no earlier months this year, so the remaining rows also go to this
    // month's days.
    const QDate restStart = beforeMonth > 0 ? yearStart : monthStart;
    // For today = 2025-03-15, beforeMonth is 59, so the remaining rows land from 1 January to 28
    // February. In January, the remaining rows cover day 1 up to today.
    const int restDays = beforeMonth > 0 ? beforeMonth : today.day();
    // Each tuple names a table, its day, month and year columns, and how many rows go to this
    // month and this year.
    for (const auto& [table, day, month, year, inMonth, inYear] :
         {std::tuple{u"sale_lines"_s, u"date"_s, u"mois"_s, u"yearr"_s, monthLines, yearLines},
          std::tuple{u"stock_lots"_s, u"time"_s, u"mois"_s, u"anne"_s, monthLots, yearLots}}) {
        // Rows with idd 1..inMonth go to the days from the first of the month to today: on the
        // 15th, idd 16 lands on the 1st again.
        dateRows(db, table, day, month, year, 0, inMonth, monthStart, today.day());
        // Rows after inMonth up to inYear fill the earlier part of the year; if inYear is not
        // above inMonth, this update matches nothing.
        dateRows(db, table, day, month, year, inMonth, inYear, restStart, restDays);
    }
    tx.commit();
    std::printf("dated %d sale lines and %d lots this year, %d and %d of them this month\n",
                yearLines, yearLots, monthLines, monthLots);
}

} // namespace shop::bench
