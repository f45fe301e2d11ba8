// The program's reads of a real shop-server that answers with the rows appended since the
// answer the program keeps (226 IM Used): whatever happens to the tables, the rows the program
// ends with are those of a whole read.
#include "server_fixture.h"

#include "list_history.h"
#include "records/localserver.h"
#include "records/rowdecoder.h"
#include "testenv.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace Qt::StringLiterals;
using namespace shop;
using Pairs = ServerFixture::Pairs;

namespace {

Pairs saleLine(const QString& name, const QString& codebar)
{
    return {{u"id"_s, u"3"_s},      {u"nomproduit"_s, name},   {u"prixg"_s, u"100"_s},
            {u"prixt"_s, u"150"_s}, {u"priixbini"_s, u"50"_s}, {u"codebar"_s, codebar},
            {u"time"_s, u"x"_s},    {u"numbon"_s, u"4410"_s},  {u"qt"_s, u"1"_s}};
}

Pairs lot(const QString& codebar, const QString& phone)
{
    return {{u"id"_s, u"3"_s},         {u"nomproduit"_s, u"Huile"_s}, {u"prixg"_s, u"150"_s},
            {u"prixt"_s, u"200"_s},    {u"priixbini"_s, u"50"_s},     {u"codebar"_s, codebar},
            {u"stock"_s, u"24"_s},     {u"time"_s, u"x"_s},           {u"exp"_s, u""_s},
            {u"prixt2"_s, u"190"_s},   {u"fornuseur"_s, u"Atlas"_s},  {u"numfornuseur"_s, phone},
            {u"prixg2"_s, u"133.5"_s}, {u"qtac"_s, u"20"_s},          {u"priixbini2"_s, u"66.5"_s}};
}

// The bytes the server's list histories may hold, for one test.
struct ListHistoryBudget {
    static constexpr qsizetype kDefault = 0; // the server's own bound
    explicit ListHistoryBudget(qsizetype bytes) : m_was(shop::server::ListHistory::budget())
    {
        if (bytes != kDefault)
            shop::server::ListHistory::setBudget(bytes);
    }
    ~ListHistoryBudget() { shop::server::ListHistory::setBudget(m_was); }
    qsizetype m_was;
};

} // namespace

class AppendedReads : public QObject
{
    Q_OBJECT
    ServerFixture f;
    QTemporaryDir m_dir;

    ReadResult readNow(const QString& script)
    {
        // Woken by the answer itself: the server runs in this process, and polling would
        // stop it between its steps.
        std::optional<ReadResult> result;
        QEventLoop loop;
        LocalServer::read(script, this, [&](const ReadResult& r) {
            result = r;
            loop.quit();
        });
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        if (!result)
            loop.exec();
        return result.value_or(ReadResult{0, {}, u"no answer"_s, {}});
    }

    // The answer built from scratch, by a service that keeps nothing yet.
    QList<ServerRow> wholeRead(const QString& script)
    {
        shop::server::Service::Options options;
        options.now = [now = f.now()] { return now; };
        shop::server::Service fresh(f.db(), options);
        shop::server::Request request;
        request.method = "GET";
        request.path = u"/torvane/"_s + script;
        const shop::server::Response r = fresh.handle(request);
        if (r.status != 200)
            return {ServerRow{{u"status"_s, QString::number(r.status)}}};
        return decodeRows(r.body, "utf-8").valueOr({});
    }

private slots:
    void initTestCase()
    {
        if (const QString why = f.prepareBackend(); !why.isEmpty())
            QSKIP(qPrintable(why));
        // Reads served by the server's read workers, as from its database file.
        f.useSqliteFile(m_dir.filePath(u"shop.sqlite"_s));
        f.start();
        shop::testing::pointServerAt(f.url(QString()));
    }
    void cleanupTestCase() { f.stop(); }

