// Every screen fits the screen this run was started with (1366 x 768 or 1280 x 800, window
// frames included, see CMakeLists.txt): the main window never needs more than the screen to
// hold a screen, the home's menu reaches its last item, and the settings page shows its tiles
// whole without scroll bars.

#include "app/myapp.h"
#include "app/screens.h"
#include "platform/processlaunch.h"
#include "recordingpeer.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "shell/sidemenu.h"
#include "testenv.h"
#include "widgets/fonts.h"
#include "widgets/navigator.h"
#include "widgets/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace shop;
using namespace shop::testing;
using namespace Qt::StringLiterals;

class TestFitsScreen : public QObject
{
    Q_OBJECT
    RecordingPeer m_peer;

    static QRect freeArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    static void languages()
    {
        QTest::addColumn<QString>("langage");
        QTest::newRow("French") << QString::fromLatin1(values::francer);
        QTest::newRow("Arabic") << QString::fromLatin1(values::arabe);
    }

    // The program's window, full screen as main() opens it, showing `name`.
    struct Shown {
        QMainWindow window;
        std::unique_ptr<MyApp> root;
        QPointer<QWidget> screen;
    };
    static std::unique_ptr<Shown> show(const QString& name)
    {
        auto shown = std::make_unique<Shown>();
        shown->root = std::make_unique<MyApp>(&shown->window, PreferenceStore::instance());
        registerScreens(shown->root->navigator());
        shown->window.setGeometry(QGuiApplication::primaryScreen()->geometry());
        shown->screen = shown->root->navigator().replace(name);
        shown->window.show();
        if (!QTest::qWaitForWindowExposed(&shown->window))
            qWarning("the window was not shown");
        QTest::qWait(50);
        return shown;
    }

private slots:
    void initTestCase()
    {
        registerFonts();
        usePreferencesInTempDir();
        QVERIFY(m_peer.listen());
        pointServerAt(m_peer.baseUrl());
        PreferenceStore& store = PreferenceStore::instance();
        store.setText(QLatin1String(keys::boutique), u"Amel Phone"_s);
        store.setText(QLatin1String(keys::typedeboutique), u"telphone"_s);
        store.setText(QLatin1String(keys::motdepass), u"yes"_s);
        // The run's screen is the one its CTest entry asked for.
        const QByteArray wanted = qgetenv("SHOP_TEST_SCREEN");
        if (!wanted.isEmpty()) {
            const QSize size = QGuiApplication::primaryScreen()->size();
            QCOMPARE(QString::number(size.width()) + u'x' + QString::number(size.height()),
                     QString::fromLatin1(wanted));
        }
    }

    // The window's least size, frame included, lies within the screen's free area: a window
    // that needs more is made larger than the screen and its bottom is cut.
    void screensNeedNoMoreThanTheScreen_data()
    {
        QTest::addColumn<QString>("langage");
        QTest::addColumn<QString>("name");
        for (const char* name : {"MyHomePage", "enter", "stock", "add", "para", "vente_details",
                                 "state", "cridi", "riparatione", "historique"}) {
            QTest::newRow(qPrintable(u"French "_s + QLatin1String(name)))
                << QString::fromLatin1(values::francer) << QString::fromLatin1(name);
            QTest::newRow(qPrintable(u"Arabic "_s + QLatin1String(name)))
                << QString::fromLatin1(values::arabe) << QString::fromLatin1(name);
        }
    }

    void screensNeedNoMoreThanTheScreen()
    {
        QFETCH(QString, langage);
        QFETCH(QString, name);
        PreferenceStore::instance().setText(QLatin1String(keys::langage), langage);
        auto shown = show(name);
        const QSize least = shown->window.minimumSizeHint();
        const QMargins frame(
            shown->window.geometry().left() - shown->window.frameGeometry().left(),
            shown->window.geometry().top() - shown->window.frameGeometry().top(),
            shown->window.frameGeometry().right() - shown->window.geometry().right(),
            shown->window.frameGeometry().bottom() - shown->window.geometry().bottom());
        const QSize room = freeArea().size().shrunkBy(frame);
        QVERIFY2(least.height() <= room.height() && least.width() <= room.width(),
                 qPrintable(u"%1 needs %2 x %3 of %4 x %5"_s.arg(name)
                                .arg(least.width())
                                .arg(least.height())
                                .arg(room.width())
                                .arg(room.height())));
    }

    // The home's menu scrolls to its last item ("Paramètre"), which then lies whole in view.
    void homeMenuReachesItsLastItem_data() { languages(); }

