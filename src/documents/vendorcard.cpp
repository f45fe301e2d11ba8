/*
 * Builds a vCard 3.0 text for the software vendor from nine named values. cardValue reads each
 * value first from the environment, then from the outside settings ini file. The values are
 * inserted as they are, joined by fixed vCard property lines.
 */
#include "documents/vendorcard.h"

#include "settings/outsidesettings.h"

#include <QSettings>

namespace shop {
namespace {

QString cardValue(const QSettings& ini, const char* name)
{
    // "name" becomes SHOP_VENDOR_CARD_NAME. A variable that is set but empty still wins and gives
    // an empty field.
    const QByteArray env = "SHOP_VENDOR_CARD_" + QByteArray(name).toUpper();
    if (qEnvironmentVariableIsSet(env.constData()))
        return qEnvironmentVariable(env.constData());
    // A key missing from the ini file reads as an empty text.
    return ini.value(QStringLiteral("vendor/card_") + QString::fromLatin1(name)).toString();
}

} // namespace

QString vendorVCard()
{
    const QSettings ini(outsideSettingsFile(), QSettings::IniFormat);
    const auto value = [&](const char* name) { return cardValue(ini, name); };
    // ADR starts with two empty parts (post office box and extended address), followed by street,
    // locality, region, postcode and country.
    return QStringLiteral("BEGIN:VCARD\nVERSION:3.0\nN:") + value("name") +
           QStringLiteral("\nTEL;TYPE=CELL:") + value("mobile") + QStringLiteral("\nEMAIL:") +
           value("email") + QStringLiteral("\nADR:;;") + value("street") + QLatin1Char(';') +
           value("locality") + QLatin1Char(';') + value("region") + QLatin1Char(';') +
           value("postcode") + QLatin1Char(';') + value("country") + QStringLiteral("\nURL:") +
           value("url") + QStringLiteral("\nEND:VCARD");
}

} // namespace shop
