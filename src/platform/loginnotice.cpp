/*
 * Builds the two login notices from values handed in: a cloud record of the user, shop, time and
 * program version, and the SMS recipient and text. None of the builders reads the clock.
 */
#include "platform/loginnotice.h"
#include "settings/version.h"

namespace shop {

double programVersion()
{
    // The project's major.minor as a real number.
    return SHOP_PROGRAM_VERSION;
}

QString hoursMinutes(const QTime& time)
{
    // No zero padding: 14:07 gives "14:7", in both the record and the SMS.
    return QString::number(time.hour()) + u':' + QString::number(time.minute());
}

CloudDocument loginRecord(const LoginUser& user, const QString& shopPhone, const QString& shopName,
                          const QDateTime& at)
{
    CloudDocument record;
    // Each addString returns the document, so the fields chain in the order the record keeps.
    record.addString(QStringLiteral("nom"), user.nom)
        .addString(QStringLiteral("prenom"), user.prenom)
        .addString(QStringLiteral("card"), user.card)
        .addString(QStringLiteral("telephone"), shopPhone)
        .addString(QStringLiteral("user"), shopName)
        .addString(QStringLiteral("time"), at.date().toString(u"yyyy-MM-dd"))
        .addString(QStringLiteral("hours/munits"), hoursMinutes(at.time()))
        .addDouble(QStringLiteral("version"), programVersion());
    return record;
}

QString loginSmsRecipient(const QString& shopPhone)
{
    // The phone is appended unchanged: "551234567" gives "+213551234567".
    return u"+213" + shopPhone;
}

QString loginSmsBody(const QString& shopName, const LoginUser& user, const QDateTime& at)
{
    // Date and time are formatted as in loginRecord, so the SMS and the record agree for the same
    // moment.
    return u"Bienvenue votre boutique " + shopName + u"  a été ouverte par " + user.nom + u' ' +
           user.prenom + u" a " + at.date().toString(u"yyyy-MM-dd") + u'/' +
           hoursMinutes(at.time()) + u", palimor souhaite a vous une  Bonne journée";
}

} // namespace shop
