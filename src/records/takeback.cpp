#include "records/takeback.h"

#include "records/cartrules.h"
#include "records/creditrowturn.h"
#include "records/numberformat.h"
#include "records/numbers.h"
#include "records/salemoney.h"

#include <QPointer>

#include <memory>

namespace shop::sale {

qint64 handBackOf(const ServerRow& sold, const ReturnedCredit& credit)
{
    if (credit.credit)
        return credit.paid;
    const double price = parseReal(sold.value(u"prixt")).valueOr(0);
    const double pieces = parseReal(sold.value(u"qt")).valueOr(0);
    return qint64(wholeDa(price * pieces));
}

qint64 handBackOf(const ServerRow& sold, const QList<ServerRow>& credits)
{
    return handBackOf(sold, returnedCredit(sold, credits));
}

void takeBackLine(const ServerRow& sold, qsizetype position, bool recordLine, bool clothing,
                  const Seller& seller, const QString& marked, TakeBackKeys& keys,
                  QObject* context, std::function<void(const TakeBack&)> done)
{
    const QString idd = sold.value(u"idd");
    QPointer<QObject> guard(context);
    withReturnedCredit(sold, context, [=, &keys](const Result<ReturnedCredit>& read,
                                                 std::function<void()> turnOver) {
        if (!read) {
            turnOver();
            TakeBack failed{TakeBack::Fault::CreditNotRead, 0, false};
            done(failed);
            return;
        }
        const ReturnedCredit credit = *read;
        // One turn per credit row: a payment on it not stored whole yet may still change what
        // was paid, so the return waits for no answer of it and sends nothing.
        const QString row = credit.row;
        if (!row.isEmpty() && !credit.closed && !holdForReturn(row, idd)) {
            turnOver();
            done(TakeBack{TakeBack::Fault::PaymentUnderWay, 0, false});
            return;
        }
        // The row is let go when the return is done or refused. A step without an answer
        // may be stored: the row stays held while the return is checked. A screen gone before
        // the close was sent leaves nothing to check.
        auto closeSent = std::make_shared<bool>(false);
        if (!row.isEmpty() && context)
            QObject::connect(context, &QObject::destroyed, [row, idd, closeSent] {
                if (!*closeSent)
                    releaseForReturn(row, idd);
            });
        const auto letGo = [row, idd](bool checked) {
            if (!row.isEmpty() && !checked)
                releaseForReturn(row, idd);
        };
        const auto finish = [turnOver] { turnOver(); };
        const auto fail = [turnOver, done, letGo](TakeBack::Fault fault, int status = -1) {
            letGo(status == 0);
            turnOver();
            TakeBack failed{fault, 0, false};
            failed.unanswered = status == 0;
            done(failed);
        };
        auto outcome = std::make_shared<TakeBack>();
        outcome->handBack = handBackOf(sold, credit);
        const auto mark = [=, &keys] {
            // The sold line is marked on the server only once its return line is stored, so a
            // failed post leaves no mark without its record.
            cri2(marked, context, [=, &keys](const WriteResult& answer) {
                if (!answer.ok) {
                    fail(TakeBack::Fault::NotMarked, answer.status);
                    return;
                }
                if (guard) {
                    keys.close.remove(idd);
                    keys.line.remove(idd);
                }
                letGo(false);
                finish();
                done(*outcome);
            });
        };
        const auto recordReturn = [=, &keys] {
            // A line of the day is only marked returned: its sale and its return cancel out on
            // the day. What its client paid later on its credit row is on no line of it, so a
            // return line carries that back.
            const bool paidLater =
                credit.credit && credit.paid > parseWhole(sold.value(u"verssement")).valueOr(0);
            if (!recordLine && !paidLater) {
                mark();
                return;
            }
            postReturnLine(sold, position, clothing, seller,
                           credit.credit ? std::optional<qint64>(credit.paid) : std::nullopt,
                           keys.line[idd], context, [=](const WriteResult& answer) {
                               if (!answer.ok) {
                                   fail(TakeBack::Fault::LineNotRecorded, answer.status);
                                   return;
                               }
                               outcome->lineRecorded = true;
                               mark();
                           });
        };
        // The credit row first: once closed it takes no payment, so what is given back is
        // all that was paid.
        *closeSent = true;
        closeCredit(credit, keys.close[idd], context, [=](const WriteResult& closed) {
            if (!closed.ok) {
                fail(closed.status == 409 ? TakeBack::Fault::CreditMoved
                                          : TakeBack::Fault::CreditNotClosed,
                     closed.status);
                return;
            }
            recordReturn();
        });
    });
}

std::pair<QString, QString> faultText(TakeBack::Fault fault)
{
    switch (fault) {
    case TakeBack::Fault::None:
        return {};
    case TakeBack::Fault::CreditMoved:
        return {QStringLiteral("Un versement vient d'être enregistré sur le crédit de ce produit : "
                               "rien n'a été retourné, réessayez."),
                QStringLiteral("تم تسجيل دفع للتو على دين هذا المنتج: لم يتم أي إرجاع، أعد المحاولة.")};
    case TakeBack::Fault::PaymentUnderWay:
        return {QStringLiteral("Un versement sur le crédit de ce produit n'est pas encore "
                               "enregistré : rien n'a été retourné. Refaites le retour une fois "
                               "le versement enregistré (écran des crédits)."),
                QStringLiteral("دفع على دين هذا المنتج لم يسجل بعد: لم يتم أي إرجاع. أعد الإرجاع "
                               "بعد تسجيل الدفع (شاشة الديون).")};
    case TakeBack::Fault::CreditNotRead:
    case TakeBack::Fault::CreditNotClosed:
    case TakeBack::Fault::LineNotRecorded:
    case TakeBack::Fault::NotMarked:
        break;
    }
    return {QStringLiteral("Le retour n'a pas été enregistré : réessayez."),
            QStringLiteral("لم يتم تسجيل الإرجاع: أعد المحاولة.")};
}

std::pair<QString, QString> creditProduct(const ServerRow& creditRow)
{
    const QString name = cart::nameWithSize(creditRow);
    if (creditRow.value(u"etat") != u"rendu")
        return {name, name};
    const QString back = formatMoney(parseReal(creditRow.value(u"rendu")).valueOr(0));
    return {QStringLiteral("%1 (retourné, rendu %2 DA)").arg(name, back),
            QStringLiteral("%1 (مرجع، رد %2 دج)").arg(name, back)};
}

std::pair<QString, QString> handBackText(qint64 amount)
{
    const QString money = formatMoney(double(amount));
    return {QStringLiteral("À rendre : %1 DA").arg(money),
            QStringLiteral("المبلغ المرجع: %1 دج").arg(money)};
}

} // namespace shop::sale
