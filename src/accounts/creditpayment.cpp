#include "accounts/creditpayment.h"

#include "accounts/creditrules.h"
#include "records/creditrowturn.h"
#include "records/salerecord.h"
#include "settings/preferencestore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

Q_LOGGING_CATEGORY(lcCreditPayment, "shop.accounts.payment")

namespace shop {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// About half a minute of pauses: a server held up for longer is told as a stopped payment,
// which the next "OK" or the next start takes up again.
const QList<std::chrono::milliseconds> kResendPauses{1s, 2s, 4s, 8s, 15s};

struct Book {
    std::unique_ptr<credit::PaymentBook> kept;
    // One payment per credit row of a database at a time, found again by the row whose
    // dialog opens next.
    QHash<QString, CreditPayment*> live;
};

Book& book()
{
    static Book theBook;
    if (!theBook.kept)
        theBook.kept = std::make_unique<credit::PaymentBook>(
            QFileInfo(PreferenceStore::instance().filePath()).absolutePath());
    return theBook;
}

QString liveKey(const QString& database, const QString& rowId)
{
    return database + u'\n' + rowId;
}

// What a post records: the paid total (with its payment line when it carries it), the payment
// line of a payment kept by an earlier version, then for a settled row its sale line and its
// delete.
std::pair<QString, QString> postName(const credit::KeptPayment& kept, qsizetype index)
{
    const credit::KeptPost& post = kept.posts.at(index);
    if (post.script == QLatin1StringView(credit::kSetPaid))
        return {u"le total versé"_s, u"المبلغ المدفوع"_s};
    if (post.script != QLatin1StringView(sale::kScript))
        return {u"la suppression du crédit réglé"_s, u"حذف الدين المسدد"_s};
    const bool paymentLine = std::any_of(post.form.cbegin(), post.form.cend(), [](const auto& kv) {
        return kv.first == u"verssement"_s;
    });
    if (paymentLine)
        return {u"la ligne de versement"_s, u"سطر الدفع"_s};
    return {u"la vente du crédit réglé"_s, u"بيع الدين المسدد"_s};
}

} // namespace

CreditPayment::CreditPayment(const QString& rowId, const QString& amount, const QString& total,
                             const QString& paidRead, const FormFields& paymentLine,
                             const std::optional<ServerRow>& settled, const QDateTime& now,
                             const QString& client)
    // The application owns it, not the screen: leaving the screen does not stop the posts.
    : QObject(QCoreApplication::instance())
{
    m_kept.database = LocalServer::databaseIdentity();
    m_kept.rowId = rowId;
    m_kept.client = client;
    m_kept.amount = amount;
    m_kept.total = total;
    m_kept.settles = settled.has_value();
    const auto post = [this](const char* script, const FormFields& form) {
        m_kept.posts.append({QString::fromLatin1(script), form, LocalServer::newWriteKey()});
    };
    // The new paid total and its payment line in one write: stored together or not at all, so
    // a lost answer or a refusal between them can never leave the row paid with no line (or
    // the reverse).
    post(credit::kSetPaid, credit::paidTotalForm(rowId, total, paidRead, paymentLine));
    // A settled row is kept, paid: its line's return later finds what was paid on it.
    if (settled)
        post(sale::kScript, credit::settledLine(*settled, now));
    track();
    // Kept before anything is sent: an end of the program between two posts loses nothing.
    // Not kept, nothing is sent (send() says why and tries to keep it again).
    m_unkept = !book().kept->keep(m_kept);
    m_stopped = m_unkept;
}

CreditPayment::CreditPayment(const credit::KeptPayment& kept)
    : QObject(QCoreApplication::instance()), m_kept(kept), m_stopped(true)
{
    track();
    // Cut short by the end of a run, it may be stored in part: its row waits for it.
    sale::holdForPayment(m_kept.rowId, this);
}

void CreditPayment::track()
{
    book().live.insert(liveKey(m_kept.database, m_kept.rowId), this);
}

CreditPayment::~CreditPayment()
{
    const QString key = liveKey(m_kept.database, m_kept.rowId);
    if (book().live.value(key) == this)
        book().live.remove(key);
    sale::releaseForPayment(m_kept.rowId, this);
}

CreditPayment* CreditPayment::pendingFor(const QString& rowId)
{
    const QString database = LocalServer::databaseIdentity();
    if (CreditPayment* going = book().live.value(liveKey(database, rowId)))
        return going;
    if (const std::optional<credit::KeptPayment> kept = book().kept->find(database, rowId)) {
        qCInfo(lcCreditPayment).noquote()
            << "credit row" << rowId << "has a payment of" << kept->amount
            << "kept from an earlier run, stopped at post" << kept->next + 1;
        return new CreditPayment(*kept);
    }
    return nullptr;
}

