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

void checkReturned(const QString& idd, TakeBack::Fault otherwise, QObject* context,
                   std::function<void(TakeBack::Fault)> told)
{
    LocalServer::read(
        QStringLiteral("venteh.php"), context, [idd, otherwise, told](const ReadResult& answer) {
            for (const ServerRow& row : answer.rows) {
                const Result<LineKind> kind = lineKind(row);
                if ((row.value(u"idd") == idd && kind && *kind == LineKind::Returned) ||
                    row.value(u"rendu") == idd) {
                    told(TakeBack::Fault::AlreadyReturned);
                    return;
                }
            }
            told(otherwise);
        });
}

namespace {

// The credit rows as the server holds them now say why closing one was refused: closed by
// its line's return on another till, or paid meanwhile.
void checkCreditRefusal(const QString& row, QObject* context,
                        std::function<void(TakeBack::Fault)> told)
{
    LocalServer::read(QStringLiteral("crid1.php"), context, [row, told](const ReadResult& answer) {
        for (const ServerRow& credit : answer.rows)
            if (credit.value(u"id") == row && closedByReturn(credit)) {
                told(TakeBack::Fault::AlreadyReturned);
                return;
            }
        told(TakeBack::Fault::CreditMoved);
    });
}

} // namespace

void takeBackLine(const ServerRow& sold, qsizetype position, bool recordLine, bool clothing,
                  const Seller& seller, TakeBackKeys& keys, QObject* context,
                  std::function<void(const TakeBack&)> done)
{
    const QString idd = sold.value(u"idd");
    QPointer<QObject> guard(context);
    withReturnedCredit(
        sold, context,
        [=, &keys](const Result<ReturnedCredit>& read, std::function<void()> turnOver) {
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
            // Refused as a conflict, the step is read again to tell what the other till did.
            const auto refusedOrFailed = [=](TakeBack::Fault fault, int status) {
                if (status != 409) {
                    fail(fault, status);
                    return;
                }
                checkReturned(idd, fault, context, [fail](TakeBack::Fault told) { fail(told); });
            };
            const auto mark = [=, &keys] {
                // The sold line is marked on the server only once its return line is stored, so a
                // failed post leaves no mark without its record.
                cri2(Mark{idd, false, outcome->lineRecorded}, keys.mark[idd], context,
                     [=, &keys](const WriteResult& answer) {
                         if (!answer.ok) {
                             refusedOrFailed(TakeBack::Fault::NotMarked, answer.status);
                             return;
                         }
                         if (guard) {
                             keys.close.remove(idd);
                             keys.line.remove(idd);
                             keys.mark.remove(idd);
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
                                       refusedOrFailed(TakeBack::Fault::LineNotRecorded,
                                                       answer.status);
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
                    if (closed.status == 409)
                        checkCreditRefusal(row, context,
                                           [fail](TakeBack::Fault told) { fail(told); });
                    else
                        fail(TakeBack::Fault::CreditNotClosed, closed.status);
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
        return {QStringLiteral("Un versement est arrivé entre-temps sur le crédit de ce produit : "
                               "rien n'a été retourné, réessayez."),
                QStringLiteral(
                    "وصل دفع في هذه الأثناء على دين هذا المنتج: لم يتم أي إرجاع، أعد المحاولة.")};
    case TakeBack::Fault::AlreadyReturned:
        return {QStringLiteral("Déjà retourné : une autre caisse a repris ce produit. Rien n'est "
                               "à rendre."),
                QStringLiteral("تم إرجاعه من قبل: صندوق آخر استرجع هذا المنتج. لا شيء للرد.")};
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
