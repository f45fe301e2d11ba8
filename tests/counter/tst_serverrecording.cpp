// The counter's sale recording against a real shop-server that stops or loses a post.
#include "counter/enter.h"
#include "noticecheck.h"
#include "pdfcheck.h"
#include "platform/questionseam.h"
#include "platform/recordingprintservice.h"
#include "records/bonnumber.h"
#include "records/checkedwrite.h"
#include "records/clock.h"
#include "serverprocess.h"
#include "testenv.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace shop;
using namespace shop::testing;
using Fate = ForwardingPeer::Fate;

class TestServerRecording : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    CounterOnServer m_shop;

private slots:
    void init()
    {
        using namespace std::chrono_literals;
        QVERIFY(m_shop.setUp(m_dir.path()));
        QuestionSeam::clearAsked();
        setWriteCheckPace(20ms, 3);
    }

    void cleanup()
    {
        using namespace std::chrono_literals;
        setWriteCheckPace(1000ms, 6);
        m_shop.tearDown();
    }

    // The seller records while the server is stopped: nothing is lost, the counter says the
    // sale is being checked (a post without an answer may be stored), and once the server is
    // back it finds by itself where the sale stands and stores each line once.
    void saleWhileTheServerIsStopped()
    {
        using namespace std::chrono_literals;
        setWriteCheckPace(100ms, 300);
        auto counter = m_shop.counterWithCart(m_shop.server().baseUrl());
        QCOMPARE(counter->cart().size(), 2);
        m_shop.server().stop();
        QSignalSpy finished(counter.get(), &enter::recordingFinished);
        counter->command(CounterCommand::RecordAndClear);
        QTRY_COMPARE(shownNotice(counter.get()), "Vente en cours de vérification…");
        QCOMPARE(counter->cart().size(), 2);
        QVERIFY(QuestionSeam::asked().isEmpty());

        QVERIFY(m_shop.server().start());
        QVERIFY(finished.wait(15000));
        QVERIFY(counter->cart().isEmpty());
        QCOMPARE(shownNotice(counter.get()), "Vente enregistrée");
        QCOMPARE(m_shop.storedSaleLines(), (QStringList{"111", "222"}));
    }

    // The server stays stopped: the check gives up and says the sale is not verified, never
    // that it is not recorded; the same command once the server is back stores it once.
    void saleWhileTheServerStaysStopped()
    {
        auto counter = m_shop.counterWithCart(m_shop.server().baseUrl());
        m_shop.server().stop();
        QVERIFY(CounterOnServer::record(*counter, CounterCommand::RecordAndClear));
        QCOMPARE(counter->cart().size(), 2);
        QCOMPARE(shownNotice(counter.get()), "Vente non vérifiée");

        QVERIFY(m_shop.server().start());
        QVERIFY(CounterOnServer::record(*counter, CounterCommand::RecordAndClear));
        QVERIFY(counter->cart().isEmpty());
        QCOMPARE(m_shop.storedSaleLines(), (QStringList{"111", "222"}));
    }

    // A shop registered without a logo sells with "Vente": its ticket prints. Whether the job
    // then prints or the printer refuses it, "Vente" again stores nothing more: the server
    // holds the sale once.
    void saleOfAShopWithoutLogoIsStoredOnce_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("printed") << false;
        QTest::newRow("printer refused the job") << true;
    }

    void saleOfAShopWithoutLogoIsStoredOnce()
    {
        QFETCH(bool, refused);
        RecordingPrintService printer;
        auto counter = m_shop.counterWithCart(m_shop.server().baseUrl());
        QVERIFY(CounterOnServer::record(*counter, CounterCommand::RecordPrint));
        QCOMPARE(printer.requests().size(), 1);
        QVERIFY(printer.requests().first().errors.isEmpty());
        QuestionSeam::setNextAnswer(1); // "oki"
        printer.finish(refused ? PrintService::Outcome::Failed : PrintService::Outcome::Printed);
        QCOMPARE(QuestionSeam::asked().size(), refused ? 1 : 0);
        QVERIFY(counter->cart().isEmpty());

        QTest::qWait(50); // the answer of the message
        QTest::mouseClick(counter->findChild<QToolButton*>("vente"), Qt::LeftButton);
        QCOMPARE(printer.requests().size(), 2); // an empty ticket
        printer.finish(PrintService::Outcome::Printed);
        QCOMPARE(m_shop.storedSaleLines(), (QStringList{"111", "222"}));
    }

    // One line's post is stored, the other's never reaches the server: only that line stays,
    // and the retry stores it alone.
    void oneLineStoredAndTheNextFailing()
    {
        m_shop.between().setRule(
            [](const QByteArray& method, const QByteArray& path, const QByteArray& body) {
                return method == "POST" && path == "/torvane/advente.php" &&
                               body.contains("codebar=222")
                           ? Fate::Refuse
                           : Fate::Forward;
            });
        auto counter = m_shop.counterWithCart(m_shop.between().baseUrl());
        QuestionSeam::setNextAnswer(0);
        QVERIFY(CounterOnServer::record(*counter, CounterCommand::RecordAndClear));
        QCOMPARE(counter->cart().size(), 1);
        QCOMPARE(counter->cart().first().value(u"codebar"), "222");
        QCOMPARE(m_shop.storedSaleLines(), QStringList{"111"});

        m_shop.between().setRule({});
        QVERIFY(CounterOnServer::record(*counter, CounterCommand::RecordAndClear));
        QVERIFY(counter->cart().isEmpty());
        QCOMPARE(m_shop.storedSaleLines(), (QStringList{"111", "222"}));
    }

    // Programs on one server recording in the same second each draw the same bon from their
    // own clock: the server gives each purchase a bon of its own, and its lines are under it.
    void tillsRecordingInOneSecondGetBonsOfTheirOwn_data()
    {
        QTest::addColumn<QString>("order"); // the till of each purchase, in turn
        QTest::newRow("two tills") << "AB";
        QTest::newRow("each twice, in turn") << "ABAB";
        QTest::newRow("each twice, one after the other") << "AABB";
    }
    void tillsRecordingInOneSecondGetBonsOfTheirOwn()
    {
        QFETCH(QString, order);
        Clock::setFixed(QDateTime(QDate(2026, 12, 16), QTime(10, 0, 0)));
        BonTill tills[2] = {newTill(), newTill()};
        QStringList tickets;
        for (const QChar till : order) {
            setCurrentTill(&tills[till == u'B' ? 1 : 0]);
            auto counter = m_shop.counterWithCart(m_shop.server().baseUrl());
            QCOMPARE(counter->cart().size(), 2);
            RecordingPrintService printer;
            QVERIFY(CounterOnServer::record(*counter, CounterCommand::RecordPrint));
            QCOMPARE(printer.requests().size(), 1);
            tickets << pdfText(printer.lastDocument());
            printer.finish(PrintService::Outcome::Printed);
            QVERIFY(counter->cart().isEmpty());
        }
        setCurrentTill(nullptr);
        Clock::reset();

        QHash<QString, QStringList> byBon;
        for (const ServerRow& line : m_shop.storedRows())
            byBon[line.value(u"numbon")] << line.value(u"codebar");
        QCOMPARE(byBon.size(), order.size());
        QSet<QString> printed;
        for (const QString& ticket : tickets) {
            QStringList bons;
            for (auto it = byBon.cbegin(); it != byBon.cend(); ++it)
                if (ticket.contains(it.key()))
                    bons << it.key();
            QCOMPARE(bons.size(), 1); // the ticket prints the bon its lines are under
            QStringList codebars = byBon.value(bons.first());
            codebars.sort();
            QCOMPARE(codebars, (QStringList{"111", "222"}));
            QVERIFY(bonSeedOf(bons.first()) > 0); // seed × 611226, as every bon
            printed << bons.first();
        }
        QCOMPARE(printed.size(), order.size());
    }
};

QTEST_MAIN(TestServerRecording)
#include "tst_serverrecording.moc"
