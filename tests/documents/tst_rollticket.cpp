/*
 * Tests the roll ticket printer. counterTicketData turns a CounterTicketState and a time into
 * TicketData, and ticketPdf renders that data for a TicketLayout. printCounterTicket and
 * printReprintTicket take a lambda returning the state, a context object and a follow-up called
 * when the print job ends. init gives each test a fixed clock plus a fresh RecordingPrintService
 * and context. Requests and rendered documents are read back from that service, and its finish and
 * askAgain drive the job forward; checks read each PDF as text, word boxes, fonts, page sizes and
 * decoded barcodes.
 */
#include "documents/rollticket.h"
#include "fixtures.h"
#include "logcapture.h"
#include "pdfcheck.h"
#include "platform/recordingprintservice.h"
#include "records/clock.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace shop;
using namespace shop::testing;
using Outcome = PrintService::Outcome;

class TestRollTicket : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void pageIsRollWideAndFollowsTheCart();
    void amountsAndLineTotals_data();
    void amountsAndLineTotals();
    void counterTicketCodesReadBack();
    void qrStaysClearOfTheShopText_data();
    void qrStaysClearOfTheShopText();
    void arabicNamesReadBackAsTyped_data();
    void arabicNamesReadBackAsTyped();
    void namesReadOnOneLineWithAGap_data();
    void namesReadOnOneLineWithAGap();
    void theFourOperations_data();
    void theFourOperations();
    void followUpRunsOnlyWhenTheJobEnds_data();
    void followUpRunsOnlyWhenTheJobEnds();
    void valuesAreReadWhenTheDialogAsks();
    void ticketWithoutLogoPrints_data();
    void ticketWithoutLogoPrints();
    void brokenTicketReportsItsError_data();
    void brokenTicketReportsItsError();

private:
    // Baseline states shared by the tests; each test copies one and changes only what it checks.
    CounterTicketState counterState() const;
    ReprintTicketState reprintState() const;

    QTemporaryDir m_dir;
    QString m_logo;
    // Created in init and deleted in cleanup, so each test function starts with no recorded
    // requests or documents.
    RecordingPrintService* m_service = nullptr;
    // Passed as the context of every print call; owned here and deleted in cleanup.
    QObject* m_context = nullptr;
};

// Runs before each test function. The fixed clock makes the printed date and time predictable for
// the checks on the date line.
void TestRollTicket::init()
{
    m_logo = writeLogo(m_dir);
    Clock::setFixed(QDateTime(QDate(2026, 1, 3), QTime(9, 5)));
    m_service = new RecordingPrintService;
    m_context = new QObject;
}

// Runs after each test function and undoes init: the context is deleted before the service, and
// Clock::reset drops the fixed time.
void TestRollTicket::cleanup()
{
    delete m_context;
    delete m_service;
    Clock::reset();
}

// One cart line of 250 × 3, so totalvente 750 equals the line total. No credit client is named and
// cridivente keeps its default; tests that need them set them on their copy.
CounterTicketState TestRollTicket::counterState() const
{
    CounterTicketState state;
    state.nomboutique = QStringLiteral("Boutique Nour");
    state.cart = {line(QStringLiteral("chargeur"), QStringLiteral("250"), QStringLiteral("3"),
                       QStringLiteral("XL"))};
    state.totalvente = 750;
    state.shopPhone = QStringLiteral("0550123456");
    state.boutique = QStringLiteral("Nour");
    state.facebook = QStringLiteral("https://example.org/nour");
    state.logo = m_logo;
    state.user = QStringLiteral("Samir");
    state.bonNumber = QStringLiteral("305613000000");
    return state;
}

ReprintTicketState TestRollTicket::reprintState() const
{
    ReprintTicketState state;
    // What the recall gathered of the bon: its lines, their total and what it still owes.
    state.bon.lines = {line(QStringLiteral("coque"), QStringLiteral("300"), QStringLiteral("2"),
                            QStringLiteral("M")),
                       line(QStringLiteral("cable"), QStringLiteral("150"), QStringLiteral("1"),
                            QStringLiteral("S"))};
    state.bon.total = 750;
    state.bon.credit = 150.5;
    state.numbon = QStringLiteral("998877665544");
    state.boutique = QStringLiteral("Nour");
    state.facebook = QStringLiteral("https://example.org/nour");
    state.telephone = QStringLiteral("0550123456");
    state.logo = m_logo;
    state.user = QStringLiteral("Samir");
    return state;
}

