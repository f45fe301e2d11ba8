/*
 * Checks the warranty certificate built by garanter and the shop QR card built by My_qr. A Buyer
 * holds the default values, and certificate() turns one into a screen. Tests either wait for the
 * preview's PDF through shown(), or call _generatePdf and pdf::layout directly to inspect the
 * laid-out items and their rectangles. The title test renders the page and scores it with
 * difference() against pictures that painted() draws through QPainter. initTestCase writes the
 * logo and fixes the clock; tests that move the clock set it back to that same moment at their
 * end, since later tests expect the dates it gives.
 */
#include "documents/garanter.h"
#include "documents/myqr.h"
#include "documentwait.h"
#include "fixtures.h"
#include "pdfcheck.h"
#include "records/clock.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "testenv.h"
#include "widgets/fonts.h"

#include <QFont>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

using namespace shop;
using namespace shop::testing;

namespace {

// The title exactly as the page's text item holds it, trailing spaces included;
// titleIsShapedRightToLeft finds the item by comparing with this string.
const QString title = QStringLiteral(" شهادة ضمان                  ");

// Default buyer values used both to build certificates and to check the printed text; a test
// changes only the fields it needs.
struct Buyer {
    QString product = QStringLiteral("Galaxy A15");
    QString shop = QStringLiteral("Nour");
    QString price = QStringLiteral("32000");
    QString bon = QStringLiteral("777123");
    QString name = QStringLiteral("Karim Zidane");
    QString address = QStringLiteral("Rue 5 Oran");
    QString phone = QStringLiteral("0550998877");
};

std::unique_ptr<garanter> certificate(const Buyer& b = {})
{
    return std::make_unique<garanter>(b.product, b.shop, b.price, b.bon, b.name, b.address,
                                      b.phone);
}

// The picture of `text` as the painter sets it at `size` points in a `rect` of the page,
// rendered at `dotsPerPoint`, with the same text flags the page uses.
QImage painted(const QString& text, double size, const QRectF& rect, int flags, QSize pageSize)
{
    QImage image(pageSize, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter painter(&image);
    // 595.28 is the A4 width in points, so this scale maps page points to image pixels. With a
    // page rendered at 4 dots per point, the scale is about 4.
    const double scale = double(pageSize.width()) / 595.28;
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font;
    font.setFamilies({pdf::family(pdf::Face::Base), QString::fromLatin1(arabicFamily)});
    font.setPixelSize(1); // replaced below: the size is in points on a 1-point grid
    // A point size of size times 72 over the logical DPI gives a pixel height equal to size. After
    // the painter's scale, the glyphs therefore match the size the page was set with.
    font.setPointSizeF(size * 72.0 / image.logicalDpiY());
    // Without hinting the outlines are not snapped to the pixel grid, so they stay closer to the
    // PDF renderer's glyphs.
    font.setHintingPreference(QFont::PreferNoHinting);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(rect, flags, text);
    return image;
}

// How far two pictures differ in the given area: the mean of the grey differences.
double difference(const QImage& a, const QImage& b, const QRect& area)
{
    // Grey levels run from 0 to 255, so the mean does too, with 0 for identical areas. Both images
    // must cover the area, which is why callers intersect the crop with the page rectangle.
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    return sum / (area.width() * area.height());
}

} // namespace

class TestWarranty : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void saleDateAndExpiry_data();
    void saleDateAndExpiry();
    void rebuildAfterMidnightKeepsTheDates();
    void certificateIsOneA4Page_data();
    void certificateIsOneA4Page();
    void couponsCarryTheSameValuesInTheArabicFace();
    void titleIsShapedRightToLeft();
    void longValuesStayInsideTheirBoxes();
    void missingLogoLeavesItsPlaceEmpty();

    void qrCardDecodesToTheShopCard_data();
    void qrCardDecodesToTheShopCard();
    void qrCardPrintsNullForUnsavedKeys();

private:
    QTemporaryDir m_dir;
    QString m_logo;
};

