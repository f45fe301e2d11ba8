/*
 * Checks how document screens lay out their pages in the preview's scroll area, where each page is
 * a QLabel named "page". A page must fill the view's width or height at device pixel ratio 2,
 * without horizontal scrolling and on white paper. The QR card must show whole in a wide dialog,
 * and a 60-page label sheet must keep pictures only on labels near the visible part. Preferences
 * and a fixed clock are set once for every test.
 */
#include "documents/code.h"
#include "documents/labelsheet.h"
#include "documents/myqr.h"
#include "fixtures.h"
#include "records/clock.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "testenv.h"

#include <QDialog>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

using namespace shop;
using namespace shop::testing;

using ScreenMaker = std::function<DocumentScreen*()>;
// Registers the factory type with the meta-type system, which QTest::addColumn needs before data
// rows can hold ScreenMaker values.
Q_DECLARE_METATYPE(ScreenMaker)

// The document screens' preview as the user sees it, on a screen of two device pixels to the
// pixel, where a page rendered at one would be blurred.
class TestDocumentPreview : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls initMain before it creates the application, while the scale factor can
    // still take effect; the page pixmaps are then expected at a device pixel ratio of 2.
    static void initMain() { qputenv("QT_SCALE_FACTOR", "2"); }

private slots:
    void initTestCase();
    void cleanupTestCase();

    void pagesFillTheViewWidth_data();
    void pagesFillTheViewWidth();
    void cardOpensWholeInAWideView();
    void longDocumentKeepsPicturesOfPagesNearTheView();

private:
    // Holds the logo file whose path goes into the preferences; it lives as long as the test
    // object, so that path stays valid in every test.
    QTemporaryDir m_dir;
};

void TestDocumentPreview::initTestCase()
{
    usePreferencesInTempDir();
    PreferenceStore& store = PreferenceStore::instance();
    store.setText(QString::fromLatin1(keys::telephone), QStringLiteral("0550123456"));
    store.setText(QString::fromLatin1(keys::logo), writeLogo(m_dir));
    store.setText(QString::fromLatin1(keys::user), QStringLiteral("Samir"));
    // A fixed clock keeps any date printed on the documents the same on every run.
    Clock::setFixed(QDateTime(QDate(2026, 1, 3), QTime(9, 5)));
}

void TestDocumentPreview::cleanupTestCase()
{
    Clock::reset();
}

void TestDocumentPreview::pagesFillTheViewWidth_data()
{
    QTest::addColumn<ScreenMaker>("make");
    QTest::addColumn<int>("pages");
    // Taken off both viewport dimensions: the roll ticket loses 2 * 5 = 10 px, the label sheet 2 *
    // (8 + 8) = 32 px.
    QTest::addColumn<double>("around"); // padding and margin on both sides of a page
    QTest::newRow("roll ticket") << ScreenMaker([] {
        return new code(
            QStringLiteral("Boutique Nour"), 450,
            {line(QStringLiteral("chargeur"), QStringLiteral("150"), QStringLiteral("3"))}, 0, 0,
            {}, {}, {}, 42);
    }) << 1 << 2 * 5.0;
    QTest::newRow("label sheet") << ScreenMaker([] {
        // As in labelSheetPages, the last argument sets the page count, here the 3 pages this row
        // expects.
        return new labelsheet::MyApp(QStringLiteral("chargeur"), {}, QStringLiteral("12345670"),
                                     QStringLiteral("150"), 3, 3);
    }) << 3 << 2 * (8.0 + 8.0);
}

