// A code the scanner types while a prompt of a counter is open is never the prompt's answer:
// the quantity and size prompts of both counters refuse it, keep nothing of it and hand it to
// the cart; the last-piece warning takes no key at all. The keys go where the system sends
// them, to the window that has the keyboard, one right after the other as a scanner types.

#include "counter/creditdialog.h"
#include "counter/enter.h"
#include "counter/enter3.h"
#include "counter/keymap.h"
#include "counter/manualentry.h"
#include "counterfixtures.h"
#include "noticecheck.h"
#include "platform/connectivity.h"
#include "platform/questionseam.h"
#include "recordingpeer.h"
#include "records/localserver.h"
#include "settings/preferencestore.h"
#include "testenv.h"
#include "timedkeys.h"
#include "widgets/counterprompt.h"
#include "widgets/dialogplacement.h"
#include "widgets/navigator.h"
#include "widgets/suggestionfield.h"

#include <QApplication>
#include <QDialog>
#include <QJsonObject>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace shop;
using namespace shop::testing;

namespace {

const QString kShirt = QStringLiteral("6130000000074");
const QString kJean = QStringLiteral("6130000000081");
const QString kCap = QStringLiteral("6130000000098");      // its last piece
const QString kOddPrice = QStringLiteral("6130000000111"); // a price that is no whole number
const QString kUnknown = QStringLiteral("9195000000111");
const QString kShort = QStringLiteral("4711"); // a catalogue's own short code
constexpr int kBurst = 40;
constexpr int kSellerReadsMs = 400; // a seller reads a prompt that opened before pressing a key

QString articleCode(int i)
{
    return QStringLiteral("61300000010%1").arg(i, 2, 10, QLatin1Char('0'));
}

QStringList lines(const QList<ServerRow>& cart)
{
    QStringList out;
    for (const ServerRow& line : cart) {
        QString text = line.value(u"nomproduit") + ':' + line.value(u"qt");
        if (const std::optional<QString> size = line.text(u"taille"))
            text += ':' + *size;
        out << text;
    }
    return out;
}

// The keys, each stamped with its own time as the window system stamps it: what tells a hand
// from a scanner never hangs on how fast the machine runs the test.
TimedKeys& keys()
{
    static TimedKeys timed;
    return timed;
}

void key(Qt::Key k)
{
    keys().click(k);
}

// A code as a scanner types it: its characters and Enter, a few milliseconds apart.
void scanKeys(const QString& code)
{
    keys().scan(code);
}

// A code as a scanner types it, ended as that scanner ends its codes: "return" (CR),
// "keypad" (the keypad's Enter), "crlf" (both, one after the other) or "held" (a Return whose
// key repeats before it comes up).
void scanAtPace(const QString& code, const QString& end)
{
    const TimedKeys::End ends = end == "keypad" ? TimedKeys::End::Keypad
                                : end == "crlf" ? TimedKeys::End::CrLf
                                : end == "held" ? TimedKeys::End::Held
                                                : TimedKeys::End::Return;
    keys().scan(code, ends);
}

// A hand's answer: its keys, then Enter.
void handKeys(const QString& text)
{
    keys().answer(text);
}

// One key typed by hand, `afterMs` after the one before.
void handKey(char c, int afterMs = TimedKeys::kHandKeyMs)
{
    keys().click(Qt::Key(QTest::asciiToKey(c)), QString(QLatin1Char(c)), afterMs);
}

// All the notice over `screen` says.
QString noticeText(const QWidget* screen)
{
    QStringList out;
    for (const QWidget* notice : screen->findChildren<QWidget*>(QStringLiteral("notice")))
        if (!notice->isHidden())
            for (const QLabel* label : notice->findChildren<QLabel*>())
                out << label->text();
    return out.join(' ');
}

// Each of `products` is named in `text`, and so is their number when they are several.
bool namesEach(const QString& text, const QStringList& products)
{
    for (const QString& product : products)
        if (!text.contains(product))
            return false;
    return products.size() < 2 || text.contains(QStringLiteral("(%1)").arg(products.size()));
}

CounterPrompt* shownPrompt(const QString& name)
{
    auto* prompt = qobject_cast<CounterPrompt*>(QApplication::activeWindow());
    return prompt && prompt->objectName() == name && prompt->isVisible() ? prompt : nullptr;
}

} // namespace

