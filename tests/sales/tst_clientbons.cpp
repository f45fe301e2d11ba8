#include "platform/questionseam.h"
#include "recordingpeer.h"
#include "sales/ckientachat.h"
#include "sales/clientbons.h"
#include "salesfixtures.h"
#include "settings/preferencestore.h"
#include "suggestionpick.h"
#include "testenv.h"
#include "widgets/daypicker.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

#include <memory>

using namespace shop;
using namespace shop::testing;
using bons::ClientBon;

namespace {

QVariantMap line(const QString& phone, const QString& numbon, const QString& date,
                 const QString& prixt, const QString& qt,
                 const QString& verssement = QStringLiteral("0"),
                 const QString& cridi = QStringLiteral("0"))
{
    return {{"telephone", phone},
            {"numbon", numbon},
            {"date", date},
            {"nomproduit", QString(u"P" + prixt)},
            {"prixt", prixt},
            {"qt", qt},
            {"verssement", verssement},
            {"cridi", cridi}};
}

QList<ServerRow> rows(const QList<QVariantMap>& maps)
{
    QList<ServerRow> out;
    for (const QVariantMap& map : maps) {
        ServerRow row;
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            row.insert(it.key(), it.value().toString());
        out.append(row);
    }
    return out;
}

// Two bons of client 0550 (B1 on credit, B2 cash), one of another client, and bon "0" shared.
QList<QVariantMap> sales()
{
    return {line("0550", "B1", "2024-03-05", "100", "1", "100", "700"),
            line("0661", "B9", "2024-03-05", "70", "1"),
            line("0550", "B2", "2024-03-06", "30", "2"),
            line("0550", "B1", "2024-03-07", "250", "2", "150", "700"),
            line("0550", "B1", "2024-03-07", "40", "5", "50", "700"),
            line("0550", "0", "2024-03-08", "10", "1"),
            line("0661", "0", "2024-03-08", "20", "1")};
}

} // namespace

