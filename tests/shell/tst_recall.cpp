#include "documents/code.h"
#include "pdfcheck.h"
#include "platform/questionseam.h"
#include "platform/recordingprintservice.h"
#include "recordingpeer.h"
#include "records/localserver.h"
#include "settings/preferencestore.h"
#include "shell/recall.h"
#include "testenv.h"
#include "widgets/language.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace shop;
using shop::testing::Fixture;
using shop::testing::RecordingPeer;

namespace {

ServerRow soldLine(const QString& numbon, const QString& prixt, const QString& qt = "1",
                   const QString& cridi = "0")
{
    return ServerRow{{"numbon", numbon}, {"nomproduit", "Gel"}, {"prixt", prixt}, {"qt", qt},
                     {"cridi", cridi},   {"taille", "M"},       {"codebar", "61"}};
}

ServerRow credit(const QString& numbon, const QString& nom, const QString& prixt,
                 const QString& cridii)
{
    return ServerRow{{"numbon", numbon}, {"nom", nom}, {"prixt", prixt}, {"cridii", cridii}};
}

QByteArray json(const QList<ServerRow>& rows)
{
    QByteArray out = "[";
    for (const ServerRow& row : rows) {
        if (out.size() > 1)
            out += ',';
        out += '{';
        bool first = true;
        for (const QString& key : row.keys()) {
            if (!std::exchange(first, false))
                out += ',';
            out += '"' + key.toUtf8() + "\":\"" + row.value(key).toUtf8() + '"';
        }
        out += '}';
    }
    return out + ']';
}

} // namespace

class TestRecall : public QObject
{
    Q_OBJECT
    RecordingPeer m_peer;

    // Types the text one character at a time, as the scanner does.
    static void scan(QLineEdit* field, const QString& text)
    {
        for (const QChar c : text)
            field->setText(field->text() + c);
    }

private slots:
    void initTestCase()
    {
        shop::testing::usePreferencesInTempDir();
        QVERIFY(m_peer.listen());
        shop::testing::pointServerAt(m_peer.baseUrl());
    }

    // A recall that has loaded these lines and credit rows.
    std::unique_ptr<BonRecall> loadedRecall(QWidget* home, const QList<ServerRow>& lines,
                                            const QList<ServerRow>& credits)
    {
        // A tag per list, so that the unchanged list comes back as "not modified".
        static int version = 0;
        m_peer.serveRead(QStringLiteral("venteh.php"),
                         Fixture{200, json(lines), "application/json",
                                 "\"v" + QByteArray::number(++version) + '"'});
        m_peer.serveRead(QStringLiteral("crid1.php"), Fixture{200, json(credits)});
        auto recall = std::make_unique<BonRecall>(
            BonRecall::Shop{QStringLiteral("Chez Lina"), QString()}, home);
        QSignalSpy reloaded(recall.get(), &BonRecall::reloaded);
        // A reload of an earlier test still on its way may answer first: load until these lists
        // are held.
        for (int attempt = 0; attempt < 5; ++attempt) {
            recall->reload();
            reloaded.wait();
            if (recall->ventelist2().size() == lines.size() &&
                recall->cridilist().size() == credits.size())
                break;
        }
        return recall;
    }

