// Clients (`clients`) and the F4 client-purchase lines (`client_purchases`, never read back).
#include "database.h"
#include "endpoints.h"
#include "row_sql.h"

using namespace Qt::StringLiterals;

namespace shop::server {

// Registers two reads over `clients` and two writes; both reads list every row in the order it was
// stored, by `row_id`.
void addClientEndpoints(Endpoints& e)
{
    e.addRead(u"getclient.php"_s, {u"clients"_s}, [](Context& c) {
        return readRows(c.db, u"SELECT `nom`, `numtelephone` FROM `clients` ORDER BY `row_id`"_s);
    });
    // Returns the same rows as getclient.php, with the four extra columns that addclient.php may
    // leave empty.
    e.addRead(u"client.php"_s, {u"clients"_s}, [](Context& c) {
        return readRows(c.db, u"SELECT `nom`, `numtelephone`, `NIF`, `NIS`, `RCN`, `adrasse` "
                              "FROM `clients` ORDER BY `row_id`"_s);
    });

    // The second counter posts only `nom` and `telephone`; the rest are stored as "".
    e.addWrite(u"addclient.php"_s, {u"nom"_s, u"telephone"_s}, [](Context& c, const Form& f) {
        insertRow(c.db, u"clients"_s,
                  {{u"nom"_s, f.value(u"nom"_s)},
                   {u"numtelephone"_s, f.value(u"telephone"_s)},
                   {u"NIF"_s, f.value(u"NIF"_s)},
                   {u"NIS"_s, f.value(u"NIS"_s)},
                   {u"RCN"_s, f.value(u"RCN"_s)},
                   {u"adrasse"_s, f.value(u"adrasse"_s)}});
    });
    // Each of the nine posted keys is stored under a column of the same name, in that order, with
    // the line's day appended after them.
    e.addWrite(u"addventeclient.php"_s,
               {u"id"_s, u"nomproduit"_s, u"prixg"_s, u"prixt"_s, u"priixbini"_s, u"codebar"_s,
                u"time"_s, u"user"_s, u"phone"_s},
               [](Context& c, const Form& f) {
                   Columns row;
                   for (const QString& key :
                        {u"id"_s, u"nomproduit"_s, u"prixg"_s, u"prixt"_s, u"priixbini"_s,
                         u"codebar"_s, u"time"_s, u"user"_s, u"phone"_s})
                       row.append({key, f.value(key)});
                   // The day is taken from the server's clock, not from the request, so a till
                   // with a wrong date still files the line under today.
                   row.append({u"date"_s, c.today()});
                   insertRow(c.db, u"client_purchases"_s, row);
               });
}

} // namespace shop::server
