#include "platform/questionseam.h"
#include "recordingpeer.h"
#include "sales/vente_details.h"
#include "settings/preferencestore.h"
#include "testenv.h"
#include "widgets/daypicker.h"
#include "widgets/figurecard.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace shop;
using namespace shop::testing;

namespace {

// The lines as the server holds them: `kept` of 11, 12 and 13, with the price and quantity
// given.
QByteArray lines(const QStringList& kept = {"11", "12", "13"}, const QString& price = "100",
                 const QString& quantity = "1")
{
    // Each idd gives a line named "P" plus the idd with the same code, for example "12" gives P12.
    // All lines share the date, the purchase price of 60 and the margin of 40.
    QJsonArray array;
    for (const QString& idd : kept) {
        array.append(QJsonObject{{"idd", idd},
                                 {"nomproduit", QStringLiteral("P%1").arg(idd)},
                                 {"codebar", idd},
                                 {"date", "2024-03-05"},
                                 {"mois", "2024-03"},
                                 {"yearr", "2024"},
                                 {"prixt", price},
                                 {"qt", quantity},
                                 {"prixg", "60"},
                                 {"prixg2", "60"},
                                 {"prixbene", "40"},
                                 {"prixbene2", "40"},
                                 {"verssement", "0"},
                                 {"cridi", "0"},
                                 {"retour", "0"}});
    }
    // Compact JSON, the form that the served read returns as its body.
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// Line ids in row order, used to check what a delete leaves behind.
QStringList idds(const QList<ServerRow>& rows)
{
    QStringList list;
    for (const ServerRow& row : rows)
        list.append(row.value(u"idd"));
    return list;
}

} // namespace

class TestVenteDetailsEdits : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The language and "motdepass" settings are set once, and no test here changes them. The
        // three write scripts answer "ok" to every post unless serveNext says otherwise.
        usePreferencesInTempDir();
        PreferenceStore::instance().setText("langage", "Francer");
        PreferenceStore::instance().setText("motdepass", "yes");
        QVERIFY(m_peer.listen());
        pointServerAt(m_peer.baseUrl());
        m_peer.serveRead("venteh.php", {200, lines()});
        m_peer.serveRead("crid1.php", {200, "[]"});
        for (const char* script : {"vente.php", "edit_time_vente.php", "supvente.php"})
            m_peer.serveWrite(QString::fromLatin1(script), {200, "ok", "text/plain"});
    }

    void init()
    {
        QuestionSeam::clearAsked();
        // A test may serve other lines, so the three lines are served again before each page
        // opens.
        m_peer.serveRead("venteh.php", {200, lines()});
        m_screen = std::make_unique<vente_details>();
        QSignalSpy loaded(m_screen.get(), &vente_details::linesLoaded);
        QSignalSpy credits(m_screen.get(), &vente_details::creditsLoaded);
        m_screen->show();
        // Both loads in, so that no request of this screen's opening comes after the count
        // is cleared.
        QVERIFY(loaded.count() > 0 || loaded.wait());
        QVERIFY(credits.count() > 0 || credits.wait());
        m_screen->dateSearchField()->setText("2024-03-05");
        // The period must be searched before lines are selected. The selection order 12 then 11
        // fixes the order of the posts below.
        m_screen->searchPeriod();
        // Lines 12 and 11 selected, in that order.
        m_screen->onSelectedRow(true, "12");
        m_screen->onSelectedRow(true, "11");
        // Any requests made while the page opened are dropped here.
        m_peer.clearRequests();
    }

    // Destroys the page after each test, together with any dialog it still owns.
    void cleanup() { m_screen.reset(); }

    void editPostsOneBodyPerLine()
    {
        QDialog* dialog = m_screen->openLineEdit();
        QPointer<QDialog> alive(dialog);
        // Purchase 1200, sale 1500, return 0 and quantity 2. The body should carry a margin of
        // 1500 - 1200 = 300.0 and the quantity as "stock".
        const QStringList texts{"1200", "1500", "0", "2"};
        const char* names[] = {"purchase", "sale", "return", "quantity"};
        for (int i = 0; i < 4; ++i)
            dialog->findChild<QLineEdit*>(QString::fromLatin1(names[i]))->setText(texts[i]);
        QSignalSpy done(m_screen.get(), &vente_details::actionDone);
        // Answer 0 accepts the confirmation, so the posts go out.
        QuestionSeam::setNextAnswer(0);
        dialog->findChild<QPushButton*>("modifier")->click();
        QVERIFY(done.wait());
        const QList<RecordedRequest> posts = m_peer.requestsTo("/torvane/vente.php");
        // One post for each selected line, in selection order: 12 first, 11 second.
        QCOMPARE(posts.size(), 2);
        QCOMPARE(posts.at(0).form, (QList<QPair<QString, QString>>{{"id", "12"},
                                                                   {"prixg", "1200"},
                                                                   {"prixt", "1500"},
                                                                   {"priixbini", "300.0"},
                                                                   {"stock", "2"},
                                                                   {"retour", "0"},
                                                                   {"prixg2", "1200.0"},
                                                                   {"priixbini2", "300.0"},
                                                                   {"retour_lu", "0"}}));
        QCOMPARE(formValue(posts.at(1), "id"), QStringLiteral("11"));
        QVERIFY(m_screen->selection().isEmpty());
        // After success the selection is emptied, and the dialog is destroyed rather than just
        // hidden.
        QTRY_VERIFY(!alive);
    }

    // The record of a return, edited with the sale it records, keeps the money it gave back:
    // a typed return price of 0 would make it a sale again.
    void editKeepsAReturnLineAReturn()
    {
        QJsonArray rows = QJsonDocument::fromJson(lines({"12"})).array();
        QJsonObject returnLine = rows.first().toObject();
        returnLine["idd"] = "14";
        returnLine["nomproduit"] = "P12(R)";
        returnLine["codebar"] = "12";
        returnLine["numbon"] = "12";
        returnLine["retour"] = "100";
        rows.append(returnLine);
        m_peer.serveRead("venteh.php", {200, QJsonDocument(rows).toJson(QJsonDocument::Compact)});
        // A page of its own, because the lines served here differ from those served in init.
        // m_screen stays open beside it.
        vente_details screen;
        QSignalSpy loaded(&screen, &vente_details::linesLoaded);
        screen.show();
        QVERIFY(loaded.wait());
        screen.dateSearchField()->setText("2024-03-05");
        screen.searchPeriod();
        screen.onSelectedRow(true, "12");
        screen.onSelectedRow(true, "14");
        m_peer.clearRequests();
        QDialog* dialog = screen.openLineEdit();
        const QStringList texts{"60", "100", "0", "1"};
        const char* names[] = {"purchase", "sale", "return", "quantity"};
        for (int i = 0; i < 4; ++i)
            dialog->findChild<QLineEdit*>(QString::fromLatin1(names[i]))->setText(texts[i]);
        QSignalSpy done(&screen, &vente_details::actionDone);
        QuestionSeam::setNextAnswer(0);
        dialog->findChild<QPushButton*>("modifier")->click();
        QVERIFY(done.wait());
        const QList<RecordedRequest> posts = m_peer.requestsTo("/torvane/vente.php");
        QCOMPARE(posts.size(), 2);
        QCOMPARE(formValue(posts.at(0), "id"), QStringLiteral("12"));
        // The typed return price of 0 applies to the sale line. The return line keeps its own 100.
        QCOMPARE(formValue(posts.at(0), "retour"), QStringLiteral("0"));
        QCOMPARE(formValue(posts.at(1), "id"), QStringLiteral("14"));
        QCOMPARE(formValue(posts.at(1), "retour"), QStringLiteral("100"));
    }

    void badEditTextsPostNothing_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        // Each row puts one bad text into one field: a real number, an empty price, or a negative
        // value.
        QTest::newRow("real price") << "sale"
                                    << "12.5";
        QTest::newRow("empty price") << "purchase"
                                     << "";
        QTest::newRow("negative quantity") << "quantity"
                                           << "-1";
        QTest::newRow("negative sale price") << "sale"
                                             << "-500";
        QTest::newRow("negative purchase price") << "purchase"
                                                 << "-1";
    }
    void badEditTextsPostNothing()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QDialog* dialog = m_screen->openLineEdit();
        // The other fields get valid values, so only the field under test can be refused.
        for (const char* name : {"purchase", "sale", "quantity"})
            dialog->findChild<QLineEdit*>(QString::fromLatin1(name))->setText("1");
        dialog->findChild<QLineEdit*>("return")->setText("0"); // no price given back
        dialog->findChild<QLineEdit*>(field)->setText(text);
        dialog->findChild<QPushButton*>("modifier")->click();
        QTest::qWait(50);
        // The input check comes before the confirmation: no question, a message inside the dialog,
        // the dialog still open, and nothing posted.
        QVERIFY(QuestionSeam::asked().isEmpty()); // not even asked
        QVERIFY(!dialog->findChild<QLabel*>("message")->text().isEmpty());
        QVERIFY(dialog->isVisible());
        QCOMPARE(m_peer.requests().size(), 0);
        dialog->close();
    }

    void redateTakesOnlyAPickedOrWellWrittenDay()
    {
        QDialog* dialog = m_screen->openRedate();
        auto* day = dialog->findChild<QLineEdit*>("day");
        // A day without zero padding is refused, and nothing is posted.
        day->setText("2024-3-5");
        dialog->findChild<QPushButton*>("modifie")->click();
        QTest::qWait(50);
        QCOMPARE(m_peer.requests().size(), 0);
        QVERIFY(dialog->isVisible());

        dialog->findChild<QPushButton*>("calendar")->click();
        auto* picker = dialog->findChild<DayPicker*>();
        QVERIFY(picker);
        // The picked day goes into the field in yyyy-MM-dd form, which the button then accepts.
        emit picker->calendar()->clicked(QDate(2024, 3, 5));
        QCOMPARE(day->text(), QStringLiteral("2024-03-05"));
        QSignalSpy done(m_screen.get(), &vente_details::actionDone);
        dialog->findChild<QPushButton*>("modifie")->click();
        QVERIFY(done.wait());
        const QList<RecordedRequest> posts = m_peer.requestsTo("/torvane/edit_time_vente.php");
        QCOMPARE(posts.size(), 2);
        // Year and month are cut from the day, so "2024-03-05" gives "2024" and "2024-03".
        QCOMPARE(
            posts.at(0).form,
            (QList<QPair<QString, QString>>{
                {"id", "12"}, {"yearr", "2024"}, {"mois", "2024-03"}, {"date", "2024-03-05"}}));
        QVERIFY(m_screen->selection().isEmpty());
    }

    void failedPostKeepsItsLineSelected()
    {
        // Only the next post is refused. The second still gets "ok", so exactly one of the two
        // lines fails.
        m_peer.serveNext("POST", "/torvane/edit_time_vente.php", {500, "no", "text/plain"});
        QDialog* dialog = m_screen->openRedate();
        dialog->findChild<QLineEdit*>("day")->setText("2024-03-06");
        QSignalSpy done(m_screen.get(), &vente_details::actionDone);
        dialog->findChild<QPushButton*>("modifie")->click();
        QVERIFY(done.wait());
        // The first post to arrive was refused: its line alone stays selected.
        const QString refused =
            formValue(m_peer.requestsTo("/torvane/edit_time_vente.php").first(), "id");
        QCOMPARE(m_screen->selection(), (QStringList{refused}));
        QCOMPARE(QuestionSeam::asked().size(), 1);
        // The question gives the count of failed lines, here one.
        QVERIFY(QuestionSeam::asked().first().text.startsWith(QStringLiteral("1 ligne")));
        QVERIFY(dialog->isVisible());
        dialog->close();
    }

    void deleteTakesLinesOutOfTableAndSelection()
    {
        // "P1" matches P11, P12 and P13, so all three lines stay shown while the delete runs.
        QTest::keyClicks(m_screen->textSearchField(), "P1"); // every line shown, apart
        QSignalSpy done(m_screen.get(), &vente_details::actionDone);
        QuestionSeam::setNextAnswer(0);
        m_screen->deleteSelected();
        QVERIFY(done.wait());
        QCOMPARE(m_peer.requestsTo("/torvane/supvente.php").size(), 2);
        QCOMPARE(formValue(m_peer.requestsTo("/torvane/supvente.php").at(0), "nom"),
                 QStringLiteral("12"));
        QCOMPARE(idds(m_screen->shown()), (QStringList{"13"}));
        // The deleted lines leave the table, the period's lines and the selection together.
        QCOMPARE(idds(m_screen->periodLines()), (QStringList{"13"}));
        QVERIFY(m_screen->selection().isEmpty());
    }

    void cardsFollowEditsAndDeletes()
    {
        // Three lines at a price of 100 with quantity 1 give 300.
        QCOMPARE(m_screen->cards().at(0)->figure(), QStringLiteral("300.00DA"));
        // A delete of two of the three lines: the cards follow at once.
        QSignalSpy done(m_screen.get(), &vente_details::actionDone);
        QuestionSeam::setNextAnswer(0);
        m_peer.serveRead("venteh.php", {200, lines({"13"})});
        QSignalSpy reloaded(m_screen.get(), &vente_details::linesLoaded);
        QTest::mouseClick(m_screen->findChild<QPushButton*>("delete"), Qt::LeftButton);
        QVERIFY(done.wait());
        QCOMPARE(m_screen->cards().at(0)->figure(), QStringLiteral("100.00DA"));
        QCOMPARE(m_screen->cards().at(2)->figure(), QStringLiteral("40.00DA"));
        QVERIFY(reloaded.count() > 0 || reloaded.wait());
        QCOMPARE(m_screen->cards().at(0)->figure(), QStringLiteral("100.00DA"));

        // An edit of the line left: the cards follow once the lines are read again.
        m_screen->onSelectedRow(true, "13");
        QDialog* dialog = m_screen->openLineEdit();
        const QStringList texts{"60", "500", "0", "2"};
        const char* names[] = {"purchase", "sale", "return", "quantity"};
        // The keys are typed into each field: sale 500 and quantity 2.
        for (int i = 0; i < 4; ++i)
            QTest::keyClicks(dialog->findChild<QLineEdit*>(QString::fromLatin1(names[i])),
                             texts[i]);
        // The stored line comes back with price 500 and quantity 2, so card 0 should end on 500 ×
        // 2 = 1000.
        m_peer.serveRead("venteh.php", {200, lines({"13"}, "500", "2")});
        QSignalSpy loaded(m_screen.get(), &vente_details::linesLoaded);
        QuestionSeam::setNextAnswer(0);
        QTest::mouseClick(dialog->findChild<QPushButton*>("modifier"), Qt::LeftButton);
        QVERIFY(loaded.wait());
        // The page also reads again after every stored write, so an earlier read may land
        // first: the cards end on the edited line.
        QTRY_COMPARE(m_screen->cards().at(0)->figure(), QStringLiteral("1000.00DA"));
        QCOMPARE(m_screen->shown().first().value(u"qt"), QStringLiteral("2"));
    }

    void editOfHiddenLinesKeepsTheDialog()
    {
        QTest::keyClicks(m_screen->textSearchField(), "P13"); // 11 and 12, selected, hidden
        QDialog* dialog = m_screen->openLineEdit();
        for (const char* name : {"purchase", "sale", "return", "quantity"})
            QTest::keyClicks(dialog->findChild<QLineEdit*>(QString::fromLatin1(name)), "1");
        QSignalSpy done(m_screen.get(), &vente_details::actionDone);
        QuestionSeam::setNextAnswer(0);
        QTest::mouseClick(dialog->findChild<QPushButton*>("modifier"), Qt::LeftButton);
        QVERIFY(done.wait());
        QCOMPARE(m_peer.requestsTo("/torvane/vente.php").size(), 2);
        // The dialog stays open with the typed texts kept after the two posts.
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->findChild<QLineEdit*>("sale")->text(), QStringLiteral("1"));
        dialog->close();
    }

    void nothingSelectedPostsNothing()
    {
        // Both lines are taken out of the selection, so delete and redate have no line to post.
        m_screen->onSelectedRow(false, "12");
        m_screen->onSelectedRow(false, "11");
        QuestionSeam::setNextAnswer(0);
        m_screen->deleteSelected();
        QDialog* redate = m_screen->openRedate();
        QPointer<QDialog> alive(redate);
        redate->findChild<QLineEdit*>("day")->setText("2024-03-06");
        // With nothing selected, the redate dialog closes on its button without any post.
        redate->findChild<QPushButton*>("modifie")->click();
        QTRY_VERIFY(!alive);
        QTest::qWait(50);
        QCOMPARE(m_peer.requests().size(), 0);
    }

    // The confirmations and the sales sheet close on a tap outside them: the tap answers
    // "no", goes no further (the button tapped beneath does not open its dialog) and nothing
    // is posted. The line edit beneath its confirmation stays open.
    void tapOutsideClosesWithoutPosting_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("script");
        // Each row names the button that opens a dialog and the script that must get no post. The
        // sales sheet posts nothing, so its script is empty.
        QTest::newRow("delete confirmation") << "delete"
                                             << "/torvane/supvente.php";
        QTest::newRow("line edit confirmation") << "edit"
                                                << "/torvane/vente.php";
        QTest::newRow("sales sheet") << "print" << QString();
    }
    void tapOutsideClosesWithoutPosting()
    {
        QFETCH(QString, opener);
        QFETCH(QString, script);
        QVERIFY(QTest::qWaitForWindowExposed(m_screen.get()));
        // Finds visible dialogs of the page either by their own object name or by a direct child
        // label with that name, such as the "questionText" label of a confirmation.
        const auto shownDialogs = [this](const char* child) {
            QList<QDialog*> found;
            for (QDialog* d : m_screen->findChildren<QDialog*>())
                if (d->isVisible() &&
                    (d->objectName() == QLatin1String(child) ||
                     d->findChild<QLabel*>(QLatin1String(child), Qt::FindDirectChildrenOnly)))
                    found.append(d);
            return found;
        };
        QTest::mouseClick(m_screen->findChild<QPushButton*>(opener), Qt::LeftButton);
        QPointer<QDialog> lineEdit;
        // An edit needs its line-edit dialog filled and sent before its confirmation appears.
        if (opener == u"edit") {
            QTRY_COMPARE(shownDialogs("lineEdit").size(), 1);
            lineEdit = shownDialogs("lineEdit").first();
            for (const char* name : {"purchase", "sale", "return", "quantity"})
                QTest::keyClicks(lineEdit->findChild<QLineEdit*>(QLatin1String(name)), "3");
            QTest::mouseClick(lineEdit->findChild<QPushButton*>("modifier"), Qt::LeftButton);
        }
        const char* child = opener == u"print" ? "salesSheet" : "questionText";
        QTRY_COMPARE(shownDialogs(child).size(), 1);
        QPointer<QDialog> dialog = shownDialogs(child).first();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));

        // A tap inside keeps it; a tap on the screen's print button beneath closes it.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(dialog && dialog->isVisible());
        // This tap lands outside the dialog, on the page's print button. It closes the dialog,
        // counts as "no", and does not reach the button.
        QTest::mouseClick(m_screen->findChild<QPushButton*>("print"), Qt::LeftButton);
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        QTest::qWait(50);
        if (!script.isEmpty())
            QCOMPARE(m_peer.requestsTo(script.toLatin1()).size(), 0);
        // No sales sheet appears afterwards, which shows the tap went no further than closing the
        // dialog.
        QVERIFY(shownDialogs("salesSheet").isEmpty());
        if (opener == u"edit") {
            QVERIFY(lineEdit && lineEdit->isVisible());
            QCOMPARE(m_screen->selection().size(), 2);
            lineEdit->close();
        }
    }

private:
    RecordingPeer m_peer;
    // Rebuilt in init and destroyed in cleanup, so no test sees another test's page.
    std::unique_ptr<vente_details> m_screen;
};

QTEST_MAIN(TestVenteDetailsEdits)
#include "tst_vente_details_edits.moc"