QList<credit::KeptPayment> CreditPayment::letGoDeletedRows(const QList<ServerRow>& listed)
{
    const QString database = LocalServer::databaseIdentity();
    QList<credit::KeptPayment> orphans;
    for (const credit::KeptPayment& kept : book().kept->of(database)) {
        const bool gone = std::none_of(listed.cbegin(), listed.cend(), [&](const ServerRow& row) {
            return row.value(u"id") == kept.rowId;
        });
        CreditPayment* going = book().live.value(liveKey(database, kept.rowId));
        if (!gone || (going && going->sending()))
            continue;
        if (kept.settles && kept.next == kept.posts.size() - 1) {
            qCInfo(lcCreditPayment).noquote()
                << "credit row" << kept.rowId
                << "was settled and deleted: its payment is stored whole";
        } else {
            // Its row went another way: no dialog can ever finish it. Told once, then let go.
            qCWarning(lcCreditPayment).noquote()
                << "credit row" << kept.rowId << "is gone: its payment of" << kept.amount
                << "stopped at post" << kept.next + 1 << "is let go";
            orphans.append(kept);
        }
        delete going;
        book().kept->drop(database, kept.rowId);
    }
    return orphans;
}

QList<credit::KeptPayment> CreditPayment::ofOtherDatabases()
{
    const QString database = LocalServer::databaseIdentity();
    return database.isEmpty() ? QList<credit::KeptPayment>{} : book().kept->otherThan(database);
}

QList<credit::UnreadPayment> CreditPayment::unreadable()
{
    return book().kept->unreadable();
}

void CreditPayment::toldUnreadable()
{
    book().kept->toldUnreadable();
}

void CreditPayment::holdRowsOfKeptPayments()
{
    // Taken up, the kept payment holds its row itself.
    sale::setKeptPaymentLookup([](const QString& rowId) { return pendingFor(rowId) != nullptr; });
    sale::setPaymentsInDoubtLookup([] {
        // Those of the database in service (all of them while it is not known yet).
        const QString database = LocalServer::databaseIdentity();
        QList<sale::PaymentInDoubt> found;
        for (const credit::KeptPayment& kept : book().kept->all()) {
            if (database.isEmpty() || kept.database == database)
                found.append({kept.rowId, kept.client, kept.amount});
        }
        return found;
    });
}

void CreditPayment::useFolder(const QString& folder)
{
    Book& theBook = book();
    const QList<CreditPayment*> going = theBook.live.values();
    theBook.live.clear();
    qDeleteAll(going);
    theBook.kept = std::make_unique<credit::PaymentBook>(folder);
}

void CreditPayment::forget()
{
    book().kept->drop(m_kept.database, m_kept.rowId);
    sale::releaseForPayment(m_kept.rowId, this);
}

void CreditPayment::send()
{
    if (m_sending || m_kept.next >= m_kept.posts.size())
        return;
    if (m_unkept && (m_unkept = !book().kept->keep(m_kept))) {
        m_stopped = true;
        const QString file = book().kept->filePath();
        emit notKept(u"Le versement n'est pas envoyé : il ne peut pas être gardé dans %1 "
                     "(dossier en lecture seule ou disque plein). Libérez de la place ou "
                     "corrigez les droits, puis « OK » l'envoie."_s.arg(file),
                     u"لم يرسل الدفع: تعذر حفظه في %1 (مجلد للقراءة فقط أو قرص ممتلئ). "
                     "وفر مساحة أو صحح الصلاحيات ثم اضغط «OK» لإرساله."_s.arg(file));
        return;
    }
    // From its first post until it is stored whole, no return of its line works on its row.
    sale::holdForPayment(m_kept.rowId, this);
    m_sending = true;
    m_stopped = false;
    const credit::KeptPost& post = m_kept.posts.at(m_kept.next);
    LocalServer::write(post.script, post.form, post.key, this,
                       [this](const WriteResult& done) { answered(done); });
}

void CreditPayment::answered(const WriteResult& done)
{
    const credit::KeptPost& sent = m_kept.posts.at(m_kept.next);
    if (!done.ok) {
        qCWarning(lcCreditPayment).noquote()
            << "credit row" << m_kept.rowId << sent.script << "failed:" << done.error;
        // No answer: the server may have stored it. It is sent again under its key, never
        // skipped and never stored twice.
        if (done.status == 0 && m_resends < kResendPauses.size()) {
            QTimer::singleShot(kResendPauses.at(m_resends++), this, [this] {
                m_sending = false;
                send();
            });
            const auto [french, arabic] = postName(m_kept, m_kept.next);
            emit resending(french, arabic);
            return;
        }
        m_sending = false;
        m_resends = 0;
        const auto [french, arabic] = postName(m_kept, m_kept.next);
        if (done.status == 0) {
            // Still no answer: it may be stored. Never told as not recorded.
            m_stopped = true;
            emit unconfirmed(french, arabic);
            return;
        }
        if (done.status == 409 && m_kept.next == 0) {
            // Nothing of it was stored and sending it again can only be refused again: kept,
            // it would ask the seller to finish a payment on goods already taken back.
            book().kept->drop(m_kept.database, m_kept.rowId);
            book().live.remove(liveKey(m_kept.database, m_kept.rowId));
            sale::releaseForPayment(m_kept.rowId, this);
            emit refused(french, arabic);
            deleteLater();
            return;
        }
        m_stopped = true;
        emit failed(french, arabic);
        return;
    }
    m_sending = false;
    m_resends = 0;
    if (++m_kept.next < m_kept.posts.size()) {
        book().kept->keep(m_kept);
        send();
        return;
    }
    book().kept->drop(m_kept.database, m_kept.rowId);
    book().live.remove(liveKey(m_kept.database, m_kept.rowId));
    sale::releaseForPayment(m_kept.rowId, this);
    emit stored();
    deleteLater();
}

} // namespace shop
