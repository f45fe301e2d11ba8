/*
 * Builds each document screen, waits for its preview to finish, and reads the result back from the
 * PDF bytes alone. The tests cover a sale ticket's print and share requests through a recording
 * print service, a change of orientation, and the order of text on a repair sheet. For label
 * sheets they check page counts, content, barcodes, the error for a code that cannot be encoded,
 * and that text and codes stay on the label. The last test opens the label dialog from the manual
 * label screen. Preferences and a fixed clock are set once, so the printed date and the QR vCard
 * are known in advance.
 */
#include "documents/barr.h"
#include "documents/code.h"
#include "documents/fich.h"
#include "documents/labelsheet.h"
#include "fixtures.h"
#include "pdfcheck.h"
#include "platform/recordingprintservice.h"
#include "records/clock.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "testenv.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace shop;
using namespace shop::testing;

namespace {

// Waits at most 5 seconds for a pending build to emit rebuilt; if it is still not done by then,
// whatever pdf() holds is returned, and the checks that follow fail on it.
QByteArray shown(DocumentScreen& screen)
{
    if (screen.preview()->isBuilding()) {
        QSignalSpy built(screen.preview(), &PagePreview::rebuilt);
        built.wait(5000);
    }
    return screen.preview()->pdf();
}

// A sale ticket that counts the builds the preview asks for.
class CountingTicket : public code
{
public:
    using code::code;
    // Records each layout the preview proposes, then hands it on unchanged, so the document is the
    // one the plain ticket would build.
    Result<pdf::Document> _generatePdf(const QPageLayout& proposed) const override
    {
        asked.append(proposed);
        return code::_generatePdf(proposed);
    }
    // Mutable because the override is const.
    mutable QList<QPageLayout> asked;
};

} // namespace

class TestDocumentScreens : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void previewPrintsAndSharesUnderDefaultNames();
    void landscapeLeavesTheDocumentUnchanged();
    void repairSheet();
    void labelSheetPages_data();
    void labelSheetPages();
    void labelSheetContent();
    void labelWithUnencodableBarcodeShowsTheError();
    void labelKeepsNameAndCodeInside_data();
    void labelKeepsNameAndCodeInside();
    void manualLabelScreenShowsTheTypedLabel();

private:
    QTemporaryDir m_dir;
};

void TestDocumentScreens::initTestCase()
{
    usePreferencesInTempDir();
    PreferenceStore& store = PreferenceStore::instance();
    store.setText(QString::fromLatin1(keys::boutique), QStringLiteral("Nour"));
    store.setText(QString::fromLatin1(keys::telephone), QStringLiteral("0550123456"));
    store.setText(QString::fromLatin1(keys::facebook), QStringLiteral("https://example.org/nour"));
    store.setText(QString::fromLatin1(keys::logo), writeLogo(m_dir));
    store.setText(QString::fromLatin1(keys::user), QStringLiteral("Samir"));
    Clock::setFixed(QDateTime(QDate(2026, 1, 3), QTime(9, 5)));
}

void TestDocumentScreens::cleanupTestCase()
{
    Clock::reset();
}

void TestDocumentScreens::previewPrintsAndSharesUnderDefaultNames()
{
    // The print() and share() requests below are read back from this service.
    RecordingPrintService service;
    code screen(QStringLiteral("Boutique Nour"), 450,
                {line(QStringLiteral("chargeur"), QStringLiteral("150"), QStringLiteral("3"))}, 0,
                0, {}, {}, {}, 42);
    const QByteArray pdf = shown(screen);
    // value(0) yields an empty size when the PDF has no page, which then fails the comparisons
    // below.
    const QSizeF page = pdfFacts(pdf).pageSizes.value(0);

    screen.preview()->print();
    QCOMPARE(service.requests().size(), 1);
    const auto& request = service.requests().first();
    QCOMPARE(request.jobName, QStringLiteral("Document"));
    // The paper asked is the ticket's own page, with margins of 0.5 cm.
    QCOMPARE(request.format.pageSize().size(QPageSize::Point), page);
    // 0.5 cm is 0.5 / 2.54 * 72 = 14.17 points.
    QCOMPARE(request.format.margins(QPageLayout::Point), QMarginsF(14.17, 14.17, 14.17, 14.17));
    QCOMPARE(pdfFacts(service.lastDocument()).pageSizes.value(0), page);

    screen.preview()->share();
    QCOMPARE(service.shared().size(), 1);
    QCOMPARE(service.shared().first().fileName, QStringLiteral("document.pdf"));
    // The shared file is compared by its text, not byte for byte.
    QCOMPARE(pdfText(service.shared().first().pdf), pdfText(pdf));
}

