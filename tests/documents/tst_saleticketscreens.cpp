/*
 * Checks the sale ticket screens built by code and its clothing variant codebou. Each test builds
 * a screen through make() and waits in shown() for its preview to produce PDF bytes. It then reads
 * the page size, the extracted text, and the decoded QR and Code128 symbols. initTestCase sets the
 * vendor card variables and fixes the clock, so the printed date is known; init rewrites the
 * shared preference store before every test row, which undoes any logo path an earlier test
 * changed. The error case checks that a ticket that cannot be built leaves no PDF, no pages, and a
 * label with the preview's message.
 */
#include "documents/code.h"
#include "fixtures.h"
#include "pdfcheck.h"
#include "records/clock.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "testenv.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace shop;
using namespace shop::testing;

namespace {

// Waits until the preview has built its document and answers the bytes.
QByteArray shown(DocumentScreen& screen)
{
    // Waits only while a build is under way, because a rebuilt signal sent before the spy exists
    // is never seen. The wait's result is ignored, so after five seconds the bytes are returned as
    // they are, possibly empty.
    if (screen.preview()->isBuilding()) {
        QSignalSpy built(screen.preview(), &PagePreview::rebuilt);
        built.wait(5000);
    }
    return screen.preview()->pdf();
}

} // namespace

// Qt Test runs initTestCase once, then init before each test function and each of its data rows,
// then cleanupTestCase once after all.
class TestSaleTicketScreens : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void columnsAndCodes_data();
    void columnsAndCodes();
    void emptyPurchaseKeepsTitlesAndAmounts();
    void ticketWithoutLogoIsShown_data();
    void ticketWithoutLogoIsShown();
    void unbuildableTicketShowsTheError_data();
    void unbuildableTicketShowsTheError();

private:
    std::unique_ptr<code> make(bool clothing, const QList<ServerRow>& lines,
                               const QString& client = {});

    // Holds the logo written in init; the no-logo and error tests build paths under it to files
    // that are never written, so those paths do not exist.
    QTemporaryDir m_dir;
};

void TestSaleTicketScreens::initTestCase()
{
    usePreferencesInTempDir();
    // These variables feed the clothing ticket's QR code: the codebou row of columnsAndCodes_data
    // expects exactly these values in its vCard.
    qputenv("SHOP_VENDOR_CARD_NAME", "Vendeur Logiciel");
    qputenv("SHOP_VENDOR_CARD_MOBILE", "0770000001");
    qputenv("SHOP_VENDOR_CARD_EMAIL", "contact@example.org");
    qputenv("SHOP_VENDOR_CARD_STREET", "1 rue des Oliviers");
    qputenv("SHOP_VENDOR_CARD_LOCALITY", "Oran");
    qputenv("SHOP_VENDOR_CARD_REGION", "Oran");
    qputenv("SHOP_VENDOR_CARD_POSTCODE", "31000");
    qputenv("SHOP_VENDOR_CARD_COUNTRY", "Algerie");
    qputenv("SHOP_VENDOR_CARD_URL", "https://example.org/vendor");
    // A fixed clock makes the printed date line predictable; cleanupTestCase resets it once all
    // tests have run.
    Clock::setFixed(QDateTime(QDate(2026, 1, 3), QTime(9, 5)));
}

void TestSaleTicketScreens::init()
{
    // Runs before every row, so a logo path replaced by one test does not leak into the next.
    PreferenceStore& store = PreferenceStore::instance();
    store.setText(QString::fromLatin1(keys::telephone), QStringLiteral("0550123456"));
    store.setText(QString::fromLatin1(keys::facebook), QStringLiteral("https://example.org/nour"));
    // Transparent but for a dot, so the QR code under the clothing ticket's logo reads.
    store.setText(QString::fromLatin1(keys::logo), writeLogo(m_dir, true));
    store.setText(QString::fromLatin1(keys::user), QStringLiteral("Samir"));
}

void TestSaleTicketScreens::cleanupTestCase()
{
    Clock::reset();
}

