#pragma once

#include <QDate>
#include <QString>

namespace shop::server {
class Database;
}

namespace shop::bench {

// The barcode of product n (1-based) in a filled shop.
QString barcodeOf(int product);

// Fills a database with a shop's worth of rows shaped like a real shop's (product names with
// accents, supplier phones, four years of sale lines): lotsPerProduct lots for each product,
// the last one active, and `lines` sale lines spread over the products. Prints what it did.
void fillShop(server::Database& db, int products, int lotsPerProduct, int lines);

// Adds `rows` credit rows (clients' debts with part paid), dated over the same four years as
// fillShop's sale lines.
void fillCredits(server::Database& db, int rows);

// Moves rows of a filled shop into the periods around `today`, for screens that read this
// year's and this month's rows: the first `monthLines` sale lines to days of today's month up
// to today, the next ones up to `yearLines` in all to earlier days of today's year (to its
// month in January), and the lots likewise with `monthLots` and `yearLots`. Later rows keep
// their dates, which fillShop puts before the current year. SQLite only.
void datePeriods(server::Database& db, const QDate& today, int yearLines, int monthLines,
                 int yearLots, int monthLots);

} // namespace shop::bench
