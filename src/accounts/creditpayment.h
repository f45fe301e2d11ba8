#pragma once

#include "records/localserver.h"
#include "records/serverrow.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace shop {

// A payment on a credit row on its way to the local server: the new paid total, the payment
// line, and for a row paid off in one go the settled line and the row's delete, each sent once
// the one before it is stored. It belongs to no screen: once its first post is sent it carries
// on whatever becomes of the dialog or the screen, so the takings never miss a payment that
// the row records. A post that fails stops it there; send() sends that post again, under the
// same write key, as the next try. It deletes itself once every post is stored.
class CreditPayment : public QObject
{
    Q_OBJECT
public:
    // `amount` is the payment as typed, `total` the row's new paid total, `paymentLine` the
    // payment's sale line; `settled` the row as listed when the payment pays it off.
    CreditPayment(const QString& rowId, const QString& amount, const QString& total,
                  const FormFields& paymentLine, const std::optional<ServerRow>& settled,
                  const QDateTime& now);
    ~CreditPayment() override;

    // The payment of that credit row that is not stored whole yet, if any.
    static CreditPayment* pendingFor(const QString& rowId);

    const QString& rowId() const { return m_rowId; }
    const QString& amount() const { return m_amount; }
    const QString& total() const { return m_total; }
    bool settles() const { return m_settles; }
    // A post is on its way.
    bool sending() const { return m_sending; }
    // A post failed and waits for the next try.
    bool stopped() const { return m_stopped; }

    // Sends the next post and the rest after it; nothing while a post is on its way.
    void send();

signals:
    // Every post is stored; the payment is deleted right after.
    void stored();
    // A post was refused or not answered: what it records, in French and Arabic.
    void failed(const QString& french, const QString& arabic);

private:
    struct Post {
        QString script;
        FormFields form;
        QString french, arabic;
        QByteArray key = LocalServer::newWriteKey();
    };
    QString m_rowId, m_amount, m_total;
    bool m_settles = false;
    QList<Post> m_posts;
    qsizetype m_next = 0;
    bool m_sending = false;
    bool m_stopped = false;
};

} // namespace shop
