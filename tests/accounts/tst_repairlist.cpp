#include "accounts/riparatione.h"
#include "recordingpeer.h"
#include "records/clock.h"
#include "repairfixtures.h"
#include "settings/preferencestore.h"
#include "suggestionpick.h"
#include "testenv.h"
#include "widgets/navigator.h"
#include "widgets/suggestionfield.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDialog>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace shop;
using namespace shop::testing;

class TestRepairList : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    int m_n = 0;
    RecordingPeer m_peer;

    std::unique_ptr<riparatione> list()
    {
        auto screen = std::make_unique<riparatione>();
        QSignalSpy loaded(screen.get(), &riparatione::listLoaded);
        QSignalSpy counted(screen.get(), &riparatione::counted);
        if (!QTest::qWaitFor([&] { return !loaded.isEmpty() && !counted.isEmpty(); }, 3000))
            qWarning("the repair list did not load");
        m_peer.clearRequests();
        return screen;
    }

    // Presses "oui" and waits until it has had its answers.
    void yes(riparatione& screen, QDialog* dialog)
    {
        QSignalSpy finished(&screen, &riparatione::markFinished);
        dialog->findChild<QPushButton*>("oui")->click();
        // A refusal answers at once, a post later.
        QVERIFY(!finished.isEmpty() || finished.wait(3000));
    }

    QString messageOf(QDialog* dialog)
    {
        auto* label = dialog->findChild<QLabel*>("message");
        return label->isVisible() ? label->text() : QString();
    }

