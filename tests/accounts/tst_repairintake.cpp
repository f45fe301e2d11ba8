#include "accounts/reparation2.h"
#include "platform/questionseam.h"
#include "recordingpeer.h"
#include "records/clock.h"
#include "repairfixtures.h"
#include "settings/preferencestore.h"
#include "suggestionpick.h"
#include "testenv.h"
#include "timedkeys.h"
#include "widgets/counterprompt.h"
#include "widgets/listtable.h"

#include <QApplication>
#include <QDialog>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

using namespace shop;
using namespace shop::testing;

namespace {

QJsonObject lot(const QString& codebar, const QString& name, const QString& prixg,
                const QString& prixt, const QString& exp = "2027-01-01")
{
    return QJsonObject{{"codebar", codebar}, {"nomproduit", name},   {"prixg", prixg},
                       {"prixt", prixt},     {"prixt2", prixt},      {"stock", "10"},
                       {"exp", exp},         {"time", "2026-05-12"}, {"numfornuseur", "1"}};
}

QStringList cartCodes(const QList<ServerRow>& cart)
{
    QStringList out;
    for (const ServerRow& line : cart)
        out << line.value(u"codebar") + ':' + line.value(u"qt");
    return out;
}

// The rip.php rows posted, as "problem prixg/prixt/priixbini total".
QStringList rows(const QList<RecordedRequest>& posts)
{
    QStringList out;
    for (const RecordedRequest& post : posts)
        out << formValue(post, "problem") + ' ' + formValue(post, "prixg") + '/' +
                   formValue(post, "prixt") + '/' + formValue(post, "priixbini") + ' ' +
                   formValue(post, "total");
    return out;
}

// The keys, each stamped with its own time as the window system stamps it: a scanner's a few
// milliseconds apart, each to the window that has the keyboard when it comes (a prompt that
// opened takes the next ones), the code ended by its Enter.
constexpr int kSellerReadsMs = 400; // a seller reads a prompt that opened before answering it
const QString kAddedSince = QStringLiteral("5500613613000"); // a part added on another till

TimedKeys& keys()
{
    static TimedKeys timed;
    return timed;
}

void scanAtFocus(const QString& code, QWindow* fallback)
{
    keys().setFallback(fallback);
    keys().scan(code);
}

// The seller reads what opened: time passes on the keys' clock.
void sellerReads()
{
    keys().pass(kSellerReadsMs);
    QCoreApplication::processEvents();
}

// The text of every notice shown over `screen`.
QString noticesOver(const QWidget* screen)
{
    QStringList out;
    for (const QWidget* notice : screen->findChildren<QWidget*>(QStringLiteral("notice")))
        if (!notice->isHidden())
            for (const QLabel* label : notice->findChildren<QLabel*>())
                out << label->text();
    return out.join(u' ');
}

// Ten parts of thirteen-digit codes, "Piece 0" to "Piece 9", added to the catalogue's rows.
void addTenParts(QStringList& parts, QStringList& names, QList<QJsonObject>& rows)
{
    for (int i = 0; i < 10; ++i) {
        parts << QStringLiteral("61300000010%1").arg(i, 2, 10, QLatin1Char('0'));
        names << QStringLiteral("Piece %1").arg(i);
        rows << lot(parts.last(), names.last(), "10", "20");
    }
}

} // namespace

class TestRepairIntake : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    int m_n = 0;
    RecordingPeer m_peer;

    std::unique_ptr<reparation2> intake()
    {
        auto screen = std::make_unique<reparation2>();
        QSignalSpy loaded(screen.get(), &reparation2::loaded);
        if (!loaded.wait(3000))
            qWarning("the intake did not load");
        m_peer.clearRequests();
        return screen;
    }

    // The intake in a window of its own, shown and with the keyboard; none when the window
    // never became active.
    reparation2* intakeInWindow(QDialog& window, QSize size = {})
    {
        auto* layout = new QVBoxLayout(&window);
        reparation2* screen = intake().release();
        layout->addWidget(screen);
        if (size.isValid())
            window.resize(size);
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window) ? screen : nullptr;
    }

    // The intake in a window of its own, the first `lines` of the ten parts in its cart, and
    // the prompt `name` a mouse click on the first line's `column` opens, shown and active;
    // nullptr when any step did not come.
    struct LinePrompt {
        reparation2* screen = nullptr;
        CounterPrompt* prompt = nullptr;
    };
    LinePrompt linePrompt(QDialog& window, const QStringList& parts, const QList<QJsonObject>& rows,
                          qsizetype lines, int column, const QString& name)
    {
        m_peer.serveRead("vessale.php", Fixture{200, jsonArray(rows)});
        LinePrompt open;
        open.screen = intakeInWindow(window, QSize(1000, 700));
        if (!open.screen)
            return {};
        for (qsizetype i = 0; i < lines; ++i)
            open.screen->pick(parts.at(i));
        if (open.screen->cart().size() != lines)
            return {};
        ListTable* table = open.screen->cartTable();
        const QRect cell = table->visualRect(table->model()->index(0, column));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        const bool shown = QTest::qWaitFor([&] {
            open.prompt = open.screen->findChild<CounterPrompt*>(name);
            return open.prompt && open.prompt->isVisible() &&
                   QApplication::activeWindow() == open.prompt;
        });
        return shown ? open : LinePrompt{open.screen, nullptr};
    }

    void fill(reparation2& screen, const QString& total)
    {
        screen.nameField()->setText("Karim");
        screen.returnDateField()->setText("lundi");
        screen.totalField()->setText(total);
        screen.modelField()->setText("A52");
    }

    QList<RecordedRequest> save(reparation2& screen)
    {
        QSignalSpy finished(&screen, &reparation2::saveFinished);
        screen.saveButton()->click();
        if (!finished.wait(3000))
            qWarning("the save did not finish");
        return m_peer.requestsTo("/torvane/rip.php");
    }

    void answerPrompt(reparation2& screen, const QString& name, const QString& text, int field = 0)
    {
        auto* prompt = screen.findChild<CounterPrompt*>(name);
        QVERIFY(prompt);
        prompt->field(field)->setText(text);
        prompt->button()->click();
    }