void TestRollTicket::pageIsRollWideAndFollowsTheCart()
{
    // Renders a roll ticket with the given number of identical one-row articles and returns its
    // page height. It returns -1 when the PDF is not a single page 210 points wide, which makes
    // the comparisons below fail.
    const auto heightFor = [&](int lines) {
        TicketData data = counterTicketData(counterState(), Clock::now());
        data.lines.clear();
        for (int i = 0; i < lines; ++i)
            data.lines.append(
                {QStringLiteral("article"), QStringLiteral("10"), QStringLiteral("1"), {}});
        const PdfFacts facts = pdfFacts(ticketPdf(TicketLayout::Roll, data).valueOr({}));
        if (facts.pageSizes.size() != 1 || facts.pageSizes[0].width() != 210)
            return -1.0;
        return facts.pageSizes[0].height();
    };
    const double empty = heightFor(0), one = heightFor(1), thirty = heightFor(30);
    QVERIFY(empty > 300);
    QVERIFY(one > empty);
    // Each 9-point row adds the same height.
    QVERIFY2(qAbs((thirty - empty) - 30 * (one - empty)) < 2,
             qPrintable(QStringLiteral("%1 %2 %3").arg(empty).arg(one).arg(thirty)));
}

void TestRollTicket::amountsAndLineTotals_data()
{
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("credit");
    QTest::addColumn<QStringList>("printed");
    // With credit, the paid amount printed is total minus credit, e.g. 900 − 300 = 600. With no
    // credit it prints 0.0, not the full total.
    QTest::newRow("part on credit")
        << 900.0 << 300.0
        << QStringList{QStringLiteral("**total:900.0 DA**"), QStringLiteral("**Crédit:300.0 DA**"),
                       QStringLiteral("**verrsement:600.0 DA**")};
    QTest::newRow("nothing on credit")
        << 900.0 << 0.0
        << QStringList{QStringLiteral("**total:900.0 DA**"), QStringLiteral("**Crédit:0.0 DA**"),
                       QStringLiteral("**verrsement:0.0 DA**")};
    // Amounts keep the decimals they need, at least one: 12.5 − 2.25 prints as 10.25.
    QTest::newRow("fractions") << 12.5 << 2.25
                               << QStringList{QStringLiteral("**total:12.5 DA**"),
                                              QStringLiteral("**verrsement:10.25 DA**")};
}

void TestRollTicket::amountsAndLineTotals()
{
    QFETCH(double, total);
    QFETCH(double, credit);
    QFETCH(QStringList, printed);
    CounterTicketState state = counterState();
    // Only the totals are overridden; the cart line still prints its own 250 × 3 = 750.
    state.totalvente = total;
    state.cridivente = credit;
    const QByteArray pdf =
        ticketPdf(TicketLayout::Roll, counterTicketData(state, Clock::now())).valueOr({});
    const QString text = pdfText(pdf);
    for (const QString& expected : printed)
        QVERIFY2(text.contains(expected), qPrintable(expected + u" not in\n" + text));
    // The line: 250 x 3 = 750, each number cell followed by one space.
    QVERIFY(squeezed(text).contains(QStringLiteral("chargeur 250 3 750")));
    // The fixed clock's time prints without zero padding, with hour and minute in brackets.
    QVERIFY(text.contains(QStringLiteral("date:2026-1-3( 9:5)")));
}

void TestRollTicket::counterTicketCodesReadBack()
{
    const QByteArray pdf =
        ticketPdf(TicketLayout::Roll, counterTicketData(counterState(), Clock::now())).valueOr({});
    // The QR code holds a vCard built from the shop, its phone and its link; the Code128 barcode
    // holds the bon number.
    QCOMPARE(decodeOne(pdf, QStringLiteral("QRCode")),
             QStringLiteral("BEGIN:VCARD\nVERSION:3.0\nN:Nour\nTEL;TYPE=CELL:+213 0550123456\n"
                            "URL:https://example.org/nour\nEND:VCARD"));
    QCOMPARE(decodeOne(pdf, QStringLiteral("Code128")), QStringLiteral("305613000000"));
}

