/*
 * Tests the user administration screens and the login log against a local recording peer: the add
 * form (paramaitre), the user list with its edit, delete and details dialogs (userh), and the
 * login log search (sortie). initTestCase keeps preferences in a temporary folder, starts the peer
 * and points the server address at it. It then sets the replies to the list, log and write
 * scripts. Recorded requests are cleared before each test, so requestsTo sees only that test's
 * traffic. Tests that swap a reply, the server address or a preference set it back, so later tests
 * see the shared fixtures again.
 */
#include "access/loginrules.h"
#include "admin/paramaitre.h"
#include "admin/sortie.h"
#include "admin/userform.h"
#include "admin/userh.h"
#include "admin/userrules.h"
#include "platform/passwordhash.h"
#include "recordingpeer.h"
#include "records/localserver.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "testenv.h"
#include "widgets/listtable.h"

#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <sys/resource.h>

using namespace shop;
using namespace shop::testing;
using namespace Qt::StringLiterals;

namespace {

// Compact text keeps a fixture body to one line; every read fixture here is a JSON array of row
// objects.
QByteArray json(const QJsonArray& rows)
{
    return QJsonDocument(rows).toJson(QJsonDocument::Compact);
}

// One row of the login log; only the card and date vary between rows, and nom defaults to "N"
// unless a test needs a long name.
QJsonObject login(const QString& card, const QString& date, const QString& nom = "N")
{
    return {{"nom", nom}, {"prenom", "P"}, {"date", date}, {"card", card}};
}

// The form's keys in the order the request holds them; comparing against a QStringList therefore
// checks their order as well as which keys were sent.
QStringList formKeys(const RecordedRequest& request)
{
    QStringList k;
    for (const auto& [key, value] : request.form)
        k << key;
    return k;
}

// The braced lists the tests pass give name, first name, date, card and password in that order, as
// the posted keys show.
void fill(UserForm* form, const users::UserFields& f)
{
    form->setFields(f);
}

// Holds the address space a little above what the process maps now, so that the password hash
// (which asks for tens of megabytes at once) cannot get its memory; lifted when it goes.
class ShortOfMemory
{
    // The limits in force on entry, put back by the destructor.
    rlimit m_saved{};

public:
    ShortOfMemory()
    {
        // The VmSize line gives the mapped size in kB. For "VmSize:   200000 kB" the cut after the
        // label is trimmed to "200000 kB", its first word is 200000, and the new soft limit is
        // (200000 + 16384) * 1024 bytes. This leaves 16 MiB of headroom, and the hard limit is
        // kept.
        getrlimit(RLIMIT_AS, &m_saved);
        QFile status(u"/proc/self/status"_s);
        status.open(QIODevice::ReadOnly);
        const QByteArray text = status.readAll();
        const qsizetype at = text.indexOf("VmSize:");
        const QByteArray kb = text.mid(at + 7, text.indexOf('\n', at) - at - 7).trimmed();
        rlimit low = m_saved;
        low.rlim_cur = rlim_t(kb.split(' ').first().toLongLong() + 16 * 1024) * 1024;
        setrlimit(RLIMIT_AS, &low);
    }
    // Because the limit is lifted here, a block scope around the object bounds how long
    // allocations can fail.
    ~ShortOfMemory() { setrlimit(RLIMIT_AS, &m_saved); }
};

} // namespace

class TestUsers : public QObject
{
    Q_OBJECT
    RecordingPeer m_peer;

    // Card 0550 logs in three times over two distinct dates and card 0660 once. The search test
    // counts three results and two dates for 0550 from these rows. Tests that replace show.php
    // call this again to restore them.
    void serveLoginLog()
    {
        m_peer.serveRead(
            "show.php",
            Fixture{200, json({login("0550", "2026-12-01"), login("0550", "2026-12-01"),
                               login("0660", "2026-12-02"), login("0550", "2026-12-03")})});
    }

private slots:
    // Preferences must point at the temporary folder before any screen reads them, and the peer
    // must listen before its base URL exists.
    void initTestCase()
    {
        usePreferencesInTempDir();
        QVERIFY(m_peer.listen());
        pointServerAt(m_peer.baseUrl());
        // The one account every list test sees: id 4 with a recognisable password that the details
        // test checks is never shown.
        m_peer.serveRead("user.php",
                         Fixture{200, json({QJsonObject{{"id_user", "4"},
                                                        {"nom", "Ali"},
                                                        {"prenom", "B"},
                                                        {"date", "1990"},
                                                        {"card", "0550123"},
                                                        {"mot_de_pass", "a-very-long-password"},
                                                        {"role", "plm"}}})});
        serveLoginLog();
        // Each write script answers 200 "ok" unless a test overrides a single reply.
        for (const char* script : {"utulisateur.php", "modefie_user.php", "supuser.php"})
            m_peer.serveWrite(QString::fromLatin1(script), Fixture{200, "ok"});
    }

