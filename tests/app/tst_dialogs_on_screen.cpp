// Walks every registered screen at the screen size this run was started with (1366 x 768 or
// 1280 x 800, see CMakeLists.txt), in French and in Arabic: presses each of its buttons, taps
// the first row of each of its lists and presses its function keys, and checks every dialog
// that opens (the application-wide dialog watch): opened through openDialog, wholly on the
// screen. A new dialog that a screen opens without the helper is caught here without a test
// of its own.

#include "app/myapp.h"
#include "app/screens.h"
#include "dialogwatch.h"
#include "platform/filedialogs.h"
#include "platform/questionseam.h"
#include "recordingpeer.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "testenv.h"
#include "widgets/dialogplacement.h"
#include "widgets/fonts.h"
#include "widgets/navigator.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QTest>

using namespace shop;
using namespace shop::testing;
using namespace Qt::StringLiterals;

namespace {

// One row that answers every list: each screen finds the keys it reads.
QByteArray anyRows()
{
    QJsonObject row{
        {"id", "1"}, {"idd", "1"}, {"id_user", "1"}, {"codebar", "6130000000017"},
        {"nomproduit", "Coque iPhone 1"}, {"prixt", "1500"}, {"prixt2", "1400"},
        {"prixg", "1000"}, {"qt", "3"}, {"qtt", "3"}, {"date", "2026-12-14"},
        {"numbon", "1001"}, {"nom", "Ali"}, {"prenom", "Ben"}, {"telephone", "0550000000"},
        {"numtelephone", "0550000000"}, {"card", "0550000000"}, {"cridite", "0"},
        {"cridi", "0"}, {"verssement", "1500"}, {"etat", "oui"}, {"taille", "M"},
        {"user", "admin"}, {"role", "plm"}, {"mot_de_pass", "x"}, {"priixbini", "500"},
        {"total", "1500"}, {"date_retour", "2026-12-20"}, {"problem", "ecran"},
        {"retour", "non"}, {"fournisseur", "Fourni"}, {"type", "telphone"},
        {"time", "10:00"}, {"heure", "10:00"}, {"prixv", "1500"}, {"marque", "M"},
        {"datexp", "2027-12-14"}, {"prix", "1500"}, {"nombre", "1"}};
    QJsonArray rows{row};
    QJsonObject second = row;
    second.insert("idd", "2");
    second.insert("nomproduit", "Écouteurs Bluetooth JBL");
    rows.append(second);
    return QJsonDocument(rows).toJson(QJsonDocument::Compact);
}

const char* const kReads[] = {
    "client.php", "crid1.php", "get_add.php", "getclient.php", "getvente.php", "historique.php",
    "mois.php", "repartion.php", "rip.php", "show.php", "stock.php", "user.php", "vent.php",
    "vente.php", "vented.php", "venteh.php", "vessale.php", "vessaleanne.php",
    "vessalemois.php", "year.php", "lastelment.php"};
const char* const kWrites[] = {
    "addclass.php", "addclient.php", "addventeclient.php", "advente.php", "cridi.php",
    "cridi2.php", "cridi3.php", "edit_time_vente.php", "edit_vente.php", "modefie_user.php",
    "modeprod.php", "modetat.php", "modetat3.php", "modproduit.php", "modrip.php",
    "modvente.php", "retour.php", "retourstock.php", "supprimer_facture.php", "suppro.php",
    "supproduit.php", "supuser.php", "supvente.php", "utulisateur.php"};

// Screens with what they are opened with; the web banner is left out (a browser engine).
struct ScreenOpening {
    QString name;
    QVariantMap args;
};
QList<ScreenOpening> screensToWalk()
{
    const QString shop = u"Amel Phone"_s;
    return {{u"ins"_s, {}}, {u"inscription"_s, {}}, {u"pro"_s, {}}, {u"MyHomePage"_s, {}},
            {u"enter"_s, {{u"nomboutique"_s, shop}}}, {u"enter3"_s, {}}, {u"stop"_s, {}},
            {u"rd"_s, {}}, {u"notifc"_s, {}}, {u"notifc1"_s, {}}, {u"state"_s, {}},
            {u"vente_details"_s, {}}, {u"ckientachat"_s, {}}, {u"add"_s, {}},
            {u"fournisseur"_s, {}}, {u"stock"_s, {}}, {u"enter2"_s, {}}, {u"themee"_s, {}},
            {u"update"_s, {}}, {u"cridi"_s, {}},
            {u"garanter"_s,
             {{u"nomproduit"_s, u"Coque iPhone 1"_s}, {u"boutique"_s, shop},
              {u"prixt"_s, u"1500"_s}, {u"numbon"_s, u"1001"_s}, {u"nom"_s, u"Ali"_s},
              {u"adrasse"_s, u"Alger"_s}, {u"telephone"_s, u"0550000000"_s}}},
            {u"para"_s, {}}, {u"barr"_s, {}}, {u"opp"_s, {}},
            {u"paramaitre"_s, {{u"back"_s, true}}}, {u"userh"_s, {}}, {u"sortie"_s, {}},
            {u"historique"_s, {}}, {u"reparation2"_s, {}}, {u"riparatione"_s, {}}};
}

} // namespace

