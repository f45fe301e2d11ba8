// Posts that go without an answer, on both counters: the server may hold them, so the counter
// never says they were not recorded; it looks them up under their write keys by itself, and
// until it knows, the seller can neither take their pieces back nor record past them.
#include "counter/creditdialog.h"
#include "counter/enter.h"
#include "counter/enter3.h"
#include "noticecheck.h"
#include "platform/questionseam.h"
#include "purchaseshop.h"
#include "records/bonnumber.h"
#include "records/checkedwrite.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>

using namespace shop;
using namespace shop::testing;
using namespace std::chrono_literals;
using Fate = ForwardingPeer::Fate;

namespace {

enum class Counter { First, Second };

struct Open {
    std::unique_ptr<enter> first;
    std::unique_ptr<enter3> second;
    std::unique_ptr<Hands> hands;
    QString bon() const { return bonNumber(first ? first->seed() : second->seed()).value(); }
};

Open openCounter(Counter counter)
{
    Open open;
    if (counter == Counter::First) {
        open.first = std::make_unique<enter>(QStringLiteral("Amal"));
        QSignalSpy loaded(open.first.get(), &enter::salesLoaded);
        if (!QTest::qWaitFor(
                [&] { return !open.first->catalogue().isEmpty() && !loaded.isEmpty(); }, 5000))
            QTest::qFail("the first counter did not load", __FILE__, __LINE__);
        open.first->show();
        open.hands = std::make_unique<Hands>(open.first.get());
    } else {
        open.second = std::make_unique<enter3>();
        if (!QTest::qWaitFor([&] { return !open.second->catalogue().isEmpty(); }, 5000))
            QTest::qFail("the second counter did not load", __FILE__, __LINE__);
        open.second->show();
        open.hands = std::make_unique<Hands>(open.second.get());
    }
    if (!QTest::qWaitForWindowExposed(open.hands->screen()))
        QTest::qFail("the counter is not on screen", __FILE__, __LINE__);
    return open;
}

// Every notice title a screen showed, in order, however soon the next one replaced it.
class NoticeLog : public QObject
{
public:
    explicit NoticeLog(QWidget* screen) { screen->installEventFilter(this); }
    QStringList titles;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded) {
            // Named once built: every child is watched until it shows.
            static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
        } else if (event->type() == QEvent::Show && watched->objectName() == u"notice") {
            if (const auto* title = watched->findChild<QLabel*>(QStringLiteral("noticeTitle")))
                titles << title->text();
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

Q_DECLARE_METATYPE(Counter)

using namespace Qt::StringLiterals;

class TestUnanswered : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    PurchaseShop m_shop;

    static void bothCounters()
    {
        QTest::addColumn<Counter>("counter");
        QTest::newRow("first counter") << Counter::First;
        QTest::newRow("second counter") << Counter::Second;
    }

    void rule(const QByteArray& script, Fate fate)
    {
        m_shop.between().setRule(
            [script, fate](const QByteArray& method, const QByteArray& path, const QByteArray&) {
                return method == "POST" && path == "/torvane/" + script ? fate : Fate::Forward;
            });
    }

    // The texts of a dialog that do not show whole: a line wider than its label, wrapped lines
    // taller than it, a label reaching past the dialog's edge.
    static QStringList cutMessages(QDialog* dialog)
    {
        QStringList cut;
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            const QRect at(label->mapTo(dialog, QPoint()), label->size());
            const bool whole = label->wordWrap()
                                   ? label->heightForWidth(label->width()) <= label->height()
                                   : label->fontMetrics().horizontalAdvance(label->text()) <=
                                         label->contentsRect().width();
            if (!whole || !dialog->rect().contains(at))
                cut << u"\"%1\" in %2x%3 at %4,%5 of a dialog %6x%7"_s.arg(label->text())
                           .arg(label->width())
                           .arg(label->height())
                           .arg(at.x())
                           .arg(at.y())
                           .arg(dialog->width())
                           .arg(dialog->height());
        }
        return cut;
    }