    void homeMenuReachesItsLastItem()
    {
        QFETCH(QString, langage);
        PreferenceStore::instance().setText(QLatin1String(keys::langage), langage);
        auto shown = show(u"MyHomePage"_s);
        auto* menu = shown->screen->findChild<SideMenu*>();
        QVERIFY(menu);
        QToolButton* last = menu->item(11);
        QVERIFY(last);
        auto* scroll = menu->findChild<QScrollArea*>(u"sideMenuScroll"_s);
        QVERIFY2(scroll, "the menu does not scroll");
        // A person sees that there is more: every item in view, or a scroll bar beside them,
        // inside the window.
        const QRect lastAt(last->mapTo(scroll->viewport(), QPoint()), last->size());
        if (!scroll->viewport()->rect().contains(lastAt)) {
            QScrollBar* bar = scroll->verticalScrollBar();
            QVERIFY2(bar->isVisible(), "the last item is out of view and no scroll bar shows");
            const QRect barAt(bar->mapTo(&shown->window, QPoint()), bar->size());
            QVERIFY2(shown->window.rect().contains(barAt),
                     qPrintable(u"the scroll bar at %1,%2 %3x%4"_s.arg(barAt.x())
                                    .arg(barAt.y())
                                    .arg(barAt.width())
                                    .arg(barAt.height())));
        }
        scroll->ensureWidgetVisible(last, 0, 0);
        QTest::qWait(20);
        const QRect inWindow(last->mapTo(&shown->window, QPoint()), last->size());
        QVERIFY2(shown->window.rect().contains(inWindow),
                 qPrintable(u"last item at %1,%2 %3x%4"_s.arg(inWindow.x())
                                .arg(inWindow.y())
                                .arg(inWindow.width())
                                .arg(inWindow.height())));
        QTest::mouseClick(last, Qt::LeftButton);
        QCOMPARE(menu->selectedIndex(), 11);
    }

    void homeWithTheWebBannerFits_data()
    {
        QTest::addColumn<QString>("langage");
        QTest::addColumn<bool>("night");
        for (const bool night : {false, true}) {
            QTest::newRow(night ? "French, night" : "French, day")
                << QString::fromLatin1(values::francer) << night;
            QTest::newRow(night ? "Arabic, night" : "Arabic, day")
                << QString::fromLatin1(values::arabe) << night;
        }
    }

    // The home with the vendor's web banner shown, the window as large as the screen and no
    // window manager to hold it there: the window needs no more than the screen, the counter
    // beside the menu shows whole without a scroll bar, its web banner lies whole in the
    // window, and the menu shows every item whole without scrolling.
    void homeWithTheWebBannerFits()
    {
        QFETCH(QString, langage);
        QFETCH(bool, night);
        PreferenceStore::instance().setText(QLatin1String(keys::langage), langage);
        // A valid address, as the program is given one (a bare "<" is no URL to it).
        qputenv("SHOP_BANNER_URL", "data:text/html,%3Cp%3Ebanner%3C/p%3E");
        applyTheme(night);
        const auto restore = qScopeGuard([] {
            qunsetenv("SHOP_BANNER_URL");
            applyTheme(false);
        });
        auto shown = show(u"MyHomePage"_s);
        QTest::qWait(200);
        QStringList wrong;
        const QSize least = shown->window.minimumSizeHint();
        const QSize screen = QGuiApplication::primaryScreen()->size();
        if (least.height() > screen.height() || least.width() > screen.width())
            wrong << u"the window needs %1 x %2 of a screen %3 x %4"_s.arg(least.width())
                         .arg(least.height())
                         .arg(screen.width())
                         .arg(screen.height());
        if (shown->window.height() > screen.height())
            wrong << u"the window is %1 high on a screen %2 high"_s.arg(shown->window.height())
                         .arg(screen.height());
        auto* menu = shown->screen->findChild<SideMenu*>();
        QVERIFY(menu);
        QWidget* counter = shown->screen->findChild<QWidget*>(u"enter"_s);
        QVERIFY(counter);
        for (QScrollArea* scroll : counter->findChildren<QScrollArea*>())
            if (scroll->verticalScrollBar()->isVisible())
                wrong << u"the counter beside the menu scrolls up and down (%1 of %2)"_s
                             .arg(scroll->widget()->minimumSizeHint().height())
                             .arg(scroll->viewport()->height());
        if (auto* web = counter->findChild<QWidget*>(u"webBanner"_s)) {
            const QRect at(web->mapTo(&shown->window, QPoint()), web->size());
            if (!shown->window.rect().contains(at) || !QRect(QPoint(), screen).contains(at))
                wrong << u"the web banner at %1,%2 %3x%4"_s.arg(at.x())
                             .arg(at.y())
                             .arg(at.width())
                             .arg(at.height());
        } else {
            wrong << u"no web banner"_s;
        }
        auto* scroll = menu->findChild<QScrollArea*>(u"sideMenuScroll"_s);
        QVERIFY(scroll);
        QToolButton* last = menu->item(11);
        // With the whole screen to itself the menu shows its twelve items at once: no scroll
        // bar beside them, the last one whole on the screen as the window opens.
        if (scroll->verticalScrollBar()->isVisible())
            wrong << u"the menu scrolls (%1 of %2)"_s
                         .arg(scroll->widget()->minimumSizeHint().height())
                         .arg(scroll->viewport()->height());
        const QRect lastAt(last->mapTo(&shown->window, QPoint()), last->size());
        if (!QRect(QPoint(), screen).contains(lastAt) ||
            !scroll->viewport()->rect().contains(
                QRect(last->mapTo(scroll->viewport(), QPoint()), last->size())))
            wrong << u"the last item at %1,%2 %3x%4"_s.arg(lastAt.x())
                         .arg(lastAt.y())
                         .arg(lastAt.width())
                         .arg(lastAt.height());
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }

