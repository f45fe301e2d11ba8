/*
 * Keeps the program's one table of row holds. Payments are held by an opaque holder pointer and
 * returns by the sold line, both keyed by database identity and row id. Two lookups are installed
 * by the part of the program that keeps earlier runs' payments. Each release undoes only its own
 * holder's hold.
 */
#include "records/creditrowturn.h"

#include "records/localserver.h"

#include <QHash>

namespace shop::sale {
namespace {

struct Holders {
    QHash<QString, const void*> payments; // by database and row
    QHash<QString, QString> returns;      // the sold line returned, by database and row
    std::function<bool(const QString&)> keptPayment;
    std::function<QList<PaymentInDoubt>()> inDoubt;
};

Holders& holders()
{
    static Holders kept;
    return kept;
}

// Row ids are a database's own: another database served later has rows of the same ids.
QString rowKey(const QString& rowId)
{
    return LocalServer::databaseIdentity() + u'\n' + rowId;
}

} // namespace

void holdForPayment(const QString& rowId, const void* payment)
{
    // Insert replaces: a second payment holding the row takes it over, and the first one's release
    // then leaves it held.
    holders().payments.insert(rowKey(rowId), payment);
}

void releaseForPayment(const QString& rowId, const void* payment)
{
    const QString key = rowKey(rowId);
    if (holders().payments.value(key) == payment)
        holders().payments.remove(key);
}

bool paymentHolds(const QString& rowId)
{
    return holders().payments.contains(rowKey(rowId));
}

bool holdForReturn(const QString& rowId, const QString& line)
{
    Holders& h = holders();
    const QString key = rowKey(rowId);
    // The kept-payment lookup gets the bare row id, not the database key; while it is unset, it
    // counts as no kept payment.
    if (h.payments.contains(key) || (h.keptPayment && h.keptPayment(rowId)))
        return false;
    const auto held = h.returns.constFind(key);
    // The same line may hold again, answering true; another line is refused.
    if (held != h.returns.cend() && *held != line)
        return false;
    h.returns.insert(key, line);
    return true;
}

void releaseForReturn(const QString& rowId, const QString& line)
{
    const QString key = rowKey(rowId);
    if (holders().returns.value(key) == line)
        holders().returns.remove(key);
}

bool returnHolds(const QString& rowId)
{
    return holders().returns.contains(rowKey(rowId));
}

void setKeptPaymentLookup(std::function<bool(const QString& rowId)> lookup)
{
    holders().keptPayment = std::move(lookup);
}

void setPaymentsInDoubtLookup(std::function<QList<PaymentInDoubt>()> lookup)
{
    holders().inDoubt = std::move(lookup);
}

QList<PaymentInDoubt> paymentsInDoubt()
{
    return holders().inDoubt ? holders().inDoubt() : QList<PaymentInDoubt>{};
}

} // namespace shop::sale
