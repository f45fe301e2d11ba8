/*
 * Tests the home screen: its side menu, app bar, header clock and date, the denied "stop" page,
 * and the rd language dialog. init gives each test a fresh preference file and a Navigator with
 * three screens: "stop" builds the real denied page, "enter" records its arguments in
 * m_counterArgs and returns a label named "enter", and "pro" returns a label named "pro", so pages
 * are identified by objectName. cleanup unpins the Clock and clears the navigator instance before
 * destroying it. The tests drive preferences (langage, motdepass, theme colour, user, logo) and
 * check labels, inks, painted images and geometry.
 */
#include "records/clock.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "shell/homeappbar.h"
#include "shell/homepages.h"
#include "shell/myhomepage.h"
#include "shell/rd.h"
#include "shell/sidemenu.h"
#include "shell/stop.h"
#include "widgets/elidedlabel.h"
#include "widgets/icons.h"
#include "widgets/logobutton.h"
#include "widgets/navigator.h"
#include "widgets/theme.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace shop;
using namespace Qt::StringLiterals;

class TestHome : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Numbers the per-test preference files so no setting leaks from one test to the next.
    int m_n = 0;
    std::unique_ptr<QStackedWidget> m_stack;
    std::unique_ptr<Navigator> m_nav;
    // Holds the arguments of the last "enter" screen built, read by the shop-name check.
    QVariantMap m_counterArgs;

    PreferenceStore& store() { return PreferenceStore::instance(); }

    // How the menu's style sheet writes a colour.
    static QString colourText(const QColor& c)
    {
        // No spaces, and alpha as an integer from 0 to 255, so opaque white reads
        // "rgba(255,255,255,255)".
        return QStringLiteral("rgba(%1,%2,%3,%4)")
            .arg(c.red())
            .arg(c.green())
            .arg(c.blue())
            .arg(c.alpha());
    }

