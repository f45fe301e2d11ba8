#include "accounts/creditpayment.h"

#include "accounts/creditrules.h"
#include "records/salerecord.h"

#include <QCoreApplication>
#include <QHash>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCreditPayment, "shop.accounts.payment")

namespace shop {

using namespace Qt::StringLiterals;

namespace {

// One payment per credit row at a time, found again by the row whose dialog opens next.
QHash<QString, CreditPayment*>& pendingPayments()
{
    static QHash<QString, CreditPayment*> payments;
    return payments;
}

} // namespace

CreditPayment::CreditPayment(const QString& rowId, const QString& amount, const QString& total,
                             const FormFields& paymentLine,
                             const std::optional<ServerRow>& settled, const QDateTime& now)
    // The application owns it, not the screen: leaving the screen does not stop the posts.
    : QObject(QCoreApplication::instance()), m_rowId(rowId), m_amount(amount), m_total(total),
      m_settles(settled.has_value())
{
    m_posts.append({QString::fromLatin1(credit::kSetPaid),
                    {{u"nom"_s, rowId}, {u"cridi"_s, total}},
                    u"le total versé"_s,
                    u"المبلغ المدفوع"_s});
    m_posts.append({QString::fromLatin1(sale::kScript), paymentLine, u"la ligne de versement"_s,
                    u"سطر الدفع"_s});
    if (settled) {
        m_posts.append({QString::fromLatin1(sale::kScript), credit::settledLine(*settled, now),
                        u"la vente du crédit réglé"_s, u"بيع الدين المسدد"_s});
        m_posts.append({QString::fromLatin1(credit::kDelete),
                        {{u"nom"_s, settled->value(u"id")}},
                        u"la suppression du crédit réglé"_s,
                        u"حذف الدين المسدد"_s});
    }
    pendingPayments().insert(m_rowId, this);
}

CreditPayment::~CreditPayment()
{
    if (pendingPayments().value(m_rowId) == this)
        pendingPayments().remove(m_rowId);
}

CreditPayment* CreditPayment::pendingFor(const QString& rowId)
{
    return pendingPayments().value(rowId);
}

void CreditPayment::send()
{
    if (m_sending || m_next >= m_posts.size())
        return;
    m_sending = true;
    m_stopped = false;
    const Post& post = m_posts.at(m_next);
    LocalServer::write(post.script, post.form, post.key, this, [this](const WriteResult& done) {
        m_sending = false;
        const Post& sent = m_posts.at(m_next);
        if (!done.ok) {
            qCWarning(lcCreditPayment).noquote()
                << "credit row" << m_rowId << sent.script << "failed:" << done.error;
            m_stopped = true;
            emit failed(sent.french, sent.arabic);
            return;
        }
        if (++m_next < m_posts.size()) {
            send();
            return;
        }
        pendingPayments().remove(m_rowId);
        emit stored();
        deleteLater();
    });
}

} // namespace shop