class TestDialogsOnScreen : public QObject
{
    Q_OBJECT
    RecordingPeer m_peer;
    QStringList m_faults;
    QSet<QString> m_seen; // dialogs opened, by object name and class
    QString m_store;
    QString m_language;

    void settle()
    {
        // Until the screen's loads and their follow-ups have stopped asking the peer.
        qsizetype before = -1;
        for (int quiet = 0, turns = 0; quiet < 2 && turns < 60; ++turns) {
            const qsizetype now = m_peer.requests().size();
            quiet = now == before ? quiet + 1 : 0;
            before = now;
            QTest::qWait(10);
        }
    }

    static QList<QDialog*> openDialogs()
    {
        QList<QDialog*> open;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
                open.append(dialog);
        return open;
    }

    void look(const QString& where)
    {
        for (QDialog* dialog : openDialogs()) {
            if (!dialog->parentWidget())
                continue;
            const QString name = QString::fromLatin1(dialog->metaObject()->className()) + u' ' +
                                 dialog->objectName();
            // By hand: SHOP_TEST_SHOTS=<folder> keeps a picture of the whole screen at the
            // first showing of each dialog (window manager frames included under X11).
            const QString shots = qEnvironmentVariable("SHOP_TEST_SHOTS");
            if (!shots.isEmpty() && !m_seen.contains(name)) {
                QTest::qWait(150);
                dialog->screen()->grabWindow(0).save(
                    shots + u'/' + m_language + u'-' + where.section(u' ', 0, 0) + u'-' +
                    QString(name).replace(u' ', u'_') + u".png");
            }
            m_seen.insert(name);
            if (!checkOnScreen(dialog))
                m_faults.last().prepend(where + u": ");
        }
    }

    static void closeDialogs()
    {
        for (int round = 0; round < 5 && !openDialogs().isEmpty(); ++round) {
            for (QDialog* dialog : openDialogs())
                dialog->reject();
            QTest::qWait(1);
        }
    }

