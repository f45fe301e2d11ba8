#include "records/salerecord.h"

#include "records/datepatterns.h"
#include "records/numberformat.h"
#include "records/numbers.h"

namespace shop::sale {
namespace {

Result<QString> textOf(const ServerRow& line, QStringView key)
{
    std::optional<QString> text = line.text(key);
    if (!text)
        return Failure{u"the line has no text under \"" + key + u'"'};
    return std::move(*text);
}

} // namespace

Result<qint64> lineStamp(qint64 lineNumber, const QDateTime& now)
{
    const QDate day = now.date();
    Result<qint64> stamp = lineNumber;
    for (const qint64 factor : {qint64(now.time().minute()), qint64(day.year()), qint64(day.day()),
                                qint64(day.month())}) {
        stamp = multiplyWhole(*stamp, factor);
        if (!stamp)
            return stamp;
    }
    return stamp;
}

std::optional<QString> recordedSize(const ServerRow& line, bool clothing, bool f1)
{
    if (clothing)
        return line.text(u"taille");
    return f1 ? QStringLiteral("NO") : QStringLiteral("null");
}

Result<FormFields> saleLineForm(const ServerRow& line, qint64 lineNumber, const QString& size,
                                const Seller& seller, const QDateTime& now)
{
    const Result<qint64> stamp = lineStamp(lineNumber, now);
    if (!stamp)
        return Failure{stamp.error()};
    struct Key {
        const char16_t* sent;
        const char16_t* read; // the line's key; null for a value of the counter
        QString value;
    };
    const QList<Key> keys{
        {u"id", u"id", {}},
        {u"nomproduit", u"nomproduit", {}},
        {u"prixg", u"prixg", {}},
        {u"prixt", u"prixt", {}},
        {u"priixbini", u"priixbini", {}},
        {u"priixbini2", u"prixbini2", {}},
        {u"codebar", u"codebar", {}},
        {u"time", nullptr, formatDate(now.date(), DatePattern::WeekdayMonthDay)},
        {u"unm", nullptr, formatWhole(*stamp)},
        {u"user", nullptr, seller.user},
        {u"taille", nullptr, size},
        {u"numbon", nullptr, seller.bonNumber},
        {u"verssement", u"verssement", {}},
        {u"cridi", u"cridi", {}},
        {u"retour", nullptr, QStringLiteral("0")},
        {u"qt", u"qt", {}},
        {u"nom", nullptr, seller.nomvente},
        {u"telephone", nullptr, seller.telephonevente},
        {u"prixg2", u"prixg2", {}},
    };
    FormFields form;
    for (const Key& key : keys) {
        if (!key.read) {
            form.append({QString::fromUtf16(key.sent), key.value});
            continue;
        }
        Result<QString> value = textOf(line, key.read);
        if (!value)
            return Failure{value.error()};
        form.append({QString::fromUtf16(key.sent), std::move(value).value()});
    }
    return form;
}

Result<CloudDocument> cloudSaleDoc(const ServerRow& line, qint64 lineNumber, const QString& user,
                                   const QString& size, const QString& shopPhone,
                                   const QDateTime& now)
{
    const Result<qint64> stamp = lineStamp(lineNumber, now);
    if (!stamp)
        return Failure{stamp.error()};
    CloudDocument document;
    for (const char16_t* key :
         {u"id", u"nomproduit", u"prixg", u"prixt", u"priixbini", u"codebar"}) {
        const Result<QString> value = textOf(line, key);
        if (!value)
            return Failure{value.error()};
        document.addString(QString::fromUtf16(key), *value);
    }
    const QDate day = now.date();
    document.addString(QStringLiteral("date"), formatDate(day, DatePattern::YearMonthDay))
        .addString(QStringLiteral("yearr"), formatDate(day, DatePattern::Year))
        .addString(QStringLiteral("mois"), formatDate(day, DatePattern::YearMonth))
        .addString(QStringLiteral("telephone"), shopPhone)
        .addString(QStringLiteral("user"), user)
        .addString(QStringLiteral("unm"), formatWhole(*stamp))
        .addString(QStringLiteral("taille"), size);
    return document;
}

Result<bool> checkAmounts(const QList<ServerRow>& cart)
{
    for (qsizetype i = 0; i < cart.size(); ++i) {
        for (const char16_t* key : {u"prixt", u"qt"}) {
            const std::optional<QString> text = cart[i].text(key);
            if (!text || !parseWhole(*text))
                return Failure{QStringLiteral("line %1: %2 \"%3\" is not a whole number")
                                   .arg(i + 1)
                                   .arg(QString::fromUtf16(key), text.value_or(QString()))};
        }
    }
    return true;
}

QByteArray LineKeys::keyFor(const ServerRow& line)
{
    const QString codebar = line.value(u"codebar");
    const auto sent = m_sent.constFind(codebar);
    if (sent != m_sent.cend() && sent->line == line)
        return sent->key;
    const QByteArray key = LocalServer::newWriteKey();
    m_sent.insert(codebar, Sent{line, key});
    return key;
}

} // namespace shop::sale
