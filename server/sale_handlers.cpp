// Sale lines (`sale_lines`): every line the counters, returns, credit payments and repair
// deliveries record, and the reads the history, charts and dashboard draw from.
#include "bulk_statement.h"
#include "database.h"
#include "endpoints.h"
#include "http_error.h"
#include "json_rows.h"
#include "read_cache.h"
#include "row_sql.h"

#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace shop::server {
namespace {

// Every stored column, plus `numfornuseur` (see SupplierPhones), which the suppliers' screen
// selects sale lines by. The row key comes first: kept answers append after it.
const QString kSaleSelect = u"SELECT s.`idd`, s.`id`, s.`codebar`, s.`nomproduit`, s.`qt`, "
                            "s.`prixt`, s.`prixg`, s.`prixg2`, s.`prixbene`, s.`prixbene2`, "
                            "s.`retour`, s.`cridi`, s.`verssement`, s.`timeid`, s.`date`, "
                            "s.`mois`, s.`yearr`, s.`user`, s.`numbon`, s.`unm`, s.`etat`, "
                            "s.`taille`, s.`telephone`, s.`time`, s.`nom`, s.`rendu`, s.`credit` "
                            "FROM `sale_lines` s "_s;
constexpr int kIdColumn = 1;
constexpr int kCodebarColumn = 2;

// The supplier phone of a sale line: that of the newest lot with the line's `codebar` and `id`,
// else of its barcode's newest active lot, else "". Looked up from one pass over the lots
// rather than two subqueries per line.
class SupplierPhones
{
public:
    static std::shared_ptr<const SupplierPhones> load(const Database& db)
    {
        auto phones = std::make_shared<SupplierPhones>();
        phones->addLotsAfter(db, 0);
        return phones;
    }

    // These phones with the lots recorded since they were loaded, when that is all that
    // changed: `added` lots, every one above the last lot seen. Null otherwise (a lot landed
    // below it). `touched` gets the barcodes of the new lots.
    std::shared_ptr<const SupplierPhones> withLotsAdded(const Database& db, qint64 added,
                                                        QStringList& touched) const
    {
        auto phones = std::make_shared<SupplierPhones>(*this);
        touched = phones->addLotsAfter(db, m_lastIdd);
        if (touched.size() != added)
            return nullptr;
        touched.removeDuplicates();
        return phones;
    }

    QString of(const QString& codebar, const QString& id) const
    {
        return phoneOf(codebar, id).text;
    }

    // The same phone as a JSON string literal, from the UTF-8 texts a row is read as. Pure
    // ASCII keys, all a shop's barcodes and lot ids, are looked up as bytes, with no text built
    // per row: one lookup of the barcode, then its few lots.
    QByteArrayView jsonOf(QByteArrayView codebar, QByteArrayView id) const
    {
        if (!isAscii(codebar) || !isAscii(id))
            return phoneOf(QString::fromUtf8(codebar), QString::fromUtf8(id)).json;
        const auto barcode =
            m_json.constFind(QByteArray::fromRawData(codebar.data(), codebar.size()));
        if (barcode == m_json.cend())
            return kNone;
        for (const auto& [lotId, json] : barcode->lots)
            if (lotId == id)
                return json;
        return barcode->active.isNull() ? kNone : QByteArrayView(barcode->active);
    }

    // The barcodes whose lines may be given another phone by `other`.
    QStringList changedIn(const SupplierPhones& other) const
    {
        QSet<QString> out;
        const auto collect = [&](const auto& a, const auto& b, auto codebarOf) {
            for (auto it = a.cbegin(); it != a.cend(); ++it) {
                const auto there = b.constFind(it.key());
                if (there == b.cend() || *there != *it)
                    out << codebarOf(it.key());
            }
        };
        const auto lotCodebar = [](const LotKey& key) { return key.first; };
        const auto itself = [](const QString& codebar) { return codebar; };
        collect(m_byLot, other.m_byLot, lotCodebar);
        collect(other.m_byLot, m_byLot, lotCodebar);
        collect(m_active, other.m_active, itself);
        collect(other.m_active, m_active, itself);
        return out.values();
    }

private:
    using LotKey = std::pair<QString, QString>; // codebar, id
    struct Phone {
        QString text;
        QByteArray json; // `text` as written in an answer
        friend bool operator==(const Phone& a, const Phone& b) { return a.text == b.text; }
    };

