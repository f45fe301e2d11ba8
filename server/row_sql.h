#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantList>

namespace shop::server {

class Database;
class Form;

// Column names below always come from this program's code, never from a request; every value
// is bound.
using Columns = QList<QPair<QString, QString>>; // column -> text value

// INSERT one row; returns its new id.
qint64 insertRow(const Database& db, const QString& table, const Columns& values);

// For each (posted key -> column) pair whose key was posted, sets the column to the posted
// text, on the rows matching `where` (an SQL condition with `?` placeholders). Keys that were
// not posted keep their stored value.
void updatePosted(const Database& db, const QString& table, const Form& form,
                  const QList<QPair<QString, QString>>& keyToColumn, const QString& where,
                  const QVariantList& whereValues);

// Runs a SELECT and answers its rows as a JSON array (see writeRows()).
QByteArray readRows(const Database& db, const QString& sql, const QVariantList& values = {});

} // namespace shop::server