    // Screens built in earlier tests may have read the list; clearing makes counts such as
    // "user.php read once" refer to this test alone.
    void init() { m_peer.clearRequests(); }

    // The new account carries only the five fields, its password as a hash, and can sign in.
    void addPostsFiveFieldsWithAHashThatSignsIn()
    {
        paramaitre screen;
        fill(screen.form(), {"Ali", "Ben", "12/3/90", "0661", "s3cret"});
        screen.form()->ajouter()->click();
        // value(0) below yields an empty request if none arrived, so a missing post fails the key
        // comparison instead of crashing.
        QVERIFY(m_peer.waitForRequests(1));
        const RecordedRequest post = m_peer.requestsTo("/torvane/utulisateur.php").value(0);
        QCOMPARE(formKeys(post), QStringList({"nom", "prenom", "date", "card", "mot_de_pass"}));
        QCOMPARE(formValue(post, "date"), QString("12/3/90"));
        const QString stored = formValue(post, "mot_de_pass");
        // The posted password must differ from the typed text and still verify against it.
        QVERIFY(stored != "s3cret");
        QVERIFY(passwordMatches("s3cret", stored));
        // A row shaped like a user.php row, holding the posted hash, must accept the right
        // password at sign-in and refuse a wrong one.
        ServerRow row;
        row.insert("card", "0661");
        row.insert("mot_de_pass", stored);
        row.insert("role", "");
        QVERIFY(findLogin({row}, "0661", "s3cret").has_value());
        QVERIFY(!findLogin({row}, "0661", "other").has_value());
        // QTRY because the form empties only once the server's reply has arrived.
        QTRY_VERIFY(screen.form()->field("nom")->text().isEmpty());
    }

    void emptyPhoneOrPasswordPostsNothing_data()
    {
        // Each row leaves one required field empty and names the label under that field that must
        // show the refusal.
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("refusedUnder");
        QTest::newRow("no phone") << ""
                                  << "pw"
                                  << "cardUnder";
        QTest::newRow("no password") << "0661"
                                     << ""
                                     << "mot_de_passUnder";
    }
    void emptyPhoneOrPasswordPostsNothing()
    {
        QFETCH(QString, card);
        QFETCH(QString, password);
        QFETCH(QString, refusedUnder);
        paramaitre screen;
        fill(screen.form(), {"Ali", "Ben", "", card, password});
        screen.form()->ajouter()->click();
        // Gives a post that should not exist time to be recorded before checking that none
        // arrived.
        QTest::qWait(100);
        QVERIFY(m_peer.requestsTo("/torvane/utulisateur.php").isEmpty());
        auto* under = screen.form()->findChild<QLabel*>(refusedUnder);
        QVERIFY(under->text().startsWith("enter votre"));
        QCOMPARE(screen.form()->field("nom")->text(), QString("Ali"));
    }

    // Only a post the server accepted empties the form.
    void failedAddKeepsTheFields_data()
    {
        // Status 0 points the client at an unused address so the post fails to connect; the other
        // rows override only the add script's reply.
        QTest::addColumn<int>("status"); // 0: server down
        QTest::addColumn<bool>("emptied");
        QTest::newRow("server down") << 0 << false;
        QTest::newRow("500") << 500 << false;
        QTest::newRow("200") << 200 << true;
    }
    void failedAddKeepsTheFields()
    {
        QFETCH(int, status);
        QFETCH(bool, emptied);
        if (status == 0)
            pointServerAt(unusedBaseUrl());
        else
            m_peer.serveNext("POST", "/torvane/utulisateur.php", Fixture{status, "x"});
        paramaitre screen;
        QSignalSpy posted(&screen, &paramaitre::posted);
        fill(screen.form(), {"Ali", "Ben", "", "0661", "pw"});
        screen.form()->ajouter()->click();
        // posted carries whether the server accepted the post; a failed connection can take a
        // while, hence the long wait.
        QVERIFY(posted.wait(10000));
        // The address is set back before any comparison, so a failing QCOMPARE, which returns at
        // once, cannot leave later tests talking to the unused address.
        pointServerAt(m_peer.baseUrl());
        // Only the 200 row empties the card and password and hides the message; the failures keep
        // both fields and show the message.
        QCOMPARE(posted.at(0).at(0).toBool(), emptied);
        QCOMPARE(screen.form()->field("card")->text().isEmpty(), emptied);
        QCOMPARE(screen.form()->field("mot_de_pass")->text().isEmpty(), emptied);
        QCOMPARE(screen.form()->findChild<QLabel*>("message")->isVisibleTo(screen.form()),
                 !emptied);
    }

