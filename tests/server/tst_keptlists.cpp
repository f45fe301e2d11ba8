// The whole lists the server keeps between reads, against a server that keeps nothing: over
// any order of sales, edits, deletes, returns, dates moved in and out, lots and other writers,
// every answer a till gets (whole, unchanged, or the rows appended to what it holds) is the
// list as it stands, and no tag ever names two different lists, across restarts and older
// copies of the database put back.
#include "database/database_place.h"
#include "server_fixture.h"

#include <QFile>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <map>

using namespace Qt::StringLiterals;
using namespace shop::server;
using Pairs = ServerFixture::Pairs;

namespace {

Pairs saleLine(const QString& name, const QString& codebar = u"B1"_s)
{
    return {{u"id"_s, u"3"_s},      {u"nomproduit"_s, name},   {u"prixg"_s, u"100"_s},
            {u"prixt"_s, u"150"_s}, {u"priixbini"_s, u"50"_s}, {u"codebar"_s, codebar},
            {u"time"_s, u"x"_s},    {u"numbon"_s, u"4410"_s},  {u"qt"_s, u"1"_s}};
}

Pairs lot(const QString& codebar, const QString& phone, const QString& name = u"Huile"_s)
{
    return {{u"id"_s, u"12"_s},        {u"nomproduit"_s, name},      {u"prixg"_s, u"150"_s},
            {u"prixt"_s, u"200"_s},    {u"priixbini"_s, u"50"_s},    {u"codebar"_s, codebar},
            {u"stock"_s, u"24"_s},     {u"time"_s, u"x"_s},          {u"exp"_s, u""_s},
            {u"prixt2"_s, u"190"_s},   {u"fornuseur"_s, u"Atlas"_s}, {u"numfornuseur"_s, phone},
            {u"prixg2"_s, u"133.5"_s}, {u"qtac"_s, u"20"_s},         {u"priixbini2"_s, u"66.5"_s}};
}

QByteArray headerOf(const Response& r, QByteArrayView name)
{
    for (const auto& [key, value] : r.headers)
        if (key == name)
            return value;
    return {};
}

// What a till holds of one list: the rows and the tag they came with.
struct Held {
    QByteArray etag;
    QByteArray body;
};

// The rows a till holds with the rows appended since, as one list.
QByteArray joined(const QByteArray& held, const QByteArray& appended)
{
    const QByteArray a = held.mid(1, held.size() - 2);
    const QByteArray b = appended.mid(1, appended.size() - 2);
    return '[' + a + (a.isEmpty() || b.isEmpty() ? "" : ",") + b + ']';
}

// The rows a till holds with a row-changes answer applied, as the server writes them: each
// row of the answer in the place of the held row of its key or in key order, the gone left
// out. Rows are cut where one opens with its key: every quote inside a value is escaped.
QByteArray changed(const QByteArray& held, const ServerFixture::Reply& r)
{
    const QByteArray marker = "{\"" + r.header("Row-Key") + "\":\"";
    const auto rowsOf = [&marker](const QByteArray& body) {
        std::map<qint64, QByteArray> rows;
        qsizetype at = body.indexOf(marker);
        while (at >= 0) {
            qsizetype next = body.indexOf(marker, at + 1);
            const qsizetype end = next < 0 ? body.size() - 1 : next - 1; // the comma or bracket
            rows[body.mid(at + marker.size(),
                          body.indexOf('"', at + marker.size()) - at - marker.size())
                     .toLongLong()] = body.mid(at, end - at);
            at = next;
        }
        return rows;
    };
    std::map<qint64, QByteArray> rows = rowsOf(held);
    for (const QByteArray& item : r.header("Rows-Gone").split(',')) {
        if (item.isEmpty())
            continue;
        const QList<QByteArray> ends = item.split('-');
        for (qint64 key = ends.first().toLongLong(); key <= ends.last().toLongLong(); ++key)
            rows.erase(key);
    }
    for (auto& [key, row] : rowsOf(r.body))
        rows[key] = row;
    QByteArray out = "[";
    for (const auto& [key, row] : rows)
        out += (out.size() > 1 ? "," : "") + row;
    return out + ']';
}

// A shop-server process on a SQLite file.
class Process
{
public:
    explicit Process(const QString& database)
    {
        m_process.start(QStringLiteral(SHOP_SERVER_EXE),
                        {u"--db"_s, database, u"--port"_s, u"0"_s});
        (void)QTest::qWaitFor(
            [&] {
                m_url = QRegularExpression(u"listening on (\\S+)"_s)
                            .match(QString::fromUtf8(m_process.peek(4096)))
                            .captured(1);
                return !m_url.isEmpty() || m_process.state() == QProcess::NotRunning;
            },
            20000);
    }
    ~Process()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QString url() const { return m_url; }
    qint64 pid() const { return m_process.processId(); }
    bool stop()
    {
        ::kill(pid_t(pid()), SIGTERM);
        return m_process.waitForFinished(20000) && m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
    QString m_url;
};

// Sends one request and waits for its answer.
ServerFixture::Reply request(QNetworkAccessManager& net, const QString& url, const Pairs& form,
                             const QList<std::pair<QByteArray, QByteArray>>& headers = {})
{
    QNetworkRequest r{QUrl(url)};
    for (const auto& [name, value] : headers)
        r.setRawHeader(name, value);
    QNetworkReply* reply = nullptr;
    if (form.isEmpty()) {
        reply = net.get(r);
    } else {
        r.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        reply = net.post(r, ServerFixture::formBody(form));
    }
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 20000))
        QTest::qFail("no answer within 20 s", __FILE__, __LINE__);
    ServerFixture::Reply out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                             reply->rawHeader("Content-Type"), reply->readAll(),
                             reply->rawHeader("ETag")};
    delete reply;
    return out;
}

