#include "access/inscription.h"
#include "access/loginrules.h"
#include "platform/passwordhash.h"
#include "platform/processlaunch.h"
#include "recordingpeer.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "testenv.h"
#include "widgets/focusclearer.h"
#include "widgets/icons.h"
#include "widgets/navigator.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace shop;
using shop::testing::Fixture;
using shop::testing::RecordingPeer;

namespace {

// One row of the user list in the server's field names; prenom is nom with "-p" added, which lets
// the log post's form be checked, while id_user and date are the same in every row.
QJsonObject userRow(const QString& card, const QString& password, const QString& role,
                    const QString& nom)
{
    QJsonObject row;
    row.insert("id_user", "1");
    row.insert("nom", nom);
    row.insert("prenom", QString(nom + QStringLiteral("-p")));
    row.insert("date", "");
    row.insert("card", card);
    row.insert("mot_de_pass", password);
    row.insert("role", role);
    return row;
}

QByteArray usersJson()
{
    // Static, so the hash is worked out once per run and not for each test.
    static const QString hash = hashPassword(QStringLiteral("secret"));
    const QJsonArray rows{
        userRow("", "", "plm", "Empty"), // an account saved with empty fields
        userRow("0550", hash, "plm", "Admin"),
        userRow("0660", "plain", "x", "Legacy"), // stored before passwords were hashed
        userRow("0770", "pw", "", "NoRole"),
        userRow("0880", "twice", "", "First"),
        userRow("0880", "twice", "plm", "Second"),
    };
    return QJsonDocument(rows).toJson(QJsonDocument::Compact);
}

// Whether `icon` draws the Material glyph `name` in the screen's placeholder ink.
bool sameIcon(const QIcon& icon, const QString& name, const QWidget* screen)
{
    // Both icons are rendered at 24 × 24 and their images compared, so the check is on what is
    // drawn, in the same placeholder ink.
    const QIcon expected = icons::icon(name, screen->palette().color(QPalette::PlaceholderText));
    return !icon.isNull() &&
           icon.pixmap(QSize(24, 24)).toImage() == expected.pixmap(QSize(24, 24)).toImage();
}

} // namespace