void TestRollTicket::qrStaysClearOfTheShopText_data()
{
    // The layout is stored as an int and cast back to a TicketLayout in the test.
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("shop");
    const QString french = QStringLiteral("Boutique El Amel Téléphonie Centre-Ville Oran");
    const QString arabic = QStringLiteral("متجر الأمل للهواتف النقالة وسط المدينة وهران");
    QTest::newRow("roll, long French name") << int(TicketLayout::Roll) << french;
    QTest::newRow("roll, long Arabic name") << int(TicketLayout::Roll) << arabic;
    QTest::newRow("roll with sizes, long French name")
        << int(TicketLayout::RollWithSizes) << french;
    QTest::newRow("sale, long French name") << int(TicketLayout::Sale) << french;
    QTest::newRow("sale, long Arabic name") << int(TicketLayout::Sale) << arabic;
}

// A long shop name never reaches the QR code's quiet zone (four modules round the symbol,
// without which a printed code may not scan): the texts beside it keep clear.
void TestRollTicket::qrStaysClearOfTheShopText()
{
    QFETCH(int, layout);
    QFETCH(QString, shop);
    CounterTicketState state = counterState();
    state.nomboutique = shop;
    const QByteArray pdf =
        ticketPdf(TicketLayout(layout), counterTicketData(state, Clock::now())).valueOr({});
    // Keeps the box of the last QR code found; the rectangle stays invalid when none was decoded.
    QRectF qr;
    for (const Decoded& code : decodeBarcodes(pdf))
        if (code.format == QStringLiteral("QRCode"))
            qr = code.box;
    QVERIFY(qr.isValid());
    // A vCard of this size is a symbol of at most 41 modules: four of them round it.
    const double quiet = qr.width() * 4 / 41;
    const QRectF zone = qr.adjusted(-quiet, -quiet, quiet, quiet);
    // Every word on the ticket, not only the shop name, must stay outside the enlarged box.
    for (const PlacedWord& word : pdfWords(pdf))
        QVERIFY2(!zone.intersects(word.box),
                 qPrintable(QStringLiteral("\"%1\" at %2..%3 x, the QR code's zone at %4..%5")
                                .arg(word.text)
                                .arg(word.box.left())
                                .arg(word.box.right())
                                .arg(zone.left())
                                .arg(zone.right())));
}

void TestRollTicket::arabicNamesReadBackAsTyped_data()
{
    QTest::addColumn<QString>("product");
    QTest::newRow("arabic") << QStringLiteral("شاحن سريع");
    // A mixed name with its Latin word first, so left-to-right and right-to-left text share one
    // cell.
    QTest::newRow("latin first") << QStringLiteral("Samsung شاحن");
}

void TestRollTicket::arabicNamesReadBackAsTyped()
{
    QFETCH(QString, product);
    CounterTicketState state = counterState();
    state.cart = {line(product, QStringLiteral("250"), QStringLiteral("3"))};
    // The credit client's name is Arabic too, and its line is checked whole, label included.
    state.nomcridi = QStringLiteral("كريم بن علي");
    const QByteArray pdf =
        ticketPdf(TicketLayout::Roll, counterTicketData(state, Clock::now())).valueOr({});

    // The letters come out of the ticket in the order they were typed, set in the Arabic face
    // that the document carries itself.
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(product), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Nom et prenom: كريم بن علي")), qPrintable(text));
    const QStringList fonts = embeddedFonts(pdf);
    QVERIFY2(fonts.contains(QStringLiteral("NotoNaskhArabic-Regular")),
             qPrintable(fonts.join(u' ')));
}

void TestRollTicket::namesReadOnOneLineWithAGap_data()
{
    QTest::addColumn<bool>("sizes");
    QTest::newRow("roll") << false;
    QTest::newRow("roll with sizes") << true;
}