// A consistent copy of the SQLite database at `from`, even while a server writes to it.
void copyDatabase(const QString& from, const QString& to)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"copy"_s);
        db.setDatabaseName(from);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY2(q.exec(u"VACUUM INTO '"_s + to + u'\''), qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(u"copy"_s);
}

} // namespace

class KeptLists : public QObject
{
    Q_OBJECT
    ServerFixture f;
    QTemporaryDir m_dir;
    int m_files = 0;

    // The answer of a server started afresh, holding nothing: on a copy of the SQLite file, or
    // on a connection of its own to the MariaDB database (which cannot be copied cheaply).
    struct Fresh {
        std::unique_ptr<Database> db;
        std::unique_ptr<Service> service;
    };
    Fresh freshServer()
    {
        Fresh fresh;
        QString location = f.databaseLocation();
        if (!f.mariadb()) {
            location = m_dir.filePath(u"fresh.sqlite"_s);
            for (const QString& suffix : {u""_s, u"-wal"_s, u"-shm"_s})
                QFile::remove(location + suffix);
            f.db().exec(u"VACUUM INTO '"_s + location + u'\'');
        }
        fresh.db = Database::open(location);
        Service::Options options;
        options.now = [now = f.now()] { return now; };
        fresh.service = std::make_unique<Service>(*fresh.db, options);
        return fresh;
    }

private slots:
    void initTestCase()
    {
        if (const QString why = f.prepareBackend(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }
    void init()
    {
        // A file of its own for each case, read by read workers as the shop's server reads it.
        f.useSqliteFile(m_dir.filePath(u"shop-%1.sqlite"_s.arg(++m_files)));
        f.start();
    }
    void cleanup() { f.stop(); }

    // Two tills read every kept list after each step of a seeded random run, one of them only
    // now and then, each offering its tag and to take the rows appended since. Whatever they
    // get, what they then hold is the list a server started afresh answers; a tag never names
    // two lists, whichever server gave it. The run moves dates into and out of every list
    // (often of the line with the greatest key, above the last one a list kept), empties the
    // day's list by moving the clock, and has another writer re-date lines, raise keys, insert
    // and delete lines, and empty the table (TRUNCATE on MariaDB) behind the server's back.
    void everyAnswerIsTheListAsItStands_data()
    {
        QTest::addColumn<quint32>("seed");
        for (const quint32 seed : {55u, 1207u, 90210u})
            QTest::addRow("seed %u", seed) << seed;
    }
    void everyAnswerIsTheListAsItStands()
    {
        QFETCH(quint32, seed);
        const QStringList lists{u"venteh.php"_s, u"vent.php"_s,  u"mois.php"_s,
                                u"year.php"_s,   u"stock.php"_s, u"vessale.php"_s};
        auto other = Database::open(f.databaseLocation()); // another writer
        QRandomGenerator random(seed);
        const auto pick = [&](const QStringList& from) {
            return from[random.bounded(from.size())];
        };
        const auto keys = [&](const QString& table) {
            QList<qint64> out;
            QSqlQuery q = other->exec(u"SELECT `idd` FROM `"_s + table + u"` ORDER BY `idd`"_s);
            while (q.next())
                out << q.value(0).toLongLong();
            return out;
        };
        // A day of this day, month or year, or of none of them.
        const auto someDay = [&] {
            const QDate today = f.now().date();
            const QList<QDate> days{
                today, today.addDays(-1).month() == today.month() ? today.addDays(-1) : today,
                today.addMonths(-1).year() == today.year() ? today.addMonths(-1) : today,
                today.addYears(-1), QDate(2000, 1, 1)};
            return days[random.bounded(days.size())].toString(Qt::ISODate);
        };
        QStringList codebars{u"B1"_s};
        f.write(u"addclass.php"_s, lot(u"B1"_s, u"0661"_s));
        for (int n = 0; n < 4; ++n)
            f.write(u"advente.php"_s, saleLine(u"start%1"_s.arg(n)));

        // Every tag seen of each list, with the rows it came with. (Lists that read the same
        // tables share their tags: a tag names the rows of one address.)
        QHash<QString, QHash<QByteArray, QByteArray>> named;
        QString list;
        const auto nameOnce = [&](const QByteArray& etag, const QByteArray& body) {
            if (etag.isEmpty())
                return true;
            const auto it = named[list].constFind(etag);
            if (it == named[list].cend()) {
                named[list].insert(etag, body);
                return true;
            }
            return *it == body;
        };
        QList<QHash<QString, Held>> tills(3);
        QMap<int, int> answered; // by status: the run went through each kind of answer

        QStringList done;
        for (int step = 0; step < 120; ++step) {
            const QList<qint64> lines = keys(u"sale_lines"_s);
            const int what = random.bounded(lines.isEmpty() ? 1 : 21);
            // The line with the greatest key half of the time: the one above every kept key.
            const qint64 line = lines.isEmpty()     ? 0
                                : random.bounded(2) ? lines.last()
                                                    : lines[random.bounded(lines.size())];
            const QString idd = QString::number(line);
            if (what < 4) {
                const QString codebar = random.bounded(4) ? pick(codebars) : u"NONE"_s;
                done << u"sale of "_s + codebar;
                f.write(u"advente.php"_s, saleLine(u"s%1"_s.arg(step), codebar));
            } else if (what < 6) {
                const QString price = QString::number(random.bounded(1, 100000));
                done << u"price of %1 to %2"_s.arg(idd, price);
                f.write(u"vente.php"_s, {{u"id"_s, idd}, {u"prixt"_s, price}});
            } else if (what < 7) {
                done << u"delete "_s + idd;
                f.write(u"supvente.php"_s, {{u"nom"_s, idd}});
            } else if (what < 11) {
                const QString day = someDay();
                done << u"date of %1 to %2"_s.arg(idd, day);
                f.write(u"edit_time_vente.php"_s, {{u"id"_s, idd},
                                                   {u"date"_s, day},
                                                   {u"mois"_s, day.left(7)},
                                                   {u"yearr"_s, day.left(4)}});
            } else if (what < 12) {
                done << u"return of "_s + idd;
                // A line returned already is refused: the lists stay as they were.
                f.post(u"/torvane/retour.php"_s, {{u"nom"_s, idd}});
            } else if (what < 13) {
                const QString day = someDay();
                done << u"another writer dates %1 to %2"_s.arg(idd, day);
                other->exec(u"UPDATE `sale_lines` SET `date` = ?, `mois` = ?, `yearr` = ? "
                            "WHERE `idd` = ?"_s,
                            {day, day.left(7), day.left(4), line});
            } else if (what < 14) {
                const qint64 to = lines.last() + 1 + random.bounded(50);
                done << u"another writer raises key %1 to %2"_s.arg(idd).arg(to);
                other->exec(u"UPDATE `sale_lines` SET `idd` = ? WHERE `idd` = ?"_s, {to, line});
            } else if (what < 15) {
                // Copies a line under a key of its own: above every line, or in a gap below.
                qint64 to = lines.last() + 1 + random.bounded(5);
                if (random.bounded(2)) {
                    for (qint64 k = lines.last() - 1; k > 0; --k)
                        if (!lines.contains(k)) {
                            to = k;
                            break;
                        }
                }
                const QString day = someDay();
                done << u"another writer copies %1 as %2 on %3"_s.arg(idd).arg(to).arg(day);
                other->exec(
                    u"INSERT INTO `sale_lines` (`idd`, `id`, `nomproduit`, `prixg`, `prixt`, "
                    "`prixbene`, `prixbene2`, `prixg2`, `codebar`, `time`, `unm`, `user`, "
                    "`taille`, `numbon`, `verssement`, `cridi`, `retour`, `qt`, `nom`, "
                    "`telephone`, `timeid`, `date`, `mois`, `yearr`, `etat`) SELECT ?, `id`, "
                    "`nomproduit`, `prixg`, `prixt`, `prixbene`, `prixbene2`, `prixg2`, "
                    "`codebar`, `time`, `unm`, `user`, `taille`, `numbon`, `verssement`, "
                    "`cridi`, `retour`, `qt`, `nom`, `telephone`, `timeid`, ?, ?, ?, `etat` "
                    "FROM `sale_lines` WHERE `idd` = ?"_s,
                    {to, day, day.left(7), day.left(4), line});
            } else if (what < 16) {
                done << u"another writer deletes "_s + idd;
                other->exec(u"DELETE FROM `sale_lines` WHERE `idd` = ?"_s, {line});
            } else if (what < 17) {
                const QString codebar =
                    random.bounded(2) ? pick(codebars) : u"B%1"_s.arg(codebars.size() + 1);
                if (!codebars.contains(codebar))
                    codebars << codebar;
                const QString phone = u"07%1"_s.arg(random.bounded(100));
                done << u"lot of %1 from %2"_s.arg(codebar, phone);
                f.write(u"addclass.php"_s, lot(codebar, phone));
            } else if (what < 18) {
                const QList<qint64> lots = keys(u"stock_lots"_s);
                const qint64 one = lots[random.bounded(lots.size())];
                const QString etat = random.bounded(2) ? u"treu"_s : u"false"_s;
                done << u"lot %1 set %2"_s.arg(one).arg(etat);
                f.write(u"modetat3.php"_s, {{u"id"_s, QString::number(one)}, {u"etat"_s, etat}});
            } else if (what < 19) {
                const QString codebar = pick(codebars);
                done << u"lots of %1 renamed"_s.arg(codebar);
                f.write(u"modproduit.php"_s, {{u"id"_s, u"12"_s},
                                              {u"codebar"_s, codebar},
                                              {u"nomproduit"_s, u"n%1"_s.arg(step)}});
            } else if (what < 20) {
                f.setNow(f.now().addDays(random.bounded(1, 40)));
                done << u"the clock at "_s + f.now().date().toString(Qt::ISODate);
            } else {
                done << u"another writer empties the sale lines"_s;
                other->exec(f.mariadb() ? u"TRUNCATE TABLE `sale_lines`"_s
                                        : u"DELETE FROM `sale_lines`"_s);
            }
            if (QTest::currentTestFailed())
                return;

            const Fresh fresh = freshServer();
            for (const QString& each : lists) {
                list = each;
                const QString where = u"step %1 (%2), %3"_s.arg(step).arg(done.last(), list);
                Request plain;
                plain.method = "GET";
                plain.path = u"/torvane/"_s + list;
                const Response expected = fresh.service->handle(plain);
                QCOMPARE(expected.status, 200);
                const QByteArray rows = expected.body;
                QVERIFY2(nameOnce(headerOf(expected, "ETag"), rows),
                         qPrintable(u"a tag of the fresh server names other rows, "_s + where));
                for (int t = 0; t < tills.size(); ++t) {
                    if (t > 0 && random.bounded(4) > 0)
                        continue; // the second till reads now and then
                    Held& held = tills[t][list];
                    // The third takes rows changed and gone as well.
                    QList<QPair<QByteArray, QByteArray>> headers{
                        {"A-IM", t == 2 ? "appended-rows, row-changes" : "appended-rows"}};
                    if (!held.etag.isEmpty())
                        headers.append({"If-None-Match", held.etag});
                    const ServerFixture::Reply r =
                        f.send("GET", u"/torvane/"_s + list, {}, {}, headers);
                    const QString said = where + u", till %1 answered %2: "_s.arg(t).arg(r.status);
                    ++answered[r.status];
                    if (r.status == 304) {
                        QVERIFY2(r.etag == held.etag, qPrintable(said));
                    } else if (r.status == 226 && r.header("IM") == "row-changes") {
                        QVERIFY2(t == 2, qPrintable(said));
                        held = {r.etag, changed(held.body, r)};
                        ++answered[-226];
                    } else if (r.status == 226) {
                        held = {r.etag, joined(held.body, r.body)};
                    } else {
                        QVERIFY2(r.status == 200, qPrintable(said));
                        held = {r.etag, r.body};
                    }
                    QVERIFY2(held.body == rows,
                             qPrintable(said + QString::fromUtf8(held.body) + u" instead of "_s +
                                        QString::fromUtf8(rows) + u" after "_s +
                                        done.mid(done.size() - 12).join(u"; "_s)));
                    QVERIFY2(nameOnce(held.etag, held.body),
                             qPrintable(u"a tag names two lists, "_s + said));
                }
                // A read that holds nothing: the kept answer itself.
                const ServerFixture::Reply whole = f.get(u"/torvane/"_s + list);
                QVERIFY2(whole.body == rows, qPrintable(where + u": the kept list differs"_s));
                QVERIFY2(nameOnce(whole.etag, whole.body), qPrintable(where));
            }
        }
        QVERIFY2(answered.value(200) > 0 && answered.value(226) > 0 && answered.value(304) > 0 &&
                     answered.value(-226) > 0,
                 qPrintable(u"answers by status: %1 200, %2 226 (%3 of rows changed), %4 304"_s
                                .arg(answered.value(200))
                                .arg(answered.value(226))
                                .arg(answered.value(-226))
                                .arg(answered.value(304))));
        qInfo("answers by status: %d 200, %d 226 (%d of rows changed), %d 304", answered.value(200),
              answered.value(226), answered.value(-226), answered.value(304));
    }

    // Another program empties a table at once (MariaDB's TRUNCATE fires no trigger, so the
    // table's counters stay as they were): no list of it is taken as unchanged or served from
    // what was kept. On SQLite a DELETE of every row, which fires the triggers.
    void aTableEmptiedBehindTheServer_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("sale lines") << u"sale_lines"_s;
        QTest::newRow("lots") << u"stock_lots"_s;
    }
    void aTableEmptiedBehindTheServer()
    {
        QFETCH(QString, table);
        const QStringList lists{u"venteh.php"_s, u"vent.php"_s, u"stock.php"_s, u"vessale.php"_s};
        f.write(u"addclass.php"_s, lot(u"B1"_s, u"0661"_s));
        for (const QString& name : {u"s1"_s, u"s2"_s})
            f.write(u"advente.php"_s, saleLine(name));
        QHash<QString, ServerFixture::Reply> held;
        for (const QString& list : lists)
            held[list] = f.get(u"/torvane/"_s + list);
        auto other = Database::open(f.databaseLocation());
        other->exec((f.mariadb() ? u"TRUNCATE TABLE `"_s : u"DELETE FROM `"_s) + table + u'`');
        const Fresh fresh = freshServer();
        for (const QString& list : lists) {
            Request plain;
            plain.method = "GET";
            plain.path = u"/torvane/"_s + list;
            const QByteArray rows = fresh.service->handle(plain).body;
            const ServerFixture::Reply r =
                f.send("GET", u"/torvane/"_s + list, {}, {}, {{"If-None-Match", held[list].etag}});
            const QByteArray now = r.status == 304 ? held[list].body : r.body;
            QVERIFY2(now == rows,
                     qPrintable(list + u" answered %1: "_s.arg(r.status) + QString::fromUtf8(now)));
            QCOMPARE(f.get(u"/torvane/"_s + list).body, rows);
        }
    }

    // A tag never names two lists, even when an older copy of the database is put back: by
    // hand while the server is stopped, or handed to the running server as an import. Three
    // lines posted after the copy was made and three others posted after it is back give the
    // same table counters; the tag held from before is not taken as unchanged, nor extended.
    void aCopyPutBackNeverTakesAnOldTag_data()
    {
        QTest::addColumn<bool>("imported");
        QTest::newRow("put back while stopped") << false;
        QTest::newRow("imported while serving") << true;
    }
    void aCopyPutBackNeverTakesAnOldTag()
    {
        QFETCH(bool, imported);
        if (f.mariadb())
            QSKIP("a copy of a SQLite file");
        QTemporaryDir dir;
        const QString database = dir.filePath(u"shop.sqlite"_s);
        const QString copy = dir.filePath(u"copy.sqlite"_s);
        auto server = std::make_unique<Process>(database);
        QVERIFY(!server->url().isEmpty());
        QNetworkAccessManager net;
        const auto sell = [&](const QString& name) {
            QCOMPARE(request(net, server->url() + u"/torvane/advente.php"_s, saleLine(name)).status,
                     200);
        };
        sell(u"before"_s);
        copyDatabase(database, copy);
        for (const QString& name : {u"a1"_s, u"a2"_s, u"a3"_s})
            sell(name);
        const QString list = server->url() + u"/torvane/venteh.php"_s;
        const ServerFixture::Reply held = request(net, list, {});
        QVERIFY(held.body.contains("\"a3\""));

        if (imported) {
            QVERIFY(QFile::copy(copy, incomingFileOf(database)));
            ::kill(pid_t(server->pid()), SIGHUP);
            QVERIFY(
                QTest::qWaitFor([&] { return QFile::exists(importResultOf(database)); }, 20000));
            QCOMPARE(readImportResult(database).value_or(ImportResult{}).ok, true);
        } else {
            QVERIFY(server->stop());
            server.reset();
            for (const QString& suffix : {u""_s, u"-wal"_s, u"-shm"_s})
                QFile::remove(database + suffix);
            QVERIFY(QFile::copy(copy, database));
            server = std::make_unique<Process>(database);
            QVERIFY(!server->url().isEmpty());
        }
        for (const QString& name : {u"b1"_s, u"b2"_s, u"b3"_s})
            sell(name);
        const QString relist = server->url() + u"/torvane/venteh.php"_s;
        const ServerFixture::Reply now =
            request(net, relist, {}, {{"If-None-Match", held.etag}, {"A-IM", "appended-rows"}});
        QCOMPARE(now.status, 200);
        QVERIFY(now.body.contains("\"b3\""));
        QVERIFY(!now.body.contains("\"a1\""));
        QVERIFY(now.etag != held.etag);
    }
};

QTEST_GUILESS_MAIN(KeptLists)
#include "tst_keptlists.moc"