    const Phone& phoneOf(const QString& codebar, const QString& id) const
    {
        static const Phone none{QString(), kNone.toByteArray()};
        const auto lot = m_byLot.constFind(LotKey(codebar, id));
        if (lot != m_byLot.cend())
            return *lot;
        const auto active = m_active.constFind(codebar);
        return active != m_active.cend() ? *active : none;
    }

    static bool isAscii(QByteArrayView text)
    {
        return std::all_of(text.begin(), text.end(), [](char c) { return uchar(c) < 0x80; });
    }

    // Reads the lots above `after` in order, newest last so that it wins; returns their barcodes.
    QStringList addLotsAfter(const Database& db, qint64 after)
    {
        QStringList barcodes;
        QSqlQuery q = db.select(u"SELECT `idd`, `codebar`, `id`, `numfornuseur`, `etat` FROM "
                                "`stock_lots` WHERE `idd` > ? ORDER BY `idd`"_s,
                                {after});
        while (q.next()) {
            m_lastIdd = q.value(0).toLongLong();
            const QString codebar = q.value(1).toString();
            const QString id = q.value(2).toString();
            Phone phone{q.value(3).toString(), {}};
            appendJsonString(phone.json, phone.text);
            barcodes << codebar;
            const QByteArray codebarUtf8 = codebar.toUtf8();
            const QByteArray idUtf8 = id.toUtf8();
            const bool active = q.value(4).toString() == u"treu"_s;
            if (isAscii(codebarUtf8)) {
                Barcode& barcode = m_json[codebarUtf8];
                if (isAscii(idUtf8)) {
                    const auto same =
                        std::find_if(barcode.lots.begin(), barcode.lots.end(),
                                     [&](const auto& lot) { return lot.first == idUtf8; });
                    if (same != barcode.lots.end())
                        same->second = phone.json;
                    else
                        barcode.lots.append({idUtf8, phone.json});
                }
                if (active)
                    barcode.active = phone.json;
            }
            m_byLot.insert(LotKey(codebar, id), phone);
            if (active)
                m_active.insert(codebar, phone);
        }
        return barcodes;
    }

