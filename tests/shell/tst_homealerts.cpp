/*
 * Tests the home page's alert badges, its app bar's places and banner, and the low-stock and
 * expiry alert pages against a RecordingPeer that serves a fixed catalogue and fixed sale lines.
 * initTestCase starts the peer once and installs those fixtures and the vendor environment. init
 * then gives every test its own preference file, a clock fixed at 5 Nov 2026 10:00, the peer as
 * server, and a fresh stack and Navigator with stub screens. cleanup undoes the clock and
 * Navigator in reverse order. Tests change preferences only through the PreferenceStore singleton
 * before building the widget under test.
 */
#include "records/clock.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "shell/alertpages.h"
#include "shell/homeappbar.h"
#include "shell/myhomepage.h"
#include "widgets/marquee.h"
#include "widgets/navigator.h"

#include "recordingpeer.h"
#include "testenv.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace shop;
using namespace shop::testing;

namespace {

// Builds one catalogue row: codebar doubles as idd, qtac repeats stock, and the name is "Lait "
// plus the code, which is the name the page rows expect (e.g. "Lait A").
QJsonObject product(const QString& codebar, const QString& stock, const QString& exp = {})
{
    return {{"idd", codebar}, {"codebar", codebar}, {"nomproduit", QString("Lait " + codebar)},
            {"stock", stock}, {"exp", exp},         {"prixt", "150"},
            {"qtac", stock},  {"etat", "treu"}};
}

// A sale row for one product, one unit unless qt says otherwise.
QJsonObject saleLine(const QString& codebar, const QString& qt = "1")
{
    return {{"idd", "1"}, {"codebar", codebar}, {"qt", qt}, {"etat", "false"}, {"retour", "0"}};
}

QByteArray json(const QJsonArray& rows)
{
    // Compact encoding keeps the served body a single JSON array line.
    return QJsonDocument(rows).toJson(QJsonDocument::Compact);
}

QStringList codes(const QList<ServerRow>& rows)
{
    // Keeps row order, so comparisons against an expected list also check the order of selection.
    QStringList out;
    for (const ServerRow& row : rows)
        out.append(row.value(u"codebar"));
    return out;
}

QStringList rowTexts(const QListWidget* list)
{
    // Item texts in list order, empty for an empty list.
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

} // namespace

class TestHomeAlerts : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Incremented by init so each test writes p1.json, p2.json and so on, never seeing an earlier
    // test's preferences.
    int m_n = 0;
    // Shared by every test, so a test that changes a fixture must put the original back.
    RecordingPeer m_peer;
    std::unique_ptr<QStackedWidget> m_stack;
    // Built on m_stack; cleanup resets it before the stack so the navigator never outlives its
    // widget.
    std::unique_ptr<Navigator> m_nav;

    PreferenceStore& store() { return PreferenceStore::instance(); }

private slots:
    void initTestCase()
    {
        // The peer must listen before init reads its baseUrl.
        QVERIFY(m_peer.listen());
        // These two values reappear inside the expected banner texts of placesByShopKind.
        qputenv("SHOP_VENDOR_PHONE", "0550 00 11 22");
        qputenv("SHOP_VENDOR_PAGE", "plm.info");
        // Catalogue: A has 3 left, B an unreadable stock, C 2 left and expires on 5 Nov 2026,
        // D 4 left and expires on 5 Jan 2027.
        QJsonArray sales;
        // Seven A lines, the first of 5 units and the rest of 1, then six single-unit D lines; C
        // and B have no sales.
        for (int i = 0; i < 7; ++i)
            sales.append(saleLine("A", i == 0 ? "5" : "1"));
        for (int i = 0; i < 6; ++i)
            sales.append(saleLine("D"));
        // Served for every test except while longNamesStayWhole swaps it and restores it.
        m_peer.serveRead("vessale.php", Fixture{200, json({product("A", "10"), product("B", "x"),
                                                           product("C", "2", "2026-11-05"),
                                                           product("D", "10", "2027-01-05")})});
        m_peer.serveRead("venteh.php", Fixture{200, json(sales)});
    }