void TestDocumentPreview::pagesFillTheViewWidth()
{
    QFETCH(ScreenMaker, make);
    QFETCH(int, pages);
    QFETCH(double, around);

    // Opened as the counter opens its ticket: in a dialog sized before it shows, the
    // document built once the dialog is up.
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    // The factory runs only now, so each row gets a fresh screen; addWidget reparents it to the
    // dialog, which deletes it at the end of the test.
    DocumentScreen* screen = make();
    layout->addWidget(screen, 1);
    dialog.resize(460, 700);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    auto* scroll = screen->findChild<QScrollArea*>();
    QVERIFY(scroll);
    // Writes its reason into why, so the polled check prints the last measured sizes if it times
    // out.
    const auto fills = [&](QString& why) {
        const QList<QLabel*> shown = scroll->findChildren<QLabel*>(QStringLiteral("page"));
        if (shown.size() != pages) {
            why = QStringLiteral("%1 pages shown").arg(shown.size());
            return false;
        }
        const QPixmap page = shown.first()->pixmap();
        const QSizeF room = QSizeF(scroll->viewport()->size()) - QSizeF(around, around);
        const QSizeF size = page.deviceIndependentSize();
        why = QStringLiteral("page %1 x %2 px (%3 device px wide) in room for %4 x %5 px")
                  .arg(size.width())
                  .arg(size.height())
                  .arg(page.width())
                  .arg(room.width())
                  .arg(room.height());
        // Fitted: the first page whole in the view (its width or its height filling it) or,
        // for a long roll, as wide as the view; sharp at the screen's ratio, never wider than
        // the view, on white paper.
        const bool fillsWidth = size.width() > room.width() - 2 && size.width() <= room.width();
        // Both fits allow 2 px of slack below the room: with 420 px of room, a page 419 px wide
        // fills the width, one 417 px wide does not, and one over 420 px fails.
        const bool fillsHeight = size.height() > room.height() - 2 &&
                                 size.height() <= room.height() && size.width() <= room.width();
        // Pixel (1, 1) lies on the page's paper, so it must come out white.
        return (fillsWidth || fillsHeight) && page.devicePixelRatio() == 2 &&
               scroll->horizontalScrollBar()->maximum() == 0 &&
               page.toImage().pixelColor(1, 1) == QColor(Qt::white);
    };
    QString why;
    // Polled, because the document is built only after the dialog is up.
    QTRY_VERIFY2(fills(why), qPrintable(why));

    // Widening the dialog must refit the page to the new width; the check below makes sure the
    // viewport really grew past its first size.
    dialog.resize(800, 700);
    QTRY_VERIFY2(fills(why), qPrintable(why));
    QVERIFY(scroll->viewport()->width() > 700);
}

// The shop's QR card in a dialog wider than high: the whole card shows, not its top half.
void TestDocumentPreview::cardOpensWholeInAWideView()
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* screen = new My_qr;
    layout->addWidget(screen, 1);
    dialog.resize(900, 500);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* scroll = screen->findChild<QScrollArea*>();
    QVERIFY(scroll);
    QTRY_COMPARE(scroll->findChildren<QLabel*>(QStringLiteral("page")).size(), 1);
    const QLabel* page = scroll->findChildren<QLabel*>(QStringLiteral("page")).first();
    // The label can exist before its picture is set, so this is polled separately.
    QTRY_VERIFY(!page->pixmap().isNull());
    QVERIFY2(page->height() <= scroll->viewport()->height(),
             qPrintable(QStringLiteral("page %1 high in a view %2 high")
                            .arg(page->height())
                            .arg(scroll->viewport()->height())));
    QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
}

void TestDocumentPreview::longDocumentKeepsPicturesOfPagesNearTheView()
{
    labelsheet::MyApp screen(QStringLiteral("chargeur"), {}, QStringLiteral("12345670"),
                             QStringLiteral("150"), 60, 60);
    screen.resize(460, 700);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    auto* scroll = screen.findChild<QScrollArea*>();
    // Indices of the page labels that currently hold a picture, with the order from findChildren
    // taken as page order.
    const auto pictured = [&] {
        QList<int> pages;
        const QList<QLabel*> labels = scroll->findChildren<QLabel*>(QStringLiteral("page"));
        for (qsizetype i = 0; i < labels.size(); ++i) {
            if (!labels[i]->pixmap().isNull())
                pages.append(int(i));
        }
        return pages;
    };
    QTRY_COMPARE(scroll->findChildren<QLabel*>(QStringLiteral("page")).size(), 60);
    QTRY_VERIFY(!pictured().isEmpty());
    QCOMPARE(pictured().first(), 0);
    QVERIFY2(pictured().size() < 20, qPrintable(QString::number(pictured().size())));

    // This is checked without polling, so the pictures must change by the time setValue returns:
    // the last page gains one and the first page loses its picture.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QCOMPARE(pictured().last(), 59);
    QVERIFY(!pictured().contains(0));
}

QTEST_MAIN(TestDocumentPreview)
#include "tst_documentpreview.moc"
