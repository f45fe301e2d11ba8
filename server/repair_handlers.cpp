// Repairs (`repairs`): an order is one row per part (`total` "0") plus one order row, all
// sharing a `numbon`; the parts arrive concurrently and in any order.
#include "database.h"
#include "endpoints.h"
#include "row_sql.h"

using namespace Qt::StringLiterals;

namespace shop::server {

void addRepairEndpoints(Endpoints& e)
{
    e.addRead(u"repartion.php"_s, {u"repairs"_s}, [](Context& c) {
        return readRows(c.db,
                        u"SELECT `id`, `nom`, `phone`, `telephone`, `nomproduit`, "
                        "`prixg`, `prixt`, `prixbene`, `cridii`, `date`, `date_retour`, "
                        "`problem`, `etat`, `total`, `numbon` FROM `repairs` ORDER BY `id`"_s);
    });

    e.addWrite(u"rip.php"_s,
               {u"nom"_s, u"nomproduit"_s, u"prixg"_s, u"prixt"_s, u"priixbini"_s, u"numbon"_s,
                u"date_retour"_s, u"telephone"_s, u"problem"_s, u"total"_s},
               [](Context& c, const Form& f) {
                   insertRow(c.db, u"repairs"_s,
                             {{u"nom"_s, f.value(u"nom"_s)},
                              // The intake has no phone field; the list searches and picks
                              // by `phone`, so it carries what was posted as `telephone`.
                              {u"phone"_s, f.value(u"telephone"_s)},
                              {u"telephone"_s, f.value(u"telephone"_s)},
                              {u"nomproduit"_s, f.value(u"nomproduit"_s)},
                              {u"prixg"_s, f.value(u"prixg"_s)},
                              {u"prixt"_s, f.value(u"prixt"_s)},
                              {u"prixbene"_s, f.value(u"priixbini"_s)},
                              {u"cridii"_s, u"0"_s},
                              {u"date"_s, c.today()},
                              {u"date_retour"_s, f.value(u"date_retour"_s)},
                              {u"problem"_s, f.value(u"problem"_s)},
                              {u"etat"_s, u"Nom"_s},
                              {u"total"_s, f.value(u"total"_s)},
                              {u"numbon"_s, f.value(u"numbon"_s)}});
               });
    e.addWrite(u"modrip.php"_s, {u"id"_s, u"etat"_s}, [](Context& c, const Form& f) {
        const qint64 id = f.rowId(u"id"_s);
        c.db.exec(u"UPDATE `repairs` SET `etat` = ? WHERE `id` = ?"_s, {f.value(u"etat"_s), id});
    });
}

} // namespace shop::server