void TestDocumentScreens::landscapeLeavesTheDocumentUnchanged()
{
    CountingTicket screen(
        QStringLiteral("Boutique Nour"), 450,
        {line(QStringLiteral("chargeur"), QStringLiteral("150"), QStringLiteral("3"))}, 0, 0, {},
        {}, {}, 42);
    const QByteArray portrait = shown(screen);
    screen.preview()->setLandscape(true);
    const QByteArray landscape = shown(screen);

    // One build for the first display and one after setLandscape; the second layout asks for
    // landscape, yet the page sizes and the text below must not change.
    QCOMPARE(screen.asked.size(), 2);
    QCOMPARE(screen.asked[1].orientation(), QPageLayout::Landscape);
    QCOMPARE(pdfFacts(landscape).pageSizes, pdfFacts(portrait).pageSizes);
    QCOMPARE(pdfText(landscape), pdfText(portrait));
}

void TestDocumentScreens::repairSheet()
{
    // Each part is a ServerRow holding only the nomproduit key.
    fich sheet(QStringLiteral("Nour"), QStringLiteral("Karim"), QStringLiteral("Karim"),
               QStringLiteral("Galaxy A12"), QString(), QStringLiteral("05/01/2026"),
               QStringLiteral("1500"),
               {ServerRow{{QStringLiteral("nomproduit"), QStringLiteral("ecran")}},
                ServerRow{{QStringLiteral("nomproduit"), QStringLiteral("batterie")}}});
    fich empty(QStringLiteral("Nour"), QStringLiteral("Karim"), QStringLiteral("Karim"),
               QStringLiteral("Galaxy A12"), QString(), QStringLiteral("05/01/2026"),
               QStringLiteral("1500"), {});
    const QByteArray pdf = shown(sheet);
    // A 210-point-wide page in PDF 1.4, with no image and no barcode, even though the logo
    // preference is set.
    QVERIFY(pdf.startsWith("%PDF-1.4"));
    QCOMPARE(pdfFacts(pdf).pageSizes.value(0).width(), 210.0);
    QVERIFY(!pdf.contains("/Subtype /Image"));
    QVERIFY(decodeBarcodes(pdf).isEmpty());

    // squeezed collapses the column spacing that pdftotext -layout keeps, so the phrases below
    // match with single spaces.
    const QString text = squeezed(pdfText(pdf));
    const QStringList inOrder{QStringLiteral("---Nour---"),
                              QStringLiteral("Nom: Karim"),
                              QStringLiteral("modele: Galaxy A12"),
                              QStringLiteral("Problem:"),
                              QStringLiteral("ecran"),
                              QStringLiteral("batterie"),
                              QStringLiteral("Reparateur Samir"),
                              QStringLiteral("prix total 1500"),
                              QStringLiteral("La date de rpt:2026/1/3"),
                              QStringLiteral("La date de lvr:05/01/2026"),
                              QStringLiteral("merci pour votre visite")};
    qsizetype at = 0;
    for (const QString& expected : inOrder) {
        const qsizetype found = text.indexOf(expected, at);
        QVERIFY2(found >= 0, qPrintable(expected + u" not in order in\n" + text));
        // Each search starts after the previous match: if "ecran" is found at 40, the search for
        // "batterie" begins at 45, so the phrases must appear in this order.
        at = found + expected.size();
    }
    // No parts: the two dividers follow "Problem:" directly, and the sheet is shorter.
    const QByteArray emptyPdf = shown(empty);
    // Leaving out the parts must shorten the page.
    QVERIFY(pdfFacts(emptyPdf).pageSizes.value(0).height() <
            pdfFacts(pdf).pageSizes.value(0).height());
}

void TestDocumentScreens::labelSheetPages_data()
{
    QTest::addColumn<int>("copies");
    QTest::newRow("three") << 3;
    QTest::newRow("one") << 1;
    QTest::newRow("none") << 0;
    // A negative count gives no pages: std::max(0, -2) = 0.
    QTest::newRow("negative") << -2;
}

