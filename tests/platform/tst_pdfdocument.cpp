/*
 * Checks the PDF writer by building documents from nodes, writing them with toPdf or laying them
 * out with layout, and reading the result back through the pdfcheck helpers. The helpers report
 * page sizes, extracted text, decoded barcodes and rendered images. rollOf makes a 210-point page
 * whose height follows its content. A flow page with a fixed height instead breaks its content
 * into pages. The tests cover page sizing and breaking, the header version, barcodes, clipped
 * pictures, the font face, flex weights, text direction and Arabic line height.
 */
#include "pdfcheck.h"
#include "platform/pdfdocument.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace shop;
using namespace shop::testing;

namespace {

// Width 210 with height 0; rollPageIsAsTallAsItsContent expects such a page to come out as tall as
// what it holds.
pdf::Document rollOf(std::vector<pdf::Node> content)
{
    pdf::Document document;
    pdf::Page page;
    page.width = 210;
    page.height = 0;
    page.content = pdf::column(std::move(content));
    document.pages.push_back(page);
    return document;
}

// On a failed build it prints the error and returns an empty array, so the checks that follow fail
// on missing content rather than stopping here.
QByteArray bytesOf(const pdf::Document& document)
{
    const Result<QByteArray> bytes = pdf::toPdf(document);
    if (!bytes)
        qWarning().noquote() << bytes.error();
    return bytes.valueOr({});
}

} // namespace

class TestPdfDocument : public QObject
{
    Q_OBJECT
private slots:
    void rollPageIsAsTallAsItsContent_data();
    void rollPageIsAsTallAsItsContent();
    void flowBreaksBetweenBlocks_data();
    void flowBreaksBetweenBlocks();
    void writesTheAskedVersion();
    void barcodesReadBack();
    void unencodableBarcodeFailsTheDocument_data();
    void unencodableBarcodeFailsTheDocument();
    void pictureCornersAreClipped();
    void missingPictureNamesTheFile();
    void textIsSetInTheBaseFace();
    void flexCellsShareTheRow();
    void textStartsOnTheSideItIsReadFrom_data();
    void textStartsOnTheSideItIsReadFrom();
    void arabicLineHoldsItsLetters();
};

void TestPdfDocument::rollPageIsAsTallAsItsContent_data()
{
    QTest::addColumn<double>("gap");
    QTest::newRow("short") << 10.0;
    QTest::newRow("tall") << 900.0;
}

void TestPdfDocument::rollPageIsAsTallAsItsContent()
{
    QFETCH(double, gap);
    const QByteArray pdf = bytesOf(rollOf({pdf::space(gap), pdf::divider(), pdf::space(gap)}));
    const PdfFacts facts = pdfFacts(pdf);
    QVERIFY(facts.loaded);
    QCOMPARE(facts.pageSizes.size(), 1);
    QCOMPARE(facts.pageSizes[0].width(), 210.0);
    // The page is two gaps plus 16 points for the divider: a gap of 10 gives 36, and a gap of 900
    // gives 1816, within half a point.
    QVERIFY(qAbs(facts.pageSizes[0].height() - (2 * gap + 16)) < 0.5);
}

void TestPdfDocument::flowBreaksBetweenBlocks_data()
{
    QTest::addColumn<int>("blocks");
    QTest::addColumn<double>("blockHeight");
    QTest::addColumn<int>("pages");
    // Pages are 60 points tall. Three blocks of 50 fit one per page, giving 3 pages. Five blocks
    // of 30 fit two per page, giving 2+2+1, so 3 pages. Two blocks of 80 exceed a page and still
    // take one page each. No blocks gives no pages.
    QTest::newRow("one per page") << 3 << 50.0 << 3;
    QTest::newRow("two per page") << 5 << 30.0 << 3;
    QTest::newRow("taller than a page") << 2 << 80.0 << 2;
    QTest::newRow("nothing") << 0 << 50.0 << 0;
}

void TestPdfDocument::flowBreaksBetweenBlocks()
{
    QFETCH(int, blocks);
    QFETCH(double, blockHeight);
    QFETCH(int, pages);
    pdf::Document document;
    pdf::Page page;
    page.width = 110;
    page.height = 60;
    page.flow = true;
    std::vector<pdf::Node> children;
    // Each block is its number in 7-point text followed by a space of blockHeight minus 9, so with
    // the text line the block measures about blockHeight.
    for (int i = 0; i < blocks; ++i)
        children.push_back(
            pdf::column({pdf::text(QString::number(i), 7), pdf::space(blockHeight - 9)}));
    page.content = pdf::column(std::move(children));
    document.pages.push_back(page);

    const QByteArray pdf = bytesOf(document);
    const PdfFacts facts = pdfFacts(pdf);
    // With no blocks there is no page to load, yet the next line still expects the header, so even
    // an empty flow writes PDF bytes.
    QVERIFY2(facts.loaded || pages == 0, "not a PDF");
    // Version 1.6 is what a document gets when none is asked for, as writesTheAskedVersion also
    // checks.
    QVERIFY(pdf.startsWith("%PDF-1.6"));
    QCOMPARE(facts.pageSizes.size(), pages);
    for (const QSizeF& size : facts.pageSizes)
        QCOMPARE(size, QSizeF(110, 60));
}

