#pragma once

#include <QString>
#include <QStringList>

namespace shop {

// The `caseSearch` field of a cloud stock document: every prefix of a product name, from its
// first character alone to the whole name, shortest first. Characters are UTF-16 code units,
// as the cloud's readers count them, so a character outside the BMP adds two prefixes; case
// and blanks stay as typed. An empty name gives an empty list.
QStringList caseSearch(const QString& name);

} // namespace shop
