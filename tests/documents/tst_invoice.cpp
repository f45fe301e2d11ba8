/*
 * Checks the A4 invoice builder end to end. The invoice() helper fills an InvoiceData with a fixed
 * shop, client and cart, and each test changes only the fields it checks. pdfOf or invoiceDocument
 * then turns the data into a PDF, which is read back as text, fonts, page sizes and decoded
 * barcodes. initTestCase writes the logo file once into the temporary directory, and every invoice
 * the helper builds shares that path. The failure cases assert that invoiceDocument itself reports
 * an error instead of producing a document.
 */
#include "documents/invoice.h"
#include "fixtures.h"
#include "logcapture.h"
#include "pdfcheck.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace shop;
using namespace shop::testing;

class TestInvoice : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_logo;

    // Builds the baseline invoice. Every line is the same 250 × 3 row of size XL, so the total is
    // 750 per line: the default two lines give 1500, printed as 1500.0 DA. Of the shop's
    // identifiers only the NIF is set, which unsetShopIdentifiersPrintEmpty relies on.
    InvoiceData invoice(int lines = 2, bool sizes = false) const
    {
        InvoiceData data;
        data.shopName = QStringLiteral("Boutique Nour");
        data.shopPhone = QStringLiteral("0550123456");
        data.shopNIF = QStringLiteral("NIF-SHOP");
        data.seller = QStringLiteral("Samir");
        data.logoPath = m_logo;
        data.qrContent = QStringLiteral(
            "BEGIN:VCARD\nVERSION:3.0\nN:Nour\nTEL;TYPE=CELL:+213 0550123456\nURL:x\nEND:VCARD");
        data.client = {QStringLiteral("Karim"),
                       QStringLiteral("0661000000"),
                       QStringLiteral("Rue des Oliviers"),
                       QStringLiteral("NIF-K"),
                       QStringLiteral("NIS-K"),
                       QStringLiteral("RCN-K")};
        for (int i = 0; i < lines; ++i)
            data.lines.append(
                TicketLine::fromRow(line(QStringLiteral("produit%1").arg(i), QStringLiteral("250"),
                                         QStringLiteral("3"), QStringLiteral("XL"))));
        data.sizes = sizes;
        data.total = 750.0 * lines;
        data.credit = 0;
        data.versement = 0;
        data.bonNumber = QStringLiteral("305613000000");
        data.date = QDateTime(QDate(2026, 3, 5), QTime(9, 5));
        return data;
    }

    // Turns both failure points, building the document and rendering it, into an empty byte array.
    // A broken invoice then makes the later text and barcode checks fail instead of dereferencing
    // an empty Result.
    static QByteArray pdfOf(const InvoiceData& data)
    {
        const Result<pdf::Document> document = invoiceDocument(data);
        if (!document)
            return {};
        return pdf::toPdf(*document).valueOr({});
    }

