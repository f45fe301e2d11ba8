// Server-wide rules: what every read answers, how bad input is refused without changing
// anything, texts kept byte for byte, and database failures.
#include "http_error.h"
#include "server_fixture.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using Pairs = ServerFixture::Pairs;
using shop::server::Request;

namespace {

// The 18 read endpoints. seed writes a row each of them shows, snapshot concatenates their
// answers, and lastelment.php is the only one whose value is a number.
const QStringList kReads{u"user.php"_s,        u"getclient.php"_s,   u"client.php"_s,
                         u"vent.php"_s,        u"vessale.php"_s,     u"stock.php"_s,
                         u"vented.php"_s,      u"get_add.php"_s,     u"lastelment.php"_s,
                         u"venteh.php"_s,      u"year.php"_s,        u"mois.php"_s,
                         u"vessalemois.php"_s, u"vessaleanne.php"_s, u"getvente.php"_s,
                         u"crid1.php"_s,       u"repartion.php"_s,   u"show.php"_s};

// Builds a request to hand straight to Service::handle, with no socket. An empty type leaves out
// the Content-Type header, and the default is a plain form type without a charset.
Request formPost(const QString& endpoint, const QByteArray& body,
                 const QByteArray& type = "application/x-www-form-urlencoded")
{
    Request r;
    r.method = "POST";
    r.path = u"/torvane/"_s + endpoint;
    r.body = body;
    if (!type.isEmpty())
        r.headers.append({"Content-Type", type});
    return r;
}

} // namespace

class Protocol : public QObject
{
    Q_OBJECT
    ServerFixture f;