    QHash<LotKey, Phone> m_byLot;   // phone of the newest lot of a codebar and id
    QHash<QString, Phone> m_active; // codebar -> phone of its newest active lot
    // The same as JSON, by barcode, for pure ASCII keys.
    struct Barcode {
        QList<std::pair<QByteArray, QByteArray>> lots; // id, phone of its newest lot
        QByteArray active;                             // null without an active lot
    };
    QHash<QByteArray, Barcode> m_json;
    static constexpr QByteArrayView kNone = "\"\"";
    qint64 m_lastIdd = 0;
};
using Phones = std::shared_ptr<const SupplierPhones>;

ComputedColumn supplierPhoneColumn(const SupplierPhones& phones)
{
    return {u"numfornuseur"_s, kCodebarColumn, kIdColumn,
            [&phones](QByteArrayView codebar, QByteArrayView id) {
                return phones.jsonOf(codebar, id);
            }};
}

// Whether the kept lines keep their phones after the lots changed: only the lines of barcodes
// whose lots changed are looked at.
bool phonesStillHold(Context& c, KeptAnswer& kept, bool fresh)
{
    if (fresh) {
        kept.extra = SupplierPhones::load(c.db);
        return true;
    }
    const auto before = std::static_pointer_cast<const SupplierPhones>(kept.extra);
    const TableVersion lots = c.state->version(u"stock_lots"_s).value_or(TableVersion{});
    Phones now;
    QStringList changed;
    if (lots.changes == kept.other.changes && lots.inserts > kept.other.inserts) {
        QStringList touched;
        now = before->withLotsAdded(c.db, lots.inserts - kept.other.inserts, touched);
        changed = touched;
    }
    if (!now) {
        now = SupplierPhones::load(c.db);
        changed = before->changedIn(*now);
    }
    if (changed.size() > 200)
        return false; // a large change: rebuilding is as quick
    for (const QString& codebar : changed) {
        QSqlQuery q =
            c.db.select(u"SELECT DISTINCT `id` FROM `sale_lines` WHERE `codebar` = ?"_s, {codebar});
        while (q.next())
            if (before->of(codebar, q.value(0).toString()) !=
                now->of(codebar, q.value(0).toString()))
                return false;
    }
    kept.extra = now;
    return true;
}

// Writes the sale lines of `keys` that `where` (bound to `values`) selects: a kept list's rows
// brought up to date after an edit.
void writeSaleLines(Context& c, const QString& where, const QVariantList& values, QByteArray& out,
                    const QList<qint64>& keys, const std::shared_ptr<const void>& extra)
{
    const ComputedColumn numfornuseur =
        supplierPhoneColumn(*std::static_pointer_cast<const SupplierPhones>(extra));
    appendRowsOfKeys(c.db,
                     kSaleSelect + u"WHERE "_s + where + u"s.`idd` IN (%1) ORDER BY s.`idd`"_s,
                     values, keys, out, true, &numfornuseur);
}

// Every sale line: the list every screen loads and reloads after each sale.
QByteArray readAllSales(Context& c)
{
    return serveKeptList(
        c,
        {u"sales"_s,
         u"sale_lines"_s,
         [&c](QByteArray& out, qint64 after, bool first, const std::shared_ptr<const void>& extra) {
             const ComputedColumn numfornuseur =
                 supplierPhoneColumn(*std::static_pointer_cast<const SupplierPhones>(extra));
             return appendRowsAfter(c.db, kSaleSelect + u"WHERE s.`idd` > ? ORDER BY s.`idd`"_s,
                                    after, out, first, &numfornuseur);
         },
         u"stock_lots"_s,
         phonesStillHold,
         {},
         [&c](QByteArray& out, const QList<qint64>& keys,
              const std::shared_ptr<const void>& extra) {
             writeSaleLines(c, {}, {}, out, keys, extra);
         }});
}

// The sale lines of one day, month or year (`column` equal to `scope`), kept between reads of
// that same day, month or year as the whole list is.
QByteArray readSalesOf(Context& c, const QString& name, const QString& column, const QString& scope)
{
    const QString select =
        kSaleSelect + u"WHERE s.`"_s + column + u"` = ? AND s.`idd` > ? ORDER BY s.`idd`"_s;
    return serveKeptList(
        c, {name, u"sale_lines"_s,
            [&c, &select, &scope](QByteArray& out, qint64 after, bool first,
                                  const std::shared_ptr<const void>& extra) {
                const ComputedColumn numfornuseur =
                    supplierPhoneColumn(*std::static_pointer_cast<const SupplierPhones>(extra));
                return appendRowsAfter(c.db, select, after, out, first, &numfornuseur, {scope});
            },
            u"stock_lots"_s, phonesStillHold, scope,
            [&c, &column, &scope](QByteArray& out, const QList<qint64>& keys,
                                  const std::shared_ptr<const void>& extra) {
                writeSaleLines(c, u"s.`"_s + column + u"` = ? AND "_s, {scope}, out, keys, extra);
            }});
}

void addSaleLine(Context& c, const Form& f)
{
    const QDateTime now = c.now();
    // Short bodies (a credit payment line, a settled-credit line) get these defaults so that
    // every reader finds a number where it parses one.
    auto number = [&](const QString& key) { return f.value(key, u"0"_s); };
    auto text = [&](const QString& key) { return f.value(key); };
    insertRow(c.db, u"sale_lines"_s,
              {{u"id"_s, text(u"id"_s)},
               {u"nomproduit"_s, text(u"nomproduit"_s)},
               {u"prixg"_s, text(u"prixg"_s)},
               {u"prixt"_s, text(u"prixt"_s)},
               {u"prixbene"_s, number(u"priixbini"_s)},
               {u"prixbene2"_s, number(u"priixbini2"_s)},
               {u"prixg2"_s, number(u"prixg2"_s)},
               {u"codebar"_s, text(u"codebar"_s)},
               {u"time"_s, text(u"time"_s)},
               {u"unm"_s, number(u"unm"_s)},
               {u"user"_s, text(u"user"_s)},
               {u"taille"_s, text(u"taille"_s)},
               {u"numbon"_s, text(u"numbon"_s)},
               {u"verssement"_s, number(u"verssement"_s)},
               {u"cridi"_s, number(u"cridi"_s)},
               {u"retour"_s, number(u"retour"_s)},
               {u"qt"_s, number(u"qt"_s)},
               {u"nom"_s, text(u"nom"_s)},
               {u"telephone"_s, text(u"telephone"_s)},
               {u"timeid"_s, now.toString(u"yyyy-MM-dd HH:mm:ss")},
               {u"date"_s, c.today()},
               {u"mois"_s, c.month()},
               {u"yearr"_s, c.year()},
               {u"etat"_s, u"treu"_s},
               // What the line names: the sold line a return line gives back, the credit row
               // a payment or settled line pays; "" for a sale.
               {u"rendu"_s, text(u"rendu"_s)},
               {u"credit"_s, text(u"credit"_s)}});
}

// A sale line whose `retour` carries a return price: a sold line marked returned, or the
// record of a return. Compared as text, so that a value that is no number never fails a
// statement (MySQL refuses a text it cannot read as a number in an UPDATE).
const QString kMarked = u"(`retour` <> '' AND `retour` <> '0' AND `retour` NOT LIKE '-%')"_s;
// The record of a return: it names the line it gives back, or, made before lines named
// them, carries the product's barcode as its bon and a return price.
const QString kReturnLine = u"(`rendu` <> '' OR (`numbon` = `codebar` AND "_s + kMarked + u"))"_s;

qint64 countOf(Context& c, const QString& where, const QVariantList& values)
{
    QSqlQuery q = c.db.exec(u"SELECT COUNT(*) FROM `sale_lines` WHERE "_s + where, values);
    return q.next() ? q.value(0).toLongLong() : 0;
}

std::optional<qint64> wholeNumber(const QString& text)
{
    const bool digits = !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar ch) {
        return ch >= u'0' && ch <= u'9';
    });
    bool ok = false;
    const qint64 n = digits ? text.toLongLong(&ok) : 0;
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// A sold line is given back once: by one return line naming it, or by its mark alone.
void refuseSecondReturn(Context& c, const QString& rendu)
{
    if (rendu.isEmpty())
        return;
    QVariantList values{rendu};
    QString where = u"`rendu` = ?"_s;
    if (const auto idd = wholeNumber(rendu)) {
        where += u" OR (`idd` = ? AND "_s + kMarked + u")"_s;
        values << *idd;
    }
    if (countOf(c, where, values) > 0)
        throw HttpError(409, u"sale line %1 was returned already"_s.arg(rendu));
}