// Two products of usual names, one under the other: each name on one line of the roll, and a
// gap between one product's line and the next.
void TestRollTicket::namesReadOnOneLineWithAGap()
{
    QFETCH(bool, sizes);
    CounterTicketState state = counterState();
    state.cart = {line(QStringLiteral("Pantalon jean slim"), QStringLiteral("2500"),
                       QStringLiteral("1"), QStringLiteral("M")),
                  line(QStringLiteral("Chemise lin blanche"), QStringLiteral("1800"),
                       QStringLiteral("2"), QStringLiteral("L"))};
    const QByteArray pdf = ticketPdf(sizes ? TicketLayout::RollWithSizes : TicketLayout::Roll,
                                     counterTicketData(state, Clock::now()))
                               .valueOr({});
    const QList<PlacedWord> words = pdfWords(pdf);
    // Unites the boxes of every placed word equal to one of the given words. A word that is not
    // found adds nothing, and if none is found the box stays invalid.
    const auto boxOf = [&](const QStringList& name) {
        QRectF box;
        for (const QString& word : name)
            for (const PlacedWord& placed : words)
                if (placed.text == word)
                    box = box.united(placed.box);
        return box;
    };
    const QRectF first =
        boxOf({QStringLiteral("Pantalon"), QStringLiteral("jean"), QStringLiteral("slim")});
    const QRectF second =
        boxOf({QStringLiteral("Chemise"), QStringLiteral("lin"), QStringLiteral("blanche")});
    QVERIFY(first.isValid() && second.isValid());
    // One line: no taller than a line of 9-point text.
    QVERIFY2(first.height() < 13 && second.height() < 13,
             qPrintable(QStringLiteral("names %1 and %2 points high")
                            .arg(first.height())
                            .arg(second.height())));
    // At least 3 points must separate the bottom of the first name from the top of the second.
    QVERIFY2(
        second.top() - first.bottom() >= 3,
        qPrintable(
            QStringLiteral("%1 points between the products").arg(second.top() - first.bottom())));
}

void TestRollTicket::theFourOperations_data()
{
    QTest::addColumn<bool>("sizes");
    QTest::addColumn<bool>("reprint");
    QTest::addColumn<QStringList>("printed");
    QTest::addColumn<QStringList>("absent");
    QTest::addColumn<QString>("qr");
    QTest::addColumn<QString>("bon");

    const QString vcard = QStringLiteral("BEGIN:VCARD\nVERSION:3.0\nN:Nour\nTEL;TYPE=CELL:+213 "
                                         "0550123456\nURL:https://example.org/nour\nEND:VCARD");
    const QString link = QStringLiteral("https://example.org/nour");
    // Counter tickets carry the vCard in their QR code and the new bon number. Reprints carry the
    // plain link and the recalled bon's number, and must not show the credit client set on the
    // counter state.
    QTest::newRow("bon_de_vente_sans_taille")
        << false << false
        << QStringList{QStringLiteral("Le Nom Produit: Prix: QT: Total:"),
                       QStringLiteral("--votre achats--"), QStringLiteral("**Crédit:0.0 DA**"),
                       QStringLiteral("Nom et prenom: Karim")}
        << QStringList{QStringLiteral("XL")} << vcard << QStringLiteral("305613000000");
    // With sizes the headings are abbreviated, the size follows the name and the credit label is
    // lower case.
    QTest::newRow("bon_de_vente_avec_taille")
        << true << false
        << QStringList{QStringLiteral("Produit: T: PU: QT: To:"),
                       QStringLiteral("chargeur XL 250 3 750"), QStringLiteral("**crédit:0.0 DA**"),
                       QStringLiteral("Nom et prenom: Karim")}
        << QStringList{QStringLiteral("Le Nom Produit")} << vcard << QStringLiteral("305613000000");
    QTest::newRow("bon_de_vente_sans_taille_fact")
        << false << true
        << QStringList{QStringLiteral("coque 300 2 600"), QStringLiteral("**total:750.0 DA**"),
                       QStringLiteral("**Crédit:150.5 DA**"),
                       QStringLiteral("**verrsement:599.5 DA**")}
        << QStringList{QStringLiteral("Karim")} << link << QStringLiteral("998877665544");
    QTest::newRow("bon_de_vente_avec_taille_fact")
        << true << true
        << QStringList{QStringLiteral("coque M 300 2 600"), QStringLiteral("**crédit:150.5 DA**")}
        << QStringList{QStringLiteral("Karim")} << link << QStringLiteral("998877665544");
}

