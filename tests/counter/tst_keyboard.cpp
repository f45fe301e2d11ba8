// The keyboard stays with the counter: whatever dialog the seller opens and closes, the keys
// typed next reach the scan field, and a key never goes to a dialog the seller cannot see.
// Keys are delivered as the system delivers them: to the active window, or nowhere.

#include "counter/enter.h"
#include "counter/enter3.h"
#include "counterfixtures.h"
#include "platform/connectivity.h"
#include "recordingpeer.h"
#include "settings/preferencestore.h"
#include "suggestionpick.h"
#include "testenv.h"
#include "widgets/navigator.h"
#include "widgets/suggestionfield.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace shop;
using namespace shop::testing;

class TestKeyboard : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    int m_n = 0;
    RecordingPeer m_peer;

    // The counter as the program shows it: the screen of a main window's navigator.
    struct Counter {
        QMainWindow window;
        QStackedWidget* stack = new QStackedWidget;
        Navigator nav{stack};
        enter* screen = nullptr;
    };

    std::unique_ptr<Counter> openCounter()
    {
        auto counter = std::make_unique<Counter>();
        counter->window.setCentralWidget(counter->stack);
        Navigator::setInstance(&counter->nav);
        counter->nav.registerScreen("enter3", [](const QVariantMap&) { return new enter3; });
        counter->screen = new enter("Amal");
        counter->nav.push(counter->screen);
        counter->window.resize(1280, 760);
        counter->window.show();
        counter->window.activateWindow();
        if (!QTest::qWaitForWindowActive(&counter->window))
            qWarning("the counter's window is not active");
        pointerWindow() = counter->window.windowHandle();
        if (!QTest::qWaitFor([&] { return !counter->screen->catalogue().isEmpty(); }))
            QTest::qFail("the counter's catalogue did not load", __FILE__, __LINE__);
        return counter;
    }

    // A key as an X server without a window manager gives it: to the window that has the
    // keyboard, or, when none has, to the window under the pointer (the counter's). A key
    // that a modal dialog blocks is dropped there, its release too.
    static QWindow*& pointerWindow()
    {
        static QWindow* window = nullptr;
        return window;
    }
    static bool press(Qt::Key key)
    {
        QWindow* to =
            QGuiApplication::focusWindow() ? QGuiApplication::focusWindow() : pointerWindow();
        if (!to)
            return false;
        QTest::keyClick(to, key);
        return true;
    }
    static void type(const QString& text)
    {
        if (QWindow* to =
                QGuiApplication::focusWindow() ? QGuiApplication::focusWindow() : pointerWindow())
            for (QChar c : text)
                QTest::keyClick(to, c.toLatin1());
    }

    // The dialog the seller sees and types into now.
    static QDialog* activeDialog() { return qobject_cast<QDialog*>(QApplication::activeWindow()); }

    // Escape in the dialog that a step opened; then the counter must have the keyboard back in
    // its scan field.
    static bool escapeBackToScan(enter* screen, const char* step)
    {
        if (!QTest::qWaitFor([] { return activeDialog() && activeDialog()->isVisible(); })) {
            qWarning("%s: no dialog took the keyboard", step);
            return false;
        }
        QPointer<QDialog> dialog = activeDialog();
        press(Qt::Key_Escape);
        if (!QTest::qWaitFor([&] { return !dialog || !dialog->isVisible(); })) {
            qWarning("%s: Escape left the dialog open", step);
            return false;
        }
        if (!QTest::qWaitFor([&] {
                return QApplication::activeWindow() == screen->window() &&
                       QApplication::focusWidget() == screen->scanField();
            })) {
            qWarning("%s: the keyboard went to %s, %s", step,
                     QApplication::activeWindow()
                         ? QApplication::activeWindow()->metaObject()->className()
                         : "no window",
                     QApplication::focusWidget()
                         ? qPrintable(QApplication::focusWidget()->objectName())
                         : "no widget");
            return false;
        }
        return true;
    }

    static QToolButton* lineButton(enter* screen, const char* name)
    {
        for (QToolButton* b : screen->findChildren<QToolButton*>(QString::fromLatin1(name)))
            if (b->isVisible())
                return b;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_peer.listen());
        Connectivity::setForTests(Connectivity::Kind::Wifi);
    }

    void cleanupTestCase() { QTest::qWait(300); }

    void init()
    {
        PreferenceStore::useFile(m_dir.filePath(QStringLiteral("p%1.json").arg(++m_n)));
        PreferenceStore::instance().setText("typedeboutique", "telphone");
        pointServerAt(m_peer.baseUrl());
        m_peer.serveRead("vessale.php", Fixture{200, jsonArray({lot("A", "Ecouteurs", "150"),
                                                                lot("B", "Stylo", "40")})});
        m_peer.serveRead("venteh.php", Fixture{200, "[]"});
        m_peer.serveRead("getclient.php", Fixture{200, "[]"});
        m_peer.serveRead("crid1.php", Fixture{200, "[]"});
        m_peer.serveRead("vente.php", Fixture{200, "[]"});
        m_peer.serveWrite("retourstock.php", Fixture{200, ""});
    }

    // The seller's round of the counter: a product picked by name, each of its line's dialogs,
    // the return and the client sale, then the second counter; after each, the scan field has
    // the keyboard, and at the end a scanned barcode with Enter still sells.
    void everyDialogHandsTheKeyboardBack_data()
    {
        QTest::addColumn<QString>("langage");
        QTest::newRow("French") << "Francer";
        QTest::newRow("Arabic") << "arabe";
    }

    void everyDialogHandsTheKeyboardBack()
    {
        QFETCH(QString, langage);
        PreferenceStore::instance().setText("langage", langage);
        auto counter = openCounter();
        enter* screen = counter->screen;
        QVERIFY(pickSuggestion(screen->searchField(), "Ecou", 0));
        QTRY_COMPARE(screen->cart().size(), 1);

        for (const char* name : {"credit", "price"}) {
            QToolButton* button = lineButton(screen, name);
            QVERIFY2(button, name);
            QTest::mouseClick(button, Qt::LeftButton);
            QVERIFY(escapeBackToScan(screen, name));
        }
        QTest::mouseClick(screen->scanField(), Qt::LeftButton);
        QVERIFY(press(Qt::Key_F3));
        QVERIFY(escapeBackToScan(screen, "F3"));
        QVERIFY(press(Qt::Key_F4));
        QVERIFY(escapeBackToScan(screen, "F4"));

        // F6: the second counter, over the first and with the keyboard.
        QVERIFY(press(Qt::Key_F6));
        QTRY_VERIFY(activeDialog() && activeDialog()->findChild<enter3*>());
        QPointer<QDialog> second = activeDialog();
        QVERIFY(second->isVisible());
        QVERIFY(second->geometry().intersects(counter->window.geometry()));
        QVERIFY(press(Qt::Key_Escape));
        QTRY_VERIFY(!second || !second->isVisible());
        QTRY_VERIFY(QApplication::activeWindow() == &counter->window);
        QTRY_COMPARE(QApplication::focusWidget(), screen->scanField());

        // The keys work as before: F3 still opens its dialog, a barcode and Enter still sell.
        QVERIFY(press(Qt::Key_F3));
        QVERIFY(escapeBackToScan(screen, "F3 again"));
        type("B");
        QVERIFY(press(Qt::Key_Return));
        QTRY_COMPARE(screen->cart().size(), 2);
        Navigator::setInstance(nullptr);
    }

    // A barcode typed whole into the defect dialog is reported at once and the dialog closes;
    // the Enter that ends the typing comes after and scans nothing on the counter.
    void enterEndingADefectScansNothing()
    {
        auto counter = openCounter();
        enter* screen = counter->screen;
        const QString example = screen->scanLine()->text();
        QTest::mouseClick(screen->findChild<QToolButton*>("probleme"), Qt::LeftButton);
        QTRY_VERIFY(activeDialog() && activeDialog()->objectName() == "defectDialog");
        QPointer<QDialog> dialog = activeDialog();
        type("A");
        QTRY_VERIFY(!dialog);
        QTRY_COMPARE(QApplication::focusWidget(), screen->scanField());
        QSignalSpy scans(screen, &enter::scanFinished);
        QVERIFY(press(Qt::Key_Return));
        QTest::qWait(200);
        QCOMPARE(scans.count(), 0);
        QCOMPARE(screen->scanLine()->text(), example);
        // The next Enter is the seller's own again.
        QVERIFY(press(Qt::Key_Return));
        QVERIFY(scans.wait(2000));
        Navigator::setInstance(nullptr);
    }
};

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
