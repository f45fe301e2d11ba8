// Credit rows (`credit_rows`): what a client still owes is `prixt` - `cridii`; a row counts as
// settled only when both texts are equal, so both are kept exactly as posted. A row names the
// stored line it credits by its `numbon`, `codebar` and `taille`. The return of that line
// closes the row instead of deleting it: the client's history keeps what she bought, paid and
// got back, and she owes nothing for it. A closed row takes no further payment.
#include "database.h"
#include "endpoints.h"
#include "http_error.h"

#include "row_sql.h"
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace shop::server {
namespace {

bool closedRow(Context& c, qint64 id)
{
    QSqlQuery q = c.db.exec(u"SELECT `etat` FROM `credit_rows` WHERE `id` = ?"_s, {id});
    return q.next() && q.value(0).toString() == u"rendu"_s;
}

} // namespace

void addCreditEndpoints(Endpoints& e)
{
    e.addRead(u"crid1.php"_s, {u"credit_rows"_s}, [](Context& c) {
        return readRows(c.db, u"SELECT `id`, `nom`, `prenom`, `card`, `telephone`, "
                              "`nomproduit`, `qt`, `prixt`, `cridii`, `prixg`, `prixbene`, "
                              "`numbon`, `date`, `mois`, `year`, `datecridi`, `codebar`, `taille`, "
                              "`prixi`, `rendu`, `etat` "
                              "FROM `credit_rows` ORDER BY `id`"_s);
    });

    e.addWrite(u"cridi.php"_s,
               {u"nom"_s, u"prenom"_s, u"card"_s, u"telephone"_s, u"nomproduit"_s, u"prixt"_s,
                u"prixg"_s, u"priixbini"_s, u"cridi"_s, u"numbon"_s, u"qut"_s},
               [](Context& c, const Form& f) {
                   insertRow(c.db, u"credit_rows"_s,
                             {{u"nom"_s, f.value(u"nom"_s)},
                              {u"prenom"_s, f.value(u"prenom"_s)},
                              {u"card"_s, f.value(u"card"_s)},
                              {u"telephone"_s, f.value(u"telephone"_s)},
                              {u"nomproduit"_s, f.value(u"nomproduit"_s)},
                              {u"qt"_s, f.value(u"qut"_s)},
                              {u"prixt"_s, f.value(u"prixt"_s)},
                              {u"prixg"_s, f.value(u"prixg"_s)},
                              {u"prixbene"_s, f.value(u"priixbini"_s)},
                              {u"cridii"_s, f.value(u"cridi"_s)},
                              {u"numbon"_s, f.value(u"numbon"_s)},
                              {u"date"_s, c.today()},
                              {u"mois"_s, c.month()},
                              {u"year"_s, c.year()},
                              // no payment yet
                              {u"datecridi"_s, QString()},
                              {u"codebar"_s, f.value(u"codebar"_s)},
                              {u"taille"_s, f.value(u"taille"_s)},
                              {u"prixi"_s, QString()},
                              {u"rendu"_s, QString()},
                              {u"etat"_s, QString()}});
               });
    // A payment: the new paid total, verbatim, and the day it was paid. With `cridii`, the
    // paid total the new one was computed from: refused (409) when the row no longer holds it,
    // so a payment made meanwhile on another till is never overwritten. With the payment's
    // sale line under keys prefixed "vente_" (advente.php's keys), the line is stored in the
    // same transaction: the row and its line are stored together or not at all. A row its
    // line's return closed takes none: the pieces are back in the shop.
    e.addWrite(u"cridi2.php"_s, {u"nom"_s, u"cridi"_s}, [](Context& c, const Form& f) {
        const qint64 id = f.rowId(u"nom"_s);
        const Form line = f.prefixed(u"vente_"_s);
        if (closedRow(c, id))
            throw HttpError(409, u"credit row %1 was closed by the return of its line"_s.arg(id));
        const std::optional<QString> read = f.get(u"cridii"_s);
        QString where = u"`id` = ? AND `etat` <> 'rendu'"_s;
        QVariantList values{f.value(u"cridi"_s), c.today(), id};
        if (read) {
            where += u" AND `cridii` = ?"_s;
            values << *read;
        }
        const QSqlQuery paid = c.db.exec(
            u"UPDATE `credit_rows` SET `cridii` = ?, `datecridi` = ? WHERE "_s + where, values);
        if (read && paid.numRowsAffected() != 1) {
            QSqlQuery q = c.db.exec(u"SELECT `cridii` FROM `credit_rows` WHERE `id` = ?"_s, {id});
            if (!q.next())
                throw HttpError::notFound(u"no credit row %1"_s.arg(id));
            // Still the total read (MySQL counts no row whose value did not change).
            if (q.value(0).toString() != *read)
                throw HttpError(409, u"credit row %1 was paid %2 meanwhile, not %3"_s.arg(id).arg(
                                         q.value(0).toString(), *read));
        }
        if (!line.isEmpty())
            storeSaleLine(c, line);
    });
    // Without `rendu`, the row is deleted. With it, the return of the row's line closes it:
    // only while its paid total is still `cridii`, the total the return read and gives back,
    // so that a payment that landed meanwhile is never kept for goods taken back.
    e.addWrite(u"cridi3.php"_s, {u"nom"_s}, [](Context& c, const Form& f) {
        const qint64 id = f.rowId(u"nom"_s);
        const std::optional<QString> back = f.get(u"rendu"_s);
        if (!back) {
            c.db.exec(u"DELETE FROM `credit_rows` WHERE `id` = ?"_s, {id});
            return;
        }
        const std::optional<QString> paid = f.get(u"cridii"_s);
        if (!paid)
            throw HttpError::badRequest(u"closing a credit row needs the paid total cridii"_s);
        // One statement decides, so that two servers on one database never both win.
        const QSqlQuery closed = c.db.exec(
            u"UPDATE `credit_rows` SET `prixi` = `prixt`, `prixt` = `cridii`, `rendu` = ?, "
            "`etat` = 'rendu' WHERE `id` = ? AND `cridii` = ? AND `etat` <> 'rendu'"_s,
            {*back, id, *paid});
        if (closed.numRowsAffected() == 1)
            return;
        QSqlQuery q =
            c.db.exec(u"SELECT `cridii`, `etat` FROM `credit_rows` WHERE `id` = ?"_s, {id});
        if (!q.next())
            throw HttpError::notFound(u"no credit row %1"_s.arg(id));
        if (q.value(1).toString() == u"rendu"_s)
            throw HttpError(409, u"credit row %1 is closed already"_s.arg(id));
        throw HttpError(409, u"credit row %1 was paid %2 meanwhile, not %3"_s.arg(id).arg(
                                 q.value(0).toString(), *paid));
    });
}

} // namespace shop::server
