#pragma once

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

} // namespace shop::bench
