#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace shop::testing {

// A catalogue row as vessale.php answers it.
QJsonObject lot(const QString& codebar, const QString& nomproduit, const QString& prixt,
                const QString& stock = QStringLiteral("10"));
// A sale line as venteh.php answers it.
QJsonObject soldLine(const QString& codebar, const QString& etat = QStringLiteral("treu"));
QByteArray jsonArray(const QList<QJsonObject>& rows);

} // namespace shop::testing
