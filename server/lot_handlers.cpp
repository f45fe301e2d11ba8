// Stock lots (`stock_lots`): one row per purchase of a product; the active lot of a barcode
// (`etat` "treu") is the one the counters sell. Also the defect returns sent back to a
// supplier (`defect_returns`), which nothing reads back.
#include "database.h"
#include "endpoints.h"
#include "json_rows.h"
#include "read_cache.h"
#include "row_sql.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace shop::server {
namespace {

const QString kLotColumns = u"`idd`, `id`, `codebar`, `nomproduit`, `prixg`, `prixt`, "
                            "`prixt2`, `priixbini`, `prixg2`, `prixbini2`, `qtac`, `stock`, "
                            "`exp`, `time`, `mois`, `anne`, `nomfornuseur`, `numfornuseur`, "
                            "`etat`"_s;

QByteArray readLots(Context& c, const QString& where = {}, const QVariantList& values = {})
{
    return readRows(
        c.db, u"SELECT "_s + kLotColumns + u" FROM `stock_lots` "_s + where + u" ORDER BY `idd`"_s,
        values);
}

// Every lot, kept between reads: a purchase appends to it, an edit rewrites its lot.
QByteArray readAllLots(Context& c)
{
    return serveKeptList(
        c, {u"lots"_s,
            u"stock_lots"_s,
            [&c](QByteArray& out, qint64 after, bool first, const std::shared_ptr<const void>&) {
                return appendRowsAfter(c.db,
                                       u"SELECT "_s + kLotColumns +
                                           u" FROM `stock_lots` WHERE `idd` > ? "
                                           "ORDER BY `idd`"_s,
                                       after, out, first);
            },
            {},
            {},
            {},
            [&c](QByteArray& out, const QList<qint64>& keys, const std::shared_ptr<const void>&) {
                appendRowsOfKeys(c.db,
                                 u"SELECT "_s + kLotColumns +
                                     u" FROM `stock_lots` WHERE `idd` IN (%1) ORDER BY `idd`"_s,
                                 {}, keys, out, true);
            }});
}

// The catalogue: the active lot of each barcode. Should a barcode have two active lots, the
// newest one is listed. Counters read `verssement` and `cridi` from catalogue rows, so they
// come along as "0". Kept between reads: new lots of barcodes without an active lot are
// appended; a new lot that takes over from another active lot, or is not active, means a
// rebuild (the appended count then falls short of the inserts).
QByteArray readCatalogue(Context& c)
{
    const auto write = [&c](QByteArray& out, qint64 after, bool first,
                            const std::shared_ptr<const void>&) -> std::pair<qint64, qint64> {
        if (after > 0) {
            QSqlQuery takeover = c.db.select(
                u"SELECT 1 FROM `stock_lots` a WHERE a.`idd` > ? AND a.`etat` = 'treu' AND "
                "EXISTS (SELECT 1 FROM `stock_lots` b WHERE b.`codebar` = a.`codebar` AND "
                "b.`etat` = 'treu' AND b.`idd` <> a.`idd`) LIMIT 1"_s,
                {after});
            if (takeover.next())
                return {-1, 0};
        }
        return appendRowsAfter(
            c.db,
            u"SELECT "_s + kLotColumns +
                u", '0' AS `verssement`, '0' AS `cridi` FROM `stock_lots` a "
                "WHERE a.`idd` > ? AND a.`etat` = 'treu' AND NOT EXISTS "
                "(SELECT 1 FROM `stock_lots` b WHERE b.`codebar` = a.`codebar` "
                "AND b.`etat` = 'treu' AND b.`idd` > a.`idd`) ORDER BY a.`idd`"_s,
            after, out, first);
    };
    return serveKeptList(c, {u"catalogue"_s, u"stock_lots"_s, write, {}, {}, {}, {}});
}

// The only number the server ever answers: the purchase entry adds 1 to it as it comes.
QByteArray readLastId(Context& c)
{
    QSqlQuery q = c.db.exec(u"SELECT COALESCE(MAX(`idd`), 0) FROM `stock_lots`"_s);
    const qint64 max = q.next() ? q.value(0).toLongLong() : 0;
    return "[{\"MAX(idd)\":" + QByteArray::number(max) + "}]";
}

void addLot(Context& c, const Form& f)
{
    // The entry day is stored in the forms the stock screen filters on; the posted `time`
    // (a display pattern) is not kept.
    insertRow(c.db, u"stock_lots"_s,
              {{u"id"_s, f.value(u"id"_s)},
               {u"codebar"_s, f.value(u"codebar"_s)},
               {u"nomproduit"_s, f.value(u"nomproduit"_s)},
               {u"prixg"_s, f.value(u"prixg"_s)},
               {u"prixt"_s, f.value(u"prixt"_s)},
               {u"prixt2"_s, f.value(u"prixt2"_s)},
               {u"priixbini"_s, f.value(u"priixbini"_s)},
               {u"prixg2"_s, f.value(u"prixg2"_s)},
               {u"prixbini2"_s, f.value(u"priixbini2"_s)},
               {u"qtac"_s, f.value(u"qtac"_s)},
               {u"stock"_s, f.value(u"stock"_s)},
               {u"exp"_s, f.value(u"exp"_s)},
               {u"time"_s, c.today()},
               {u"mois"_s, c.month()},
               {u"anne"_s, c.year()},
               {u"nomfornuseur"_s, f.value(u"fornuseur"_s)},
               {u"numfornuseur"_s, f.value(u"numfornuseur"_s)},
               {u"etat"_s, u"treu"_s}});
}

} // namespace