    void walk(const QString& language)
    {
        PreferenceStore& store = PreferenceStore::instance();
        store.setText(QLatin1String(keys::langage), language);
        m_language = language;
        // By hand: SHOP_TEST_DARK=1 walks in night mode.
        if (qEnvironmentVariableIsSet("SHOP_TEST_DARK"))
            store.setText(QLatin1String(keys::themeMode),
                          QStringLiteral(R"({"theme_mode":1,"default_theme_mode":0})"));
        // By hand: SHOP_TEST_ONLY=enter,userh walks only those screens.
        const QStringList only =
            qEnvironmentVariable("SHOP_TEST_ONLY").split(u',', Qt::SkipEmptyParts);
        for (const ScreenOpening& opening : screensToWalk()) {
            if (!only.isEmpty() && !only.contains(opening.name))
                continue;
            QMainWindow window;
            MyApp root(&window, store);
            registerScreens(root.navigator());
            window.setGeometry(window.screen()->availableGeometry());
            QPointer<QWidget> screen = root.navigator().replace(opening.name, opening.args);
            QVERIFY2(screen, qPrintable(opening.name));
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            settle();
            if (!screen) // a screen that hands over to another at once (the login's first run)
                screen = root.navigator().current();
            look(opening.name);

            // The triggers, counted once on the fresh screen.
            const auto buttons = [&screen] {
                QList<QAbstractButton*> found;
                if (!screen)
                    return found;
                for (QAbstractButton* b : screen->findChildren<QAbstractButton*>())
                    if (b->isVisibleTo(screen) && b->isEnabled() && b->window() == screen->window())
                        found.append(b);
                return found;
            };
            const auto lists = [&screen] {
                QList<QAbstractItemView*> found;
                if (!screen)
                    return found;
                for (QAbstractItemView* v : screen->findChildren<QAbstractItemView*>())
                    if (v->isVisibleTo(screen) && v->model() && v->model()->rowCount() > 0 &&
                        v->window() == screen->window())
                        found.append(v);
                return found;
            };
            const qsizetype buttonCount = buttons().size();
            const qsizetype listCount = lists().size();
            const int keys = 12;
            for (qsizetype t = 0; t < buttonCount + listCount + keys; ++t) {
                // A fresh screen whenever the last trigger took this one away.
                if (!screen || root.navigator().current() != screen || root.navigator().depth() != 1) {
                    screen = root.navigator().replace(opening.name, opening.args);
                    settle();
                    if (!screen)
                        screen = root.navigator().current();
                }
                const QString where = opening.name + u" trigger " + QString::number(t);
                if (t < buttonCount) {
                    const QList<QAbstractButton*> now = buttons();
                    if (t >= now.size())
                        continue;
                    QTest::mouseClick(now.at(t), Qt::LeftButton, {},
                                      now.at(t)->rect().center());
                } else if (t < buttonCount + listCount) {
                    const QList<QAbstractItemView*> now = lists();
                    if (t - buttonCount >= now.size())
                        continue;
                    QAbstractItemView* view = now.at(t - buttonCount);
                    for (int column = 0; column < view->model()->columnCount(); ++column) {
                        const QRect cell = view->visualRect(view->model()->index(0, column));
                        if (cell.isValid())
                            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
                        settle();
                        look(where);
                        closeDialogs();
                    }
                    continue;
                } else {
                    const int key = Qt::Key_F1 + int(t - buttonCount - listCount);
                    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget()
                                                                  : screen.data();
                    if (target)
                        QTest::keyClick(target, Qt::Key(key));
                }
                settle();
                look(where);
                closeDialogs();
                settle();
            }
            closeDialogs();
        }
    }

private slots:
    void initTestCase()
    {
        registerFonts();
        m_store = usePreferencesInTempDir();
        QVERIFY(m_peer.listen());
        pointServerAt(m_peer.baseUrl());
        for (const char* script : kReads)
            m_peer.serveRead(QString::fromLatin1(script), Fixture{200, anyRows()});
        for (const char* script : kWrites)
            m_peer.serveWrite(QString::fromLatin1(script), Fixture{200, "ok"});
        PreferenceStore& store = PreferenceStore::instance();
        store.setText(QLatin1String(keys::boutique), u"Amel Phone"_s);
        store.setText(QLatin1String(keys::typedeboutique), u"telphone"_s);
        store.setText(QLatin1String(keys::motdepass), u"yes"_s);
        store.setText(QLatin1String(keys::user), u"Ali"_s);
        store.setText(QLatin1String(keys::vir), u"yes"_s);
        store.setText(QLatin1String(keys::telephone), u"0550000000"_s);
        // No file dialog waits in a nested loop during the walk.
        setOpenFilesHandler([](const QStringList&) { return QStringList(); });
        // Faults are gathered and listed at the end, not stopped at.
        dialogFaultHandler() = [this](const QString& fault) { m_faults.append(fault); };

        // The run's screen is the one its CTest entry asked for.
        const QByteArray wanted = qgetenv("SHOP_TEST_SCREEN");
        if (!wanted.isEmpty()) {
            const QSize size = QGuiApplication::primaryScreen()->size();
            QCOMPARE(QString::number(size.width()) + u'x' + QString::number(size.height()),
                     QString::fromLatin1(wanted));
        }
    }

    void everyDialogLiesOnTheScreen_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("French") << QString::fromLatin1(values::francer);
        QTest::newRow("Arabic") << QString::fromLatin1(values::arabe);
    }

    void everyDialogLiesOnTheScreen()
    {
        QFETCH(QString, language);
        m_faults.clear();
        m_seen.clear();
        walk(language);
        qInfo().noquote() << "dialogs opened:" << QStringList(m_seen.begin(), m_seen.end()).join(u", ");
        // The walk reaches the dialogs: a walk that opens none checks nothing.
        if (!qEnvironmentVariableIsSet("SHOP_TEST_ONLY"))
            QVERIFY2(m_seen.size() >= 10, qPrintable(QString::number(m_seen.size())));
        QVERIFY2(m_faults.isEmpty(), qPrintable(m_faults.join(u'\n')));
    }
};

QTEST_MAIN(TestDialogsOnScreen)
#include "tst_dialogs_on_screen.moc"
