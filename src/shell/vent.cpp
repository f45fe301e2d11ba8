#include "vent.h"

#include "platform/cloudstore.h"
#include "records/checkedwrite.h"
#include "records/clock.h"
#include "records/datepatterns.h"
#include "records/filterlist.h"
#include "records/localserver.h"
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
}

void TodaySales::getGroceries()
{
    if (!begin(m_cloudLoad))
        return;
    const CloudFilters filters{{QStringLiteral("telephone"), m_shopPhone},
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

void TodaySales::returnLocal(const ServerRow& row)
{
    if (const Refusal why = refusal(row); why != Refusal::None) {
        emit returnRefused(why);
        return;
    }
    const QString idd = row.value(u"idd");
    if (m_returning.contains(idd))
        return;
    m_returning.insert(idd);
    takeBackChecked(row, idd, [this, row, idd](Outcome outcome) {
        m_returning.remove(idd);
        if (outcome != Outcome::Stored) {
            if (outcome == Outcome::Refused)
                emit returnFailed();
            else
                emit returnUnchecked();
            emit changed();
            return;
        }
        m_fil.removeOne(row);
        m_venteau.removeOne(row);
        emit changed();
    });
    emit changed();
}

void TodaySales::takeBackChecked(const std::optional<ServerRow>& line, const QString& marked,
                                 std::function<void(Outcome)> done, int tries, bool doubted)
{
    takeBack(line, marked, [=, this](bool ok, bool unanswered) {
        if (ok) {
            done(Outcome::Stored);
            return;
        }
        // A refusal after a post without an answer may still leave that one's write stored.
        if (!unanswered) {
            done(doubted ? Outcome::Unknown : Outcome::Refused);
            return;
        }
        if (tries >= writeCheckTries()) {
            done(Outcome::Unknown);
            return;
        }
        if (!doubted)
            emit returnChecking();
        QTimer::singleShot(writeCheckPause(), this, [=, this] {
            takeBackChecked(line, marked, done, tries + 1, true);
        });
    });
}

void TodaySales::takeBack(const std::optional<ServerRow>& line, const QString& marked,
                          std::function<void(bool ok, bool unanswered)> done)
{
    const auto markOnly = [this, marked, done] {
        sale::cri2(marked, this, [done](const WriteResult& posted) {
            done(posted.ok, !posted.ok && posted.status == 0);
        });
    };
    if (!line) {
        markOnly();
        return;
    }
    // A line of the day is only marked returned: its sale and its return cancel out on the
    // day. What its client paid later on its credit row is on no line of it, so a return line
    // carries that back, as the counters' returns do; the credit row is then closed. The
    // credit rows are read and changed in turn with every other return of a credit line.
    const ServerRow sold = *line;
    sale::withReturnedCredit(sold, this, [this, sold, marked, done](
                                             const Result<sale::ReturnedCredit>& read,
                                             std::function<void()> finish) {
        if (!read) {
            finish();
            done(false, false);
            return;
        }
        const sale::ReturnedCredit credit = *read;
        const auto mark = [this, marked, credit, done, finish] {
            sale::cri2(marked, this, [this, credit, done, finish](const WriteResult& posted) {
                if (!posted.ok) {
                    finish();
                    done(false, posted.status == 0);
                    return;
                }
                done(true, false);
                sale::closeCredit(credit, this, [this, finish](const WriteResult& closed) {
                    finish();
                    if (!closed.ok)
                        emit creditNotLowered();
                });
            });
        };
        const qint64 atCounter = parseWhole(sold.value(u"verssement")).valueOr(0);
        if (!credit.credit || credit.paid <= atCounter) {
            mark();
            return;
        }
        const QString size = sold.value(u"taille");
        const bool sized = !size.isEmpty() && size != u"null";
        sale::postReturnLine(sold, 0, sized,
                             {sold.value(u"user"), {}, sold.value(u"nomvente"), m_shopPhone},
                             credit.paid, m_returnKeys[marked], this,
                             [this, marked, done, finish, mark](const WriteResult& answer) {
                                 if (!answer.ok) {
                                     finish();
                                     done(false, answer.status == 0);
                                     return;
                                 }
                                 m_returnKeys.remove(marked);
                                 mark();
                             });
    });
}

void TodaySales::returnCloud(const CloudRecord& document)
{
    const QString id = document.id;
    if (m_returning.contains(id))
        return;
    m_returning.insert(id);
    // The server marks the line whose idd, or else whose unm, is the value sent: the oldest
    // of the day with that unm not yet returned, as found here.
    const QString unm = document.text(QStringLiteral("unm"));
    std::optional<ServerRow> local;
    for (const ServerRow& row : std::as_const(m_venteau)) {
        const Result<sale::LineKind> kind = sale::lineKind(row);
        if (row.value(u"unm") == unm && kind && *kind == sale::LineKind::Sale) {
            local = row;
            break;
        }
    }
    takeBackChecked(local, unm, [this, id](Outcome outcome) {
        m_returning.remove(id);
        if (outcome != Outcome::Stored) {
            if (outcome == Outcome::Refused)
                emit returnFailed();
            else
                emit returnUnchecked();
            emit changed();
            return;
        }
        deleteitems(id);
    });
    emit changed();
}

void TodaySales::deleteitems(const QString& id)
{
    CloudStore::remove(kVente, id, this, [this](const Result<QString>&) { getGroceries(); });
}

} // namespace shop