    // A seeded random mix of sales, edits, deletes, returns, new lots, new days and a
    // database replaced under the same address: after every step each list the program reads
    // equals a whole read, and most reads after sales alone took just the new rows.
    void readsEndWithTheWholeAnswer()
    {
        const QStringList scripts{u"venteh.php"_s, u"vent.php"_s, u"mois.php"_s, u"stock.php"_s,
                                  u"vessale.php"_s};
        f.write(u"addclass.php"_s, lot(u"B1"_s, u"0661"_s));
        for (int n = 0; n < 4; ++n)
            f.write(u"advente.php"_s, saleLine(u"start%1"_s.arg(n), u"B1"_s));
        QRandomGenerator random(7319);
        int appended = 0;
        int lots = 1;
        for (int step = 0; step < 70; ++step) {
            const QJsonArray lines = f.rows(u"venteh.php"_s);
            const QString idd =
                lines.isEmpty()
                    ? QString()
                    : lines.at(random.bounded(lines.size())).toObject().value(u"idd"_s).toString();
            const int what = random.bounded(14);
            QString done;
            if (what < 6 || idd.isEmpty()) {
                const int count = 1 + random.bounded(3);
                done = u"%1 sales"_s.arg(count);
                for (int n = 0; n < count; ++n)
                    f.write(u"advente.php"_s, saleLine(u"s%1.%2"_s.arg(step).arg(n),
                                                       u"B%1"_s.arg(1 + random.bounded(lots))));
            } else if (what == 6) {
                done = u"edit of "_s + idd;
                f.write(u"vente.php"_s, {{u"id"_s, idd}, {u"prixt"_s, QString::number(step)}});
            } else if (what == 7) {
                done = u"delete of "_s + idd;
                f.write(u"supvente.php"_s, {{u"nom"_s, idd}});
            } else if (what == 8) {
                done = u"return of "_s + idd;
                // A line returned already is refused: the lists stay as they were.
                f.post(u"/torvane/retour.php"_s, {{u"nom"_s, idd}});
            } else if (what == 9) {
                done = u"a lot"_s;
                ++lots;
                f.write(u"addclass.php"_s, lot(u"B%1"_s.arg(lots), u"07%1"_s.arg(step)));
            } else if (what == 10) {
                done = u"a restock"_s;
                f.write(u"addclass.php"_s, lot(u"B1"_s, u"08%1"_s.arg(step)));
            } else if (what == 11) {
                done = u"next day"_s;
                f.setNow(f.now().addDays(1));
            } else if (what == 12) {
                done = u"moved to another day"_s;
                f.write(u"edit_time_vente.php"_s, {{u"id"_s, idd},
                                                   {u"date"_s, u"2026-01-02"_s},
                                                   {u"mois"_s, u"2026-01"_s},
                                                   {u"yearr"_s, u"2026"_s}});
            } else {
                // Another database under the same address: other lines, its own identity.
                done = u"database replaced"_s;
                f.db().exec(u"UPDATE `database_identity` SET `id` = 'replaced-%1'"_s.arg(step));
                f.db().exec(u"DELETE FROM `sale_lines` WHERE `idd` % 2 = 0"_s);
            }
            for (const QString& script : scripts) {
                const ReadResult read = readNow(script);
                QVERIFY2(read.ok(), qPrintable(read.error));
                if (!read.extends.isEmpty())
                    ++appended;
                QVERIFY2(read.rows == wholeRead(script),
                         qPrintable(u"step %1 (%2), %3"_s.arg(step).arg(done, script)));
                // The rows handed out are one whole answer: what is worked out per answer
                // applies to them.
                QVERIFY(read.rows.isEmpty() || wholeAnswer(read.rows));
            }
        }
        QVERIFY2(appended > 40, qPrintable(QString::number(appended)));
    }

