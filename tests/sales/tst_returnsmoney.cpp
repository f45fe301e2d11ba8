// Returns counted once, in money, by every reader of sale lines. The lines are those a real
// shop-server stores after each return path, made by the counters' own return forms.
#include "documents/facture.h"
#include "records/localserver.h"
#include "records/rowdecoder.h"
#include "records/salemoney.h"
#include "records/salerecord.h"
#include "sales/clientbons.h"
#include "sales/dashboardstate.h"
#include "sales/vente_details.h"
#include "settings/preferencestore.h"
#include "widgets/figurecard.h"
#include "fixtures.h"
#include "pdfcheck.h"
#include "server_fixture.h"
#include "testenv.h"

#include <QDialog>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace shop;
using namespace shop::testing;

namespace {

const QString kPhone = QStringLiteral("0555123456");

// A cart line as the counter holds it.
ServerRow cartLine(const QString& name, const QString& codebar, const QString& price,
                   const QString& quantity)
{
    return {{"id", "1"},          {"nomproduit", name},  {"prixg", "100"},   {"prixt", price},
            {"priixbini", "50"},  {"prixbini2", "50"},   {"codebar", codebar}, {"verssement", "0"},
            {"cridi", "0"},       {"qt", quantity},      {"prixg2", "100"}};
}

sale::Seller seller(const QString& bon)
{
    return {QStringLiteral("Samir"), bon, QStringLiteral("client"), kPhone};
}

} // namespace

class TestReturnsMoney : public QObject
{
    Q_OBJECT
    ServerFixture m_server;
    QDateTime m_now;
    QTemporaryDir m_dir;

    QList<ServerRow> sales()
    {
        const ServerFixture::Reply reply = m_server.get(QStringLiteral("/torvane/venteh.php"));
        const Result<QList<ServerRow>> rows = decodeRows(reply.body, "utf-8");
        return rows ? *rows : QList<ServerRow>();
    }

    // The sold line of bon `bon` and its position in the list, as a return dialog finds it.
    std::pair<ServerRow, qsizetype> sold(const QString& bon)
    {
        const QList<ServerRow> rows = sales();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows[i].value(u"numbon") == bon)
                return {rows[i], i};
        }
        return {};
    }

    void sell(const ServerRow& line, const QString& bon, qint64 lineNumber)
    {
        const Result<FormFields> form =
            sale::saleLineForm(line, lineNumber, QStringLiteral("null"), seller(bon), m_now);
        QVERIFY(form);
        m_server.write(QStringLiteral("advente.php"), *form);
    }

    void post(const QString& script, const FormFields& form)
    {
        bool done = false, ok = false;
        LocalServer::write(script, form, LocalServer::newWriteKey(), this,
                           [&](const WriteResult& answer) { done = true, ok = answer.ok; });
        QTRY_VERIFY(done);
        QVERIFY(ok);
    }

    void markReturned(const QString& nom)
    {
        bool done = false, ok = false;
        sale::cri2(nom, this, [&](const WriteResult& answer) { done = true, ok = answer.ok; });
        QTRY_VERIFY(done);
        QVERIFY(ok);
    }

    // F3, "Retour un  produit" and the return by bon of an older line: the return line, then
    // the sold line marked.
    void returnWithLine(const QString& bon)
    {
        const auto [line, position] = sold(bon);
        const Result<FormFields> form = sale::returnLineForm(line, position, false, seller("0"), m_now);
        QVERIFY(form);
        post(QString::fromLatin1(sale::kScript), *form);
        markReturned(line.value(u"idd"));
    }

