#include "counter/clientsale.h"

#include "records/datepatterns.h"

namespace shop::clientsale {

qsizetype findClient(const QList<ServerRow>& clients, const QString& phone)
{
    for (qsizetype i = 0; i < clients.size(); ++i) {
        if (clients.at(i).text(u"numtelephone") == phone)
            return i;
    }
    return -1;
}

Result<FormFields> clientPurchaseForm(const ServerRow& line, const QString& client,
                                      const QString& phone, const QDateTime& now)
{
    FormFields form;
    for (const char* key : {"id", "nomproduit", "prixg", "prixt", "priixbini", "codebar"}) {
        const QString name = QString::fromLatin1(key);
        const std::optional<QString> value = line.text(name);
        if (!value)
            return Failure{QStringLiteral("the line has no ") + name};
        form.append({name, *value});
    }
    form.append({QStringLiteral("time"), formatDate(now.date(), DatePattern::WeekdayMonthDay)});
    form.append({QStringLiteral("user"), client});
    form.append({QStringLiteral("phone"), phone});
    return form;
}

} // namespace shop::clientsale