// retour.php: `nom` names the line by its `idd` (`par` "idd"), or by the `unm` of its cloud
// copy (`par` "unm"), which must be that of exactly one sold line of today. A body without
// `par` (older programs) names a line only when its value is the `idd` of one line and the
// `unm` of no sold line of today, or the other way round. A line already returned, and with
// `ligne` "0" (this return records no return line) a line a return line names already, is
// refused: one sold line is given back once. Its `retour` becomes its own `prixt`, the mark
// every return carries.
void markReturned(Context& c, const Form& f)
{
    const QString value = f.key(u"nom"_s);
    const QString by = f.value(u"par"_s);
    if (!by.isEmpty() && by != u"idd"_s && by != u"unm"_s)
        throw HttpError::badRequest(u"par must be idd or unm"_s);
    QList<qint64> found;
    if (by != u"unm"_s) {
        if (const auto idd = wholeNumber(value)) {
            QSqlQuery q = c.db.exec(u"SELECT `idd` FROM `sale_lines` WHERE `idd` = ?"_s, {*idd});
            if (q.next())
                found << q.value(0).toLongLong();
        } else if (by == u"idd"_s) {
            throw HttpError::badRequest(u"key nom must be a whole number"_s);
        }
    }
    // "0" is the `unm` of every manual and repair line: never a way to pick one of them.
    if (by != u"idd"_s && value != u"0"_s) {
        QSqlQuery q = c.db.exec(u"SELECT `idd` FROM `sale_lines` WHERE `unm` = ? AND `date` = ? "
                                "AND NOT "_s +
                                    kReturnLine + u" ORDER BY `idd`"_s,
                                {value, c.today()});
        while (q.next())
            if (!found.contains(q.value(0).toLongLong()))
                found << q.value(0).toLongLong();
    }
    if (found.isEmpty())
        throw HttpError::notFound(u"no sale line is named %1"_s.arg(value));
    if (found.size() > 1)
        throw HttpError(409,
                        u"%1 names %2 sale lines: none is marked"_s.arg(value).arg(found.size()));
    const qint64 target = found.first();
    if (countOf(c, u"`idd` = ? AND "_s + kReturnLine, {target}) > 0)
        throw HttpError(409, u"sale line %1 is the record of a return"_s.arg(target));
    if (countOf(c, u"`idd` = ? AND "_s + kMarked, {target}) > 0)
        throw HttpError(409, u"sale line %1 was returned already"_s.arg(target));
    if (f.value(u"ligne"_s) == u"0"_s &&
        countOf(c, u"`rendu` = ?"_s, {QString::number(target)}) > 0)
        throw HttpError(409, u"sale line %1 is given back by a return line already"_s.arg(target));
    c.db.exec(u"UPDATE `sale_lines` SET `retour` = `prixt` WHERE `idd` = ?"_s, {target});
}

