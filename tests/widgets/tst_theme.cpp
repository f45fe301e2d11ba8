/*
 * Tests the theme pieces against PreferenceStore files: ThemeSwitcher, which reads and writes a
 * JSON state under keys::themeMode and cycles its mode, the free functions that apply and read
 * palettes and keep text readable, alphaByte and ThemeColour::read for the stored accent, and
 * Language::read. Each switcher case gets its own store file so stored state never leaks between
 * cases. ThemeSwitcher takes a callable that reports whether the system is dark, which lets the
 * System mode cases flip it without touching the platform. Cases that apply the dark theme set it
 * back to light before returning so later cases start from the light palette.
 */
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "widgets/language.h"
#include "widgets/theme.h"
#include "widgets/themecolour.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace shop;

class TestTheme : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Counter behind freshStore's file names: p1.json, p2.json and so on, one new file per call
    // inside m_dir.
    int m_n = 0;

    // A fresh store on a file of its own for each case.
    std::unique_ptr<PreferenceStore> freshStore()
    {
        return std::make_unique<PreferenceStore>(
            m_dir.filePath(QStringLiteral("p%1.json").arg(++m_n)));
    }

    static QJsonObject storedState(const PreferenceStore& store)
    {
        // Parses the JSON text stored under keys::themeMode into an object; cases call it only
        // after a switcher has written that key.
        return QJsonDocument::fromJson(store.text(QLatin1String(keys::themeMode))->toUtf8())
            .object();
    }