void TestPdfDocument::writesTheAskedVersion()
{
    pdf::Document document = rollOf({pdf::text(QStringLiteral("x"))});
    QVERIFY(bytesOf(document).startsWith("%PDF-1.6"));
    // Setting version changes only the header written; the same content follows.
    document.version = QPagedPaintDevice::PdfVersion_1_4;
    QVERIFY(bytesOf(document).startsWith("%PDF-1.4"));
}

void TestPdfDocument::barcodesReadBack()
{
    // The accented name checks that text beyond ASCII comes back intact from the QR code, and the
    // QR code is expected at error-correction level L.
    const QString vcard = QStringLiteral("BEGIN:VCARD\nN:Épicerie Nour\nEND:VCARD");
    const QByteArray pdf = bytesOf(rollOf({pdf::qr(vcard, 40, 40), pdf::space(20),
                                           pdf::code128(QStringLiteral("305613000000"), 90, 35)}));
    // The codes are decoded from the rendered page, and the loop tells them apart by format since
    // their order is not fixed.
    const QList<Decoded> found = decodeBarcodes(pdf);
    QCOMPARE(found.size(), 2);
    for (const Decoded& code : found) {
        if (code.format == u"QRCode") {
            QCOMPARE(code.text, vcard);
            QCOMPARE(code.ecLevel, QStringLiteral("L"));
        } else {
            QCOMPARE(code.format, QStringLiteral("Code128"));
            QCOMPARE(code.text, QStringLiteral("305613000000"));
        }
    }
    // The digits stand under the bars as text.
    QVERIFY(pdfText(pdf).contains(QStringLiteral("305613000000")));
}

void TestPdfDocument::unencodableBarcodeFailsTheDocument_data()
{
    QTest::addColumn<QString>("data");
    // Code128 cannot hold an empty string or a character outside Latin-1 such as €. Either one
    // fails the whole document with an error starting "barcode: ".
    QTest::newRow("empty") << QString();
    QTest::newRow("outside Latin-1") << QStringLiteral("prix €");
}

void TestPdfDocument::unencodableBarcodeFailsTheDocument()
{
    QFETCH(QString, data);
    const Result<QByteArray> bytes = pdf::toPdf(rollOf({pdf::code128(data, 86, 15)}));
    QVERIFY(!bytes.ok());
    QVERIFY(bytes.error().startsWith(u"barcode: "));
}

void TestPdfDocument::pictureCornersAreClipped()
{
    QImage black(200, 100, QImage::Format_RGB32);
    black.fill(Qt::black);
    const QByteArray pdf = bytesOf(rollOf({pdf::picture(black, 60, 20)}));
    // 120 x 60 points, centred on the 210-point page.
    const QImage page = renderPage(pdf, 0, 4);
    const auto at = [&](double x, double y) { return page.pixelColor(int(x * 4), int(y * 4)); };
    QCOMPARE(at(105, 30), QColor(Qt::black));
    // Half a point inside the corner lies in the rounded-off area, so the page shows white there.
    QCOMPARE(at(45.5, 0.5), QColor(Qt::white));   // top-left corner cut away
    QCOMPARE(at(164.5, 59.5), QColor(Qt::white)); // bottom-right too
    QCOMPARE(at(105, 0.5), QColor(Qt::black));    // the straight edge is kept
}

void TestPdfDocument::missingPictureNamesTheFile()
{
    // The folder is new and empty, so logo.png is certain not to exist.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logo.png"));
    const Result<QImage> image = pdf::loadPicture(path);
    QVERIFY(!image.ok());
    QVERIFY(image.error().contains(path));
}

void TestPdfDocument::textIsSetInTheBaseFace()
{
    // The asterisks come back verbatim, so the text is set as given with no markup read from it;
    // the font name in the bytes shows the base face was embedded.
    const QByteArray pdf = bytesOf(rollOf({pdf::text(QStringLiteral("**total:900.0 DA**"))}));
    QVERIFY(pdf.contains("LiberationSans"));
    QVERIFY(pdfText(pdf).contains(QStringLiteral("**total:900.0 DA**")));
}