class TestClientBons : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        usePreferencesInTempDir();
        QVERIFY(m_peer.listen());
        pointServerAt(m_peer.baseUrl());
        m_peer.serveRead("getvente.php", {200, jsonRows(sales())});
        m_peer.serveWrite("supprimer_facture.php", {200, "ok", "text/plain"});
        m_peer.serveRead("getclient.php",
                         {200, jsonRows({{{"nom", "Karim"}, {"numtelephone", "0550"}},
                                         {{"nom", "Sami"}, {"numtelephone", "0661"}}})});
    }

    void bonsInOrderWithTheirSums()
    {
        const bons::ClientPurchases found = bons::clientPurchases(rows(sales()), "0550");
        QCOMPARE(found.lines.size(), 5);
        QVERIFY(found.error.isEmpty());
        QCOMPARE(found.bons, (QList<ClientBon>{{"B1", 800, 300, "2024-03-05"},
                                               {"B2", 60, 60, "2024-03-06"},
                                               {"0", 10, 10, "2024-03-08"}}));
        QCOMPARE(found.bons.at(0).credit(), 500);
        QCOMPARE(found.bons.at(1).credit(), 0); // a cash bon owes nothing
        QVERIFY(bons::clientPurchases(rows(sales()), "0770").bons.isEmpty());

        const bons::ClientPurchases bad =
            bons::clientPurchases(rows({line("1", "A", "d", "12.5", "1")}), "1");
        QVERIFY(!bad.error.isEmpty());
    }

    // A return price of 100 typed on five pieces at 300, 1,000 of them paid on credit: the
    // slip keeps 1,500 - 500 of the price and 1,000 - 500 of what was paid, in whole DA.
    void typedReturnPriceOnASlip()
    {
        QVariantMap kept = line("0550", "B5", "2024-03-09", "300", "5", "1000");
        kept.insert("retour", "100");
        const bons::ClientPurchases found = bons::clientPurchases(rows({kept}), "0550");
        QVERIFY(found.error.isEmpty());
        QCOMPARE(found.bons, (QList<ClientBon>{{"B5", 1000, 500, "2024-03-09"}}));
    }

    // A bon sold on credit and paid later on the credit screen: its slip counts its credit
    // row's paid total, at the counter and later, and owes only what is left.
    void laterPaymentsCountOnTheSlip_data()
    {
        QTest::addColumn<QString>("cridii"); // the row's paid total; empty: no row
        QTest::addColumn<qint64>("paid");
        QTest::newRow("paid off later") << "30000" << qint64(30000);
        QTest::newRow("part paid later") << "12000" << qint64(12000);
        QTest::newRow("no credit row: what the counter took") << "" << qint64(2000);
    }
    void laterPaymentsCountOnTheSlip()
    {
        QFETCH(QString, cridii);
        QFETCH(qint64, paid);
        QVariantMap owed = line("0550", "B7", "2024-04-01", "30000", "1", "2000", "28000");
        owed.insert("codebar", "777");
        owed.insert("taille", "null");
        const QList<ServerRow> credits = cridii.isEmpty() ? QList<ServerRow>{}
                                                          : rows({{{"id", "12"},
                                                                   {"numbon", "B7"},
                                                                   {"codebar", "777"},
                                                                   {"taille", "null"},
                                                                   {"nomproduit", "P30000"},
                                                                   {"prixt", "30000"},
                                                                   {"cridii", cridii},
                                                                   {"qt", "1"}}});
        const bons::ClientPurchases found = bons::clientPurchases(rows({owed}), "0550", credits);
        QVERIFY(found.error.isEmpty());
        QCOMPARE(found.bons, (QList<ClientBon>{{"B7", 30000, paid, "2024-04-01"}}));
    }

    // The screen reads the credit rows with the lines: a bon's later payment is on its slip.
    void screenCountsLaterPayments()
    {
        const auto restore = qScopeGuard([this] { m_peer.serveRead("crid1.php", {404, ""}); });
        // B1's line of two at 250, 150 paid at the counter, was paid off since.
        m_peer.serveRead("crid1.php", {200, jsonRows({{{"id", "3"},
                                                       {"numbon", "B1"},
                                                       {"nomproduit", "P250"},
                                                       {"prixt", "500"},
                                                       {"cridii", "500"},
                                                       {"qt", "2"}}})});
        ckientachat screen;
        QSignalSpy loaded(&screen, &ckientachat::linesLoaded);
        QVERIFY(loaded.wait());
        screen.chooseClient("Karim", "0550");
        QCOMPARE(screen.listed().first(), (ClientBon{"B1", 800, 650, "2024-03-05"}));
    }

    // A French-only screen in an Arabic shop, whose windows run right to left, still reads left
    // to right: the name before the phone, each heading's colon after its word.
    void frenchTextsReadLeftToRightInAnArabicShop()
    {
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        auto restore = qScopeGuard([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
        ckientachat screen;
        screen.resize(980, 728);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        const auto* name = screen.findChild<QLabel*>(QStringLiteral("clientName"));
        const auto* phone = screen.findChild<QLabel*>(QStringLiteral("clientPhone"));
        QVERIFY(name && phone);
        QVERIFY(name->mapTo(&screen, QPoint()).x() < phone->mapTo(&screen, QPoint()).x());
        for (const QWidget* widget : screen.findChildren<QWidget*>())
            QCOMPARE(widget->layoutDirection(), Qt::LeftToRight);
    }

    void bonLinesAndSharedNumbers()
    {
        QCOMPARE(bons::bonLines(rows(sales()), "0").size(), 2); // the other client's line too
        QVERIFY(bons::bonShared(rows(sales()), "0", "0550"));
        QVERIFY(!bons::bonShared(rows(sales()), "B1", "0550"));
    }

    // Until the sale lines have arrived the bon area says to start the local server, and
    // keeps saying so when they never come.
    void areaWaitsForTheLines()
    {
        {
            ckientachat screen;
            QSignalSpy loaded(&screen, &ckientachat::linesLoaded);
            screen.show();
            auto* missing = screen.findChild<QLabel*>("missing");
            QVERIFY(missing);
            QVERIFY(missing->isVisible());
            QCOMPARE(missing->text(), QStringLiteral("actve votre exmp ou wapserveur"));
            QVERIFY(!screen.table()->isVisible());
            QVERIFY(loaded.wait());
            QVERIFY(screen.table()->isVisible());
            QVERIFY(!missing->isVisible());
        }
        RecordingPeer stopped;
        QVERIFY(stopped.listen());
        stopped.serveRead("getvente.php", {500, "down"});
        pointServerAt(stopped.baseUrl());
        ckientachat screen;
        QSignalSpy loaded(&screen, &ckientachat::linesLoaded);
        screen.show();
        QVERIFY(loaded.wait());
        QVERIFY(screen.findChild<QLabel*>("missing")->isVisible());
        pointServerAt(m_peer.baseUrl());
    }

    void screenListsOpensAndDeletes()
    {
        ckientachat screen;
        QSignalSpy loaded(&screen, &ckientachat::linesLoaded);
        screen.show();
        QVERIFY(loaded.wait());
        // The client picked in the drop-down, after the field once lost the focus.
        QVERIFY(pickSuggestion(screen.clientField(), "055", 0));
        QCOMPARE(screen.clientText(), QStringLiteral("Nom:Karim Telephone:0550"));
        QCOMPARE(screen.table()->model()->rowCount(), 3);
        QCOMPARE(screen.table()->model()->index(0, 2).data().toString(), QStringLiteral("500"));

        QDialog* detail = screen.openBon(2);
        QCOMPARE(detail->findChild<ListTable*>("bonLines")->model()->rowCount(), 2);
        QCOMPARE(detail->findChild<QLabel*>("totals")->text(),
                 QStringLiteral("Total :10 DA Crédit :0 DA"));
        detail->close();

        // Bon "0" also holds another client's sale: nothing is posted.
        QuestionSeam::clearAsked();
        screen.deleteBon(2);
        QCOMPARE(QuestionSeam::asked().size(), 1);
        QVERIFY(QuestionSeam::asked().first().text.contains(QStringLiteral("d'autres clients")));
        QTest::qWait(50);
        QVERIFY(m_peer.requestsTo("/torvane/supprimer_facture.php").isEmpty());

        QSignalSpy deleted(&screen, &ckientachat::bonDeleted);
        QuestionSeam::setNextAnswer(0);
        screen.deleteBon(1);
        QVERIFY(deleted.wait());
        QCOMPARE(formValue(m_peer.requestsTo("/torvane/supprimer_facture.php").first(), "numbon"),
                 QStringLiteral("B2"));
        QCOMPARE(screen.listed().size(), 2);
        // A day pick no longer finds the deleted bon.
        DayPicker* picker = screen.openDayPicker();
        emit picker->calendar()->clicked(QDate(2024, 3, 6));
        QVERIFY(screen.listed().isEmpty());
    }

    void pickedDayNarrowsTheBons()
    {
        ckientachat screen;
        QSignalSpy loaded(&screen, &ckientachat::linesLoaded);
        QVERIFY(loaded.wait());
        screen.chooseClient("Karim", "0550");
        DayPicker* picker = screen.openDayPicker();
        emit picker->calendar()->clicked(QDate(2024, 3, 6));
        QCOMPARE(screen.listed().size(), 1);
        QCOMPARE(screen.listed().first().numbon, QStringLiteral("B2"));
        screen.chooseClient("Karim", "0550");
        QCOMPARE(screen.listed().size(), 3);
    }

    // A bon's lines read their product first: a long name keeps its first twenty letters in
    // the bon's window while the price, the pieces and the total take what their figures need.
    void bonWindowShowsItsProductsName()
    {
        const QString name = QStringLiteral("Televiseur LED 65 pouces 4K Smart Android");
        QVariantMap long1 = line("0550", "B7", "2024-03-10", "1250000", "1");
        long1.insert("nomproduit", name);
        m_peer.serveRead("getvente.php", {200, jsonRows({long1})});
        const auto restore = qScopeGuard([this] {
            m_peer.serveRead("getvente.php", {200, jsonRows(sales())});
        });
        ckientachat screen;
        QSignalSpy loaded(&screen, &ckientachat::linesLoaded);
        screen.show();
        QVERIFY(loaded.wait());
        screen.chooseClient("Karim", "0550");
        QCOMPARE(screen.listed().size(), 1);
        QDialog* detail = screen.openBon(0);
        auto* table = detail->findChild<ListTable*>("bonLines");
        QVERIFY(QTest::qWaitForWindowExposed(detail));
        QTRY_COMPARE(table->model()->rowCount(), 1);
        const int margin =
            2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
        const QString shown = table->fontMetrics().elidedText(name, table->textElideMode(),
                                                              table->columnWidth(0) - margin);
        QVERIFY2(shown.size() - shown.count(QChar(0x2026)) >= 20, qPrintable(shown));
        // The pieces' column takes the room of its heading, not a share of the product's.
        QVERIFY2(table->columnWidth(2) < table->columnWidth(0) / 2,
                 qPrintable(QStringLiteral("%1 against %2")
                                .arg(table->columnWidth(2))
                                .arg(table->columnWidth(0))));
        detail->close();
    }

private:
    RecordingPeer m_peer;
};

QTEST_MAIN(TestClientBons)
#include "tst_clientbons.moc"