class TestScanPrompts : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    int m_n = 0;
    RecordingPeer m_peer;

    // Either counter, shown and with the keyboard, its catalogue in.
    struct Counter {
        QMainWindow window;
        QStackedWidget* stack = new QStackedWidget;
        Navigator nav{stack};
        enter* first = nullptr;
        QDialog* dialog = nullptr; // the second counter's
        enter3* second = nullptr;

        QWidget* screen() const { return first ? static_cast<QWidget*>(first) : second; }
        const QList<ServerRow>& cart() const { return first ? first->cart() : second->cart(); }
        // The name search's pick of a product.
        void pick(const QString& code)
        {
            if (first)
                first->pick(code);
            else
                second->pick(code);
        }
        // The cart's first line put on credit: its dialog once shown, or none.
        CreditDialog* creditFirstLine()
        {
            if (first)
                first->creditLine(0);
            else
                second->creditLine(0);
            CreditDialog* credit = nullptr;
            (void)QTest::qWaitFor([&] {
                return (credit = screen()->findChild<CreditDialog*>()) && credit->isVisible();
            });
            return credit;
        }
    };

    // Nothing when the counter did not open with its catalogue in and the keyboard.
    std::unique_ptr<Counter> open(bool first)
    {
        auto counter = std::make_unique<Counter>();
        counter->window.setCentralWidget(counter->stack);
        Navigator::setInstance(&counter->nav);
        counter->window.resize(1280, 760);
        if (first) {
            counter->first = new enter("Amal");
            counter->nav.push(counter->first);
        }
        counter->window.show();
        counter->window.activateWindow();
        if (!QTest::qWaitForWindowActive(&counter->window))
            return nullptr;
        if (first) {
            if (!QTest::qWaitFor([&] { return !counter->first->catalogue().isEmpty(); }))
                return nullptr;
            keys().setFallback(counter->window.windowHandle());
            return counter;
        }
        counter->dialog = new QDialog(&counter->window);
        auto* layout = new QVBoxLayout(counter->dialog);
        counter->second = new enter3;
        QSignalSpy loaded(counter->second, &enter3::catalogueLoaded);
        layout->addWidget(counter->second);
        counter->dialog->resize(1000, 680);
        openDialog(counter->dialog, {}, DialogOpening::Modeless);
        if (!QTest::qWaitForWindowActive(counter->dialog) || !loaded.wait(3000))
            return nullptr;
        if (!QTest::qWaitFor(
                [&] { return QApplication::focusWidget() == counter->second->scanField(); }))
            return nullptr;
        keys().setFallback(counter->dialog->windowHandle());
        return counter;
    }

    void clothingShop() { PreferenceStore::instance().setText("typedeboutique", "vetement"); }

    // The prompt asked for the T-shirt: its size, or, for a T-shirt in the cart already, how
    // many more (the first counter asks that of a product picked by name). The cart then holds
    // one T-shirt, or none for a size.
    static void askForTheShirt(Counter& counter, bool size)
    {
        if (size) {
            scanKeys(kShirt);
        } else if (counter.first) {
            counter.pick(kShirt);
            counter.pick(kShirt);
        } else {
            scanKeys(kShirt);
            QTRY_COMPARE(lines(counter.cart()), QStringList{"T-shirt:1"});
            scanKeys(kShirt);
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_peer.listen());
        Connectivity::setForTests(Connectivity::Kind::None);
    }

    void cleanupTestCase() { QTest::qWait(300); }

    void init()
    {
        PreferenceStore::useFile(m_dir.filePath(QStringLiteral("p%1.json").arg(++m_n)));
        PreferenceStore& store = PreferenceStore::instance();
        store.setText("typedeboutique", "telphone");
        store.setText("langage", "Francer");
        store.setText("telephone", "0550123456");
        store.setText("user", "Amine");
        pointServerAt(m_peer.baseUrl());
        QList<QJsonObject> rows{
            lot(kShirt, "T-shirt", "1500", "50"), lot(kJean, "Jean", "3000", "50"),
            lot(kCap, "Casquette", "800", "1"), lot(kShort, "Gomme", "50", "50")};
        for (int i = 0; i < kBurst; ++i)
            rows << lot(articleCode(i), QStringLiteral("Article %1").arg(i), "100");
        m_peer.serveRead("vessale.php", Fixture{200, jsonArray(rows)});
        m_peer.serveRead("venteh.php", Fixture{200, "[]"});
        m_peer.serveRead("getclient.php", Fixture{200, "[]"});
        m_peer.serveRead("crid1.php", Fixture{200, "[]"});
        QuestionSeam::clearAsked();
    }

    void cleanup() { Navigator::setInstance(nullptr); }

    // Each prompt of each counter, with a barcode and its Enter, Enter alone, and a burst of
    // codes typed into it. Whatever came, the prompt is open, empty and says why, the cart
    // holds what a scan with no prompt open would have put there (a piece that would need a
    // prompt of its own waits, and a notice names it), and the seller's own answer still
    // goes to the line the prompt was opened for.
    void scanIntoAPrompt_data()
    {
        QTest::addColumn<bool>("first");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("input"); // "code", "enter", "burst"
        for (bool first : {true, false}) {
            for (const char* prompt : {"quantityPrompt", "sizePrompt"}) {
                for (const char* input : {"code", "enter", "burst"}) {
                    QTest::addRow("%s %s %s", first ? "first" : "second", prompt, input)
                        << first << QString::fromLatin1(prompt) << QString::fromLatin1(input);
                }
            }
        }
    }

    void scanIntoAPrompt()
    {
        QFETCH(bool, first);
        QFETCH(QString, prompt);
        QFETCH(QString, input);
        const bool size = prompt == "sizePrompt";
        if (size)
            clothingShop();
        auto counter = open(first);
        QVERIFY(counter);

        // The prompt opens for the T-shirt: its size, or, for a T-shirt in the cart already,
        // how many more (the first counter asks that of a product picked by name).
        if (size) {
            scanKeys(kShirt);
        } else if (first) {
            counter->pick(kShirt);
            QCOMPARE(lines(counter->cart()), QStringList{"T-shirt:1"});
            counter->pick(kShirt);
        } else {
            scanKeys(kShirt);
            QTRY_COMPARE(lines(counter->cart()), QStringList{"T-shirt:1"});
            scanKeys(kShirt);
        }
        QTRY_VERIFY(shownPrompt(prompt));
        QPointer<CounterPrompt> dialog = shownPrompt(prompt);
        QVERIFY(dialog->field()->text().isEmpty()); // a prompt opens empty
        const QStringList before = lines(counter->cart());

        QStringList expected = before;
        if (input == "code") {
            scanKeys(kJean);
            if (!size)
                expected << "Jean:1";
        } else if (input == "enter") {
            keys().pass(kSellerReadsMs);
            key(Qt::Key_Return);
        } else {
            for (int i = 0; i < kBurst; ++i)
                scanKeys(articleCode(i));
            if (!size) {
                for (int i = 0; i < kBurst; ++i)
                    expected << QStringLiteral("Article %1:1").arg(i);
            }
        }
        // The scans that reached the cart, each a piece of its own.
        QTRY_COMPARE(lines(counter->cart()), expected);
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(shownPrompt(prompt), dialog.data());
        QCOMPARE(dialog->field()->text(), QString());
        QVERIFY2(!dialog->message().isEmpty(), "the prompt says nothing");
        if (input == "code")
            QVERIFY2(dialog->message().contains("Jean"), qPrintable(dialog->message()));
        // A piece that needed a size of its own is named by a notice: scan it again. A burst's
        // notice names every one.
        if (size && input == "code")
            QTRY_COMPARE(shownNotice(counter->screen()), QString("Produit non ajouté"));
        if (size && input == "burst") {
            QTRY_COMPARE(shownNotice(counter->screen()), QString("Produits non ajoutés"));
            QStringList all;
            for (int i = 0; i < kBurst; ++i)
                all << QStringLiteral("Article %1 ").arg(i).trimmed();
            QTRY_VERIFY2(namesEach(noticeText(counter->screen()), all),
                         qPrintable(noticeText(counter->screen())));
        }
        // Nothing the prompt refused was kept for its answer.
        for (const ServerRow& line : counter->cart())
            QVERIFY2(line.value(u"qt").size() <= 4, qPrintable(line.value(u"qt")));

        // The seller's own answer still goes to the T-shirt's line.
        handKeys(size ? "M" : "2");
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        if (size)
            expected.prepend("T-shirt:1:M");
        else
            expected[0] = "T-shirt:3";
        QTRY_COMPARE(lines(counter->cart()), expected);

        // Opened again, the quantity prompt is empty: no number waits for a scanner's Enter.
        if (!size) {
            if (first)
                counter->pick(kShirt);
            else
                scanKeys(kShirt);
            QTRY_VERIFY(shownPrompt(prompt));
            QCOMPARE(shownPrompt(prompt)->field()->text(), QString());
        }
    }

    // A code scanned into a prompt: the prompt says plainly, in the counter's language,
    // whether its product went to the cart (a general shop's quantity prompt) or was not
    // added (a size prompt: the piece would need a size of its own), never the same words
    // for both.
    void promptSaysWhereTheScanWent_data()
    {
        QTest::addColumn<bool>("first");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<bool>("arabic");
        for (bool first : {true, false})
            for (const char* prompt : {"quantityPrompt", "sizePrompt"})
                for (bool arabic : {false, true})
                    QTest::addRow("%s %s %s", first ? "first" : "second", prompt,
                                  arabic ? "ar" : "fr")
                        << first << QString::fromLatin1(prompt) << arabic;
    }

    void promptSaysWhereTheScanWent()
    {
        QFETCH(bool, first);
        QFETCH(QString, prompt);
        QFETCH(bool, arabic);
        const bool size = prompt == "sizePrompt";
        if (size)
            clothingShop();
        if (arabic)
            PreferenceStore::instance().setText("langage", "Arabe");
        auto counter = open(first);
        QVERIFY(counter);
        if (size) {
            scanAtPace(kShirt, "return");
        } else if (first) {
            counter->pick(kShirt);
            counter->pick(kShirt);
        } else {
            scanAtPace(kShirt, "return");
            QTRY_COMPARE(lines(counter->cart()), QStringList{"T-shirt:1"});
            scanAtPace(kShirt, "return");
        }
        QTRY_VERIFY(shownPrompt(prompt));
        QPointer<CounterPrompt> dialog = shownPrompt(prompt);
        keys().pass(kSellerReadsMs);
        scanAtPace(kJean, "return");
        const QString added = arabic ? QStringLiteral("تمت إضافة المنتج إلى السلة")
                                     : QStringLiteral("le produit a été ajouté au panier");
        const QString notAdded = arabic ? QStringLiteral("لم تتم إضافة المنتج")
                                        : QStringLiteral("le produit n'a pas été ajouté");
        // Refused at once; where the code went is said once the cart has it or left it out.
        QTRY_VERIFY(dialog &&
                    (dialog->message().contains(added) || dialog->message().contains(notAdded)));
        const QString said = dialog->message();
        QVERIFY2(said.contains(u"Jean"), qPrintable(said));
        QVERIFY2(said.contains(size ? notAdded : added), qPrintable(said));
        QVERIFY2(!said.contains(size ? added : notAdded), qPrintable(said));
        QTRY_COMPARE(lines(counter->cart()).contains(QStringLiteral("Jean:1")), !size);
        QTest::qWait(100);
        QCOMPARE(lines(counter->cart()).contains(QStringLiteral("Jean:1")), !size);
    }

    // A product added to the catalogue through the server after the counter opened, scanned
    // into an open prompt: the cart takes it as a scan with no prompt open would (a size prompt
    // leaves it out: it would need a size of its own), and the prompt names its product.
    void promptKnowsAProductAddedSince_data()
    {
        QTest::addColumn<bool>("first");
        QTest::addColumn<QString>("prompt");
        for (bool first : {true, false})
            for (const char* prompt : {"quantityPrompt", "sizePrompt"})
                QTest::addRow("%s %s", first ? "first" : "second", prompt)
                    << first << QString::fromLatin1(prompt);
    }

    void promptKnowsAProductAddedSince()
    {
        QFETCH(bool, first);
        QFETCH(QString, prompt);
        const bool size = prompt == "sizePrompt";
        if (size)
            clothingShop();
        auto counter = open(first);
        QVERIFY(counter);
        askForTheShirt(*counter, size);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(shownPrompt(prompt));
        QPointer<CounterPrompt> dialog = shownPrompt(prompt);
        const QStringList before = lines(counter->cart());
        // Added on another till while the prompt is open.
        const QString added = QStringLiteral("5500613613000");
        m_peer.serveRead("vessale.php",
                         Fixture{200, jsonArray({lot(kShirt, "T-shirt", "1500", "50"),
                                                 lot(kJean, "Jean", "3000", "50"),
                                                 lot(added, "Chargeur", "900", "10")})});
        keys().pass(kSellerReadsMs);
        scanKeys(added);
        const QString said = size ? QStringLiteral("le produit n'a pas été ajouté")
                                  : QStringLiteral("le produit a été ajouté au panier");
        QTRY_VERIFY2(dialog && dialog->message().contains(said) &&
                         dialog->message().contains("Chargeur"),
                     qPrintable(dialog ? dialog->message() : QString()));
        QCOMPARE(dialog->field()->text(), QString());
        QTRY_COMPARE(lines(counter->cart()), size ? before : before + QStringList{"Chargeur:1"});
        if (size)
            QTRY_VERIFY(noticeText(counter->screen()).contains("Chargeur"));
    }

    // A prompt that a scan opened is empty and quiet when it shows: nothing of the scan, its
    // Enter (however the scanner ends its codes) included, is its answer or its refusal. It
    // waits for the seller, whose Enter alone is refused and whose answer goes to the line.
    void promptOpenedByAScanWaits_data()
    {
        QTest::addColumn<bool>("first");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("end");
        for (const char* end : {"return", "keypad", "crlf", "held"}) {
            QTest::addRow("second quantityPrompt %s", end) << false << "quantityPrompt" << end;
            QTest::addRow("second sizePrompt %s", end) << false << "sizePrompt" << end;
            QTest::addRow("first sizePrompt %s", end) << true << "sizePrompt" << end;
        }
    }

    void promptOpenedByAScanWaits()
    {
        QFETCH(bool, first);
        QFETCH(QString, prompt);
        QFETCH(QString, end);
        const bool size = prompt == "sizePrompt";
        if (size)
            clothingShop();
        auto counter = open(first);
        QVERIFY(counter);
        if (!size) {
            scanAtPace(kShirt, end);
            QTRY_COMPARE(lines(counter->cart()), QStringList{"T-shirt:1"});
        }
        const QStringList before = lines(counter->cart());
        scanAtPace(kShirt, end);
        QTRY_VERIFY(shownPrompt(prompt));
        QPointer<CounterPrompt> dialog = shownPrompt(prompt);
        QCoreApplication::processEvents();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->field()->text(), QString());
        QVERIFY2(dialog->message().isEmpty(), qPrintable(dialog->message()));
        QCOMPARE(lines(counter->cart()), before);

        // The seller, having read it, presses Enter alone: refused, and it stays.
        keys().pass(kSellerReadsMs);
        key(Qt::Key_Return);
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(!dialog->message().isEmpty());
        handKeys(size ? "M" : "2");
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        QTRY_COMPARE(lines(counter->cart()),
                     QStringList{size ? QString("T-shirt:1:M") : QString("T-shirt:3")});
    }

    // The second counter's burst of ten products scanned four times each into its quantity
    // prompt: the first of each reaches the cart, and the notice names every other one, which
    // would have needed a prompt of its own.
    void burstNamesEveryProductLeftOut()
    {
        auto counter = open(false);
        QVERIFY(counter);
        scanKeys(kShirt);
        QTRY_COMPARE(lines(counter->cart()), QStringList{"T-shirt:1"});
        scanKeys(kShirt);
        QTRY_VERIFY(shownPrompt("quantityPrompt"));
        QStringList expected{"T-shirt:1"}, left;
        for (int i = 0; i < kBurst; ++i) {
            scanKeys(articleCode(i % 10));
            if (i < 10)
                expected << QStringLiteral("Article %1:1").arg(i);
            else
                left << QStringLiteral("Article %1").arg(i % 10);
        }
        QTRY_COMPARE(lines(counter->cart()), expected);
        QTRY_COMPARE(shownNotice(counter->screen()), QString("Produits non ajoutés"));
        QTRY_VERIFY2(namesEach(noticeText(counter->screen()), left),
                     qPrintable(noticeText(counter->screen())));
        const QString said = noticeText(counter->screen());
        QCOMPARE(said.count(QStringLiteral("Article 3")), 3);
    }

    // The price prompt of a cart line (both counters) takes no scan as a price: the code
    // goes to the cart, the line keeps its price, and the seller's own price still applies.
    void priceTakesNoScan_data()
    {
        QTest::addColumn<bool>("first");
        QTest::newRow("first") << true;
        QTest::newRow("second") << false;
    }

    void priceTakesNoScan()
    {
        QFETCH(bool, first);
        auto counter = open(first);
        QVERIFY(counter);
        counter->pick(kShirt);
        QTRY_COMPARE(lines(counter->cart()), QStringList{"T-shirt:1"});
        if (first)
            counter->first->modifier(0);
        else
            counter->second->modifierprix(0);
        QTRY_VERIFY(shownPrompt("priceDialog"));
        QPointer<CounterPrompt> dialog = shownPrompt("priceDialog");
        dialog->field()->selectAll();
        scanKeys(kJean);
        QTRY_COMPARE(lines(counter->cart()), QStringList({"T-shirt:1", "Jean:1"}));
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY2(dialog->message().contains("Jean"), qPrintable(dialog->message()));
        QCOMPARE(counter->cart().at(0).value(u"prixt"), QStringLiteral("1500"));
        dialog->field()->selectAll();
        for (const char c : {'1', '4', '0', '0'}) // a hand's pace
            handKey(c, 2 * CounterPrompt::kScannerGapMs);
        key(Qt::Key_Return);
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        QTRY_COMPARE(counter->cart().at(0).value(u"prixt"), QStringLiteral("1400"));
    }

    // How fast the keys come tells a hand from a scanner: a hand on a numeric keypad types even
    // repeated digits 30 ms or more apart, and its number is the field's answer; a scanner types
    // a code of 8 digits or more at 1 to 15 ms a key, and it is refused. A barcode of the
    // catalogue is refused whatever its length and pace. In a prompt and in the credit dialog.
    void paceTellsAHandFromAScanner_data()
    {
        QTest::addColumn<QString>("where"); // "prompt", "credit"
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<int>("lateMs");   // the second key this late (a busy machine), or 0
        QTest::addColumn<bool>("bunched"); // a busy machine hands the keys over in one go
        for (const char* where : {"prompt", "credit"}) {
            QTest::addRow("%s: hand at 40 ms, 8 digits handed over in one bunch", where)
                << where << "12500000" << 40 << true << 0 << true;
            QTest::addRow("%s: scanner at 15 ms, handed over in one bunch", where)
                << where << "91950001" << 15 << false << 0 << true;
            QTest::addRow("%s: hand at 30 ms", where)
                << where << "1500" << 30 << true << 0 << false;
            QTest::addRow("%s: hand at 40 ms", where)
                << where << "200000" << 40 << true << 0 << false;
            QTest::addRow("%s: hand at 60 ms", where)
                << where << "1250000" << 60 << true << 0 << false;
            QTest::addRow("%s: scanner at 5 ms, 13 digits", where)
                << where << kUnknown << 5 << false << 0 << false;
            QTest::addRow("%s: scanner at 15 ms, 8 digits", where)
                << where << "91950001" << 15 << false << 0 << false;
            QTest::addRow("%s: catalogue code at 5 ms", where)
                << where << kShort << 5 << false << 0 << false;
            QTest::addRow("%s: catalogue code at 60 ms", where)
                << where << kShort << 60 << false << 0 << false;
            QTest::addRow("%s: catalogue code at 5 ms, one key late", where)
                << where << kJean << 5 << false << 60 << false;
            QTest::addRow("%s: catalogue code at 5 ms, stalled after its first key", where)
                << where << kJean << 5 << false << 400 << false;
        }
    }

    void paceTellsAHandFromAScanner()
    {
        QFETCH(QString, where);
        QFETCH(QString, typed);
        QFETCH(int, gapMs);
        QFETCH(bool, taken);
        QFETCH(int, lateMs);
        QFETCH(bool, bunched);
        QStringList handedOver;
        std::unique_ptr<Counter> counter;
        QPointer<CreditDialog> credit;
        std::unique_ptr<CounterPrompt> prompt;
        QLineEdit* field = nullptr;
        if (where == "prompt") {
            prompt = std::make_unique<CounterPrompt>(
                nullptr, QStringLiteral("quantityPrompt"), QStringLiteral("quantité"),
                QList<CounterPrompt::Field>{{"quantité", {}}}, QStringLiteral("oki"));
            prompt->setAttribute(Qt::WA_DeleteOnClose, false);
            prompt->guardScans(0, Language::french(),
                               {[](const QString& text) -> std::optional<QString> {
                                    if (text == kShort)
                                        return QStringLiteral("Gomme");
                                    if (text == kJean)
                                        return QStringLiteral("Jean");
                                    return std::nullopt;
                                },
                                [&handedOver](const QString& code, CounterPrompt::Told told) {
                                    handedOver << code;
                                    told(true, {});
                                },
                                QStringLiteral("une quantité")});
            prompt->show();
            prompt->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(prompt.get()));
            field = prompt->field();
        } else {
            counter = open(true);
            QVERIFY(counter);
            counter->pick(kShirt);
            QTRY_COMPARE(lines(counter->cart()), QStringList{"T-shirt:1"});
            credit = counter->creditFirstLine();
            QVERIFY(credit);
            QVERIFY(QTest::qWaitForWindowActive(credit));
            field = credit->paymentField();
            field->clear();
        }
        int submitted = 0;
        if (prompt)
            connect(prompt.get(), &CounterPrompt::submitted, this, [&submitted] { ++submitted; });
        // A late key within a scan after a digit the hand typed: the scan is read whole all
        // the same, and the hand's digit kept.
        const QString before = lateMs ? QStringLiteral("5") : QString();
        field->setText(before);
        QTest::mouseClick(field, Qt::LeftButton);
        field->end(false);
        // Each key stamped `gapMs` after the one before.
        keys().setStalled(bunched);
        for (qsizetype i = 0; i < typed.size(); ++i) {
            const QChar c = typed.at(i);
            handKey(c.toLatin1(), i == 1 && lateMs ? lateMs : gapMs);
        }
        keys().click(Qt::Key_Return, {}, gapMs);
        keys().setStalled(false);
        QCoreApplication::processEvents();
        const QString said = prompt ? prompt->message() : credit->messages();
        if (taken) {
            QCOMPARE(field->text(), typed);
            QVERIFY2(said.isEmpty(), qPrintable(said));
            if (prompt)
                QCOMPARE(submitted, 1);
        } else {
            // Nothing of the code stays, and what the hand typed before it does.
            QCOMPARE(field->text(), before);
            const QString named = typed == kShort  ? QStringLiteral("Gomme")
                                  : typed == kJean ? QStringLiteral("Jean")
                                                   : typed;
            QVERIFY2(said.contains(named), qPrintable(said));
            if (prompt) {
                QCOMPARE(submitted, 0);
                QCOMPARE(handedOver, QStringList{typed});
            }
        }
    }

    // F4's phone and "Vente Cleint"'s search (both counters) take no scan: each code is refused
    // under the field, which keeps what the hand typed before it, and reaches the cart; a
    // burst joins nothing to the field.
    void clientPromptsTakeNoScan_data()
    {
        QTest::addColumn<bool>("first");
        QTest::addColumn<QString>("prompt");
        for (bool first : {true, false}) {
            for (const char* prompt : {"phone", "client"})
                QTest::addRow("%s %s", first ? "first" : "second", prompt) << first << prompt;
        }
    }

    void clientPromptsTakeNoScan()
    {
        QFETCH(bool, first);
        QFETCH(QString, prompt);
        auto counter = open(first);
        QVERIFY(counter);
        if (prompt == "phone") {
            if (first)
                counter->first->command(CounterCommand::ClientSale);
            else
                counter->second->command(CounterCommand::ClientSale);
        } else {
            QObject* button = counter->screen()->findChild<QObject*>("venteClient");
            QVERIFY(button);
            QMetaObject::invokeMethod(button, "click");
        }
        QPointer<QLineEdit> field;
        QTRY_VERIFY((field = counter->screen()->findChild<QLineEdit*>(
                         prompt == "phone" ? QStringLiteral("clientPhone")
                                           : QStringLiteral("clientSearch"))) &&
                    field->isVisible() && QApplication::focusWidget() == field);
        for (const char c : {'0', '5', '5'})
            handKey(c);
        scanKeys(kJean);
        QTRY_COMPARE(lines(counter->cart()), QStringList{"Jean:1"});
        QVERIFY(field && field->isVisible());
        QCOMPARE(field->text(), QString("055"));
        const auto said = [&field] {
            const auto* message = field->window()->findChild<QLabel*>("scanRefused");
            return message && message->isVisible() ? message->text() : QString();
        };
        QVERIFY2(said().contains("Jean"), qPrintable(said()));
        QStringList expected{"Jean:1"};
        for (int i = 0; i < 5; ++i) {
            scanKeys(articleCode(i));
            expected << QStringLiteral("Article %1:1").arg(i);
        }
        QTRY_COMPARE(lines(counter->cart()), expected);
        QVERIFY(field && field->isVisible());
        QCOMPARE(field->text(), QString("055"));
        QVERIFY2(said().contains("Article 4"), qPrintable(said()));
    }

    // The manual entry (both counters) takes no scan as a price: the code is refused, the
    // price keeps what the hand typed, nothing is recorded, and the product reaches the cart.
    // Opened again, its prices are empty.
    void manualEntryTakesNoScan_data()
    {
        QTest::addColumn<bool>("first");
        QTest::newRow("first") << true;
        QTest::newRow("second") << false;
    }

    void manualEntryTakesNoScan()
    {
        QFETCH(bool, first);
        auto counter = open(first);
        QVERIFY(counter);
        const auto openEntry = [&counter]() -> ManualEntry* {
            QObject* button = counter->screen()->findChild<QObject*>("manuel");
            if (!button)
                return nullptr;
            QMetaObject::invokeMethod(button, "click");
            ManualEntry* entry = nullptr;
            (void)QTest::qWaitFor([&] {
                for (ManualEntry* e : counter->screen()->findChildren<ManualEntry*>())
                    if (e->isVisible())
                        entry = e;
                return entry != nullptr;
            });
            return entry;
        };
        QPointer<ManualEntry> entry = openEntry();
        QVERIFY(entry);
        QTRY_COMPARE(QApplication::activeWindow(), entry.data());
        const int posted = int(m_peer.requestsTo("/torvane/advente.php").size());
        // A code scanned before any field is clicked: refused, named, and in the cart.
        scanKeys(kShirt);
        QTRY_COMPARE(lines(counter->cart()), QStringList{"T-shirt:1"});
        QVERIFY2(entry->message().contains("T-shirt"), qPrintable(entry->message()));
        QCOMPARE(entry->costField()->text(), QString());
        QTest::mouseClick(entry->priceField(), Qt::LeftButton);
        for (const char c : {'1', '2'})
            handKey(c);
        scanKeys(kJean);
        QTRY_COMPARE(lines(counter->cart()), (QStringList{"T-shirt:1", "Jean:1"}));
        QVERIFY(entry && entry->isVisible());
        QCOMPARE(entry->priceField()->text(), QString("12"));
        QVERIFY2(entry->message().contains("Jean"), qPrintable(entry->message()));
        QCOMPARE(int(m_peer.requestsTo("/torvane/advente.php").size()), posted);
        // Closed with prices typed, it opens again empty.
        QTest::mouseClick(entry->costField(), Qt::LeftButton);
        handKey('5');
        entry->close();
        QTRY_VERIFY(!entry);
        entry = openEntry();
        QVERIFY(entry);
        QCOMPARE(entry->priceField()->text(), QString());
        QCOMPARE(entry->costField()->text(), QString());
    }

    // A code the catalogue does not know, typed at scanner speed, is no quantity either: the
    // prompt refuses it and the counter treats it as the scan it is.
    void unknownCodeIsNoQuantity_data()
    {
        QTest::addColumn<bool>("first");
        QTest::newRow("first") << true;
        QTest::newRow("second") << false;
    }

    void unknownCodeIsNoQuantity()
    {
        QFETCH(bool, first);
        const QString unknown = QStringLiteral("9195000000111");
        auto counter = open(first);
        QVERIFY(counter);
        counter->pick(kShirt);
        counter->pick(kShirt);
        QTRY_VERIFY(shownPrompt("quantityPrompt"));
        QPointer<CounterPrompt> dialog = shownPrompt("quantityPrompt");
        scanKeys(unknown);
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->field()->text(), QString());
        QVERIFY2(dialog->message().contains(unknown), qPrintable(dialog->message()));
        if (first)
            QTRY_COMPARE(shownNotice(counter->screen()), QString("ce produit n'existe pas "));
        QCOMPARE(lines(counter->cart()), QStringList{"T-shirt:1"});
    }

    // A code scanned after digits typed by hand is the scanner's all the same: it goes to the
    // cart, and the prompt keeps the hand's digits, nothing of the code.
    void codeAfterAHandsDigit_data()
    {
        QTest::addColumn<bool>("first");
        QTest::newRow("first") << true;
        QTest::newRow("second") << false;
    }

    void codeAfterAHandsDigit()
    {
        QFETCH(bool, first);
        auto counter = open(first);
        QVERIFY(counter);
        counter->pick(kShirt);
        counter->pick(kShirt);
        QTRY_VERIFY(shownPrompt("quantityPrompt"));
        QPointer<CounterPrompt> dialog = shownPrompt("quantityPrompt");
        handKey('1');
        handKey('2');
        // The hand pauses; the scanner types the code.
        keys().scan(kJean, TimedKeys::End::Return, TimedKeys::kHandKeyMs);
        QTRY_COMPARE(lines(counter->cart()), QStringList({"T-shirt:1", "Jean:1"}));
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->field()->text(), QString("12"));
        QVERIFY2(dialog->message().contains("Jean"), qPrintable(dialog->message()));
    }

    // The second counter's quantity dialog of a line (a tap on it) refuses a scan as well.
    void lineQuantityRefusesAScan()
    {
        auto counter = open(false);
        QVERIFY(counter);
        scanKeys(kShirt);
        QTRY_COMPARE(lines(counter->cart()), QStringList{"T-shirt:1"});
        counter->second->modifierqt(0);
        QTRY_VERIFY(shownPrompt("lineQuantity"));
        QPointer<CounterPrompt> dialog = shownPrompt("lineQuantity");
        QCOMPARE(dialog->field(1)->text(), QString());
        scanKeys(kJean);
        QTRY_COMPARE(lines(counter->cart()), QStringList({"T-shirt:1", "Jean:1"}));
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->field(1)->text(), QString());
        QVERIFY2(dialog->message(1).contains("Jean"), qPrintable(dialog->message(1)));
        handKeys("3");
        QTRY_COMPARE(lines(counter->cart()), QStringList({"T-shirt:3", "Jean:1"}));
    }

    // A line holds no more pieces than the product's stock, or 9,999 when the catalogue does
    // not know it: past that the prompt says so and the line keeps its quantity.
    void quantityHasABound_data()
    {
        QTest::addColumn<bool>("first");
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("qt"); // empty: refused
        for (bool first : {true, false}) {
            const char* name = first ? "first" : "second";
            QTest::addRow("%s: the stock", name) << first << "50"
                                                 << "49"
                                                 << "50";
            QTest::addRow("%s: past the stock", name) << first << "50"
                                                      << "50"
                                                      << "";
            QTest::addRow("%s: 9999 without a stock", name) << first << "0"
                                                            << "9998"
                                                            << "9999";
            QTest::addRow("%s: past 9999", name) << first << "0"
                                                 << "9999"
                                                 << "";
            QTest::addRow("%s: below 0", name) << first << "50"
                                               << "-2"
                                               << "";
            QTest::addRow("%s: a barcode typed by hand", name) << first << "0"
                                                               << "6130000000111"
                                                               << "";
        }
    }

    void quantityHasABound()
    {
        QFETCH(bool, first);
        QFETCH(QString, stock);
        QFETCH(QString, typed);
        QFETCH(QString, qt);
        m_peer.serveRead("vessale.php",
                         Fixture{200, jsonArray({lot(kShirt, "T-shirt", "1500", stock)})});
        auto counter = open(first);
        QVERIFY(counter);
        counter->pick(kShirt);
        counter->pick(kShirt);
        QTRY_VERIFY(shownPrompt("quantityPrompt"));
        QPointer<CounterPrompt> dialog = shownPrompt("quantityPrompt");
        // Typed by hand, key by key.
        for (QChar c : typed) {
            handKey(c.toLatin1());
        }
        key(Qt::Key_Return);
        QTRY_COMPARE(lines(counter->cart()),
                     QStringList{"T-shirt:" + (qt.isEmpty() ? QString("1") : qt)});
        if (qt.isEmpty()) {
            QVERIFY(dialog && dialog->isVisible());
            QVERIFY(!dialog->message().isEmpty());
        }
    }

    // A question asked over a counter (a message with its buttons) takes no scan: no key of a
    // burst answers it, whatever the machine's pace and however the scanner ends its codes,
    // and it names every product scanned, a product added since the counter opened too. A
    // hand's Enter alone still answers it.
    void questionTakesNoScan_data()
    {
        QTest::addColumn<bool>("first");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("stalled");
        for (bool first : {true, false})
            for (const char* end : {"return", "crlf", "held"})
                for (bool stalled : {false, true})
                    QTest::addRow("%s %s%s", first ? "first" : "second", end,
                                  stalled ? ", busy" : "")
                        << first << QString::fromLatin1(end) << stalled;
    }

    void questionTakesNoScan()
    {
        QFETCH(bool, first);
        QFETCH(QString, end);
        QFETCH(bool, stalled);
        auto counter = open(first);
        QVERIFY(counter);
        scanKeys(kShirt);
        QTRY_COMPARE(lines(counter->cart()), QStringList{"T-shirt:1"});
        const QString added = QStringLiteral("5500613613000");
        QList<QJsonObject> rows{lot(kShirt, "T-shirt", "1500", "50"),
                                lot(added, "Chargeur", "900", "10")};
        for (int i = 0; i < kBurst; ++i)
            rows << lot(articleCode(i), QStringLiteral("Article %1").arg(i), "100");
        m_peer.serveRead("vessale.php", Fixture{200, jsonArray(rows)});
        QList<int> answers;
        QuestionSeam::ask(counter->screen(),
                          {QStringLiteral("Ticket non imprimé"),
                           QStringLiteral("Rien n'a été imprimé."),
                           {QStringLiteral("imprimer"), QStringLiteral("oki")}},
                          [&answers](int button) { answers << button; });
        QDialog* question = nullptr;
        QTRY_VERIFY((question = qobject_cast<QDialog*>(QApplication::activeModalWidget())) &&
                    question->isVisible() && QApplication::activeWindow() == question);
        QPointer<QDialog> shown = question;
        keys().pass(kSellerReadsMs);
        QStringList named;
        keys().setStalled(stalled);
        for (int i = 0; i < kBurst; ++i) {
            const QString code = i == kBurst / 2 ? added : articleCode(i);
            named << (i == kBurst / 2 ? QStringLiteral("Chargeur")
                                      : QStringLiteral("Article %1").arg(i));
            scanAtPace(code, end);
        }
        keys().setStalled(false);
        const auto said = [&] {
            const auto* label = shown ? shown->findChild<QLabel*>("questionScans") : nullptr;
            return label && label->isVisible() ? label->text() : QString();
        };
        QVERIFY2(answers.isEmpty(), "a code answered the question");
        QTRY_VERIFY2(namesEach(said(), named), qPrintable(said()));
        QVERIFY(shown && shown->isVisible());
        QCOMPARE(lines(counter->cart()), QStringList{"T-shirt:1"});
        // The seller, having read it, answers with Enter alone.
        keys().pass(kSellerReadsMs);
        key(Qt::Key_Return);
        QTRY_COMPARE(answers.size(), qsizetype(1));
        QVERIFY(answers.first() >= 0);
        QTRY_VERIFY(!shown);
    }

    // The second counter records on a tap of Left Ctrl after any prompt closes, however it
    // closed and whatever was scanned into it while it was open.
    void secondRecordsAfterAPromptCloses_data()
    {
        QTest::addColumn<QString>("scanned"); // what the prompt refused: "" for nothing
        QTest::addColumn<QString>("closed");  // "escape", "answer", "close"
        // A busy machine hands the scan that opens the prompt over in one bunch: the keys
        // after the one that opened it reach the counter's window, which the prompt blocks.
        QTest::addColumn<bool>("bunched");
        for (bool bunched : {false, true}) {
            const char* pace = bunched ? ", busy" : "";
            for (const char* closed : {"escape", "answer", "close"}) {
                QTest::addRow("nothing scanned, %s%s", closed, pace) << "" << closed << bunched;
                QTest::addRow("a product of the cart scanned, %s%s", closed, pace)
                    << kJean << closed << bunched;
                QTest::addRow("an unknown code scanned, %s%s", closed, pace)
                    << kUnknown << closed << bunched;
            }
        }
    }

    void secondRecordsAfterAPromptCloses()
    {
        QFETCH(QString, scanned);
        QFETCH(QString, closed);
        QFETCH(bool, bunched);
        m_peer.serveWrite("advente.php", Fixture{200, "ok"});
        auto counter = open(false);
        QVERIFY(counter);
        for (const QString& code : {kShirt, kJean}) {
            scanKeys(code);
            QTRY_VERIFY(lines(counter->cart())
                            .contains(QStringLiteral("%1:1").arg(
                                code == kShirt ? QString("T-shirt") : QString("Jean"))));
        }
        keys().setStalled(bunched);
        scanKeys(kShirt);
        keys().setStalled(false);
        QTRY_VERIFY(shownPrompt("quantityPrompt"));
        QPointer<CounterPrompt> dialog = shownPrompt("quantityPrompt");
        keys().pass(kSellerReadsMs);
        if (!scanned.isEmpty()) {
            scanKeys(scanned);
            QTRY_VERIFY(dialog && !dialog->message().isEmpty());
        }
        if (closed == "escape")
            key(Qt::Key_Escape);
        else if (closed == "answer")
            handKeys("2");
        else
            dialog->close();
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        const QStringList cart = lines(counter->cart());
        QCOMPARE(cart.first(), closed == "answer" ? QString("T-shirt:3") : QString("T-shirt:1"));
        QSignalSpy finished(counter->second, &enter3::recordingFinished);
        const qsizetype posted = m_peer.requestsTo("/torvane/advente.php").size();
        keys().tapControl(true, kSellerReadsMs);
        QVERIFY(finished.wait(3000));
        QCOMPARE(int(m_peer.requestsTo("/torvane/advente.php").size() - posted), int(cart.size()));
        QCOMPARE(lines(counter->cart()), cart); // Left Ctrl leaves the cart as it is
    }

    // A product added to the catalogue after the counter opened: its code scanned into any
    // field of the credit dialog is named by its product and stays out of the field.
    void creditDialogKnowsAProductAddedSince_data()
    {
        QTest::addColumn<bool>("first");
        QTest::addColumn<QString>("field");
        for (bool first : {true, false})
            for (const char* field : {"product", "name", "total"})
                QTest::addRow("%s %s", first ? "first" : "second", field) << first << field;
    }

    void creditDialogKnowsAProductAddedSince()
    {
        QFETCH(bool, first);
        QFETCH(QString, field);
        auto counter = open(first);
        QVERIFY(counter);
        counter->pick(kShirt);
        QTRY_COMPARE(lines(counter->cart()), QStringList{"T-shirt:1"});
        const QString added = QStringLiteral("5500613613000");
        m_peer.serveRead("vessale.php",
                         Fixture{200, jsonArray({lot(kShirt, "T-shirt", "1500", "50"),
                                                 lot(kJean, "Jean", "3000", "50"),
                                                 lot(added, "Chargeur", "900", "10")})});
        QPointer<CreditDialog> dialog = counter->creditFirstLine();
        QVERIFY(dialog);
        QTRY_COMPARE(QApplication::activeWindow(), dialog.data());
        QTRY_VERIFY(LocalServer::readsUnderWay() == 0);
        QLineEdit* into = field == "product" ? dialog->productField()
                          : field == "name"  ? dialog->nameField()
                                             : dialog->totalField();
        const QString before = into->text();
        QTest::mouseClick(into, Qt::LeftButton);
        into->end(false);
        for (int i = 0; i < kBurst; ++i)
            scanKeys(added);
        QCOMPARE(into->text(), before);
        QVERIFY2(dialog->messages().contains("Chargeur") &&
                     dialog->messages().contains(QStringLiteral("(%1)").arg(kBurst)),
                 qPrintable(dialog->messages()));
    }

    // A scan into any field of the credit dialog (both counters) is lost to none: the cart
    // waits behind the dialog, so the code cannot join it; the field drops it, the dialog names
    // every product left out, and the credit row carries what the seller meant.
    void creditDialogTakesNoScan_data()
    {
        QTest::addColumn<bool>("first");
        QTest::addColumn<QString>("field"); // "none": a blank area of the dialog was clicked
        QTest::addColumn<int>("codes");
        for (bool first : {true, false}) {
            for (const char* field : {"total", "payment", "product", "search", "name", "none"}) {
                for (int codes : {1, kBurst}) {
                    QTest::addRow("%s %s %d", first ? "first" : "second", field, codes)
                        << first << QString::fromLatin1(field) << codes;
                }
            }
        }
    }

    void creditDialogTakesNoScan()
    {
        QFETCH(bool, first);
        QFETCH(QString, field);
        QFETCH(int, codes);
        auto counter = open(first);
        QVERIFY(counter);
        counter->pick(kShirt);
        QTRY_COMPARE(lines(counter->cart()), QStringList{"T-shirt:1"});
        QPointer<CreditDialog> dialog = counter->creditFirstLine();
        QVERIFY(dialog);
        QTRY_COMPARE(QApplication::activeWindow(), dialog.data());
        QCOMPARE(dialog->totalField()->text(), QString("1500"));
        const QHash<QString, QLineEdit*> fields{
            {"total", dialog->totalField()},
            {"payment", dialog->paymentField()},
            {"product", dialog->productField()},
            {"search", static_cast<QLineEdit*>(dialog->clientSearch())},
            {"name", dialog->nameField()}};
        QLineEdit* amount = fields.value(field);
        const QString before = amount ? amount->text() : QString();
        if (amount) {
            // The seller clicks into the amount; the scanner types there.
            QTest::mouseClick(amount, Qt::LeftButton);
            amount->end(false);
        } else {
            // A click beside the fields: no field keeps the keyboard, the dialog gets the keys.
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(2, 2));
            if (QWidget* focused = QApplication::focusWidget())
                focused->clearFocus();
            QCOMPARE(QApplication::activeWindow(), dialog.data());
            QVERIFY(!qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        }
        QStringList named;
        for (int i = 0; i < codes; ++i) {
            const QString code = codes == 1 ? kJean : articleCode(i);
            scanKeys(code);
            named << (codes == 1 ? QStringLiteral("Jean") : QStringLiteral("Article %1").arg(i));
        }
        if (amount)
            QCOMPARE(amount->text(), before);
        QVERIFY(dialog && dialog->isVisible());
        for (const QString& product : named)
            QVERIFY2(dialog->messages().contains(product), qPrintable(dialog->messages()));
        if (codes > 1)
            QVERIFY2(dialog->messages().contains(QStringLiteral("(%1)").arg(codes)),
                     qPrintable(dialog->messages()));
        // No recording is under way: the dialog does not say there is one.
        QVERIFY2(!dialog->messages().contains(QStringLiteral("en cours d'enregistrement")),
                 qPrintable(dialog->messages()));
        QCOMPARE(lines(counter->cart()), QStringList{"T-shirt:1"});

        // The seller's own answer: the row carries the line's total.
        QList<std::pair<credit::Values, QString>> confirmed;
        connect(dialog.data(), &CreditDialog::confirmed, this,
                [&confirmed](const QString&, const credit::Values& values, const QString& payment,
                             qint64) {
                    confirmed.append({values, payment});
                });
        dialog->nameField()->setText(QStringLiteral("Karim"));
        QCOMPARE(dialog->productField()->text(), kShirt);
        if (dialog->paymentField()->text().isEmpty())
            dialog->paymentField()->setText(QStringLiteral("0"));
        QTest::mouseClick(dialog->creditButton(), Qt::LeftButton);
        QTRY_COMPARE(confirmed.size(), 1);
        QCOMPARE(confirmed.at(0).first.prixt, QString("1500"));
        QCOMPARE(confirmed.at(0).second, QString("0"));
    }

    // A burst scanned into the credit dialog: its fields keep their height, the message naming
    // every product scrolls inside a bounded box, and the buttons stay on the screen. A burst
    // of the line's own barcode into the identifier leaves that barcode alone in it.
    void creditDialogKeepsItsShape_data()
    {
        QTest::addColumn<bool>("first");
        QTest::newRow("first") << true;
        QTest::newRow("second") << false;
    }

    void creditDialogKeepsItsShape()
    {
        QFETCH(bool, first);
        auto counter = open(first);
        QVERIFY(counter);
        counter->pick(kShirt);
        QTRY_COMPARE(lines(counter->cart()), QStringList{"T-shirt:1"});
        QPointer<CreditDialog> dialog = counter->creditFirstLine();
        QVERIFY(dialog);
        QTRY_COMPARE(QApplication::activeWindow(), dialog.data());
        const QList<QLineEdit*> fields{dialog->productField(), dialog->nameField(),
                                       dialog->totalField(), dialog->paymentField()};
        QList<int> heights;
        for (const QLineEdit* field : fields)
            heights << field->height();

        // The line's own barcode, scanned again and again into the identifier.
        QTest::mouseClick(dialog->productField(), Qt::LeftButton);
        dialog->productField()->end(false);
        for (int i = 0; i < 5; ++i)
            scanKeys(kShirt);
        QCOMPARE(dialog->productField()->text(), kShirt);

        // A long burst: 320 codes the catalogue does not know, each named by its code.
        QTest::mouseClick(dialog->paymentField(), Qt::LeftButton);
        QStringList named;
        for (int i = 0; i < 8 * kBurst; ++i) {
            named << QStringLiteral("91950000%1").arg(i, 5, 10, QLatin1Char('0'));
            scanKeys(named.last());
        }
        QVERIFY(namesEach(dialog->messages(), named));
        QApplication::processEvents();
        for (qsizetype i = 0; i < fields.size(); ++i)
            QVERIFY2(fields.at(i)->height() >=
                         qMax(heights.at(i), fields.at(i)->sizeHint().height()),
                     qPrintable(QStringLiteral("%1: %2 px, was %3")
                                    .arg(fields.at(i)->objectName())
                                    .arg(fields.at(i)->height())
                                    .arg(heights.at(i))));
        const QRect screen = dialog->screen()->availableGeometry();
        for (const QPushButton* button : {dialog->creditButton(), dialog->cancelButton()}) {
            const QRect at(button->mapToGlobal(QPoint(0, 0)), button->size());
            QVERIFY2(button->isVisible() && screen.contains(at) &&
                         button->height() >= button->sizeHint().height() &&
                         dialog->rect().contains(
                             QRect(button->mapTo(dialog, QPoint(0, 0)), button->size())),
                     qPrintable(button->objectName()));
        }
        // The message scrolls in its box: every name is there to be read.
        const auto* message = dialog->findChild<QLabel*>("amountMessage");
        QVERIFY(message->height() >= message->heightForWidth(message->width()));
        auto* box = dialog->findChild<QScrollArea*>("amountMessageBox");
        QVERIFY(box);
        QVERIFY2(box->height() <= dialog->height() / 3, qPrintable(QString::number(box->height())));
        QVERIFY(box->verticalScrollBar()->maximum() > 0);
    }

    // Clothing: the size prompt a scan opens names its product, and the last-piece notice of
    // that product stays said when the next scan, left out, is named.
    void sizePromptNamesItsProductAndKeepsTheLastPiece_data()
    {
        QTest::addColumn<bool>("first");
        QTest::newRow("first") << true;
        QTest::newRow("second") << false;
    }

    void sizePromptNamesItsProductAndKeepsTheLastPiece()
    {
        QFETCH(bool, first);
        clothingShop();
        auto counter = open(first);
        QVERIFY(counter);
        scanKeys(kCap);
        QTRY_VERIFY(shownPrompt("sizePrompt"));
        QPointer<CounterPrompt> dialog = shownPrompt("sizePrompt");
        const auto names = [&dialog](const QString& product) {
            for (const QLabel* label : dialog->findChildren<QLabel*>())
                if (label->isVisible() && label->text().contains(product))
                    return true;
            return false;
        };
        QVERIFY(names("Casquette"));
        QTRY_COMPARE(shownNotice(counter->screen()), QString("Remarque!!"));
        scanKeys(kJean);
        QTRY_COMPARE(shownNotice(counter->screen()), QString("Produit non ajouté"));
        const QString said = noticeText(counter->screen());
        QVERIFY2(said.contains("Il reste que une seul peice") && said.contains("Jean"),
                 qPrintable(said));
        // The prompt still names its product, and the size goes to it.
        QVERIFY(names("Casquette"));
        handKeys("M");
        QTRY_COMPARE(lines(counter->cart()), QStringList{"Casquette:1:M"});
    }

    // Clothing: the size dialog of a cart line names the line's product and takes no scan as
    // its size: the code is refused, the line keeps its size, the scanned piece is said not
    // added, and the seller's own size still goes to the line.
    void lineSizeTakesNoScan_data()
    {
        QTest::addColumn<bool>("first");
        QTest::newRow("first") << true;
        QTest::newRow("second") << false;
    }

    void lineSizeTakesNoScan()
    {
        QFETCH(bool, first);
        clothingShop();
        auto counter = open(first);
        QVERIFY(counter);
        scanAtPace(kJean, "return");
        QTRY_VERIFY(shownPrompt("sizePrompt"));
        keys().pass(kSellerReadsMs);
        handKeys("40");
        QTRY_COMPARE(lines(counter->cart()), QStringList{"Jean:1:40"});
        QTRY_VERIFY(!shownPrompt("sizePrompt"));
        if (first)
            counter->first->modifierTaille(0);
        else
            counter->second->modifiertaille(0);
        QTRY_VERIFY(shownPrompt("sizeDialog"));
        QPointer<CounterPrompt> dialog = shownPrompt("sizeDialog");
        bool named = false;
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            named = named || (label->isVisible() && label->text().contains("Jean") &&
                              label->text().contains("40"));
        keys().pass(kSellerReadsMs);
        scanAtPace(kShirt, "return");
        QTRY_VERIFY(dialog && dialog->message().contains("ajouté"));
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->field()->text(), QString());
        QVERIFY2(dialog->message().contains("T-shirt") &&
                     dialog->message().contains("le produit n'a pas été ajouté"),
                 qPrintable(dialog->message()));
        QTest::qWait(100);
        QCOMPARE(lines(counter->cart()), QStringList{"Jean:1:40"});
        QVERIFY(named);
        handKeys("42");
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        QTRY_COMPARE(lines(counter->cart()), QStringList{"Jean:1:42"});
    }

    // The last-piece warning is a notice that takes no key: the code scanned right after
    // the last piece reaches the cart.
    void lastPieceTakesNoKey_data()
    {
        QTest::addColumn<bool>("first");
        QTest::newRow("first") << true;
        QTest::newRow("second") << false;
    }

    void lastPieceTakesNoKey()
    {
        QFETCH(bool, first);
        auto counter = open(first);
        QVERIFY(counter);
        scanKeys(kCap);
        scanKeys(kJean);
        QTRY_COMPARE(lines(counter->cart()), QStringList({"Casquette:1", "Jean:1"}));
        QTRY_COMPARE(shownNotice(counter->screen()), QString("Remarque!!"));
        QVERIFY(!qobject_cast<QDialog*>(QApplication::activeWindow()) ||
                QApplication::activeWindow() == counter->dialog);
    }

    // A code the catalogue does not know is told by a notice that takes no key, in either
    // language: the code scanned right after it reaches the cart.
    void unknownCodeTakesNoKey_data()
    {
        QTest::addColumn<QString>("langage");
        QTest::addColumn<QString>("title");
        QTest::newRow("French") << "Francer"
                                << "ce produit n'existe pas ";
        QTest::newRow("Arabic") << "Arabe"
                                << "هذا المنتوج غير موجود";
    }

    void unknownCodeTakesNoKey()
    {
        QFETCH(QString, langage);
        QFETCH(QString, title);
        PreferenceStore::instance().setText("langage", langage);
        auto counter = open(true);
        QVERIFY(counter);
        QSignalSpy done(counter->first, &enter::scanFinished);
        scanKeys(kUnknown);
        QTRY_COMPARE(done.size(), 1);
        QVERIFY(!QApplication::activeModalWidget());
        // Read in the notice, not in the field: the next scan must not run on from it.
        QCOMPARE(counter->first->scanField()->text(), QString());
        QVERIFY2(noticeText(counter->screen()).contains(kUnknown),
                 qPrintable(noticeText(counter->screen())));
        scanKeys(kJean);
        QTRY_COMPARE(lines(counter->cart()), QStringList{"Jean:1"});
        QCOMPARE(shownNotice(counter->screen()), title);
        QVERIFY(QuestionSeam::asked().isEmpty());
        QCOMPARE(counter->first->scanField()->text(), QString());
        QVERIFY(!QApplication::activeModalWidget());
    }

    // The first counter: after a code that names no product, the seller clicks in the scan
    // field and scans again: the product reaches the cart, and the notice still names the
    // unknown code.
    void unknownCodeLeavesTheFirstScanField()
    {
        auto counter = open(true);
        QVERIFY(counter);
        scanAtPace(kUnknown, "return");
        QTRY_COMPARE(shownNotice(counter->screen()), QString("ce produit n'existe pas "));
        QVERIFY2(noticeText(counter->screen()).contains(kUnknown),
                 qPrintable(noticeText(counter->screen())));
        QLineEdit* field = counter->first->scanField();
        QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
        scanAtPace(kJean, "return");
        QTRY_COMPARE(lines(counter->cart()), QStringList{"Jean:1"});
        QCOMPARE(field->text(), QString());
    }

    // The second counter closed by its back arrow and opened again with F6: the keys are the
    // scan field's again, and the next scan reaches its cart.
    void reopenedSecondCounterTakesTheScan()
    {
        auto counter = open(true);
        QVERIFY(counter);
        counter->nav.registerScreen(QStringLiteral("enter3"),
                                    [](const QVariantMap&) { return new enter3; });
        enter3* second = nullptr;
        const auto openSecond = [&] {
            QTest::keyClick(counter->first->scanField(), Qt::Key_F6);
            QTRY_VERIFY((second = counter->first->window()->findChild<enter3*>()) ||
                        (second = QApplication::activeWindow()
                                      ? QApplication::activeWindow()->findChild<enter3*>()
                                      : nullptr));
            QTRY_VERIFY(second->isVisible() && QApplication::activeWindow() == second->window());
        };
        openSecond();
        QTRY_VERIFY(!second->catalogue().isEmpty());
        QPointer<QWidget> dialog = second->window();
        auto* back = second->findChild<QToolButton*>(QStringLiteral("back"));
        QVERIFY(back);
        QTest::mouseClick(back, Qt::LeftButton);
        QTRY_VERIFY(!dialog);
        counter->window.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &counter->window);
        QTRY_COMPARE(QApplication::focusWidget(), counter->first->scanField());
        openSecond();
        keys().pass(kSellerReadsMs);
        scanAtPace(kJean, "return");
        QTRY_COMPARE(lines(second->cart()), QStringList{"Jean:1"});
        QCOMPARE(lines(counter->cart()), QStringList());
        second->window()->close();
    }

    // The second counter's scan field: a code that names no product is told by a notice and
    // leaves the field, so that the codes scanned after it reach the cart.
    void unknownCodeLeavesTheSecondScanField()
    {
        auto counter = open(false);
        QVERIFY(counter);
        scanKeys(QStringLiteral("00100015"));
        QTRY_COMPARE(shownNotice(counter->screen()), QString("ce produit n'existe pas "));
        QVERIFY2(noticeText(counter->screen()).contains("00100015"),
                 qPrintable(noticeText(counter->screen())));
        QCOMPARE(counter->second->scanField()->text(), QString());
        scanKeys(kJean);
        scanKeys(kShirt);
        QTRY_COMPARE(lines(counter->cart()), QStringList({"Jean:1", "T-shirt:1"}));
        QCOMPARE(counter->second->scanField()->text(), QString());
    }

    // What a counter tells while a prompt of it is open never opens a modal window: under a
    // prompt, without a window manager, it stopped every key and click. The prompt stays the
    // one modal window; once it is closed the counter scans again.
    void nothingModalOpensUnderAPrompt_data()
    {
        QTest::addColumn<bool>("first");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("told");
        QTest::newRow("first, unknown code") << true << kUnknown << "ce produit n'existe pas ";
        QTest::newRow("second, unreadable price") << false << kOddPrice << "";
    }

    void nothingModalOpensUnderAPrompt()
    {
        QFETCH(bool, first);
        QFETCH(QString, code);
        QFETCH(QString, told);
        if (code == kOddPrice) {
            QList<QJsonObject> rows{lot(kShirt, "T-shirt", "1500", "50"),
                                    lot(kJean, "Jean", "3000", "50"),
                                    lot(kOddPrice, "Gomme", "1 5", "50")};
            m_peer.serveRead("vessale.php", Fixture{200, jsonArray(rows)});
        }
        auto counter = open(first);
        QVERIFY(counter);
        if (first) {
            counter->pick(kShirt);
            counter->pick(kShirt);
        } else {
            scanKeys(kShirt);
            QTRY_COMPARE(lines(counter->cart()), QStringList{"T-shirt:1"});
            scanKeys(kShirt);
        }
        QTRY_VERIFY(shownPrompt("quantityPrompt"));
        QPointer<CounterPrompt> dialog = shownPrompt("quantityPrompt");
        scanKeys(code);
        // Told, in a notice or (before) in a dialog of its own.
        QTRY_VERIFY(!shownNotice(counter->screen()).isEmpty() ||
                    QApplication::activeModalWidget() != dialog.data());
        for (QWidget* window : QApplication::topLevelWidgets())
            QVERIFY2(!window->isVisible() || !window->isModal() || window == dialog.data(),
                     qPrintable(window->objectName() + ' ' + window->windowTitle()));
        QCOMPARE(QApplication::activeModalWidget(), dialog.data());
        if (!told.isEmpty())
            QCOMPARE(shownNotice(counter->screen()), told);
        else
            QVERIFY(!shownNotice(counter->screen()).isEmpty());
        dialog->close();
        QTRY_VERIFY(!QApplication::activeModalWidget());
        scanKeys(kJean);
        QTRY_COMPARE(lines(counter->cart()), QStringList({"T-shirt:1", "Jean:1"}));
    }
};

QTEST_MAIN(TestScanPrompts)
#include "tst_scanprompts.moc"