// Deleting the record of a return undoes that return whole: the sold line it named is no
// longer marked (unless another return line names it), so its refund never moves onto the
// sale's own day.
void deleteLine(Context& c, const Form& f)
{
    const qint64 idd = f.rowId(u"nom"_s);
    QSqlQuery q = c.db.exec(u"SELECT `rendu` FROM `sale_lines` WHERE `idd` = ?"_s, {idd});
    const QString named = q.next() ? q.value(0).toString() : QString();
    c.db.exec(u"DELETE FROM `sale_lines` WHERE `idd` = ?"_s, {idd});
    const auto sold = wholeNumber(named);
    if (!sold || countOf(c, u"`rendu` = ?"_s, {named}) > 0)
        return;
    c.db.exec(u"UPDATE `sale_lines` SET `retour` = '0' WHERE `idd` = ? AND NOT "_s + kReturnLine +
                  u" AND "_s + kMarked,
              {*sold});
}

const QStringList kSaleLineRequired{u"id"_s,    u"nomproduit"_s, u"prixg"_s,
                                    u"prixt"_s, u"priixbini"_s,  u"time"_s};

} // namespace

void storeSaleLine(Context& c, const Form& f)
{
    f.require(kSaleLineRequired);
    refuseSecondReturn(c, f.value(u"rendu"_s));
    addSaleLine(c, f);
}