// Both ticket kinds get the same arguments: 900 total, 600 paid, 300 owed (900 = 600 + 300), and
// the same Code128 number. Only the class differs, and codebou adds the size column and the vendor
// card QR.
std::unique_ptr<code> TestSaleTicketScreens::make(bool clothing, const QList<ServerRow>& lines,
                                                  const QString& client)
{
    const QString shop = QStringLiteral("Boutique Nour");
    if (clothing)
        return std::make_unique<codebou>(shop, 900, lines, 600, 300, client, QString(), QString(),
                                         305613000000);
    return std::make_unique<code>(shop, 900, lines, 600, 300, client, QString(), QString(),
                                  305613000000);
}

void TestSaleTicketScreens::columnsAndCodes_data()
{
    QTest::addColumn<bool>("clothing");
    QTest::addColumn<QStringList>("printed");
    QTest::addColumn<QString>("qr");

    // The plain ticket's QR holds the shop's card, built from the telephone and facebook
    // preferences set in init with +213 before the number. The clothing row instead expects the
    // vendor card from the environment, with its mobile number unprefixed.
    QTest::newRow("code") << false
                          << QStringList{QStringLiteral("Produit: PU: QT: To:"),
                                         QStringLiteral("chargeur 150 3 450"),
                                         QStringLiteral("--votre achats--")}
                          << QStringLiteral(
                                 "BEGIN:VCARD\nVERSION:3.0\nN:Boutique Nour\nTEL;TYPE=WORK:+213 "
                                 "0550123456\nURL:https://example.org/nour\nEND:VCARD");
    QTest::newRow("codebou")
        << true
        << QStringList{QStringLiteral("Produit: T: PU: QT: To:"),
                       QStringLiteral("chargeur XL 150 3 450")}
        << QStringLiteral("BEGIN:VCARD\nVERSION:3.0\nN:Vendeur Logiciel\nTEL;TYPE=CELL:0770000001\n"
                          "EMAIL:contact@example.org\nADR:;;1 rue des Oliviers;Oran;Oran;31000;"
                          "Algerie\nURL:https://example.org/vendor\nEND:VCARD");
}

void TestSaleTicketScreens::columnsAndCodes()
{
    QFETCH(bool, clothing);
    QFETCH(QStringList, printed);
    QFETCH(QString, qr);
    // The fourth argument of line, the size, shows only in the clothing ticket's T column: the
    // codebou row expects "chargeur XL 150 3 450", and the plain row expects no size. The 450 is
    // 150 times 3.
    const auto screen = make(clothing,
                             {line(QStringLiteral("chargeur"), QStringLiteral("150"),
                                   QStringLiteral("3"), QStringLiteral("XL"))},
                             QStringLiteral("Karim"));
    const QByteArray pdf = shown(*screen);
    // value(0) gives an empty size when the PDF has no pages, so a missing page fails this
    // comparison instead of crashing.
    QCOMPARE(pdfFacts(pdf).pageSizes.value(0).width(), 210.0);
    QVERIFY(pdf.startsWith("%PDF-1.6"));

    // The expected strings are matched against the squeezed text, so they are written in that
    // form. Lines printed by both ticket kinds are appended here to each row's own lines.
    const QString text = squeezed(pdfText(pdf));
    // The date line has no zero padding: the fixed clock's 9:05 is printed as "9:5". The amounts
    // carry one decimal and the DA suffix.
    printed << QStringLiteral("**total:900.0 DA**") << QStringLiteral("**crédit:300.0 DA**")
            << QStringLiteral("**verrsement:600.0 DA**") << QStringLiteral("date:2026/1/3( 9:5)")
            << QStringLiteral(" boutique: Boutique Nour") << QStringLiteral("Vendeur: Samir")
            << QStringLiteral("Nom et prenom: Karim");
    for (const QString& expected : printed)
        QVERIFY2(text.contains(expected), qPrintable(expected + u" not in\n" + text));
    QCOMPARE(decodeOne(pdf, QStringLiteral("QRCode")), qr);
    QCOMPARE(decodeOne(pdf, QStringLiteral("Code128")), QStringLiteral("305613000000"));
}

