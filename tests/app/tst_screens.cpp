/*
 * Tests the screen navigation and application shell. A Navigator drives a QStackedWidget: it
 * pushes, pops and replaces screens built by registered factories, and it can show content in a
 * modal dialog. MyApp ties a window to a PreferenceStore, clears focus on clicks beside focusable
 * controls and applies the stored theme. In system mode it also follows the platform palette.
 * Cases that need preferences each open their own JSON file in the temporary directory the test
 * object holds, so what one case stores does not reach another.
 */
#include "app/myapp.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "widgets/fonts.h"
#include "widgets/navigator.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace shop;

namespace {

// A page that fills itself with its palette's window colour and keeps the last one painted.
class PaintRecorder : public QWidget
{
public:
    // Last window colour seen by paintEvent. Painting follows show or a palette change through the
    // event loop, so the cases poll it with QTRY_COMPARE.
    QColor painted;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Read at paint time, so it holds the palette the widget had when last redrawn; a change
        // that brings no repaint leaves the old colour here.
        painted = palette().color(QPalette::Window);
        QPainter(this).fillRect(rect(), painted);
    }
};

QPalette lightDesktop()
{
    // The single-colour QPalette constructor takes this as the button colour and derives the other
    // roles from it.
    return QPalette(QColor(0xEE, 0xEE, 0xEE));
}

QPalette darkDesktop()
{
    return QPalette(QColor(0x30, 0x30, 0x30));
}

} // namespace