void TestRollTicket::theFourOperations()
{
    QFETCH(bool, sizes);
    QFETCH(bool, reprint);
    QFETCH(QStringList, printed);
    QFETCH(QStringList, absent);
    QFETCH(QString, qr);
    QFETCH(QString, bon);

    CounterTicketState counter = counterState();
    counter.nomcridi = QStringLiteral("Karim");
    // The state is handed over as a lambda, so it is read when the document is built, as
    // valuesAreReadWhenTheDialogAsks relies on.
    if (reprint)
        printReprintTicket(sizes, [&] { return reprintState(); }, m_context, {});
    else
        printCounterTicket(sizes, [&] { return counter; }, m_context, {});

    // Each call makes one print request under the job name Document. The request asks for an A4
    // page with the same 56.69-point margin on all four sides.
    QCOMPARE(m_service->requests().size(), 1);
    const auto& request = m_service->requests().first();
    QCOMPARE(request.jobName, QStringLiteral("Document"));
    QCOMPARE(request.format.pageSize().id(), QPageSize::A4);
    QCOMPARE(request.format.margins(QPageLayout::Point), QMarginsF(56.69, 56.69, 56.69, 56.69));

    const QByteArray pdf = m_service->lastDocument();
    // The rendered ticket keeps the 210-point roll width even though the request's format is A4.
    QCOMPARE(pdfFacts(pdf).pageSizes.value(0).width(), 210.0);
    const QString text = squeezed(pdfText(pdf));
    for (const QString& expected : printed)
        QVERIFY2(text.contains(expected), qPrintable(expected + u" not in\n" + text));
    for (const QString& unexpected : absent)
        QVERIFY2(!text.contains(unexpected), qPrintable(unexpected));
    QCOMPARE(decodeOne(pdf, QStringLiteral("QRCode")), qr);
    QCOMPARE(decodeOne(pdf, QStringLiteral("Code128")), bon);
}

void TestRollTicket::followUpRunsOnlyWhenTheJobEnds_data()
{
    QTest::addColumn<Outcome>("outcome");
    // A completed job and an abandoned one must both reach the follow-up, once and only after
    // finish.
    QTest::newRow("printed") << Outcome::Printed;
    QTest::newRow("abandoned") << Outcome::Abandoned;
}

void TestRollTicket::followUpRunsOnlyWhenTheJobEnds()
{
    QFETCH(Outcome, outcome);
    QList<Outcome> ended;
    printCounterTicket(
        false, [&] { return counterState(); }, m_context,
        [&](const PrintService::Ended& end) { ended.append(end.outcome); });
    // The document is already built when printCounterTicket returns, but the follow-up has not run
    // yet.
    QVERIFY(!m_service->lastDocument().isEmpty());
    QVERIFY(ended.isEmpty());
    m_service->finish(outcome);
    QCOMPARE(ended, QList<Outcome>{outcome});
}

void TestRollTicket::valuesAreReadWhenTheDialogAsks()
{
    CounterTicketState state = counterState();
    // The lambda captures state by reference, so the changes below are what the second build
    // reads.
    printCounterTicket(false, [&] { return state; }, m_context, {});
    // A credit client named and the time moved on before the dialog asked again.
    state.nomcridi = QStringLiteral("Ali");
    Clock::setFixed(QDateTime(QDate(2026, 1, 3), QTime(10, 30)));
    // askAgain proposes a Letter page and makes the ticket be built again; the request keeps every
    // build in documents.
    m_service->askAgain(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, {}));

    const QList<QByteArray>& builds = m_service->requests().first().documents;
    QCOMPARE(builds.size(), 2);
    // The first build keeps the values of the first ask; only the second build sees the new time
    // and the new client.
    QVERIFY(pdfText(builds[0]).contains(QStringLiteral("date:2026-1-3( 9:5)")));
    const QString second = pdfText(builds[1]);
    QVERIFY(second.contains(QStringLiteral("date:2026-1-3( 10:30)")));
    QVERIFY(second.contains(QStringLiteral("Nom et prenom: Ali")));
    // Whatever the dialog proposes, the ticket keeps its roll width.
    QCOMPARE(pdfFacts(builds[1]).pageSizes.value(0).width(), 210.0);
    QVERIFY(
        decodeOne(builds[1], QStringLiteral("QRCode")).contains(u"TEL;TYPE=CELL:+213 0550123456"));
}