void TestWarranty::initTestCase()
{
    usePreferencesInTempDir();
    m_logo = writeLogo(m_dir);
    PreferenceStore::instance().setText(QString::fromLatin1(keys::logo), m_logo);
    Clock::setFixed(QDateTime(QDate(2025, 8, 14), QTime(10, 0)));
}

void TestWarranty::cleanupTestCase()
{
    Clock::reset();
}

void TestWarranty::saleDateAndExpiry_data()
{
    QTest::addColumn<QDate>("sold");
    QTest::addColumn<QString>("saleDate");
    QTest::addColumn<QString>("expiry");
    // The expiry is six months after the sale day. When that month is shorter, the day is clamped
    // to its last day, as the rows ending on a 31st show with 28 and 30. A year is carried once
    // the month passes December.
    QTest::newRow("14 Aug") << QDate(2025, 8, 14) << "2025/8/14"
                            << "2026/2/14";
    QTest::newRow("7 Mar") << QDate(2025, 3, 7) << "2025/3/7"
                           << "2025/9/7";
    QTest::newRow("30 Jun stays in the year") << QDate(2025, 6, 30) << "2025/6/30"
                                              << "2025/12/30";
    QTest::newRow("1 Jul carries the year") << QDate(2025, 7, 1) << "2025/7/1"
                                            << "2026/1/1";
    QTest::newRow("31 Aug to February's end") << QDate(2025, 8, 31) << "2025/8/31"
                                              << "2026/2/28";
    QTest::newRow("31 Mar to September's end") << QDate(2025, 3, 31) << "2025/3/31"
                                               << "2025/9/30";
}

void TestWarranty::saleDateAndExpiry()
{
    QFETCH(QDate, sold);
    QFETCH(QString, saleDate);
    QFETCH(QString, expiry);
    // The sale date comes from the clock when the certificate is created, so the clock is set just
    // before and put back afterwards.
    Clock::setFixed(QDateTime(sold, QTime(23, 59)));
    const auto screen = certificate();
    QCOMPARE(screen->saleDate(), saleDate);
    QCOMPARE(screen->dategarantie(), expiry);
    Clock::setFixed(QDateTime(QDate(2025, 8, 14), QTime(10, 0)));
}

void TestWarranty::rebuildAfterMidnightKeepsTheDates()
{
    // The dates are taken when the certificate is created. A rebuild after the clock passes
    // midnight into the next month still prints the original sale date and expiry, and never the
    // new day.
    Clock::setFixed(QDateTime(QDate(2025, 8, 31), QTime(23, 59)));
    const auto screen = certificate();
    shown(*screen);
    Clock::setFixed(QDateTime(QDate(2025, 9, 1), QTime(0, 1)));
    screen->preview()->rebuild();
    const QString text = pdfText(shown(*screen));
    Clock::setFixed(QDateTime(QDate(2025, 8, 14), QTime(10, 0)));
    // Each date appears twice, once in each of the two coupons.
    QCOMPARE(text.count(QStringLiteral("2025/8/31")), 2);
    QCOMPARE(text.count(QStringLiteral("2026/2/28")), 2);
    QVERIFY(!text.contains(QStringLiteral("2025/9/1")));
}

void TestWarranty::certificateIsOneA4Page_data()
{
    // The proposed layouts differ in paper size, orientation and margins; each must still give a
    // single A4 page.
    QTest::addColumn<QPageLayout>("proposed");
    QTest::newRow("A4") << QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                       QMarginsF(20, 20, 20, 20));
    QTest::newRow("Letter landscape")
        << QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Landscape, QMarginsF());
    QTest::newRow("A5") << QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Portrait,
                                       QMarginsF(5, 5, 5, 5));
}

