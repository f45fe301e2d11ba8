// Walks every registered screen at the screen size this run was started with (1366 x 768 or
// 1280 x 800, see CMakeLists.txt), in French and in Arabic: types a barcode into each of its
// fields (a counter's scan fills its cart), presses each of its buttons, taps the first row of
// each of its lists and presses its function keys; in each dialog reached for the first time
// it fills the empty fields and presses the buttons and taps the rows in turn, so that the
// prompts, forms and confirmations that open from dialogs are reached too. Every dialog that
// opens is checked (and by the application-wide dialog watch): opened through openDialog,
// wholly on the screen, its title shown inside it. A new dialog that a screen opens without
// the helper is caught here without a test of its own.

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
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace shop;
using namespace shop::testing;
using namespace Qt::StringLiterals;

namespace {

// One row that answers every list: each screen finds the keys it reads.
QByteArray anyRows()
{
    QJsonObject row{{"id", "1"},
                    {"idd", "1"},
                    {"id_user", "1"},
                    {"codebar", "6130000000017"},
                    {"nomproduit", "Coque iPhone 1"},
                    {"prixt", "1500"},
                    {"prixt2", "1400"},
                    {"prixg", "1000"},
                    {"qt", "3"},
                    {"qtt", "3"},
                    {"date", "2026-12-14"},
                    {"numbon", "1001"},
                    {"nom", "Ali"},
                    {"prenom", "Ben"},
                    {"telephone", "0550000000"},
                    {"numtelephone", "0550000000"},
                    {"card", "0550000000"},
                    {"cridite", "0"},
                    {"cridi", "0"},
                    {"verssement", "1500"},
                    {"etat", "oui"},
                    {"taille", "M"},
                    {"user", "admin"},
                    {"role", "plm"},
                    {"mot_de_pass", "x"},
                    {"priixbini", "500"},
                    {"total", "1500"},
                    {"date_retour", "2026-12-20"},
                    {"problem", "ecran"},
                    {"retour", "non"},
                    {"fournisseur", "Fourni"},
                    {"type", "telphone"},
                    {"time", "10:00"},
                    {"heure", "10:00"},
                    {"prixv", "1500"},
                    {"marque", "M"},
                    {"datexp", "2027-12-14"},
                    {"prix", "1500"},
                    {"nombre", "1"},
                    {"stock", "3"},
                    {"qtac", "3"},
                    {"numfornuseur", "1"},
                    {"nomfornuseur", "Fourni"},
                    {"prixg2", "1000"},
                    {"prixbene", "500"},
                    {"prixbene2", "500"}};
    QJsonArray rows{row};
    QJsonObject second = row;
    second.insert("idd", "2");
    // A long name, as shops write them: the dialogs that list it keep it clear of its price.
    second.insert("nomproduit", "Coque iPhone 15 Pro Max silicone transparente");
    rows.append(second);
    return QJsonDocument(rows).toJson(QJsonDocument::Compact);
}

const char* const kReads[] = {
    "client.php",     "crid1.php",   "get_add.php",     "getclient.php",   "getvente.php",
    "historique.php", "mois.php",    "repartion.php",   "rip.php",         "show.php",
    "stock.php",      "user.php",    "vent.php",        "vente.php",       "vented.php",
    "venteh.php",     "vessale.php", "vessaleanne.php", "vessalemois.php", "year.php",
    "lastelment.php"};
const char* const kWrites[] = {"addclass.php",
                               "addclient.php",
                               "addventeclient.php",
                               "advente.php",
                               "cridi.php",
                               "cridi2.php",
                               "cridi3.php",
                               "edit_time_vente.php",
                               "edit_vente.php",
                               "modefie_user.php",
                               "modeprod.php",
                               "modetat.php",
                               "modetat3.php",
                               "modproduit.php",
                               "modrip.php",
                               "modvente.php",
                               "retour.php",
                               "retourstock.php",
                               "supprimer_facture.php",
                               "suppro.php",
                               "supproduit.php",
                               "supuser.php",
                               "supvente.php",
                               "utulisateur.php"};

// Screens with what they are opened with; the web banner is left out (a browser engine).
struct ScreenOpening {
    QString name;
    QVariantMap args;
};
QList<ScreenOpening> screensToWalk()
{
    const QString shop = u"Amel Phone"_s;
    return {{u"ins"_s, {}},
            {u"inscription"_s, {}},
            {u"pro"_s, {}},
            {u"MyHomePage"_s, {}},
            {u"enter"_s, {{u"nomboutique"_s, shop}}},
            {u"enter3"_s, {}},
            {u"stop"_s, {}},
            {u"rd"_s, {}},
            {u"notifc"_s, {}},
            {u"notifc1"_s, {}},
            {u"state"_s, {}},
            {u"vente_details"_s, {}},
            {u"ckientachat"_s, {}},
            {u"add"_s, {}},
            {u"fournisseur"_s, {}},
            {u"stock"_s, {}},
            {u"enter2"_s, {}},
            {u"themee"_s, {}},
            {u"update"_s, {}},
            {u"cridi"_s, {}},
            {u"garanter"_s,
             {{u"nomproduit"_s, u"Coque iPhone 1"_s},
              {u"boutique"_s, shop},
              {u"prixt"_s, u"1500"_s},
              {u"numbon"_s, u"1001"_s},
              {u"nom"_s, u"Ali"_s},
              {u"adrasse"_s, u"Alger"_s},
              {u"telephone"_s, u"0550000000"_s}}},
            {u"para"_s, {}},
            {u"barr"_s, {}},
            {u"opp"_s, {}},
            {u"paramaitre"_s, {{u"back"_s, true}}},
            {u"userh"_s, {}},
            {u"sortie"_s, {}},
            {u"historique"_s, {}},
            {u"reparation2"_s, {}},
            {u"riparatione"_s, {}}};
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

    // A dialog's name in the list of those reached: its class and object name and, for the
    // questions (which share both), the start of their text.
    static QString nameOf(const QDialog* dialog)
    {
        QString name =
            QString::fromLatin1(dialog->metaObject()->className()) + u' ' + dialog->objectName();
        if (const auto* text =
                dialog->findChild<QLabel*>(u"questionText"_s, Qt::FindDirectChildrenOnly))
            name += u"\"" + text->text().left(24) + u'"';
        // Unnamed ones by the screen or dialog they open over.
        if (dialog->objectName().isEmpty() && dialog->parentWidget())
            name +=
                u" over " + QString::fromLatin1(dialog->parentWidget()->metaObject()->className());
        return name;
    }

    // Returns the dialogs seen for the first time.
    QList<QPointer<QDialog>> look(const QString& where)
    {
        QList<QPointer<QDialog>> first;
        QList<QPointer<QDialog>> open;
        for (QDialog* dialog : openDialogs())
            open.append(dialog);
        for (const QPointer<QDialog>& dialog : std::as_const(open)) {
            if (!dialog || !dialog->isVisible() || !dialog->parentWidget())
                continue;
            const QString name = nameOf(dialog);
            // By hand: SHOP_TEST_SHOTS=<folder> keeps a picture of the whole screen at the
            // first showing of each dialog (window manager frames included under X11).
            const QString shots = qEnvironmentVariable("SHOP_TEST_SHOTS");
            if (!shots.isEmpty() && !m_seen.contains(name)) {
                QTest::qWait(150);
                dialog->screen()->grabWindow(0).save(shots + u'/' + m_language + u'-' +
                                                     where.section(u' ', 0, 0) + u'-' +
                                                     QString(name).replace(u' ', u'_') + u".png");
            }
            if (!m_seen.contains(name)) {
                first.append(dialog);
                qInfo().noquote() << "reached" << name << "at" << where;
                m_seen.insert(name);
                checkLongMessage(dialog, where);
                if (!dialog)
                    continue;
            }
            m_seen.insert(name);
            if (!checkOnScreen(dialog))
                m_faults.last().prepend(where + u": ");
            // Its title inside it, where it has one.
            const QString title = dialog->windowTitle().trimmed();
            if (!title.isEmpty()) {
                bool shown = false;
                for (const QLabel* label : dialog->findChildren<QLabel*>())
                    shown = shown || (label->isVisible() && label->text().trimmed() == title);
                if (!shown)
                    m_faults.append(where + u": " + name + u" shows its title \"" + title +
                                    u"\" nowhere inside");
            }
        }
        return first;
    }

    // What a dialog says once it shows (a refusal, a wait for the server) goes into one of its
    // empty word-wrapped labels: a long message there reads whole, every line of it inside the
    // dialog, and the dialog stays on the screen. The label is given back as it was.
    void checkLongMessage(QDialog* dialog, const QString& where)
    {
        const QString message =
            m_language == QLatin1String(values::francer)
                ? u"Paiement non enregistré : la ligne de crédit a été reprise depuis une autre "
                  u"caisse, ou le serveur local n'a pas encore répondu. Le programme vérifie "
                  u"lui-même ce qui a été enregistré ; réessayez dans un instant."_s
                : u"لم يسجل الدفع: أُرجع سطر الدين من صندوق آخر، أو لم يرد الخادم المحلي بعد. "
                  u"يتحقق البرنامج بنفسه مما سُجل؛ أعد المحاولة بعد لحظة."_s;
        QPointer<QDialog> alive(dialog);
        QList<QPointer<QLabel>> messages;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            // A page of a stack (a preview's error page) shows only in place of the others.
            if (label->wordWrap() && label->text().isEmpty() && label->window() == dialog &&
                label->parentWidget()->isVisibleTo(dialog) &&
                !qobject_cast<QStackedWidget*>(label->parentWidget()))
                messages.append(label);
        for (const QPointer<QLabel>& label : std::as_const(messages)) {
            if (!alive || !alive->isVisible() || !label)
                return;
            const bool shown = label->isVisibleTo(dialog);
            label->setText(message);
            label->show();
            for (int turn = 0; turn < 5; ++turn) {
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
            }
            if (!alive || !label)
                return;
            const QRect inside = QRect(label->mapTo(dialog, QPoint()), label->size());
            const int needs = label->heightForWidth(label->width());
            if (needs > label->height() || !dialog->rect().contains(inside))
                m_faults.append(u"%1: %2's message \"%3\" needs %4 px high, has %5 at %6,%7 in a "
                                "dialog %8x%9"_s.arg(where, nameOf(dialog), label->objectName())
                                    .arg(needs)
                                    .arg(label->height())
                                    .arg(inside.x())
                                    .arg(inside.y())
                                    .arg(dialog->width())
                                    .arg(dialog->height()));
            if (!checkOnScreen(dialog))
                m_faults.last().prepend(where + u" with a long message: "_s);
            label->clear();
            label->setVisible(shown);
        }
    }

    // A person's way through a dialog just reached: fills its empty fields with a number
    // every form takes (a bon number, a price, a quantity), then presses each of its buttons
    // and taps the first row of its lists, looking at what opens over it. Nested once: the
    // dialogs that open here are looked at, not walked.
    void walkInside(QDialog* dialog, const QString& where)
    {
        QPointer<QDialog> alive(dialog);
        for (QLineEdit* field : dialog->findChildren<QLineEdit*>()) {
            if (field->isVisibleTo(dialog) && field->isEnabled() && !field->isReadOnly() &&
                field->text().isEmpty() && field->window() == dialog) {
                QTest::keyClicks(field, u"1001"_s);
                settle();
                if (!alive || !alive->isVisible()) {
                    look(where + u" typing");
                    closeDialogs();
                    return;
                }
            }
        }
        const QList<QDialog*> before = openDialogs();
        const auto closeOver = [&before] {
            for (int round = 0; round < 3; ++round) {
                for (QDialog* d : openDialogs())
                    if (!before.contains(d))
                        d->reject();
                QTest::qWait(1);
            }
        };
        QList<QPointer<QAbstractButton>> buttons;
        for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
            // A tool button's menu runs a loop of its own until it closes: passed over.
            const auto* tool = qobject_cast<QToolButton*>(b);
            if (b->isVisibleTo(dialog) && b->isEnabled() && b->window() == dialog &&
                !(tool && tool->menu()))
                buttons.append(b);
        }
        for (const QPointer<QAbstractButton>& b : buttons) {
            if (!alive || !alive->isVisible())
                return;
            if (!b || !b->isVisible() || !b->isEnabled())
                continue;
            const QString pressed = where + u" > " + b->objectName(); // b may go with it
            QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
            settle();
            look(pressed);
            closeOver();
        }
        if (!alive || !alive->isVisible())
            return;
        for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>()) {
            if (!alive || !alive->isVisible())
                return;
            if (!view->isVisibleTo(dialog) || !view->model() || view->model()->rowCount() == 0)
                continue;
            const QRect cell = view->visualRect(view->model()->index(0, 0));
            if (!cell.isValid())
                continue;
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
            settle();
            look(where + u" > row");
            closeOver();
        }
    }

    // Looks at what a trigger opened and walks into the dialogs reached for the first time.
    void lookAndWalk(const QString& where)
    {
        for (const QPointer<QDialog>& dialog : look(where)) {
            // The program's own dialogs; Qt's (the print dialog and its page setup) are only
            // looked at.
            const QByteArray type(dialog ? dialog->metaObject()->className() : "");
            if (dialog && dialog->isVisible() && (type == "QDialog" || type.startsWith("shop::")))
                walkInside(dialog, where);
        }
    }

    // What a person does first on a screen with fields: types the barcode the lists hold
    // and presses Enter (a counter's scan fills its cart, and its cart's rows open their
    // dialogs), then empties the field again so that no list stays filtered.
    // Answers how many fields it typed into.
    qsizetype typeIntoFields(const QPointer<QWidget>& screen, const QString& where)
    {
        if (!screen)
            return 0;
        QList<QPointer<QLineEdit>> fields;
        for (QLineEdit* field : screen->findChildren<QLineEdit*>())
            if (field->isVisibleTo(screen) && field->isEnabled() && !field->isReadOnly() &&
                field->window() == screen->window() && field->echoMode() == QLineEdit::Normal)
                fields.append(field);
        for (const QPointer<QLineEdit>& field : fields) {
            if (!screen || !field || !field->isVisible())
                return fields.size();
            field->setFocus();
            QTest::keyClicks(field, u"6130000000017"_s);
            QTest::keyClick(field, Qt::Key_Return);
            settle();
            lookAndWalk(where + u" typing");
            closeDialogs();
            if (field && field->isVisible() && !field->text().isEmpty()) {
                field->selectAll();
                QTest::keyClick(field, Qt::Key_Backspace);
                settle();
            }
        }
        return fields.size();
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
            lookAndWalk(opening.name);
            // Two passes over the triggers: on the screen as it opens, then once more on a
            // screen whose fields were typed into (a counter with its cart filled), where the
            // screen has fields.
            bool typed = false;
            // A fresh screen whenever the last step took this one away.
            const auto keepScreen = [&] {
                if (screen && root.navigator().current() == screen && root.navigator().depth() == 1)
                    return;
                screen = root.navigator().replace(opening.name, opening.args);
                settle();
                if (!screen)
                    screen = root.navigator().current();
                if (typed)
                    typeIntoFields(screen, opening.name);
            };
            for (int pass = 0; pass < 2; ++pass) {
                if (pass == 1) {
                    typed = true;
                    keepScreen();
                    if (typeIntoFields(screen, opening.name) == 0)
                        break;
                    keepScreen();
                }

                // The triggers, counted once on the fresh screen.
                const auto buttons = [&screen] {
                    QList<QAbstractButton*> found;
                    if (!screen)
                        return found;
                    for (QAbstractButton* b : screen->findChildren<QAbstractButton*>())
                        if (b->isVisibleTo(screen) && b->isEnabled() &&
                            b->window() == screen->window())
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
                // The function keys once: the typed pass is for what the filled rows open.
                const int keys = typed ? 0 : 12;
                for (qsizetype t = 0; t < buttonCount + listCount + keys; ++t) {
                    keepScreen();
                    const QString where = opening.name + (typed ? u" typed" : u"") + u" trigger " +
                                          QString::number(t);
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
                                QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                                                  cell.center());
                            settle();
                            lookAndWalk(where);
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
                    lookAndWalk(where);
                    closeDialogs();
                    settle();
                }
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
        // A menu runs a loop of its own until it closes: one that a tap opens is closed at
        // once, so that the walk goes on.
        auto* menus = new QTimer(this);
        connect(menus, &QTimer::timeout, this, [] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
                menu->close();
        });
        menus->start(50);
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
        qInfo().noquote() << "dialogs opened:"
                          << QStringList(m_seen.begin(), m_seen.end()).join(u", ");
        // The walk reaches the dialogs: a walk that opens none checks nothing.
        if (!qEnvironmentVariableIsSet("SHOP_TEST_ONLY"))
            QVERIFY2(m_seen.size() >= 10, qPrintable(QString::number(m_seen.size())));
        QVERIFY2(m_faults.isEmpty(), qPrintable(m_faults.join(u'\n')));
    }
};

QTEST_MAIN(TestDialogsOnScreen)
#include "tst_dialogs_on_screen.moc"