    void init()
    {
        PreferenceStore::useFile(m_dir.filePath(QStringLiteral("p%1.json").arg(++m_n)));
        // The fixed day equals C's expiry date, and D expires exactly two months later, which the
        // expiry cases depend on.
        Clock::setFixed(QDateTime(QDate(2026, 11, 5), QTime(10, 0)));
        pointServerAt(m_peer.baseUrl());
        m_stack = std::make_unique<QStackedWidget>();
        m_nav = std::make_unique<Navigator>(m_stack.get());
        m_stack->show();
        // Screens and pages that push through the Navigator singleton reach this test's navigator.
        Navigator::setInstance(m_nav.get());
        // Stub screens are labels whose objectName is the screen name, so a test can tell which
        // one was pushed; name is captured by value for each lambda.
        for (const QString& name : {QString("inscription"), QString("riparatione")}) {
            m_nav->registerScreen(name, [name](const QVariantMap&) {
                auto* w = new QLabel(name);
                w->setObjectName(name);
                return w;
            });
        }
        m_nav->registerScreen("notifc", [](const QVariantMap&) { return new notifc; });
        m_nav->registerScreen("notifc1", [](const QVariantMap&) { return new notifc1; });
        // Later request counts then cover only what this test caused.
        m_peer.clearRequests();
    }

    void cleanup()
    {
        // Without this the fixed time would leak into later tests.
        Clock::reset();
        // Cleared before the navigator is destroyed so the singleton never points at a deleted
        // object.
        Navigator::setInstance(nullptr);
        m_nav.reset();
        m_stack.reset();
    }

    // Each alert page says what it lists, in a title beside its back arrow.
    void alertPagesHaveATitle()
    {
        notifc low;
        notifc1 expiring;
        QStringList titles;
        for (QWidget* page : {static_cast<QWidget*>(&low), static_cast<QWidget*>(&expiring)}) {
            auto* title = page->findChild<QLabel*>(QStringLiteral("title"));
            // The page's objectName in the failure message tells which page lacks a title.
            QVERIFY2(title && !title->text().trimmed().isEmpty(), qPrintable(page->objectName()));
            titles << title->text();
        }
        // The two pages must not share one title.
        QVERIFY(titles.first() != titles.last());
    }

    // However often the sale lines arrive, each badge counts each selected product once.
    void badgesCountEachProductOnce_data()
    {
        // An invalid QVariant means the months key is never written, so the home falls back to its
        // default.
        QTest::addColumn<QVariant>("months"); // invalid: unset
        QTest::addColumn<QStringList>("expiring");
        QTest::newRow("months unset: today") << QVariant() << QStringList{"C"};
        QTest::newRow("two months") << QVariant(2) << QStringList{"D"};
    }
    // Three rounds of refetching sale lines must leave both lists and both counts unchanged,
    // proving the badges do not add a product again each time the sales arrive.
    void badgesCountEachProductOnce()
    {
        QFETCH(QVariant, months);
        QFETCH(QStringList, expiring);
        // With a threshold of 3, A and C are selected for low stock; B's unreadable stock is
        // skipped.
        store().setWhole(keys::stock, 3);
        if (months.isValid())
            store().setWhole(keys::date, months.toInt());
        // The expiry badge is dereferenced below, so the shop kind must be one whose bar has it.
        store().setText(keys::typedeboutique, "Cosmitique");
        MyHomePage home;
        CountBadge* low = home.appBar()->lowStockBadge();
        CountBadge* expiry = home.appBar()->expiryBadge();
        // Busy straight after construction, before any server answer.
        QVERIFY(low->isBusy());
        QTRY_VERIFY(!home.reste().isEmpty());
        QTRY_VERIFY(!low->isBusy() && !expiry->isBusy());
        const QStringList selected{"A", "C"}; // B's bad stock hides nothing after it
        for (int run = 0; run < 3; ++run) {
            QCOMPARE(codes(home.reste()), selected);
            QCOMPARE(codes(home.reste2()), expiring);
            QCOMPARE(low->count(), 2);
            QCOMPARE(expiry->count(), expiring.size());
            QSignalSpy counted(low, &CountBadge::counted);
            // Refetches the sale lines; the spy waits for the badge to finish counting before the
            // next round checks again.
            home.getventee();
            QVERIFY(counted.wait());
        }
    }