    // The tile menu fills the window without scroll bars, its eight tiles whole in sight and
    // centred across it.
    void tileMenuFitsAndIsCentred()
    {
        auto shown = show(u"enter2"_s);
        QWidget* page = shown->screen;
        QVERIFY(page);
        QTest::qWait(50);
        auto* scroll = page->findChild<QScrollArea*>();
        QVERIFY(scroll);
        QVERIFY2(!scroll->horizontalScrollBar()->isVisible(), "a sideways scroll bar");
        QVERIFY2(!scroll->verticalScrollBar()->isVisible(), "an up-and-down scroll bar");
        const QRect view(scroll->viewport()->mapTo(&shown->window, QPoint()),
                         scroll->viewport()->size());
        int left = view.right(), right = view.left();
        for (const char* label : {"historique", "Ajouter produit", "La caisse", "Dettes de clients",
                                  "List de clients", "Statistique", "Utilisateur", "Fournisseur"}) {
            auto* tile = page->findChild<QToolButton*>(QLatin1String(label));
            QVERIFY2(tile, label);
            // The tile with its label under it.
            const QWidget* box = tile->parentWidget();
            const QRect at(box->mapTo(&shown->window, QPoint()), box->size());
            QVERIFY2(view.contains(at), label);
            left = std::min(left, at.left());
            right = std::max(right, at.right());
        }
        const int before = left - view.left();
        const int after = view.right() - right;
        QVERIFY2(
            std::abs(before - after) <= 0.05 * view.width(),
            qPrintable(u"%1 px left of the tiles, %2 px right of them"_s.arg(before).arg(after)));
    }

    // The settings page, as the home's menu shows it: every tile whole, no scroll bar.
    void settingsTilesFitWithoutScrollBars_data() { languages(); }

    void settingsTilesFitWithoutScrollBars()
    {
        QFETCH(QString, langage);
        PreferenceStore::instance().setText(QLatin1String(keys::langage), langage);
        auto shown = show(u"MyHomePage"_s);
        auto* menu = shown->screen->findChild<SideMenu*>();
        QVERIFY(menu);
        menu->select(11);
        QWidget* page = nullptr;
        QTRY_VERIFY((page = shown->screen->findChild<QWidget*>(u"para"_s)) && page->isVisible());
        QTest::qWait(50);
        auto* scroll = page->findChild<QScrollArea*>();
        QVERIFY(scroll);
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        QVERIFY(!scroll->verticalScrollBar()->isVisible());
        const QRect view(scroll->viewport()->mapTo(&shown->window, QPoint()),
                         scroll->viewport()->size());
        const QList<QToolButton*> tiles =
            page->findChildren<QToolButton*>(QRegularExpression(u"^tile\\d+$"_s));
        QCOMPARE(tiles.size(), 10);
        for (QToolButton* tile : tiles) {
            const QRect at(tile->mapTo(&shown->window, QPoint()), tile->size());
            QVERIFY2(view.contains(at), qPrintable(tile->text()));
            // Its label whole on it.
            QVERIFY2(tile->fontMetrics().horizontalAdvance(tile->text()) <= tile->width(),
                     qPrintable(tile->text()));
        }
    }

