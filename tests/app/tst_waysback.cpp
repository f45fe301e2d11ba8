#include "app/screens.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "widgets/navigator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace shop;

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

private slots:
    // Every pushed screen has a back arrow, and Escape does the same: the screen beneath shows.
    void pushedScreensHaveAWayBack_data()
    {
        QTest::addColumn<QString>("from");    // the screen pushed first
        QTest::addColumn<QString>("control"); // what is clicked there; none pushes `pushed` itself
        QTest::addColumn<QString>("pushed");
        QTest::addColumn<bool>("escape");
        const QList<QStringList> ways{{"opp", "nembrePersone", "userh"},
                                      {"historique", "sortie", "sortie"},
                                      {"historique", "back", "enter"},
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
        showWithScreens(stack, nav);
        stack.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&stack));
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
            for (QToolButton* each : nav.current()->findChildren<QToolButton*>(QStringLiteral("back")))
                if (each->isVisible() && each->window() == &stack)
                    back = each;
            QVERIFY2(back, "no back arrow on the pushed screen");
            QTest::mouseClick(back, Qt::LeftButton);
        }
        QCOMPARE(nav.depth(), 2);
        QCOMPARE(nav.current(), first);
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