private slots:
    void init()
    {
        PreferenceStore::useFile(m_dir.filePath(QStringLiteral("p%1.json").arg(++m_n)));
        m_stack = std::make_unique<QStackedWidget>();
        m_nav = std::make_unique<Navigator>(m_stack.get());
        Navigator::setInstance(m_nav.get());
        m_nav->registerScreen(QStringLiteral("stop"), [](const QVariantMap&) { return new stop; });
        m_nav->registerScreen(QStringLiteral("enter"), [this](const QVariantMap& args) {
            m_counterArgs = args;
            auto* w = new QLabel;
            w->setObjectName(QStringLiteral("enter"));
            return w;
        });
        m_nav->registerScreen(QStringLiteral("pro"), [](const QVariantMap&) {
            auto* w = new QLabel;
            w->setObjectName(QStringLiteral("pro"));
            return w;
        });
    }

    void cleanup()
    {
        Clock::reset();
        Navigator::setInstance(nullptr);
        m_nav.reset();
        m_stack.reset();
    }

    void gate_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::newRow("yes") << "yes";
        QTest::newRow("no") << "no";
        QTest::newRow("capital Y") << "Yes";
        QTest::newRow("unset") << QString();
    }

    void gate()
    {
        QFETCH(QString, flag);
        if (!flag.isNull())
            store().setText(QLatin1String(keys::motdepass), flag);
        MyHomePage home;
        // The expected objectName of each side-menu page, by index.
        const QStringList screens{"enter",  "stock", "vente_details", "add",
                                  "cridi",  "state", "ckientachat",   "paramaitre",
                                  "sortie", "userh", "fournisseur",   "para"};
        // Items 0, 3 and 4 show their own page whatever the flag; the others show "stop" unless
        // the flag is exactly "yes".
        const QList<int> open{0, 3, 4};
        for (int i = 0; i < kHomePageCount; ++i) {
            home.sideMenu()->select(i);
            const bool shown = flag == QLatin1String("yes") || open.contains(i);
            QCOMPARE(home.currentPage()->objectName(), shown ? screens[i] : QStringLiteral("stop"));
            // The chosen item is checked even when its page is denied.
            QCOMPARE(home.sideMenu()->item(i)->isChecked(), true);
        }
    }

    void menuIcons_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("icon");
        QTest::newRow("point of sale") << 0 << "point_of_sale";
        QTest::newRow("inventory") << 1 << "inventory";
        QTest::newRow("credit card") << 2 << "credit_card";
        QTest::newRow("add to cart") << 3 << "add_shopping_cart";
        QTest::newRow("person add") << 9 << "person_add";
        QTest::newRow("add business") << 10 << "add_business";
        QTest::newRow("settings") << 11 << "settings";
    }

    // Each item shows its Material icon in the colour of its label, which changes as the item
    // is selected.
    void menuIcons()
    {
        QFETCH(int, index);
        QFETCH(QString, icon);
        MyHomePage home;
        const auto drawn = [&] {
            return home.sideMenu()->item(index)->icon().pixmap(QSize(24, 24)).toImage();
        };
        const auto expected = [&](const QColor& ink) {
            return icons::icon(icon, ink).pixmap(QSize(24, 24)).toImage();
        };
        SideMenu* menu = home.sideMenu();
        // Selects a different item first (item 1 when testing item 0), so the tested item's
        // unselected ink is what gets read.
        menu->select(index == 0 ? 1 : 0);
        const QColor other = menu->ink(index);
        QCOMPARE(drawn(), expected(other));
        menu->select(index);
        QCOMPARE(drawn(), expected(menu->ink(index)));
        // The selected and unselected inks must differ, so selecting an item redraws its icon.
        QVERIFY(drawn() != expected(other));
        // The style sheet must carry the selected ink in the form colourText writes.
        QVERIFY(menu->styleSheet().contains(colourText(menu->ink(index))));
    }

    // The selected item is written white where white reads on the theme colour, black where it
    // does not (the light default orange); the others black at 54 % where that reads, deeper
    // where not. A menu built in one theme and switched to the other takes the inks of a menu
    // built in that theme.
    void menuInks_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("purple");
        QTest::addColumn<QColor>("selected");
        QTest::newRow("light, default orange") << false << false << QColor(Qt::black);
        QTest::newRow("light, deep purple") << false << true << QColor(Qt::white);
        QTest::newRow("dark, default orange") << true << false << QColor(Qt::black);
        QTest::newRow("dark, deep purple") << true << true << QColor(Qt::white);
    }

    void menuInks()
    {
        QFETCH(bool, dark);
        QFETCH(bool, purple);
        QFETCH(QColor, selected);
        if (purple) {
            // The purple rows store the theme colour as red, green, blue and alpha preferences
            // before any menu is built.
            store().setWhole(QLatin1String(keys::red), 0x67);
            store().setWhole(QLatin1String(keys::green), 0x3a);
            store().setWhole(QLatin1String(keys::blue), 0xb7);
            store().setReal(QLatin1String(keys::alpha), 1.0);
        }
        // One home is built under the opposite theme and another under the tested one; both must
        // then show the same inks and style sheet.
        applyTheme(!dark);
        MyHomePage switched;
        applyTheme(dark);
        MyHomePage built;
        for (SideMenu* menu : {switched.sideMenu(), built.sideMenu()}) {
            QCOMPARE(menu->ink(0), selected);
            const QColor other = menu->ink(1);
            // The unselected ink is light, above 128, exactly when the theme is dark.
            QCOMPARE(other.lightness() > 128, dark);
            QVERIFY(menu->styleSheet().contains(colourText(selected)));
        }
        QCOMPARE(switched.sideMenu()->ink(1), built.sideMenu()->ink(1));
        QCOMPARE(switched.sideMenu()->styleSheet(), built.sideMenu()->styleSheet());
        // Returns to the light theme so later tests start from it.
        applyTheme(false);
    }

    void everyMenuIconIsAGlyphOfTheFont()
    {
        // Each menu icon name must be one icons::usedNames lists; the failure message names the
        // icon.
        for (int i = 0; i < kHomePageCount; ++i)
            QVERIFY2(icons::usedNames().contains(QString::fromLatin1(homePage(i).icon)),
                     homePage(i).icon);
    }

    void deniedPageShowsTheDangerousSign()
    {
        stop denied;
        // Sized so the 300-pixel glyph fits inside the page.
        denied.resize(800, 700);
        auto* sign = denied.findChild<QLabel*>(QStringLiteral("sign"));
        QVERIFY(sign);
        QCOMPARE(sign->text(), icons::glyph(QStringLiteral("dangerous")));
        QCOMPARE(sign->font().family(), QString::fromLatin1(icons::kFamily));
        QCOMPARE(sign->font().pixelSize(), 300);
        // The glyph is drawn white on the red page, about as tall as its size.
        const QImage image = denied.grab().toImage();
        // top starts past the last row and bottom at -1, so an image without a white pixel gives a
        // negative span and fails the check.
        int top = image.height(), bottom = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (sign->geometry().contains(x, y) && image.pixelColor(x, y) == Qt::white) {
                    top = qMin(top, y);
                    bottom = qMax(bottom, y);
                }
        QVERIFY2(bottom - top > 200, qPrintable(QStringLiteral("%1..%2").arg(top).arg(bottom)));
    }

    // The counter is kept, with what its carts hold, while other pages come and go; a change
    // of language builds it afresh when it holds nothing.
    void counterGetsShopNameAndIsKept()
    {
        store().setText(QLatin1String(keys::boutique), QStringLiteral("Amal"));
        store().setText(QLatin1String(keys::langage), QStringLiteral("Francer"));
        MyHomePage home;
        // The home opens on the counter, built with the boutique preference passed as nomboutique.
        QCOMPARE(home.currentPage()->objectName(), QStringLiteral("enter"));
        QCOMPARE(m_counterArgs.value(QStringLiteral("nomboutique")).toString(),
                 QStringLiteral("Amal"));
        QPointer<QWidget> first = home.currentPage();
        home.sideMenu()->select(3);
        QVERIFY(home.currentPage() != first.data());
        // The counter stays alive while another page shows, only hidden.
        QVERIFY(first && !first->isVisible());
        home.sideMenu()->select(0);
        QCOMPARE(home.currentPage(), first.data());

        home.sideMenu()->select(3);
        // The language changes while page 3 shows; coming back to item 0 must build a new counter,
        // and the old one is deleted later, which QTRY waits for.
        store().setText(QLatin1String(keys::langage), QStringLiteral("arabe"));
        home.sideMenu()->select(0);
        QVERIFY(home.currentPage() != first.data());
        QCOMPARE(home.currentPage()->objectName(), QStringLiteral("enter"));
        QTRY_VERIFY(first.isNull());
    }

    // A language chosen in the settings reaches the home at once: the menu's labels, the app
    // bar and the direction, without a restart. Right to left, each label stands beside its
    // icon, not at the far end of the item.
    void aLanguageChangeReachesTheMenuAndTheBar()
    {
        store().setText(QLatin1String(keys::langage), QStringLiteral("Francer"));
        // Stores French again on any way out of the test, a failed check included.
        const auto restore = qScopeGuard(
            [this] { store().setText(QLatin1String(keys::langage), QStringLiteral("Francer")); });
        MyHomePage home;
        home.resize(1366, 768);
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        QCOMPARE(home.sideMenu()->item(3)->text(), QString::fromUtf8(homePage(3).french));
        const QString frenchTip = home.appBar()->place(HomeAppBar::AddClient)->toolTip();

        store().setText(QLatin1String(keys::langage), QStringLiteral("arabe"));
        QCOMPARE(home.layoutDirection(), Qt::RightToLeft);
        QCOMPARE(home.sideMenu()->item(3)->text(), QString::fromUtf8(homePage(3).arabic));
        QToolButton* addClient = home.appBar()->place(HomeAppBar::AddClient);
        QVERIFY(addClient);
        QVERIFY2(addClient->toolTip() != frenchTip, qPrintable(addClient->toolTip()));
        // Waits until the app bar shows before the side-menu item is grabbed.
        QVERIFY(QTest::qWaitFor([&] { return home.appBar()->isVisible(); }));

        // The widest run of empty columns between the item's first and last ink.
        QToolButton* item = home.sideMenu()->item(3);
        const QImage painted = item->grab().toImage();
        // The pixel at (2,2) is taken as the item's background.
        const QColor ground = painted.pixelColor(2, 2);
        QList<int> inked;
        // Each column goes into inked at most once: the break leaves it at the first pixel whose
        // lightness differs from the background by more than 60.
        for (int x = 0; x < painted.width(); ++x)
            for (int y = 0; y < painted.height(); ++y)
                if (std::abs(painted.pixelColor(x, y).lightness() - ground.lightness()) > 60) {
                    inked << x;
                    break;
                }
        QVERIFY(inked.size() > 10);
        int gap = 0;
        // The largest jump between neighbouring inked columns; under 40 means the label sits
        // beside its icon with no wide empty run.
        for (qsizetype i = 1; i < inked.size(); ++i)
            gap = std::max(gap, int(inked[i] - inked[i - 1]));
        QVERIFY2(gap < 40,
                 qPrintable(QStringLiteral("the label stands %1 px from its icon").arg(gap)));
        // In right to left, the last ink lies within 60 pixels of the right edge, where the icon
        // stands.
        QVERIFY2(inked.last() > item->width() - 60, "the icon is not at the item's right");
    }

    // A click on the item already selected keeps its page (a counter keeps its cart) and
    // leaves the item selected.
    void clickOnTheSelectedItemKeepsThePage()
    {
        MyHomePage home;
        home.resize(1366, 768);
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        QPointer<QWidget> counter = home.currentPage();
        QTest::mouseClick(home.sideMenu()->item(0), Qt::LeftButton);
        // Runs pending deferred deletions, so a page scheduled with deleteLater would already be
        // gone and the QPointer check can catch it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!counter.isNull());
        QCOMPARE(home.currentPage(), counter.data());
        QVERIFY(home.sideMenu()->item(0)->isChecked());
        QCOMPARE(home.sideMenu()->selectedIndex(), 0);
        // Another item still changes the page.
        QTest::mouseClick(home.sideMenu()->item(3), Qt::LeftButton);
        QVERIFY(home.currentPage() != counter.data());
        QVERIFY(!home.sideMenu()->item(0)->isChecked());
    }

    void clock_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("shown");
        // The hour has no leading zero and the minutes always two digits, so 9:05 and 0:00.
        QTest::newRow("morning") << QTime(9, 5) << "9:05";
        QTest::newRow("noon, a minute read as forty") << QTime(12, 4) << "12:04";
        QTest::newRow("afternoon") << QTime(14, 30) << "14:30";
        QTest::newRow("midnight") << QTime(0, 0) << "0:00";
    }

    void clock()
    {
        QFETCH(QTime, time);
        QFETCH(QString, shown);
        // Clock::setFixed pins the time the home reads when built; tick makes it read the new
        // pinned time.
        Clock::setFixed(QDateTime(QDate(2026, 3, 3), QTime(8, 0)));
        MyHomePage home;
        QCOMPARE(home.clockLabel()->text(), QStringLiteral("8:00"));
        Clock::setFixed(QDateTime(QDate(2026, 3, 3), time));
        home.tick();
        QCOMPARE(home.clockLabel()->text(), shown);
    }

    // The date under the clock names the day and month in the menu's words, never English ones,
    // and follows a change of language at once.
    void dateInTheMenusLanguage()
    {
        Clock::setFixed(QDateTime(QDate(2026, 3, 3), QTime(8, 0)));
        PreferenceStore::instance().setText("langage", "Francer");
        MyHomePage home;
        const auto date = [&home] {
            return home.findChild<QLabel*>(QStringLiteral("date"))->text();
        };
        QCOMPARE(date(), QStringLiteral("mar. 3 mars 2026"));
        PreferenceStore::instance().setText("langage", "arabe");
        // The date may follow the language change only after events run, hence QTRY.
        QTRY_COMPARE(date(), QStringLiteral("الثلاثاء 3 مارس 2026"));
    }

    void menuFollowsWindowWidth()
    {
        MyHomePage home;
        // At 600 wide the menu is compact and 50 wide, at 601 it is full and 300 wide, so the
        // switch lies between the two.
        home.resize(600, 500);
        home.show();
        QTRY_VERIFY(home.sideMenu()->isCompact());
        QCOMPARE(home.sideMenu()->width(), 50);
        // Each icon is explained by its own label, the first one too.
        for (int i = 0; i < 12; ++i) {
            QToolButton* item = home.sideMenu()->item(i);
            QVERIFY2(!item->text().isEmpty(), qPrintable(QString::number(i)));
            // Compact, each item's tooltip repeats its label; full width clears the tooltips, as
            // item 0 shows after the resize.
            QCOMPARE(item->toolTip(), item->text());
        }
        home.resize(601, 500);
        QTRY_VERIFY(!home.sideMenu()->isCompact());
        QCOMPARE(home.sideMenu()->width(), 300);
        QCOMPARE(home.sideMenu()->item(0)->toolTip(), QString());
    }

    // The compact menu keeps a logo, the only way to the profile editor.
    void compactMenuKeepsTheLogo()
    {
        // Pushed on the navigator so that a logo click can push "pro" above it; the stack's size
        // sets the home's width.
        auto* home = new MyHomePage;
        m_nav->push(home);
        m_stack->resize(600, 500);
        m_stack->show();
        QTRY_VERIFY(home->sideMenu()->isCompact());
        QVERIFY(!home->logoButton()->isVisible());
        LogoButton* logo = nullptr;
        // Takes the last visible LogoButton inside the side menu; the header's own logo is hidden
        // while compact.
        for (LogoButton* each : home->sideMenu()->findChildren<LogoButton*>())
            if (each->isVisible())
                logo = each;
        QVERIFY(logo);
        QVERIFY(home->sideMenu()->rect().contains(logo->geometry()));
        QTest::mouseClick(logo, Qt::LeftButton);
        QCOMPARE(m_nav->current()->objectName(), QStringLiteral("pro"));
        QCOMPARE(m_nav->depth(), 2);
        m_nav->pop();
        m_stack->resize(1000, 500);
        QTRY_VERIFY(!home->sideMenu()->isCompact());
        // Once wide again, the menu's logo hides and the header logo shows.
        QVERIFY(!logo->isVisible());
        QVERIFY(home->logoButton()->isVisible());
    }

    void labelsFollowLanguage_data()
    {
        QTest::addColumn<QString>("langage");
        QTest::addColumn<QString>("label");
        // With no language stored, the label is the same as for "arabe".
        QTest::newRow("unset") << QString() << "المخزون";
        QTest::newRow("arabe") << "arabe"
                               << "المخزون";
        QTest::newRow("Francer") << "Francer"
                                 << "Stock";
    }

    void labelsFollowLanguage()
    {
        QFETCH(QString, langage);
        QFETCH(QString, label);
        if (!langage.isNull())
            store().setText(QLatin1String(keys::langage), langage);
        MyHomePage home;
        QCOMPARE(home.sideMenu()->item(1)->text(), label);
        stop denied;
        // The denied message is French only for "Francer"; unset and "arabe" give the Arabic text.
        QCOMPARE(denied.message(), langage == QLatin1String("Francer")
                                       ? QStringLiteral("Vous n'êtes pas autorisé à entrer")
                                       : QStringLiteral("غير مسموح لك بالدخول"));
    }

    void headerShowsUserAndLogoOpensProfile()
    {
        store().setText(QLatin1String(keys::user), QStringLiteral("Karim"));
        // A logo path with no file behind it, so the button shows no picture.
        store().setText(QLatin1String(keys::logo), QStringLiteral("/no/such/logo.png"));
        auto* home = new MyHomePage;
        m_nav->push(home);
        QCOMPARE(home->userLabel()->text(), QStringLiteral("Karim"));
        QVERIFY(!home->logoButton()->hasPicture());
        home->logoButton()->click();
        QCOMPARE(m_nav->current()->objectName(), QStringLiteral("pro"));
        QCOMPARE(m_nav->depth(), 2); // the home screen stays beneath
    }

    void headerReadsWhole_data()
    {
        QTest::addColumn<QString>("langage");
        QTest::newRow("French") << QStringLiteral("Francer");
        QTest::newRow("Arabic") << QStringLiteral("arabe");
    }

    // At the shop's screen size the header shows a long user name, the clock and the date, each
    // inside the menu, from its first letter.
    void headerReadsWhole()
    {
        QFETCH(QString, langage);
        store().setText(QLatin1String(keys::langage), langage);
        // A user name long enough that it cannot be shown whole in the header.
        store().setText(QLatin1String(keys::user),
                        QStringLiteral("Benmoussa Ould Sidi Mohammed El Hadj"));
        Clock::setFixed(QDateTime(QDate(2026, 12, 16), QTime(12, 4)));
        auto* home = new MyHomePage;
        m_nav->push(home);
        m_stack->resize(1366, 768);
        m_stack->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_stack.get()));
        QWidget* menu = home->sideMenu();
        for (const char* name : {"user", "clock", "date"}) {
            auto* label = home->findChild<QLabel*>(QLatin1String(name));
            QVERIFY2(label && label->isVisible(), name);
            // The label lies inside the menu, and its text inside the label.
            const QRect inMenu(label->mapTo(menu, QPoint()), label->size());
            QVERIFY2(menu->rect().contains(inMenu),
                     qPrintable(u"%1 at %2,%3 %4 wide in a menu %5 wide"_s.arg(QLatin1String(name))
                                    .arg(inMenu.x())
                                    .arg(inMenu.y())
                                    .arg(inMenu.width())
                                    .arg(menu->width())));
            // An ElidedLabel may shorten its text, so it only has to start with the name's first
            // word; the other labels must fit their whole text in their contents width.
            if (auto* elided = qobject_cast<ElidedLabel*>(label)) {
                QVERIFY(elided->shownText().startsWith(u"Benmoussa "_s));
                continue;
            }
            const int wide = label->fontMetrics().horizontalAdvance(label->text());
            QVERIFY2(wide <= label->contentsRect().width(), name);
        }
    }

    void languageChoice_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("french");
        QTest::newRow("French") << QStringLiteral("Francer") << true;
        QTest::newRow("Arabic") << QStringLiteral("arabe") << false;
        // With no language stored, the dialog opens on Arabic.
        QTest::newRow("none yet (Arabic)") << QString() << false;
    }

    // The dialog opens on the language the screens show; a click changes it.
    void languageChoice()
    {
        QFETCH(QString, stored);
        QFETCH(bool, french);
        // The unset row stores a null string.
        store().setText(QLatin1String(keys::langage), stored);
        rd choice;
        QCOMPARE(choice.french()->isChecked(), french);
        QCOMPARE(choice.arabic()->isChecked(), !french);
        // Each click writes the store at once, with "arabe" or "Francer".
        choice.arabic()->click();
        QCOMPARE(store().text(QLatin1String(keys::langage)), QStringLiteral("arabe"));
        choice.french()->click();
        QVERIFY(choice.french()->isChecked() && !choice.arabic()->isChecked());
        QCOMPARE(store().text(QLatin1String(keys::langage)), QStringLiteral("Francer"));
    }
};

QTEST_MAIN(TestHome)
#include "tst_home.moc"
