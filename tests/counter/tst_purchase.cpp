// One purchase, one record: what the server holds under a bon, what its ticket shows and what
// the cart keeps agree, on both counters, whatever the seller changes after a recording.
#include "counter/creditdialog.h"
#include "counter/enter.h"
#include "counter/enter3.h"
#include "noticecheck.h"
#include "pdfcheck.h"
#include "platform/questionseam.h"
#include "platform/recordingprintservice.h"
#include "purchaseshop.h"
#include "records/bonnumber.h"
#include "records/checkedwrite.h"
#include "settings/preferencestore.h"
#include "widgets/notice.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace shop;
using namespace shop::testing;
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

// The pieces of each product a roll ticket lists, and its total.
struct Ticket {
    QHash<QString, qint64> pieces;
    QString total;
};

Ticket readTicket(const QByteArray& pdf)
{
    const QString text = pdfText(pdf);
    Ticket ticket;
    static const QRegularExpression line(QStringLiteral("(\\S+) +(\\d+) +(\\d+) +(\\d+)"));
    for (const Product& product : kProducts) {
        auto it = line.globalMatch(text);
        while (it.hasNext()) {
            const auto match = it.next();
            if (match.captured(1) == product.nomproduit)
                ticket.pieces[product.nomproduit] += match.captured(3).toLongLong();
        }
    }
    static const QRegularExpression total(QStringLiteral("total:([0-9.]+) DA"));
    ticket.total = total.match(text).captured(1);
    return ticket;
}

// A scanner's code and its Enter, as the system delivers keys: to the window that has the
// keyboard (a dialog that took it), else the counter's own.
void scanByKeys(QWidget* screen, const QString& code)
{
    const auto to = [screen] {
        return QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()
                                              : screen->window()->windowHandle();
    };
    for (const QChar c : code)
        QTest::keyClick(to(), c.toLatin1());
    QTest::keyClick(to(), Qt::Key_Return);
}

qint64 piecesOf(const QList<ServerRow>& cart, const QString& codebar)
{
    qint64 pieces = 0;
    for (const ServerRow& line : cart)
        if (line.value(u"codebar") == codebar)
            pieces += line.value(u"qt").toLongLong();
    return pieces;
}

} // namespace

Q_DECLARE_METATYPE(Counter)
Q_DECLARE_METATYPE(ForwardingPeer::Fate)