private slots:
    void initTestCase() { QVERIFY(m_peer.listen()); }

    // A part added to the catalogue through the server once the intake is open.
    void addedSince()
    {
        m_peer.serveRead("vessale.php",
                         Fixture{200, jsonArray({lot("A", "Ecran", "100", "150"),
                                                 lot("1234", "Batterie", "50", "90"),
                                                 lot(kAddedSince, "Chargeur", "9", "20")})});
    }

    // A visible line of the screen names `named` as a barcode, and as not added when no part
    // of the catalogue has it.
    static bool namedUnder(const QWidget* screen, const QString& named)
    {
        for (const QLabel* label : screen->findChildren<QLabel*>())
            if (label->isVisible() && label->text().contains(named) &&
                label->text().contains(u"code-barres") &&
                (named.front().isLetter() || label->text().contains(u"non ajouté")))
                return true;
        return false;
    }

    void init()
    {
        PreferenceStore::useFile(m_dir.filePath(QStringLiteral("p%1.json").arg(++m_n)));
        PreferenceStore::instance().setText("langage", "Francer");
        PreferenceStore::instance().setText("boutique", "Atelier");
        Clock::setFixed(QDateTime(QDate(2026, 11, 20), QTime(0, 0, 0)));
        pointServerAt(m_peer.baseUrl());
        m_peer.serveRead("vessale.php", Fixture{200, jsonArray({lot("A", "Ecran", "100", "150"),
                                                                lot("B", "Vis", "20", "40"),
                                                                lot("123", "Nappe", "5", "10"),
                                                                lot("1234", "Batterie", "50", "90"),
                                                                lot("9", "Colle", "3", "7.5")})});
        m_peer.serveRead("venteh.php", Fixture{200, "[]"});
        m_peer.serveWrite("rip.php", Fixture{200, "ok"});
        m_peer.clearRequests();
        QuestionSeam::clearAsked();
    }

    void cleanup() { Clock::reset(); }

    void emptyCartSavesTheOrderRowOnly()
    {
        auto screen = intake();
        fill(*screen, "300");
        const QList<RecordedRequest> posts = save(*screen);
        QCOMPARE(rows(posts), QStringList({" 0.0/300.0/300.0 300"}));
        // Even a save at midnight gets a bon number of its own.
        QVERIFY(formValue(posts.first(), "numbon") != "0");
        auto* sheet = screen->findChild<QDialog*>("repairSheet");
        QVERIFY(sheet);
        sheet->findChild<QPushButton*>("ok")->click();
        QVERIFY(screen->nameField()->text().isEmpty());
        QVERIFY(screen->totalField()->text().isEmpty());
    }

    // Two parts, one brought to 2 with +: one row per part with its unit prices, then the
    // order row with the parts total, all under one bon; "ok" empties the intake.
    void partsAndOrderUnderOneBon()
    {
        auto screen = intake();
        screen->scanField()->setText("A");
        screen->pick("B");
        screen->tapLine(1, reparation2::Plus);
        QCOMPARE(cartCodes(screen->cart()), QStringList({"A:1", "B:2"}));
        QCOMPARE(screen->partsTotal(), 230);
        fill(*screen, "300");
        const QList<RecordedRequest> posts = save(*screen);
        QCOMPARE(posts.size(), 3);
        QStringList sorted = rows(posts);
        sorted.sort();
        QCOMPARE(sorted, QStringList({"Ecran 100/150/50.0 0", "Vis 20/40/20.0 0",
                                      "Vis 230.0/300.0/70.0 300"}));
        QSet<QString> bons;
        for (const RecordedRequest& post : posts)
            bons << formValue(post, "numbon");
        QCOMPARE(bons.size(), 1);
        auto* sheet = screen->findChild<QDialog*>("repairSheet");
        QVERIFY(sheet);
        sheet->findChild<QPushButton*>("ok")->click();
        QVERIFY(screen->cart().isEmpty());
        QCOMPARE(screen->partsTotal(), 0);
    }

    // A quantity set by tapping the row counts in the parts total posted at once.
    // Parts picked from the drop-down one after the other, with a + press between them (the
    // field loses the focus each time).
    void partsPickedFromTheDropDown()
    {
        PreferenceStore::instance().setText("type_de_recherche", "nom");
        auto screen = intake();
        QVERIFY(testing::pickSuggestion(screen->searchField(), "Ecran", 0));
        QCOMPARE(cartCodes(screen->cart()), QStringList({"A:1"}));
        screen->tapLine(0, reparation2::Plus);
        QVERIFY(testing::pickSuggestion(screen->searchField(), "Vis", 0));
        QCOMPARE(cartCodes(screen->cart()), QStringList({"A:2", "B:1"}));
    }

    void tappedQuantityReachesTheOrderRow()
    {
        auto screen = intake();
        screen->scanField()->setText("B");
        screen->tapLine(0, reparation2::Name);
        answerPrompt(*screen, "lineQuantity", "3", 1);
        QCOMPARE(screen->partsTotal(), 120);
        fill(*screen, "200");
        const QList<RecordedRequest> posts = save(*screen);
        QVERIFY(rows(posts).contains("Vis 120.0/200.0/80.0 200"));
    }

    void badTotalPostsNothing_data()
    {
        QTest::addColumn<QString>("total");
        QTest::newRow("letters") << "12a";
        QTest::newRow("negative") << "-5";
        QTest::newRow("empty") << "";
    }

    void badTotalPostsNothing()
    {
        QFETCH(QString, total);
        auto screen = intake();
        screen->scanField()->setText("A");
        fill(*screen, total);
        screen->saveButton()->click();
        QTest::qWait(100);
        QVERIFY(m_peer.requestsTo("/torvane/rip.php").isEmpty());
        QVERIFY(!screen->locked());
        QVERIFY(!screen->findChild<QDialog*>("repairSheet"));
        QVERIFY(!screen->message().isEmpty() || total.isEmpty());
        // An empty field is said in the screen's own French.
        if (total.isEmpty()) {
            bool said = false;
            for (const QLabel* label : screen->findChildren<QLabel*>())
                said = said || (!label->isHidden() && label->text() == "Ce champ est vide");
            QVERIFY(said);
        }
    }

    // A row the server did not store: no sheet, the form locks, a second press while the
    // posts travel does nothing, and "ajouter" sends only that row again, same bon and key.
    void failedRowIsSentAloneAgain()
    {
        auto screen = intake();
        screen->scanField()->setText("A");
        fill(*screen, "300");
        m_peer.serveNext("POST", "/torvane/rip.php", Fixture{500, "no"});
        QSignalSpy finished(screen.get(), &reparation2::saveFinished);
        screen->saveButton()->click();
        screen->saveButton()->click(); // while posting: ignored
        QVERIFY(finished.wait(3000));
        QTest::qWait(50);
        QCOMPARE(finished.size(), 1);
        const QList<RecordedRequest> first = m_peer.requestsTo("/torvane/rip.php");
        QCOMPARE(first.size(), 2);
        QVERIFY(!screen->findChild<QDialog*>("repairSheet"));
        QVERIFY(screen->locked());
        QVERIFY(!screen->message().isEmpty());
        QVERIFY(screen->nameField()->isReadOnly());
        screen->scanField()->setText("B"); // the cart is held too
        QCOMPARE(screen->cart().size(), 1);

        m_peer.clearRequests();
        const QList<RecordedRequest> retry = save(*screen);
        QCOMPARE(retry.size(), 1);
        // The refused row is the first that reached the server, whichever it was.
        QCOMPARE(retry.first().form, first.first().form);
        QCOMPARE(retry.first().header("Idempotency-Key"), first.first().header("Idempotency-Key"));
        QVERIFY(screen->findChild<QDialog*>("repairSheet"));
        QVERIFY(!screen->locked());
    }

    void cartLines()
    {
        auto screen = intake();
        // A barcode that begins a longer one waits for its Enter: the longer one enters whole.
        QTest::keyClicks(screen->scanField(), "1234");
        QCOMPARE(cartCodes(screen->cart()), QStringList({"1234:1"}));
        QCOMPARE(screen->scanField()->text(), QString());
        QTest::keyClicks(screen->scanField(), "123");
        QCOMPARE(cartCodes(screen->cart()), QStringList({"1234:1"}));
        QTest::keyClick(screen->scanField(), Qt::Key_Return);
        QCOMPARE(cartCodes(screen->cart()), QStringList({"1234:1", "123:1"}));
        // Typed by a hand that sends no Enter, it enters after a pause.
        screen->tapLine(1, reparation2::Remove);
        QTest::keyClicks(screen->scanField(), "123");
        QTRY_COMPARE(cartCodes(screen->cart()), QStringList({"1234:1", "123:1"}));
        // Keys that are no code are said and go at their Enter: the next code is read alone.
        QTest::keyClicks(screen->scanField(), "77");
        QTest::keyClick(screen->scanField(), Qt::Key_Return);
        QCOMPARE(screen->scanField()->text(), QString());
        QVERIFY2(noticesOver(screen.get()).contains("77"), qPrintable(noticesOver(screen.get())));
        screen->tapLine(0, reparation2::Remove);
        screen->scanField()->setText("A");
        screen->tapLine(0, reparation2::Plus);
        QCOMPARE(cartCodes(screen->cart()), QStringList({"123:2", "A:1"}));

        // Entering a part already in the cart asks how many more; a result below 0 is refused.
        screen->pick("123");
        answerPrompt(*screen, "quantityPrompt", "-9");
        QVERIFY(!screen->findChild<CounterPrompt*>("quantityPrompt")->message().isEmpty());
        answerPrompt(*screen, "quantityPrompt", "2");
        QCOMPARE(cartCodes(screen->cart()), QStringList({"123:4", "A:1"}));
        QCOMPARE(screen->partsTotal(), 190);

        // A price below the cost is refused; one above it changes the line.
        screen->tapLine(0, reparation2::Edit);
        answerPrompt(*screen, "priceDialog", "4");
        QCOMPARE(screen->findChild<CounterPrompt*>("priceDialog")->message(),
                 "Prix inférieur au prix d'achat");
        answerPrompt(*screen, "priceDialog", "99999999999999999999");
        QCOMPARE(screen->findChild<CounterPrompt*>("priceDialog")->message(), "Nombre trop grand");
        answerPrompt(*screen, "priceDialog", "12");
        QCOMPARE(screen->cart().at(0).value(u"prixt"), "12");
        QCOMPARE(screen->cart().at(0).value(u"priixbini"), "7");
        QCOMPARE(screen->partsTotal(), 198);

        // − at quantity 1 removes the line; the cross removes one whatever its quantity.
        screen->tapLine(1, reparation2::Minus);
        QCOMPARE(cartCodes(screen->cart()), QStringList({"123:4"}));
        screen->tapLine(0, reparation2::Remove);
        QVERIFY(screen->cart().isEmpty());
        QCOMPARE(screen->partsTotal(), 0);

        // A catalogue price that is not whole never enters.
        screen->pick("9");
        QVERIFY(screen->cart().isEmpty());
    }

    // The intake's quantity prompts open empty, whatever was typed in them before, and a code
    // scanned into one is refused there and goes to the cart as a scan: never a quantity.
    void quantityPromptsOpenEmptyAndRefuseScans()
    {
        auto screen = intake();
        screen->pick("A");
        screen->pick("A");
        answerPrompt(*screen, "quantityPrompt", "3");
        QCOMPARE(cartCodes(screen->cart()), QStringList({"A:4"}));
        screen->tapLine(0, reparation2::Quantity);
        answerPrompt(*screen, "lineQuantity", "5", 1);
        QCOMPARE(cartCodes(screen->cart()), QStringList({"A:5"}));

        for (const auto& [name, field] : {std::pair{QStringLiteral("quantityPrompt"), 0},
                                          std::pair{QStringLiteral("lineQuantity"), 1}}) {
            if (field == 0)
                screen->pick("A");
            else
                screen->tapLine(0, reparation2::Quantity);
            CounterPrompt* prompt = nullptr;
            QTRY_VERIFY((prompt = screen->findChild<CounterPrompt*>(name)) && prompt->isVisible());
            QVERIFY2(prompt->text(field).isEmpty(), qPrintable(prompt->text(field)));
            // The battery's code at scanner speed, then Enter.
            prompt->field(field)->setFocus();
            QTest::keyClicks(prompt->field(field), "1234");
            QTest::keyClick(prompt->field(field), Qt::Key_Return);
            QVERIFY2(prompt->isVisible(), qPrintable(name));
            QVERIFY(prompt->text(field).isEmpty());
            QVERIFY(!prompt->message().isEmpty() || !prompt->message(field).isEmpty());
            prompt->close();
            QTRY_VERIFY(!screen->findChild<CounterPrompt*>(name));
        }
        // Each code waits for the catalogue as the server has it now.
        QTRY_COMPARE(cartCodes(screen->cart()), QStringList({"A:5", "1234:1"}));
    }

    // The total is money: a code the scanner types into it (after what the hand typed) is
    // refused there, the field keeps the hand's digits, the scanner's Enter saves nothing,
    // and the code goes to the cart as a scan. The intake shows in a dialog, as at the counter.
    void totalTakesNoScan_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QStringList>("cart");
        QTest::newRow("a part's code") << "1234"
                                       << "Batterie" << QStringList{"1234:1"};
        QTest::newRow("an unknown code") << "6130000000081"
                                         << "6130000000081" << QStringList{};
        QTest::newRow("a part added since")
            << kAddedSince << "Chargeur" << QStringList{kAddedSince + ":1"};
    }

    void totalTakesNoScan()
    {
        QFETCH(QString, code);
        QFETCH(QString, named);
        QFETCH(QStringList, cart);
        QDialog window;
        reparation2* screen = intakeInWindow(window);
        QVERIFY(screen);
        addedSince();
        fill(*screen, QString());
        QTest::mouseClick(screen->totalField(), Qt::LeftButton);
        keys().setFallback(window.windowHandle());
        keys().type(QStringLiteral("300"), 2 * CounterPrompt::kScannerGapMs); // a hand's pace
        keys().scan(code, TimedKeys::End::Return, 2 * CounterPrompt::kScannerGapMs);
        QCoreApplication::processEvents();
        QVERIFY(m_peer.requestsTo("/torvane/rip.php").isEmpty());
        QVERIFY(!screen->findChild<QDialog*>("repairSheet"));
        QCOMPARE(screen->totalField()->text(), QString("300"));
        const QList<QLabel*> why = screen->findChildren<QLabel*>();
        bool said = false;
        for (const QLabel* label : why)
            said = said || (label->isVisible() &&
                            (label->text().contains(named) || label->text().contains(code)));
        QVERIFY2(said, "nothing names the code refused");
        QTRY_COMPARE(cartCodes(screen->cart()), cart);
        QTRY_VERIFY2(namedUnder(screen, named), "nothing names the code refused");
        // A click saves the total the hand typed.
        QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(screen->findChild<QDialog*>("repairSheet"));
        const QList<RecordedRequest> posts = m_peer.requestsTo("/torvane/rip.php");
        QVERIFY(!posts.isEmpty());
        QCOMPARE(formValue(posts.last(), "total"), QString("300"));
    }

    // The name, the model and the return date are texts, never a code: a scan into one of
    // them (after what the hand typed) is refused under it, the field keeps the hand's text,
    // and the code goes to the parts as a scan, or is named when the catalogue has none.
    void textFieldsTakeNoScan_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QStringList>("cart");
        for (const char* field : {"nom", "modele", "dateRetour"}) {
            QTest::addRow("%s, a part's code", field) << field << "1234"
                                                      << "Batterie" << QStringList{"1234:1"};
            QTest::addRow("%s, an unknown code", field) << field << "6130000000039"
                                                        << "6130000000039" << QStringList{};
            QTest::addRow("%s, a part added since", field)
                << field << kAddedSince << "Chargeur" << QStringList{kAddedSince + ":1"};
        }
    }

    void textFieldsTakeNoScan()
    {
        QFETCH(QString, field);
        QFETCH(QString, code);
        QFETCH(QString, named);
        QFETCH(QStringList, cart);
        QDialog window;
        reparation2* screen = intakeInWindow(window);
        QVERIFY(screen);
        addedSince();
        auto* edit = screen->findChild<QLineEdit*>(field);
        QVERIFY(edit);
        QTest::mouseClick(edit, Qt::LeftButton);
        keys().setFallback(window.windowHandle());
        keys().type(QStringLiteral("Ka"), 4 * CounterPrompt::kScannerGapMs); // a hand's pace
        sellerReads();
        // The scanner's keys, handed over in one bunch as a loaded machine does.
        keys().setStalled(true);
        keys().scan(code);
        keys().setStalled(false);
        QCoreApplication::processEvents();
        QCOMPARE(edit->text(), QString("Ka"));
        bool said = false;
        for (const QLabel* label : screen->findChildren<QLabel*>())
            said = said || (label->isVisible() &&
                            (label->text().contains(named) || label->text().contains(code)) &&
                            label->text().contains(u"code-barres"));
        QVERIFY2(said, "nothing names the code refused");
        QTRY_COMPARE(cartCodes(screen->cart()), cart);
        QTRY_VERIFY2(namedUnder(screen, named), "nothing names the code refused");
        QVERIFY(m_peer.requestsTo("/torvane/rip.php").isEmpty());
    }

    // A part's price prompt takes no scan as a price: the code goes to the cart.
    void partPriceTakesNoScan()
    {
        auto screen = intake();
        screen->pick("A");
        screen->tapLine(0, reparation2::Edit);
        CounterPrompt* prompt = nullptr;
        QTRY_VERIFY((prompt = screen->findChild<CounterPrompt*>("priceDialog")) &&
                    prompt->isVisible());
        prompt->field()->selectAll();
        QTest::keyClicks(prompt->field(), "1234");
        QTest::keyClick(prompt->field(), Qt::Key_Return);
        QVERIFY(prompt->isVisible());
        QVERIFY2(prompt->message().contains("Batterie"), qPrintable(prompt->message()));
        QTRY_COMPARE(cartCodes(screen->cart()), QStringList({"A:1", "1234:1"}));
        QCOMPARE(screen->cart().at(0).value(u"prixt"), QString("150"));
        prompt->close();
    }

    // A part's price prompt ("modifier", clicked in the cart) open over the intake shown as at
    // the counter: a part scanned into it, then a burst of forty, never opens a prompt over
    // it. Each code joins the cart (a part not in it) or is named as not added; the prompt
    // keeps the keyboard and the price it offered, the line its price, and the seller's price
    // still applies.
    void scanIntoPartPriceOpensNoPrompt()
    {
        QStringList parts, names;
        QList<QJsonObject> rows;
        addTenParts(parts, names, rows);
        QDialog window;
        const auto [screen, prompt] =
            linePrompt(window, parts, rows, 2, reparation2::Edit, "priceDialog");
        QVERIFY(screen && prompt);
        QCOMPARE(cartCodes(screen->cart()), QStringList({parts.at(0) + ":1", parts.at(1) + ":1"}));
        const QString price = screen->cart().at(0).value(u"prixt");
        const QString offered = prompt->text();
        const auto visiblePrompts = [s = screen] {
            int shown = 0;
            for (const CounterPrompt* open : s->findChildren<CounterPrompt*>())
                shown += open->isVisible() ? 1 : 0;
            return shown;
        };

        // One part in the cart, then one not in it.
        sellerReads();
        // Each code waits for the catalogue as the server has it now: the prompt says where
        // it went once the cart has it.
        scanAtFocus(parts.at(1), window.windowHandle());
        QTRY_VERIFY2(prompt->message().contains(names.at(1)) &&
                         prompt->message().contains(u"ajouté"),
                     qPrintable(prompt->message()));
        QCOMPARE(visiblePrompts(), 1);
        QCOMPARE(QApplication::activeWindow(), prompt);
        scanAtFocus(parts.at(2), window.windowHandle());
        QTRY_VERIFY2(prompt->message().contains(names.at(2)) &&
                         prompt->message().contains(u"ajouté"),
                     qPrintable(prompt->message()));
        QCOMPARE(visiblePrompts(), 1);
        // A burst of forty.
        for (int i = 0; i < 40; ++i)
            scanAtFocus(parts.at(i % parts.size()), window.windowHandle());
        QStringList expected;
        for (int i : {0, 1, 2})
            expected << parts.at(i) + ":1";
        for (int i = 3; i < parts.size(); ++i)
            expected << parts.at(i) + ":1";
        QTRY_COMPARE(cartCodes(screen->cart()), expected);
        QTRY_VERIFY2(prompt->message().contains(names.last()) &&
                         prompt->message().contains(u"ajouté"),
                     qPrintable(prompt->message()));
        QCOMPARE(visiblePrompts(), 1);
        QCOMPARE(QApplication::activeWindow(), prompt);
        QCOMPARE(screen->cart().at(0).value(u"prixt"), price);
        // The price it offered is back, selected: the seller's first key replaces it.
        QCOMPARE(prompt->text(), offered);
        QCOMPARE(prompt->field()->selectedText(), offered);
        QVERIFY2(prompt->message().contains(names.last()), qPrintable(prompt->message()));

        // The seller's price goes to the first part.
        QTest::keyClick(prompt->field(), '1');
        QTest::keyClick(prompt->field(), '5', {}, 2 * CounterPrompt::kScannerGapMs);
        QTest::qWait(2 * CounterPrompt::kScannerGapMs);
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
        QTRY_VERIFY(!screen->findChild<CounterPrompt*>("priceDialog"));
        QCOMPARE(screen->cart().at(0).value(u"prixt"), QString("15"));
    }

    // A line's prompt opened by a click in the cart, then closed by its answer, by Esc or by
    // the window's close button: the next code scanned reaches the cart, as a new part.
    void promptClosedAnyWayGivesTheKeysBack_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("closing");
        for (const auto& [prompt, column] :
             {std::pair{QStringLiteral("priceDialog"), int(reparation2::Edit)},
              std::pair{QStringLiteral("lineQuantity"), int(reparation2::Quantity)}}) {
            for (const char* closing : {"answered", "Esc", "window closed"})
                QTest::addRow("%s, %s", qPrintable(prompt), closing)
                    << prompt << column << QString::fromLatin1(closing);
        }
    }

    void promptClosedAnyWayGivesTheKeysBack()
    {
        QFETCH(QString, prompt);
        QFETCH(int, column);
        QFETCH(QString, closing);
        QStringList parts, names;
        QList<QJsonObject> rows;
        addTenParts(parts, names, rows);
        QDialog window;
        const auto [screen, open] = linePrompt(window, parts, rows, 2, column, prompt);
        QVERIFY(screen && open);
        QCOMPARE(cartCodes(screen->cart()), QStringList({parts.at(0) + ":1", parts.at(1) + ":1"}));
        sellerReads();
        const int field = prompt == "lineQuantity" ? 1 : 0;
        if (closing == "answered") {
            QTest::keyClick(open->field(field), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(open->field(field),
                             prompt == "priceDialog" ? QStringLiteral("25") : QStringLiteral("2"),
                             {}, 2 * CounterPrompt::kScannerGapMs);
            QTest::qWait(2 * CounterPrompt::kScannerGapMs);
            QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
        } else if (closing == "Esc") {
            QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
        } else {
            open->windowHandle()->close();
        }
        QTRY_VERIFY(!screen->findChild<CounterPrompt*>(prompt));
        QTRY_COMPARE(QApplication::activeWindow(), &window);
        scanAtFocus(parts.at(2), window.windowHandle());
        QTRY_COMPARE(cartCodes(screen->cart()).size(), 3);
        QCOMPARE(cartCodes(screen->cart()).last(), parts.at(2) + ":1");
        QCOMPARE(QApplication::focusWidget(), screen->scanField());
    }

    // A code scanned into a part's price prompt is refused and goes to the cart; the prompt
    // gives back what it held before the code: the price it offered (still selected, so the
    // next key replaces it), or the price the seller typed. That price then applies.
    void scanIntoPriceKeepsWhatWasTyped_data()
    {
        QTest::addColumn<QString>("typed"); // empty: the offered price, selected
        QTest::addColumn<QString>("applied");
        QTest::newRow("offered price selected") << QString() << "25";
        QTest::newRow("price typed by hand") << "35"
                                             << "35";
    }

    void scanIntoPriceKeepsWhatWasTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, applied);
        QStringList parts, names;
        QList<QJsonObject> rows;
        addTenParts(parts, names, rows);
        QDialog window;
        const auto [screen, prompt] =
            linePrompt(window, parts, rows, 1, reparation2::Edit, "priceDialog");
        QVERIFY(screen && prompt);
        QCOMPARE(cartCodes(screen->cart()), QStringList({parts.at(0) + ":1"}));
        const QString offered = prompt->text();
        QVERIFY(!offered.isEmpty());
        const QString price = screen->cart().at(0).value(u"prixt");
        sellerReads();
        QTest::keyClick(prompt->field(), Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : typed) // a hand's pace
            QTest::keyClick(prompt->field(), c.toLatin1(), {}, 2 * CounterPrompt::kScannerGapMs);
        const QString before = typed.isEmpty() ? offered : typed;
        QCOMPARE(prompt->text(), before);

        QTest::qWait(2 * CounterPrompt::kScannerGapMs);
        scanAtFocus(parts.at(1), window.windowHandle());
        QTRY_COMPARE(cartCodes(screen->cart()),
                     QStringList({parts.at(0) + ":1", parts.at(1) + ":1"}));
        QVERIFY(prompt->isVisible());
        QVERIFY2(prompt->message().contains(names.at(1)), qPrintable(prompt->message()));
        QCOMPARE(prompt->text(), before);
        QCOMPARE(prompt->field()->selectedText(), typed.isEmpty() ? offered : QString());
        QCOMPARE(screen->cart().at(0).value(u"prixt"), price);

        // The seller goes on: the keys replace the offered price, Enter applies it.
        if (typed.isEmpty()) {
            for (const char c : {'2', '5'})
                QTest::keyClick(prompt->field(), c, {}, 2 * CounterPrompt::kScannerGapMs);
        }
        QTest::qWait(2 * CounterPrompt::kScannerGapMs);
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
        QTRY_VERIFY(!screen->findChild<CounterPrompt*>("priceDialog"));
        QCOMPARE(screen->cart().at(0).value(u"prixt"), applied);
    }

    void serverDownEntersNothing()
    {
        pointServerAt(unusedBaseUrl());
        reparation2 screen;
        QTest::qWait(200);
        screen.scanField()->setText("A");
        screen.pick("B");
        QVERIFY(screen.cart().isEmpty());
        QCOMPARE(screen.scanField()->text(), "A");
    }

    // A burst of scans with no pause between codes, into the intake shown as at the counter:
    // every code is added to the cart or named as not added, and none becomes a quantity or a
    // total. A code that begins a longer one ("123", "1234") is the one its Enter ends; a
    // part scanned again asks how many more, and while that prompt waits each scan that would
    // need one more is named.
    void burstOfScans()
    {
        QJsonObject lastPiece = lot("6130000000999", "Ecran", "100", "150");
        lastPiece.insert("stock", "1");
        QList<QJsonObject> rows{lot("123", "Nappe", "5", "10"), lot("1234", "Batterie", "50", "90"),
                                lastPiece};
        QStringList parts, names;
        addTenParts(parts, names, rows);
        m_peer.serveRead("vessale.php", Fixture{200, jsonArray(rows)});
        QDialog window;
        reparation2* screen = intakeInWindow(window);
        QVERIFY(screen);
        QTest::mouseClick(screen->scanField(), Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), screen->scanField());

        // 40 codes: the battery, the ribbon, the last screen in stock (a notice says so, and
        // takes no key), the ten parts, the first part again (its prompt opens), then the
        // nine others over and over.
        QStringList burst{"1234", "123", "6130000000999"};
        burst << parts << parts.first();
        QStringList left;
        for (int i = 0; burst.size() < 40; ++i) {
            burst << parts.at(1 + i % 9);
            left << names.at(1 + i % 9);
        }
        for (const QString& code : burst)
            scanAtFocus(code, window.windowHandle());

        QStringList expected{"1234:1", "123:1", "6130000000999:1"};
        for (const QString& part : parts)
            expected << part + ":1";
        QTRY_COMPARE(cartCodes(screen->cart()), expected);
        CounterPrompt* prompt = nullptr;
        QTRY_VERIFY((prompt = screen->findChild<CounterPrompt*>("quantityPrompt")) &&
                    prompt->isVisible());
        QCOMPARE(screen->findChildren<CounterPrompt*>().size(), 1);
        QCOMPARE(prompt->text(), QString());
        QTRY_VERIFY2(noticesOver(screen).contains(QStringLiteral("(%1)").arg(left.size())),
                     qPrintable(noticesOver(screen)));
        for (const QString& name : names.sliced(1))
            QCOMPARE(noticesOver(screen).count(name), left.count(name));
        QVERIFY(noticesOver(screen).contains("Il reste que une seul peice"));
        QCOMPARE(screen->totalField()->text(), QString());
        QCOMPARE(screen->scanField()->text(), QString());

        // The seller's answer goes to the first part.
        sellerReads();
        QTest::keyClick(prompt->field(), '2');
        QTest::qWait(2 * CounterPrompt::kScannerGapMs);
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
        QTRY_VERIFY(!screen->findChild<CounterPrompt*>("quantityPrompt"));
        expected[3] = parts.first() + ":3";
        QCOMPARE(cartCodes(screen->cart()), expected);
    }

    // The expiry check: a lot whose `exp` is `date` months back within the year, month written
    // with two digits, opens its own alert.
    void expiryAlerts_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("months"); // -1: `date` unset
        QTest::addColumn<int>("alerts");
        QTest::newRow("20 November, 1 month") << QDate(2026, 11, 20) << 1 << 2;
        QTest::newRow("20 March, 1 month") << QDate(2026, 3, 20) << 1 << 1;
        QTest::newRow("unset") << QDate(2026, 11, 20) << -1 << 0;
    }

    void expiryAlerts()
    {
        QFETCH(QDate, today);
        QFETCH(int, months);
        QFETCH(int, alerts);
        Clock::setFixed(QDateTime(today, QTime(9, 0)));
        if (months >= 0)
            PreferenceStore::instance().setWhole("date", months);
        m_peer.serveRead("vessale.php",
                         Fixture{200, jsonArray({lot("A", "Ecran", "100", "150", "2026-10-20"),
                                                 lot("B", "Vis", "20", "40", "2026-10-20"),
                                                 lot("C", "Colle", "3", "7", "2026-02-20"),
                                                 lot("D", "Nappe", "3", "7", "2026-2-20")})});
        auto screen = intake();
        QCOMPARE(QuestionSeam::asked().size(), alerts);
        for (const Question& asked : QuestionSeam::asked())
            QCOMPARE(asked.text, "Certains produits ont expiré");
    }

    // A total a hand types fast on a keypad, 40 ms a key, is the total it meant: saved, not
    // refused as a barcode.
    void totalTypedFastByHandIsSaved()
    {
        QDialog window;
        reparation2* screen = intakeInWindow(window);
        QVERIFY(screen);
        fill(*screen, QString());
        QTest::mouseClick(screen->totalField(), Qt::LeftButton);
        for (const char c : {'1', '5', '0', '0'}) {
            QTest::keyPress(screen->totalField(), c, {}, 40);
            QTest::keyRelease(screen->totalField(), c);
        }
        QTest::keyClick(screen->totalField(), Qt::Key_Return);
        QCOMPARE(screen->totalField()->text(), QString("1500"));
        for (const QLabel* label : screen->findChildren<QLabel*>())
            QVERIFY2(!label->isVisible() || !label->text().contains("code-barres"),
                     qPrintable(label->text()));
        QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(screen->findChild<QDialog*>("repairSheet"));
        const QList<RecordedRequest> posts = m_peer.requestsTo("/torvane/rip.php");
        QVERIFY(!posts.isEmpty());
        QCOMPARE(formValue(posts.last(), "total"), QString("1500"));
    }
};

QTEST_MAIN(TestRepairIntake)
#include "tst_repairintake.moc"
