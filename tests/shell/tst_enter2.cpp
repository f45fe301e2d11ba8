/*
 * Tests the enter2 tile menu pushed onto a Navigator that drives a QStackedWidget. init registers
 * six screen factories that each append their screen name, and any "nomboutique" argument, to
 * m_opened and return a plain label, so a test reads which screens a tile press opened.
 * Navigator::setInstance makes the test's navigator the one the app reaches, and cleanup clears it
 * before destroying the navigator and then the stack. The tests cover the motdepass gate, the
 * screen each tile opens, and the animated backdrop with its tile icons.
 */
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "shell/enter2.h"
#include "widgets/backdrop.h"
#include "widgets/navigator.h"

#include <QLabel>
#include <QMovie>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace shop;

class TestEnter2 : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    int m_n = 0;
    std::unique_ptr<QStackedWidget> m_stack;
    std::unique_ptr<Navigator> m_nav;
    QStringList m_opened; // screen name, and the shop name given to the counter
    // Set by openMenu; gate compares it with the navigator's current screen after a pop.
    enter2* m_menu = nullptr;

    PreferenceStore& store() { return PreferenceStore::instance(); }

    void openMenu()
    {
        m_menu = new enter2;
        m_nav->push(m_menu);
    }

    void press(const QString& label)
    {
        QToolButton* tile = m_menu->tile(label);
        // QVERIFY2 returns only from press, but the failure still marks the running test as
        // failed.
        QVERIFY2(tile, qPrintable(label));
        QTest::mouseClick(tile, Qt::LeftButton);
    }

private slots:
    void init()
    {
        PreferenceStore::useFile(m_dir.filePath(QStringLiteral("p%1.json").arg(++m_n)));
        m_opened.clear();
        m_stack = std::make_unique<QStackedWidget>();
        m_nav = std::make_unique<Navigator>(m_stack.get());
        Navigator::setInstance(m_nav.get());
        for (const char* name : {"enter", "historique", "opp", "add", "cridi", "ckientachat"}) {
            const QString screen = QString::fromLatin1(name);
            // screen is captured by value, so each factory records its own name after the loop has
            // moved on.
            m_nav->registerScreen(screen, [this, screen](const QVariantMap& args) {
                m_opened << screen;
                if (args.contains(QStringLiteral("nomboutique")))
                    m_opened << args.value(QStringLiteral("nomboutique")).toString();
                return new QLabel(screen);
            });
        }
    }

    void cleanup()
    {
        Navigator::setInstance(nullptr);
        m_nav.reset();
        m_stack.reset();
    }

    void gate_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QStringList>("opened");
        // What the gate shows when closed: the counter screen, given the shop name that gate
        // stores under boutique.
        const QStringList counter{"enter", "Chez Lina"};
        // Only the exact lower-case "yes" opens historique and Utilisateur (the opp screen);
        // "Yes", "no" and an unset flag all lead to the counter.
        QTest::newRow("yes historique") << "yes"
                                        << "historique" << QStringList{"historique"};
        QTest::newRow("yes Utilisateur") << "yes"
                                         << "Utilisateur" << QStringList{"opp"};
        QTest::newRow("no historique") << "no"
                                       << "historique" << counter;
        QTest::newRow("no Utilisateur") << "no"
                                        << "Utilisateur" << counter;
        QTest::newRow("Yes historique") << "Yes"
                                        << "historique" << counter;
        QTest::newRow("unset historique") << QString() << "historique" << counter;
        QTest::newRow("unset Utilisateur") << QString() << "Utilisateur" << counter;
    }

    // The flag is read when the menu opens; a later change of the store does not open the gate.
    void gate()
    {
        QFETCH(QString, flag);
        QFETCH(QString, tile);
        QFETCH(QStringList, opened);
        store().setText(QLatin1String(keys::boutique), QStringLiteral("Chez Lina"));
        if (!flag.isNull())
            store().setText(QLatin1String(keys::motdepass), flag);
        openMenu();
        // Flips the stored flag after the menu has opened ("yes" becomes "no", anything else
        // "yes"), so the expected screens hold only if the flag was read at open.
        store().setText(QLatin1String(keys::motdepass),
                        QString::fromLatin1(flag == QLatin1String("yes") ? "no" : "yes"));
        press(tile);
        QCOMPARE(m_opened, opened);
        // The menu stays below what it opened, and the gate holds at the next press too.
        m_nav->pop();
        QCOMPARE(m_nav->current(), m_menu);
        m_opened.clear();
        press(tile);
        QCOMPARE(m_opened, opened);
    }

    void tiles_data()
    {
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("Ajouter produit") << "Ajouter produit" << QStringList{"add"};
        // With no shop name stored, "La caisse" still passes nomboutique, as an empty string.
        QTest::newRow("La caisse, no shop name") << "La caisse" << QStringList{"enter", ""};
        QTest::newRow("Dettes de clients") << "Dettes de clients" << QStringList{"cridi"};
        QTest::newRow("List de clients") << "List de clients" << QStringList{"ckientachat"};
        // These two tiles open no registered screen, so the depth stays at 1, the menu alone.
        QTest::newRow("Statistique") << "Statistique" << QStringList{};
        QTest::newRow("Fournisseur") << "Fournisseur" << QStringList{};
    }

    void tiles()
    {
        QFETCH(QString, tile);
        QFETCH(QStringList, opened);
        // Opens the gate so that each tile's own target is what gets tested.
        store().setText(QLatin1String(keys::motdepass), QStringLiteral("yes"));
        openMenu();
        press(tile);
        QCOMPARE(m_opened, opened);
        QCOMPARE(m_nav->depth(), opened.isEmpty() ? 1 : 2);
    }

    // The background is the animated picture, playing while the menu shows.
    void backgroundPlays()
    {
        openMenu();
        // The stack is shown so the menu is visible, which the test expects before the movie
        // reaches Running.
        m_stack->show();
        QMovie* movie = m_menu->backdrop()->movie();
        QVERIFY(movie);
        QVERIFY(movie->frameCount() > 1);
        QTRY_COMPARE(movie->state(), QMovie::Running);
        // Each of the eight tiles must draw a non-null icon at 32 pixels.
        for (const char* label : {"historique", "Ajouter produit", "La caisse", "Dettes de clients",
                                  "List de clients", "Statistique", "Utilisateur", "Fournisseur"})
            QVERIFY2(!m_menu->tile(QString::fromLatin1(label))->icon().pixmap(32).isNull(), label);
    }
};

QTEST_MAIN(TestEnter2)
#include "tst_enter2.moc"
