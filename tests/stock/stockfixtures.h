#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include "recordingpeer.h"

namespace shop::testing {

// A lot as vessale.php, vented.php and get_add.php answer it.
QJsonObject lotRow(const QString& idd, const QString& codebar, const QString& prixg,
                   const QString& stock = QStringLiteral("10"),
                   const QString& etat = QStringLiteral("treu"));
// A sale line as venteh.php answers it.
QJsonObject saleRow(const QString& codebar, const QString& qt,
                    const QString& etat = QStringLiteral("treu"),
                    const QString& retour = QStringLiteral("0"));
QByteArray rowsJson(const QList<QJsonObject>& rows);

// The keys of a form post, in order, and one value ("<absent>" when missing).
QStringList formKeys(const RecordedRequest& request);
// The posts to /torvane/ scripts, in order, as their script names.
QStringList postedScripts(const QList<RecordedRequest>& requests);
QList<RecordedRequest> postsTo(const QList<RecordedRequest>& requests, const QString& script);

} // namespace shop::testing
