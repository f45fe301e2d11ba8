#pragma once

#include "records/salerecord.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

// Taking a sold line back, the one way every screen does it: F3 and the return button, the
// return by bon on both counters and the today's panel only choose the line.
namespace shop::sale {

// What was taken back, or why not.
struct TakeBack {
    enum class Fault {
        None,
        CreditNotRead,   // the credit rows could not be read: nothing was sent
        CreditMoved,     // a payment on its credit row landed meanwhile, or the row changed
        CreditNotClosed, // the credit row's close had no answer or failed
        LineNotRecorded, // the return line was not stored: its credit row may be closed already
        NotMarked,       // the sold line was not marked returned
        PaymentUnderWay, // a payment on its credit row is not stored whole yet: nothing was sent
        AlreadyReturned, // another till took the line back first: nothing was sent after that
    };
    Fault fault = Fault::None;
    qint64 handBack = 0;       // the money handed back to the client, whole DA
    bool lineRecorded = false; // a return line was stored
    // The failed step had no answer at all: it may be stored. Taking the line back again
    // with the same keys looks it up under its key and never stores it twice.
    bool unanswered = false;
};

// What the return of `sold` hands back, with the credit rows as held: what was paid for it,
// at the counter and later on its credit row (settled or not), else its price × quantity.
qint64 handBackOf(const ServerRow& sold, const ReturnedCredit& credit);
qint64 handBackOf(const ServerRow& sold, const QList<ServerRow>& credits);

// The write keys of returns under way, by the sold line's idd: sending a step again after a
// lost answer never stores it twice. Kept by the screen until the return is done.
struct TakeBackKeys {
    QHash<QString, QByteArray> close, line, mark;
};

// Takes `sold` back. In turn with every other return of a credit line, reads its credit row
// (refused when a payment on that row is not stored whole: see creditrowturn.h; the row is
// held from then on until the return is done or refused, and kept held while a step without
// an answer is checked) and closes it (giving back what was paid; the server refuses the close when
// a payment landed since the read), then records the return line naming the sold line (when
// `recordLine`, or when its client paid more than at the counter: that money is on no line
// of it), then marks the line returned by its idd. Each step starts only once the one before
// it is stored. A step the server refuses as conflicting (409) is read again: the line taken
// back by another till meanwhile is told as AlreadyReturned, a payment landed on its credit
// row as CreditMoved.
void takeBackLine(const ServerRow& sold, qsizetype position, bool recordLine, bool clothing,
                  const Seller& seller, TakeBackKeys& keys, QObject* context,
                  std::function<void(const TakeBack&)> done);

// Whether the sale lines as the server holds them now (`venteh.php`, read again) show the
// sold line `idd` given back: marked returned, or named by a return line. `told` gets
// AlreadyReturned then, else `otherwise`.
void checkReturned(const QString& idd, TakeBack::Fault otherwise, QObject* context,
                   std::function<void(TakeBack::Fault)> told);

// The French and Arabic of a fault, for the seller; a step without an answer is being
// checked, not refused.
std::pair<QString, QString> faultText(TakeBack::Fault fault);
// A credit row closed by the return of its line, as the credit screen and slip name it
// after its product and size: "Jean — M (retourné, rendu 1 000 DA)". The product (and size,
// cart::nameWithSize) alone otherwise.
std::pair<QString, QString> creditProduct(const ServerRow& creditRow);
// "À rendre : 1 000 DA" and its Arabic.
std::pair<QString, QString> handBackText(qint64 amount);

} // namespace shop::sale
