/*
 * Checks the sales sheet that salesSheetDocument builds from SalesSheetData, by rendering it to
 * PDF bytes and reading the page sizes, the PDF version, the text and the QR code back out of
 * those bytes. The sheet helper builds each sheet with the logo that initTestCase writes into the
 * temporary directory. The last test sends a line that cannot be read through both
 * salesSheetDocument and the facture screen, and expects the same error from each.
 */
#include "documents/facture.h"
#include "fixtures.h"
#include "pdfcheck.h"
#include "settings/preferencestore.h"
#include "testenv.h"

#include <QPageLayout>
#include <QTemporaryDir>
#include <QTest>

using namespace shop;
using namespace shop::testing;

namespace {

// Each line differs only in its product name, article0, article1 and so on. Prices stay text, so
// "0250" keeps its leading zero, and the long-sheet test looks for it in the PDF.
ServerRow saleLine(int i)
{
    return {{"nomproduit", QStringLiteral("article%1").arg(i)},
            {"prixt", "0250"},
            {"prixg", "200"},
            {"prixbene", "120"},
            {"date", "2024-03-05"},
            {"cridi", "0"},
            {"verssement", "0"},
            {"retour", "0"},
            {"qt", "2"},
            {"user", "Samir"}};
}

} // namespace

class TestSalesSheet : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_logo;

    // Reads m_logo, so it needs initTestCase to have run first. The total of 500 and returns of
    // 300 come back in the PDF text as "Total:500.0 DA" and "Retour:300.0 DA:".
    SalesSheetData sheet(int lines) const
    {
        SalesSheetData data;
        data.shopName = QStringLiteral("Boutique Nour");
        data.shopPhone = QStringLiteral("0550123456");
        data.link = QStringLiteral("https://example.org/nour");
        data.seller = QStringLiteral("Samir");
        data.logoPath = m_logo;
        data.vendorPhone = QStringLiteral("0770000000");
        data.day = QDate(2026, 3, 5);
        for (int i = 0; i < lines; ++i)
            data.lines.append(saleLine(i));
        data.total = 500;
        data.returns = 300;
        return data;
    }

    // A failed build, or a failed toPdf through valueOr({}), yields empty bytes, and the
    // page-count checks that follow then fail.
    static QByteArray pdfOf(const SalesSheetData& data)
    {
        const Result<pdf::Document> document = salesSheetDocument(data);
        return document ? pdf::toPdf(*document).valueOr({}) : QByteArray();
    }

private slots:
    void initTestCase() { m_logo = writeLogo(m_dir); }

    void emptySheetIsOnePage()
    {
        const QByteArray pdf = pdfOf(sheet(0));
        const PdfFacts facts = pdfFacts(pdf);
        QCOMPARE(facts.pageSizes.size(), 1);
        // 595 by 842 points is A4 portrait.
        QCOMPARE(facts.pageSizes.first().toSize(), QSize(595, 842));
        QCOMPARE(facts.version, QStringLiteral("1.6"));
        const QString text = pdfText(pdf);
        for (const char* expected :
             {"-- FICHE DE VENTE --", "Prix G:", "Telephone: 0550123456", "Date:2026/3/5",
              "Total:500.0 DA", "Retour:300.0 DA:", "PLM_INFO : 0770000000"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        // The QR code on the sheet must decode back to data.link.
        QCOMPARE(decodeOne(pdf, "QRCode"), QStringLiteral("https://example.org/nour"));
    }

    void longSheetBreaksWithoutRepeatingTitles()
    {
        // 300 lines fill more than one page, yet the title and the "Prix G:" heading must each
        // appear once, and the last line, article299, must still be printed.
        const QByteArray pdf = pdfOf(sheet(300));
        QVERIFY(pdfFacts(pdf).pageSizes.size() > 1);
        const QString text = pdfText(pdf);
        QCOMPARE(text.count(QStringLiteral("Prix G:")), 1);
        QCOMPARE(text.count(QStringLiteral("FICHE DE VENTE")), 1);
        QVERIFY(text.contains(QStringLiteral("article299")));
        QVERIFY(text.contains(QStringLiteral("120.0")));
        QVERIFY(text.contains(QStringLiteral("0250")));
    }

    void unreadableLineStopsTheSheet()
    {
        ServerRow bad = saleLine(0);
        // An empty "retour" cannot be read as a number, so the build fails as a whole with
        // "Invalid double" instead of giving a partial sheet.
        bad.insert("retour", "");
        SalesSheetData data = sheet(0);
        data.lines.append(bad);
        const Result<pdf::Document> document = salesSheetDocument(data);
        QVERIFY(!document);
        QCOMPARE(document.error(), QStringLiteral("Invalid double"));

        // The facture screen reads the preference store, so the store is moved to a temporary
        // directory and "logo" is set before the screen is built.
        usePreferencesInTempDir();
        PreferenceStore::instance().setText("logo", m_logo);
        facture screen("Boutique Nour", 0, {bad}, 0, 0, 0, 0, 0);
        const Result<pdf::Document> shown = screen._generatePdf(QPageLayout());
        QCOMPARE(shown.error(), QStringLiteral("Invalid double"));
    }
};

QTEST_MAIN(TestSalesSheet)
#include "tst_salessheet.moc"