void addLotEndpoints(Endpoints& e)
{
    const QStringList lots{u"stock_lots"_s};
    e.addRead(u"stock.php"_s, lots, readAllLots);
    e.addRead(u"vented.php"_s, lots, readAllLots);
    e.addRead(u"vessale.php"_s, lots, readCatalogue);
    // The purchase list shows the lots entered today.
    e.addRead(u"get_add.php"_s, lots,
              [](Context& c) { return readLots(c, u"WHERE `time` = ?"_s, {c.today()}); });
    e.addRead(u"lastelment.php"_s, lots, readLastId);
    e.addRead(u"vessalemois.php"_s, lots,
              [](Context& c) { return readLots(c, u"WHERE `mois` = ?"_s, {c.month()}); });
    e.addRead(u"vessaleanne.php"_s, lots,
              [](Context& c) { return readLots(c, u"WHERE `anne` = ?"_s, {c.year()}); });

    e.addWrite(u"addclass.php"_s,
               {u"id"_s, u"nomproduit"_s, u"prixg"_s, u"prixt"_s, u"priixbini"_s, u"codebar"_s,
                u"stock"_s, u"exp"_s, u"prixt2"_s, u"fornuseur"_s, u"numfornuseur"_s, u"prixg2"_s,
                u"qtac"_s, u"priixbini2"_s},
               addLot);
    // The lot is named by its own `id` with its barcode; the suppliers' screen sends fewer
    // keys and the rest stay as stored.
    e.addWrite(u"modproduit.php"_s, {u"id"_s, u"codebar"_s}, [](Context& c, const Form& f) {
        const QString id = f.key(u"id"_s);
        const QString codebar = f.key(u"codebar"_s);
        updatePosted(c.db, u"stock_lots"_s, f,
                     {{u"nomproduit"_s, u"nomproduit"_s},
                      {u"prixg"_s, u"prixg"_s},
                      {u"prixt"_s, u"prixt"_s},
                      {u"priixbini"_s, u"priixbini"_s},
                      {u"stock"_s, u"stock"_s},
                      {u"qtac"_s, u"qtac"_s},
                      {u"prixt2"_s, u"prixt2"_s},
                      {u"prixg2"_s, u"prixg2"_s},
                      {u"prixbini2"_s, u"prixbini2"_s}},
                     u"`id` = ? AND `codebar` = ?"_s, {id, codebar});
    });
    e.addWrite(u"modeprod.php"_s, {u"id"_s}, [](Context& c, const Form& f) {
        c.db.exec(u"UPDATE `stock_lots` SET `etat` = 'treu' WHERE `idd` = ?"_s, {f.rowId(u"id"_s)});
    });
    e.addWrite(u"modetat.php"_s, {u"id"_s}, [](Context& c, const Form& f) {
        c.db.exec(u"UPDATE `stock_lots` SET `etat` = 'false' WHERE `codebar` = ?"_s,
                  {f.key(u"id"_s)});
    });
    e.addWrite(u"modetat3.php"_s, {u"id"_s, u"etat"_s}, [](Context& c, const Form& f) {
        const qint64 idd = f.rowId(u"id"_s);
        c.db.exec(u"UPDATE `stock_lots` SET `etat` = ? WHERE `idd` = ?"_s,
                  {f.value(u"etat"_s), idd});
    });
    e.addWrite(u"suppro.php"_s, {u"nom"_s}, [](Context& c, const Form& f) {
        c.db.exec(u"DELETE FROM `stock_lots` WHERE `idd` = ?"_s, {f.rowId(u"nom"_s)});
    });

    e.addWrite(u"retourstock.php"_s, {u"nomproduit"_s, u"codebar"_s, u"prixg"_s, u"nomfornuseur"_s},
               [](Context& c, const Form& f) {
                   insertRow(c.db, u"defect_returns"_s,
                             {{u"nomproduit"_s, f.value(u"nomproduit"_s)},
                              {u"codebar"_s, f.value(u"codebar"_s)},
                              {u"prixg"_s, f.value(u"prixg"_s)},
                              {u"nomfornuseur"_s, f.value(u"nomfornuseur"_s)},
                              {u"date"_s, c.today()}});
               });
}

} // namespace shop::server