    // The users list and the quick-sale window's login, in the whole window: no more than the
    // screen, and the way out of a quick-sale window on it.
    void usersAndQuickSaleLoginFit_data()
    {
        QTest::addColumn<QString>("langage");
        QTest::addColumn<QString>("name");
        for (const char* name : {"userh", "inscription"}) {
            QTest::newRow(qPrintable(u"French "_s + QLatin1String(name)))
                << QString::fromLatin1(values::francer) << QString::fromLatin1(name);
            QTest::newRow(qPrintable(u"Arabic "_s + QLatin1String(name)))
                << QString::fromLatin1(values::arabe) << QString::fromLatin1(name);
        }
    }

    void usersAndQuickSaleLoginFit()
    {
        QFETCH(QString, langage);
        QFETCH(QString, name);
        PreferenceStore::instance().setText(QLatin1String(keys::langage), langage);
        setQuickSaleWindow(true);
        const auto reset = qScopeGuard([] { setQuickSaleWindow(false); });
        auto shown = show(name);
        QVERIFY(shown->screen);
        const QSize least = shown->window.minimumSizeHint();
        QVERIFY2(
            least.height() <= freeArea().height() && least.width() <= freeArea().width(),
            qPrintable(u"%1 needs %2 x %3"_s.arg(name).arg(least.width()).arg(least.height())));
        if (name == u"inscription") {
            auto* close = shown->screen->findChild<QPushButton*>(u"closeWindow"_s);
            QVERIFY(close && close->isVisible());
            const QRect at(close->mapTo(&shown->window, QPoint()), close->size());
            QVERIFY2(QRect(QPoint(), freeArea().size()).contains(at),
                     qPrintable(u"the way out at %1,%2 %3x%4"_s.arg(at.x())
                                    .arg(at.y())
                                    .arg(at.width())
                                    .arg(at.height())));
        }
    }

    // The suppliers' page and the two alert pages at the screen's size, in both languages.
    void pagesOfTheStockAlertsAndSuppliersFit_data()
    {
        QTest::addColumn<QString>("langage");
        QTest::addColumn<QString>("name");
        for (const char* name : {"fournisseur", "notifc", "notifc1"}) {
            QTest::newRow(qPrintable(u"French "_s + QLatin1String(name)))
                << QString::fromLatin1(values::francer) << QString::fromLatin1(name);
            QTest::newRow(qPrintable(u"Arabic "_s + QLatin1String(name)))
                << QString::fromLatin1(values::arabe) << QString::fromLatin1(name);
        }
    }

    void pagesOfTheStockAlertsAndSuppliersFit() { screensNeedNoMoreThanTheScreen(); }

    // A language chosen while the home shows: the menu and the app bar take it at once, the
    // menu's labels whole beside their icons and the bar within the window.
    void homeFollowsALanguageChange_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("French to Arabic")
            << QString::fromLatin1(values::francer) << QString::fromLatin1(values::arabe);
        QTest::newRow("Arabic to French")
            << QString::fromLatin1(values::arabe) << QString::fromLatin1(values::francer);
    }

    void homeFollowsALanguageChange()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        PreferenceStore& store = PreferenceStore::instance();
        store.setText(QLatin1String(keys::langage), from);
        auto shown = show(u"MyHomePage"_s);
        store.setText(QLatin1String(keys::langage), to);
        QTest::qWait(50);
        const bool arabic = to == QLatin1String(values::arabe);
        QCOMPARE(shown->screen->layoutDirection(), arabic ? Qt::RightToLeft : Qt::LeftToRight);
        auto* menu = shown->screen->findChild<SideMenu*>();
        QVERIFY(menu);
        QStringList wrong;
        for (int i = 0; i < 12; ++i) {
            QToolButton* item = menu->item(i);
            const bool arabicText = item->text().contains(QRegularExpression(u"\\p{Arabic}"_s));
            if (arabicText != arabic)
                wrong << u"item %1 reads \"%2\""_s.arg(i).arg(item->text());
            const int need =
                item->fontMetrics().horizontalAdvance(item->text()) + item->iconSize().width() + 12;
            if (need > item->width())
                wrong << u"item %1 \"%2\" needs %3, has %4"_s.arg(i)
                             .arg(item->text())
                             .arg(need)
                             .arg(item->width());
        }
        for (QToolButton* place : shown->screen->findChildren<QToolButton*>()) {
            if (!place->isVisible() || menu->isAncestorOf(place))
                continue;
            const QRect at(place->mapTo(&shown->window, QPoint()), place->size());
            if (!shown->window.rect().contains(at))
                wrong << u"\"%1\" at %2,%3 outside the window"_s.arg(place->toolTip())
                             .arg(at.x())
                             .arg(at.y());
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }
};

QTEST_MAIN(TestFitsScreen)
#include "tst_fitsscreen.moc"