class TestPurchase : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    PurchaseShop m_shop;
    std::unique_ptr<RecordingPrintService> m_printer;

    static void bothCounters()
    {
        QTest::addColumn<Counter>("counter");
        QTest::newRow("first counter") << Counter::First;
        QTest::newRow("second counter") << Counter::Second;
    }

    // The credit dialog of row `row`, opened by its button.
    static CreditDialog* creditDialog(Open& open, int row)
    {
        if (!open.hands->press(row, "credit"))
            return nullptr;
        for (CreditDialog* d : open.hands->screen()->findChildren<CreditDialog*>()) {
            if (d->isVisible())
                return d;
        }
        return nullptr;
    }

    // Fills the dialog and presses "Credit"; true once the dialog closed (its row stored),
    // false when it stayed open with a message.
    static bool confirmCredit(CreditDialog* dialog, const QString& name, const QString& payment)
    {
        dialog->nameField()->clear();
        QTest::keyClicks(dialog->nameField(), name);
        dialog->paymentField()->clear();
        QTest::keyClicks(dialog->paymentField(), payment);
        QSignalSpy closed(dialog, &QObject::destroyed);
        QTest::mouseClick(dialog->creditButton(), Qt::LeftButton);
        return QTest::qWaitFor(
                   [&] {
                       return !closed.isEmpty() ||
                              (dialog->isEnabled() && dialog->creditButton()->isEnabled() &&
                               !dialog->messages().isEmpty());
                   },
                   5000) &&
               !closed.isEmpty();
    }

    void rule(const QByteArray& script, Fate fate)
    {
        m_shop.between().setRule(
            [script, fate](const QByteArray& method, const QByteArray& path, const QByteArray&) {
                return method == "POST" && path == "/torvane/" + script ? fate : Fate::Forward;
            });
    }

    // "Vente" on the first counter prints the ticket; the job ends printed.
    Ticket sell(Open& open)
    {
        const qsizetype jobs = m_printer->requests().size();
        if (!open.hands->command(CounterCommand::RecordPrint, true))
            return {};
        if (open.first) {
            if (m_printer->requests().size() != jobs + 1)
                return {};
            const Ticket ticket = readTicket(m_printer->lastDocument());
            m_printer->finish(PrintService::Outcome::Printed);
            return ticket;
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        if (const QString skip = m_shop.prepare(); !skip.isEmpty())
            QSKIP(qPrintable(skip));
    }

    void init()
    {
        using namespace std::chrono_literals;
        QVERIFY(m_shop.setUp(m_dir.path()));
        m_printer = std::make_unique<RecordingPrintService>();
        QuestionSeam::clearAsked();
        // A post without an answer is looked up a few times only: the rules stay as set.
        setWriteCheckPace(20ms, 3);
    }

    void cleanup()
    {
        using namespace std::chrono_literals;
        setWriteCheckPace(1000ms, 6);
        m_printer.reset();
        m_shop.tearDown();
    }

    // Left Ctrl records a Stylo; "+" makes it two, then "Vente": the server holds two Stylos
    // (500 DA), once each, and the ticket says the same.
    void aRecordedLineThatGrowsPostsOnlyWhatItGained_data()
    {
        QTest::addColumn<Counter>("counter");
        QTest::addColumn<bool>("prompt"); // the quantity prompt instead of "+"
        QTest::newRow("first counter, +") << Counter::First << false;
        QTest::newRow("first counter, quantity") << Counter::First << true;
        QTest::newRow("second counter, +") << Counter::Second << false;
        QTest::newRow("second counter, quantity") << Counter::Second << true;
    }

    void aRecordedLineThatGrowsPostsOnlyWhatItGained()
    {
        QFETCH(Counter, counter);
        QFETCH(bool, prompt);
        Open open = openCounter(counter);
        QVERIFY(open.hands->scan("104"));
        QVERIFY(open.hands->command(CounterCommand::RecordKeep));
        const QString bon = open.bon();
        QCOMPARE(PurchaseShop::pieces(m_shop.saleLines(bon)), 1);
        QVERIFY(prompt ? open.hands->setQuantity(0, 2) : open.hands->press(0, "plus"));
        QCOMPARE(open.hands->cart().at(0).value(u"qt"), "2");
        QuestionSeam::setNextAnswer(0);
        const Ticket ticket = sell(open);
        const QList<ServerRow> lines = m_shop.saleLines(bon);
        QCOMPARE(PurchaseShop::pieces(lines), 2);
        QCOMPARE(PurchaseShop::money(lines), 500);
        if (open.first) {
            QCOMPARE(ticket.total, "500.0");
            QCOMPARE(ticket.pieces.value("Stylo"), 2);
        }
        QVERIFY(open.hands->cart().isEmpty());
    }

    // What would take back a recorded piece or its price is refused, with the seller told;
    // the cart and the server keep the piece, and the sale ends with it.
    void takingBackARecordedPieceIsRefused_data()
    {
        QTest::addColumn<Counter>("counter");
        QTest::addColumn<QString>("change");
        for (const auto& [name, counter] : {std::pair{"first counter", Counter::First},
                                            std::pair{"second counter", Counter::Second}}) {
            for (const char* change : {"minus", "remove", "price", "quantity"})
                QTest::addRow("%s, %s", name, change) << counter << QString::fromLatin1(change);
        }
    }

    void takingBackARecordedPieceIsRefused()
    {
        QFETCH(Counter, counter);
        QFETCH(QString, change);
        Open open = openCounter(counter);
        QVERIFY(open.hands->scan("104"));
        QVERIFY(open.hands->command(CounterCommand::RecordKeep));
        const QString bon = open.bon();
        QuestionSeam::clearAsked();
        if (change == u"quantity")
            QVERIFY(open.hands->setQuantity(0, 0));
        else
            QVERIFY(open.hands->press(0, change));
        QTRY_COMPARE(shownNotice(open.hands->screen()), "Produit déjà enregistré");
        QVERIFY(QuestionSeam::asked().isEmpty());
        QCOMPARE(open.hands->cart().size(), 1);
        QCOMPARE(open.hands->cart().at(0).value(u"qt"), "1");
        QCOMPARE(open.hands->cart().at(0).value(u"prixt"), "250");

        const Ticket ticket = sell(open);
        QCOMPARE(PurchaseShop::money(m_shop.saleLines(bon)), 250);
        if (open.first)
            QCOMPARE(ticket.total, "250.0");
    }

    // A refusal of the recording is a notice that takes no key: a code scanned right after
    // it, its Enter included, goes into the cart, on either counter.
    void aRefusalLeavesTheKeysToTheScan_data()
    {
        QTest::addColumn<Counter>("counter");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("title");
        const QList<std::pair<const char*, const char*>> refusals{
            {"minus", "Produit déjà enregistré"},      {"remove", "Produit déjà enregistré"},
            {"price", "Produit déjà enregistré"},      {"quantity", "Produit déjà enregistré"},
            {"seller unset", "Vente non enregistrée"}, {"post refused", "Vente non enregistrée"}};
        for (const auto& [name, counter] : {std::pair{"first counter", Counter::First},
                                            std::pair{"second counter", Counter::Second}})
            for (const auto& [refusal, title] : refusals)
                QTest::addRow("%s, %s", name, refusal)
                    << counter << QString::fromLatin1(refusal) << QString::fromUtf8(title);
    }

    void aRefusalLeavesTheKeysToTheScan()
    {
        QFETCH(Counter, counter);
        QFETCH(QString, refusal);
        QFETCH(QString, title);
        // The seller-unset case waits out the recording that never comes (8 s): its notice
        // stays longer than that, to be read after.
        Notice::setTimes(refusal == u"seller unset" ? 60000 : Notice::kShownMs);
        const auto times = qScopeGuard([] { Notice::setTimes(); });
        if (refusal == u"seller unset") {
            // The shop's preferences without the seller's name.
            PreferenceStore::useFile(m_dir.filePath(QStringLiteral("unset.json")));
            PreferenceStore::instance().setText(QStringLiteral("langage"),
                                                QStringLiteral("Francer"));
            PreferenceStore::instance().setText(QStringLiteral("boutique"), QStringLiteral("Amal"));
            PreferenceStore::instance().setText(QStringLiteral("telephone"),
                                                QStringLiteral("0550"));
        }
        Open open = openCounter(counter);
        QWidget* screen = open.hands->screen();
        screen->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(screen));
        QVERIFY(open.hands->scan("104"));
        if (refusal == u"post refused")
            m_shop.between().setRule(
                [](const QByteArray& method, const QByteArray& path, const QByteArray&) {
                    return method == "POST" && path == "/torvane/advente.php" ? Fate::Fail
                                                                              : Fate::Forward;
                });
        if (refusal == u"seller unset") {
            open.hands->command(CounterCommand::RecordKeep); // refused: nothing is recorded
        } else if (refusal == u"post refused") {
            QVERIFY(open.hands->command(CounterCommand::RecordKeep));
        } else {
            QVERIFY(open.hands->command(CounterCommand::RecordKeep));
            if (refusal == u"quantity")
                QVERIFY(open.hands->setQuantity(0, 0));
            else
                QVERIFY(open.hands->press(0, refusal));
        }
        QTRY_COMPARE(shownNotice(screen), title);

        scanByKeys(screen, QStringLiteral("105"));
        QTRY_COMPARE(piecesOf(open.hands->cart(), QStringLiteral("105")), 1);
        QCOMPARE(piecesOf(open.hands->cart(), QStringLiteral("104")), 1);
        if (refusal != u"seller unset")           // that row waited out the notice's reading time
            QCOMPARE(shownNotice(screen), title); // still there to read
        m_shop.between().setRule({});
    }

    // "−" on the recorded line, then the product scanned again: the purchase is two pieces,
    // both on the server and on the ticket.
    void minusOnARecordedLineThenTheSameProductAgain_data() { bothCounters(); }

    void minusOnARecordedLineThenTheSameProductAgain()
    {
        QFETCH(Counter, counter);
        Open open = openCounter(counter);
        QVERIFY(open.hands->scan("105"));
        QVERIFY(open.hands->command(CounterCommand::RecordKeep));
        const QString bon = open.bon();
        QuestionSeam::setNextAnswer(0);
        QVERIFY(open.hands->press(0, "minus"));
        QVERIFY(open.hands->scan("105"));
        QCOMPARE(open.hands->cart().at(0).value(u"qt"), "2");
        QuestionSeam::setNextAnswer(0);
        const Ticket ticket = sell(open);
        QCOMPARE(PurchaseShop::pieces(m_shop.saleLines(bon)), 2);
        QCOMPARE(PurchaseShop::money(m_shop.saleLines(bon)), 200);
        if (open.first)
            QCOMPARE(ticket.total, "200.0");
    }

    // No post changes the credit terms of a line the server holds: a jean recorded by Left
    // Ctrl (or on its way, or whose answer was lost) cannot be put on credit; the seller is
    // told, and the bon keeps one sale line of 3,200 paid in cash and no debt.
    void creditOnHeldPiecesIsRefused_data()
    {
        QTest::addColumn<Counter>("counter");
        QTest::addColumn<QString>("when");
        for (const auto& [name, counter] : {std::pair{"first counter", Counter::First},
                                            std::pair{"second counter", Counter::Second}}) {
            for (const char* when : {"after Left Ctrl", "while posting", "answer lost"})
                QTest::addRow("%s, %s", name, when) << counter << QString::fromLatin1(when);
        }
    }

    void creditOnHeldPiecesIsRefused()
    {
        QFETCH(Counter, counter);
        QFETCH(QString, when);
        Open open = openCounter(counter);
        QVERIFY(open.hands->scan("106"));
        const QString bon = open.bon();
        bool openedWhilePosting = false;
        if (when == u"while posting") {
            // The credit button pressed while the line's post is on its way.
            m_shop.between().setOnLostAnswer([&] {
                QVERIFY(open.hands->busy());
                open.hands->press(0, "credit");
                for (CreditDialog* d : open.hands->screen()->findChildren<CreditDialog*>())
                    openedWhilePosting = openedWhilePosting || d->isVisible();
            });
        }
        if (when != u"after Left Ctrl") {
            m_shop.between().setRule(
                [](const QByteArray& method, const QByteArray& path, const QByteArray&) {
                    return method == "POST" && path == "/torvane/advente.php" ? Fate::LoseAnswer
                                                                              : Fate::Forward;
                });
        }
        QuestionSeam::setNextAnswer(0);
        QVERIFY(open.hands->command(CounterCommand::RecordKeep));
        m_shop.between().setRule({});
        m_shop.between().setOnLostAnswer({});
        QVERIFY(!openedWhilePosting);
        dismissNotices(open.hands->screen());
        QVERIFY(!open.hands->credit(0, "Sami", "1000"));
        // Pieces whose post went without an answer are being checked, not recorded.
        QTRY_COMPARE(shownNotice(open.hands->screen()),
                     QString::fromUtf8(when == u"after Left Ctrl"
                                           ? "Produit déjà enregistré"
                                           : "Produit en cours de vérification"));
        QCOMPARE(open.hands->credit(), 0.0);
        QuestionSeam::setNextAnswer(0);
        sell(open);
        const QList<ServerRow> lines = m_shop.saleLines(bon);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().value(u"cridi"), "0");
        QCOMPARE(lines.first().value(u"verssement"), "0");
        QCOMPARE(PurchaseShop::money(lines), 3200);
        QVERIFY(m_shop.creditRows(bon).isEmpty());
        QVERIFY(open.hands->cart().isEmpty());
    }

    // A jean whose post the server refused holds nothing on the server: put on credit, the
    // retry stores it with its credit terms (500 paid on 3,200).
    void aRefusedLinePutOnCreditIsStoredWithItsTerms_data() { bothCounters(); }

    void aRefusedLinePutOnCreditIsStoredWithItsTerms()
    {
        QFETCH(Counter, counter);
        Open open = openCounter(counter);
        QVERIFY(open.hands->scan("106"));
        const QString bon = open.bon();
        m_shop.between().setRule([](const QByteArray& method, const QByteArray& path,
                                    const QByteArray&) {
            return method == "POST" && path == "/torvane/advente.php" ? Fate::Fail : Fate::Forward;
        });
        QuestionSeam::setNextAnswer(0);
        QVERIFY(open.hands->command(CounterCommand::RecordKeep));
        m_shop.between().setRule({});
        QVERIFY(m_shop.saleLines(bon).isEmpty());
        QVERIFY(open.hands->credit(0, "Sami", "500"));
        QuestionSeam::setNextAnswer(0);
        sell(open);
        const QList<ServerRow> lines = m_shop.saleLines(bon);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().value(u"verssement"), "500");
        QCOMPARE(lines.first().value(u"cridi"), "0");
        QCOMPARE(PurchaseShop::owed(m_shop.creditRows(bon)), 2700);
    }

    // A post the server refused took nothing: the line may still be removed or repriced. A
    // post without an answer may be stored: the line keeps its piece.
    void onlyAPostWithoutAnswerHoldsTheLine_data()
    {
        QTest::addColumn<Counter>("counter");
        QTest::addColumn<Fate>("fate");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("held");
        for (const auto& [name, counter] : {std::pair{"first counter", Counter::First},
                                            std::pair{"second counter", Counter::Second}}) {
            for (const char* change : {"remove", "price"}) {
                QTest::addRow("%s, refused, %s", name, change)
                    << counter << Fate::Fail << QString::fromLatin1(change) << false;
                QTest::addRow("%s, answer lost, %s", name, change)
                    << counter << Fate::LoseAnswer << QString::fromLatin1(change) << true;
            }
        }
    }

    void onlyAPostWithoutAnswerHoldsTheLine()
    {
        QFETCH(Counter, counter);
        QFETCH(Fate, fate);
        QFETCH(QString, change);
        QFETCH(bool, held);
        Open open = openCounter(counter);
        QVERIFY(open.hands->scan("104"));
        m_shop.between().setRule(
            [fate](const QByteArray& method, const QByteArray& path, const QByteArray&) {
                return method == "POST" && path == "/torvane/advente.php" ? fate : Fate::Forward;
            });
        QuestionSeam::setNextAnswer(0);
        QVERIFY(open.hands->command(CounterCommand::RecordKeep));
        m_shop.between().setRule({});
        // Only a refusal says "not recorded": without an answer the sale may be stored.
        QTRY_COMPARE(shownNotice(open.hands->screen()),
                     QString::fromUtf8(held ? "Vente non vérifiée" : "Vente non enregistrée"));
        dismissNotices(open.hands->screen());
        QVERIFY(open.hands->press(0, change));
        if (held) {
            QTRY_COMPARE(shownNotice(open.hands->screen()), "Produit en cours de vérification");
            QCOMPARE(open.hands->cart().size(), 1);
            return;
        }
        if (change == u"price")
            QVERIFY(open.hands->answer("priceDialog", "300"));
        QTest::qWait(50);
        QVERIFY(shownNotice(open.hands->screen()) != "Produit déjà enregistré");
        if (change == u"remove")
            QVERIFY(open.hands->cart().isEmpty());
        else
            QCOMPARE(open.hands->cart().first().value(u"prixt"), "300");
    }

    // Pieces added to a line on credit are sold for cash: the jean on credit (payment 0 or
    // 500), "+", then "Vente": the bon holds the credited piece with its terms and the second
    // piece with none, and the credit row covers one piece.
    void piecesAddedToACreditLineArePaidInCash_data()
    {
        QTest::addColumn<Counter>("counter");
        QTest::addColumn<QString>("payment");
        QTest::addColumn<QStringList>("stored"); // qt/cridi/verssement of each line
        for (const auto& [name, counter] : {std::pair{"first counter", Counter::First},
                                            std::pair{"second counter", Counter::Second}}) {
            QTest::addRow("%s, nothing paid", name)
                << counter << "0" << QStringList{"1/0/0", "1/3200/0"};
            QTest::addRow("%s, 500 paid", name)
                << counter << "500" << QStringList{"1/0/0", "1/0/500"};
        }
    }

    void piecesAddedToACreditLineArePaidInCash()
    {
        QFETCH(Counter, counter);
        QFETCH(QString, payment);
        QFETCH(QStringList, stored);
        Open open = openCounter(counter);
        QVERIFY(open.hands->scan("106"));
        const QString bon = open.bon();
        QVERIFY(open.hands->credit(0, "Sami", payment));
        QVERIFY(open.hands->press(0, "plus"));
        QCOMPARE(open.hands->cart().at(0).value(u"qt"), "2");
        QuestionSeam::setNextAnswer(0);
        sell(open);
        QStringList lines;
        for (const ServerRow& line : m_shop.saleLines(bon))
            lines << line.value(u"qt") + "/" + line.value(u"cridi") + "/" +
                         line.value(u"verssement");
        lines.sort();
        QCOMPARE(lines, stored);
        const QList<ServerRow> credits = m_shop.creditRows(bon);
        QCOMPARE(credits.size(), 1);
        QCOMPARE(credits.first().value(u"qt"), "1");
        QCOMPARE(PurchaseShop::owed(credits), 3200 - payment.toLongLong());
    }

    // The same line put on credit twice: the second replaces the first, so Sami owes 250
    // once, and the banner says so.
    void aSecondCreditReplacesTheFirst_data() { bothCounters(); }

    void aSecondCreditReplacesTheFirst()
    {
        QFETCH(Counter, counter);
        Open open = openCounter(counter);
        QVERIFY(open.hands->scan("104"));
        QVERIFY(open.hands->credit(0, "Sami", "0"));
        QVERIFY(open.hands->credit(0, "Sami", "50"));
        const QString bon = open.bon();
        const QList<ServerRow> credits = m_shop.creditRows(bon);
        QCOMPARE(credits.size(), 1);
        QCOMPARE(credits.first().value(u"cridii"), "50");
        QCOMPARE(PurchaseShop::owed(credits), 200);
        QCOMPARE(open.hands->credit(), 200.0);
        QuestionSeam::setNextAnswer(0);
        sell(open);
        QCOMPARE(PurchaseShop::money(m_shop.saleLines(bon)), 250);
    }

    // Left Ctrl, then another product: the whole purchase is under the first recording's bon,
    // which the ticket prints.
    void oneBonNumberForTheWholePurchase_data() { bothCounters(); }

    void oneBonNumberForTheWholePurchase()
    {
        QFETCH(Counter, counter);
        Open open = openCounter(counter);
        QVERIFY(open.hands->scan("101"));
        QVERIFY(open.hands->command(CounterCommand::RecordKeep));
        const QString bon = open.bon();
        QVERIFY(open.hands->scan("105"));
        QCOMPARE(open.bon(), bon);
        QuestionSeam::setNextAnswer(0);
        const qsizetype jobs = m_printer->requests().size();
        QVERIFY(open.hands->command(CounterCommand::RecordPrint, true));
        QCOMPARE(m_shop.saleLines(bon).size(), 2);
        if (open.first) {
            QCOMPARE(m_printer->requests().size(), jobs + 1);
            QCOMPARE(decodeOne(m_printer->lastDocument(), "Code128"), bon);
            m_printer->finish(PrintService::Outcome::Printed);
        }
        // The next purchase has a bon of its own.
        QVERIFY(open.hands->scan("101"));
        QVERIFY(open.bon() != bon);
    }

    // A post fails half way (refused, or stored with its answer lost): the retry's ticket
    // lists the whole purchase, which is what the bon holds.
    void aRetriedSalePrintsTheWholeBon_data()
    {
        QTest::addColumn<Fate>("fate");
        QTest::addColumn<QStringList>("products");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("notice");
        QTest::newRow("refused") << Fate::Fail << QStringList{"101", "102", "103"} << "2650"
                                 << "Vente non enregistrée";
        QTest::newRow("no answer") << Fate::Refuse << QStringList{"101", "102", "103"} << "2650"
                                   << "Vente non vérifiée";
        QTest::newRow("answer lost") << Fate::LoseAnswer << QStringList{"101", "102"} << "2000"
                                     << "Vente non vérifiée";
    }

    void aRetriedSalePrintsTheWholeBon()
    {
        QFETCH(Fate, fate);
        QFETCH(QStringList, products);
        QFETCH(QString, total);
        QFETCH(QString, notice);
        Open open = openCounter(Counter::First);
        for (const QString& product : products)
            QVERIFY(open.hands->scan(product));
        const QString bon = open.bon();
        m_shop.between().setRule(
            [fate](const QByteArray& method, const QByteArray& path, const QByteArray& body) {
                return method == "POST" && path == "/torvane/advente.php" &&
                               body.contains("codebar=102")
                           ? fate
                           : Fate::Forward;
            });
        QVERIFY(open.hands->command(CounterCommand::RecordPrint, true));
        QTRY_COMPARE(shownNotice(open.hands->screen()), notice);
        QCOMPARE(open.hands->cart().size(), 1);
        QCOMPARE(open.hands->cart().first().value(u"codebar"), "102");
        QCOMPARE(m_printer->requests().size(), 0);

        m_shop.between().setRule({});
        const Ticket ticket = sell(open);
        QCOMPARE(ticket.total, total + ".0");
        QCOMPARE(QString::number(PurchaseShop::money(m_shop.saleLines(bon))), total);
        QCOMPARE(PurchaseShop::pieces(m_shop.saleLines(bon)), products.size());
        QVERIFY(open.hands->cart().isEmpty());
    }

    // A T-shirt scanned in M, then in L: two lines, each recorded with its size.
    void eachSizeIsALineOfItsOwn_data() { bothCounters(); }

    void eachSizeIsALineOfItsOwn()
    {
        QFETCH(Counter, counter);
        m_shop.tearDown();
        QVERIFY(m_shop.setUp(m_dir.path(), true));
        Open open = openCounter(counter);
        QVERIFY(open.hands->scan("107", "M"));
        QVERIFY(open.hands->scan("107", "L"));
        const QList<ServerRow>& cart = open.hands->cart();
        QCOMPARE(cart.size(), 2);
        QCOMPARE(cart.at(0).value(u"taille"), "M");
        QCOMPARE(cart.at(1).value(u"taille"), "L");
        QCOMPARE(cart.at(0).value(u"qt"), "1");
        QCOMPARE(cart.at(1).value(u"qt"), "1");
        const QString bon = open.bon();
        QuestionSeam::setNextAnswer(0);
        sell(open);
        QStringList sizes;
        for (const ServerRow& line : m_shop.saleLines(bon))
            sizes << line.value(u"taille") + "x" + line.value(u"qt");
        sizes.sort();
        QCOMPARE(sizes, (QStringList{"Lx1", "Mx1"}));
    }

    // A clothing shop: T-shirt M × 1 and L × 3. The M line's credit is that line's: 1,200 for
    // one piece, and the bon stores it on the M line only.
    void aSizesCreditIsThatLinesOwn_data() { bothCounters(); }

    void aSizesCreditIsThatLinesOwn()
    {
        QFETCH(Counter, counter);
        m_shop.tearDown();
        QVERIFY(m_shop.setUp(m_dir.path(), true));
        Open open = openCounter(counter);
        QVERIFY(open.hands->scan("107", "M"));
        QVERIFY(open.hands->scan("107", "L"));
        QVERIFY(open.hands->setQuantity(1, 3));
        QCOMPARE(open.hands->cart().at(1).value(u"qt"), "3");
        QCOMPARE(open.hands->cart().at(0).value(u"qt"), "1");
        CreditDialog* dialog = creditDialog(open, 0);
        QVERIFY(dialog);
        QCOMPARE(dialog->totalField()->text(), "1200");
        dialog->close();
        QVERIFY(open.hands->credit(0, "Sami", "0"));
        QCOMPARE(open.hands->credit(), 1200.0);
        const QString bon = open.bon();
        const QList<ServerRow> credits = m_shop.creditRows(bon);
        QCOMPARE(credits.size(), 1);
        QCOMPARE(credits.first().value(u"prixt"), "1200");
        QCOMPARE(credits.first().value(u"qt"), "1");
        QuestionSeam::setNextAnswer(0);
        sell(open);
        QStringList lines;
        for (const ServerRow& line : m_shop.saleLines(bon))
            lines << line.value(u"taille") + "x" + line.value(u"qt") + "/" + line.value(u"cridi");
        lines.sort();
        QCOMPARE(lines, (QStringList{"Lx3/0", "Mx1/1200"}));
    }

    // One prompt at a time: a product in the cart brought again (the first counter's pick, the
    // second's scan) asks its size first; a new size is a line of its own, and only the line
    // of a size already in the cart asks how many more.
    void theSizeComesBeforeTheQuantity_data() { bothCounters(); }

    void theSizeComesBeforeTheQuantity()
    {
        QFETCH(Counter, counter);
        m_shop.tearDown();
        QVERIFY(m_shop.setUp(m_dir.path(), true));
        Open open = openCounter(counter);
        QVERIFY(open.hands->scan("107", "M"));
        const auto again = [&] {
            if (open.first)
                open.first->pick("107");
            else
                QTest::keyClicks(open.second->scanField(), "107");
        };
        again();
        QVERIFY(open.hands->visiblePrompt("sizePrompt"));
        QVERIFY(!open.hands->visiblePrompt("quantityPrompt"));
        QVERIFY(open.hands->answer("sizePrompt", "L"));
        QTest::qWait(20);
        QVERIFY(!open.hands->visiblePrompt("quantityPrompt"));
        QStringList lines;
        for (const ServerRow& line : open.hands->cart())
            lines << line.value(u"taille") + "x" + line.value(u"qt");
        QCOMPARE(lines, (QStringList{"Mx1", "Lx1"}));

        again();
        QVERIFY(open.hands->answer("sizePrompt", "M"));
        QVERIFY(open.hands->answer("quantityPrompt", "2"));
        lines.clear();
        for (const ServerRow& line : open.hands->cart())
            lines << line.value(u"taille") + "x" + line.value(u"qt");
        QCOMPARE(lines, (QStringList{"Mx3", "Lx1"}));
    }

    // The second counter takes a scan as its digits arrive: the scanner's trailing Enter
    // reaches the size prompt, which waits for a size instead of storing none.
    void aScannersEnterLeavesTheSizePromptWaiting()
    {
        m_shop.tearDown();
        QVERIFY(m_shop.setUp(m_dir.path(), true));
        Open open = openCounter(Counter::Second);
        QTest::keyClicks(open.second->scanField(), "107");
        QVERIFY(open.hands->visiblePrompt("sizePrompt"));
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : open.second->scanField(), Qt::Key_Return);
        QTest::qWait(20);
        QVERIFY(open.hands->visiblePrompt("sizePrompt"));
        for (const ServerRow& line : open.hands->cart())
            QVERIFY(!line.value(u"taille").isEmpty());
        QVERIFY(open.hands->answer("sizePrompt", "M"));
        QCOMPARE(open.hands->cart().size(), 1);
        QCOMPARE(open.hands->cart().first().value(u"taille"), "M");
    }

    // A credit row posted without an answer, then the form changed (payment 0, then 50): the
    // bon holds one credit row, the one the seller confirmed last, and the line its terms.
    void aCreditWithoutAnswerThenChangedIsStoredOnce_data() { bothCounters(); }

    void aCreditWithoutAnswerThenChangedIsStoredOnce()
    {
        QFETCH(Counter, counter);
        Open open = openCounter(counter);
        QVERIFY(open.hands->scan("104"));
        const QString bon = open.bon();
        CreditDialog* dialog = creditDialog(open, 0);
        QVERIFY(dialog);
        rule("cridi.php", Fate::LoseAnswer);
        QVERIFY(!confirmCredit(dialog, "Sami", "0"));
        m_shop.between().setRule({});
        QVERIFY(confirmCredit(dialog, "Sami", "50"));
        const QList<ServerRow> credits = m_shop.creditRows(bon);
        QCOMPARE(credits.size(), 1);
        QCOMPARE(credits.first().value(u"cridii"), "50");
        QCOMPARE(open.hands->credit(), 200.0);
        QuestionSeam::setNextAnswer(0);
        sell(open);
        const QList<ServerRow> lines = m_shop.saleLines(bon);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().value(u"verssement"), "50");
    }

    // The same row tried again after a lost answer is stored once.
    void aCreditTriedAgainAfterALostAnswerIsStoredOnce()
    {
        Open open = openCounter(Counter::First);
        QVERIFY(open.hands->scan("104"));
        const QString bon = open.bon();
        CreditDialog* dialog = creditDialog(open, 0);
        QVERIFY(dialog);
        rule("cridi.php", Fate::LoseAnswer);
        QVERIFY(!confirmCredit(dialog, "Sami", "50"));
        m_shop.between().setRule({});
        QVERIFY(confirmCredit(dialog, "Sami", "50"));
        QCOMPARE(m_shop.creditRows(bon).size(), 1);
        QCOMPARE(open.hands->credit(), 200.0);
    }

    // A second credit whose delete of the first row lost its answer: tried again, it
    // replaces the row, so Sami owes the second credit once.
    void aReplacedCreditRowWhoseDeleteLostItsAnswer_data() { bothCounters(); }

    void aReplacedCreditRowWhoseDeleteLostItsAnswer()
    {
        QFETCH(Counter, counter);
        Open open = openCounter(counter);
        QVERIFY(open.hands->scan("104"));
        const QString bon = open.bon();
        QVERIFY(open.hands->credit(0, "Sami", "0"));
        CreditDialog* dialog = creditDialog(open, 0);
        QVERIFY(dialog);
        rule("cridi3.php", Fate::LoseAnswer);
        QVERIFY(!confirmCredit(dialog, "Sami", "50"));
        m_shop.between().setRule({});
        QVERIFY(confirmCredit(dialog, "Sami", "50"));
        const QList<ServerRow> credits = m_shop.creditRows(bon);
        QCOMPARE(credits.size(), 1);
        QCOMPARE(credits.first().value(u"cridii"), "50");
        QCOMPARE(open.hands->credit(), 200.0);
    }
};

QTEST_MAIN(TestPurchase)
#include "tst_purchase.moc"
