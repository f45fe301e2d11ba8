// The counter's returns against a real shop-server that loses an answer.
#include "counter/enter.h"
#include "counter/returns.h"
#include "platform/questionseam.h"
#include "records/localserver.h"
#include "serverprocess.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace shop;
using namespace shop::testing;
using Fate = ForwardingPeer::Fate;

namespace {

// The sale lines the server holds.
QList<ServerRow> stored(QObject* context)
{
    std::optional<ReadResult> answer;
    LocalServer::read(QStringLiteral("venteh.php"), context,
                      [&answer](const ReadResult& result) { answer = result; });
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, 10000) || !answer->ok())
        return {};
    return answer->rows;
}

} // namespace

class TestReturnsServer : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    CounterOnServer m_shop;

private slots:
    void init()
    {
        QVERIFY(m_shop.setUp(m_dir.path()));
        QuestionSeam::clearAsked();
    }

    void cleanup() { m_shop.tearDown(); }

    // The return line reaches the server but its answer is lost: the dialog says the return
    // is being checked, never that it was not recorded, and takes it up again under its key
    // by itself; the server keeps one return line and marks the sold line once.
    void lostAnswerStoresOneReturnLine()
    {
        auto counter = m_shop.counterWithCart(m_shop.between().baseUrl());
        QVERIFY(CounterOnServer::record(*counter, CounterCommand::RecordAndClear));
        QCOMPARE(m_shop.storedSaleLines(), (QStringList{"111", "222"}));

        m_shop.between().setRule(
            [](const QByteArray& method, const QByteArray& path, const QByteArray&) {
                return method == "POST" && path == "/torvane/advente.php" ? Fate::LoseAnswer
                                                                          : Fate::Forward;
            });
        ReturnDesk* desk = counter->returnDesk();
        counter->command(CounterCommand::ReturnDialog);
        QVERIFY(QTest::qWaitFor([&] { return desk->returnLines().size() == 2; }, 5000));
        QSignalSpy returned(desk, &ReturnDesk::lineReturned);
        auto* field = desk->dialog()->findChild<QLineEdit*>("returnField");
        QTest::keyClicks(field, "111");
        QVERIFY(QTest::qWaitFor([&] { return !desk->message().isEmpty(); }, 5000));
        QVERIFY(returned.isEmpty());
        QVERIFY2(desk->message().contains(u"vérification") || desk->message().contains(u"التحقق"),
                 qPrintable(desk->message()));
        // The field is free for the next code meanwhile.
        QCOMPARE(field->text(), "");

        m_shop.between().setRule({});
        QVERIFY(returned.wait(8000));
        const QList<ServerRow> lines = stored(counter.get());
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(2).value(u"nomproduit").endsWith(u"(R)"), true);
        QCOMPARE(lines.at(2).value(u"numbon"), "111");
        QCOMPARE(lines.at(0).value(u"codebar"), "111");
        QCOMPARE(lines.at(0).value(u"retour"), lines.at(0).value(u"prixt"));
        QCOMPARE(lines.at(1).value(u"retour"), "0");
    }

    // Two counters show the same bon in their return-by-bon lists; the first takes its first
    // line back, then the second presses that line's icon: refused and told, and the line is
    // no longer offered there, so that a second press cannot ask the server again.
    void bonListDropsALineTakenBackElsewhere()
    {
        auto first = m_shop.counterWithCart(m_shop.server().baseUrl());
        QVERIFY(CounterOnServer::record(*first, CounterCommand::RecordAndClear));
        const QString bon = stored(first.get()).value(0).value(u"numbon");
        QVERIFY(!bon.isEmpty());
        auto second = m_shop.counterWithCart(m_shop.server().baseUrl());
        const auto icons = [](ReturnDesk* desk) {
            QList<QToolButton*> shown;
            if (QDialog* dialog = desk->dialog(); dialog && dialog->objectName() == u"bonDialog")
                for (QToolButton* icon : dialog->findChildren<QToolButton*>("returnLine"))
                    if (icon->isVisible() && icon->isEnabled())
                        shown << icon;
            return shown;
        };
        for (enter* counter : {first.get(), second.get()}) {
            ReturnDesk* desk = counter->returnDesk();
            QTest::mouseClick(counter->findChild<QToolButton*>("retourDate"), Qt::LeftButton);
            QVERIFY(QTest::qWaitFor([&] { return desk->dialog(); }, 3000));
            auto* field = desk->dialog()->findChild<QLineEdit*>("returnField");
            QTest::keyClicks(field, bon);
            QTest::keyClick(field, Qt::Key_Return);
            QVERIFY(QTest::qWaitFor([&] { return icons(desk).size() == 2; }, 5000));
        }
        QSignalSpy returned(first->returnDesk(), &ReturnDesk::lineReturned);
        QTest::mouseClick(icons(first->returnDesk()).first(), Qt::LeftButton);
        QVERIFY(!returned.isEmpty() || returned.wait(5000));

        ReturnDesk* stale = second->returnDesk();
        QSignalSpy refused(stale, &ReturnDesk::lineReturned);
        QTest::mouseClick(icons(stale).first(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return stale->message().contains(u"Déjà retourné"); }, 5000));
        QVERIFY(refused.isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return icons(stale).size() == 1; }, 3000));
        int returnLines = 0;
        for (const ServerRow& line : stored(first.get()))
            returnLines += line.value(u"nomproduit").endsWith(u"(R)");
        QCOMPARE(returnLines, 0); // both lines were sold today: the mark alone
    }

    // Two counters hold the same bon's lines in their return dialogs; the first takes "111"
    // back, then the second tries: the server refuses it, and the second seller is told the
    // line was taken back already, with nothing to hand back. One return line, one mark.
    void secondCounterIsToldAlreadyReturned()
    {
        auto first = m_shop.counterWithCart(m_shop.server().baseUrl());
        QVERIFY(CounterOnServer::record(*first, CounterCommand::RecordAndClear));
        auto second = m_shop.counterWithCart(m_shop.server().baseUrl());
        ReturnDesk* desks[] = {first->returnDesk(), second->returnDesk()};
        for (enter* counter : {first.get(), second.get()})
            counter->command(CounterCommand::ReturnDialog);
        for (ReturnDesk* desk : desks)
            QVERIFY(QTest::qWaitFor([&] { return desk->returnLines().size() == 2; }, 5000));

        QSignalSpy returned(desks[0], &ReturnDesk::lineReturned);
        QTest::keyClicks(desks[0]->dialog()->findChild<QLineEdit*>("returnField"), "111");
        QVERIFY(returned.wait(5000));
        QSignalSpy refusedReturn(desks[1], &ReturnDesk::lineReturned);
        QTest::keyClicks(desks[1]->dialog()->findChild<QLineEdit*>("returnField"), "111");
        QVERIFY(
            QTest::qWaitFor([&] { return desks[1]->message().contains(u"Déjà retourné"); }, 5000));
        QVERIFY(refusedReturn.isEmpty());
        int returnLines = 0, marked = 0;
        for (const ServerRow& line : stored(first.get())) {
            if (line.value(u"nomproduit").endsWith(u"(R)"))
                ++returnLines;
            else if (line.value(u"retour").toDouble() > 0)
                ++marked;
        }
        QCOMPARE(returnLines, 1);
        QCOMPARE(marked, 1);
    }

    // "Retour un  produit" left open while the other counter sells the same two products
    // again, then a burst at scanner pace: each code is taken on its own, looked up in the
    // lines as the server holds them when the held ones have none to take back. Every sold
    // piece is taken back once, and the notice names each refused code beside every return.
    void burstReturnsWhatWasSoldSinceTheDialogOpened()
    {
        auto counter = m_shop.counterWithCart(m_shop.server().baseUrl());
        QVERIFY(CounterOnServer::record(*counter, CounterCommand::RecordAndClear));
        ReturnDesk* desk = counter->returnDesk();
        qDeleteAll(counter->findChildren<QWidget*>(QStringLiteral("notice")));
        QTest::mouseClick(counter->findChild<QToolButton*>(QStringLiteral("retour")),
                          Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return desk->returnLines().size() == 2; }, 5000));

        auto other = m_shop.counterWithCart(m_shop.server().baseUrl());
        QVERIFY(CounterOnServer::record(*other, CounterCommand::RecordAndClear));
        QCOMPARE(m_shop.storedSaleLines(), (QStringList{"111", "111", "222", "222"}));

        QSignalSpy returned(desk, &ReturnDesk::lineReturned);
        auto* field = desk->dialog()->findChild<QLineEdit*>(QStringLiteral("returnField"));
        const QStringList burst{"111", "999", "222", "111", "222", "888"};
        for (const QString& code : burst) {
            QTest::keyClicks(field, code);
            QTest::keyClick(field, Qt::Key_Return);
        }
        QVERIFY(QTest::qWaitFor([&] { return returned.size() == 4; }, 15000));
        QTest::qWait(300);
        QCOMPARE(returned.size(), 4);
        const QList<ServerRow> lines = stored(counter.get());
        QStringList returnLines, marked;
        for (const ServerRow& line : lines) {
            if (line.value(u"nomproduit").endsWith(u"(R)"))
                returnLines << line.value(u"numbon");
            else if (line.value(u"retour").toDouble() > 0)
                marked << line.value(u"codebar");
        }
        returnLines.sort();
        marked.sort();
        QCOMPARE(returnLines, (QStringList{"111", "111", "222", "222"}));
        QCOMPARE(marked, (QStringList{"111", "111", "222", "222"}));
        QStringList texts;
        for (QWidget* notice : counter->findChildren<QWidget*>(QStringLiteral("notice")))
            for (QLabel* label : notice->findChildren<QLabel*>())
                texts << label->text();
        const QString said = texts.join(u'|');
        for (const char* refused : {"999", "888"})
            QVERIFY2(said.contains(
                         QStringLiteral("Aucune vente du code %1").arg(QLatin1String(refused))),
                     qPrintable(said));
        QVERIFY2(said.contains(u"(4 lignes)"), qPrintable(said));
        QCOMPARE(said.count(u"Retourné : "), 4);
    }
};

QTEST_MAIN(TestReturnsServer)
#include "tst_returnsserver.moc"