void TestDocumentScreens::labelSheetPages()
{
    QFETCH(int, copies);
    labelsheet::MyApp sheet(QStringLiteral("Creme"), QString(), QStringLiteral("6130001234567"),
                            QStringLiteral("450"), 12, copies);
    const QByteArray pdf = shown(sheet);
    // Even zero copies is not an error.
    QVERIFY(sheet.preview()->errorMessage().isEmpty());
    const PdfFacts facts = pdfFacts(pdf);
    QCOMPARE(facts.pageSizes.size(), std::max(0, copies));
    QCOMPARE(sheet.preview()->pageCount(), std::max(0, copies));
    for (const QSizeF& size : facts.pageSizes)
        QCOMPARE(size, QSizeF(110, 60));
    // Every page must render pixel for pixel the same as the first; with one copy or none the loop
    // never runs and the first image goes unused.
    const QImage first = renderPage(pdf, 0, 2);
    for (int page = 1; page < copies; ++page)
        QCOMPARE(renderPage(pdf, page, 2), first);
}

void TestDocumentScreens::labelSheetContent()
{
    labelsheet::MyApp sheet(QStringLiteral("Creme"), QStringLiteral("exp: 2026-05-01"),
                            QStringLiteral("6130001234567"), QStringLiteral("450"), 1, 1);
    const QByteArray pdf = shown(sheet);
    const QString text = squeezed(pdfText(pdf));
    // "Nour" is the shop name from the preferences.
    for (const QString& expected : {QStringLiteral("Creme"), QStringLiteral("Prix:450 DA"),
                                    QStringLiteral("exp: 2026-05-01"), QStringLiteral("Nour")})
        QVERIFY2(text.contains(expected), qPrintable(expected + u" not in\n" + text));
    // decodeOne returns text only when exactly one code of that format is found.
    QCOMPARE(decodeOne(pdf, QStringLiteral("Code128")), QStringLiteral("6130001234567"));
    // The vCard is built from the shop name, telephone and link set in initTestCase.
    QCOMPARE(decodeOne(pdf, QStringLiteral("QRCode")),
             QStringLiteral("BEGIN:VCARD\nVERSION:3.0\nN:Nour\nTEL;TYPE=CELL:+213 0550123456\n"
                            "URL:https://example.org/nour\nEND:VCARD"));
}

void TestDocumentScreens::labelWithUnencodableBarcodeShowsTheError()
{
    // The euro sign cannot be encoded, so no PDF comes out and the preview reports an error
    // beginning "barcode: ".
    labelsheet::MyApp sheet(QStringLiteral("Creme"), QString(), QStringLiteral("prix €"),
                            QStringLiteral("450"), 1, 1);
    QVERIFY(shown(sheet).isEmpty());
    QVERIFY(sheet.preview()->errorMessage().startsWith(u"barcode: "));
}

void TestDocumentScreens::labelKeepsNameAndCodeInside_data()
{
    QTest::addColumn<QString>("shop");
    QTest::addColumn<QString>("product");
    QTest::addColumn<bool>("wholeName"); // false: the name may be cut, never the code
    QTest::newRow("mixed Arabic and Latin shop name")
        << QStringLiteral("Amel Phone متجر الأمل") << QStringLiteral("Chargeur") << true;
    QTest::newRow("short name") << QStringLiteral("Nour") << QStringLiteral("Chargeur") << true;
    QTest::newRow("Arabic shop and product")
        << QStringLiteral("متجر الأمل للهواتف") << QStringLiteral("سماعة بلوتوث JBL") << true;
    QTest::newRow("long product name")
        << QStringLiteral("Amel Phone متجر الأمل")
        << QStringLiteral("Chargeur rapide USB-C 65W avec câble tressé de deux mètres noir")
        << false;
    QTest::newRow("very long shop name")
        << QStringLiteral("Etablissement Amel Phone et accessoires متجر الأمل للهواتف والإكسسوارات")
        << QStringLiteral("Chargeur") << false;
}

