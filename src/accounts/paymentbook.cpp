#include "accounts/paymentbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>

Q_DECLARE_LOGGING_CATEGORY(lcCreditPayment)

namespace shop::credit {

using namespace Qt::StringLiterals;

namespace {

QJsonObject toJson(const KeptPayment& payment)
{
    QJsonArray posts;
    for (const KeptPost& post : payment.posts) {
        QJsonArray form;
        for (const auto& [key, value] : post.form)
            form.append(QJsonArray{key, value});
        posts.append(QJsonObject{{u"script"_s, post.script},
                                 {u"key"_s, QString::fromLatin1(post.key)},
                                 {u"form"_s, form}});
    }
    return {{u"database"_s, payment.database}, {u"row"_s, payment.rowId},
            {u"amount"_s, payment.amount},     {u"total"_s, payment.total},
            {u"settles"_s, payment.settles},   {u"next"_s, qint64(payment.next)},
            {u"posts"_s, posts}};
}

std::optional<KeptPayment> fromJson(const QJsonObject& object)
{
    KeptPayment payment;
    for (const char* key : {"database", "row", "amount", "total"}) {
        if (!object.value(QLatin1StringView(key)).isString())
            return std::nullopt;
    }
    payment.database = object.value(u"database").toString();
    payment.rowId = object.value(u"row").toString();
    payment.amount = object.value(u"amount").toString();
    payment.total = object.value(u"total").toString();
    payment.settles = object.value(u"settles").toBool();
    for (const QJsonValue& value : object.value(u"posts").toArray()) {
        const QJsonObject post = value.toObject();
        if (!post.value(u"script").isString() || post.value(u"key").toString().isEmpty())
            return std::nullopt;
        KeptPost kept{post.value(u"script").toString(), {},
                      post.value(u"key").toString().toLatin1()};
        for (const QJsonValue& pair : post.value(u"form").toArray()) {
            const QJsonArray both = pair.toArray();
            if (both.size() != 2 || !both.at(0).isString() || !both.at(1).isString())
                return std::nullopt;
            kept.form.append({both.at(0).toString(), both.at(1).toString()});
        }
        payment.posts.append(kept);
    }
    const qint64 next = object.value(u"next").toInteger(-1);
    if (payment.posts.isEmpty() || next < 0 || next >= payment.posts.size())
        return std::nullopt;
    payment.next = qsizetype(next);
    return payment;
}

} // namespace

PaymentBook::PaymentBook(const QString& folder)
    : m_path(QDir(folder).filePath(u"credit-payments.json"_s))
{
    QFile file(m_path);
    if (!file.exists())
        return;
    QJsonParseError error{};
    const QJsonDocument document =
        file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll(), &error)
                                       : QJsonDocument();
    file.close();
    if (!document.isObject()) {
        // Set aside, not overwritten: whoever looks into it may still finish those payments.
        const QString aside = m_path + u".unreadable"_s;
        QFile::remove(aside);
        QFile::rename(m_path, aside);
        qCWarning(lcCreditPayment).noquote()
            << "the unfinished credit payments do not read; kept as" << aside;
        return;
    }
    for (const QJsonValue& value : document.object().value(u"payments").toArray()) {
        if (const std::optional<KeptPayment> payment = fromJson(value.toObject()))
            m_payments.append(*payment);
        else
            qCWarning(lcCreditPayment).noquote()
                << "an unfinished credit payment does not read and is left out";
    }
}

std::optional<KeptPayment> PaymentBook::find(const QString& database, const QString& rowId) const
{
    for (const KeptPayment& payment : m_payments) {
        if (payment.database == database && payment.rowId == rowId)
            return payment;
    }
    return std::nullopt;
}

QList<KeptPayment> PaymentBook::of(const QString& database) const
{
    QList<KeptPayment> found;
    for (const KeptPayment& payment : m_payments) {
        if (payment.database == database)
            found.append(payment);
    }
    return found;
}

bool PaymentBook::keep(const KeptPayment& payment)
{
    bool replaced = false;
    for (KeptPayment& kept : m_payments) {
        if (kept.database == payment.database && kept.rowId == payment.rowId) {
            kept = payment;
            replaced = true;
        }
    }
    if (!replaced)
        m_payments.append(payment);
    return write();
}

bool PaymentBook::drop(const QString& database, const QString& rowId)
{
    const qsizetype dropped = m_payments.removeIf([&](const KeptPayment& kept) {
        return kept.database == database && kept.rowId == rowId;
    });
    return dropped == 0 || write();
}

bool PaymentBook::write()
{
    if (m_payments.isEmpty())
        return !QFile::exists(m_path) || QFile::remove(m_path);
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QJsonArray payments;
    for (const KeptPayment& payment : m_payments)
        payments.append(toJson(payment));
    QSaveFile file(m_path);
    const bool written =
        file.open(QIODevice::WriteOnly) &&
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
        file.write(QJsonDocument(QJsonObject{{u"payments"_s, payments}}).toJson()) >= 0 &&
        file.commit();
    if (!written)
        qCWarning(lcCreditPayment).noquote()
            << "the unfinished credit payments could not be kept in" << m_path << ":"
            << file.errorString();
    return written;
}

} // namespace shop::credit
