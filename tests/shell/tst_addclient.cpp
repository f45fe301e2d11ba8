/*
 * Tests the add-client dialog that the home screen's app bar opens, against a RecordingPeer that
 * listens locally, answers addclient.php posts with canned replies and records each request. The
 * server base is pointed at the peer once per run, while init gives each test a fresh preference
 * file and clears the recorded requests, so each test counts only its own posts. The helpers open
 * the dialog through the AddClient place, type texts into fields by index and read all six texts
 * back. The tests cover digit filtering, texts per language, checking before a post, a failed post
 * and its retry, texts kept across a reopen, and a dialog closed while its post runs.
 */
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "shell/homeappbar.h"
#include "shell/myhomepage.h"
#include "widgets/addclientdialog.h"
#include "widgets/digitsfilter.h"

#include "recordingpeer.h"
#include "testenv.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace shop;
using namespace shop::testing;

class TestAddClient : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Numbers the per-test preference files p1.json, p2.json and so on, so a language stored by
    // one test never reaches the next.
    int m_n = 0;
    // A single peer serves the whole run; its address is set once in initTestCase and its recorded
    // requests are cleared in init.
    RecordingPeer m_peer;

    // Returns null when the click found no dialog or left it hidden, so each caller's
    // QVERIFY(dialog) fails the test instead of dereferencing a bad pointer.
    static AddClientDialog* open(MyHomePage& home)
    {
        home.appBar()->place(HomeAppBar::AddClient)->click();
        auto* dialog = home.findChild<AddClientDialog*>();
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }

    // texts[i] goes to Field(i), so the list follows the dialog's field order, not the server's; a
    // list shorter than six leaves the later fields as they are.
    static void fill(AddClientDialog* dialog, const QStringList& texts)
    {
        for (int i = 0; i < texts.size(); ++i) {
            QLineEdit* field = dialog->field(AddClientDialog::Field(i));
            // Clearing first matters because a reopened dialog shows kept texts, and keyClicks
            // would append to them.
            field->clear();
            QTest::keyClicks(field, texts[i]);
        }
    }

    // Assumes Field values 0 to 5 are all valid fields.
    static QStringList fieldTexts(AddClientDialog* dialog)
    {
        QStringList out;
        for (int i = 0; i < 6; ++i)
            out.append(dialog->field(AddClientDialog::Field(i))->text());
        return out;
    }

