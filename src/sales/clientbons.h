#pragma once

#include "records/serverrow.h"

#include <QList>
#include <QString>

// A client's purchases as bons: the sale lines of one phone grouped by bon number.
namespace shop::bons {

struct ClientBon {
    QString numbon;
    qint64 total = 0; // prixt × qt over the bon's lines
    qint64 paid = 0;  // what was paid of it
    QString date;     // of the bon's first line
    qint64 credit() const { return total - paid; }
    bool operator==(const ClientBon&) const = default;
};

// The lines whose `telephone` is `phone` and their bons, in the order of each bon's first
// line. A line pays its `verssement`, or its whole price when neither `verssement` nor
// `cridi` is above 0 (a cash sale); a line sold on credit pays its credit row's paid total
// among `credits` (crid1.php) when one is found: what was paid at the counter and every later
// payment. A returned sale adds what was not given back of it and a return line nothing
// (sale::lineCount). Amounts are whole numbers: a line that does not read
// stops the sums there, with `error` set and the figures reached before it.
struct ClientPurchases {
    QList<ServerRow> lines;
    QList<ClientBon> bons;
    QString error;
};
ClientPurchases clientPurchases(const QList<ServerRow>& lines, const QString& phone,
                                const QList<ServerRow>& credits = {});

// Every line of the bon, whatever its client.
QList<ServerRow> bonLines(const QList<ServerRow>& lines, const QString& numbon);

// Whether lines of other clients carry the bon number too (bon "0", a return's barcode): the
// delete by number would erase their sales as well.
bool bonShared(const QList<ServerRow>& lines, const QString& numbon, const QString& phone);

} // namespace shop::bons
