#include "counter/carttable.h"
#include "counter/enter.h"
#include "counterfixtures.h"
#include "noticecheck.h"
#include "platform/connectivity.h"
#include "platform/questionseam.h"
#include "recordingpeer.h"
#include "settings/preferencestore.h"
#include "testenv.h"
#include "widgets/notice.h"
#include "widgets/suggestionfield.h"
#include "widgets/switch.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

using namespace shop;
using namespace shop::testing;

namespace {

// Pixels of exactly that colour in the left and the right half of a picture.
std::pair<int, int> countByHalf(const QImage& image, const QColor& colour)
{
    int left = 0, right = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).rgb() == colour.rgb())
                (x < image.width() / 2 ? left : right)++;
        }
    }
    return {left, right};
}

int reddish(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.alpha() > 128 && c.red() > 200 && c.green() < 60 && c.blue() < 60 ? 1 : 0;
        }
    }
    return n;
}

} // namespace

// The counter's look: the shares of the window each piece takes, the icons, the switches and
// the missing-product dialog.
class TestCounterView : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    int m_n = 0;
    RecordingPeer m_peer;

    // A counter in a window of 1000 × 700, shown.
    std::unique_ptr<enter> shown()
    {
        auto screen = std::make_unique<enter>("Amal");
        screen->resize(1000, 700);
        screen->show();
        if (!QTest::qWaitForWindowExposed(screen.get()))
            qWarning("the counter was not shown");
        return screen;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_peer.listen());
        Connectivity::setForTests(Connectivity::Kind::Wifi);
    }

    void cleanupTestCase()
    {
        QTest::qWait(300); // the last answers go out before the peer closes
    }

    void init()
    {
        PreferenceStore::useFile(m_dir.filePath(QStringLiteral("p%1.json").arg(++m_n)));
        PreferenceStore::instance().setText("langage", "Francer");
        pointServerAt(m_peer.baseUrl());
        m_peer.serveRead("vessale.php", Fixture{200, jsonArray({lot("A", "Stylo", "150")})});
        m_peer.serveRead("venteh.php", Fixture{200, "[]"});
        m_peer.serveRead("getclient.php", Fixture{200, "[]"});
        m_peer.serveRead("crid1.php", Fixture{200, "[]"});
        QuestionSeam::clearAsked();
    }

    void language_data()
    {
        QTest::addColumn<QString>("langage");
        QTest::addColumn<QString>("scanLabel");
        QTest::newRow("fr") << "Francer"
                            << "Entez Code Bar Du Produit";
        QTest::newRow("ar") << "arabe"
                            << "أدخل الرمز الشريطي للمنتج";
    }

    void piecesTakeTheirShareOfTheWindow_data() { language_data(); }

    void piecesTakeTheirShareOfTheWindow()
    {
        QFETCH(QString, langage);
        QFETCH(QString, scanLabel);
        PreferenceStore::instance().setText("langage", langage);
        auto screen = shown();

        QCOMPARE(screen->banner()->size(), QSize(900, 91)); // 90 % × 13 %
        auto* web = screen->findChild<QWidget*>("webBanner");
        QVERIFY(web);
        QCOMPARE(web->size(), QSize(400, 98));                                 // 40 % × 14 %
        QCOMPARE(web->grab().toImage().pixelColor(200, 49), QColor(0xff5722)); // deep orange
        QCOMPARE(screen->cartTable()->height(), 301);                          // 43 % of H
        QCOMPARE(screen->scanField()->width(), 300);                           // 30 % of W
        QCOMPARE(screen->searchField()->width(), 300);
        QCOMPARE(screen->findChild<QToolButton*>("vente")->iconSize(), QSize(30, 30));

        // The scan field carries its label; the scan field leads the row in either direction.
        auto* label = screen->findChild<QLabel*>("scanLabel");
        QVERIFY(label && label->isVisible());
        QCOMPARE(label->text(), scanLabel);
        const int scanX = screen->scanField()->mapTo(screen.get(), QPoint()).x();
        const int searchX = screen->searchField()->mapTo(screen.get(), QPoint()).x();
        QCOMPARE(scanX < searchX, langage == "Francer");

        // A larger window gives larger pieces.
        screen->resize(1200, 800);
        QTRY_COMPARE(screen->banner()->size(), QSize(1080, 104));
    }

    void iconsAreDrawnFromTheIconFont()
    {
        PreferenceStore::instance().setText("typedeboutique", "telphone");
        auto screen = shown();
        const auto leading = [](QLineEdit* field) {
            const QList<QAction*> actions = field->actions();
            return actions.isEmpty() ? QIcon() : actions.first()->icon();
        };
        QVERIFY(!leading(screen->scanField()).isNull());
        QVERIFY(!leading(screen->searchField()).isNull());
        const QList<QToolButton*> buttons = screen->findChildren<QToolButton*>();
        QStringList names;
        for (QToolButton* button : buttons) {
            if (button->toolTip().isEmpty())
                continue;
            names << button->objectName();
            QVERIFY2(!button->icon().isNull(), qPrintable(button->objectName()));
            QVERIFY2(button->text().isEmpty(), qPrintable(button->text())); // no text symbols
            // A white glyph, to show on the coloured box; black on the amber "vente" box, on
            // which white does not show.
            const QColor ink = button->objectName() == u"vente" ? Qt::black : Qt::white;
            const auto [left, right] =
                countByHalf(button->icon().pixmap(QSize(30, 30)).toImage(), ink);
            QVERIFY2(left + right > 20, qPrintable(button->objectName()));
        }
        QCOMPARE(names, (QStringList{"vente", "retour", "retourDate", "probleme", "reparation",
                                     "venteClient", "manuel", "venteRapide"}));
    }

    void missingProductNoticeShowsItsIconAndMessage_data() { language_data(); }

    void missingProductNoticeShowsItsIconAndMessage()
    {
        QFETCH(QString, langage);
        PreferenceStore::instance().setText("langage", langage);
        auto screen = shown();
        QTRY_VERIFY(!screen->catalogue().isEmpty());
        QSignalSpy done(screen.get(), &enter::scanFinished);
        screen->scanField()->setText("999");
        screen->scan();
        QVERIFY(!done.isEmpty() || done.wait(3000));

        // A notice over the counter, not a dialog: the next scan reaches the cart.
        QVERIFY(!screen->findChild<QDialog*>());
        const QString title = testing::shownNotice(screen.get());
        QCOMPARE(title, langage == "Francer" ? QString("ce produit n'existe pas ")
                                             : QString("هذا المنتوج غير موجود"));
        // The red search-off icon, 5 % of the window wide.
        auto* icon = screen->findChild<QLabel*>("noticeIcon");
        QVERIFY(icon && icon->isVisible());
        const QImage picture = icon->pixmap().toImage();
        QCOMPARE(picture.width(), 50);
        QVERIFY(reddish(picture) > 50);
    }

    void switchesShowWhereTheyStand_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<int>("side"); // where the knob's colour shows: -1 left, 1 right, 0 none
        QTest::newRow("off") << Qt::LeftToRight << false << 0;
        QTest::newRow("on") << Qt::LeftToRight << true << 1;
        QTest::newRow("on, right to left") << Qt::RightToLeft << true << -1;
    }

    void switchesShowWhereTheyStand()
    {
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(bool, checked);
        QFETCH(int, side);
        Switch toggle;
        toggle.setLayoutDirection(direction);
        toggle.setChecked(checked);
        toggle.resize(toggle.sizeHint());
        const auto [left, right] =
            countByHalf(toggle.grab().toImage(), toggle.palette().color(QPalette::Highlight));
        QCOMPARE(left > 10 && right < left ? -1 : right > 10 && left < right ? 1 : 0, side);
    }

    void switchIsClickedAnywhereOnItsText()
    {
        auto screen = shown();
        QVERIFY(qobject_cast<Switch*>(screen->priceSwitch()));
        QWidget* price = screen->priceSwitch();
        QTest::mouseClick(price, Qt::LeftButton, {},
                          QPoint(price->width() - 3, price->height() / 2));
        QVERIFY(screen->avecPrix());
        QVERIFY(!screen->nameSwitch()->isChecked());
        QCOMPARE(PreferenceStore::instance().text("type_de_recherche").value_or(QString()), "prix");
    }

    // A notice's button lies over the "Avec Le Prix" switch at 1366 x 768. The notice goes by
    // itself: a click aimed at its button as it went must not switch the search. The clicks
    // go to the window, which hands them to whatever lies under the pointer, as a mouse does.
    void clickMeantForANoticeNeverReachesTheSwitchBeneath()
    {
        auto screen = std::make_unique<enter>("Amal");
        screen->resize(1366, 768);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
        QWindow* window = screen->windowHandle();
        QCheckBox* price = screen->priceSwitch();
        QVERIFY(!screen->avecPrix());
        const auto rectIn = [&](const QWidget* w) {
            return QRect(w->mapTo(screen.get(), QPoint(0, 0)), w->size());
        };

        // Shown, the notice takes the click on its button, and only the notice closes.
        Notice::setTimes(60000, 60000);
        QPointer<Notice> notice =
            Notice::show(screen.get(), "Remarque!!", "Il reste que une seul peice ", "oki");
        QTRY_VERIFY(notice->button()->isVisible());
        const QRect button = rectIn(notice->button());
        const QRect over = button.intersected(rectIn(price));
        QVERIFY2(!over.isEmpty(), "the notice's button no longer lies over the switch");
        const QPoint aim = over.center();
        QTest::mouseClick(window, Qt::LeftButton, {}, aim);
        QTRY_VERIFY(!notice);
        QVERIFY(!screen->avecPrix());

        // The pointer resting on the notice keeps it past its time.
        notice = Notice::show(screen.get(), "Remarque!!", "Il reste que une seul peice ", "oki");
        QTRY_VERIFY(notice->button()->isVisible());
        QCursor::setPos(window->mapToGlobal(aim));
        QTest::mouseMove(window, aim);
        auto* timer = notice->findChild<QTimer*>();
        QVERIFY(timer);
        timer->start(1);
        QTRY_VERIFY(timer->interval() > 1 && timer->isActive());
        QVERIFY(!notice->guarding());
        QCOMPARE(testing::shownNotice(screen.get()), "Remarque!!");
        QCursor::setPos(window->mapToGlobal(QPoint(5, screen->height() - 5)));
        QTest::mouseMove(window, QPoint(5, screen->height() - 5));
        delete notice;

        // Gone by itself, just as the seller clicks where its button was: nothing switches.
        Notice::setTimes(1, 60000);
        notice = Notice::show(screen.get(), "Remarque!!", "Il reste que une seul peice ", "oki");
        QTRY_VERIFY(!notice || notice->guarding());
        QVERIFY(testing::shownNotice(screen.get()).isEmpty());
        QTest::mouseClick(window, Qt::LeftButton, {}, aim);
        QVERIFY(!screen->avecPrix());
        QVERIFY(!price->isChecked());
        delete notice;

        // A moment later the switch takes its clicks again.
        Notice::setTimes(1, 1);
        notice = Notice::show(screen.get(), "Remarque!!", "Il reste que une seul peice ", "oki");
        QTRY_VERIFY(!notice);
        QTest::mouseClick(window, Qt::LeftButton, {}, aim);
        QVERIFY(screen->avecPrix());
        Notice::setTimes();
    }
};

QTEST_MAIN(TestCounterView)
#include "tst_view.moc"