private slots:
    void initTestCase() { QVERIFY(m_peer.listen()); }

    void init()
    {
        PreferenceStore::useFile(m_dir.filePath(QStringLiteral("p%1.json").arg(++m_n)));
        PreferenceStore::instance().setText("langage", "Francer");
        Clock::setFixed(QDateTime(QDate(2026, 12, 4), QTime(10, 5)));
        pointServerAt(m_peer.baseUrl());
        m_peer.serveRead("repartion.php",
                         Fixture{200, jsonArray({repairRow("1", "0550", "Nom", "0"),
                                                 repairRow("2", "0550", "Nom", "300"),
                                                 repairRow("3", "0661", "oui", "150", "Sara"),
                                                 repairRow("4", "0550", "Nom", "120")})});
        m_peer.serveWrite("modrip.php", Fixture{200, "ok"});
        m_peer.serveWrite("advente.php", Fixture{200, "ok"});
        m_peer.clearRequests();
    }

    void cleanup() { Clock::reset(); }

    // "recherche" pressed while the drop-down of proposals is open searches at once: the press
    // closes the drop-down and still reaches the button.
    void rechercheWorksWithTheDropDownOpen()
    {
        // A client whose name field holds the phone: proposed for the digits and found by them.
        m_peer.serveRead("repartion.php",
                         Fixture{200, jsonArray({repairRow("1", "0770", "Nom", "0", "0770")})});
        auto screen = list();
        screen->resize(1366, 768);
        screen->show();
        screen->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(screen.get()));
        SuggestionField* field = screen->searchField();
        field->setFocus();
        QTest::keyClicks(field, "0770");
        QAbstractItemView* popup = field->completer()->popup();
        QTRY_VERIFY(popup->isVisible());
        QPushButton* button = screen->searchButton();
        QVERIFY(button);
        // Through the window, as the system delivers a click: the open drop-down sees it first.
        QTest::mouseClick(screen->windowHandle(), Qt::LeftButton, {},
                          button->mapTo(screen.get(), button->rect().center()));
        QTRY_VERIFY(!popup->isVisible());
        QCOMPARE(screen->clientName(), "0770");
        QCOMPARE(ids(screen->shown()), QStringList({"1"}));
    }

    void countsAndChoices()
    {
        auto screen = list();
        QCOMPARE(screen->openCount(), 2);
        QCOMPARE(screen->repairedCount(), 1);

        // "recherche" compares the whole text with `telephone`, part rows included.
        screen->searchField()->setText("Kar");
        screen->recherche();
        QVERIFY(screen->shown().isEmpty());
        QVERIFY(screen->clientName().isEmpty());
        screen->searchField()->setText("Karim");
        screen->recherche();
        QCOMPARE(ids(screen->shown()), QStringList({"1", "2", "4"}));
        QCOMPARE(screen->clientName(), "Karim");
        QCOMPARE(screen->clientPhone(), "0550");

        // A proposal, one per stored row whose phone holds the text, picks that phone's order
        // rows only.
        // Picked from the drop-down by a click, after the field once lost the focus.
        QVERIFY(testing::pickSuggestion(screen->searchField(), "066", 0));
        QCOMPARE(screen->searchField()->suggestions().size(), 1);
        QCOMPARE(screen->searchField()->suggestions().first().title, "nom:Sara   ");
        QCOMPARE(screen->searchField()->suggestions().first().subtitle, "0661");
        QCOMPARE(ids(screen->shown()), QStringList({"3"}));
        QCOMPARE(screen->clientName(), "Sara");
        QCOMPARE(screen->clientPhone(), "0661");
    }

    // The logout button opens the counter of the shop named in the preferences.
    void logoutOpensTheCounter()
    {
        PreferenceStore::instance().setText("boutique", "Atelier");
        QStackedWidget stack;
        Navigator nav(&stack);
        Navigator::setInstance(&nav);
        QVariantMap opened;
        nav.registerScreen("enter", [&opened](const QVariantMap& args) {
            opened = args;
            return new QWidget;
        });
        auto screen = list();
        screen->findChild<QToolButton*>("logout")->click();
        QCOMPARE(opened.value("nomboutique").toString(), "Atelier");
        QCOMPARE(nav.depth(), 1);
        Navigator::setInstance(nullptr);
    }

    void serverDownShowsNothing()
    {
        pointServerAt(unusedBaseUrl());
        auto screen = list();
        QCOMPARE(screen->openCount(), 0);
        QCOMPARE(screen->repairedCount(), 0);
        screen->searchField()->setText("Karim");
        screen->recherche();
        QVERIFY(screen->shown().isEmpty());
    }

    // "oui" marks the row, then records the delivery as one sale of the repair; a second "oui"
    // on it records nothing more.
    void markDoneRecordsTheDelivery()
    {
        auto screen = list();
        screen->pickPhone("0550");
        QDialog* dialog = screen->markDone(0);
        QVERIFY(dialog);
        QPointer<QDialog> guard(dialog);
        yes(*screen, dialog);
        QCOMPARE(m_peer.requests().size(), 2);
        const RecordedRequest state = m_peer.requests().at(0);
        QCOMPARE(state.target, "/torvane/modrip.php");
        QCOMPARE(state.form,
                 (QList<QPair<QString, QString>>{{"etat", "oui"}, {"phone", "0550"}, {"id", "2"}}));
        const RecordedRequest line = m_peer.requests().at(1);
        QCOMPARE(line.target, "/torvane/advente.php");
        QCOMPARE(line.form.size(), 19);
        QCOMPARE(formValue(line, "qt"), "1");
        QCOMPARE(formValue(line, "prixt"), "300");
        QCOMPARE(formValue(line, "prixg"), "230");
        QCOMPARE(formValue(line, "priixbini"), "70");
        QCOMPARE(formValue(line, "nom"), "Karim");
        QCOMPARE(formValue(line, "telephone"), "0550");
        QTRY_VERIFY(!guard);
        // Nothing reloads: the counts stand until the screen opens again.
        QCOMPARE(screen->openCount(), 2);

        m_peer.clearRequests();
        QDialog* again = screen->markDone(0);
        yes(*screen, again);
        QVERIFY(!messageOf(again).isEmpty());
        QTest::qWait(50);
        QVERIFY(m_peer.requests().isEmpty());

        // A row the server already has as repaired is refused the same way.
        screen->pickPhone("0661");
        QDialog* done = screen->markDone(0);
        yes(*screen, done);
        QVERIFY(!messageOf(done).isEmpty());
        QVERIFY(m_peer.requests().isEmpty());
    }

    void failedPostsKeepTheDialog()
    {
        auto screen = list();
        screen->pickPhone("0550");

        // The state post refused: no delivery line, the dialog stays.
        m_peer.serveNext("POST", "/torvane/modrip.php", Fixture{500, "no"});
        QDialog* dialog = screen->markDone(1);
        yes(*screen, dialog);
        QCOMPARE(m_peer.requests().size(), 1);
        QVERIFY(!messageOf(dialog).isEmpty());

        // Then the delivery refused: "oui" sends only the delivery line again.
        m_peer.clearRequests();
        m_peer.serveNext("POST", "/torvane/advente.php", Fixture{500, "no"});
        yes(*screen, dialog);
        QCOMPARE(m_peer.requests().size(), 2);
        QVERIFY(!messageOf(dialog).isEmpty());
        const RecordedRequest refused = m_peer.requests().at(1);

        m_peer.clearRequests();
        QPointer<QDialog> guard(dialog);
        yes(*screen, dialog);
        QCOMPARE(m_peer.requests().size(), 1);
        QCOMPARE(m_peer.requests().first().target, "/torvane/advente.php");
        QCOMPARE(m_peer.requests().first().form, refused.form);
        QCOMPARE(m_peer.requests().first().header("Idempotency-Key"),
                 refused.header("Idempotency-Key"));
        QTRY_VERIFY(!guard);
    }

    void fractionRefusesTheDelivery()
    {
        QJsonObject odd = repairRow("7", "0770", "Nom", "300", "Nadia");
        odd["prixt"] = "299.5";
        m_peer.serveRead("repartion.php", Fixture{200, jsonArray({odd})});
        auto screen = list();
        screen->pickPhone("0770");
        QDialog* dialog = screen->markDone(0);
        yes(*screen, dialog);
        QVERIFY(!messageOf(dialog).isEmpty());
        QTest::qWait(50);
        QVERIFY(m_peer.requests().isEmpty());
    }
};

QTEST_MAIN(TestRepairList)
#include "tst_repairlist.moc"
