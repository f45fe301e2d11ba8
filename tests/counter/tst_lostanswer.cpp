// A sale line the server stored but whose answer never came back (the server was killed in
// between): the retry names the same write, and the server does not store it twice.
#include "counter/enter.h"
#include "platform/questionseam.h"
#include "records/checkedwrite.h"
#include "serverprocess.h"

#include <QTemporaryDir>
#include <QTest>

using namespace shop;
using namespace shop::testing;
using Fate = ForwardingPeer::Fate;

class TestLostAnswer : public QObject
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
        setWriteCheckPace(20ms, 3); // the server stays down: the check gives up soon
    }

    void cleanup()
    {
        using namespace std::chrono_literals;
        setWriteCheckPace(1000ms, 6);
        m_shop.tearDown();
    }

    void killBetweenCommitAndAnswerThenRetry()
    {
        m_shop.between().setRule(
            [](const QByteArray& method, const QByteArray& path, const QByteArray& body) {
                return method == "POST" && path == "/torvane/advente.php" &&
                               body.contains("codebar=222")
                           ? Fate::LoseAnswer
                           : Fate::Forward;
            });
        m_shop.between().setOnLostAnswer([this] { m_shop.server().kill(); });
        auto counter = m_shop.counterWithCart(m_shop.between().baseUrl());
        QuestionSeam::setNextAnswer(0);
        QVERIFY(CounterOnServer::record(*counter, CounterCommand::RecordAndClear));
        // The server stored "222" but its answer was lost: the counter cannot know.
        QCOMPARE(counter->cart().size(), 1);
        QCOMPARE(counter->cart().first().value(u"codebar"), "222");

        QVERIFY(m_shop.server().start());
        m_shop.between().setRule({});
        QVERIFY(CounterOnServer::record(*counter, CounterCommand::RecordAndClear));
        QVERIFY(counter->cart().isEmpty());
        QCOMPARE(m_shop.storedSaleLines(), (QStringList{"111", "222"}));
    }
};

QTEST_MAIN(TestLostAnswer)
#include "tst_lostanswer.moc"