void TestWarranty::certificateIsOneA4Page()
{
    QFETCH(QPageLayout, proposed);
    const auto screen = certificate();
    const Result<pdf::Document> document = screen->_generatePdf(proposed);
    QVERIFY(document);
    const Result<QByteArray> pdf = pdf::toPdf(*document);
    QVERIFY(pdf);
    // Bytes written directly by toPdf start with a 1.4 header, while the preview bytes checked for
    // the QR card start with 1.6.
    QVERIFY(pdf->startsWith("%PDF-1.4"));
    const PdfFacts facts = pdfFacts(*pdf);
    QCOMPARE(facts.pageSizes.size(), 1);
    // The writer keeps whole points: 595.28 x 841.89 is written as 595 x 842.
    QCOMPARE(facts.pageSizes.first().toSize(), QSize(595, 842));
}

void TestWarranty::couponsCarryTheSameValuesInTheArabicFace()
{
    const auto screen = certificate();
    const QByteArray pdf = shown(*screen);
    QVERIFY2(screen->preview()->errorMessage().isEmpty(),
             qPrintable(screen->preview()->errorMessage()));
    // The Arabic labels need an Arabic face embedded in the PDF, and the error message must be
    // empty for the build to count.
    QVERIFY(embeddedFonts(pdf).contains(QStringLiteral("NotoNaskhArabic-Regular")));

    const QString text = pdfText(pdf);
    const Buyer b;
    // Every buyer value must appear exactly twice, once per coupon; the shop name is printed
    // framed by three dashes on each side.
    for (const QString& value :
         {b.product, QStringLiteral("---Nour---"), b.bon, b.price, QStringLiteral("2025/8/14"),
          QStringLiteral("2026/2/14"), b.name, b.address, b.phone})
        QVERIFY2(text.count(value) == 2, qPrintable(value + u" not twice in\n" + text));
    // The Arabic texts read back in the order they were typed, the lam-alef pairs with them
    // (alone, after a joining letter, and with each kind of alef).
    for (const QString& label :
         {QStringLiteral("شهادة ضمان"), QStringLiteral("المنتوج"), QStringLiteral("المشتري"),
          QStringLiteral("الرقم التسلسلي"), QStringLiteral("العنوان"),
          QStringLiteral("تاريخ البيع"), QStringLiteral("الصلاحية"), QStringLiteral("الإسم")})
        QVERIFY2(text.count(label) >= 2, qPrintable(label + u" not twice in\n" + text));
    // These phrases only need to appear, not twice; they include the lam-alef pairs with different
    // alef forms.
    for (const QString& words :
         {QStringLiteral("الاستخدام العادي"), QStringLiteral("الأضرار الناتجة"),
          QStringLiteral("الأشخاص"), QStringLiteral("الإصلاح على نفقتك")})
        QVERIFY2(text.contains(words), qPrintable(words + u" not in\n" + text));
    QVERIFY(text.contains(QStringLiteral("قسيمة البائع")));
    QVERIFY(text.contains(QStringLiteral("قسيمة المشتري")));
    QVERIFY(text.contains(QStringLiteral("انتهاء فترة الضمان")));
}

