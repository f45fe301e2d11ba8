#include "access/inscription.h"
#include "app/screens.h"
#include "counter/enter.h"
#include "counter/enter3.h"
#include "platform/passwordhash.h"
#include "recordingpeer.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "shell/enter2.h"
#include "shell/homeappbar.h"
#include "shell/myhomepage.h"
#include "testenv.h"
#include "widgets/navigator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace shop;
using shop::testing::Fixture;
using shop::testing::RecordingPeer;

// The program's own screens, as registered, reached the way a person reaches them.
class TestWaysBack : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    int m_n = 0;

    // An administrator's preferences of their own for each case.
    void freshPreferences()
    {
        PreferenceStore::useFile(m_dir.filePath(QStringLiteral("p%1.json").arg(++m_n)));
        PreferenceStore::instance().setText(QLatin1String(keys::motdepass), QStringLiteral("yes"));
    }

    // The program's screens, registered on `nav`, over a home page in a 1366 x 768 window.
    static void showWithScreens(QStackedWidget& stack, Navigator& nav)
    {
        Navigator::setInstance(&nav);
        registerScreens(nav);
        stack.addWidget(new QLabel(QStringLiteral("home")));
        stack.resize(1366, 768);
        stack.show();
    }

    // The same, the window active so that keys reach it.
    static bool showActive(QStackedWidget& stack, Navigator& nav)
    {
        showWithScreens(stack, nav);
        stack.activateWindow();
        return QTest::qWaitForWindowActive(&stack);
    }

    // Escape where a person would press it: on the focused widget (the counter's scan field
    // on a home), or the window.
    static void pressEscape(QWidget& window)
    {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == &window ? focus : &window, Qt::Key_Escape);
    }

    // Signs in on the login screen shown, as typed, and waits for the home.
    static MyHomePage* signIn(Navigator& nav, const QString& phone, const QString& password)
    {
        auto* login = qobject_cast<inscription*>(nav.current());
        if (!login || !QTest::qWaitFor([login] { return login->userListLoaded(); }, 5000))
            return nullptr;
        QTest::keyClicks(login->phoneField(), phone);
        QTest::keyClicks(login->passwordField(), password);
        QTest::keyClick(login->passwordField(), Qt::Key_Return);
        if (!QTest::qWaitFor([&nav] { return qobject_cast<MyHomePage*>(nav.current()) != nullptr; },
                             5000))
            return nullptr;
        return qobject_cast<MyHomePage*>(nav.current());
    }

    // An administrator and a seller (no role), as user.php serves them.
    static QByteArray users()
    {
        const auto row = [](const char* id, const char* card, const QString& password,
                            const char* role, const char* nom) {
            return QJsonObject{{"id_user", id}, {"nom", nom},   {"prenom", "p"},
                               {"date", ""},    {"card", card}, {"mot_de_pass", password},
                               {"role", role}};
        };
        return QJsonDocument(QJsonArray{row("1", "0550", hashPassword("secret"), "plm", "Admin"),
                                        row("2", "0770", "pw", "", "Vendeur")})
            .toJson(QJsonDocument::Compact);
    }

    RecordingPeer m_peer;

