// The scanner never loses a code: whatever page, panel or dialog the seller opens from a
// counter and closes again (Escape, or its own button), the next code the scanner types, with
// its Enter, lands in the cart. Keys are delivered as an X server without a window manager
// delivers them: to the window that has the keyboard, or, when none has, to the window under
// the pointer; the application hands them to that window's focus widget.

#include "app/screens.h"
#include "counter/carttable.h"
#include "counter/enter.h"
#include "counter/enter3.h"
#include "platform/connectivity.h"
#include "platform/questionseam.h"
#include "recordingpeer.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "shell/homeappbar.h"
#include "shell/myhomepage.h"
#include "shell/todaypanel.h"
#include "testenv.h"
#include "timedkeys.h"
#include "widgets/focusclearer.h"
#include "widgets/navigator.h"
#include "widgets/suggestionfield.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace shop;
using shop::testing::Fixture;
using shop::testing::RecordingPeer;

namespace {

// The code of the scanner's label and a second product.
const QString kCode = QStringLiteral("6130000000011");
const QString kOther = QStringLiteral("6130000000028");

QJsonObject product(const QString& codebar, const QString& name, const QString& price)
{
    return QJsonObject{{"idd", "1"},
                       {"id", "11"},
                       {"codebar", codebar},
                       {"nomproduit", name},
                       {"prixg", "60"},
                       {"prixt", price},
                       {"prixt2", price},
                       {"priixbini", "40"},
                       {"prixg2", "55"},
                       {"prixbini2", "45"},
                       {"qtac", "20"},
                       {"stock", "50"},
                       {"exp", "2027-01-01"},
                       {"time", "2024-05-12"},
                       {"mois", "2024-05"},
                       {"anne", "2024"},
                       {"nomfornuseur", "Atlas"},
                       {"numfornuseur", "0661"},
                       {"etat", "treu"},
                       {"verssement", "0"},
                       {"cridi", "0"}};
}

QByteArray catalogue()
{
    return QJsonDocument(
               QJsonArray{product(kCode, "Chargeur", "1500"), product(kOther, "Stylo", "40")})
        .toJson(QJsonDocument::Compact);
}

// The keys, each stamped with its own time as the window system stamps it: what tells a hand
// from a scanner never hangs on how fast the machine runs the test. They go to the window
// that has the keyboard, or else to the one the pointer rests on (the program's).
shop::testing::TimedKeys& timedKeys()
{
    static shop::testing::TimedKeys timed;
    return timed;
}

void press(Qt::Key key)
{
    timedKeys().click(key);
}

// The scanner: the code's characters, then Enter, a few milliseconds apart.
void scanCode(const QString& code)
{
    timedKeys().scan(code);
}

// The pieces of a product in a cart.
qint64 pieces(const QList<ServerRow>& cart, const QString& codebar)
{
    qint64 sum = 0;
    for (const ServerRow& line : cart)
        if (line.value(u"codebar") == codebar)
            sum += line.value(u"qt").toLongLong();
    return sum;
}

QString describe(const QWidget* widget)
{
    if (!widget)
        return QStringLiteral("nothing");
    return QString::fromLatin1(widget->metaObject()->className()) + u" \"" + widget->objectName() +
           u'"';
}

// The top window the seller sees now, when it is not `beneath`.
QWidget* windowOver(const QWidget* beneath)
{
    QWidget* active = QApplication::activeWindow();
    return active && active != beneath && active->isVisible() ? active : nullptr;
}

QAbstractButton* visibleButton(QWidget* in, const QString& name)
{
    for (QAbstractButton* button : in->findChildren<QAbstractButton*>())
        if (button->isVisible() && button->window() == in->window() &&
            (button->objectName() == name || button->text() == name))
            return button;
    return nullptr;
}

} // namespace