// Finds the title's text item, renders the page at 4 dots per point, and compares the title's area
// with three QPainter pictures: joined right to left, letters kept apart, and forced left to
// right. The page must be clearly closest to the first.
void TestWarranty::titleIsShapedRightToLeft()
{
    const auto screen = certificate();
    const Result<pdf::Document> document = screen->_generatePdf({});
    QVERIFY(document);
    const Result<QList<pdf::LaidOutPage>> pages = pdf::layout(*document);
    QVERIFY(pages);
    const auto& items = pages->first().items;
    const auto found = std::find_if(items.cbegin(), items.cend(), [](const auto& item) {
        return item.kind == pdf::LaidOutPage::Item::Kind::Text && item.text == title;
    });
    QVERIFY(found != items.cend());

    constexpr double dotsPerPoint = 4;
    const QImage page = renderPage(*pdf::toPdf(*document), 0, dotsPerPoint);
    // The item's rectangle is in points; scaling it by dotsPerPoint gives pixels, and intersecting
    // it with the page keeps difference() inside both images.
    const QRect crop =
        QRectF(found->rect.topLeft() * dotsPerPoint, found->rect.size() * dotsPerPoint)
            .toAlignedRect()
            .intersected(page.rect());
    const auto reference = [&](const QString& text, int flags) {
        return painted(text, found->size, found->rect, flags, page.size());
    };
    // Joined letters from right to left, as the face shapes them.
    const double shaped = difference(page, reference(title, found->flags), crop);
    // The same letters kept apart (no joins), and the joined word laid out left to right.
    QString apart;
    // U+200C, the zero-width non-joiner, after each character stops neighbouring letters from
    // joining.
    for (const QChar c : title)
        apart += QString(c) + QChar(0x200C);
    const double unshaped = difference(page, reference(apart, found->flags), crop);
    // U+202D and U+202C wrap the title in a left-to-right override, and the flags swap
    // force-right-to-left for force-left-to-right, so the letters run in typed order from the
    // left.
    const double leftToRight =
        difference(page,
                   reference(QChar(0x202D) + title + QChar(0x202C),
                             (found->flags & ~Qt::TextForceRightToLeft) | Qt::TextForceLeftToRight),
                   crop);
    // Doubling the shaped score demands a clear margin: the right picture must differ less than
    // half as much as either wrong one, so near ties fail.
    QVERIFY2(shaped * 2 < unshaped && shaped * 2 < leftToRight,
             qPrintable(QStringLiteral("shaped %1, unshaped %2, left to right %3")
                            .arg(shaped)
                            .arg(unshaped)
                            .arg(leftToRight)));
}

// Overlong product, address, shop and name values must neither spill out of the four tall frames
// nor shrink below 6 points; at least one of them is cut with an ellipsis.
void TestWarranty::longValuesStayInsideTheirBoxes()
{
    Buyer b;
    b.product = QStringLiteral("Chargeur rapide USB-C 65 W avec cable tresse de deux metres "
                               "et adaptateur voiture double port");
    b.address = QStringLiteral("Cite des 500 logements, batiment 12, escalier B, porte 4, "
                               "quartier El Hamri, Oran, Algerie");
    b.shop = QStringLiteral("Boutique Nour des telephones et accessoires du centre ville");
    b.name = QStringLiteral("Abdelkaderabdelkaderabdelkaderabdelkaderabdelkader");
    const auto screen = certificate(b);
    const Result<pdf::Document> document = screen->_generatePdf({});
    QVERIFY(document);
    const Result<QList<pdf::LaidOutPage>> pages = pdf::layout(*document);
    QVERIFY(pages);
    using Item = pdf::LaidOutPage::Item;
    QList<QRectF> boxes;
    // Only frames taller than 300 points count as the four boxes; smaller frames inside them are
    // left out.
    for (const Item& item : pages->first().items)
        if (item.kind == Item::Kind::Frame && item.rect.height() > 300)
            boxes.append(item.rect);
    QCOMPARE(boxes.size(), 4);
    for (const Item& item : pages->first().items)
        if (item.kind == Item::Kind::Text)
            QVERIFY2(item.size >= 6, qPrintable(item.text));

    // Nothing is painted outside the four boxes.
    constexpr double dotsPerPoint = 2;
    const QImage page = renderPage(*pdf::toPdf(*document), 0, dotsPerPoint);
    int outside = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            // Pixels with a grey level above 200 count as background; only darker pixels are
            // checked.
            if (qGray(page.pixel(x, y)) > 200)
                continue;
            // Pixels are turned into points by dividing by 2, so pixel (100, 40) is point (50,
            // 20). Each box is widened by one point so that its own anti-aliased border counts as
            // inside.
            const QPointF at(x / dotsPerPoint, y / dotsPerPoint);
            outside += std::none_of(boxes.cbegin(), boxes.cend(), [&](const QRectF& box) {
                return box.adjusted(-1, -1, 1, 1).contains(at);
            });
        }
    QCOMPARE(outside, 0);
    const QString text = pdfText(*pdf::toPdf(*document));
    // An ellipsis in the extracted text shows that at least one value was cut rather than
    // overflowed.
    QVERIFY2(text.contains(QStringLiteral("…")), qPrintable(text));
}