// A label is one 110 x 60 page: what does not fit on it is lost on the printer.
void TestDocumentScreens::labelKeepsNameAndCodeInside()
{
    QFETCH(QString, shop);
    QFETCH(QString, product);
    QFETCH(bool, wholeName);
    PreferenceStore& store = PreferenceStore::instance();
    // The shop name is restored right after construction, before shown(), so that later rows and
    // tests see "Nour"; since the vCard must still carry this row's shop name, the sheet has to
    // take the name when it is constructed.
    store.setText(QString::fromLatin1(keys::boutique), shop);
    labelsheet::MyApp sheet(product, QStringLiteral("exp: 2026-05-01"),
                            QStringLiteral("6130001234567"), QStringLiteral("4500"), 1, 1);
    store.setText(QString::fromLatin1(keys::boutique), QStringLiteral("Nour"));
    const QByteArray pdf = shown(sheet);
    QVERIFY(sheet.preview()->errorMessage().isEmpty());
    // Exactly one page, 110 x 60 points.
    QCOMPARE(pdfFacts(pdf).pageSizes, QList<QSizeF>{QSizeF(110, 60)});
    const QRectF page(0, 0, 110, 60);

    // Both codes read back whole, and lie on the page.
    QString vcard;
    QRectF qrBox;
    // Every decoded symbol must lie within the page; the QR code's box is kept for the word
    // checks.
    for (const Decoded& code : decodeBarcodes(pdf)) {
        QVERIFY2(page.contains(code.box), qPrintable(code.format + u" outside the label"));
        if (code.format == u"QRCode") {
            vcard = code.text;
            qrBox = code.box;
        }
    }
    // The vCard carries the full shop name even in rows where the printed name may be cut.
    QVERIFY2(vcard.contains(u"N:" + shop + u'\n'), qPrintable(u"QR code unread: " + vcard));
    QCOMPARE(decodeOne(pdf, QStringLiteral("Code128")), QStringLiteral("6130001234567"));

    // Every word printed lies on the page, and none over the QR code.
    const QList<PlacedWord> words = pdfWords(pdf);
    QVERIFY(!words.isEmpty());
    for (const PlacedWord& word : words) {
        // A word may pass the page edge by 0.5 points, which allows for rounding in the boxes
        // pdftotext gives.
        QVERIFY2(page.adjusted(-0.5, -0.5, 0.5, 0.5).contains(word.box),
                 qPrintable(QStringLiteral("\"%1\" at %2,%3 %4x%5 leaves the label")
                                .arg(word.text)
                                .arg(word.box.x())
                                .arg(word.box.y())
                                .arg(word.box.width())
                                .arg(word.box.height())));
        // The word box shrinks by 0.5 points before the test, so a word that only touches the QR
        // code's edge still passes.
        QVERIFY2(!word.box.adjusted(0.5, 0.5, -0.5, -0.5).intersects(qrBox),
                 qPrintable(u'"' + word.text + u"\" lies over the QR code"));
    }
    const QString text = squeezed(pdfText(pdf));
    for (const QString& expected :
         {QStringLiteral("Prix:4500 DA"), QStringLiteral("exp: 2026-05-01")})
        QVERIFY2(text.contains(expected), qPrintable(expected + u" not in\n" + text));
    // Only rows that expect the whole name check that each word of the shop and product names
    // appears.
    if (wholeName) {
        // (Words with the lam-alef ligature are left out: the writer maps that glyph to no
        // letter, so it never reads back.)
        static const QRegularExpression lamAlef(QStringLiteral("ل[اأإآ]"));
        for (const QString& word : QString(shop + u' ' + product).split(u' ')) {
            if (!word.contains(lamAlef))
                QVERIFY2(text.contains(word), qPrintable(word + u" not in\n" + text));
        }
    }
}

void TestDocumentScreens::manualLabelScreenShowsTheTypedLabel()
{
    barr screen;
    // Keys are typed into the three fields as a user would type them.
    QTest::keyClicks(screen.codebar(), QStringLiteral("6130001234567"));
    QTest::keyClicks(screen.nom(), QStringLiteral("Savon"));
    QTest::keyClicks(screen.prix(), QStringLiteral("12a0"));
    QCOMPARE(screen.prix()->text(), QStringLiteral("120")); // digits only
    QTest::mouseClick(screen.ajouter(), Qt::LeftButton);

    // Clicking ajouter must open a dialog that holds a label sheet built from the typed fields.
    QVERIFY(screen.dialog());
    auto* sheet = screen.dialog()->findChild<labelsheet::MyApp*>();
    QVERIFY(sheet);
    QCOMPARE(sheet->codebar, QStringLiteral("6130001234567"));
    QCOMPARE(sheet->nomproduit, QStringLiteral("Savon"));
    QCOMPARE(sheet->prixt, QStringLiteral("120"));
    QCOMPARE(sheet->textexp, QString());
    QCOMPARE(sheet->qt, 1);
    QCOMPARE(sheet->qtimprime, 1);
    // One label, one page.
    QCOMPARE(pdfFacts(shown(*sheet)).pageSizes.size(), 1);

    auto* anuler = screen.dialog()->findChild<QPushButton*>(QStringLiteral("anuler"));
    QVERIFY(anuler);
    QTest::mouseClick(anuler, Qt::LeftButton);
    // Polled, since the dialog need not be gone at the moment the click returns.
    QTRY_VERIFY(!screen.dialog());
    QCOMPARE(screen.nom()->text(), QStringLiteral("Savon")); // the fields keep their texts
}

QTEST_MAIN(TestDocumentScreens)
#include "tst_documentscreens.moc"