class TestLogin : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Numbers the preference files: each test writes to its own p1.json, p2.json and so on, so no
    // stored key carries over.
    int m_n = 0;
    // Lives for the whole run; init clears its request log and serves the fixtures again.
    RecordingPeer m_peer;
    std::unique_ptr<QStackedWidget> m_stack;
    std::unique_ptr<Navigator> m_nav;
    // Each match the notice starter was given, its role replaced by "shop|phone".
    QList<LoginMatch> m_notices;

    PreferenceStore& store() { return PreferenceStore::instance(); }

    // The screen fetches its user list by itself; callers wait on userListLoaded before typing.
    inscription* openLogin()
    {
        auto* screen = new inscription;
        m_nav->push(screen);
        return screen;
    }

    // One "METHOD target" text per request in arrival order, such as "GET /torvane/user.php".
    QStringList requestLine() const
    {
        QStringList lines;
        for (const auto& r : m_peer.requests())
            lines.append(QString::fromLatin1(r.method + ' ' + r.target));
        return lines;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_peer.listen());
        shop::testing::pointServerAt(m_peer.baseUrl());
        inscription::setNoticeStarter([this](const LoginMatch& who, const QString& shop,
                                             const QString& phone) {
            m_notices.append(who);
            m_notices.last().role = shop + QLatin1Char('|') + phone; // keeps what the notices got
        });
    }

    void init()
    {
        PreferenceStore::useFile(m_dir.filePath(QStringLiteral("p%1.json").arg(++m_n)));
        // Read back by the notice starter: matchTable expects "Amal|0550123456".
        store().setText(QLatin1String(keys::boutique), QStringLiteral("Amal"));
        store().setText(QLatin1String(keys::telephone), QStringLiteral("0550123456"));
        m_stack = std::make_unique<QStackedWidget>();
        m_nav = std::make_unique<Navigator>(m_stack.get());
        // Set so that screens reach the test's navigator; cleanup clears it before the navigator
        // goes.
        Navigator::setInstance(m_nav.get());
        // The home page is a plain label named MyHomePage, so reaching it shows as the navigator's
        // current objectName.
        m_nav->registerScreen(QStringLiteral("MyHomePage"), [](const QVariantMap&) {
            auto* w = new QLabel;
            w->setObjectName(QStringLiteral("MyHomePage"));
            return w;
        });
        m_peer.clearRequests();
        m_peer.serveRead(QStringLiteral("user.php"), Fixture{200, usersJson()});
        // The log post succeeds by default; failedLogPostStoresNothing serves a 500 in its place.
        m_peer.serveWrite(QStringLiteral("historique.php"), Fixture{200, "ok"});
        m_notices.clear();
    }

    void cleanup()
    {
        Navigator::setInstance(nullptr);
        // The navigator goes before the stack it was built on.
        m_nav.reset();
        m_stack.reset();
    }

    // flag is the value expected under the motdepass key: "yes" only for the row whose password is
    // hashed, "no" for the rows with plain passwords.
    void matchTable_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("nom"); // empty: no match
        QTest::addColumn<QString>("flag");
        QTest::newRow("hashed administrator") << "0550"
                                              << "secret"
                                              << "Admin"
                                              << "yes";
        QTest::newRow("wrong password") << "0550"
                                        << "Secret"
                                        << ""
                                        << "";
        // The typed phone is compared as typed: a space on either side gives no match.
        QTest::newRow("trailing space") << "0550 "
                                        << "secret"
                                        << ""
                                        << "";
        QTest::newRow("leading space") << " 0550"
                                       << "secret"
                                       << ""
                                       << "";
        QTest::newRow("legacy plain value") << "0660"
                                            << "plain"
                                            << "Legacy"
                                            << "no";
        // The hash text of another password, typed as is, must not match the hashed row.
        QTest::newRow("hash text typed as password") << "0550" << hashPassword("x") << ""
                                                     << "";
        QTest::newRow("empty role") << "0770"
                                    << "pw"
                                    << "NoRole"
                                    << "no";
        // Card 0880 is in two rows; the first, with the empty role, is the one expected to log in.
        QTest::newRow("first of two rows") << "0880"
                                           << "twice"
                                           << "First"
                                           << "no";
        // The row saved with an empty card and password must not match empty fields.
        QTest::newRow("empty fields never match") << ""
                                                  << ""
                                                  << ""
                                                  << "";
    }

    void matchTable()
    {
        QFETCH(QString, phone);
        QFETCH(QString, password);
        QFETCH(QString, nom);
        QFETCH(QString, flag);
        inscription* screen = openLogin();
        QTRY_VERIFY(screen->userListLoaded());
        QTest::keyClicks(screen->phoneField(), phone);
        QTest::keyClicks(screen->passwordField(), password);
        QTest::keyClick(screen->passwordField(), Qt::Key_Return);

        // No match: the screen fails, only the user list was requested, nothing is stored and no
        // notice starts. The 50 ms wait gives a stray log post time to arrive before the count.
        if (nom.isEmpty()) {
            QTRY_VERIFY(screen->failed());
            QTest::qWait(50);
            QCOMPARE(m_peer.requests().size(), 1); // only the user list
            QVERIFY(!store().contains(QLatin1String(keys::user)));
            QVERIFY(!store().contains(QLatin1String(keys::motdepass)));
            QVERIFY(m_notices.isEmpty());
            return;
        }
        QTRY_COMPARE(m_nav->current()->objectName(), QStringLiteral("MyHomePage"));
        QCOMPARE(store().text(QLatin1String(keys::user)), nom);
        // The store keeps the flag, not the typed password.
        QCOMPARE(store().text(QLatin1String(keys::motdepass)), flag);
        QCOMPARE(m_notices.size(), 1);
        QCOMPARE(m_notices.first().nom, nom);
        QCOMPARE(m_notices.first().role, QStringLiteral("Amal|0550123456"));
    }

    void logPostComesBeforeTheKeys()
    {
        inscription* screen = openLogin();
        QTRY_VERIFY(screen->userListLoaded());
        screen->phoneField()->setText(QStringLiteral("0550"));
        screen->passwordField()->setText(QStringLiteral("secret"));
        QSignalSpy stored(&store(), &PreferenceStore::changed);
        QTest::mouseClick(screen->nextButton(), Qt::LeftButton);
        // Checked right after the click: no key is written before the log post has answered.
        QVERIFY(stored.isEmpty()); // nothing before the login log has answered
        QTRY_COMPARE(stored.count(), 2);
        // The order is fixed: motdepass first, then user.
        QCOMPARE(stored.at(0).at(0).toString(), QStringLiteral("motdepass"));
        QCOMPARE(stored.at(1).at(0).toString(), QStringLiteral("user"));
        QCOMPARE(requestLine(),
                 QStringList({"GET /torvane/user.php", "POST /torvane/historique.php"}));
        const auto& post = m_peer.requests().at(1);
        // The log post carries the matched row's nom, prenom and card, in that order.
        QCOMPARE(post.form, (QList<QPair<QString, QString>>{
                                {"nom", "Admin"}, {"prenom", "Admin-p"}, {"card", "0550"}}));
    }

    void repeatedPressesMakeOneLogin()
    {
        inscription* screen = openLogin();
        QTRY_VERIFY(screen->userListLoaded());
        screen->phoneField()->setText(QStringLiteral("0550"));
        screen->passwordField()->setText(QStringLiteral("secret"));
        // Two direct calls and an Enter, all before the first check ends, must give one log post
        // (two requests in all) and one notice.
        screen->virifi();
        screen->virifi();
        QTest::keyClick(screen, Qt::Key_Enter);
        QTRY_COMPARE(m_nav->current()->objectName(), QStringLiteral("MyHomePage"));
        QTest::qWait(50);
        QCOMPARE(m_peer.requests().size(), 2);
        QCOMPARE(m_notices.size(), 1);
    }

    void failureMessages_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("phoneMessage");
        QTest::addColumn<QString>("passwordMessage");
        QTest::newRow("wrong") << "0550"
                               << "nope"
                               << "le numéro de telephone est incorrect"
                               << "pass word incorect";
        // The expected texts are compared exactly, double spaces included.
        QTest::newRow("both empty") << ""
                                    << ""
                                    << "enter votre  numéro  de telephone"
                                    << "enter votre mot de pass";
        QTest::newRow("empty password") << "0550"
                                        << ""
                                        << "le numéro de telephone est incorrect"
                                        << "enter votre mot de pass";
    }

    void failureMessages()
    {
        QFETCH(QString, phone);
        QFETCH(QString, password);
        QFETCH(QString, phoneMessage);
        QFETCH(QString, passwordMessage);
        inscription* screen = openLogin();
        QTRY_VERIFY(screen->userListLoaded());
        screen->phoneField()->setText(phone);
        screen->passwordField()->setText(password);
        screen->virifi();
        QTRY_COMPARE(screen->phoneMessage()->text(), phoneMessage);
        QCOMPARE(screen->passwordMessage()->text(), passwordMessage);
        // A failure leaves the typed texts in the fields.
        QCOMPARE(screen->phoneField()->text(), phone); // the typed texts stay
    }

    // The Argon2id check takes a good part of a second: the window goes on handling events
    // meanwhile, and the messages of the attempt before go as soon as the new one starts.
    void attemptIsCheckedOffTheUiThread()
    {
        inscription* screen = openLogin();
        QTRY_VERIFY(screen->userListLoaded());
        screen->phoneField()->setText(QStringLiteral("0550"));
        screen->passwordField()->setText(QStringLiteral("nope"));
        screen->virifi();
        QTRY_VERIFY(screen->failed());
        QCOMPARE(screen->passwordMessage()->text(), QStringLiteral("pass word incorect"));

        // A 2 ms timer counts ticks during the second check: if the check held the UI thread, the
        // ticks would not advance and fewer than 3 would be counted.
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(2);
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        ticker.start();
        screen->virifi();
        // Right after the new attempt starts, the failure is cleared and both messages go back to
        // their prompts, before the check has finished.
        QVERIFY(!screen->failed());
        QCOMPARE(screen->phoneMessage()->text(), QStringLiteral("votre numero de telephone"));
        QCOMPARE(screen->passwordMessage()->text(), QStringLiteral("votre mot de pass"));
        QTRY_VERIFY(screen->failed());
        QVERIFY2(ticks >= 3, qPrintable(QStringLiteral("%1 ticks during the check").arg(ticks)));
        QCOMPARE(screen->passwordMessage()->text(), QStringLiteral("pass word incorect"));
    }

    void serverDownLeavesTheLoginInert()
    {
        // Nothing answers at this address, so the user list never loads; the 100 ms wait lets the
        // fetch end.
        shop::testing::pointServerAt(shop::testing::unusedBaseUrl());
        inscription* screen = openLogin();
        QTest::qWait(100);
        screen->phoneField()->setText(QStringLiteral("0550"));
        screen->passwordField()->setText(QStringLiteral("secret"));
        // With no list the attempt must show no failure and start no notice; the last line points
        // the server back at the peer for the tests after.
        screen->virifi();
        QVERIFY(!screen->failed());
        QCOMPARE(screen->phoneMessage()->text(), QStringLiteral("votre numero de telephone"));
        QVERIFY(m_notices.isEmpty());
        shop::testing::pointServerAt(m_peer.baseUrl());
    }

    void failedLogPostStoresNothing()
    {
        // The log post now fails with a 500, after the user list has been served.
        m_peer.serveWrite(QStringLiteral("historique.php"), Fixture{500, "error"});
        inscription* screen = openLogin();
        QTRY_VERIFY(screen->userListLoaded());
        screen->phoneField()->setText(QStringLiteral("0550"));
        screen->passwordField()->setText(QStringLiteral("secret"));
        screen->virifi();
        // The user list and the failed log post.
        QVERIFY(m_peer.waitForRequests(2));
        QTest::qWait(50);
        QVERIFY(!store().contains(QLatin1String(keys::user)));
        // No key is stored and the login screen stays shown.
        QCOMPARE(m_nav->current(), screen);
        // The login can be tried again once the server takes the log entry.
        m_peer.serveWrite(QStringLiteral("historique.php"), Fixture{200, "ok"});
        screen->virifi();
        QTRY_COMPARE(m_nav->current()->objectName(), QStringLiteral("MyHomePage"));
    }

    void passwordIsMaskedUntilTheEyeIsOn()
    {
        inscription* screen = openLogin();
        QCOMPARE(screen->passwordField()->echoMode(), QLineEdit::Password);
        // The eye is the field's action named "eye"; each trigger flips the echo mode and swaps
        // its icon between visibility and visibility_off.
        auto* eye = screen->passwordField()->findChild<QAction*>(QStringLiteral("eye"));
        QVERIFY(eye);
        QVERIFY(sameIcon(eye->icon(), QStringLiteral("visibility"), screen));
        eye->trigger();
        QCOMPARE(screen->passwordField()->echoMode(), QLineEdit::Normal);
        QVERIFY(sameIcon(eye->icon(), QStringLiteral("visibility_off"), screen));
        eye->trigger();
        QCOMPARE(screen->passwordField()->echoMode(), QLineEdit::Password);
        QVERIFY(sameIcon(eye->icon(), QStringLiteral("visibility"), screen));
    }

    // The eye is a part of the password field: a click on it leaves the focus in the field,
    // so Enter still logs in.
    void enterLogsInAfterTheEyeWasClicked()
    {
        FocusClearer clearer;
        // Installed on the whole application for this test and removed at its end.
        qApp->installEventFilter(&clearer);
        inscription* screen = openLogin();
        // A shown, active window, so that clicks move the keyboard focus as they would for a user.
        m_stack->resize(1366, 768);
        m_stack->show();
        m_stack->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_stack.get()));
        QTRY_VERIFY(screen->userListLoaded());
        QTest::mouseClick(screen->phoneField(), Qt::LeftButton);
        QTest::keyClicks(screen->phoneField(), "0550");
        QTest::mouseClick(screen->passwordField(), Qt::LeftButton);
        QTest::keyClicks(screen->passwordField(), "secret");
        auto* eye = screen->passwordField()->findChild<QAction*>(QStringLiteral("eye"));
        QToolButton* eyeButton = nullptr;
        // The eye's button is the field's tool button whose default action is the eye; clicking it
        // is what a user does, unlike eye->trigger().
        for (QToolButton* each : screen->passwordField()->findChildren<QToolButton*>())
            if (each->defaultAction() == eye)
                eyeButton = each;
        QVERIFY(eyeButton);
        QTest::mouseClick(eyeButton, Qt::LeftButton);
        QCOMPARE(screen->passwordField()->echoMode(), QLineEdit::Normal);
        // The key goes where the keyboard sends it: the focused control, else the window.
        QWidget* keys = QApplication::focusWidget() ? QApplication::focusWidget() : m_stack.get();
        QTest::keyClick(keys, Qt::Key_Return);
        QTRY_COMPARE(m_nav->current()->objectName(), QStringLiteral("MyHomePage"));
        qApp->removeEventFilter(&clearer);
    }

    void quickSaleWindowIsLeftFromItsLogin_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("byEscape");
        QTest::addColumn<bool>("closes");
        // "shop" stands as the program's name, followed by the quick-sale arguments.
        const QStringList quick = QStringList{QStringLiteral("shop")} + quickSaleArguments();
        QTest::newRow("quick sale, its button") << quick << false << true;
        QTest::newRow("quick sale, Escape in the phone field") << quick << true << true;
        QTest::newRow("the shop's window, Escape")
            << QStringList{QStringLiteral("shop")} << true << false;
        // A list holding only this text must not count as a quick-sale start.
        QTest::newRow("an argument that only looks like it")
            << QStringList{QStringLiteral("--vente-rapide")} << true << false;
    }

    // A quick-sale window started by a counter covers the screen; with no window manager only
    // its own login lets the seller leave it. The shop's own window keeps its login.
    void quickSaleWindowIsLeftFromItsLogin()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, byEscape);
        QFETCH(bool, closes);
        setQuickSaleWindow(startedAsQuickSale(arguments));
        // The scope guard clears the quick-sale setting even when a check fails, so later tests
        // get the shop's window.
        const auto reset = qScopeGuard([] { setQuickSaleWindow(false); });
        inscription* screen = openLogin();
        m_stack->resize(1366, 768);
        m_stack->show();
        m_stack->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_stack.get()));
        // The close button exists only in the quick-sale window, and there it is visible.
        QCOMPARE(screen->closeButton() != nullptr, closes);
        if (closes)
            QVERIFY(screen->closeButton()->isVisible());
        if (byEscape) {
            QTest::mouseClick(screen->phoneField(), Qt::LeftButton);
            QTest::keyClick(screen->phoneField(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(screen->closeButton(), Qt::LeftButton);
        }
        // In the shop's window Escape in the phone field leaves the window shown.
        if (closes)
            QTRY_VERIFY(!m_stack->isVisible());
        else
            QVERIFY(m_stack->isVisible());
    }

    void fieldsCarryPersonAndLockIcons()
    {
        inscription* screen = openLogin();
        // The leading icon is the field's action with no objectName, which sets it apart from the
        // eye.
        const auto leading = [](QLineEdit* field) {
            for (QAction* action : field->actions())
                if (action->objectName().isEmpty())
                    return action->icon();
            return QIcon();
        };
        QVERIFY(sameIcon(leading(screen->phoneField()), QStringLiteral("person"), screen));
        QVERIFY(sameIcon(leading(screen->passwordField()), QStringLiteral("lock"), screen));
    }
};

// QTEST_MAIN builds the QApplication that the widgets and the application-wide filters need.
QTEST_MAIN(TestLogin)
#include "tst_login.moc"