class TestKeyboardWalk : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    int m_n = 0;
    RecordingPeer m_peer;
    FocusClearer m_clearer; // as the program installs it

    struct Home {
        QStackedWidget window;
        Navigator nav{&window};
        QPointer<MyHomePage> home;
        QPointer<enter> counter;
    };

    std::unique_ptr<Home> openHome()
    {
        auto home = std::make_unique<Home>();
        Navigator::setInstance(&home->nav);
        registerScreens(home->nav);
        home->window.resize(1366, 768);
        home->home = qobject_cast<MyHomePage*>(home->nav.push(QStringLiteral("MyHomePage")));
        home->window.show();
        home->window.activateWindow();
        if (!QTest::qWaitForWindowActive(&home->window))
            QTest::qFail("the home's window is not active", __FILE__, __LINE__);
        timedKeys().setFallback(home->window.windowHandle());
        home->counter = home->home ? qobject_cast<enter*>(home->home->currentPage()) : nullptr;
        if (home->counter &&
            !QTest::qWaitFor([&] { return home->counter->catalogue().size() == 2; }, 5000))
            QTest::qFail("the counter's catalogue did not load", __FILE__, __LINE__);
        return home;
    }

    // The first counter's scan field has the keys once the screen has settled.
    static bool keysWithScan(QLineEdit* scan)
    {
        return QTest::qWaitFor([scan] { return QApplication::focusWidget() == scan; }, 3000);
    }

    // Opens a way from the first counter; answers the window or screen it opened.
    static QWidget* open(Home& home, const QString& way)
    {
        HomeAppBar* bar = home.home->appBar();
        const auto click = [](QWidget* w) {
            if (w)
                QTest::mouseClick(w, Qt::LeftButton);
        };
        if (way == u"low stock")
            click(bar->place(HomeAppBar::LowStock));
        else if (way == u"repair list")
            click(bar->place(HomeAppBar::Repairs));
        else if (way == u"bon recall")
            click(bar->place(HomeAppBar::Recall));
        else if (way == u"add client")
            click(bar->place(HomeAppBar::AddClient));
        else if (way == u"today's panel")
            click(bar->place(HomeAppBar::TodaySales));
        else if (way.startsWith(u"F"))
            press(Qt::Key(Qt::Key_F1 + way.mid(1).toInt() - 1));
        else if (way.startsWith(u"line "))
            click(visibleButton(home.counter->cartTable(), way.mid(5)));
        else
            click(visibleButton(home.counter, way));
        QWidget* opened = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                if (way == u"today's panel")
                    opened =
                        home.home->todayPanel()->isVisible() ? home.home->todayPanel() : nullptr;
                else if (home.nav.depth() > 1)
                    opened = home.nav.current();
                else
                    opened = windowOver(&home.window);
                return opened != nullptr;
            },
            3000);
        return shown ? opened : nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_peer.listen());
        shop::testing::pointServerAt(m_peer.baseUrl());
        Connectivity::setForTests(Connectivity::Kind::Wifi);
        qApp->installEventFilter(&m_clearer);
        m_peer.serveRead(QStringLiteral("vessale.php"), Fixture{200, catalogue()});
        for (const char* empty : {"venteh.php", "vent.php", "getclient.php", "crid1.php",
                                  "vente.php", "getrip.php", "stockk.php"})
            m_peer.serveRead(QString::fromLatin1(empty), Fixture{200, "[]"});
        m_peer.serveWrite(QStringLiteral("advente.php"), Fixture{200, "ok"});
    }

    void init()
    {
        PreferenceStore::useFile(m_dir.filePath(QStringLiteral("p%1.json").arg(++m_n)));
        PreferenceStore& store = PreferenceStore::instance();
        store.setText(QLatin1String(keys::motdepass), QStringLiteral("yes"));
        store.setText(QLatin1String(keys::typedeboutique), QStringLiteral("telphone"));
        store.setText(QLatin1String(keys::langage), QStringLiteral("Francer"));
        store.setText(QLatin1String(keys::boutique), QStringLiteral("Boutique Amal"));
        store.setText(QLatin1String(keys::user), QStringLiteral("Sara"));
        store.setText(QLatin1String(keys::telephone), QStringLiteral("0550"));
    }

    void cleanup()
    {
        Navigator::setInstance(nullptr);
        QTest::qWait(50);
    }

    // Every page, panel and dialog the first counter reaches, closed by Escape and by its own
    // button; then a scanned code and its Enter reach the cart.
    void firstCounterKeepsTheScan_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("close"); // "Escape", a button's name or text, or "beside"
        const QList<QStringList> ways{
            {"low stock", "back"},
            {"repair list", "back"},
            {"bon recall", ""},
            {"add client", ""},
            {"today's panel", "beside"},
            {"F3", ""},
            {"F4", ""},
            {"F6", ""},
            {"retour", ""},
            {"retourDate", ""},
            {"probleme", ""},
            {"reparation", ""},
            {"venteClient", ""},
            {"manuel", ""},
            {"line credit", ""},
            {"line price", ""},
            {"line warranty", ""},
        };
        for (const QStringList& way : ways) {
            QTest::addRow("%s, Escape", qPrintable(way[0])) << way[0] << QStringLiteral("Escape");
            if (!way[1].isEmpty())
                QTest::addRow("%s, %s", qPrintable(way[0]), qPrintable(way[1])) << way[0] << way[1];
        }
    }

    void firstCounterKeepsTheScan()
    {
        QFETCH(QString, way);
        QFETCH(QString, close);
        auto home = openHome();
        QVERIFY(home->counter);
        QLineEdit* scan = home->counter->scanField();
        QVERIFY(keysWithScan(scan));
        // A line in the cart, for the line's own dialogs.
        scanCode(kOther);
        QTRY_COMPARE(pieces(home->counter->cart(), kOther), 1);

        QPointer<QWidget> opened = open(*home, way);
        QVERIFY2(opened, "nothing opened");
        if (close == u"Escape") {
            press(Qt::Key_Escape);
        } else if (close == u"beside") {
            QTest::mouseClick(opened, Qt::LeftButton, {}, QPoint(5, opened->height() / 2));
        } else {
            QAbstractButton* button = visibleButton(opened, close);
            QVERIFY2(button, qPrintable(u"no button " + close));
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QTRY_VERIFY2(!opened || !opened->isVisible(), "still open");
        QTRY_COMPARE(home->nav.depth(), 1);

        scanCode(kCode);
        QVERIFY2(QTest::qWaitFor([&] { return pieces(home->counter->cart(), kCode) == 1; }, 3000),
                 qPrintable(u"the code did not reach the cart; the keys are with " +
                            describe(QApplication::focusWidget())));
        QCOMPARE(QApplication::focusWidget(), scan);
    }

    // The second counter (F6, over the first) likewise: each of its dialogs, closed by Escape,
    // leaves the keys with its scan field, which adds a scanned code to its own cart.
    void secondCounterKeepsTheScan_data()
    {
        QTest::addColumn<QString>("way");
        for (const char* way : {"F3", "F4", "retour", "retourDate", "probleme", "venteClient",
                                "manuel", "line credit", "line price"})
            QTest::newRow(way) << QString::fromLatin1(way);
    }

    void secondCounterKeepsTheScan()
    {
        QFETCH(QString, way);
        auto home = openHome();
        QVERIFY(home->counter);
        QVERIFY(keysWithScan(home->counter->scanField()));
        press(Qt::Key_F6);
        QTRY_VERIFY(windowOver(&home->window) && windowOver(&home->window)->findChild<enter3*>());
        QPointer<QWidget> dialog = windowOver(&home->window);
        QPointer<enter3> second = dialog->findChild<enter3*>();
        QTRY_COMPARE(second->catalogue().size(), 2);
        QTRY_COMPARE(QApplication::focusWidget(), second->scanField());
        scanCode(kOther);
        QTRY_COMPARE(pieces(second->cart(), kOther), 1);

        if (way.startsWith(u"F"))
            press(Qt::Key(Qt::Key_F1 + way.mid(1).toInt() - 1));
        else if (way.startsWith(u"line "))
            QTest::mouseClick(visibleButton(second, way.mid(5)), Qt::LeftButton);
        else
            QTest::mouseClick(visibleButton(second, way), Qt::LeftButton);
        QTRY_VERIFY2(windowOver(dialog), "nothing opened");
        QPointer<QWidget> opened = windowOver(dialog);
        press(Qt::Key_Escape);
        QTRY_VERIFY2(!opened || !opened->isVisible(), "still open");

        scanCode(kCode);
        QVERIFY2(QTest::qWaitFor([&] { return pieces(second->cart(), kCode) == 1; }, 3000),
                 qPrintable(u"the code did not reach the cart; the keys are with " +
                            describe(QApplication::focusWidget())));
        QCOMPARE(QApplication::focusWidget(), second->scanField());
        QVERIFY(dialog->isVisible());
    }

    // A click on the counter's screen beside its fields (the empty part of the cart, the totals,
    // the line under the scan field), after a Left Ctrl recording, leaves the keys with the
    // counter: the next scan reaches the cart, and F1 records and empties it. The second counter
    // (F6) likewise for its cart.
    void aClickBesideTheFieldsLeavesTheKeys_data()
    {
        QTest::addColumn<QString>("spot");
        QTest::addColumn<bool>("second");
        QTest::newRow("totals banner") << "banner" << false;
        QTest::newRow("line under the scan field") << "scan line" << false;
        QTest::newRow("empty cart area") << "cart" << false;
        QTest::newRow("type-ahead field, then the cart") << "search" << false;
        QTest::newRow("second counter, empty cart area") << "cart" << true;
    }

    void aClickBesideTheFieldsLeavesTheKeys()
    {
        QFETCH(QString, spot);
        QFETCH(bool, second);
        auto home = openHome();
        QVERIFY(home->counter);
        enter* first = home->counter;
        QVERIFY(keysWithScan(first->scanField()));
        QPointer<enter3> other;
        if (second) {
            press(Qt::Key_F6);
            QTRY_VERIFY(windowOver(&home->window) &&
                        windowOver(&home->window)->findChild<enter3*>());
            other = windowOver(&home->window)->findChild<enter3*>();
            QTRY_COMPARE(other->catalogue().size(), 2);
            QTRY_COMPARE(QApplication::focusWidget(), other->scanField());
        }
        QWidget* counter = second ? static_cast<QWidget*>(other) : first;
        const auto cart = [&] { return second ? other->cart() : first->cart(); };
        CartTable* table = second ? other->cartTable() : first->cartTable();
        scanCode(kOther);
        QTRY_COMPARE(pieces(cart(), kOther), 1);
        // Left Ctrl, tapped: records the cart and keeps it.
        QSignalSpy recorded(counter, SIGNAL(recordingFinished()));
        timedKeys().tapControl(true);
        QVERIFY(recorded.wait(5000));
        QTRY_VERIFY(second ? !other->busy() : !first->busy());

        QWidget* cartArea = table->viewport();
        const QPoint belowRows(cartArea->width() / 2, cartArea->height() - 10);
        if (spot == u"search") {
            QTest::mouseClick(first->searchField(), Qt::LeftButton);
            QTRY_COMPARE(QApplication::focusWidget(), first->searchField());
            QTest::mouseClick(cartArea, Qt::LeftButton, {}, belowRows);
        } else if (spot == u"cart") {
            QTest::mouseClick(cartArea, Qt::LeftButton, {}, belowRows);
        } else if (spot == u"banner") {
            QTest::mouseClick(first->banner(), Qt::LeftButton);
        } else {
            QTest::mouseClick(first->scanLine(), Qt::LeftButton);
        }

        scanCode(kCode);
        QVERIFY2(QTest::qWaitFor([&] { return pieces(cart(), kCode) == 1; }, 3000),
                 qPrintable(u"the code did not reach the cart; the keys are with " +
                            describe(QApplication::focusWidget())));
        press(Qt::Key_F1);
        QTRY_VERIFY(cart().isEmpty());
    }
};

QTEST_MAIN(TestKeyboardWalk)
#include "tst_keyboardwalk.moc"
