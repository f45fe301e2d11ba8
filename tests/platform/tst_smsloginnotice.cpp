/*
 * Checks the login-notice helpers: loginRecord builds a CloudDocument whose eight fields come in a
 * fixed order with fixed types, hoursMinutes formats a time, and loginSmsBody and
 * loginSmsRecipient build the SMS text and number. These are plain functions with no widgets or
 * event loop, hence QTEST_APPLESS_MAIN.
 */
#include "platform/loginnotice.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace shop;

class TestLoginNotice : public QObject
{
    Q_OBJECT

private slots:
    void recordFieldsInOrderWithTheirTypes()
    {
        // The three LoginUser values fill the first three fields, in order.
        const LoginUser user{QStringLiteral("Benali"), QStringLiteral("Amine"),
                             QStringLiteral("0661000000")};
        // The phone goes to "telephone" and the shop name to "user". The date-time is split into
        // "time" (the date) and "hours/munits" (hours:minutes).
        const CloudDocument record =
            loginRecord(user, QStringLiteral("0550123456"), QStringLiteral("Étoile Phone"),
                        QDateTime(QDate(2026, 3, 3), QTime(9, 5, 42)));

        QStringList names;
        for (const CloudDocument::Field& field : record.fields())
            names.append(field.name);
        // QCOMPARE on the name list checks order as well as presence.
        QCOMPARE(names, (QStringList{u"nom"_qs, u"prenom"_qs, u"card"_qs, u"telephone"_qs,
                                     u"user"_qs, u"time"_qs, u"hours/munits"_qs, u"version"_qs}));

        // The first seven fields are strings; the eighth, "version", is a Double checked apart.
        const QStringList texts{u"Benali"_qs,     u"Amine"_qs,        u"0661000000"_qs,
                                u"0550123456"_qs, u"Étoile Phone"_qs, u"2026-03-03"_qs,
                                u"9:5"_qs};
        for (qsizetype i = 0; i < texts.size(); ++i) {
            QCOMPARE(record.fields()[i].type, CloudDocument::Type::String);
            QCOMPARE(record.fields()[i].text, texts[i]);
        }
        // The shop's name goes under "user", not the person's.
        QCOMPARE(record.fields()[4].name, u"user"_qs);
        QCOMPARE(record.fields()[7].type, CloudDocument::Type::Double);
        QCOMPARE(record.fields()[7].real, 3.7);

        // In the JSON form a Double field is stored as "doubleValue" under "fields"/"version".
        const QJsonObject version = QJsonDocument::fromJson(record.toJson())
                                        .object()[u"fields"]
                                        .toObject()[u"version"]
                                        .toObject();
        QCOMPARE(version[u"doubleValue"].toDouble(), 3.7);
    }

    void hoursAndMinutesWithoutLeadingZeros_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("expected");
        // Neither part is zero-padded: 9 and 5 give "9:5".
        QTest::newRow("09:05") << QTime(9, 5) << u"9:5"_qs;
        QTest::newRow("midnight") << QTime(0, 0) << u"0:0"_qs;
        // Seconds are dropped, not rounded: 23:59:59 gives "23:59".
        QTest::newRow("23:59") << QTime(23, 59, 59) << u"23:59"_qs;
        QTest::newRow("10:30") << QTime(10, 30) << u"10:30"_qs;
    }

    void hoursAndMinutesWithoutLeadingZeros()
    {
        QFETCH(QTime, time);
        QFETCH(QString, expected);
        QCOMPARE(hoursMinutes(time), expected);
    }

    void smsWordsAndRecipient()
    {
        // An empty third value does not show in the body.
        const LoginUser user{QStringLiteral("Benali"), QStringLiteral("Amine"), QString()};
        // The two spaces after the shop name are part of the fixed text.
        QCOMPARE(
            loginSmsBody(QStringLiteral("Étoile"), user, QDateTime(QDate(2026, 3, 3), QTime(9, 5))),
            u"Bienvenue votre boutique Étoile  a été ouverte par Benali Amine a "
            u"2026-03-03/9:5, palimor souhaite a vous une  Bonne journée"_qs);
        // The prefix is put before the shop phone, which is kept as given, leading zero included.
        QCOMPARE(loginSmsRecipient(QStringLiteral("0550123456")), u"+2130550123456"_qs);
        // An empty shop phone leaves the bare prefix, which the provider refuses.
        QCOMPARE(loginSmsRecipient(QString()), u"+213"_qs);
    }
};

QTEST_APPLESS_MAIN(TestLoginNotice)
#include "tst_smsloginnotice.moc"
