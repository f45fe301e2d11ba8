#pragma once

#include "records/salerecord.h"
#include "records/serverrow.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;

namespace shop {
class Language;
}

namespace shop {

// Both counters record a cart the same way: one sale line per cart line posted to the local
// server, each under the write key its line keeps until the server has taken it, so that a
// retry after a lost answer is not stored twice.
struct CartPost {
    QList<ServerRow> lines;
    bool f1 = false;       // the F1 recording: a shop other than a clothing shop sends "NO"
    bool clothing = false; // the shop kind is "vetement"
    sale::Seller seller;
};

// Posts the lines; `recorded` runs for each line the server took (with its line number), and
// `done` once every post has answered, with the barcodes taken and those refused or not sent.
// A line that cannot be made into a sale line is not sent and counts as refused.
void postCart(const CartPost& post, sale::LineKeys& keys, QObject* context,
              std::function<void(const ServerRow& line, qint64 lineNumber)> recorded,
              std::function<void(const QStringList& recorded, const QStringList& failed)> done);

// What the seller is told when `failed` lines of a sale were not stored (they stay in the
// cart): the title, then the text.
QString notRecordedTitle(const Language& language);
QString notRecordedText(const Language& language, qsizetype failed);

// What the seller is told when an operation on a cart line ends because the line's amounts
// are not whole numbers (both counters, whatever the operation): the title, then the text.
QString unreadableLineTitle(const Language& language);
QString unreadableLineText(const Language& language);

// The cloud copy of a recorded line (`vente`), under the shop's phone; the size only in a
// clothing shop. A line that cannot be made into a document is logged and not copied.
void copyToCloud(const ServerRow& line, qint64 lineNumber, bool clothing, const QString& user,
                 const QString& shopPhone, QObject* context);

} // namespace shop
