/*
 * Checks where shop::outsideValue finds each outside setting: an environment variable wins over
 * the INI file that SHOP_SETTINGS_FILE names, the file is used when the variable is unset, and a
 * setting found in neither is empty.
 */
#include "settings/outsidesettings.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using shop::Outside;

class TestOutsideSettings : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // The variable is set before outsideSettingsFile is called, so the INI values below go
        // into the temporary file.
        qputenv("SHOP_SETTINGS_FILE", m_dir.filePath(QStringLiteral("settings.ini")).toUtf8());
        QSettings ini(shop::outsideSettingsFile(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("server/url"), QStringLiteral("http://127.0.0.1:9000"));
        ini.setValue(QStringLiteral("sms/account"), QStringLiteral("ACini"));
    }

    void valueSources()
    {
        qunsetenv("SHOP_SERVER_URL");
        qunsetenv("SHOP_CLOUD_PROJECT");
        qputenv("SHOP_SMS_ACCOUNT", "ACenv");
        QCOMPARE(shop::outsideValue(Outside::ServerUrl), QStringLiteral("http://127.0.0.1:9000"));
        QCOMPARE(shop::outsideValue(Outside::SmsAccount), QStringLiteral("ACenv"));
        // Nothing is built in.
        QCOMPARE(shop::outsideValue(Outside::CloudProject), QString());
        qputenv("SHOP_SERVER_URL", "http://127.0.0.1:8080");
        QCOMPARE(shop::outsideValue(Outside::ServerUrl), QStringLiteral("http://127.0.0.1:8080"));
    }
};

QTEST_GUILESS_MAIN(TestOutsideSettings)
#include "tst_outsidesettings.moc"
