/*
 * Builds credit slips from CreditSlipData, turns them into PDF bytes and checks the pages,
 * extracted text, embedded fonts and QR payload through the PDF check helpers. A logo is written
 * once into a temporary folder. Each case starts from one fully filled slip and changes only the
 * fields it tests. Refused slips are expected to give an error message instead of a document.
 */
#include "creditfixtures.h"
#include "documents/creditslip.h"
#include "fixtures.h"
#include "pdfcheck.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace shop;
using namespace shop::testing;

namespace {

// A row of one client; `paidOnce` gives it a payment date, otherwise it has none at all.
ServerRow creditRow(const QString& telephone, const QString& prixt, const QString& cridii,
                    bool paidOnce = true)
{
    QJsonObject row = creditJson("1", telephone, prixt, cridii);
    // Without a payment date the key is removed, not emptied, and the slip then prints "null" in
    // that column.
    if (paidOnce)
        row["datecridi"] = "2026-12-10";
    else
        row.remove("datecridi");
    return toRow(row);
}

} // namespace

class TestCreditSlip : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_logo;

    // The fixed date of 7 May 2026, 09:05, prints as "2026/5/7" in the header.
    CreditSlipData slip(QList<ServerRow> rows) const
    {
        CreditSlipData data;
        data.shopName = "Boutique Nour";
        data.shopPhone = "0550123456";
        data.link = "https://nour.example/shop";
        data.seller = "Samir";
        data.logoPath = m_logo;
        data.vendorPhone = "0770000000";
        data.rows = std::move(rows);
        data.date = QDateTime(QDate(2026, 5, 7), QTime(9, 5));
        return data;
    }

    // A refused slip or a failed conversion gives empty bytes, so the text checks fail instead of
    // crashing.
    static QByteArray pdfOf(const CreditSlipData& data)
    {
        const Result<pdf::Document> document = creditSlipDocument(data);
        if (!document)
            return {};
        return pdf::toPdf(*document).valueOr({});
    }

private slots:
    // The logo file is shared by every case. The logo cases point at a missing path instead of
    // deleting it.
    void initTestCase() { m_logo = writeLogo(m_dir); }

    // Owed per line from the two whole numbers; the totals are those of the printed rows.
    void linesAndTotals()
    {
        const QByteArray pdf = pdfOf(slip(
            {creditRow("0661 Karim", "700", "300"), creditRow("0661 Karim", "500", "0", false)}));
        const PdfFacts facts = pdfFacts(pdf);
        QCOMPARE(facts.pageSizes.size(), 1);
        // A4 measured in points.
        QCOMPARE(facts.pageSizes.first().toSize(), QSize(595, 842));
        QCOMPARE(facts.version, "1.6");
        const QString text = squeezed(pdfText(pdf));
        // The first row owes 700 - 300 = 400. Together the rows owe 900 and have paid 300, as the
        // totals below show.
        QVERIFY2(text.contains("0661 Karim Tapis 1 700 300 400 2026-12-01 2026-12-10"),
                 qPrintable(text));
        QVERIFY2(text.contains("0661 Karim Tapis 1 500 0 500 2026-12-01 null"), qPrintable(text));
        QVERIFY(text.contains("Crédit:900.0 DA:"));
        QVERIFY(text.contains("Versement:300.0 DA:"));
        QVERIFY(text.contains("-- FICHE DE Crédit--"));
        QVERIFY(text.contains("Date:2026/5/7"));
        QVERIFY(text.contains("Vendeur: Samir"));
        QVERIFY(text.contains("PLM_INFO : 0770000000"));
        QCOMPARE(decodeOne(pdf, "QRCode"), "https://nour.example/shop");
    }

    // No rows: the heading alone and zero totals; unset values print "null".
    void emptySlipAndUnsetValues()
    {
        CreditSlipData data = slip({});
        data.shopPhone = QString();
        data.seller = QString();
        // An empty shop phone and an empty seller both print as "null".
        const QString text = squeezed(pdfText(pdfOf(data)));
        // The longer headings wrap inside their seventh of the width.
        QVERIFY(text.contains("Produit: Prix: Versment: Crédit:"));
        QVERIFY(text.contains("Crédit:0.0 DA:"));
        QVERIFY(text.contains("Versement:0.0 DA:"));
        QVERIFY(text.contains("Telephone: null"));
        QVERIFY(text.contains("Vendeur: null"));
    }

    void arabicClientName()
    {
        const QString name = QStringLiteral("كريم بن علي");
        const QByteArray pdf = pdfOf(slip({creditRow(name, "900", "0")}));
        QVERIFY(pdfText(pdf).contains(name));
        // The Arabic name survives extraction only if an Arabic font is embedded.
        QVERIFY(embeddedFonts(pdf).contains("NotoNaskhArabic-Regular"));
    }

    // Rows that do not fit go on to a further page under the heading row again.
    void longListContinuesWithTheHeading()
    {
        QList<ServerRow> rows;
        // 80 rows owing 100 each overflow one page and give an 8000 total.
        for (int i = 0; i < 80; ++i)
            rows.append(creditRow(QString("client%1").arg(i, 2, 10, QChar('0')), "100", "0"));
        const QByteArray pdf = pdfOf(slip(rows));
        const PdfFacts facts = pdfFacts(pdf);
        QCOMPARE(facts.pageSizes.size(), 2);
        // The extracted text separates pages with form feeds.
        const QStringList pages = pdfText(pdf).split('\f');
        QVERIFY(pages.size() >= 2);
        // The column headings repeat once on each page, but the title stays on the first page
        // only.
        for (int page = 0; page < 2; ++page)
            QCOMPARE(pages[page].count("Versment:"), 1);
        QVERIFY(pages[0].contains("client00"));
        QVERIFY(pages[1].contains("client79"));
        QVERIFY(!pages[1].contains("FICHE DE"));
        // The totals appear after the last row, on the second page.
        QVERIFY(squeezed(pages[1]).contains("Crédit:8000.0 DA:"));
    }

    // A shop whose logo file is gone still has its slip, the logo's place empty.
    void unreadableLogoLeavesItsPlaceEmpty()
    {
        CreditSlipData data = slip({creditRow("a", "900", "0")});
        // This path names no file in the folder.
        data.logoPath = m_dir.filePath("moved.png");
        QVERIFY(creditSlipDocument(data).ok());
        QVERIFY(squeezed(pdfText(pdfOf(data))).contains("Crédit:900.0 DA:"));
    }

    void refused_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("no shop name") << 0;
        QTest::newRow("decimal paid total") << 2;
        QTest::newRow("price not a number") << 3;
    }
    void refused()
    {
        QFETCH(int, fault);
        CreditSlipData data = slip({creditRow("a", "900", "0")});
        // Each code spoils one thing in an otherwise valid slip: an empty shop name, a paid text
        // "300.0", or a price "n/a".
        if (fault == 0)
            data.shopName = QString();
        if (fault == 2)
            data.rows.append(creditRow("b", "900", "300.0"));
        if (fault == 3)
            data.rows.append(creditRow("b", "n/a", "0"));
        const Result<pdf::Document> document = creditSlipDocument(data);
        QVERIFY(!document);
        QVERIFY(!document.error().isEmpty());
    }
};

QTEST_MAIN(TestCreditSlip)
#include "tst_creditslip.moc"
