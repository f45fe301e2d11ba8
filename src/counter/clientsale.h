#pragma once

#include "records/localserver.h"
#include "records/result.h"
#include "records/serverrow.h"

#include <QDateTime>
#include <QList>
#include <QString>

// A sale to a known client: which client a phone names, and the client-purchase line that
// the F4 sale posts for each cart line.
namespace shop::clientsale {

inline constexpr char kScript[] = "addventeclient.php";

// The first client row whose `numtelephone` is exactly `phone`; -1 when none.
qsizetype findClient(const QList<ServerRow>& clients, const QString& phone);

// The nine fields of addventeclient.php, in the order the server reads them: the line's
// product values as the line holds them, the date, the client's name and phone. No quantity.
// Fails, naming the key, when the line lacks one of its values.
Result<FormFields> clientPurchaseForm(const ServerRow& line, const QString& client,
                                      const QString& phone, const QDateTime& now);

} // namespace shop::clientsale