void addSaleEndpoints(Endpoints& e)
{
    const QStringList tables{u"sale_lines"_s, u"stock_lots"_s};
    e.addRead(u"venteh.php"_s, tables, readAllSales);
    // Client purchase slips filter these by `telephone` themselves.
    e.addRead(u"getvente.php"_s, tables, readAllSales);
    e.addRead(u"vent.php"_s, tables,
              [](Context& c) { return readSalesOf(c, u"sales-of-day"_s, u"date"_s, c.today()); });
    e.addRead(u"mois.php"_s, tables,
              [](Context& c) { return readSalesOf(c, u"sales-of-month"_s, u"mois"_s, c.month()); });
    e.addRead(u"year.php"_s, tables,
              [](Context& c) { return readSalesOf(c, u"sales-of-year"_s, u"yearr"_s, c.year()); });

    e.addWrite(u"advente.php"_s, kSaleLineRequired, storeSaleLine);
    e.addWrite(u"retour.php"_s, {u"nom"_s}, markReturned);
    // The history's line edit; the program also posts the line's average cost and profit
    // (`prixg2`, `priixbini2`) moved with its cost, which a body without them leaves as stored.
    // With `retour_lu`, the return price the edit was made from, as read: refused (409) when
    // the line no longer holds it, so that a screen read before another till took the line
    // back (or undid its return) never posts its old return price over the new one. Without
    // it (older programs) the edit is stored as before.
    e.addWrite(u"vente.php"_s, {u"id"_s}, [](Context& c, const Form& f) {
        const qint64 idd = f.rowId(u"id"_s);
        QString where = u"`idd` = ?"_s;
        QVariantList values{idd};
        if (const std::optional<QString> read = f.get(u"retour_lu"_s)) {
            QSqlQuery q = c.db.exec(u"SELECT `retour` FROM `sale_lines` WHERE `idd` = ?"_s, {idd});
            if (!q.next())
                throw HttpError::notFound(u"no sale line %1"_s.arg(idd));
            if (q.value(0).toString() != *read)
                throw HttpError(
                    409, u"sale line %1 has the return price %2 meanwhile, not %3"_s.arg(idd).arg(
                             q.value(0).toString(), *read));
            // The same statement decides again, for two servers on one database.
            where += u" AND `retour` = ?"_s;
            values << *read;
        }
        updatePosted(c.db, u"sale_lines"_s, f,
                     {{u"prixg"_s, u"prixg"_s},
                      {u"prixt"_s, u"prixt"_s},
                      {u"priixbini"_s, u"prixbene"_s},
                      {u"stock"_s, u"qt"_s},
                      {u"retour"_s, u"retour"_s},
                      {u"prixg2"_s, u"prixg2"_s},
                      {u"priixbini2"_s, u"prixbene2"_s}},
                     where, values);
    });
    e.addWrite(u"edit_time_vente.php"_s, {u"id"_s}, [](Context& c, const Form& f) {
        const qint64 idd = f.rowId(u"id"_s);
        updatePosted(c.db, u"sale_lines"_s, f,
                     {{u"yearr"_s, u"yearr"_s}, {u"mois"_s, u"mois"_s}, {u"date"_s, u"date"_s}},
                     u"`idd` = ?"_s, {idd});
    });
    // A lot edit carried over to the lines sold from that lot on the open day: a closed day
    // keeps the figures it closed with, and the record of a return keeps what it gave back
    // (its name, price and return price), so the server, not the program, picks the lines.
    // A sold line of today marked returned gets the new price as its return price too, so
    // that its sale and its return still cancel out.
    e.addWrite(u"edit_vente.php"_s, {u"id"_s, u"codebar"_s}, [](Context& c, const Form& f) {
        const QString id = f.key(u"id"_s);
        const QString codebar = f.key(u"codebar"_s);
        QStringList sets;
        QVariantList bound;
        // First, while `prixt` is still the old price (MySQL sets from left to right).
        if (const auto prixt = f.get(u"prixt"_s)) {
            sets << u"`retour` = CASE WHEN "_s + kMarked +
                        u" AND `retour` = `prixt` THEN ? ELSE `retour` END"_s;
            bound << *prixt;
        }
        const QList<QPair<QString, QString>> plain{
            {u"nomproduit"_s, u"nomproduit"_s}, {u"prixg"_s, u"prixg"_s},
            {u"prixt"_s, u"prixt"_s},           {u"prixg2"_s, u"prixg2"_s},
            {u"priixbini"_s, u"prixbene"_s},    {u"prixbini2"_s, u"prixbene2"_s}};
        for (const auto& [key, column] : plain) {
            if (const auto value = f.get(key)) {
                sets << u'`' + column + u"` = ?"_s;
                bound << *value;
            }
        }
        if (sets.isEmpty())
            return;
        runBulkStatement(c.db, u"sale_lines"_s, u"idd"_s,
                         u"UPDATE `sale_lines` SET "_s + sets.join(u", "_s), bound,
                         u"`id` = ? AND `codebar` = ? AND `date` = ? AND NOT "_s + kReturnLine,
                         {id, codebar, c.today()});
    });
    // After a restock only the sales made since count against the new lot.
    e.addWrite(u"modvente.php"_s, {u"id"_s}, [](Context& c, const Form& f) {
        runBulkStatement(c.db, u"sale_lines"_s, u"idd"_s,
                         u"UPDATE `sale_lines` SET `etat` = 'false'"_s, {}, u"`codebar` = ?"_s,
                         {f.key(u"id"_s)});
    });
    e.addWrite(u"supvente.php"_s, {u"nom"_s}, deleteLine);
    e.addWrite(u"supprimer_facture.php"_s, {u"numbon"_s}, [](Context& c, const Form& f) {
        c.db.exec(u"DELETE FROM `sale_lines` WHERE `numbon` = ?"_s, {f.key(u"numbon"_s)});
    });
    e.addWrite(u"supproduit.php"_s, {u"nom"_s}, [](Context& c, const Form& f) {
        runBulkStatement(c.db, u"sale_lines"_s, u"idd"_s, u"DELETE FROM `sale_lines`"_s, {},
                         u"`codebar` = ?"_s, {f.key(u"nom"_s)});
    });
}

} // namespace shop::server
