#include "vent.h"

#include "platform/cloudstore.h"
#include "records/checkedwrite.h"
#include "records/clock.h"
#include "records/datepatterns.h"
#include "records/filterlist.h"
#include "records/localserver.h"
#include "records/numberformat.h"
#include "records/numbers.h"
#include "records/salemoney.h"
#include "records/salerecord.h"

#include <QTimer>

#include <optional>

namespace shop {
namespace {

const QString kVente = QStringLiteral("vente");
const QString kNomproduit = QStringLiteral("nomproduit");
// The name and id under which the credit screen records a payment as a sale line.
const QString kPayment = QStringLiteral("Verrsement");

} // namespace

const QStringList& TodaySales::searchKeys()
{
    static const QStringList keys{kNomproduit, QStringLiteral("codebar"), QStringLiteral("date"),
                                  QStringLiteral("prixt"), QStringLiteral("user")};
    return keys;
}

TodaySales::TodaySales(const QString& shopPhone, QObject* parent)
    : QObject(parent), m_shopPhone(shopPhone), m_key(kNomproduit)
{
}

bool TodaySales::begin(Load& load)
{
    if (load.running) {
        load.again = true;
        return false;
    }
    load.running = true;
    load.again = false;
    return true;
}

void TodaySales::refresh()
{
    getGroceries();
    getdata();
    getCredits();
}

void TodaySales::getCredits()
{
    if (!begin(m_creditLoad))
        return;
    LocalServer::read(QStringLiteral("crid1.php"), this, [this](const ReadResult& answer) {
        m_creditLoad.running = false;
        // A load that fails keeps the last rows.
        if (answer.ok()) {
            m_credits = answer.rows;
            emit creditsChanged();
        }
        if (m_creditLoad.again)
            getCredits();
    });
}

QString TodaySales::owedNow(const ServerRow& row) const
{
    if (refusal(row) == Refusal::None) {
        for (const ServerRow& credit : m_credits) {
            if (!sale::namesLine(credit, row))
                continue;
            const Result<double> price = parseReal(credit.value(u"prixt"));
            const Result<double> paid = parseReal(credit.value(u"cridii"));
            if (price && paid)
                return formatWhole(qMax<qint64>(0, qRound64(*price - *paid)));
        }
    }
    return creditPart(row);
}

void TodaySales::getGroceries()
{
    if (!begin(m_cloudLoad))
        return;
    const CloudFilters filters{
        {QStringLiteral("telephone"), m_shopPhone},
        {QStringLiteral("date"), formatDate(Clock::today(), DatePattern::YearMonthDay)}};
    CloudStore::query(kVente, filters, this, [this](const Result<QList<CloudRecord>>& answer) {
        m_cloudLoad.running = false;
        m_cloudAnswered = bool(answer);
        m_cloud = answer ? *answer : QList<CloudRecord>();
        emit changed();
        if (m_cloudLoad.again)
            getGroceries();
    });
}

void TodaySales::getdata()
{
    if (!begin(m_localLoad))
        return;
    LocalServer::read(QStringLiteral("vent.php"), this, [this](const ReadResult& answer) {
        m_localLoad.running = false;
        // A load that fails keeps the last lines.
        if (answer.ok()) {
            m_venteau = answer.rows;
            // The list follows the lines as loaded: a panel opened right after a sale shows it.
            m_fil = m_text.isEmpty() ? m_venteau : filter_list(m_venteau, m_key, m_text);
            emit changed();
        }
        if (m_localLoad.again)
            getdata();
    });
}

void TodaySales::reset()
{
    m_key = kNomproduit;
    m_text.clear();
    m_fil = m_venteau;
    emit changed();
}

void TodaySales::setSearchKey(const QString& key)
{
    m_key = key;
}

void TodaySales::search(const QString& text)
{
    m_text = text;
    m_fil = filter_list(m_venteau, m_key, text);
    emit changed();
}

TodaySales::Refusal TodaySales::refusal(const ServerRow& row)
{
    if (row.value(u"id") == kPayment || row.value(u"nomproduit") == kPayment)
        return Refusal::Payment;
    const Result<double> price = parseReal(row.value(u"prixt"));
    if (price && *price <= 0)
        return Refusal::NoPrice;
    return Refusal::None;
}

QString TodaySales::creditPart(const ServerRow& row)
{
    const QString stored = row.value(u"cridi");
    if (refusal(row) != Refusal::None)
        return stored;
    const Result<sale::LineKind> kind = sale::lineKind(row);
    const Result<double> price = parseReal(row.value(u"prixt"));
    const Result<double> quantity = parseReal(row.value(u"qt"));
    const double paid = parseReal(row.value(u"verssement")).valueOr(0);
    const double owed = parseReal(stored).valueOr(0);
    if (!kind || *kind == sale::LineKind::ReturnLine || !price || !quantity ||
        !(paid > 0 || owed > 0))
        return stored;
    return formatWhole(qMax<qint64>(0, qRound64(*price * *quantity - paid)));
}

void TodaySales::returnLocal(const ServerRow& row)
{
    if (const Refusal why = refusal(row); why != Refusal::None) {
        const QString creditRow = row.value(u"credit");
        if (why != Refusal::Payment || creditRow.isEmpty()) {
            emit returnRefused(why);
            return;
        }
        // Its credit row, as the server holds it now, says whether that payment went back.
        LocalServer::read(
            QStringLiteral("crid1.php"), this, [this, creditRow](const ReadResult& answer) {
                Refusal told = Refusal::Payment;
                for (const ServerRow& credit : answer.rows) {
                    if (credit.value(u"id") == creditRow && sale::closedByReturn(credit))
                        told = Refusal::PaymentOfClosedCredit;
                }
                emit returnRefused(told);
            });
        return;
    }
    const QString idd = row.value(u"idd");
    if (m_returning.contains(idd))
        return;
    m_returning.insert(idd);
    returnChecked(row, idd, 0);
    emit changed();
}

void TodaySales::returnChecked(const ServerRow& row, const QString& idd, int tries)
{
    takeBack(row, idd, [this, row, idd, tries](const sale::TakeBack& taken) {
        // A step without an answer may be stored: the return is being checked, taken up
        // again under the same keys until the server says; the line stays out of reach.
        if (taken.unanswered && tries + 1 < writeCheckTries()) {
            emit returnBeingChecked();
            QTimer::singleShot(writeCheckPause(), this,
                               [this, row, idd, tries] { returnChecked(row, idd, tries + 1); });
            return;
        }
        m_returning.remove(idd);
        if (taken.fault != sale::TakeBack::Fault::None) {
            // Only a refusal says "not recorded": a step without an answer may be stored.
            if (taken.unanswered)
                emit returnUnchecked();
            else
                emit returnFailed(taken.fault);
            // Another till took it back: the server holds it returned, so it is offered no
            // more.
            if (!taken.unanswered && taken.fault == sale::TakeBack::Fault::AlreadyReturned) {
                m_fil.removeOne(row);
                m_venteau.removeOne(row);
            }
            emit changed();
            return;
        }
        emit takenBack(row, taken.handBack);
        m_fil.removeOne(row);
        m_venteau.removeOne(row);
        emit changed();
    });
}

void TodaySales::takeBack(const std::optional<ServerRow>& line, const QString& marked,
                          std::function<void(const sale::TakeBack&)> done)
{
    if (!line) {
        // No sold line of the day listed here carries that unm: the server marks the one that
        // does, else refuses, and says when another till took it back already.
        sale::cri2(sale::Mark{marked, true, false}, m_returnKeys.mark[marked], this,
                   [this, marked, done](const WriteResult& posted) {
                       if (posted.status != 0)
                           m_returnKeys.mark.remove(marked);
                       sale::TakeBack taken{posted.ok ? sale::TakeBack::Fault::None
                                                      : sale::TakeBack::Fault::NotMarked,
                                            0, false, !posted.ok && posted.status == 0};
                       if (posted.status != 409) {
                           done(taken);
                           return;
                       }
                       // Read again: the copy's line, if the server holds one of the day with
                       // that unm, may be given back already.
                       LocalServer::read(
                           QStringLiteral("vent.php"), this,
                           [this, marked, done, taken](const ReadResult& answer) {
                               QStringList idds;
                               for (const ServerRow& row : answer.rows) {
                                   const Result<sale::LineKind> kind = sale::lineKind(row);
                                   if (row.value(u"unm") == marked && kind &&
                                       *kind != sale::LineKind::ReturnLine)
                                       idds << row.value(u"idd");
                               }
                               if (idds.size() != 1) {
                                   done(taken);
                                   return;
                               }
                               sale::checkReturned(idds.first(), taken.fault, this,
                                                   [done, taken](sale::TakeBack::Fault fault) {
                                                       sale::TakeBack told = taken;
                                                       told.fault = fault;
                                                       done(told);
                                                   });
                           });
                   });
        return;
    }
    // A line of the day is only marked returned, by the one return operation every screen
    // uses: it closes the line's credit row and, when its client paid on that row after the
    // sale, records a return line that carries that money back.
    const ServerRow sold = *line;
    const QString size = sold.value(u"taille");
    const bool sized = !size.isEmpty() && size != u"null";
    sale::takeBackLine(sold, 0, false, sized,
                       {sold.value(u"user"), {}, sold.value(u"nomvente"), m_shopPhone},
                       m_returnKeys, this, std::move(done));
}

void TodaySales::returnCloud(const CloudRecord& document)
{
    const QString id = document.id;
    if (m_returning.contains(id))
        return;
    m_returning.insert(id);
    // The copy names its line by its unm: the sold line of the day listed here with it is
    // taken back by its idd; none listed, the server marks the one it holds, if only one.
    const QString unm = document.text(QStringLiteral("unm"));
    std::optional<ServerRow> local;
    for (const ServerRow& row : std::as_const(m_venteau)) {
        const Result<sale::LineKind> kind = sale::lineKind(row);
        if (row.value(u"unm") == unm && kind && *kind == sale::LineKind::Sale) {
            if (local) {
                local.reset();
                break;
            }
            local = row;
        }
    }
    takeBack(local, unm, [this, id, local](const sale::TakeBack& taken) {
        m_returning.remove(id);
        if (taken.fault != sale::TakeBack::Fault::None) {
            // Only a refusal says "not recorded": a step without an answer may be stored.
            if (taken.unanswered)
                emit returnUnchecked();
            else
                emit returnFailed(taken.fault);
            emit changed();
            return;
        }
        if (local)
            emit takenBack(*local, taken.handBack);
        deleteitems(id);
    });
    emit changed();
}

void TodaySales::deleteitems(const QString& id)
{
    CloudStore::remove(kVente, id, this, [this](const Result<QString>&) { getGroceries(); });
}

} // namespace shop