    // The credit dialog of row 0, filled for `name` paying `payment`, and "Credit" clicked.
    static QPointer<CreditDialog> confirmCredit(Open& open, const QString& name,
                                                const QString& payment)
    {
        if (!open.hands->press(0, QStringLiteral("credit")))
            return {};
        QPointer<CreditDialog> dialog;
        for (CreditDialog* d : open.hands->screen()->findChildren<CreditDialog*>()) {
            if (d->isVisible())
                dialog = d;
        }
        if (!dialog)
            return {};
        if (open.second) {
            dialog->productField()->clear();
            QTest::keyClicks(dialog->productField(), open.hands->cart().at(0).value(u"codebar"));
        }
        dialog->nameField()->clear();
        QTest::keyClicks(dialog->nameField(), name);
        dialog->paymentField()->clear();
        QTest::keyClicks(dialog->paymentField(), payment);
        QTest::mouseClick(dialog->creditButton(), Qt::LeftButton);
        return dialog;
    }

private slots:
    void initTestCase()
    {
        if (const QString skip = m_shop.prepare(); !skip.isEmpty())
            QSKIP(qPrintable(skip));
    }

    void init()
    {
        QVERIFY(m_shop.setUp(m_dir.path()));
        QuestionSeam::clearAsked();
    }

    void cleanup()
    {
        setWriteCheckPace(1000ms, 6);
        m_shop.tearDown();
    }

    // The server stores both lines of Left Ctrl but its answers are lost. The counter says
    // the sale is being checked (never "not recorded"), refuses to take a piece back
    // meanwhile, finds by itself that both lines are stored once the answers come through,
    // and says so. A refused post still says "not recorded", and nothing is checked.
    void aSaleWithoutAnswerIsCheckedByItself_data()
    {
        QTest::addColumn<Counter>("counter");
        QTest::addColumn<bool>("refused");
        for (const auto& [name, counter] : {std::pair{"first counter", Counter::First},
                                            std::pair{"second counter", Counter::Second}}) {
            QTest::addRow("%s, answers lost", name) << counter << false;
            QTest::addRow("%s, refused", name) << counter << true;
        }
    }