private slots:
    // Runs once before the first test, so m_logo is set before any call to invoice().
    void initTestCase() { m_logo = writeLogo(m_dir); }

    void a4WithTheTotalsAndBothBlocks()
    {
        const QByteArray pdf = pdfOf(invoice());
        const PdfFacts facts = pdfFacts(pdf);
        QCOMPARE(facts.pageSizes.size(), 1);
        // 595 × 842 points is the A4 page size.
        QCOMPARE(facts.pageSizes.first().toSize(), QSize(595, 842));
        const QString text = squeezed(pdfText(pdf));
        QVERIFY2(text.contains("TOTAL NET:1500.0 DA"), qPrintable(text));
        QVERIFY(text.contains("Total:1500.0 DA"));
        QVERIFY(text.contains("TVA:"));
        // Checked on the unsqueezed text: the TVA label is printed, but no digit follows it, so no
        // tax amount is shown.
        QVERIFY(!QRegularExpression("TVA: *\\d").match(pdfText(pdf)).hasMatch());
        QVERIFY(text.contains("Crédit:0.0 DA") && text.contains("Verrsement:0.0 DA"));
        // Client block: the client's name and phone; shop block: the shop's.
        QVERIFY(text.contains("Karim"));
        QVERIFY(text.contains("0661000000"));
        // Exactly one occurrence in the text, so the shop's phone is not repeated elsewhere in the
        // text.
        QCOMPARE(text.count("0550123456"), 1);
        QVERIFY(text.contains("NIF-SHOP") && text.contains("NIF-K") && text.contains("RCN-K"));
        QVERIFY(text.contains("2026/3/5"));
        // The second line, index 1, with its line total 250 × 3 = 750.
        QVERIFY(text.contains("produit1 250 3 750"));
        // The Code128 barcode carries bonNumber, and the QR code carries the phone as written in
        // qrContent.
        QCOMPARE(decodeOne(pdf, "Code128"), "305613000000");
        QVERIFY(decodeOne(pdf, "QRCode").contains("+213 0550123456"));
    }

    // With sizes on, a Taille column sits between the product and its unit price.
    void columns_data()
    {
        QTest::addColumn<bool>("sizes");
        QTest::addColumn<QString>("headings");
        QTest::newRow("four") << false << "Produit: Prix unitaire: Quantite: Total:";
        QTest::newRow("five") << true << "Produit: Taille: Prix unitaire: Quantite: Total:";
    }

    void columns()
    {
        QFETCH(bool, sizes);
        QFETCH(QString, headings);
        const QString text = squeezed(pdfText(pdfOf(invoice(1, sizes))));
        QVERIFY2(text.contains(headings), qPrintable(text));
        // The size XL follows the name only in the five-column layout.
        QCOMPARE(text.contains("produit0 XL 250"), sizes);
    }

    void longCartFlowsOntoASecondPage()
    {
        // Sixty lines overflow one A4 page, so the table must continue on exactly one more page.
        // The headings and the totals are each printed once, and the last line is still present.
        const QByteArray pdf = pdfOf(invoice(60));
        QCOMPARE(pdfFacts(pdf).pageSizes.size(), 2);
        const QString text = pdfText(pdf);
        QCOMPARE(text.count("Prix unitaire:"), 1); // headings once
        QVERIFY(text.contains("produit59"));
        QCOMPARE(text.count("TOTAL NET:"), 1);
    }

    void longTextWrapsInsideItsBlock()
    {
        InvoiceData data = invoice();
        data.client.adrasse =
            QStringLiteral("Cite des cinq cents logements batiment douze appartement trois");
        const Result<pdf::Document> document = invoiceDocument(data);
        QVERIFY(document.ok());
        const Result<QList<pdf::LaidOutPage>> pages = pdf::layout(*document);
        QVERIFY(pages.ok());
        // The start values lie outside any page, so the first matching item sets both bounds.
        double clientLeft = 1e9, clientRight = 0;
        for (const auto& item : pages->first().items) {
            if (item.kind == pdf::LaidOutPage::Item::Kind::Text &&
                (item.text.contains("Cite") || item.text.contains("NIF-K"))) {
                clientLeft = std::min(clientLeft, item.rect.left());
                clientRight = std::max(clientRight, item.rect.right());
            }
        }
        // The client text may span at most 120 points, plus 0.01 for rounding, so the long address
        // must have been broken over several lines.
        QVERIFY2(clientRight - clientLeft <= 120.01,
                 qPrintable(QString::number(clientRight - clientLeft)));
        // Wrapping must not drop words: a later word of the address still appears in the rendered
        // PDF.
        QVERIFY(squeezed(pdfText(pdf::toPdf(*document).value())).contains("logements"));
    }

    void unsetShopIdentifiersPrintEmpty()
    {
        const QString text = pdfText(pdfOf(invoice()));
        // With no shop NIS set, its label is followed only by spaces up to the next label, and the
        // RCN label ends its line.
        QVERIFY(QRegularExpression("NIS: +RCN de client:").match(text).hasMatch());
        QVERIFY(QRegularExpression("RCN:\\s*\\n").match(text).hasMatch());
    }

    void arabicClientName()
    {
        InvoiceData data = invoice();
        // The Arabic name must read back in typed order and bring the embedded Arabic font into
        // the PDF.
        data.client.nom = QStringLiteral("كريم بن علي");
        const QByteArray pdf = pdfOf(data);
        QVERIFY2(pdfText(pdf).contains(QStringLiteral("كريم بن علي")), qPrintable(pdfText(pdf)));
        QVERIFY(embeddedFonts(pdf).contains(QStringLiteral("NotoNaskhArabic-Regular")));
    }

    // A shop without a logo, or whose logo file is gone, still has its invoice: the logo's
    // block is left empty.
    void invoiceWithoutLogo_data()
    {
        QTest::addColumn<QString>("logo");
        QTest::newRow("no logo") << "";
        QTest::newRow("logo file gone") << "missing.png";
    }

    void invoiceWithoutLogo()
    {
        QFETCH(QString, logo);
        InvoiceData data = invoice(1);
        // An empty row means no logo path at all; otherwise the path points into the temporary
        // directory, where no such file was written.
        data.logoPath = logo.isEmpty() ? QString() : m_dir.filePath(logo);
        // Cleared before capturing, so messages left by earlier tests cannot satisfy the check.
        shop::testing::capturedLog().clear();
        shop::testing::startLogCapture();
        const Result<pdf::Document> document = invoiceDocument(data);
        shop::testing::stopLogCapture();
        QVERIFY(document.ok());
        const QString text = pdfText(*pdf::toPdf(*document));
        QVERIFY2(text.contains(data.shopName), qPrintable(text));
        // A missing file is reported in the log by its name; having no logo is not reported.
        QCOMPARE(shop::testing::capturedLog().join(u'\n').contains(u"missing.png"),
                 !logo.isEmpty());
    }

    void brokenInvoices_data()
    {
        QTest::addColumn<QString>("logo");
        QTest::addColumn<QString>("price");
        QTest::addColumn<bool>("shopName");
        // A price of 12.5 is not whole and must make invoiceDocument fail, as must an empty shop
        // name.
        QTest::newRow("price not whole") << ""
                                         << "12.5" << true;
        QTest::newRow("no shop name") << ""
                                      << "250" << false;
    }

    void brokenInvoices()
    {
        QFETCH(QString, logo);
        QFETCH(QString, price);
        QFETCH(bool, shopName);
        InvoiceData data = invoice(1);
        if (!logo.isEmpty())
            data.logoPath = m_dir.filePath(logo);
        // Replaces the price of the only line; its quantity stays 3.
        data.lines.first().prixt = price;
        if (!shopName)
            data.shopName = QString();
        QVERIFY(!invoiceDocument(data).ok());
    }
};

QTEST_MAIN(TestInvoice)
#include "tst_invoice.moc"