    // A password that cannot be hashed is never posted in its place: nothing is sent and the
    // form says why, keeping what was typed.
    void passwordThatCannotBeHashedPostsNothing_data()
    {
        // The add form comes from paramaitre and the edit form from the list's dialog on row 0;
        // both must refuse in the same way.
        QTest::addColumn<bool>("edit");
        QTest::newRow("add") << false;
        QTest::newRow("edit") << true;
    }
    void passwordThatCannotBeHashedPostsNothing()
    {
        QFETCH(bool, edit);
        paramaitre adding;
        userh list;
        // The list must hold its row before openEdit(0) can find an account.
        QTRY_VERIFY(list.loaded());
        if (edit)
            list.openEdit(0);
        UserForm* form = edit ? list.editForm() : adding.form();
        fill(form, {"Ali", "Ben", "", "0661", "s3cret"});
        // Drops the list's own read of user.php so only a write would be seen.
        m_peer.clearRequests();
        {
            ShortOfMemory limit;
            form->ajouter()->click();
        }
        QTest::qWait(200);
        QVERIFY(m_peer.requestsTo(edit ? "/torvane/modefie_user.php" : "/torvane/utulisateur.php")
                    .isEmpty());
        auto* message = form->findChild<QLabel*>("message");
        QVERIFY(message->isVisibleTo(form));
        QVERIFY(message->text().contains(u"mot de passe"_s));
        QCOMPARE(form->field("mot_de_pass")->text(), QString("s3cret"));
    }

    void editAndDeleteSendTheirKeysAndReadTheListAgain()
    {
        userh screen;
        // One row, from the user.php fixture, must be loaded before editing.
        QTRY_VERIFY(screen.loaded());
        QCOMPARE(screen.rows().size(), 1);
        m_peer.clearRequests();

        screen.openEdit(0);
        fill(screen.editForm(), {"Ali", "Ben", "", "0661", "pw"});
        QSignalSpy written(&screen, &userh::written);
        screen.editForm()->ajouter()->click();
        QVERIFY(written.wait());
        const RecordedRequest edit = m_peer.requestsTo("/torvane/modefie_user.php").value(0);
        // The edit post is the add form's five keys followed by id_user, taken from the row being
        // edited ("4").
        QCOMPARE(formKeys(edit),
                 QStringList({"nom", "prenom", "date", "card", "mot_de_pass", "id_user"}));
        QCOMPARE(formValue(edit, "id_user"), QString("4"));
        QVERIFY(passwordMatches("pw", formValue(edit, "mot_de_pass")));
        // After a successful write the list reads user.php again, once per write, since requests
        // were cleared at the start.
        QTRY_COMPARE(m_peer.requestsTo("/torvane/user.php").size(), 1);
        QVERIFY(screen.editForm()->field("card")->text().isEmpty());

        screen.delet_user("4");
        QVERIFY(written.wait());
        // A delete sends the id alone, then triggers a second read of the list.
        QCOMPARE(formKeys(m_peer.requestsTo("/torvane/supuser.php").value(0)),
                 QStringList({"id_user"}));
        QTRY_COMPARE(m_peer.requestsTo("/torvane/user.php").size(), 2);
    }

