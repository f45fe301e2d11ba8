// One purchase, one record: what the server holds under a bon, what its ticket shows and what
// the cart keeps agree, on both counters, whatever the seller changes after a recording.
#include "counter/enter.h"
#include "counter/enter3.h"
#include "noticecheck.h"
#include "pdfcheck.h"
#include "platform/questionseam.h"
#include "platform/recordingprintservice.h"
#include "purchaseshop.h"
#include "records/bonnumber.h"
#include "settings/preferencestore.h"

#include <QDialog>
#include <QGuiApplication>
#include <QRegularExpression>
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
    QString bon() const
    {
        return bonNumber(first ? first->seed() : second->seed()).value();
    }
};

Open openCounter(Counter counter)
{
    Open open;
    if (counter == Counter::First) {
        open.first = std::make_unique<enter>(QStringLiteral("Amal"));
        QSignalSpy loaded(open.first.get(), &enter::salesLoaded);
        QTest::qWaitFor([&] { return !open.first->catalogue().isEmpty() && !loaded.isEmpty(); },
                        5000);
        open.first->show();
        open.hands = std::make_unique<Hands>(open.first.get());
    } else {
        open.second = std::make_unique<enter3>();
        QTest::qWaitFor([&] { return !open.second->catalogue().isEmpty(); }, 5000);
        open.second->show();
        open.hands = std::make_unique<Hands>(open.second.get());
    }
    QTest::qWaitForWindowExposed(open.hands->screen());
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
        QVERIFY(m_shop.setUp(m_dir.path()));
        m_printer = std::make_unique<RecordingPrintService>();
        QuestionSeam::clearAsked();
    }

    void cleanup()
    {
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
        for (const auto& [name, counter] :
             {std::pair{"first counter", Counter::First}, std::pair{"second counter", Counter::Second}}) {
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
            {"minus", "Produit déjà enregistré"},
            {"remove", "Produit déjà enregistré"},
            {"price", "Produit déjà enregistré"},
            {"quantity", "Produit déjà enregistré"},
            {"seller unset", "Vente non enregistrée"},
            {"post refused", "Vente non enregistrée"}};
        for (const auto& [name, counter] :
             {std::pair{"first counter", Counter::First}, std::pair{"second counter", Counter::Second}})
            for (const auto& [refusal, title] : refusals)
                QTest::addRow("%s, %s", name, refusal)
                    << counter << QString::fromLatin1(refusal) << QString::fromUtf8(title);
    }

    void aRefusalLeavesTheKeysToTheScan()
    {
        QFETCH(Counter, counter);
        QFETCH(QString, refusal);
        QFETCH(QString, title);
        if (refusal == u"seller unset") {
            // The shop's preferences without the seller's name.
            PreferenceStore::useFile(m_dir.filePath(QStringLiteral("unset.json")));
            PreferenceStore::instance().setText(QStringLiteral("langage"), QStringLiteral("Francer"));
            PreferenceStore::instance().setText(QStringLiteral("boutique"), QStringLiteral("Amal"));
            PreferenceStore::instance().setText(QStringLiteral("telephone"), QStringLiteral("0550"));
        }
        Open open = openCounter(counter);
        QWidget* screen = open.hands->screen();
        screen->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(screen));
        QVERIFY(open.hands->scan("104"));
        if (refusal == u"post refused")
            m_shop.between().setRule([](const QByteArray& method, const QByteArray& path,
                                        const QByteArray&) {
                return method == "POST" && path == "/torvane/advente.php" ? Fate::Refuse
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
        if (refusal != u"seller unset") // that row waited out the notice's reading time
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

    // A jean recorded by Left Ctrl, then put on credit: one sale line of 3,200 and one debt
    // of 3,200 under the bon.
    void creditOnARecordedLineRecordsTheSaleOnce_data() { bothCounters(); }

    void creditOnARecordedLineRecordsTheSaleOnce()
    {
        QFETCH(Counter, counter);
        Open open = openCounter(counter);
        QVERIFY(open.hands->scan("106"));
        QVERIFY(open.hands->command(CounterCommand::RecordKeep));
        const QString bon = open.bon();
        QVERIFY(open.hands->credit(0, "Sami", "0"));
        QCOMPARE(open.hands->credit(), 3200.0);
        QuestionSeam::setNextAnswer(0);
        const Ticket ticket = sell(open);
        const QList<ServerRow> lines = m_shop.saleLines(bon);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(PurchaseShop::money(lines), 3200);
        QCOMPARE(PurchaseShop::owed(m_shop.creditRows(bon)), 3200);
        if (open.first)
            QCOMPARE(ticket.total, "3200.0");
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
        QTest::newRow("refused") << Fate::Refuse << QStringList{"101", "102", "103"} << "2650";
        QTest::newRow("answer lost") << Fate::LoseAnswer << QStringList{"101", "102"} << "2000";
    }

    void aRetriedSalePrintsTheWholeBon()
    {
        QFETCH(Fate, fate);
        QFETCH(QStringList, products);
        QFETCH(QString, total);
        Open open = openCounter(Counter::First);
        for (const QString& product : products)
            QVERIFY(open.hands->scan(product));
        const QString bon = open.bon();
        m_shop.between().setRule([fate](const QByteArray& method, const QByteArray& path,
                                         const QByteArray& body) {
            return method == "POST" && path == "/torvane/advente.php" &&
                           body.contains("codebar=102")
                       ? fate
                       : Fate::Forward;
        });
        QVERIFY(open.hands->command(CounterCommand::RecordPrint, true));
        QTRY_COMPARE(shownNotice(open.hands->screen()), "Vente non enregistrée");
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
};

QTEST_MAIN(TestPurchase)
#include "tst_purchase.moc"