void TestRollTicket::ticketWithoutLogoPrints_data()
{
    QTest::addColumn<bool>("reprint");
    QTest::addColumn<QString>("logo"); // empty: the shop registered without one
    QTest::addColumn<bool>("consoleLine");
    // A path that was given but has no file is reported in the log by its file name; an empty path
    // is not reported.
    QTest::newRow("counter, no logo") << false << QString() << false;
    QTest::newRow("counter, logo file gone") << false << QStringLiteral("gone.png") << true;
    QTest::newRow("reprint, no logo") << true << QString() << false;
    QTest::newRow("reprint, logo file gone") << true << QStringLiteral("gone.png") << true;
}

// A shop may register without a logo: its tickets print with the logo's place left empty.
void TestRollTicket::ticketWithoutLogoPrints()
{
    QFETCH(bool, reprint);
    QFETCH(QString, logo);
    QFETCH(bool, consoleLine);
    // The missing file is looked for in the temporary directory, where no file of that name was
    // written.
    const QString path = logo.isEmpty() ? QString() : m_dir.filePath(logo);
    shop::testing::capturedLog().clear();
    shop::testing::startLogCapture();
    if (reprint) {
        ReprintTicketState state = reprintState();
        state.logo = path;
        printReprintTicket(
            false, [&] { return state; }, m_context, [](const auto&) {});
    } else {
        CounterTicketState state = counterState();
        state.logo = path;
        printCounterTicket(
            false, [&] { return state; }, m_context, [](const auto&) {});
    }
    shop::testing::stopLogCapture();
    QCOMPARE(m_service->requests().size(), 1);
    // A missing logo is not an error: the request records no errors, and the ticket keeps its roll
    // width and its product.
    QVERIFY(m_service->requests().first().errors.isEmpty());
    const QByteArray pdf = m_service->lastDocument();
    QCOMPARE(pdfFacts(pdf).pageSizes.value(0).width(), 210.0);
    QVERIFY2(pdfText(pdf).contains(reprint ? QStringLiteral("coque") : QStringLiteral("chargeur")),
             qPrintable(pdfText(pdf)));
    const bool told = shop::testing::capturedLog().join(u'\n').contains(QStringLiteral("gone.png"));
    QCOMPARE(told, consoleLine);
}

void TestRollTicket::brokenTicketReportsItsError_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("logo");
    QTest::addColumn<bool>("hasShopName");
    QTest::addColumn<QString>("error");
    // Prices must be whole numbers: a decimal or empty price fails with an Invalid number error.
    QTest::newRow("price with decimals")
        << QStringLiteral("150.5") << QString() << true << QStringLiteral("Invalid number");
    QTest::newRow("empty price") << QString() << QString() << true
                                 << QStringLiteral("Invalid number");
    // This price times the quantity 3 exceeds the largest signed 64-bit value. The row checks the
    // failure itself, not the wording of its message.
    QTest::newRow("line total overflows")
        << QStringLiteral("9223372036854775807") << QString() << true << QString();
    QTest::newRow("counter without shop name")
        << QStringLiteral("250") << QString() << false << QStringLiteral("shop name");
}

void TestRollTicket::brokenTicketReportsItsError()
{
    QFETCH(QString, price);
    QFETCH(QString, logo);
    QFETCH(bool, hasShopName);
    QFETCH(QString, error);
    CounterTicketState state = counterState();
    // Replaces the price of the only cart line; its quantity stays 3.
    state.cart.first().insert(QStringLiteral("prixt"), price);
    if (!logo.isEmpty())
        state.logo = m_dir.filePath(logo);
    if (!hasShopName)
        state.nomboutique = QString();

    // A failed build still ends the job: the follow-up runs once with Failed and the error text,
    // and no document is recorded.
    QList<PrintService::Ended> ended;
    printCounterTicket(
        false, [&] { return state; }, m_context,
        [&](const PrintService::Ended& end) { ended.append(end); });
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended.first().outcome, Outcome::Failed);
    QVERIFY2(ended.first().error.contains(error), qPrintable(ended.first().error));
    QVERIFY(m_service->lastDocument().isEmpty());
}

QTEST_MAIN(TestRollTicket)
#include "tst_rollticket.moc"