    // The edit texts stay with the screen: a second row's dialog shows what was typed for the
    // first; an empty password there posts nothing.
    void editTextsOutliveTheirDialog()
    {
        userh screen;
        QTRY_VERIFY(screen.loaded());
        QDialog* first = screen.openEdit(0);
        fill(screen.editForm(), {"typed", "", "", "0661", ""});
        // Closing the dialog must not drop what was typed: reopening shows the same text, so the
        // form outlives each dialog.
        first->close();
        QTest::qWait(20);
        screen.openEdit(0);
        QCOMPARE(screen.editForm()->field("nom")->text(), QString("typed"));
        m_peer.clearRequests();
        // The card is filled but the password is empty, so the click must post nothing.
        screen.editForm()->ajouter()->click();
        QTest::qWait(100);
        QVERIFY(m_peer.requestsTo("/torvane/modefie_user.php").isEmpty());
    }

    // The edit dialog stands beside the list, not over its rows and their icons.
    void editDialogLeavesTheRowsInSight()
    {
        QMainWindow window;
        auto* screen = new userh;
        window.setCentralWidget(screen);
        // Filling the available screen gives the dialog room to stand beside the list.
        window.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(screen->loaded());
        ListTable* list = screen->list();
        QTRY_VERIFY(list->isVisible() && list->model()->rowCount() == 1);
        QDialog* dialog = screen->openEdit(0);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // Where it stands once its opening is done (it is centred on the next turns).
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // The rows stand one under the other down the band: the dialog keeps clear of their
        // column, whichever row it would cover.
        const QRect rowOnScreen(list->viewport()->mapToGlobal(QPoint(0, 0)),
                                QSize(list->viewport()->width(), list->rowHeight(0)));
        // The frame must lie wholly to the left or right of the row band; QRect::right() is the
        // last pixel inside, hence the strict comparisons.
        const QRect frame = dialog->frameGeometry();
        QVERIFY2(
            frame.left() > rowOnScreen.right() || frame.right() < rowOnScreen.left(),
            qPrintable(QStringLiteral("the dialog at x %1..%2 stands over the rows at x %3..%4")
                           .arg(frame.left())
                           .arg(frame.right())
                           .arg(rowOnScreen.left())
                           .arg(rowOnScreen.right())));
        dialog->close();
    }