    // Counts of one to four digits.
    void badgeDigitsStayInTheCircle_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("7") << 7;
        QTest::newRow("42") << 42;
        QTest::newRow("999") << 999;
        QTest::newRow("5000") << 5000;
    }
    // The count at a size a seller reads (its digits as tall as an 11-pixel text's), whole
    // inside its red badge, which keeps the top-start corner of its button in either
    // direction however many digits it holds.
    void badgeDigitsStayInTheCircle()
    {
        QFETCH(int, count);
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            QWidget host;
            host.setLayoutDirection(direction);
            // A black 60x60 host: the badge's red and the background both fail the white test
            // below, so only digit pixels are measured.
            host.setFixedSize(60, 60);
            host.setStyleSheet("background: black;");
            auto* badge = new CountBadge(&host);
            host.show();
            QVERIFY(QTest::qWaitForWindowExposed(&host));
            badge->showCountSoon(count);
            QTRY_VERIFY(!badge->isBusy());
            const QRect at = badge->geometry();
            QCOMPARE(at.top(), 0);
            // The badge keeps the top-start corner: left edge at 0 left to right, right edge at 59
            // (the last column of 60) right to left.
            QCOMPARE(direction == Qt::LeftToRight ? at.left() : at.right(),
                     direction == Qt::LeftToRight ? 0 : 59);
            // Converting to RGB32 gives every grab the same pixel format for pixelColor.
            const QImage image = host.grab().toImage().convertToFormat(QImage::Format_RGB32);
            // Starting top at the height and bottom at -1 means no white pixel gives a height of
            // -60, which fails the check at the end.
            int top = image.height(), bottom = -1;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    // The white of the digits (not the red of the badge, not the black around).
                    if (pixel.green() < 140 || pixel.blue() < 140)
                        continue;
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    // The one-pixel inset demands a margin between every digit pixel and the
                    // badge's edge.
                    QVERIFY2(
                        at.adjusted(1, 1, -1, -1).contains(x, y),
                        qPrintable(QString("a digit's pixel at %1,%2 outside the badge at %3..%4")
                                       .arg(x)
                                       .arg(y)
                                       .arg(at.left())
                                       .arg(at.right())));
                }
            }
            // At least 7 pixels from the highest to the lowest white row, whatever the digit
            // count.
            QVERIFY2(bottom - top + 1 >= 7,
                     qPrintable(QString("digits %1 px high").arg(bottom - top + 1)));
        }
    }

    void badgesShowZeroWithoutServer()
    {
        // Nothing answers on port 1 of the loopback, so every read fails and the badge must settle
        // on zero.
        pointServerAt(QUrl("http://127.0.0.1:1"));
        store().setWhole(keys::stock, 3);
        MyHomePage home;
        QTRY_VERIFY(!home.appBar()->lowStockBadge()->isBusy());
        QCOMPARE(home.appBar()->lowStockBadge()->count(), 0);
        // A failed read leaves the home's list empty rather than holding stale rows.
        QVERIFY(home.test().isEmpty());
    }

    void placesByShopKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("langage");
        QTest::addColumn<QList<int>>("shown");
        QTest::addColumn<QString>("recallTip");
        QTest::addColumn<QString>("banner");
        const QString french = "||TELEPHONE : 0550 00 11 22  FACEBOOK : plm.info || BIENVENUE "
                               "CHEZ NOUS PLM_INFO";
        const QString arabic =
            " الهاتف: 0550 00 11 22   plm.info :الفيسبوك || PLM_INFO :مرحبا بكم في  ";
        QTest::newRow("telphone") << "telphone"
                                  << "Francer" << QList<int>{1, 2, 3, 4, 5, 7}
                                  << "Recupiration des bons" << french;
        QTest::newRow("Cosmitique")
            << "Cosmitique"
            << "arabe" << QList<int>{1, 2, 3, 4, 6, 7} << "تحصيل القسائم الشراء" << arabic;
        QTest::newRow("vetement") << "vetement"
                                  << "Francer" << QList<int>{1, 2, 3, 4, 7}
                                  << "Recupiration des bons" << french;
        // Neither key is written: the defaults give the Arabic tip and banner and a bar with
        // neither place 5 nor place 6.
        QTest::newRow("unset") << QString() << QString() << QList<int>{1, 2, 3, 4, 7}
                               << "تحصيل القسائم الشراء" << arabic;
    }
    void placesByShopKind()
    {
        QFETCH(QString, kind);
        QFETCH(QString, langage);
        QFETCH(QList<int>, shown);
        QFETCH(QString, recallTip);
        QFETCH(QString, banner);
        // isNull, not isEmpty, tells the unset row apart from rows that set a value.
        if (!kind.isNull())
            store().setText(keys::typedeboutique, kind);
        if (!langage.isNull())
            store().setText(keys::langage, langage);
        MyHomePage home;
        HomeAppBar* bar = home.appBar();
        // Walks every Place from Logout to TodaySales by integer value; each must exist exactly
        // when its number is listed in shown.
        for (int p = HomeAppBar::Logout; p <= HomeAppBar::TodaySales; ++p)
            QCOMPARE(bar->place(HomeAppBar::Place(p)) != nullptr, shown.contains(p));
        QCOMPARE(bar->place(HomeAppBar::Recall)->toolTip(), recallTip);
        QCOMPARE(bar->place(HomeAppBar::Logout)->toolTip(), QString());
        QCOMPARE(bar->expiryBadge() != nullptr, shown.contains(HomeAppBar::Expiry));
        // The French and Arabic banners embed the phone and page set in the environment by
        // initTestCase.
        QCOMPARE(bar->banner()->text(), banner);
    }

    // The bar is 40 high and its banner 27 % of its width, in both languages and whatever
    // the window's width.
    void barMeasures_data()
    {
        QTest::addColumn<QString>("langage");
        QTest::addColumn<int>("width");
        QTest::newRow("French 1366") << "Francer" << 1366;
        QTest::newRow("Arabic 1280") << "arabe" << 1280;
    }
    void barMeasures()
    {
        QFETCH(QString, langage);
        QFETCH(int, width);
        store().setText(keys::langage, langage);
        MyHomePage home;
        home.resize(width, 700);
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        HomeAppBar* bar = home.appBar();
        // The bar only gets its width once the shown window has been laid out.
        QTRY_COMPARE(bar->width() > 0, true);
        QCOMPARE(bar->height(), 40);
        // The banner is rounded from the bar's width: 1366 gives 368.82, so 369, and 1280 gives
        // 345.6, so 346.
        QTRY_COMPARE(bar->banner()->width(), qRound(bar->width() * 0.27));
        // The banner lies on the bar, in its leading half, clear of the shop's name.
        const QRect banner(bar->banner()->mapTo(bar, QPoint()), bar->banner()->size());
        auto* title = bar->findChild<QLabel*>(QStringLiteral("title"));
        const QRect name(title->mapTo(bar, QPoint()), title->size());
        QVERIFY2(bar->rect().contains(banner), qPrintable(QDebug::toString(banner)));
        const bool rightToLeft = langage == u"arabe";
        // Leading half: in Arabic the banner starts at or past the middle (640 of 1280); in French
        // it ends before it (683 of 1366).
        QVERIFY(rightToLeft ? banner.left() >= width / 2 : banner.right() < width / 2);
        QVERIFY2(!banner.intersects(name),
                 qPrintable(QDebug::toString(banner) + QDebug::toString(name)));
    }

    void placesPushTheirScreens()
    {
        store().setText(keys::typedeboutique, "telphone");
        // A QPointer so the test can see the home being deleted once the session ends.
        QPointer<MyHomePage> home = new MyHomePage;
        m_nav->push(home);
        const QList<std::pair<HomeAppBar::Place, QString>> pushes = {
            {HomeAppBar::LowStock, "notifc"}, {HomeAppBar::Repairs, "riparatione"}};
        for (const auto& [place, screen] : pushes) {
            home->appBar()->place(place)->click();
            QCOMPARE(m_nav->current()->objectName(), screen);
            // Popping each pushed screen must bring the home back on top before the next place is
            // clicked.
            m_nav->pop();
            QCOMPARE(m_nav->current(), home.data());
        }
        // The logout leaves the login alone, the home gone with the rest of the session.
        home->appBar()->place(HomeAppBar::Logout)->click();
        QCOMPARE(m_nav->current()->objectName(), "inscription");
        QCOMPARE(m_nav->depth(), 1);
        // QTRY because the home may be deleted only after the click returns.
        QTRY_VERIFY(!home);
    }

    // The banner speeds up over 3 s, runs at 50 px/s, slows down over half a second, then
    // pauses 5 s before the next round.
    void bannerTiming_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<double>("offset");
        // A round of 500 px: 75 px speeding up, 412.5 steady (8.25 s), 12.5 slowing down.
        QTest::newRow("start") << qint64(0) << 0.0;
        // At 1.5 s the distance grows with the square of time, so a quarter of 75, 18.75.
        QTest::newRow("half way up") << qint64(1500) << 18.75;
        QTest::newRow("full speed") << qint64(3000) << 75.0;
        // 75 px after the rise plus 2 s at 50 px/s gives 175.
        QTest::newRow("steady") << qint64(5000) << 175.0;
        // The steady run ends at 3 + 8.25 = 11.25 s, where 75 + 412.5 = 487.5 px.
        QTest::newRow("slowing") << qint64(11250) << 487.5;
        QTest::newRow("pause") << qint64(13000) << 0.0;
        // The round ends at 11.75 s, the pause runs to 16.75 s, and 3 s into the next rise the
        // offset is 75 again.
        QTest::newRow("next round") << qint64(16750 + 3000) << 75.0;
    }
    void bannerTiming()
    {
        QFETCH(qint64, ms);
        QFETCH(double, offset);
        QCOMPARE(Marquee::offsetAt(Marquee::Timing{}, 500, ms), offset);
    }

    // Pages: the rows of the rule once loaded, an empty list when the setting is unset, only
    // the server message when the server is stopped.
    void pages_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<bool>("serverUp");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("low stock")
            << "notifc" << QVariant(3) << true
            << QStringList{" Il ne reste que 3 Lait A ou MAX", " Il ne reste que 3 Lait C ou MAX"};
        QTest::newRow("low stock, threshold unset")
            << "notifc" << QVariant() << true << QStringList{};
        QTest::newRow("expiry") << "notifc1" << QVariant(2) << true
                                << QStringList{" vérifié la date de vous produit  Lait D"};
        QTest::newRow("expiry, months unset") << "notifc1" << QVariant() << true << QStringList{};
        QTest::newRow("low stock, server stopped")
            << "notifc" << QVariant(3) << false << QStringList{};
        QTest::newRow("expiry, server stopped")
            << "notifc1" << QVariant(0) << false << QStringList{};
    }
    void pages()
    {
        QFETCH(QString, page);
        QFETCH(QVariant, setting);
        QFETCH(bool, serverUp);
        QFETCH(QStringList, rows);
        // The same setting goes to the stock threshold for the low-stock page and to the months
        // key for the expiry page.
        if (setting.isValid())
            store().setWhole(QLatin1String(page == "notifc" ? keys::stock : keys::date),
                             setting.toInt());
        if (!serverUp)
            pointServerAt(QUrl("http://127.0.0.1:1"));
        auto* screen = qobject_cast<AlertPage*>(m_nav->push(page));
        QVERIFY(screen);
        // The message shows while the first load is still running.
        QVERIFY(screen->message()->isVisible());
        QTRY_VERIFY(!screen->isLoading());
        if (!serverUp) {
            // Waiting a little makes sure the message stays after the failure instead of giving
            // way to the list.
            QTest::qWait(50);
            QVERIFY(screen->message()->isVisible());
            QCOMPARE(screen->message()->text(), "activez votre exmp ou wapserveur");
            QVERIFY(!screen->list()->isVisible());
            return;
        }
        QTRY_COMPARE(rowTexts(screen->list()), rows);
        QVERIFY(screen->list()->isVisible());
        QVERIFY(!screen->message()->isVisible());
        // A resize loads the catalogue again: the message until it answers, then the same rows.
        const qsizetype catalogueReads = m_peer.requestsTo("/torvane/vessale.php").size();
        // Any change of size starts a fresh catalogue load, so the message must come back first.
        screen->resize(screen->width() + 40, screen->height());
        QVERIFY(screen->message()->isVisible());
        QTRY_VERIFY(screen->list()->isVisible());
        QVERIFY(m_peer.requestsTo("/torvane/vessale.php").size() > catalogueReads);
        QCOMPARE(rowTexts(screen->list()), rows);
    }

    // The low-stock page at the shop's screen widths with names of 45 to 75 letters: no
    // sideways scroll, and every row whole, "ou MAX" included, within the list's width.
    void longNamesStayWhole_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1366 x 768") << QSize(1366, 768);
        QTest::newRow("1280 x 800") << QSize(1280, 800);
    }

    void longNamesStayWhole()
    {
        QFETCH(QSize, size);
        const QString names[] = {
            "Chargeur rapide USB-C 65 W double port avec câble tressé 2 m",
            "Samsung Galaxy A54 5G 256 Go noir + coque silicone + verre 9H + écouteurs Bluetooth",
            "Coque iPhone 13 transparente renforcée antichoc"};
        QJsonArray catalogue;
        for (int i = 0; i < 3; ++i) {
            QJsonObject row = product(QString::number(100 + i), "2");
            row["nomproduit"] = names[i];
            catalogue.append(row);
        }
        // Three products with long names, each with 2 in stock, all below the threshold of 5 set
        // below.
        m_peer.serveRead("vessale.php", Fixture{200, json(catalogue)});
        // Restores the shared catalogue even if a check returns early, so later tests still see A
        // to D.
        const auto restore = qScopeGuard([this] {
            m_peer.serveRead("vessale.php",
                             Fixture{200, json({product("A", "10"), product("B", "x"),
                                                product("C", "2", "2026-11-05"),
                                                product("D", "10", "2027-01-05")})});
        });
        store().setWhole(QLatin1String(keys::stock), 5);
        // The page takes the stack's size, set to one of the shop's screens.
        m_stack->resize(size);
        auto* screen = qobject_cast<AlertPage*>(m_nav->push("notifc"));
        QVERIFY(screen);
        QListWidget* list = screen->list();
        QTRY_VERIFY(list->isVisible() && list->count() == 3);
        // Lets pending layout run so the scrollbar's visibility is settled before it is checked.
        QCoreApplication::processEvents();
        QVERIFY2(!list->horizontalScrollBar()->isVisible(), "the page scrolls sideways");
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            QVERIFY(item->text().endsWith("ou MAX"));
            const QRect shown = list->visualItemRect(item);
            // A row that reaches past the viewport's width would be cut off.
            QVERIFY2(shown.right() <= list->viewport()->width(), qPrintable(item->text()));
            // As the row is painted: the text laid out in its width takes the row's height.
            QFont font = list->font();
            const QFontMetrics metrics(font);
            const QRect needed = metrics.boundingRect(
                shown.adjusted(8, 0, -8, 0), Qt::TextWordWrap | Qt::AlignCenter, item->text());
            QVERIFY2(needed.width() <= shown.width() && needed.height() <= shown.height(),
                     qPrintable(QStringLiteral("\"%1\" needs %2 x %3, has %4 x %5")
                                    .arg(item->text())
                                    .arg(needed.width())
                                    .arg(needed.height())
                                    .arg(shown.width())
                                    .arg(shown.height())));
        }
    }
};

QTEST_MAIN(TestHomeAlerts)
#include "tst_homealerts.moc"
