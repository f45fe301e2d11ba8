#pragma once

#include <QString>
#include <QVariantList>

namespace shop::server {

class Database;

// A statement that may touch every line of a product or a lot (a restock, a product's lines
// deleted, a lot edit carried to its lines), run inside the write's transaction as
// `head` WHERE `where`, with `headValues` then `whereValues` bound. It never changes a key.
//
// On SQLite no sale can be written while it runs, and logging its rows one by one was a third
// of its time: the row triggers stand aside for it (see schema.cpp), the table's change counter
// moves once by the rows it touched, and the change log gets in one statement the entries the
// triggers would have left (its newest kChangeLogDepth rows). Readers find the same counters
// and log as after the row triggers. On MySQL it runs as any statement.
void runBulkStatement(const Database& db, const QString& table, const QString& key,
                      const QString& head, const QVariantList& headValues, const QString& where,
                      const QVariantList& whereValues);

} // namespace shop::server