    void lookup_data()
    {
        QTest::addColumn<QList<ServerRow>>("lines");
        QTest::addColumn<QList<ServerRow>>("credits");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("owed");
        QTest::addColumn<QString>("client");
        QTest::addColumn<int>("kept");
        QTest::addColumn<bool>("ticket");
        const QList<ServerRow> noCredit;
        QTest::newRow("unknown bon") << QList<ServerRow>{soldLine("9", "100")} << noCredit << 0.0
                                     << 0.0 << QString() << 0 << false;
        QTest::newRow("credit 1000/400 on 1500")
            << QList<ServerRow>{soldLine("42", "500", "2"), soldLine("41", "999"),
                                soldLine("42", "500")}
            << QList<ServerRow>{credit("42", "Amine", "1000", "400"), credit("4", "X", "9", "1")}
            << 1500.0 << 600.0 << "Amine" << 2 << true;
        QTest::newRow("cash bon") << QList<ServerRow>{soldLine("42", "700")} << noCredit << 700.0
                                  << 0.0 << QString() << 1 << true;
        QTest::newRow("all prices 0")
            << QList<ServerRow>{soldLine("42", "0"), soldLine("42", "0", "3")} << noCredit << 0.0
            << 0.0 << QString() << 2 << false;
        QTest::newRow("price abc skipped")
            << QList<ServerRow>{soldLine("42", "abc"), soldLine("42", "250", "2")} << noCredit
            << 500.0 << 0.0 << QString() << 1 << true;
        QTest::newRow("longer bon is another bon")
            << QList<ServerRow>{soldLine("421", "300")} << noCredit << 0.0 << 0.0 << QString() << 0
            << false;
    }

    // One lookup of bon 42: what it gathers, and whether the ticket opens.
    void lookup()
    {
        QFETCH(QList<ServerRow>, lines);
        QFETCH(QList<ServerRow>, credits);
        QFETCH(double, total);
        QFETCH(double, owed);
        QFETCH(QString, client);
        QFETCH(int, kept);
        QFETCH(bool, ticket);
        QWidget home;
        auto recall = loadedRecall(&home, lines, credits);
        recall->lookup(QStringLiteral("42"));
        QCOMPARE(recall->last().total, total);
        QCOMPARE(recall->last().credit, owed);
        QCOMPARE(recall->last().client, client);
        QCOMPARE(recall->last().lines.size(), kept);
        QCOMPARE(bool(recall->ticketDialog()), ticket);
    }

    // Scanned bons: an unknown one keeps the dialog; a credit bon opens its ticket with the
    // owed and paid amounts and the name; a cash bon next shows none of them; a credit sold
    // after the home opened counts once a lookup has reloaded the rows.
    void recallDialog()
    {
        QWidget home;
        auto held = loadedRecall(&home, {soldLine("1500", "500", "3"), soldLine("700", "700")},
                                 {credit("1500", "Amine", "1000", "400")});
        BonRecall& recall = *held;
        QSignalSpy reloaded(&recall, &BonRecall::reloaded);

        recall.open(Language::french());
        auto* field = recall.entryDialog()->findChild<QLineEdit*>(QStringLiteral("bonCode"));
        scan(field, QStringLiteral("999"));
        QVERIFY(recall.entryDialog());
        QVERIFY(!recall.ticketDialog());
        recall.entryDialog()->close();
        QTRY_VERIFY(!recall.entryDialog());

        // The bon text survives the closed dialog; "ok" clears it.
        recall.open(Language::french());
        field = recall.entryDialog()->findChild<QLineEdit*>(QStringLiteral("bonCode"));
        QCOMPARE(field->text(), QStringLiteral("999"));
        field->clear();
        scan(field, QStringLiteral("1500"));
        QVERIFY(recall.ticketDialog());
        auto* ticket = recall.ticketDialog()->findChild<code*>();
        QVERIFY(ticket);
        QCOMPARE(ticket->total, 1500.0);
        QCOMPARE(ticket->cridi, 600.0);
        QCOMPARE(ticket->verssement, 900.0);
        QCOMPARE(ticket->nomclient, QStringLiteral("Amine"));
        QCOMPARE(ticket->numbon, 1500);
        QCOMPARE(ticket->nomboutique, QStringLiteral("Chez Lina"));
        recall.ticketDialog()->findChild<QPushButton*>(QStringLiteral("ok"))->click();
        QTRY_VERIFY(!recall.ticketDialog());
        QVERIFY(recall.bonCode().isEmpty());
        QTRY_VERIFY(!recall.ventelist2().isEmpty());

        recall.open(Language::french());
        field = recall.entryDialog()->findChild<QLineEdit*>(QStringLiteral("bonCode"));
        scan(field, QStringLiteral("700"));
        ticket = recall.ticketDialog()->findChild<code*>();
        QCOMPARE(ticket->total, 700.0);
        QCOMPARE(ticket->cridi, 0.0);
        QCOMPARE(ticket->verssement, 0.0);
        QVERIFY(ticket->nomclient.isEmpty());
        recall.ticketDialog()->findChild<QPushButton*>(QStringLiteral("ok"))->click();

        // A credit sold on bon 700 after the home opened.
        m_peer.serveRead(QStringLiteral("crid1.php"),
                         Fixture{200, json({credit("1500", "Amine", "1000", "400"),
                                            credit("700", "Nour", "700", "200")})});
        QTRY_VERIFY(!recall.ticketDialog());
        recall.open(Language::french());
        field = recall.entryDialog()->findChild<QLineEdit*>(QStringLiteral("bonCode"));
        reloaded.clear();
        scan(field, QStringLiteral("7"));
        QTRY_VERIFY(reloaded.size() >= 1);
        QTRY_VERIFY(recall.cridilist().size() == 2);
        scan(field, QStringLiteral("00"));
        ticket = recall.ticketDialog()->findChild<code*>();
        QCOMPARE(ticket->cridi, 500.0);
        QCOMPARE(ticket->verssement, 200.0);
        QCOMPARE(ticket->nomclient, QStringLiteral("Nour"));
    }