void TestPdfDocument::flexCellsShareTheRow()
{
    // Weights 4:1:1:1 over 210 points: the second cell's text is centred near 135.
    const pdf::Node row = pdf::row(
        {pdf::text(QStringLiteral("A"), 9).flexed(4), pdf::text(QStringLiteral("B"), 9).flexed(1),
         pdf::text(QStringLiteral("C"), 9).flexed(1), pdf::text(QStringLiteral("D"), 9).flexed(1)});
    const auto pages = pdf::layout(rollOf({row}));
    QVERIFY(pages.ok());
    QList<double> centres;
    for (const auto& item : pages->first().items)
        centres.append(item.rect.center().x());
    QCOMPARE(centres.size(), 4);
    // The 210 points split as 120, 30, 30 and 30, so the centres are 60, 135, 165 and 195; the
    // third is not checked.
    QVERIFY(qAbs(centres[0] - 60) < 0.01);
    QVERIFY(qAbs(centres[1] - 135) < 0.01);
    QVERIFY(qAbs(centres[3] - 195) < 0.01);
}

void TestPdfDocument::textStartsOnTheSideItIsReadFrom_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<pdf::Align>("align");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("onTheRight");
    // Arabic aligned to Start ends up on the right and aligned to End on the left. A name that
    // begins in Arabic but holds "USB" still starts on the right, and Latin at Start sits on the
    // left.
    const QString arabic = QStringLiteral("شاحن سريع");
    const QString latin = QStringLiteral("chargeur");
    QTest::newRow("arabic at its start") << arabic << pdf::Align::Start << 1 << true;
    QTest::newRow("arabic at its end") << arabic << pdf::Align::End << 1 << false;
    QTest::newRow("arabic name with latin")
        << QStringLiteral("كابل USB") << pdf::Align::Start << 1 << true;
    QTest::newRow("latin at its start") << latin << pdf::Align::Start << 1 << false;
    // Wrapped, the short last line keeps to the side the text starts from.
    QTest::newRow("arabic wrapped") << QString(arabic + QLatin1Char(' ')).repeated(5).trimmed()
                                    << pdf::Align::Start << 2 << true;
}

void TestPdfDocument::textStartsOnTheSideItIsReadFrom()
{
    QFETCH(QString, text);
    QFETCH(pdf::Align, align);
    QFETCH(int, lines);
    QFETCH(bool, onTheRight);
    // One cell across a 210-point roll, rendered at 2 dots a point.
    const pdf::Document document =
        rollOf({pdf::row({pdf::text(text, 10).aligned(align).flexed(1)})});
    const auto laidOut = pdf::layout(document);
    QVERIFY(laidOut.ok());
    QCOMPARE(laidOut->first().items.size(), 1);
    const QRectF cell = laidOut->first().items.first().rect;
    const QImage page = renderPage(bytesOf(document), 0, 2);
    QVERIFY(!page.isNull());

    // The ink of the last line only.
    const int top = int(2 * (cell.top() + cell.height() * (lines - 1) / lines));
    int left = page.width(), right = -1;
    for (int y = top; y < std::min(page.height(), int(2 * cell.bottom())); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            // Pixels darker than mid-grey count as ink, and the loop keeps the leftmost and
            // rightmost x seen.
            if (qGray(page.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    QVERIFY(right >= 0);
    const int middle = page.width() / 2;
    // Ink counts as on the right only when it reaches within 8 dots of the right edge and starts
    // past the middle; the left test mirrors this.
    const bool rightSide = right > page.width() - 8 && left > middle;
    const bool leftSide = left < 8 && right < middle;
    QVERIFY2(onTheRight ? rightSide : leftSide,
             qPrintable(
                 QStringLiteral("ink from %1 to %2 of %3").arg(left).arg(right).arg(page.width())));
}

void TestPdfDocument::arabicLineHoldsItsLetters()
{
    // A text is painted within its box: a line of Arabic gets the Arabic face's own line
    // height, which reaches further above and below than the base face's, or its dots are cut.
    const auto pages = pdf::layout(rollOf({pdf::text(QStringLiteral("شاحن سريع جديد"), 10)}));
    QVERIFY(pages.ok());
    // The Arabic face at pixel size 10 gives the line height the laid-out box must reach. The next
    // check fails if the family did not resolve, since the height would then belong to another
    // font.
    QFont arabic(QStringLiteral("Noto Naskh Arabic"));
    arabic.setPixelSize(10);
    const double arabicLine = QFontMetricsF(arabic).height();
    QVERIFY2(QFontInfo(arabic).family() == arabic.family(), "the Arabic face is registered");
    const QRectF box = pages->first().items.first().rect;
    QVERIFY2(box.height() >= arabicLine - 0.01,
             qPrintable(QStringLiteral("%1 < %2").arg(box.height()).arg(arabicLine)));
    // The page grows at least to the bottom of the box, so the taller line is not cut at the
    // page's end.
    QVERIFY(pages->first().size.height() >= box.bottom());
}

QTEST_MAIN(TestPdfDocument)
#include "tst_pdfdocument.moc"