private slots:
    void initTestCase()
    {
        const QString skip = m_server.prepareBackend();
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        usePreferencesInTempDir();
        PreferenceStore::instance().setText("langage", "Francer");
        PreferenceStore::instance().setText("motdepass", "yes");
        PreferenceStore::instance().setText("logo", writeLogo(m_dir));
        PreferenceStore::instance().setText("facebook", "https://example.org/shop");
        m_server.start();
        pointServerAt(m_server.url(QString()));

        // The day before: a sale the client brings back today by its bon.
        m_now = QDateTime(QDate(2026, 3, 14), QTime(9, 5));
        m_server.setNow(m_now);
        sell(cartLine("Lampe", "4004", "400", "1"), "104", 1);
        // Today.
        m_now = QDateTime(QDate(2026, 3, 15), QTime(10, 20));
        m_server.setNow(m_now);
        sell(cartLine("Casque", "1001", "600", "2"), "101", 1);
        sell(cartLine("Cable", "2002", "300", "1"), "102", 2);
        sell(cartLine("Pile", "3003", "500", "1"), "103", 3);
        sell(cartLine("Filtre", "5005", "250", "1"), "105", 4);
        sell(cartLine("Souris", "6006", "150", "1"), "106", 5);
        sell(cartLine("Clavier", "7007", "1000", "1"), "107", 6);

        returnWithLine("101");                     // F3, two pieces
        returnWithLine("102");                     // "Retour un  produit"
        markReturned(sold("103").first.value(u"idd")); // by bon, sold today: the mark only
        returnWithLine("104");                     // by bon, sold yesterday
        markReturned(sold("105").first.value(u"idd")); // today's panel, local list: by idd
        markReturned(sold("106").first.value(u"unm")); // today's panel, cloud list: by unm
        // A defect goes to the supplier: no money, no sale line.
        post(QString::fromLatin1(sale::kDefectScript),
             {{"nomproduit", "Clavier"}, {"codebar", "7007"}, {"prixg", "100"}, {"nomfornuseur", "Sarl"}});
    }

    void cleanupTestCase() { m_server.stop(); }

    void storedLinesAreAsTheCountersLeaveThem()
    {
        int returnLines = 0, returned = 0;
        for (const ServerRow& line : sales()) {
            const Result<sale::LineReturn> kind = sale::lineReturn(line);
            QVERIFY(kind);
            returnLines += kind->kind == sale::LineKind::ReturnLine;
            returned += kind->kind == sale::LineKind::Returned;
        }
        QCOMPARE(returnLines, 3);
        QCOMPARE(returned, 6);
    }

    void historyCardsAndSheet_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("takings");
        QTest::addColumn<QString>("givenBack");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("bestSeller"); // empty: not looked at
        // Today the till took 3,400 in for these sales and gave back 2,800; what the shop
        // kept of today's sales is the one that stands. Yesterday's sale was taken back. The
        // best seller counts the pieces kept: not the two headsets taken back, nor their
        // return line.
        QTest::newRow("today") << "2026-03-15" << "1000.00DA" << "2400.00DA" << "Retour:2400.0 DA:"
                               << "Clavier";
        QTest::newRow("yesterday") << "2026-03-14" << "0.00DA" << "400.00DA" << "Retour:400.0 DA:"
                                   << "";
        QTest::newRow("month") << "2026-03" << "1000.00DA" << "2800.00DA" << "Retour:2800.0 DA:"
                               << "Clavier";
    }
    void historyCardsAndSheet()
    {
        QFETCH(QString, period);
        QFETCH(QString, takings);
        QFETCH(QString, givenBack);
        QFETCH(QString, sheet);
        QFETCH(QString, bestSeller);
        vente_details screen;
        QSignalSpy loaded(&screen, &vente_details::linesLoaded);
        screen.resize(1366, 768);
        screen.show();
        QVERIFY(loaded.wait());
        QTest::keyClicks(screen.dateSearchField(), period);
        QTest::mouseClick(screen.searchButton(), Qt::LeftButton);
        QCOMPARE(screen.cards().at(0)->caption(), QStringLiteral("Ventes totales:"));
        QCOMPARE(screen.cards().at(0)->figure(), takings);
        QCOMPARE(screen.cards().at(7)->caption(), QStringLiteral("Retour: "));
        QCOMPARE(screen.cards().at(7)->figure(), givenBack);
        if (!bestSeller.isEmpty()) {
            QCOMPARE(screen.cards().at(8)->caption(), QStringLiteral("Produit plus vendu:"));
            QCOMPARE(screen.cards().at(8)->figure(), bestSeller);
            QCOMPARE(screen.cards().at(9)->figure(), QStringLiteral("1"));
        }

        QDialog* dialog = screen.openSalesSheet();
        auto* document = dialog->findChild<facture*>();
        QVERIFY(document);
        const Result<pdf::Document> built =
            document->_generatePdf(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, {}));
        QVERIFY2(built, qPrintable(built ? QString() : built.error()));
        const Result<QByteArray> bytes = pdf::toPdf(*built);
        QVERIFY2(bytes, qPrintable(bytes ? QString() : bytes.error()));
        const QString text = pdfText(*bytes);
        QVERIFY2(text.contains(sheet), qPrintable(text));
        dialog->close();
    }

    void clientSlipsCountWhatTheClientKept()
    {
        const bons::ClientPurchases found = bons::clientPurchases(sales(), kPhone);
        QVERIFY(found.error.isEmpty());
        qint64 total = 0, owed = 0;
        for (const bons::ClientBon& bon : found.bons) {
            total += bon.total;
            owed += bon.credit();
            // The bon of a returned product comes to nothing.
            if (bon.numbon == u"101" || bon.numbon == u"1001")
                QCOMPARE(bon.total, 0);
        }
        QCOMPARE(total, 1000);
        QCOMPARE(owed, 0);
    }

    void reprintLeavesTheReturnedProductOut()
    {
        // The today's panel prints a bon again from the day's lines.
        const sale::BonGathering bon = sale::gatherBon(sales(), {}, QStringLiteral("101"));
        QCOMPARE(bon.total, 0.0);
        QVERIFY(bon.lines.isEmpty());
        QCOMPARE(sale::gatherBon(sales(), {}, QStringLiteral("107")).total, 1000.0);
    }

    void dashboardTakings()
    {
        DashboardState state;
        state.start();
        QTRY_COMPARE(state.pending(), 0);
        QCOMPARE(state.figures().ventemois, 1000.0);
        QCOMPARE(state.figures().venteanne, 1000.0);
    }
};

QTEST_MAIN(TestReturnsMoney)
#include "tst_returnsmoney.moc"