void TestWarranty::missingLogoLeavesItsPlaceEmpty()
{
    // The missing path is in place only while the certificate is created, and the real logo is
    // restored before its preview is read, so later tests keep the real logo.
    PreferenceStore::instance().setText(QString::fromLatin1(keys::logo),
                                        m_dir.filePath(QStringLiteral("gone.png")));
    const auto screen = certificate();
    PreferenceStore::instance().setText(QString::fromLatin1(keys::logo), m_logo);
    const QByteArray pdf = shown(*screen);
    QVERIFY(!pdf.isEmpty());
    QVERIFY(screen->preview()->errorMessage().isEmpty());
}

void TestWarranty::qrCardDecodesToTheShopCard_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("arabicFace");
    QTest::newRow("Latin name") << QStringLiteral("Alpha") << false;
    // An Arabic shop name must embed the Arabic face, and a Latin name must not.
    QTest::newRow("Arabic name") << QStringLiteral("متجر النور") << true;
}

void TestWarranty::qrCardDecodesToTheShopCard()
{
    QFETCH(QString, name);
    QFETCH(bool, arabicFace);
    PreferenceStore& store = PreferenceStore::instance();
    // The card reads these shared preferences. Its QR holds them as a vCard with +213 before the
    // telephone, and uses error correction level L.
    store.setText(QString::fromLatin1(keys::boutique), name);
    store.setText(QString::fromLatin1(keys::telephone), QStringLiteral("555"));
    store.setText(QString::fromLatin1(keys::facebook), QStringLiteral("L"));
    My_qr card;
    const QByteArray pdf = shown(card);
    QVERIFY(pdf.startsWith("%PDF-1.6"));
    const PdfFacts facts = pdfFacts(pdf);
    QCOMPARE(facts.pageSizes.size(), 1);
    QCOMPARE(facts.pageSizes.first().toSize(), QSize(595, 842));
    const QList<Decoded> codes = decodeBarcodes(pdf);
    QCOMPARE(codes.size(), 1);
    QCOMPARE(codes.first().text, QStringLiteral("BEGIN:VCARD\nVERSION:3.0\nN:") + name +
                                     QStringLiteral("\nTEL;TYPE=CELL:+213 555\nURL:L\nEND:VCARD"));
    QCOMPARE(codes.first().ecLevel, QStringLiteral("L"));
    const QString text = squeezed(pdfText(pdf));
    QVERIFY2(text.contains(name) && text.contains(QStringLiteral("SCANNEZ MOI")), qPrintable(text));
    QCOMPARE(embeddedFonts(pdf).contains(QStringLiteral("NotoNaskhArabic-Regular")), arabicFace);
}

void TestWarranty::qrCardPrintsNullForUnsavedKeys()
{
    QTemporaryDir empty;
    // A fresh preference file holds no keys, so the card prints the literal word null in every
    // vCard field and on the page.
    PreferenceStore::useFile(empty.filePath(QStringLiteral("prefs.json")));
    My_qr card;
    const QByteArray pdf = shown(card);
    QCOMPARE(decodeOne(pdf, QStringLiteral("QRCode")),
             QStringLiteral("BEGIN:VCARD\nVERSION:3.0\nN:null\nTEL;TYPE=CELL:+213 null\n"
                            "URL:null\nEND:VCARD"));
    QVERIFY(squeezed(pdfText(pdf)).contains(QStringLiteral("null")));
}

QTEST_MAIN(TestWarranty)
#include "tst_warranty.moc"