    // An account of a long name in the list's band, as the administrator opens the page: the
    // name gives way (its usual start kept, then "…"), the three buttons stay whole in the
    // list, nothing scrolls sideways, and a click on a row's button does what it shows.
    void longNameLeavesTheButtonsInTheList()
    {
        // A name and first name longer than the band can show, replacing the usual one-row
        // fixture.
        const QString nom = u"Abdelkader Benmoussa Ould Sidi Mohammed El Hadj"_s;
        m_peer.serveRead("user.php",
                         Fixture{200, json({QJsonObject{{"id_user", "4"},
                                                        {"nom", nom},
                                                        {"prenom", "Benyoucef Zineddine"},
                                                        {"date", "1990"},
                                                        {"card", "0550123"},
                                                        {"mot_de_pass", "x"},
                                                        {"role", "plm"}}})});
        // Restores the default account even when a check returns early, because tests that follow
        // expect "Ali" with the long password.
        const auto restore = qScopeGuard([this] {
            m_peer.serveRead("user.php",
                             Fixture{200, json({QJsonObject{{"id_user", "4"},
                                                            {"nom", "Ali"},
                                                            {"prenom", "B"},
                                                            {"date", "1990"},
                                                            {"card", "0550123"},
                                                            {"mot_de_pass", "a-very-long-password"},
                                                            {"role", "plm"}}})});
        });
        QMainWindow window;
        auto* screen = new userh;
        window.setCentralWidget(screen);
        window.resize(1066, 728); // beside the home's menu on a 1366 screen
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ListTable* list = screen->list();
        QTRY_VERIFY(list->isVisible() && list->model()->rowCount() == 1);
        // Lets the layout settle after the row appears, before cells are measured.
        QTest::qWait(20);
        QStringList wrong;
        if (list->horizontalScrollBar()->isVisible())
            wrong << u"the list scrolls sideways"_s;
        // Each button column's cell must lie wholly inside the viewport and show its model text
        // unshortened.
        for (const int column : {userh::Picture, userh::Delete, userh::Edit, userh::Details}) {
            const QRect cell = list->visualRect(list->model()->index(0, column));
            const QString shown = list->shownText(list->model()->index(0, column));
            if (!list->viewport()->rect().contains(cell) ||
                shown != list->model()->index(0, column).data().toString())
                wrong << u"column %1 at x %2..%3 in a list %4 wide shows \"%5\""_s.arg(column)
                             .arg(cell.left())
                             .arg(cell.right())
                             .arg(list->viewport()->width())
                             .arg(shown);
        }
        const QString name = list->shownText(list->model()->index(0, userh::Name));
        // However the name is cut, its first kUsualNameLength characters of "nom: " plus the name
        // must show.
        if (!name.startsWith(QString(u"nom: "_s + nom).left(kUsualNameLength)))
            wrong << u"the name shows \"%1\""_s.arg(name);
        // Every problem found goes into one failure message rather than stopping at the first.
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
        // A click at the centre of the Details cell must open the child dialog named "details".
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(0, userh::Details)).center());
        QDialog* details = nullptr;
        QTRY_VERIFY((details = screen->findChild<QDialog*>(u"details"_s)) && details->isVisible());
        details->close();
    }

    void detailsNeverShowThePassword()
    {
        userh screen;
        QTRY_VERIFY(screen.loaded());
        QDialog* details = screen.openDetails(0);
        QString shown;
        // All label texts are joined so the password cannot show in any label.
        for (QLabel* label : details->findChildren<QLabel*>())
            shown += label->text();
        QVERIFY(!shown.contains("a-very-long"));
        // The password is shown as "Mot de pass: " followed by eight U+2022 bullets, whatever its
        // length; the fixture password is longer than eight characters.
        QVERIFY(shown.contains("Mot de pass: " + QString(8, QChar(0x2022))));
        QCOMPARE(users::passwordMask().size(), 8);
    }

    void usersFilterByPartOfTheCard()
    {
        // Matching keeps rows whose card contains the text anywhere: "" keeps both, "501" matches
        // only inside "0550123", and "9" matches neither.
        QList<ServerRow> rows(2);
        rows[0].insert("card", "0550123");
        rows[1].insert("card", "0660");
        QCOMPARE(users::filterByCard(rows, "").size(), 2);
        QCOMPARE(users::filterByCard(rows, "501").size(), 1);
        QCOMPARE(users::filterByCard(rows, "9").size(), 0);
    }

    void monthsOfWork_data()
    {
        QTest::addColumn<int>("dates");
        QTest::addColumn<QString>("months");
        // Each expected value equals the count divided by 30 at two decimals: 1 / 30 gives 0.03
        // and 45 / 30 gives 1.50.
        QTest::newRow("0") << 0 << "0.00";
        QTest::newRow("1") << 1 << "0.03";
        QTest::newRow("45") << 45 << "1.50";
    }
    void monthsOfWork()
    {
        QFETCH(int, dates);
        QFETCH(QString, months);
        QCOMPARE(loginlog::months(dates), months);
    }

    void loginLogSearchesOneExactCard()
    {
        // "yes" shows the real figures; the masked case is tested separately.
        PreferenceStore::instance().setText(QLatin1String(keys::motdepass), "yes");
        sortie screen;
        QTRY_VERIFY(screen.searchable());
        screen.searchField()->setText("0550");
        screen.recherche();
        // Three log rows for 0550, but only two distinct dates; figure 1 shows that count, and
        // figure 3 shows 2 / 30, which rounds to 0.07.
        QCOMPARE(screen.found().results.size(), 3);
        QCOMPARE(screen.found().dates, QStringList({"2026-12-01", "2026-12-03"}));
        QCOMPARE(screen.figure(1)->text(), QString("2"));
        QCOMPARE(screen.figure(3)->text(), QString("0.07"));

        // A second search replaces the first; a part or a space more finds nothing.
        screen.searchField()->setText("0660");
        screen.recherche();
        QCOMPARE(screen.found().results.size(), 1);
        // Only an exact card matches: a shorter part or a leading or trailing space finds nothing,
        // and the months figure drops back to 0.00.
        for (const QString& text : QStringList{u"055"_s, u"0550 "_s, u" 0550"_s}) {
            screen.searchField()->setText(text);
            screen.recherche();
            QVERIFY2(screen.found().results.isEmpty(), qPrintable(text));
            QCOMPARE(screen.figure(3)->text(), QString("0.00"));
        }

        // A result's clear icon removes it and counts the dates again.
        screen.searchField()->setText("0550");
        screen.recherche();
        // Index 2 is the third result for 0550, dated 2026-12-03; removing it leaves one distinct
        // date.
        screen.removeResult(2);
        QCOMPARE(screen.found().dates, QStringList({"2026-12-01"}));
        // reset empties results and the field, and the full list shows all four log rows again,
        // hence QTRY.
        screen.reset();
        QVERIFY(screen.found().results.isEmpty());
        QVERIFY(screen.searchField()->text().isEmpty());
        QTRY_COMPARE(screen.fullList()->count(), 4);
    }

    void loginLogShowsLongNamesWhole_data()
    {
        // The same layout must hold in both language settings the screen offers.
        QTest::addColumn<QString>("langage");
        QTest::newRow("French") << QStringLiteral("Francer");
        QTest::newRow("Arabic") << QStringLiteral("arabe");
    }

    // A long name and its phone read whole in the home's page at 1280 x 800, on as many lines as
    // they take, from their start: no sideways scroll, nothing past the list's edge.
    void loginLogShowsLongNamesWhole()
    {
        QFETCH(QString, langage);
        PreferenceStore::instance().setText(QLatin1String(keys::langage), langage);
        // One log row with a very long name and a ten-digit card replaces the four-row log for
        // this test.
        m_peer.serveRead("show.php",
                         Fixture{200, json({login("0550123456", "2026-12-01",
                                                  "Benmoussa Ould Sidi Mohammed El Hadj "
                                                  "Abdelkader Mohamed Amine")})});
        // Puts the French setting and the usual four-row log back even if a check fails.
        auto restore = qScopeGuard([this] {
            PreferenceStore::instance().setText(QLatin1String(keys::langage), "Francer");
            serveLoginLog();
        });
        sortie screen;
        QSignalSpy read(&screen, &sortie::fullListRead);
        screen.resize(980, 728);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // fullListRead marks the log's reply being placed in the list.
        QVERIFY(read.wait(10000));
        QListWidget* list = screen.fullList();
        QCOMPARE(list->count(), 1);
        // One more turn of the event loop so the item's layout and scroll bars are final.
        QCoreApplication::processEvents();
        QVERIFY(!list->horizontalScrollBar()->isVisible());
        const QRect item = list->visualItemRect(list->item(0));
        QVERIFY2(item.left() >= 0 && item.right() < list->viewport()->width(),
                 qPrintable(u"item %1..%2 in a list %3 wide"_s.arg(item.left())
                                .arg(item.right())
                                .arg(list->viewport()->width())));
        // Every word of the text within the item, its lines as many as it needs.
        const QString text = list->item(0)->text();
        // The width left for text is the item's width less its icon and 12 px; wrapped into that
        // width, the text must fit the row's height.
        const QRect needs = list->fontMetrics().boundingRect(
            QRect(0, 0, item.width() - list->iconSize().width() - 12, 10000), Qt::TextWordWrap,
            text);
        QVERIFY2(needs.height() <= item.height(),
                 qPrintable(u"the text needs %1 px high, its row has %2"_s.arg(needs.height())
                                .arg(item.height())));
    }

    void loginLogFiguresAreMaskedForOthers()
    {
        // With "no", all four figures show the same masked text; "yes" is put back for the tests
        // that follow.
        PreferenceStore::instance().setText(QLatin1String(keys::motdepass), "no");
        sortie screen;
        for (int i = 0; i < 4; ++i)
            QCOMPARE(screen.figure(i)->text(), QString("benefices:00DA"));
        PreferenceStore::instance().setText(QLatin1String(keys::motdepass), "yes");
    }

    void loginLogWithTheServerDownSaysSo()
    {
        // An unused address makes the log read fail; the real one is set back before the checks.
        pointServerAt(unusedBaseUrl());
        sortie screen;
        QSignalSpy read(&screen, &sortie::fullListRead);
        QVERIFY(read.wait(10000));
        pointServerAt(m_peer.baseUrl());
        QCOMPARE(screen.fullList()->count(), 1);
        // The failed read leaves a single line telling the user to start the server, and a search
        // over it finds nothing.
        QCOMPARE(screen.fullList()->item(0)->text(), QString("actve votre exmp ou wapserveur"));
        screen.searchField()->setText("0550");
        screen.recherche();
        QVERIFY(screen.found().results.isEmpty());
    }
};

// QTEST_MAIN creates the application and runs the private slots; the moc include is needed because
// the Q_OBJECT class lives in this source file.
QTEST_MAIN(TestUsers)
#include "tst_users.moc"