private slots:
    void firstRunStoresLightLight()
    {
        auto store = freshStore();
        // With nothing stored, constructing the switcher writes both theme_mode and
        // default_theme_mode as 0; the system-dark callable answering true changes nothing in
        // Light mode.
        ThemeSwitcher switcher(*store, ThemeMode::Light, [] { return true; });
        QCOMPARE(switcher.mode(), ThemeMode::Light);
        QVERIFY(!switcher.isDark());
        const QJsonObject state = storedState(*store);
        QCOMPARE(state.value(QStringLiteral("theme_mode")).toInt(-1), 0);
        QCOMPARE(state.value(QStringLiteral("default_theme_mode")).toInt(-1), 0);
    }

    void storedState_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("defaultMode");
        QTest::newRow("dark") << R"({"theme_mode":1,"default_theme_mode":0})" << 1 << 0;
        // In these rows 0 is light, 1 dark and 2 system; a state without default_theme_mode takes
        // the current mode as its default.
        QTest::newRow("missing default takes current") << R"({"theme_mode":2})" << 2 << 2;
        // Text that does not parse to a JSON object falls back to the Light mode given to the
        // constructor, with a default of Light too.
        QTest::newRow("not an object keeps light") << "garbage" << 0 << 0;
    }

    void storedState()
    {
        QFETCH(QString, json);
        QFETCH(int, mode);
        QFETCH(int, defaultMode);
        auto store = freshStore();
        store->setText(QLatin1String(keys::themeMode), json);
        ThemeSwitcher switcher(*store, ThemeMode::Light, [] { return false; });
        QCOMPARE(static_cast<int>(switcher.mode()), mode);
        QCOMPARE(static_cast<int>(switcher.defaultMode()), defaultMode);
    }

    void threeTogglesComeBack()
    {
        auto store = freshStore();
        store->setText(QLatin1String(keys::themeMode),
                       QStringLiteral(R"({"theme_mode":1,"default_theme_mode":1})"));
        bool systemDark = false;
        // The callable reads `systemDark` by reference, so flipping the variable changes what
        // System mode resolves to without a new switcher.
        ThemeSwitcher switcher(*store, ThemeMode::Light, [&] { return systemDark; });
        QVERIFY(switcher.isDark());
        QSignalSpy spy(&switcher, &ThemeSwitcher::themeChanged);

        // Toggling cycles Dark to System to Light and back to Dark, emitting themeChanged on each
        // step and storing the new mode each time.
        switcher.toggle();
        QCOMPARE(switcher.mode(), ThemeMode::System);
        QVERIFY(!switcher.isDark()); // the system is light
        QCOMPARE(storedState(*store).value(QStringLiteral("theme_mode")).toInt(), 2);
        switcher.toggle();
        QCOMPARE(switcher.mode(), ThemeMode::Light);
        switcher.toggle();
        QCOMPARE(switcher.mode(), ThemeMode::Dark);
        QVERIFY(switcher.isDark());
        QCOMPARE(spy.count(), 3);
        QCOMPARE(storedState(*store).value(QStringLiteral("theme_mode")).toInt(), 1);
        QCOMPARE(storedState(*store).value(QStringLiteral("default_theme_mode")).toInt(), 1);
    }

    void systemModeFollowsTheSystem()
    {
        auto store = freshStore();
        store->setText(QLatin1String(keys::themeMode), QStringLiteral(R"({"theme_mode":2})"));
        bool systemDark = false;
        ThemeSwitcher switcher(*store, ThemeMode::Light, [&] { return systemDark; });
        QSignalSpy spy(&switcher, &ThemeSwitcher::themeChanged);
        // Changing the variable alone emits nothing; systemAppearanceChanged makes the switcher
        // read the callable again and emit themeChanged with true.
        systemDark = true;
        switcher.systemAppearanceChanged();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toBool(), true);
    }

    // Ours is the application palette once applied; the platform's is still read apart.
    void platformPaletteIsKeptApartFromOurs()
    {
        // Before the first applyTheme no application palette has been set, so
        // QGuiApplication::palette is the platform's own.
        QVERIFY(!QCoreApplication::testAttribute(Qt::AA_SetPalette));
        const QColor platformWindow = QGuiApplication::palette().color(QPalette::Window);
        QVERIFY(platformWindow != darkPalette().color(QPalette::Window));
        // Applying the dark theme makes darkPalette the application palette, which sets the
        // AA_SetPalette attribute.
        applyTheme(true);
        QCOMPARE(QGuiApplication::palette().color(QPalette::Window),
                 darkPalette().color(QPalette::Window));
        QVERIFY(paletteIsDark(QGuiApplication::palette()));

        // platformPalette must still return the platform's colours after ours is set, and reading
        // it must leave our palette in place, as the checks after it show.
        const QPalette platform = platformPalette();
        QCOMPARE(platform.color(QPalette::Window), platformWindow);
        QVERIFY(!paletteIsDark(platform));
        // Ours is back, set as before.
        QCOMPARE(QGuiApplication::palette().color(QPalette::Window),
                 darkPalette().color(QPalette::Window));
        QCOMPARE(QGuiApplication::palette().color(QPalette::Highlight),
                 darkPalette().color(QPalette::Highlight));
        QVERIFY(QCoreApplication::testAttribute(Qt::AA_SetPalette));
    }

    void palettesCarryTheirAccent()
    {
        QCOMPARE(lightPalette().color(QPalette::Highlight), QColor(0x67, 0x3A, 0xB7));
        QCOMPARE(darkPalette().color(QPalette::Highlight), QColor(0xFF, 0xC1, 0x07));
        QVERIFY(darkPalette().color(QPalette::Window).lightness() < 128);
    }

    // A text colour of the screen's is kept wherever it reads on its fill, over the window of
    // the theme shown; elsewhere the fill's own ink takes its place.
    void keptOrInk_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("wanted");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("expected");
        // alphaByte(100) gives 156, so the accent is drawn partly see-through and the window
        // behind it decides its final shade.
        const QColor accent = QColor::fromRgb(240, 142, 12, shop::alphaByte(100));
        QTest::newRow("white on deep purple")
            << false << QColor(Qt::white) << QColor(0x673ab7) << QColor(Qt::white);
        QTest::newRow("white on green")
            << false << QColor(Qt::white) << QColor(0x4caf50) << QColor(Qt::black);
        // The same see-through fill over the light window needs black ink, while over the dark
        // window white still reads.
        QTest::newRow("white on see-through accent, light")
            << false << QColor(Qt::white) << accent << QColor(Qt::black);
        QTest::newRow("white on see-through accent, dark")
            << true << QColor(Qt::white) << accent << QColor(Qt::white);
        // An invalid wanted colour is never kept; the fill's own ink is used instead.
        QTest::newRow("no colour on amber")
            << true << QColor() << QColor(0xffc107) << QColor(Qt::black);
    }

    void keptOrInk()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, wanted);
        QFETCH(QColor, fill);
        QFETCH(QColor, expected);
        // keptOrInk judges against the window of the theme currently applied, so the row's theme
        // is applied first and light is restored afterwards.
        applyTheme(dark);
        QCOMPARE(shop::keptOrInk(wanted, fill), expected);
        applyTheme(false);
    }

    // A red message stays red and readable on the window of whichever theme is shown, also
    // after a switch while it is open; restyling it does not run the follower again.
    void readableTextFollowsTheTheme()
    {
        const QColor red(0xd32f2f);
        for (const bool startDark : {false, true}) {
            applyTheme(startDark);
            QLabel label(QStringLiteral("refusé"));
            int runs = 0;
            // The follower only counts its runs, so the test can tell theme changes apart from
            // followReadableText's restyles.
            followTheme(&label, [&runs] { ++runs; });
            followReadableText(&label, red);
            for (const bool dark : {startDark, !startDark, startDark}) {
                applyTheme(dark);
                const QColor window = QGuiApplication::palette().color(QPalette::Window);
                const QString sheet = label.styleSheet();
                QVERIFY2(sheet.startsWith(QStringLiteral("color: #")), qPrintable(sheet));
                // "color: " is seven characters, so mid(7, 7) takes the "#" and six hex digits of
                // the colour in the style sheet.
                const QColor shown(sheet.mid(7, 7));
                // 4.5 is the WCAG minimum contrast ratio for normal text, checked against the
                // window of each theme applied in turn.
                QVERIFY2(contrastRatio(shown, window) >= 4.5, qPrintable(sheet));
                QVERIFY(shown.red() > shown.green() && shown.red() > shown.blue());
            }
            // Three runs for the inner loop's three applyTheme calls; restyling the label through
            // followReadableText adds none.
            QCOMPARE(runs, 3);
        }
        applyTheme(false);
    }

    void alphaByte_data()
    {
        QTest::addColumn<double>("opacity");
        QTest::addColumn<int>("byte");
        // The rows fit truncating opacity times 255 to a whole number and keeping its low eight
        // bits: 100 gives 25500, which is 156 after 99 wraps of 256, 2.0 gives 510, which is 254,
        // and -0.5 gives -127, whose low bits are 129.
        QTest::newRow("default 100") << 100.0 << 156;
        QTest::newRow("opaque") << 1.0 << 255;
        QTest::newRow("transparent") << 0.0 << 0;
        QTest::newRow("half cut down") << 0.5 << 127;
        QTest::newRow("two wraps") << 2.0 << 254;
        QTest::newRow("negative keeps low bits") << -0.5 << 129;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 255;
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 255;
    }

    void alphaByte()
    {
        QFETCH(double, opacity);
        QFETCH(int, byte);
        QCOMPARE(shop::alphaByte(opacity), byte);
    }

    void themeColourDefaultsAndPartialKeys()
    {
        auto store = freshStore();
        // Nothing stored gives the default accent, its alpha 156 being alphaByte of the default
        // opacity 100.
        QCOMPARE(ThemeColour::read(*store).colour(), QColor(240, 142, 12, 156));
        // An unset key keeps its default; the keys after it are still read.
        store->setWhole(QLatin1String(keys::red), 10);
        store->setWhole(QLatin1String(keys::green), 20);
        QCOMPARE(ThemeColour::read(*store).colour(), QColor(10, 20, 12, 156));
        // An alpha of 1.0 maps to 255, and blue is now read too.
        store->setReal(QLatin1String(keys::alpha), 1.0);
        store->setWhole(QLatin1String(keys::blue), 30);
        QCOMPARE(ThemeColour::read(*store).colour(), QColor(10, 20, 30, 255));
    }

    void languagePick_data()
    {
        QTest::addColumn<QString>("langage");
        QTest::addColumn<bool>("french");
        QTest::newRow("Francer") << "Francer" << true;
        QTest::newRow("arabe") << "arabe" << false;
        QTest::newRow("unset") << QString() << false;
        // Only the exact text "Francer" picks French; a different case, "arabe" or no stored value
        // all pick Arabic and right to left.
        QTest::newRow("other case") << "francer" << false;
    }

    void languagePick()
    {
        QFETCH(QString, langage);
        QFETCH(bool, french);
        auto store = freshStore();
        if (!langage.isNull())
            store->setText(QLatin1String(keys::langage), langage);
        const Language lang = Language::read(*store);
        QCOMPARE(lang.pick(QStringLiteral("Stock"), QStringLiteral("المخزون")),
                 french ? QStringLiteral("Stock") : QStringLiteral("المخزون"));
        QCOMPARE(lang.direction(), french ? Qt::LeftToRight : Qt::RightToLeft);
    }
};

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