void TestSaleTicketScreens::emptyPurchaseKeepsTitlesAndAmounts()
{
    // An empty purchase must still print the column titles and amounts. Its page must also be
    // shorter than a one-line ticket's, which shows that the page height grows with the lines.
    const auto empty = make(false, {});
    const auto one =
        make(false, {line(QStringLiteral("chargeur"), QStringLiteral("150"), QStringLiteral("3"))});
    const QByteArray pdf = shown(*empty);
    const QString text = squeezed(pdfText(pdf));
    QVERIFY(text.contains(QStringLiteral("Produit: PU: QT: To:")));
    QVERIFY(text.contains(QStringLiteral("**total:900.0 DA**")));
    QVERIFY(text.contains(QStringLiteral("**verrsement:600.0 DA**")));
    QVERIFY(pdfFacts(pdf).pageSizes.value(0).height() <
            pdfFacts(shown(*one)).pageSizes.value(0).height());
}

// Covers both ticket kinds, each with no logo path at all and with a path to a file that was never
// written.
void TestSaleTicketScreens::ticketWithoutLogoIsShown_data()
{
    QTest::addColumn<bool>("clothing");
    QTest::addColumn<QString>("logo");
    QTest::newRow("no logo") << false << QString();
    QTest::newRow("logo file gone") << false << QStringLiteral("nowhere.png");
    QTest::newRow("no logo, clothing") << true << QString();
    QTest::newRow("logo file gone, clothing") << true << QStringLiteral("nowhere.png");
}

// A shop without a logo, or whose logo file is gone, still sees its ticket: the logo's place
// is left empty.
void TestSaleTicketScreens::ticketWithoutLogoIsShown()
{
    QFETCH(bool, clothing);
    QFETCH(QString, logo);
    // An empty logo column stores an empty path; otherwise the path points into m_dir at a file
    // that does not exist.
    PreferenceStore::instance().setText(QString::fromLatin1(keys::logo),
                                        logo.isEmpty() ? QString() : m_dir.filePath(logo));
    const auto screen = make(
        clothing, {line(QStringLiteral("chargeur"), QStringLiteral("150"), QStringLiteral("3"))});
    const QByteArray pdf = shown(*screen);
    QVERIFY2(pdfText(pdf).contains(QStringLiteral("chargeur")), qPrintable(pdfText(pdf)));
    // An empty error message shows that a missing logo does not fail the build.
    QVERIFY(screen->preview()->errorMessage().isEmpty());
}

void TestSaleTicketScreens::unbuildableTicketShowsTheError_data()
{
    QTest::addColumn<bool>("clothing");
    QTest::addColumn<QString>("price");
    QTest::addColumn<bool>("logoMissing");
    QTest::addColumn<QString>("error");
    // A decimal price cannot be read as a number, so the build fails with the quoted message.
    QTest::newRow("price with decimals")
        << false << QStringLiteral("150.5") << false << QStringLiteral("Invalid number: \"150.5\"");
}

void TestSaleTicketScreens::unbuildableTicketShowsTheError()
{
    QFETCH(bool, clothing);
    QFETCH(QString, price);
    QFETCH(bool, logoMissing);
    QFETCH(QString, error);
    if (logoMissing)
        PreferenceStore::instance().setText(QString::fromLatin1(keys::logo),
                                            m_dir.filePath(QStringLiteral("nowhere.png")));
    const auto screen =
        make(clothing, {line(QStringLiteral("chargeur"), price, QStringLiteral("3"))});
    // A failed build leaves the preview without bytes or pages. The screen shows the same message
    // in a child QLabel whose object name is error.
    QVERIFY(shown(*screen).isEmpty());
    QVERIFY2(screen->preview()->errorMessage().contains(error),
             qPrintable(screen->preview()->errorMessage()));
    QCOMPARE(screen->preview()->pageCount(), 0);
    const auto* label = screen->findChild<QLabel*>(QStringLiteral("error"));
    QVERIFY(label);
    QCOMPARE(label->text(), screen->preview()->errorMessage());
}

QTEST_MAIN(TestSaleTicketScreens)
#include "tst_saleticketscreens.moc"