private slots:
    void initTestCase()
    {
        QVERIFY(m_peer.listen());
        shop::testing::pointServerAt(m_peer.baseUrl());
        m_peer.serveRead(QStringLiteral("user.php"), Fixture{200, users()});
        m_peer.serveWrite(QStringLiteral("historique.php"), Fixture{200, "ok"});
        // The login's cloud record and SMS are another test's business.
        inscription::setNoticeStarter([](const LoginMatch&, const QString&, const QString&) {});
    }

    // After a logout the login stands alone: Escape leaves it there, and the home beneath is
    // gone, not merely hidden. The profile editor's save leads to a login the same way.
    void loginStandsAlone_data()
    {
        QTest::addColumn<bool>("fromProfile");
        QTest::newRow("logout") << false;
        QTest::newRow("profile saved") << true;
    }
    void loginStandsAlone()
    {
        QFETCH(bool, fromProfile);
        freshPreferences();
        QStackedWidget stack;
        Navigator nav(&stack);
        QVERIFY(showActive(stack, nav));
        QPointer<MyHomePage> home =
            qobject_cast<MyHomePage*>(nav.replace(QStringLiteral("MyHomePage")));
        QVERIFY(home);
        if (fromProfile) {
            // The profile editor, as the side menu's logo pushes it, saved by "NEXT".
            QWidget* editor = nav.push(QStringLiteral("pro"));
            QPushButton* next = nullptr;
            for (QPushButton* each : editor->findChildren<QPushButton*>())
                if (each->text() == u"NEXT")
                    next = each;
            QVERIFY(next);
            QTest::mouseClick(next, Qt::LeftButton);
        } else {
            QTest::mouseClick(home->appBar()->place(HomeAppBar::Logout), Qt::LeftButton);
        }
        QCOMPARE(nav.current()->objectName(), QStringLiteral("inscription"));
        QCOMPARE(nav.depth(), 1);
        QTRY_VERIFY(!home);
        pressEscape(stack);
        QCOMPARE(nav.current()->objectName(), QStringLiteral("inscription"));
        QCOMPARE(nav.depth(), 1);
        QVERIFY(!nav.current()->findChild<QToolButton*>(QStringLiteral("back")));
        Navigator::setInstance(nullptr);
    }

    // A seller signing in after an administrator finds only their own home: Escape there
    // (in the counter's scan field) shows nothing of the administrator's screens or cart.
    void laterLoginFindsNothingOfTheEarlier()
    {
        freshPreferences();
        QStackedWidget stack;
        Navigator nav(&stack);
        QVERIFY(showActive(stack, nav));
        nav.replace(QStringLiteral("inscription"));
        QPointer<MyHomePage> first = signIn(nav, QStringLiteral("0550"), QStringLiteral("secret"));
        QVERIFY(first);
        QCOMPARE(PreferenceStore::instance().text(QLatin1String(keys::motdepass)),
                 QStringLiteral("yes"));
        QTest::mouseClick(first->appBar()->place(HomeAppBar::Logout), Qt::LeftButton);
        QPointer<MyHomePage> second = signIn(nav, QStringLiteral("0770"), QStringLiteral("pw"));
        QVERIFY(second);
        QVERIFY(second != first);
        QCOMPARE(PreferenceStore::instance().text(QLatin1String(keys::motdepass)),
                 QStringLiteral("no"));
        QCOMPARE(nav.depth(), 1);
        QTRY_VERIFY(!first);
        for (int i = 0; i < 2; ++i) {
            pressEscape(stack);
            QCOMPARE(nav.current(), second.data());
            QCOMPARE(nav.depth(), 1);
        }
        Navigator::setInstance(nullptr);
    }

    // Every pushed screen has a back arrow, and Escape does the same: the screen beneath shows.
    void pushedScreensHaveAWayBack_data()
    {
        QTest::addColumn<QString>("from");    // the screen pushed first
        QTest::addColumn<QString>("control"); // what is clicked there; none pushes `pushed` itself
        QTest::addColumn<QString>("pushed");
        QTest::addColumn<bool>("escape");
        const QList<QStringList> ways{{"opp", "nembrePersone", "userh"},
                                      {"historique", "sortie", "sortie"},
                                      {"riparatione", "logout", "enter"},
                                      {"opp", "", "enter2"},
                                      // The repair list as the home bar and a counter push it.
                                      {"opp", "", "riparatione"},
                                      // The archive's tiles.
                                      {"historique", "vente_details", "vente_details"},
                                      {"historique", "riparatione", "riparatione"},
                                      {"historique", "stock", "stock"},
                                      {"historique", "ckientachat", "ckientachat"},
                                      {"historique", "fournisseur", "fournisseur"},
                                      // The tile menu's.
                                      {"enter2", "Ajouter produit", "add"},
                                      {"enter2", "Dettes de clients", "cridi"},
                                      {"enter2", "List de clients", "ckientachat"}};
        for (const QStringList& way : ways) {
            const QString name = way[0] + " > " + way[2];
            QTest::newRow(qPrintable(name + " (arrow)")) << way[0] << way[1] << way[2] << false;
            QTest::newRow(qPrintable(name + " (Escape)")) << way[0] << way[1] << way[2] << true;
        }
    }

    void pushedScreensHaveAWayBack()
    {
        QFETCH(QString, from);
        QFETCH(QString, control);
        QFETCH(QString, pushed);
        QFETCH(bool, escape);
        freshPreferences();
        QStackedWidget stack;
        Navigator nav(&stack);
        QVERIFY(showActive(stack, nav));
        QWidget* first = nav.push(from);
        if (control.isEmpty()) {
            nav.push(pushed);
        } else {
            auto* button = first->findChild<QAbstractButton*>(control);
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QCOMPARE(nav.current()->objectName(), pushed);
        QCOMPARE(nav.depth(), 3);
        if (escape) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &stack,
                            Qt::Key_Escape);
        } else {
            QToolButton* back = nullptr;
            for (QToolButton* each :
                 nav.current()->findChildren<QToolButton*>(QStringLiteral("back")))
                if (each->isVisible() && each->window() == &stack)
                    back = each;
            QVERIFY2(back, "no back arrow on the pushed screen");
            QTest::mouseClick(back, Qt::LeftButton);
        }
        QCOMPARE(nav.depth(), 2);
        QCOMPARE(nav.current(), first);
        Navigator::setInstance(nullptr);
    }

    // The archive's back arrow opens the counter over it; leaving that counter (its arrow or
    // Escape) goes on back to what lay beneath the archive, never to the archive again, whose
    // arrow would open the counter again. Walked from the second counter's logout, as a seller
    // goes: F6, the logout icon, the tile menu's "historique", then back and back: the tile
    // menu, then the home with the second counter's dialog over it as it was.
    void archiveBackArrowLeadsOn_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("arrow") << false;
        QTest::newRow("Escape") << true;
    }
    void archiveBackArrowLeadsOn()
    {
        QFETCH(bool, escape);
        freshPreferences();
        QStackedWidget stack;
        Navigator nav(&stack);
        QVERIFY(showActive(stack, nav));
        QPointer<MyHomePage> home =
            qobject_cast<MyHomePage*>(nav.replace(QStringLiteral("MyHomePage")));
        QVERIFY(home);
        QPointer<enter> counter = qobject_cast<enter*>(home->currentPage());
        QVERIFY(counter);
        QTRY_COMPARE(QApplication::focusWidget(), counter->scanField());
        QTest::keyClick(counter->scanField(), Qt::Key_F6);
        QPointer<QDialog> dialog;
        QTRY_VERIFY((dialog = qobject_cast<QDialog*>(QApplication::activeWindow())) &&
                    dialog->findChild<enter3*>());
        enter3* second = dialog->findChild<enter3*>();
        QTest::mouseClick(second->appBarPlace(QStringLiteral("logout")), Qt::LeftButton);
        QCOMPARE(nav.current()->objectName(), QStringLiteral("enter2"));
        QTRY_VERIFY(!dialog->isVisible());
        // The keys come back to the program's window once the dialog has stepped aside, as a
        // window manager hands them over.
        stack.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &stack);
        auto* tiles = nav.current()->findChild<enter2*>();
        QVERIFY(tiles);
        QTest::mouseClick(tiles->tile(QStringLiteral("historique")), Qt::LeftButton);
        QCOMPARE(nav.current()->objectName(), QStringLiteral("historique"));

        const auto back = [&] {
            if (escape) {
                pressEscape(stack);
                return;
            }
            QToolButton* arrow = nullptr;
            for (QToolButton* each :
                 nav.current()->findChildren<QToolButton*>(QStringLiteral("back")))
                if (each->isVisible() && each->window() == &stack)
                    arrow = each;
            QVERIFY2(arrow, qPrintable(u"no back arrow on " + nav.current()->objectName()));
            QTest::mouseClick(arrow, Qt::LeftButton);
        };
        // The archive's own arrow, clicked: the counter it opens.
        QToolButton* archiveArrow = nav.current()->findChild<QToolButton*>(QStringLiteral("back"));
        QVERIFY(archiveArrow);
        QTest::mouseClick(archiveArrow, Qt::LeftButton);
        QCOMPARE(nav.current()->objectName(), QStringLiteral("enter"));
        QVERIFY(nav.current()->findChild<enter*>());

        back();
        QCOMPARE(nav.current()->objectName(), QStringLiteral("enter2"));
        back();
        QCOMPARE(nav.current(), home.data());
        QCOMPARE(nav.depth(), 1);
        QTRY_VERIFY(dialog && dialog->isVisible());
        dialog->close();
        Navigator::setInstance(nullptr);
    }

    // The arrow stands at the start of the line: on the right of an Arabic screen.
    void arrowStartsTheLine_data()
    {
        QTest::addColumn<QString>("langage");
        QTest::addColumn<bool>("onTheRight");
        QTest::newRow("French") << "Francer" << false;
        QTest::newRow("Arabic") << "arabe" << true;
    }
    void arrowStartsTheLine()
    {
        QFETCH(QString, langage);
        QFETCH(bool, onTheRight);
        freshPreferences();
        PreferenceStore::instance().setText(QLatin1String(keys::langage), langage);
        QStackedWidget stack;
        Navigator nav(&stack);
        showWithScreens(stack, nav);
        QVERIFY(QTest::qWaitForWindowExposed(&stack));
        QWidget* archive = nav.push(QStringLiteral("historique"));
        QTest::mouseClick(archive->findChild<QAbstractButton*>(QStringLiteral("sortie")),
                          Qt::LeftButton);
        QCOMPARE(nav.current()->objectName(), QStringLiteral("sortie"));
        QToolButton* back = nullptr;
        for (QToolButton* each : nav.current()->findChildren<QToolButton*>(QStringLiteral("back")))
            if (each->isVisible())
                back = each;
        QVERIFY(back);
        const int middle = back->mapTo(&stack, back->rect().center()).x();
        QCOMPARE(middle > stack.width() / 2, onTheRight);
        Navigator::setInstance(nullptr);
    }
};

QTEST_MAIN(TestWaysBack)
#include "tst_waysback.moc"