private slots:
    void initTestCase()
    {
        // If listen fails, QVERIFY stops initTestCase before any test is pointed at the peer.
        QVERIFY(m_peer.listen());
        pointServerAt(m_peer.baseUrl());
        // Default reply for every post to addclient.php; the tests read a 200 with body "1" as
        // success, posted(true).
        m_peer.serveWrite("addclient.php", Fixture{200, "1"});
    }

    void init()
    {
        PreferenceStore::useFile(m_dir.filePath(QStringLiteral("p%1.json").arg(++m_n)));
        // Without this, requestsTo would also count posts left over from earlier tests.
        m_peer.clearRequests();
    }

    // Typed or pasted, only the digits stay, in their order.
    void digitsOnly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        QTest::newRow("mixed") << "06 61-ab 23"
                               << "066123";
        QTest::newRow("digits") << "0550"
                                << "0550";
        QTest::newRow("letters only") << "abc"
                                      << "";
        QTest::newRow("other scripts' digits") << "٠٦1"
                                               << "1";
        QTest::newRow("plus sign") << "+213 55"
                                   << "21355";
    }
    void digitsOnly()
    {
        QFETCH(QString, text);
        QFETCH(QString, kept);
        QLineEdit typed, pasted;
        DigitsFilter::attach(&typed);
        DigitsFilter::attach(&pasted);
        // Key_unknown with the character as the event text means the filter judges each character
        // by its text alone, whatever its script.
        for (const QChar c : text) // any script, one key at a time
            QTest::sendKeyEvent(QTest::Press, &typed, Qt::Key_unknown, QString(c), Qt::NoModifier);
        // Starts with "9" and the cursor at 0, so the insert lands before it. For "mixed", the
        // field must read "0661239" with the cursor at 6, which proves the filter keeps what
        // follows the insert and moves the cursor past the kept digits only.
        pasted.setText("9");
        pasted.setCursorPosition(0);
        pasted.insert(text); // as a paste does
        QCOMPARE(typed.text(), kept);
        QCOMPARE(pasted.text(), kept + "9");
        QCOMPARE(pasted.cursorPosition(), kept.size());
    }

    void texts_data()
    {
        QTest::addColumn<QString>("langage");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("nameHint");
        QTest::addColumn<QString>("button");
        QTest::newRow("Francer") << "Francer"
                                 << "Ajouter Client"
                                 << "le nom et prenom"
                                 << "ajouter";
        QTest::newRow("arabe") << "arabe"
                               << "أضف الزبون"
                               << "الاسم الأول والاسم الأخير"
                               << "إضافة";
        // The unset row writes no language, so the Arabic texts it expects are those shown when no
        // language is stored.
        QTest::newRow("unset") << QString() << "أضف الزبون"
                               << "الاسم الأول والاسم الأخير"
                               << "إضافة";
    }
    void texts()
    {
        QFETCH(QString, langage);
        QFETCH(QString, title);
        QFETCH(QString, nameHint);
        QFETCH(QString, button);
        // isNull separates the unset row from an empty stored language.
        if (!langage.isNull())
            PreferenceStore::instance().setText(keys::langage, langage);
        MyHomePage home;
        AddClientDialog* dialog = open(home);
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel*>("title")->text(), title);
        QCOMPARE(dialog->field(AddClientDialog::Nom)->placeholderText(), nameHint);
        QCOMPARE(dialog->addButton()->text(), button);
    }

    // An empty field stops the post and says so under it; filled, the six values go in the
    // server's order, the fields empty and the dialog stays for the next client.
    void checksThenPosts()
    {
        PreferenceStore::instance().setText(keys::langage, "Francer");
        MyHomePage home;
        AddClientDialog* dialog = open(home);
        QVERIFY(dialog);
        // The third text is empty, and it is the one whose error the test expects under Adrasse,
        // so Field(2) is Adrasse.
        fill(dialog, {"Amel Haddad", "0661 23-45", "", "123", "456", "789"});
        QCOMPARE(dialog->field(AddClientDialog::Telephone)->text(), "06612345");
        dialog->addButton()->click();
        // Only the empty field's error shows; the five filled fields stay without one.
        for (int i = 0; i < 6; ++i)
            QCOMPARE(dialog->error(AddClientDialog::Field(i))->isVisible(),
                     i == AddClientDialog::Adrasse);
        QCOMPARE(dialog->error(AddClientDialog::Adrasse)->text(), "Text est vide");
        // Gives any wrongly sent post time to reach the peer before the check that none arrived.
        QTest::qWait(50);
        QVERIFY(m_peer.requestsTo("/torvane/addclient.php").isEmpty());

        // Adrasse is empty at this point, so keyClicks leaves exactly "Oran" in it.
        QTest::keyClicks(dialog->field(AddClientDialog::Adrasse), "Oran");
        QSignalSpy posted(dialog, &AddClientDialog::posted);
        dialog->addButton()->click();
        QVERIFY(!dialog->error(AddClientDialog::Adrasse)->isVisible());
        QVERIFY(posted.wait());
        QCOMPARE(posted.at(0).at(0).toBool(), true);
        const QList<RecordedRequest> posts = m_peer.requestsTo("/torvane/addclient.php");
        QCOMPARE(posts.size(), 1);
        // The form's pair order is the server's order and differs from the field order: adrasse
        // comes last.
        const QList<QPair<QString, QString>> expected = {
            {"nom", "Amel Haddad"}, {"telephone", "06612345"}, {"NIF", "123"}, {"NIS", "456"},
            {"RCN", "789"},         {"adrasse", "Oran"}};
        QCOMPARE(posts[0].form, expected);
        // QStringList(6, QString()) is six empty strings, one per field, after the successful
        // post.
        QCOMPARE(fieldTexts(dialog), QStringList(6, QString()));
        QVERIFY(dialog->isVisible());
    }

    // A post that fails keeps the texts, says so, and the same texts go again on the next press.
    void failedPostKeepsTexts()
    {
        MyHomePage home;
        AddClientDialog* dialog = open(home);
        QVERIFY(dialog);
        const QStringList typed{"Amel", "0661", "Oran", "1", "2", "3"};
        fill(dialog, typed);
        // serveNext overrides only the next post, so the retry gets the default 200 "1" reply and
        // succeeds.
        m_peer.serveNext("POST", "/torvane/addclient.php", Fixture{500, "error"});
        QSignalSpy posted(dialog, &AddClientDialog::posted);
        dialog->addButton()->click();
        QVERIFY(posted.wait());
        QCOMPARE(posted.at(0).at(0).toBool(), false);
        QCOMPARE(fieldTexts(dialog), typed);
        // The status line appears after the failure and must be gone again once the retry
        // succeeds.
        QVERIFY(dialog->status()->isVisible());
        dialog->addButton()->click();
        QVERIFY(posted.wait());
        QCOMPARE(posted.at(1).at(0).toBool(), true);
        const QList<RecordedRequest> posts = m_peer.requestsTo("/torvane/addclient.php");
        QCOMPARE(posts.size(), 2);
        // The retry carries the first attempt's key, so a server that stored it stores it once.
        QCOMPARE(posts[1].header("Idempotency-Key"), posts[0].header("Idempotency-Key"));
        QVERIFY(!dialog->status()->isVisible());
    }

    // The texts live in the home screen: closing the dialog loses nothing.
    void reopenedDialogShowsTheTexts()
    {
        MyHomePage home;
        AddClientDialog* dialog = open(home);
        QVERIFY(dialog);
        QTest::keyClicks(dialog->field(AddClientDialog::Nom), "Karim");
        // "4a2" must come back as "42", so the Nis field filters to digits as well.
        QTest::keyClicks(dialog->field(AddClientDialog::Nis), "4a2");
        dialog->close();
        // Closing does not destroy the dialog at once; QTRY waits until findChild no longer finds
        // it.
        QTRY_VERIFY(!home.findChild<AddClientDialog*>());
        dialog = open(home);
        QVERIFY(dialog);
        QCOMPARE(dialog->field(AddClientDialog::Nom)->text(), "Karim");
        QCOMPARE(dialog->field(AddClientDialog::Nis)->text(), "42");
        // A reopened dialog shows no error, since the add button was never pressed.
        QVERIFY(!dialog->error(AddClientDialog::Telephone)->isVisible());
    }
    // A dialog closed while its post runs: the post still completes in the home screen's
    // keeping, the texts empty, and the next "ajouter" posts nothing twice.
    void dialogClosedWhilePosting()
    {
        MyHomePage home;
        AddClientDialog* dialog = open(home);
        QVERIFY(dialog);
        fill(dialog, {"Amel", "0661", "Oran", "1", "2", "3"});
        QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
        // The QPointer turns null once the closed dialog is destroyed, which QTRY_VERIFY then
        // waits for.
        QPointer<AddClientDialog> closed = dialog;
        dialog->close();
        QTRY_VERIFY(closed.isNull());
        // The post sent before the close must still reach the peer exactly once.
        QTRY_COMPARE(m_peer.requestsTo("/torvane/addclient.php").size(), 1);

        dialog = open(home);
        QVERIFY(dialog);
        // The reply clears the texts only when it arrives, so QTRY waits for the reopened dialog
        // to show six empty fields.
        QTRY_COMPARE(fieldTexts(dialog), QStringList(6, QString()));
        QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
        // Empty fields: "ajouter" asks for the texts and posts nothing.
        QVERIFY(dialog->error(AddClientDialog::Nom)->isVisible());
        QCOMPARE(m_peer.requestsTo("/torvane/addclient.php").size(), 1);
    }
};

QTEST_MAIN(TestAddClient)
#include "tst_addclient.moc"