    // Several tills on one server, each reading now and then, some idle for many changes: a
    // seeded random mix of sales, edits, deletes, returns, re-dated lines, restocks and new
    // days. Every answer a till takes, applied to its kept rows by the program's own code,
    // equals a whole read of a fresh server, and the changes travel as changes: rows written
    // anew and rows gone as well as rows appended. With a history too small for every tag,
    // the tills it forgot read whole, and still end right.
    void tillsTakingChangesEndWithTheWholeAnswer_data()
    {
        QTest::addColumn<qsizetype>("historyBytes");
        QTest::addColumn<quint32>("seed");
        QTest::newRow("roomy history") << ListHistoryBudget::kDefault << 4021u;
        QTest::newRow("tight history") << qsizetype(700) << 977u;
    }
    void tillsTakingChangesEndWithTheWholeAnswer()
    {
        QFETCH(qsizetype, historyBytes);
        QFETCH(quint32, seed);
        ListHistoryBudget budget(historyBytes);
        // Each till its own address for the program, so that each keeps answers of its own.
        QStringList tills;
        for (int till = 0; till < 4; ++till)
            tills << u"http://till%1x%2@127.0.0.1:%3"_s.arg(till).arg(seed).arg(f.port());
        const QStringList scripts{u"venteh.php"_s, u"vent.php"_s, u"stock.php"_s};
        int changes = 0, whole = 0;
        const QMetaObject::Connection counting = QObject::connect(
            &LocalServer::network(), &QNetworkAccessManager::finished, this,
            [&](QNetworkReply* reply) {
                const int status =
                    reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                if (status == 226 && reply->rawHeader("IM") == "row-changes")
                    ++changes;
                if (status == 200 && reply->operation() == QNetworkAccessManager::GetOperation)
                    ++whole;
            });
        const auto cleanup = qScopeGuard([&] { QObject::disconnect(counting); });
        QRandomGenerator random(seed);
        QList<int> idleUntil(tills.size(), 0);
        int lots = 1;
        f.write(u"addclass.php"_s, lot(u"B1"_s, u"0661"_s));
        for (int step = 0; step < 80; ++step) {
            const QJsonArray lines = f.rows(u"venteh.php"_s);
            const QString idd =
                lines.isEmpty()
                    ? QString()
                    : lines.at(random.bounded(lines.size())).toObject().value(u"idd"_s).toString();
            const int what = random.bounded(12);
            QString done;
            if (what < 4 || idd.isEmpty()) {
                const int count = 1 + random.bounded(4);
                done = u"%1 sales"_s.arg(count);
                for (int n = 0; n < count; ++n)
                    f.write(u"advente.php"_s, saleLine(u"t%1.%2"_s.arg(step).arg(n),
                                                       u"B%1"_s.arg(1 + random.bounded(lots))));
            } else if (what == 4 || what == 5) {
                done = u"edit of "_s + idd;
                f.write(u"vente.php"_s, {{u"id"_s, idd}, {u"prixt"_s, QString::number(step)}});
            } else if (what == 6) {
                done = u"delete of "_s + idd;
                f.write(u"supvente.php"_s, {{u"nom"_s, idd}});
            } else if (what == 7) {
                done = u"return of "_s + idd;
                f.write(u"retour.php"_s, {{u"nom"_s, idd}});
            } else if (what == 8) {
                done = u"re-dated "_s + idd;
                const QDate day = f.now().date().addDays(random.bounded(2) == 0 ? 0 : -3);
                f.write(u"edit_time_vente.php"_s, {{u"id"_s, idd},
                                                   {u"date"_s, day.toString(u"yyyy-MM-dd")},
                                                   {u"mois"_s, day.toString(u"yyyy-MM")},
                                                   {u"yearr"_s, day.toString(u"yyyy")}});
            } else if (what == 9) {
                done = u"a lot"_s;
                ++lots;
                f.write(u"addclass.php"_s, lot(u"B%1"_s.arg(lots), u"07%1"_s.arg(step)));
            } else if (what == 10) {
                done = u"a restock"_s;
                f.write(u"addclass.php"_s, lot(u"B1"_s, u"08%1"_s.arg(step)));
            } else {
                done = u"next day"_s;
                f.setNow(f.now().addDays(1));
            }
            for (qsizetype till = 0; till < tills.size(); ++till) {
                if (step < idleUntil[till])
                    continue;
                // Now and then a till stays idle for a while, and many changes pass it by.
                if (random.bounded(8) == 0)
                    idleUntil[till] = step + 1 + random.bounded(15);
                shop::testing::pointServerAt(QUrl(tills[till]));
                for (const QString& script : scripts) {
                    const ReadResult read = readNow(script);
                    QVERIFY2(read.ok(), qPrintable(read.error));
                    QVERIFY2(
                        read.rows == wholeRead(script),
                        qPrintable(u"step %1 (%2), till %3, %4"_s.arg(step).arg(done).arg(till).arg(
                            script)));
                    QVERIFY(read.rows.isEmpty() || wholeAnswer(read.rows));
                }
            }
        }
        shop::testing::pointServerAt(f.url(QString()));
        QVERIFY2(changes > 60, qPrintable(u"%1 changes, %2 whole"_s.arg(changes).arg(whole)));
    }
};

QTEST_GUILESS_MAIN(AppendedReads)
#include "tst_appended.moc"
