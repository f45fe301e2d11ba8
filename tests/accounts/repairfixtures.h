#pragma once

#include "records/serverrow.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace shop::testing {

// A row of repartion.php: the intake posts the client's name under `nom` and `telephone`, and
// the server answers `phone` as it likes (here the given one).
QJsonObject repairRow(const QString& id, const QString& phone, const QString& etat,
                      const QString& total, const QString& nom = QStringLiteral("Karim"));
// The same row as the program holds it.
ServerRow asRow(const QJsonObject& object);
QByteArray jsonArray(const QList<QJsonObject>& rows);
// The `id` of each row, in order.
QStringList ids(const QList<ServerRow>& rows);

} // namespace shop::testing
