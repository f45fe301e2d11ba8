// The SMS sink: authenticated sends are stored and answered 201; anything else is refused.
#include "server_fixture.h"

#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;
using Pairs = ServerFixture::Pairs;

namespace {

const QString kSid = u"AC0123456789abcdef0123456789abcdef"_s;
const QString kToken = u"local-token-1"_s;

QByteArray basic(const QString& user, const QString& password)
{
    return "Basic " + (user + u':' + password).toUtf8().toBase64();
}

// The sid goes into the path as given, so an empty sid leaves an empty segment between two slashes
// rather than being refused here; unconfiguredSinkRefusesEverything relies on that.
QString messagesPath(const QString& sid)
{
    return u"/2010-04-01/Accounts/"_s + sid + u"/Messages.json"_s;
}

} // namespace

class Sms : public QObject
{
    Q_OBJECT
    ServerFixture f;

    // Posts the form url-encoded to the account's messages path; an empty auth sends no
    // Authorization header at all, so the "no credentials" row is a missing header, not an empty
    // one.
    ServerFixture::Reply send(const QString& sid, const QByteArray& auth, const Pairs& form)
    {
        QList<QPair<QByteArray, QByteArray>> headers;
        if (!auth.isEmpty())
            headers.append({"Authorization", auth});
        return f.send("POST", messagesPath(sid), ServerFixture::formBody(form),
                      "application/x-www-form-urlencoded", headers);
    }
    // Counts rows in the database directly, bypassing HTTP; -1 means the count query gave no row,
    // which fails any comparison with 0 instead of passing silently.
    int stored()
    {
        QSqlQuery q = f.db().exec(u"SELECT COUNT(*) FROM `sms_messages`"_s);
        return q.next() ? q.value(0).toInt() : -1;
    }

private slots:
    // A non-empty reason from prepareBackend skips every test in the class.
    void initTestCase()
    {
        if (const QString why = f.prepareBackend(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }
    // The account is registered before each start; unconfiguredSinkRefusesEverything clears it
    // while the server runs, so it must be set again for the next test.
    void init()
    {
        f.setSmsAccount(kSid, kToken);
        f.start();
    }
    void cleanup() { f.stop(); }

    void messageIsQueuedAndStored()
    {
        // The body mixes accented Latin and Arabic so the reply and the stored row must carry it
        // through UTF-8 unchanged.
        const Pairs form{{u"To"_s, u"+213550000000"_s},
                         {u"From"_s, u"+10000000000"_s},
                         {u"Body"_s, u"Votre réparation est prête. شكرا"_s}};
        const auto r = send(kSid, basic(kSid, kToken), form);
        QCOMPARE(r.status, 201);
        QCOMPARE(r.contentType, QByteArray("application/json; charset=utf-8"));
        const QJsonObject m = r.object();
        QCOMPARE(m[u"to"_s].toString(), u"+213550000000"_s);
        QCOMPARE(m[u"from"_s].toString(), u"+10000000000"_s);
        QCOMPARE(m[u"body"_s].toString(), u"Votre réparation est prête. شكرا"_s);
        QCOMPARE(m[u"status"_s].toString(), u"queued"_s);
        QVERIFY(m[u"sid"_s].toString().startsWith(u"SM"_s));
        // A message id is "SM" followed by enough characters to make 34 in all.
        QCOMPARE(m[u"sid"_s].toString().size(), 34);

        // Listing with the same credentials must return exactly one entry equal field for field to
        // the creation reply, so both answers are built from the same stored row.
        const auto list =
            f.send("GET", messagesPath(kSid), {}, {}, {{"Authorization", basic(kSid, kToken)}});
        QCOMPARE(list.status, 200);
        const QJsonArray messages = list.object()[u"messages"_s].toArray();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().toObject(), m);
    }

    // Each row breaks one part of the match between path sid, Basic user, token and scheme; "token
    // prefix" shows the token is compared whole, and "path of another account" sends valid
    // credentials to a path naming a different account.
    void refused_data()
    {
        QTest::addColumn<QString>("pathSid");
        QTest::addColumn<QByteArray>("auth");
        QTest::newRow("no credentials") << kSid << QByteArray();
        QTest::newRow("wrong token") << kSid << basic(kSid, u"local-token-2"_s);
        QTest::newRow("token prefix") << kSid << basic(kSid, u"local-token-"_s);
        QTest::newRow("other account") << kSid << basic(u"ACother"_s, kToken);
        QTest::newRow("path of another account") << u"ACother"_s << basic(kSid, kToken);
        QTest::newRow("not Basic") << kSid << QByteArray("Bearer " + kToken.toUtf8());
    }
    void refused()
    {
        QFETCH(QString, pathSid);
        QFETCH(QByteArray, auth);
        // The form is complete, so the 401 comes from authentication alone, and stored() confirms
        // nothing was written before the refusal.
        const auto r =
            send(pathSid, auth, {{u"To"_s, u"1"_s}, {u"From"_s, u"2"_s}, {u"Body"_s, u"x"_s}});
        QCOMPARE(r.status, 401);
        const QJsonObject e = r.object();
        QCOMPARE(e[u"code"_s].toInt(), 20003);
        QCOMPARE(e[u"status"_s].toInt(), 401);
        QVERIFY(!e[u"message"_s].toString().isEmpty());
        QVERIFY(e[u"more_info"_s].toString().startsWith(u"https://"_s));
        QCOMPARE(stored(), 0);
    }

    void unconfiguredSinkRefusesEverything()
    {
        // With an empty sid and token configured, neither empty credentials on an empty path nor
        // the former valid pair is accepted: an empty account matches nothing.
        f.setSmsAccount({}, {});
        QCOMPARE(send(QString(), basic(QString(), QString()), {{u"To"_s, u"1"_s}}).status, 401);
        QCOMPARE(send(kSid, basic(kSid, kToken), {{u"To"_s, u"1"_s}}).status, 401);
    }

    void messageWithoutRecipientIsRejected()
    {
        // Credentials are valid and only To is missing, so the 400 comes from form checking, and
        // no row is stored.
        const auto r = send(kSid, basic(kSid, kToken), {{u"From"_s, u"2"_s}, {u"Body"_s, u"x"_s}});
        QCOMPARE(r.status, 400);
        QCOMPARE(r.object()[u"code"_s].toInt(), 21604);
        QCOMPARE(stored(), 0);
    }
};

QTEST_GUILESS_MAIN(Sms)
#include "tst_sms.moc"
