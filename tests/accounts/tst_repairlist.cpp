#include "accounts/riparatione.h"
#include "recordingpeer.h"
#include "records/clock.h"
#include "repairfixtures.h"
#include "serverprocess.h"
#include "settings/preferencestore.h"
#include "suggestionpick.h"
#include "testenv.h"
#include "timedkeys.h"
#include "widgets/listtable.h"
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
#include <QVBoxLayout>
#include <QWindow>

#include <optional>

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

    // The posts the peer took, in order (each "oui" reads the repair before it posts).
    QList<RecordedRequest> posts() const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest& request : m_peer.requests()) {
            if (request.method == "POST")
                found.append(request);
        }
        return found;
    }

    QString messageOf(QDialog* dialog)
    {
        auto* label = dialog->findChild<QLabel*>("message");
        return label->isVisible() ? label->text() : QString();
    }

    // The dialog's message has the height its lines need at its width, inside the dialog.
    static bool messageShowsWhole(QDialog* dialog)
    {
        auto* label = dialog->findChild<QLabel*>("message");
        return QTest::qWaitFor(
            [&] {
                return label->isVisible() && label->width() > 0 &&
                       label->height() >= label->heightForWidth(label->width()) &&
                       dialog->rect().contains(label->geometry());
            },
            2000);
    }

    // The sale line a delivery of the fixture's repair posts, as venteh.php reads it back.
    static QJsonObject deliveryLine(const QString& phone)
    {
        return QJsonObject{{"idd", "90"},    {"id", "A52"},        {"nomproduit", "reparation"},
                           {"prixg", "230"}, {"prixt", "300"},     {"prixbene", "70"},
                           {"qt", "1"},      {"telephone", phone}, {"numbon", "0"},
                           {"unm", "0"}};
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
        QCOMPARE(posts().size(), 2);
        const RecordedRequest state = posts().at(0);
        QCOMPARE(state.target, "/torvane/modrip.php");
        QCOMPARE(state.form,
                 (QList<QPair<QString, QString>>{{"etat", "oui"}, {"phone", "0550"}, {"id", "2"}}));
        const RecordedRequest line = posts().at(1);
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

        // A row the server already has as repaired, its sale line recorded: refused the same
        // way, after a look at the sale lines.
        m_peer.serveRead("venteh.php", Fixture{200, jsonArray({deliveryLine("0661")})});
        screen->pickPhone("0661");
        QDialog* done = screen->markDone(0);
        yes(*screen, done);
        QCOMPARE(messageOf(done), "Cette réparation est déjà livrée.");
        QVERIFY(m_peer.requestsTo("/torvane/advente.php").isEmpty());
        QVERIFY(m_peer.requestsTo("/torvane/modrip.php").isEmpty());
    }

    // Codes scanned while the delivery question is open are no answer: none of their keys,
    // nor their Enter, marks the repair; the question names every scanned product as not
    // added, a burst's each one. The seller's click on "oui" delivers it, and the list shows
    // it delivered at once.
    void deliveryQuestionTakesNoScan_data()
    {
        QTest::addColumn<int>("codes");
        QTest::newRow("one code") << 1;
        QTest::newRow("a burst of 40") << 40;
    }

    void deliveryQuestionTakesNoScan()
    {
        QFETCH(int, codes);
        const auto code = [](int i) {
            return QStringLiteral("61300000010%1").arg(i, 2, 10, QLatin1Char('0'));
        };
        QList<QJsonObject> catalogue;
        for (int i = 0; i < codes; ++i)
            catalogue << QJsonObject{{"codebar", code(i)},
                                     {"nomproduit", QStringLiteral("Pull %1").arg(i)},
                                     {"prixt", "2500"}};
        m_peer.serveRead("vessale.php", Fixture{200, jsonArray(catalogue)});
        QDialog window;
        auto* layout = new QVBoxLayout(&window);
        riparatione* screen = list().release();
        layout->addWidget(screen);
        window.resize(1280, 760);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        screen->pickPhone("0550");
        const auto shownState = [screen] {
            return screen->table()
                ->model()
                ->index(0, riparatione::Operation)
                .data(Qt::BackgroundRole);
        };
        const QVariant before = shownState();
        QPointer<QDialog> dialog = screen->markDone(0);
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        TimedKeys keys;
        keys.setFallback(dialog->windowHandle());
        keys.pass(400); // the seller reads the question
        for (int i = 0; i < codes; ++i)
            keys.scan(code(i));
        const auto namesAll = [&] {
            const QString said = dialog ? messageOf(dialog) : QString();
            for (int i = 0; i < codes; ++i) {
                if (!said.contains(QStringLiteral("Pull %1").arg(i)))
                    return false;
            }
            return codes == 1 || said.contains(QStringLiteral("(%1)").arg(codes));
        };
        QTRY_VERIFY2(namesAll(), qPrintable(dialog ? messageOf(dialog) : QString()));
        QVERIFY(dialog->isVisible());
        QVERIFY(posts().isEmpty());
        QCOMPARE(shownState(), before);
        yes(*screen, dialog);
        QCOMPARE(posts().size(), 2);
        QTRY_VERIFY(!dialog);
        QVERIFY(shownState() != before);
        QCOMPARE(screen->shown().at(0).value(u"etat"), QString("oui"));
    }

    // A repair the server has as repaired ("oui") whose delivery line never reached it (the
    // line failed, then the screen was closed) gets its line on a later "oui", once: each
    // delivered repair like it owns one matching line.
    void deliveredRepairGetsItsMissingLine_data()
    {
        QTest::addColumn<QList<QJsonObject>>("repairs"); // every row repartion.php serves
        QTest::addColumn<QList<QJsonObject>>("lines");   // the sale lines venteh.php serves
        QTest::addColumn<bool>("posted");
        const QJsonObject done = repairRow("3", "0661", "oui", "150", "Sara");
        QJsonObject twin = done;
        twin["id"] = "5";
        QJsonObject otherModel = deliveryLine("0661");
        otherModel["id"] = "A12";
        QJsonObject olderText = deliveryLine("0661");
        olderText["prixt"] = "300.0";
        olderText["prixg"] = "230.0";
        QTest::newRow("no line") << QList{done} << QList<QJsonObject>{} << true;
        QTest::newRow("its line") << QList{done} << QList{deliveryLine("0661")} << false;
        QTest::newRow("its line, amounts as reals") << QList{done} << QList{olderText} << false;
        QTest::newRow("another client's line")
            << QList{done} << QList{deliveryLine("0550")} << true;
        QTest::newRow("another model's line") << QList{done} << QList{otherModel} << true;
        QTest::newRow("two like it, one line")
            << QList{done, twin} << QList{deliveryLine("0661")} << true;
        QTest::newRow("two like it, two lines")
            << QList{done, twin} << QList{deliveryLine("0661"), deliveryLine("0661")} << false;
    }
    void deliveredRepairGetsItsMissingLine()
    {
        QFETCH(QList<QJsonObject>, repairs);
        QFETCH(QList<QJsonObject>, lines);
        QFETCH(bool, posted);
        m_peer.serveRead("repartion.php", Fixture{200, jsonArray(repairs)});
        m_peer.serveRead("venteh.php", Fixture{200, jsonArray(lines)});
        auto screen = list();
        screen->pickPhone("0661");
        QDialog* dialog = screen->markDone(0);
        QPointer<QDialog> guard(dialog);
        yes(*screen, dialog);
        QVERIFY(m_peer.requestsTo("/torvane/modrip.php").isEmpty()); // marked already
        const QList<RecordedRequest> sent = m_peer.requestsTo("/torvane/advente.php");
        if (!posted) {
            QVERIFY(sent.isEmpty());
            QCOMPARE(messageOf(dialog), "Cette réparation est déjà livrée.");
            return;
        }
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().form.size(), 19);
        QCOMPARE(formValue(sent.first(), "id"), "A52");
        QCOMPARE(formValue(sent.first(), "nomproduit"), "reparation");
        QCOMPARE(formValue(sent.first(), "prixt"), "300");
        QCOMPARE(formValue(sent.first(), "telephone"), "0661");
        QTRY_VERIFY(!guard);

        // Once: the line now on the server, a second "oui" (here or on a twin) sends nothing.
        lines.append(deliveryLine("0661"));
        m_peer.serveRead("venteh.php", Fixture{200, jsonArray(lines)});
        m_peer.clearRequests();
        for (int row = 0; row < screen->shown().size(); ++row) {
            QDialog* again = screen->markDone(row);
            yes(*screen, again);
            QCOMPARE(messageOf(again), "Cette réparation est déjà livrée.");
            again->close();
        }
        QVERIFY(m_peer.requestsTo("/torvane/advente.php").isEmpty());
    }

    // The line of a delivered repair failing again keeps the dialog, whose "oui" then sends
    // only that line, with the same key; the sale lines unreadable send nothing.
    void missingLineFailuresKeepTheDialog()
    {
        m_peer.serveRead("venteh.php", Fixture{200, "[]"});
        auto screen = list();
        screen->pickPhone("0661");
        QDialog* dialog = screen->markDone(0);
        QPointer<QDialog> guard(dialog);

        m_peer.serveNext("GET", "/torvane/venteh.php", Fixture{500, "down"});
        yes(*screen, dialog);
        QVERIFY(!messageOf(dialog).isEmpty());
        QVERIFY(m_peer.requestsTo("/torvane/advente.php").isEmpty());
        QVERIFY(messageShowsWhole(dialog));

        m_peer.serveNext("POST", "/torvane/advente.php", Fixture{413, "too large"});
        yes(*screen, dialog);
        QCOMPARE(m_peer.requestsTo("/torvane/advente.php").size(), 1);
        QVERIFY(messageOf(dialog).contains("appuyez sur oui"));
        QVERIFY(messageShowsWhole(dialog));
        const RecordedRequest refused = m_peer.requestsTo("/torvane/advente.php").first();

        m_peer.clearRequests();
        yes(*screen, dialog);
        QCOMPARE(posts().size(), 1);
        QCOMPARE(posts().first().form, refused.form);
        QCOMPARE(posts().first().header("Idempotency-Key"), refused.header("Idempotency-Key"));
        QTRY_VERIFY(!guard);
    }

    // "oui" is refused while its posts are out: quick presses send one state post, and a
    // dialog opened again meanwhile waits too.
    void ouiWaitsForItsPosts()
    {
        auto screen = list();
        screen->pickPhone("0550");
        QDialog* dialog = screen->markDone(0);
        auto* oui = dialog->findChild<QPushButton*>("oui");
        QSignalSpy finished(screen.get(), &riparatione::markFinished);
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(oui, Qt::LeftButton);
        QVERIFY(!oui->isEnabled());
        QTest::mouseClick(dialog->findChild<QPushButton*>("anuler"), Qt::LeftButton);
        QDialog* again = screen->markDone(0);
        auto* ouiAgain = again->findChild<QPushButton*>("oui");
        QVERIFY(!ouiAgain->isEnabled());
        QTest::mouseClick(ouiAgain, Qt::LeftButton);
        QVERIFY(finished.wait(3000));
        QTRY_VERIFY(ouiAgain->isEnabled());
        QTest::qWait(100);
        QCOMPARE(m_peer.requestsTo("/torvane/modrip.php").size(), 1);
        QCOMPARE(m_peer.requestsTo("/torvane/advente.php").size(), 1);
        yes(*screen, again);
        QCOMPARE(messageOf(again), "Cette réparation est déjà livrée.");
        QCOMPARE(m_peer.requestsTo("/torvane/advente.php").size(), 1);
    }

    void failedPostsKeepTheDialog()
    {
        auto screen = list();
        screen->pickPhone("0550");

        // The state post refused: no delivery line, the dialog stays.
        m_peer.serveNext("POST", "/torvane/modrip.php", Fixture{500, "no"});
        QDialog* dialog = screen->markDone(1);
        yes(*screen, dialog);
        QCOMPARE(posts().size(), 1);
        QVERIFY(!messageOf(dialog).isEmpty());

        // Then the delivery refused: "oui" sends only the delivery line again.
        m_peer.clearRequests();
        m_peer.serveNext("POST", "/torvane/advente.php", Fixture{500, "no"});
        yes(*screen, dialog);
        QCOMPARE(posts().size(), 2);
        QVERIFY(!messageOf(dialog).isEmpty());
        QVERIFY(messageShowsWhole(dialog));
        const RecordedRequest refused = posts().at(1);

        m_peer.clearRequests();
        QPointer<QDialog> guard(dialog);
        yes(*screen, dialog);
        QCOMPARE(posts().size(), 1);
        QCOMPARE(posts().first().target, "/torvane/advente.php");
        QCOMPARE(posts().first().form, refused.form);
        QCOMPARE(posts().first().header("Idempotency-Key"), refused.header("Idempotency-Key"));
        QTRY_VERIFY(!guard);
    }

    // "oui" on a row the list shows open reads the repair as the server holds it now: another
    // list may have marked or delivered it since this one loaded.
    void ouiReadsTheServersState_data()
    {
        QTest::addColumn<QString>("stateNow"); // the row's `etat` on the server, or "gone"
        QTest::addColumn<bool>("lineStored");  // its delivery line among the sale lines
        QTest::addColumn<QStringList>("posted");
        QTest::addColumn<QString>("message");
        QTest::newRow("still open")
            << "Nom" << false << QStringList{"/torvane/modrip.php", "/torvane/advente.php"}
            << QString();
        QTest::newRow("delivered from another list")
            << "oui" << true << QStringList{} << "Cette réparation est déjà livrée.";
        QTest::newRow("marked from another list, its line missing")
            << "oui" << false << QStringList{"/torvane/advente.php"} << QString();
        QTest::newRow("gone from the server")
            << "gone" << false << QStringList{}
            << "Cette réparation n'est plus sur le serveur : rien n'a été enregistré.";
    }
    void ouiReadsTheServersState()
    {
        QFETCH(QString, stateNow);
        QFETCH(bool, lineStored);
        QFETCH(QStringList, posted);
        QFETCH(QString, message);
        auto screen = list();
        screen->pickPhone("0550");
        QCOMPARE(screen->shown().first().value(u"etat"), "Nom");
        QList<QJsonObject> now{repairRow("1", "0550", "Nom", "0"),
                               repairRow("4", "0550", "Nom", "120")};
        if (stateNow != "gone")
            now.insert(1, repairRow("2", "0550", stateNow, "300"));
        m_peer.serveRead("repartion.php", Fixture{200, jsonArray(now)});
        m_peer.serveRead("venteh.php",
                         Fixture{200, jsonArray(lineStored ? QList{deliveryLine("0550")}
                                                           : QList<QJsonObject>{})});
        QDialog* dialog = screen->markDone(0);
        QPointer<QDialog> guard(dialog);
        yes(*screen, dialog);
        QStringList sent;
        for (const RecordedRequest& request : posts())
            sent << QString::fromLatin1(request.target);
        QCOMPARE(sent, posted);
        if (message.isEmpty()) {
            QTRY_VERIFY(!guard);
        } else {
            QCOMPARE(messageOf(dialog), message);
            QVERIFY(messageShowsWhole(dialog));
        }
    }

    // Two lists open over one shop-server: the repair delivered from B is not delivered again
    // from A, whose list still shows it open.
    void twoListsOverOneServer()
    {
        QTemporaryDir folder;
        ServerProcess server(folder.filePath("shop.sqlite"));
        QVERIFY(server.start());
        pointServerAt(server.baseUrl());
        QObject context;
        for (const char* total : {"0", "300"}) {
            std::optional<bool> stored;
            LocalServer::write("rip.php",
                               {{"nom", "Karim"},
                                {"nomproduit", "A52"},
                                {"prixg", "230"},
                                {"prixt", "300"},
                                {"priixbini", "70"},
                                {"numbon", "42"},
                                {"date_retour", "lundi"},
                                {"telephone", "Karim"},
                                {"problem", "Vis"},
                                {"total", QString::fromLatin1(total)}},
                               LocalServer::newWriteKey(), &context,
                               [&stored](const WriteResult& r) { stored = r.ok; });
            QTRY_VERIFY(stored.has_value());
            QVERIFY(*stored);
        }
        auto a = list();
        auto b = list();
        a->pickPhone("Karim");
        b->pickPhone("Karim");
        QCOMPARE(a->shown().size(), 1);
        QDialog* inB = b->markDone(0);
        QPointer<QDialog> closedB(inB);
        yes(*b, inB);
        QTRY_VERIFY(!closedB);

        QCOMPARE(a->shown().first().value(u"etat"), "Nom"); // A still shows it open
        QDialog* inA = a->markDone(0);
        yes(*a, inA);
        QCOMPARE(messageOf(inA), "Cette réparation est déjà livrée.");
        std::optional<ReadResult> lines;
        LocalServer::read("venteh.php", &context, [&lines](const ReadResult& r) { lines = r; });
        QTRY_VERIFY(lines.has_value());
        QVERIFY(lines->ok());
        QCOMPARE(lines->rows.size(), 1);
        QCOMPARE(lines->rows.first().value(u"nomproduit"), "reparation");
        QCOMPARE(lines->rows.first().value(u"prixt"), "300");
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
