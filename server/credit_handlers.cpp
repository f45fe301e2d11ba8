// Credit rows (`credit_rows`): what a client still owes is `prixt` - `cridii`; a row counts as
// settled only when both texts are equal, so both are kept exactly as posted.
#include "database.h"
#include "endpoints.h"
#include "row_sql.h"

using namespace Qt::StringLiterals;

namespace shop::server {

void addCreditEndpoints(Endpoints& e)
{
    e.addRead(u"crid1.php"_s, {u"credit_rows"_s}, [](Context& c) {
        return readRows(c.db, u"SELECT `id`, `nom`, `prenom`, `card`, `telephone`, "
                              "`nomproduit`, `qt`, `prixt`, `cridii`, `prixg`, `prixbene`, "
                              "`numbon`, `date`, `mois`, `year`, `datecridi` "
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
                              {u"datecridi"_s, QString()}});
               });
    // A payment: the new paid total, verbatim, and the day it was paid.
    e.addWrite(u"cridi2.php"_s, {u"nom"_s, u"cridi"_s}, [](Context& c, const Form& f) {
        c.db.exec(u"UPDATE `credit_rows` SET `cridii` = ?, `datecridi` = ? WHERE `id` = ?"_s,
                  {f.value(u"cridi"_s), c.today(), f.rowId(u"nom"_s)});
    });
    e.addWrite(u"cridi3.php"_s, {u"nom"_s}, [](Context& c, const Form& f) {
        c.db.exec(u"DELETE FROM `credit_rows` WHERE `id` = ?"_s, {f.rowId(u"nom"_s)});
    });
}

} // namespace shop::server