    // One row in every table that a read shows.
    void seed()
    {
        // One write per table a read shows, chosen so that every read in kReads answers exactly
        // one row; empty strings such as exp are accepted values.
        f.write(u"addclass.php"_s, {{u"id"_s, u"1"_s},
                                    {u"nomproduit"_s, u"Huile"_s},
                                    {u"prixg"_s, u"150"_s},
                                    {u"prixt"_s, u"200"_s},
                                    {u"priixbini"_s, u"50"_s},
                                    {u"codebar"_s, u"A"_s},
                                    {u"stock"_s, u"24"_s},
                                    {u"time"_s, u"t"_s},
                                    {u"exp"_s, u""_s},
                                    {u"prixt2"_s, u"190"_s},
                                    {u"fornuseur"_s, u"S"_s},
                                    {u"numfornuseur"_s, u"0661"_s},
                                    {u"prixg2"_s, u"150"_s},
                                    {u"qtac"_s, u"24"_s},
                                    {u"priixbini2"_s, u"50.0"_s}});
        f.write(u"advente.php"_s, {{u"id"_s, u"1"_s},
                                   {u"nomproduit"_s, u"Huile"_s},
                                   {u"prixg"_s, u"150"_s},
                                   {u"prixt"_s, u"200"_s},
                                   {u"priixbini"_s, u"50"_s},
                                   {u"time"_s, u"t"_s},
                                   {u"codebar"_s, u"A"_s}});
        f.write(u"cridi.php"_s, {{u"nom"_s, u"K"_s},
                                 {u"prenom"_s, u""_s},
                                 {u"card"_s, u""_s},
                                 {u"telephone"_s, u"K"_s},
                                 {u"nomproduit"_s, u"Frigo"_s},
                                 {u"prixt"_s, u"900"_s},
                                 {u"prixg"_s, u"700"_s},
                                 {u"priixbini"_s, u"200"_s},
                                 {u"cridi"_s, u"100"_s},
                                 {u"numbon"_s, u"1"_s},
                                 {u"qut"_s, u"1"_s}});
        f.write(u"rip.php"_s, {{u"nom"_s, u"Y"_s},
                               {u"nomproduit"_s, u"A5"_s},
                               {u"prixg"_s, u"1"_s},
                               {u"prixt"_s, u"2"_s},
                               {u"priixbini"_s, u"1"_s},
                               {u"numbon"_s, u"8"_s},
                               {u"date_retour"_s, u""_s},
                               {u"telephone"_s, u"Y"_s},
                               {u"problem"_s, u"p"_s},
                               {u"total"_s, u"0"_s}});
        f.write(u"utulisateur.php"_s, {{u"nom"_s, u"B"_s},
                                       {u"prenom"_s, u"S"_s},
                                       {u"date"_s, u""_s},
                                       {u"card"_s, u"0550"_s},
                                       {u"mot_de_pass"_s, u"h"_s}});
        f.write(u"addclient.php"_s, {{u"nom"_s, u"N"_s}, {u"telephone"_s, u"0550"_s}});
        f.write(u"historique.php"_s,
                {{u"nom"_s, u"B"_s}, {u"prenom"_s, u"S"_s}, {u"card"_s, u"0550"_s}});
    }
    // Concatenates every read's body with newline separators, so two equal snapshots mean no read
    // answered differently.
    QByteArray snapshot()
    {
        QByteArray all;
        for (const QString& read : kReads)
            all += f.get(u"/torvane/"_s + read).body + '\n';
        return all;
    }

private slots:
    void initTestCase()
    {
        if (const QString why = f.prepareBackend(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    void everyReadAnswersStrings_data()
    {
        QTest::addColumn<QString>("endpoint");
        for (const QString& read : kReads)
            QTest::newRow(qPrintable(read)) << read;
    }
    // After seeding, each read must answer 200 with JSON content type and a parseable array of one
    // non-empty row whose values are all strings, except lastelment.php's number.
    void everyReadAnswersStrings()
    {
        QFETCH(QString, endpoint);
        seed();
        const auto r = f.get(u"/torvane/"_s + endpoint);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.contentType, QByteArray("application/json; charset=utf-8"));
        QJsonParseError error;
        const QJsonArray rows = QJsonDocument::fromJson(r.body, &error).array();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(rows.size(), 1);
        const QJsonObject row = rows.first().toObject();
        QVERIFY(!row.isEmpty());
        for (auto it = row.begin(); it != row.end(); ++it) {
            if (endpoint == u"lastelment.php"_s)
                QVERIFY(it.value().isDouble()); // the one number of the contract
            else
                QVERIFY2(it.value().isString(), qPrintable(it.key()));
        }
    }

    // Without seeding, every read answers exactly "[]"; lastelment.php is skipped because it
    // always answers one row with a number.
    void emptyTablesAnswerEmptyArrays()
    {
        for (const QString& read : kReads)
            if (read != u"lastelment.php"_s)
                QCOMPARE(f.get(u"/torvane/"_s + read).body, QByteArray("[]"));
    }

    // Refused at the door, with nothing changed. Driven without a socket.
    void badInputChangesNothing_data()
    {
        // 404 for paths outside /torvane/ or unknown there, 405 for the wrong method, 415 for a
        // body that isn't a form or a form with another charset, and 400 for malformed input.
        QTest::addColumn<Request>("request");
        QTest::addColumn<int>("status");
        auto req = [](QByteArray method, QString path) {
            Request r;
            r.method = method;
            r.path = path;
            return r;
        };
        QTest::newRow("unknown endpoint") << req("GET", u"/torvane/nothing.php"_s) << 404;
        QTest::newRow("outside the endpoints") << req("GET", u"/venteh.php"_s) << 404;
        QTest::newRow("a read posted") << formPost(u"venteh.php"_s, "a=1") << 405;
        QTest::newRow("a write read") << req("GET", u"/torvane/suppro.php"_s) << 405;
        QTest::newRow("a write deleted") << req("DELETE", u"/torvane/suppro.php"_s) << 405;
        const QByteArray sale = "id=1&nomproduit=x&prixg=1&prixt=2&priixbini=1&time=t";
        QTest::newRow("JSON body")
            << formPost(u"advente.php"_s, R"({"id":"1"})", "application/json") << 415;
        QTest::newRow("text body") << formPost(u"advente.php"_s, sale, "text/plain") << 415;
        QTest::newRow("form in another charset")
            << formPost(u"advente.php"_s, sale,
                        "application/x-www-form-urlencoded; charset=ISO-8859-1")
            << 415;
        // "%zz" isn't hex and "%4" stops after one digit. "%C3%28" decodes to a UTF-8 lead byte
        // followed by a byte that can't continue it.
        QTest::newRow("bad percent escape") << formPost(u"advente.php"_s, sale + "&nom=%zz") << 400;
        QTest::newRow("cut percent escape") << formPost(u"advente.php"_s, sale + "&nom=%4") << 400;
        QTest::newRow("not UTF-8") << formPost(u"advente.php"_s, sale + "&nom=%C3%28") << 400;
        // This sale body omits prixt, a key the insert requires.
        QTest::newRow("insert without a required key")
            << formPost(u"advente.php"_s, "id=1&nomproduit=x&prixg=1&priixbini=1&time=t") << 400;
        QTest::newRow("id that is not a number") << formPost(u"suppro.php"_s, "nom=abc") << 400;
        // In form encoding '+' is a space, so the id arrives as " 1" and must be refused rather
        // than trimmed.
        QTest::newRow("id with a space") << formPost(u"supvente.php"_s, "nom=+1") << 400;
        QTest::newRow("empty id") << formPost(u"cridi3.php"_s, "nom=") << 400;
        QTest::newRow("empty bon number") << formPost(u"supprimer_facture.php"_s, "numbon=") << 400;
        // Every update and delete without the key that names its rows.
        const QList<QPair<QString, QByteArray>> noId{
            {u"retour.php"_s, ""},
            {u"vente.php"_s, "prixg=1&prixt=2&priixbini=1&stock=1&retour=0"},
            {u"edit_time_vente.php"_s, "yearr=2026&mois=2026-03&date=2026-03-15"},
            {u"edit_vente.php"_s, "codebar=A&nomproduit=x&prixg=1"},
            {u"edit_vente.php"_s, "id=1&nomproduit=x&prixg=1"},
            {u"modvente.php"_s, "etat=false"},
            {u"supvente.php"_s, ""},
            {u"supprimer_facture.php"_s, ""},
            {u"supproduit.php"_s, ""},
            {u"modproduit.php"_s, "codebar=A&nomproduit=x"},
            {u"modproduit.php"_s, "id=1&nomproduit=x"},
            {u"modeprod.php"_s, ""},
            {u"modetat.php"_s, "etat=false"},
            {u"modetat3.php"_s, "etat=false"},
            {u"suppro.php"_s, ""},
            {u"cridi2.php"_s, "cridi=900"},
            {u"cridi3.php"_s, ""},
            {u"modrip.php"_s, "etat=oui&phone=Y"},
            {u"modefie_user.php"_s, "nom=a&prenom=b&date=c&card=d&mot_de_pass=e"},
            {u"supuser.php"_s, ""},
        };
        for (const auto& [endpoint, body] : noId)
            QTest::addRow("%s without its id: %s", qPrintable(endpoint), body.constData())
                << formPost(endpoint, body) << 400;
    }
    void badInputChangesNothing()
    {
        QFETCH(Request, request);
        QFETCH(int, status);
        seed();
        const QByteArray before = snapshot();
        // Builds the service on the fixture database with a clock that returns the fixture's now;
        // the two other members are left default.
        shop::server::Service service(f.db(), {[this] { return f.now(); }, {}, {}});
        const shop::server::Response r = service.handle(request);
        QCOMPARE(r.status, status);
        QCOMPARE(r.contentType, QByteArray("application/json; charset=utf-8"));
        // Every refusal answers a JSON object whose "error" text is non-empty, and a 405 puts the
        // Allow header first.
        QVERIFY(!QJsonDocument::fromJson(r.body).object()[u"error"_s].toString().isEmpty());
        if (status == 405)
            QCOMPARE(r.headers.value(0).first, QByteArray("Allow"));
        // The reads must answer exactly as before, proving the refused request changed nothing
        // they show.
        QCOMPARE(snapshot(), before);
    }

    void textsKeptByteForByte_data()
    {
        // The texts test form encoding (+ & = %), JSON escaping (quotes, backslash, control
        // characters, U+2028), surrogate pairs, SQL-looking text and a 20000-character value; none
        // may be trimmed or turned into numbers.
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << u""_s;
        QTest::newRow("leading space") << u" 0"_s;
        QTest::newRow("trailing space") << u"0 "_s;
        QTest::newRow("leading zeros") << u"0012457545421"_s;
        QTest::newRow("real text") << u"900.0"_s;
        QTest::newRow("form characters") << u"a+b & c=d %20 ?"_s;
        QTest::newRow("quotes and backslash") << u"\"x\" \\ 'y'"_s;
        QTest::newRow("control characters") << u"a\tb\nc\r\u0001\u001f"_s;
        QTest::newRow("accents and Arabic") << u"Café crème — حليب"_s;
        QTest::newRow("outside the BMP") << u"📦 𝄞"_s;
        QTest::newRow("line separator") << u"a\u2028b"_s;
        QTest::newRow("SQL") << u"x'); DROP TABLE clients; --"_s;
        QTest::newRow("long") << QString(20000, u'é');
    }
    void textsKeptByteForByte()
    {
        QFETCH(QString, text);
        // The same text goes into three fields; client.php answers the telephone under the key
        // numtelephone.
        f.write(u"addclient.php"_s, {{u"nom"_s, text}, {u"telephone"_s, text}, {u"NIF"_s, text}});
        const QJsonArray rows = f.rows(u"client.php"_s);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first()[u"nom"_s].toString(), text);
        QCOMPARE(rows.first()[u"numtelephone"_s].toString(), text);
        QCOMPARE(rows.first()[u"NIF"_s].toString(), text);
    }

    void databaseFailureIs500AndLogged()
    {
        // Renaming login_log makes the historique.php insert fail.
        f.db().exec(u"ALTER TABLE `login_log` RENAME TO `login_log_away`"_s);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u"POST /torvane/historique.php failed: "_s));
        // The warning must start with the method, path and "failed: ", or the test fails on the
        // unexpected or missing message.
        const auto r = f.post(u"/torvane/historique.php"_s,
                              {{u"nom"_s, u"B"_s}, {u"prenom"_s, u"S"_s}, {u"card"_s, u"1"_s}});
        // The table is renamed back before any comparison, because a failing QCOMPARE returns at
        // once and would leave it renamed.
        f.db().exec(u"ALTER TABLE `login_log_away` RENAME TO `login_log`"_s);
        QCOMPARE(r.status, 500);
        QVERIFY(r.object().contains(u"error"_s));
        // show.php reads login_log, and it must still be empty after the failed write.
        QCOMPARE(f.rows(u"show.php"_s).size(), 0);
    }

    // A write that fails part way leaves none of its rows behind.
    void failedWriteIsRolledBack()
    {
        // The first insert succeeds and the second hits a missing table. The catch shows that exec
        // throws an HttpError, so commit is never reached and the Transaction is destroyed during
        // unwinding.
        try {
            shop::server::Transaction tx(f.db());
            f.db().exec(u"INSERT INTO `login_log` (`nom`, `prenom`, `date`, `card`) "
                        "VALUES (?, ?, ?, ?)"_s,
                        {u"a"_s, u"b"_s, u"c"_s, u"d"_s});
            f.db().exec(u"INSERT INTO `no_such_table` (`x`) VALUES (?)"_s, {1});
            tx.commit();
            // Reached only if neither statement threw.
            QFAIL("the second statement should have failed");
        } catch (const shop::server::HttpError& e) {
            QCOMPARE(e.status(), 500);
        }
        // An empty show.php proves the first insert was undone along with the failed one.
        QCOMPARE(f.rows(u"show.php"_s).size(), 0);
    }
};

// Runs the Protocol tests without a GUI application object.
QTEST_GUILESS_MAIN(Protocol)
#include "tst_protocol.moc"
