#pragma once

#include <QList>
#include <QString>

#include <functional>

// One turn per credit row in the program: a payment on a row and the return of the line it
// credits never work on it at the same time. Across two programs the server refuses the
// later of the two; in one program the later is refused here, before anything is sent, and
// the seller is told to try again once the other is done.
namespace shop::sale {

// A payment holds its row from its first post until every post is stored or it is let go:
// while it is on its way, checked after a lost answer or stopped part way, the row's paid
// total is not known for sure. `payment` tells one payment from another.
void holdForPayment(const QString& rowId, const void* payment);
void releaseForPayment(const QString& rowId, const void* payment);
bool paymentHolds(const QString& rowId);

// The return of the row's line (`line`: the sold line's idd) holds it from its read of the
// credit rows until it is done or refused; a return whose step went without an answer keeps
// it while it is checked, under the same line. False, and nothing held, when a payment holds
// the row or a payment kept by an earlier run is still to be finished on it.
bool holdForReturn(const QString& rowId, const QString& line);
void releaseForReturn(const QString& rowId, const QString& line);
bool returnHolds(const QString& rowId);

// Payments an earlier run kept, not taken up yet, are asked for here by the part of the
// program that keeps them: true when one of that row is not stored whole.
void setKeptPaymentLookup(std::function<bool(const QString& rowId)> lookup);

// A credit payment not known to be stored whole: its row, client (empty when not known) and
// amount as typed.
struct PaymentInDoubt {
    QString rowId;
    QString client;
    QString amount;
};
// Every payment not stored whole yet, of any database, as the part of the program that keeps
// them tells it (none until it is set). An import waits for none of them: it is refused while
// one is in doubt, so that no payment lands in a database it was not reckoned on.
void setPaymentsInDoubtLookup(std::function<QList<PaymentInDoubt>()> lookup);
QList<PaymentInDoubt> paymentsInDoubt();

} // namespace shop::sale