    // A bon that is not a whole number opens no ticket, whatever its lines.
    void bonThatIsNotAWholeNumber()
    {
        QWidget home;
        auto recall = loadedRecall(&home, {soldLine("12a", "500")}, {});
        recall->lookup(QStringLiteral("12a"));
        QCOMPARE(recall->last().total, 500.0);
        QVERIFY(!recall->ticketDialog());
    }

    // Reloads: one at a time, and one asked meanwhile runs once after it.
    void reloadsQueueOne()
    {
        m_peer.serveRead(QStringLiteral("venteh.php"), Fixture{200, "[]"});
        m_peer.serveRead(QStringLiteral("crid1.php"), Fixture{200, "[]"});
        m_peer.clearRequests();
        QWidget home;
        BonRecall recall({}, &home);
        QSignalSpy reloaded(&recall, &BonRecall::reloaded);
        for (int i = 0; i < 5; ++i)
            recall.reload();
        QTRY_COMPARE(reloaded.size(), 2);
        QTest::qWait(100);
        QCOMPARE(reloaded.size(), 2);
        QCOMPARE(m_peer.requestsTo("/torvane/venteh.php").size(), 2);
        QCOMPARE(m_peer.requestsTo("/torvane/crid1.php").size(), 2);
    }

    // A keystroke of the recall over 200,000 held sale lines.
    void keystrokeOverManyLines()
    {
        QList<ServerRow> lines;
        lines.reserve(200000);
        for (int i = 0; i < 200000; ++i)
            lines.append(soldLine(QString::number(1000000 + i), "150", "2"));
        QList<ServerRow> credits;
        for (int i = 0; i < 5000; ++i)
            credits.append(credit(QString::number(1000000 + i * 40), "C", "300", "100"));
        QWidget home;
        auto recall = loadedRecall(&home, lines, credits);
        QCOMPARE(recall->ventelist2().size(), 200000);
        recall->lookup(QStringLiteral("1")); // the first keystroke after a load indexes the lines
        // Keystrokes that find no bon yet: the look-up alone, each the best of three tries so
        // that another process taking the processor does not count.
        QElapsedTimer timer;
        qint64 worst = 0;
        for (const char* text : {"11", "119", "1199", "11999", "119996"}) {
            qint64 best = std::numeric_limits<qint64>::max();
            for (int attempt = 0; attempt < 3; ++attempt) {
                timer.start();
                recall->lookup(QString::fromLatin1(text));
                best = std::min(best, timer.nsecsElapsed());
                QTest::qWait(20); // the reloads each keystroke starts come back unchanged
            }
            worst = std::max(worst, best);
        }
        recall->lookup(QStringLiteral("1199960"));
        QCOMPARE(recall->last().total, 300.0);
        qInfo("recall keystroke over 200000 lines: at most %.3f ms", worst / 1e6);
        QVERIFY2(worst < 5'000'000, qPrintable(QString::number(worst / 1e6) + " ms"));
    }

