/*
 * Builds the bilingual texts the credit screen shows for payments that were not stored whole, one
 * line per payment joined by newlines, so an empty list gives an empty text. The unread notice
 * matches each set-aside payment to a listed server row by its id, which lets it name the client
 * and quote the row's paid total from `cridii`. The other two notices read everything they say
 * from the kept payment itself.
 */
#include "accounts/paymentnotices.h"

#include <QStringList>

namespace shop::credit {

using namespace Qt::StringLiterals;

QString unreadPaymentsNotice(const QList<UnreadPayment>& unread, const QList<ServerRow>& rows,
                             const Language& language, bool listedOnly)
{
    QStringList told;
    for (const UnreadPayment& payment : unread) {
        const ServerRow* row = nullptr;
        for (const ServerRow& listed : rows) {
            // An empty id is never matched, so a payment whose id did not read cannot be tied to a
            // row that has no id. When several rows share the id, the last one listed wins.
            if (!payment.rowId.isEmpty() && listed.value(u"id") == payment.rowId)
                row = &listed;
        }
        // With `listedOnly`, a payment whose row is not among those shown is left out. Without it,
        // an unmatched payment is still told, with its client shown as unreadable.
        if (listedOnly && !row)
            continue;
        const QString unknown = language.pick(u"illisible", u"غير مقروء");
        // Any part that did not read is shown as the unreadable word rather than left blank, so
        // the sentence always has all three of its figures.
        const QString amount = payment.amount.isEmpty() ? unknown : payment.amount;
        const QString rowId = payment.rowId.isEmpty() ? unknown : payment.rowId;
        const QString client = row ? row->value(u"nom") : unknown;
        // A matched row lets the seller compare with the total the server holds now. Without one,
        // the check can only be a general warning.
        const QString check =
            row ? language
                      .pick(u"Son total versé enregistré est de %1 DA : vérifiez-le avant "
                            u"d'encaisser à nouveau.",
                            u"مجموع المدفوع المسجل له %1 دج: تحقق منه قبل قبض المال من جديد.")
                      .arg(row->value(u"cridii"))
                : language.pick(u"Vérifiez le total versé de ce crédit avant d'encaisser à "
                                u"nouveau.",
                                u"تحقق من مجموع المدفوع لهذا الدين قبل قبض المال من جديد.");
        // The three placeholders are filled in one `arg` call, which substitutes in a single pass.
        // A row id or amount that itself contains "%2" is therefore not filled in again.
        told << language.pick(u"Un versement n'a pas pu être relu (crédit n° %1, client %2, "
                              u"montant %3 DA) : il n'est peut-être pas enregistré en entier. ",
                              u"تعذرت قراءة دفع (الدين رقم %1، الزبون %2، المبلغ %3 دج): قد لا "
                              u"يكون مسجلا بالكامل. ")
                        .arg(rowId, client, amount) +
                    check;
    }
    return told.join(u'\n');
}

QString orphanedPaymentsNotice(const QList<KeptPayment>& orphans, const Language& language)
{
    QStringList told;
    for (const KeptPayment& payment : orphans)
        told << language
                    .pick(u"Le versement de %1 DA sur le crédit n° %2 n'était pas enregistré "
                          u"en entier, et ce crédit a été supprimé entre-temps : ce "
                          u"versement est abandonné. Vérifiez la caisse.",
                          u"لم يكن دفع %1 دج للدين رقم %2 مسجلا بالكامل، وقد حذف هذا الدين "
                          u"في الأثناء: تم التخلي عن هذا الدفع. تحقق من الصندوق.")
                    .arg(payment.amount, payment.rowId);
    return told.join(u'\n');
}

QString otherDatabasePaymentsNotice(const QList<KeptPayment>& other, const Language& language)
{
    QStringList told;
    for (const KeptPayment& payment : other) {
        // Payments kept by earlier runs carry no client, so they are told with the unknown word in
        // its place.
        const QString client =
            payment.client.isEmpty() ? language.pick(u"inconnu", u"غير معروف") : payment.client;
        told << language
                    .pick(u"Le versement de %1 DA sur le crédit n° %2 (client %3) n'est pas "
                          u"enregistré en entier dans la base de données où il a été saisi, "
                          u"remplacée depuis (par une importation) : il n'est pas envoyé à "
                          u"la base actuelle. Vérifiez le compte de ce client, et "
                          u"saisissez-le à nouveau s'il y manque.",
                          u"دفع %1 دج للدين رقم %2 (الزبون %3) غير مسجل بالكامل في قاعدة "
                          u"البيانات التي أدخل فيها، والتي استبدلت منذ ذلك الحين (باستيراد): "
                          u"لن يرسل إلى القاعدة الحالية. تحقق من حساب هذا الزبون وأدخله من "
                          u"جديد إن كان ناقصا.")
                    .arg(payment.amount, payment.rowId, client);
    }
    return told.join(u'\n');
}

} // namespace shop::credit
