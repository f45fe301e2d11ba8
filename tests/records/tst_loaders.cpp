/*
 * Runs the six suggestion loaders against a RecordingPeer that serves fixture answers from
 * resources, and checks which records each keeps for a query. A Loader value picks the loader, and
 * start wraps its getuser call so that the answer becomes an Outcome holding the shown field of
 * each record, or an empty Outcome when the load failed; load waits for it. initTestCase serves
 * each script's fixture once, and init points the program's server address back at that peer
 * before every test. Some search rows serve their own answer from a second peer or set the
 * type_de_recherche preference, which the catalogue loader reads when its answer arrives. Further
 * tests cover records decoded by key, ClientRow forms and sold counts built from appended sale
 * lines.
 */
#include "records/cartrules.h"
#include "records/clientrow.h"
#include "records/clientvoi.h"
#include "records/datarecherche.h"
#include "records/getclienttt.h"
#include "records/kistfourniseur.h"
#include "records/numiro.h"
#include "records/ripp.h"
#include "records/rowloads.h"

#include "recordingpeer.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "testenv.h"

#include <QFile>
#include <QTest>

#include <optional>

using namespace shop;
using namespace shop::testing;
using namespace Qt::StringLiterals;

namespace {

// One value per API type that start dispatches to; datarecherche and kistfourniseur both fetch the
// catalogue script.
enum class Loader { getclienttt, clientvoi, ripp, numiro, datarecherche, kistfourniseur };

// Reads a file from the :/fixtures resource; a missing one stops the whole run with qFatal instead
// of failing a single row.
QByteArray fixture(const QString& name)
{
    QFile file(u":/fixtures/"_s + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// Gives the script each loader fetches, so that search can serve a row's own answer under the same
// path; the final return is reached only for a value outside the enum.
QString scriptOf(Loader loader)
{
    switch (loader) {
    case Loader::getclienttt:
        return u"getclient.php"_s;
    case Loader::clientvoi:
        return u"client.php"_s;
    case Loader::ripp:
        return u"repartion.php"_s;
    case Loader::numiro:
        return u"crid1.php"_s;
    case Loader::datarecherche:
    case Loader::kistfourniseur:
        return u"vessale.php"_s;
    }
    return {};
}

// What a test reads of each answered record: the client's name or the product's barcode.
QString shown(const getclienttt::user& r)
{
    return r.nom;
}
QString shown(const clientvoi::user& r)
{
    return r.nom;
}
QString shown(const ripp::user& r)
{
    return r.nom;
}
QString shown(const numiro::users& r)
{
    return r.nom;
}
QString shown(const datarecherche::userr& r)
{
    return r.codebar;
}
QString shown(const kistfourniseur::userrr& r)
{
    return r.codebar;
}

// The shown values of the answer, or none when the load failed.
using Outcome = std::optional<QStringList>;

// The outer optional is empty until the callback runs; the inner one is empty when the answer is
// false, otherwise it holds the shown values in answer order. out is captured by reference, so
// callers must keep it alive until the answer is in.
template <class Api> void start(const QString& query, QObject* context, std::optional<Outcome>& out)
{
    Api::getuser(query, context, [&out](const typename Api::Answer& answer) {
        if (!answer) {
            out = Outcome();
            return;
        }
        QStringList values;
        for (const auto& record : answer.value())
            values << shown(record);
        out = Outcome(values);
    });
}

// Turns the run-time Loader value into the matching API type for the template above.
void start(Loader loader, const QString& query, QObject* context, std::optional<Outcome>& out)
{
    switch (loader) {
    case Loader::getclienttt:
        return start<getclienttt::userData>(query, context, out);
    case Loader::clientvoi:
        return start<clientvoi::userData>(query, context, out);
    case Loader::ripp:
        return start<ripp::userData>(query, context, out);
    case Loader::numiro:
        return start<numiro::userDatasa>(query, context, out);
    case Loader::datarecherche:
        return start<datarecherche::userrApi>(query, context, out);
    case Loader::kistfourniseur:
        return start<kistfourniseur::userrrApi>(query, context, out);
    }
}

} // namespace

Q_DECLARE_METATYPE(Loader)

// The six suggestion loaders against fixture answers.
class LoadersTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void catalogueComparesStockDateWhileFieldUnset();
    void search_data();
    void search();
    void searchFieldIsReadWhenAnswerArrives();
    void recordsKeepTheirKeys();
    void clientRow();
    void soldCountsFollowAppendedLines();

private:
    Outcome load(Loader loader, const QString& query);

    // One peer for the whole case: its served scripts are set once in initTestCase and kept across
    // tests.
    RecordingPeer m_peer;
};

void LoadersTest::initTestCase()
{
    usePreferencesInTempDir();
    QVERIFY(m_peer.listen());
    for (const QString& script : {u"getclient.php"_s, u"client.php"_s, u"repartion.php"_s,
                                  u"crid1.php"_s, u"vessale.php"_s}) {
        // chopped(4) drops ".php", so crid1.php is served crid1.json, while vessale.php is served
        // catalogue.json.
        const QString name = script.chopped(4) == u"vessale" ? u"catalogue"_s : script.chopped(4);
        m_peer.serveRead(script, Fixture{200, fixture(name + u".json"_s)});
    }
}

void LoadersTest::init()
{
    // search may point the server at another peer or at an unused address, so each test starts
    // back at m_peer with its request list empty.
    pointServerAt(m_peer.baseUrl());
    m_peer.clearRequests();
}

Outcome LoadersTest::load(Loader loader, const QString& query)
{
    std::optional<Outcome> out;
    start(loader, query, this, out);
    // Ten seconds at most; a loader that never calls back ends the run, so *out below is only read
    // once an answer is in.
    if (!QTest::qWaitFor([&out] { return out.has_value(); }, 10000))
        qFatal("loader never answered");
    return *out;
}

// Runs first: the preference store is fresh, and no key is ever removed from it.
void LoadersTest::catalogueComparesStockDateWhileFieldUnset()
{
    // With the key absent, the catalogue loader filters by stock date, so this date-like query
    // keeps a single barcode.
    QVERIFY(!PreferenceStore::instance().contains(QString::fromLatin1(keys::type_de_recherche)));
    QCOMPARE(load(Loader::datarecherche, u"2025-12"_s), QStringList{u"333"_s});
}

void LoadersTest::search_data()
{
    QTest::addColumn<Loader>("loader");
    QTest::addColumn<QString>("answer");      // fixture file; empty: the script's own list
    QTest::addColumn<int>("status");          // 0: nothing listens
    QTest::addColumn<QString>("searchField"); // type_de_recherche; empty: left as is
    QTest::addColumn<QString>("query");
    QTest::addColumn<Outcome>("expected");

    // A successful outcome; fails below is the empty Outcome that a failed load gives, and own is
    // the empty string that means "use the script's own list" or "leave the field as it is".
    const auto list = [](std::initializer_list<QString> values) {
        return Outcome(QStringList(values));
    };
    const Outcome fails;
    const QString own;

    QTest::newRow("empty query keeps all, in server order")
        << Loader::getclienttt << own << 200 << own << QString()
        << list({u"Karim"_s, u"Samira"_s, u"Yacine"_s});
    QTest::newRow("client phone contains query")
        << Loader::getclienttt << own << 200 << own << u"0661"_s << list({u"Karim"_s, u"Yacine"_s});
    // getclienttt filters by phone only, so a name query succeeds with no records rather than
    // failing.
    QTest::newRow("client name is not compared")
        << Loader::getclienttt << own << 200 << own << u"Karim"_s << list({});
    QTest::newRow("clients with identifiers by phone")
        << Loader::clientvoi << own << 200 << own << u"0550"_s << list({u"Client comptoir"_s});
    QTest::newRow("repair client by phone")
        << Loader::ripp << own << 200 << own << u"0770"_s << list({u"Amel"_s});
    QTest::newRow("credit client, case ignored")
        << Loader::numiro << own << 200 << own << u"HAK"_s << list({u"Hakim"_s});
    QTest::newRow("catalogue by name, case ignored")
        << Loader::datarecherche << own << 200 << u"nom"_s << u"ABC"_s << list({u"111"_s});
    QTest::newRow("catalogue by name, accented capital")
        << Loader::datarecherche << own << 200 << u"nom"_s << u"écou"_s << list({u"333"_s});
    QTest::newRow("catalogue by name, Arabic")
        << Loader::datarecherche << own << 200 << u"nom"_s << u"شاحن"_s << list({u"444"_s});
    QTest::newRow("catalogue by price contains digits")
        << Loader::datarecherche << own << 200 << u"prix"_s << u"15"_s
        << list({u"111"_s, u"222"_s, u"444"_s});
    // Any field other than nom and prix makes the catalogue compare its date with the query.
    QTest::newRow("catalogue by any other field compares date")
        << Loader::datarecherche << own << 200 << u"date"_s << u"2026-01"_s
        << list({u"111"_s, u"444"_s});
    QTest::newRow("catalogue by supplier")
        << Loader::kistfourniseur << own << 200 << own << u"atlas"_s << list({u"111"_s, u"222"_s});
    QTest::newRow("catalogue by Arabic supplier")
        << Loader::kistfourniseur << own << 200 << own << u"مورد"_s << list({u"444"_s});
    // A successful load with no records, unlike the failure rows below.
    QTest::newRow("empty answer") << Loader::numiro << u"empty_array.json"_s << 200 << own
                                  << QString() << list({});

    // One row missing a required key fails the whole load, not just that row.
    QTest::newRow("catalogue row without numfornuseur")
        << Loader::datarecherche << u"catalogue_without_numfornuseur.json"_s << 200 << u"nom"_s
        << u"Chargeur"_s << fails;
    QTest::newRow("credit row without prenom")
        << Loader::numiro << u"crid1_without_prenom.json"_s << 200 << own << u"Hakim"_s << fails;
    QTest::newRow("repair row without numbon")
        << Loader::ripp << u"repartion_without_numbon.json"_s << 200 << own << u"0661"_s << fails;
    // A JSON number where text is expected also fails the load.
    QTest::newRow("phone as a JSON number")
        << Loader::getclienttt << u"number_value.json"_s << 200 << own << u"0661"_s << fails;
    // The search loaders need status 200: a valid array with status 500 still fails.
    QTest::newRow("status 500 with a JSON array")
        << Loader::getclienttt << u"getclient.json"_s << 500 << own << QString() << fails;
    QTest::newRow("HTML error page")
        << Loader::clientvoi << u"html_error.html"_s << 200 << own << QString() << fails;
    // Status 0 with no answer file sends the load to an address where nothing listens.
    QTest::newRow("no server") << Loader::kistfourniseur << own << 0 << own << QString() << fails;
}

void LoadersTest::search()
{
    QFETCH(Loader, loader);
    QFETCH(QString, answer);
    QFETCH(int, status);
    QFETCH(QString, searchField);
    QFETCH(QString, query);
    QFETCH(Outcome, expected);

    // Each row's own answer, served under a path of its own so the shared lists stay intact.
    RecordingPeer own;
    // A row with its own file serves it from the local peer, with the content type taken from the
    // file's extension; a row without one keeps m_peer, unless its status of 0 asks for an unused
    // address.
    if (!answer.isEmpty()) {
        QVERIFY(own.listen());
        own.serveRead(scriptOf(loader),
                      Fixture{status, fixture(answer),
                              answer.endsWith(u".html") ? "text/html" : "application/json"});
        pointServerAt(own.baseUrl());
    } else if (status == 0) {
        pointServerAt(unusedBaseUrl());
    }
    // The preference is never removed, so a value set here stays for every later row that leaves
    // the column empty.
    if (!searchField.isEmpty())
        PreferenceStore::instance().setText(QString::fromLatin1(keys::type_de_recherche),
                                            searchField);

    QCOMPARE(load(loader, query), expected);
}

void LoadersTest::searchFieldIsReadWhenAnswerArrives()
{
    const QString key = QString::fromLatin1(keys::type_de_recherche);
    PreferenceStore::instance().setText(key, u"nom"_s);
    std::optional<Outcome> first;
    std::optional<Outcome> second;
    // Both loads start with the field at nom and the same query, before either answer is in.
    start(Loader::datarecherche, u"15"_s, this, first);
    start(Loader::datarecherche, u"15"_s, this, second);
    PreferenceStore::instance().setText(key, u"prix"_s); // before any answer is in

    QTRY_VERIFY(first.has_value() && second.has_value());
    // A name search for "15" would not give these barcodes: both answers were filtered with the
    // field as it stood when they arrived.
    const Outcome byPrice(QStringList{u"111"_s, u"222"_s, u"444"_s});
    QCOMPARE(*first, byPrice);
    QCOMPARE(*second, byPrice);
    QCOMPARE(m_peer.requests().size(), 1); // searches on their way share one fetch
}

void LoadersTest::recordsKeepTheirKeys()
{
    // fromjason copies each key into the member of the same name.
    const ServerRow client{{u"nom"_s, u"Sarl Nour"_s}, {u"numtelephone"_s, u"0661"_s},
                           {u"NIF"_s, u"1"_s},         {u"NIS"_s, u"2"_s},
                           {u"RCN"_s, u"3"_s},         {u"adrasse"_s, u"Alger"_s}};
    const Result<clientvoi::user> withIds = clientvoi::user::fromjason(client);
    QVERIFY(withIds.ok());
    QCOMPARE((QStringList{withIds->nom, withIds->numtelephone, withIds->NIF, withIds->NIS,
                          withIds->RCN, withIds->adrasse}),
             (QStringList{u"Sarl Nour"_s, u"0661"_s, u"1"_s, u"2"_s, u"3"_s, u"Alger"_s}));

    // The barcode has a leading space and is a digit: it must come back as the same text, neither
    // trimmed nor read as a number.
    ServerRow lot{{u"nomproduit"_s, u"Câble"_s},   {u"codebar"_s, u" 0"_s},
                  {u"time"_s, u"2026-02-03"_s},    {u"prixt"_s, u"2150"_s},
                  {u"nomfornuseur"_s, u"Atlas"_s}, {u"numfornuseur"_s, u"0550"_s}};
    const Result<kistfourniseur::userrr> bySupplier = kistfourniseur::userrr::fromjason(lot);
    QVERIFY(bySupplier.ok());
    QCOMPARE(bySupplier->codebar, u" 0"_s);
    QCOMPARE(bySupplier->numfornuseur, u"0550"_s);
    // The catalogue loader accepts the same row shape as the supplier loader.
    QVERIFY(datarecherche::userr::fromjason(lot).ok());

    lot.insertNonText(u"numfornuseur"_s); // a required key that is not text
    QVERIFY(!datarecherche::userr::fromjason(lot).ok());
    QVERIFY(!kistfourniseur::userrr::fromjason(lot).ok());
}

void LoadersTest::clientRow()
{
    const Result<ClientRow> listed =
        ClientRow::fromRow(ServerRow{{u"nom"_s, u"Karim"_s}, {u"numtelephone"_s, u"0661"_s}});
    QVERIFY(listed.ok());
    QCOMPARE(listed->NIF, QString()); // getclient.php lists only two keys
    // Without numtelephone the row does not make a ClientRow.
    QVERIFY(!ClientRow::fromRow(ServerRow{{u"nom"_s, u"Karim"_s}}).ok());

    const ClientRow client{u"Sarl Nour"_s, u"0661"_s, u"1"_s, u"2"_s, u"3"_s, u"Alger"_s};
    const FormFields all{{u"nom"_s, u"Sarl Nour"_s}, {u"telephone"_s, u"0661"_s},
                         {u"NIF"_s, u"1"_s},         {u"NIS"_s, u"2"_s},
                         {u"RCN"_s, u"3"_s},         {u"adrasse"_s, u"Alger"_s}};
    // The full form gives all six fields in this order, with numtelephone sent under the key
    // telephone.
    QCOMPARE(client.addclientForm(), all);
    // NameAndPhone gives the same first two entries and nothing else.
    QCOMPARE(client.addclientForm(ClientRow::Form::NameAndPhone), all.first(2));
}

// The sale lines a counter holds come back as lines appended to the last answer, while the
// screen emptied its own lists meanwhile (as it does while a sale is recorded): the counts by
// barcode are those of every line, the appended ones only added.
void LoadersTest::soldCountsFollowAppendedLines()
{
    const QByteArray a = R"({"codebar":"A","etat":"treu"})";
    const QByteArray b = R"({"codebar":"B","etat":"treu"})";
    const QByteArray off = R"({"codebar":"A","etat":"false"})";
    // The first answer carries the tag "s1", so the next read is conditional on it.
    m_peer.serveRead(u"venteh.php"_s,
                     Fixture{200, "[" + a + "," + a + "," + b + "]", "application/json", "\"s1\""});
    QObject owner;
    QList<ServerRow> sales;
    QHash<QString, qsizetype> sold;
    // Only the sales list and the sold counts are given to the loads; the first two slots are
    // null.
    CatalogueLoads loads(&owner, {nullptr, nullptr, &sales, &sold});
    int answered = 0;
    // Counts answers only; the bool passed in is not looked at.
    loads.salesAnswered = [&answered](bool) { ++answered; };
    loads.loadSales();
    QTRY_COMPARE(answered, 1);
    QCOMPARE(sold, cart::soldCounts(sales));

    sales.clear();
    sold.clear();
    // A 226 answer with IM appended-rows whose Delta-Base names the first answer's tag: its three
    // lines are appended to the three kept ones.
    Fixture appended{226, "[" + b + "," + a + "," + off + "]", "application/json; charset=utf-8",
                     "\"s2\""};
    appended.headers = {{"IM", "appended-rows"}, {"Delta-Base", "\"s1\""}};
    // serveNext answers the next GET to this path once; it takes precedence over the serveRead
    // above.
    m_peer.serveNext("GET", "/torvane/venteh.php", appended);
    loads.loadSales();
    QTRY_COMPARE(answered, 2);
    // Six, although both lists were emptied: they are refilled from the kept lines plus the
    // appended ones, not from the three new lines alone.
    QCOMPARE(sales.size(), 6);
    QCOMPARE(sold, cart::soldCounts(sales));
    // Among the six lines A appears four times, once with etat "false", and is counted three
    // times, matching what cart::soldCounts gives over all six lines.
    QCOMPARE(sold.value(u"A"_s), 3);
}

QTEST_GUILESS_MAIN(LoadersTest)
#include "tst_loaders.moc"