    void aSaleWithoutAnswerIsCheckedByItself()
    {
        QFETCH(Counter, counter);
        QFETCH(bool, refused);
        setWriteCheckPace(100ms, 200);
        Open open = openCounter(counter);
        QVERIFY(open.hands->scan("104"));
        QVERIFY(open.hands->scan("105"));
        const QString bon = open.bon();
        NoticeLog log(open.hands->screen());
        QSignalSpy finished(open.hands->screen(), SIGNAL(recordingFinished()));
        rule("advente.php", refused ? Fate::Fail : Fate::LoseAnswer);
        open.hands->press(CounterCommand::RecordKeep);

        if (refused) {
            QVERIFY(finished.wait(5000));
            QTRY_COMPARE(shownNotice(open.hands->screen()), "Vente non enregistrée");
            QVERIFY(!log.titles.contains("Vente en cours de vérification…"));
            QVERIFY(m_shop.saleLines(bon).isEmpty());
            QCOMPARE(open.hands->cart().size(), 2);
            return;
        }
        QTRY_COMPARE(shownNotice(open.hands->screen()), "Vente en cours de vérification…");
        QVERIFY(open.hands->busy());
        QCOMPARE(PurchaseShop::pieces(m_shop.saleLines(bon)), 2); // stored, unknown to it
        // The seller cannot take a piece of the sale back while it is checked, nor record.
        dismissNotices(open.hands->screen());
        QVERIFY(open.hands->press(0, QStringLiteral("remove")));
        QTRY_COMPARE(shownNotice(open.hands->screen()), "Produit en cours de vérification");
        QCOMPARE(open.hands->cart().size(), 2);
        open.hands->press(CounterCommand::RecordKeep);

        rule("advente.php", Fate::Forward); // the server answers again
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.size(), 1);
        QTRY_VERIFY(!log.titles.isEmpty() &&
                    log.titles.last() != "Vente en cours de vérification…");
        QVERIFY(!log.titles.contains("Vente non enregistrée"));
        QVERIFY(!log.titles.contains("Vente non vérifiée"));
        QVERIFY(log.titles.contains("Vente enregistrée"));
        QVERIFY(QuestionSeam::asked().isEmpty());
        const QList<ServerRow> lines = m_shop.saleLines(bon);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(PurchaseShop::pieces(lines), 2);
        // Known now: what the server holds is what the counter says.
        dismissNotices(open.hands->screen());
        QVERIFY(open.hands->press(0, QStringLiteral("remove")));
        QTRY_COMPARE(shownNotice(open.hands->screen()), "Produit déjà enregistré");
        QCOMPARE(PurchaseShop::pieces(m_shop.saleLines(bon)), 2);
    }

    // A check that gives up says so, without "not recorded": the lines stay in the cart, and
    // the next command looks them up under the same keys and stores nothing twice.
    void aCheckThatGivesUpKeepsTheLines_data() { bothCounters(); }

    void aCheckThatGivesUpKeepsTheLines()
    {
        QFETCH(Counter, counter);
        setWriteCheckPace(20ms, 3);
        Open open = openCounter(counter);
        QVERIFY(open.hands->scan("104"));
        const QString bon = open.bon();
        NoticeLog log(open.hands->screen());
        rule("advente.php", Fate::LoseAnswer);
        QVERIFY(open.hands->command(CounterCommand::RecordKeep));
        QTRY_COMPARE(shownNotice(open.hands->screen()), "Vente non vérifiée");
        QVERIFY(!log.titles.contains("Vente non enregistrée"));
        QCOMPARE(open.hands->cart().size(), 1);
        m_shop.between().setRule({});
        QVERIFY(open.hands->command(CounterCommand::RecordAndClear));
        QTRY_VERIFY(open.hands->cart().isEmpty());
        QCOMPARE(PurchaseShop::pieces(m_shop.saleLines(bon)), 1);
    }

    // The credit row's answer is lost and the dialog closed: Left Ctrl stores nothing and says
    // the credit is being checked; the counter looks the row up under its key (stored once),
    // and the next Left Ctrl stores the line with its credit terms, not as cash.
    void aCreditInDoubtIsSettledBeforeTheSale_data()
    {
        QTest::addColumn<Counter>("counter");
        QTest::addColumn<QString>("payment");
        QTest::addColumn<QString>("cridi");
        QTest::addColumn<QString>("verssement");
        QTest::addColumn<double>("credit");
        for (const auto& [name, counter] : {std::pair{"first counter", Counter::First},
                                            std::pair{"second counter", Counter::Second}}) {
            QTest::addRow("%s, nothing paid", name) << counter << "0"
                                                    << "250"
                                                    << "0" << 250.0;
            QTest::addRow("%s, 100 paid", name) << counter << "100"
                                                << "0"
                                                << "100" << 150.0;
        }
    }

    void aCreditInDoubtIsSettledBeforeTheSale()
    {
        QFETCH(Counter, counter);
        QFETCH(QString, payment);
        QFETCH(QString, cridi);
        QFETCH(QString, verssement);
        QFETCH(double, credit);
        setWriteCheckPace(200ms, 3);
        Open open = openCounter(counter);
        QVERIFY(open.hands->scan("104"));
        const QString bon = open.bon();
        NoticeLog log(open.hands->screen());
        rule("cridi.php", Fate::LoseAnswer);
        QPointer<CreditDialog> dialog = confirmCredit(open, "Sami", payment);
        QVERIFY(dialog);
        // Without an answer the dialog never says the credit was not recorded.
        QTRY_VERIFY(dialog->messages().startsWith("Crédit en cours de vérification"));
        // Every word of what it says shows, within the dialog.
        QTRY_VERIFY2(cutMessages(dialog).isEmpty(), qPrintable(cutMessages(dialog).join(u'\n')));
        QTRY_VERIFY(dialog->creditButton()->isEnabled() &&
                    dialog->messages().contains("ne répond pas"));
        QVERIFY(!dialog->messages().contains("pas été enregistré"));
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog);
        QCOMPARE(m_shop.creditRows(bon).size(), 1); // stored; the counter cannot know

        m_shop.between().setRule({});
        open.hands->press(CounterCommand::RecordKeep);
        QCOMPARE(shownNotice(open.hands->screen()), "Crédit en cours de vérification…");
        QVERIFY(!open.hands->busy());
        QTRY_COMPARE(shownNotice(open.hands->screen()), "Crédit vérifié");
        QVERIFY(m_shop.saleLines(bon).isEmpty());   // refused until the row was known
        QCOMPARE(m_shop.creditRows(bon).size(), 1); // looked up, not stored twice
        QCOMPARE(open.hands->credit(), credit);

        QVERIFY(open.hands->command(CounterCommand::RecordKeep));
        const QList<ServerRow> lines = m_shop.saleLines(bon);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().value(u"cridi"), cridi);
        QCOMPARE(lines.first().value(u"verssement"), verssement);
        QCOMPARE(m_shop.creditRows(bon).size(), 1);
        QVERIFY(!log.titles.contains("Vente non enregistrée"));
    }
};

QTEST_MAIN(TestUnanswered)
#include "tst_unanswered.moc"
