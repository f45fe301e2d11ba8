// Bon claims (`bon_claims`): which till holds a bon number. A till draws its bon from its own
// clock, so two tills recording in the same second draw the same one; the server, not the
// till's copy, decides who holds it. A till claims its purchase's bon before the purchase's
// first write and draws the next one when refused.
#include "database.h"
#include "endpoints.h"
#include "http_error.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace shop::server {
namespace {

QString claimant(Context& c, const QString& numbon)
{
    QSqlQuery q = c.db.exec(u"SELECT `caisse` FROM `bon_claims` WHERE `numbon` = ?"_s, {numbon});
    return q.next() ? q.value(0).toString() : QString();
}

// Rows of a purchase recorded under that bon without a claim (an older program's, a repair
// of an older one, or rows from before claims were kept).
bool usedUnclaimed(Context& c, const QString& numbon)
{
    for (const QString& table : {u"sale_lines"_s, u"credit_rows"_s, u"repairs"_s}) {
        QSqlQuery q =
            c.db.exec(u"SELECT 1 FROM `"_s + table + u"` WHERE `numbon` = ? LIMIT 1"_s, {numbon});
        if (q.next())
            return true;
    }
    return false;
}

} // namespace

void addBonEndpoints(Endpoints& e)
{
    // `numbon` for the till `caisse` (a token the program makes once per run). Taken when no
    // till holds it and no row uses it yet; the same till's claim again (a lost answer) is
    // taken as the first; 409 when another till holds it or rows already use it.
    e.addWrite(u"bon.php"_s, {u"numbon"_s, u"caisse"_s}, [](Context& c, const Form& f) {
        const QString numbon = f.value(u"numbon"_s);
        const QString caisse = f.value(u"caisse"_s);
        if (numbon.isEmpty() || numbon == u"0"_s || caisse.isEmpty())
            throw HttpError::badRequest(u"a bon claim needs a bon number and a till"_s);
        const QString holder = claimant(c, numbon);
        if (holder == caisse)
            return;
        if (!holder.isEmpty())
            throw HttpError(409, u"bon %1 is held by another till"_s.arg(numbon));
        if (usedUnclaimed(c, numbon))
            throw HttpError(409, u"bon %1 is used by another purchase"_s.arg(numbon));
        // Two servers on one database: the key decides, and the loser is told as above.
        const QString ignore =
            c.db.dialect() == Dialect::Sqlite ? u"INSERT OR IGNORE"_s : u"INSERT IGNORE"_s;
        c.db.exec(ignore + u" INTO `bon_claims` (`numbon`, `caisse`, `claimed`) VALUES (?, ?, ?)"_s,
                  {numbon, caisse, c.now().toString(Qt::ISODate)});
        if (claimant(c, numbon) != caisse)
            throw HttpError(409, u"bon %1 is held by another till"_s.arg(numbon));
    });
}

} // namespace shop::server