    void reprint_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("price");
        QTest::addColumn<int>("credits"); // status of crid1.php
        QTest::addColumn<bool>("printed");
        QTest::addColumn<bool>("reloaded");
        QTest::newRow("clothing shop") << "vetement"
                                       << "100" << 200 << true << true;
        QTest::newRow("general shop") << QString() << "100" << 200 << true << false;
        QTest::newRow("price not whole") << "vetement"
                                         << "100.5" << 200 << false << false;
        QTest::newRow("credit rows not read") << QString() << "100" << 500 << false << false;
    }

    // The reprint prints the bon's lines of the day with what its credit rows, read afresh,
    // still owe; in a clothing shop the size column and, once its dialog has closed, the sale
    // lines reloaded. A ticket that cannot be made prints nothing and says so, in French.
    void reprint()
    {
        QFETCH(QString, kind);
        QFETCH(QString, price);
        QFETCH(int, credits);
        QFETCH(bool, printed);
        QFETCH(bool, reloaded);
        m_peer.serveRead(QStringLiteral("crid1.php"),
                         Fixture{credits, json({credit("77", "Amine", "200", "50")})});
        RecordingPrintService service;
        QuestionSeam::clearAsked();
        QTemporaryDir dir;
        const QString logo = dir.filePath(QStringLiteral("logo.png"));
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QVERIFY(picture.save(logo));
        QWidget home;
        bool after = false;
        // A read of the credit rows of an earlier test may still be on its way, and a read
        // joins it: wait until the answer is the one served here.
        bool fresh = false;
        for (int attempt = 0; attempt < 5 && !fresh; ++attempt) {
            bool answered = false;
            LocalServer::read(QStringLiteral("crid1.php"), &home, [&](const ReadResult& read) {
                answered = true;
                fresh = read.status == credits && read.rows.size() == 1 &&
                        read.rows.first().value(u"numbon") == QStringLiteral("77");
            });
            QTRY_VERIFY(answered);
        }
        QVERIFY(fresh);
        const QList<ServerRow> venteau{soldLine("77", price, "2"), soldLine("78", "999"),
                                       soldLine("77", "50")};
        reprintBon(venteau, QStringLiteral("77"),
                   {QStringLiteral("Chez Lina"), kind, QStringLiteral("https://chez-lina.example"),
                    QStringLiteral("0550"), logo, QStringLiteral("lina")},
                   &home, Language::french(), [&after] { after = true; });
        QTRY_VERIFY(service.requests().size() + QuestionSeam::asked().size() > 0);
        QCOMPARE(service.requests().size(), credits == 200 ? 1 : 0);
        if (printed) {
            QCOMPARE(service.requests().first().documents.size(), 1);
            const QString text = shop::testing::pdfText(service.lastDocument());
            QVERIFY2(text.contains(QStringLiteral("total:250.0 DA")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("crédit:150.0 DA")) ||
                         text.contains(QStringLiteral("Crédit:150.0 DA")),
                     qPrintable(text));
            QVERIFY(!after); // not before the dialog has closed
            service.finish(PrintService::Outcome::Abandoned);
        } else {
            QTRY_COMPARE(QuestionSeam::asked().size(), 1);
            QCOMPARE(QuestionSeam::asked().first().title, QStringLiteral("Ticket non imprimé"));
            const QString told = QuestionSeam::asked().first().text;
            QVERIFY2(
                !told.contains(QRegularExpression(QStringLiteral("\\b(Invalid|number|the)\\b"))),
                qPrintable(told));
        }
        QCOMPARE(after, reloaded);
        QCOMPARE(QuestionSeam::asked().size(), printed ? 0 : 1);
    }
};

QTEST_MAIN(TestRecall)
#include "tst_recall.moc"