class TestScreens : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void navigatorPushPopReplace()
    {
        QStackedWidget stack;
        Navigator nav(&stack);
        // The factory gets the arguments given to push or replace; a missing "title" gives an
        // empty label text.
        nav.registerScreen(QStringLiteral("page"), [](const QVariantMap& args) {
            auto* label = new QLabel(args.value(QStringLiteral("title")).toString());
            return label;
        });
        auto* first =
            nav.push(QStringLiteral("page"), {{QStringLiteral("title"), QStringLiteral("one")}});
        auto* second =
            nav.push(QStringLiteral("page"), {{QStringLiteral("title"), QStringLiteral("two")}});
        QCOMPARE(nav.depth(), 2);
        QCOMPARE(qobject_cast<QLabel*>(nav.current())->text(), QStringLiteral("two"));

        // QPointer lets the case see the popped screen deleted; the check is polled, so a deletion
        // deferred to the event loop also passes.
        QPointer<QWidget> gone = second;
        nav.pop();
        QCOMPARE(nav.current(), first);
        QTRY_VERIFY(gone.isNull());
        nav.pop(); // the last screen stays
        QCOMPARE(nav.depth(), 1);

        QPointer<QWidget> replaced = first;
        // Replacing at depth 1 keeps the depth and must delete the screen it replaces.
        auto* third = nav.replace(QStringLiteral("page"));
        QCOMPARE(nav.depth(), 1);
        QCOMPARE(nav.current(), third);
        QTRY_VERIFY(replaced.isNull());

        // QTest only matches messages emitted after this call, so it comes before the push; if the
        // warning never comes, the case fails.
        QTest::ignoreMessage(QtWarningMsg, "navigator: no screen named missing");
        QVERIFY(!nav.push(QStringLiteral("missing")));
        QCOMPARE(nav.depth(), 1);
    }

    void navigatorShowsScreenInDialog()
    {
        QMainWindow window;
        auto* stack = new QStackedWidget;
        window.setCentralWidget(stack);
        Navigator nav(stack);
        auto* content = new QLabel(QStringLiteral("ticket"));
        // Held in a QPointer so the check at the end can see the dialog deleted once it is closed.
        QPointer<QDialog> dialog = nav.showAsDialog(content, QStringLiteral("Document"));
        QVERIFY(dialog);
        // The content is reparented into the dialog, so its top-level window is the dialog.
        QCOMPARE(content->window(), dialog.data());
        QVERIFY(dialog->isModal());
        dialog->close();
        QTRY_VERIFY(dialog.isNull());
    }

    void clickAwayClearsFocus()
    {
        PreferenceStore store(m_dir.filePath(QStringLiteral("p.json")));
        QMainWindow window;
        MyApp root(&window, store);
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        auto* field = new QLineEdit;
        auto* label = new QLabel(QStringLiteral("empty spot"));
        layout->addWidget(field);
        layout->addWidget(label);
        root.navigator().replace(page);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // setFocus only takes effect in an active window, hence the activation and the polled
        // check after it.
        window.activateWindow();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        // A label takes no focus, so the field keeps focus unless MyApp clears it; the check right
        // after the click needs the focus gone by the time the click returns.
        QTest::mouseClick(label, Qt::LeftButton);
        QVERIFY(!field->hasFocus());
        // A click on a control that takes focus keeps working as usual.
        QTest::mouseClick(field, Qt::LeftButton);
        QTRY_VERIFY(field->hasFocus());
    }

    void rootAppliesStoredThemeAndShowsFirstScreen()
    {
        PreferenceStore store(m_dir.filePath(QStringLiteral("dark.json")));
        store.setText(QLatin1String(keys::themeMode),
                      QStringLiteral(R"({"theme_mode":1,"default_theme_mode":0})"));
        QMainWindow window;
        MyApp root(&window, store);
        // Checked straight after construction, so MyApp must apply the stored mode in its
        // constructor.
        QCOMPARE(QApplication::palette().color(QPalette::Highlight), QColor(0xFF, 0xC1, 0x07));
        root.navigator().registerScreen(QStringLiteral("ins"), [](const QVariantMap&) {
            auto* w = new QLabel(QStringLiteral("registration"));
            w->setObjectName(QStringLiteral("ins"));
            return w;
        });
        root.showFirstScreen();
        QCOMPARE(root.navigator().current()->objectName(), QStringLiteral("ins"));
        root.themeSwitcher().toggle(); // dark -> system (offscreen reports light)
        root.themeSwitcher().toggle(); // -> light
        QCOMPARE(QApplication::palette().color(QPalette::Highlight), QColor(0x67, 0x3A, 0xB7));
    }

    // The desktop switches between light and dark while the program runs: the platform
    // changes its palette and sends the windows a theme change.
    void systemModeFollowsTheDesktop()
    {
        PreferenceStore store(m_dir.filePath(QStringLiteral("system.json")));
        QMainWindow window;
        MyApp root(&window, store);
        bool desktopDark = false;
        // The callback is read again on each theme change, so flipping desktopDark and sending
        // ThemeChange stands in for the desktop switching.
        root.setPlatformPalette([&] { return desktopDark ? darkDesktop() : lightDesktop(); });
        auto* page = new PaintRecorder;
        root.navigator().replace(page);
        window.resize(200, 150);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QColor light = lightPalette().color(QPalette::Window);
        const QColor dark = darkPalette().color(QPalette::Window);
        QTRY_COMPARE(page->painted, light);
        const auto switchDesktop = [&](bool toDark) {
            desktopDark = toDark;
            QEvent change(QEvent::ThemeChange);
            // sendEvent delivers at once, so the palette checks after it need no waiting; only the
            // repaint is polled.
            QCoreApplication::sendEvent(&window, &change);
        };

        // Light mode: a dark desktop changes nothing, but is remembered.
        switchDesktop(true);
        // In light mode the dark desktop must not reach the application palette.
        QCOMPARE(QApplication::palette().color(QPalette::Window), light);
        root.themeSwitcher().toggle(); // -> dark
        root.themeSwitcher().toggle(); // -> system, and the desktop is dark
        QCOMPARE(QApplication::palette().color(QPalette::Window), dark);
        QTRY_COMPARE(page->painted, dark);

        // System mode: each switch redraws the window in the desktop's brightness.
        switchDesktop(false);
        QCOMPARE(QApplication::palette().color(QPalette::Window), light);
        QTRY_COMPARE(page->painted, light);
        switchDesktop(true);
        QTRY_COMPARE(page->painted, dark);
        // A theme change that keeps the brightness switches no theme of ours.
        QSignalSpy themes(&root.themeSwitcher(), &ThemeSwitcher::themeChanged);
        switchDesktop(true);
        QCOMPARE(themes.count(), 0);
        root.themeSwitcher().toggle(); // -> light, as the other cases expect
    }

    void fontsAreCompiledIn()
    {
        // registerFonts returns the registered family names; QVERIFY2 prints the missing family
        // when the check fails.
        const QStringList families = registerFonts();
        for (const char* family : {"Staatliches", "Oswald", "Share Tech Mono", arabicFamily})
            QVERIFY2(families.contains(QLatin1String(family)), family);
    }
};

QTEST_MAIN(TestScreens)
#include "tst_screens.moc"
