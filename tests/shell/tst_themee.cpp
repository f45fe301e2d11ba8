#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "shell/themee.h"
#include "widgets/theme.h"
#include "widgets/themecolour.h"

#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace shop;

class TestThemee : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    int m_n = 0;

private slots:
    void init() { PreferenceStore::useFile(m_dir.filePath(QStringLiteral("p%1.json").arg(++m_n))); }

    // The picker starts at its own colour, not the stored one, and the app bar shows the
    // stored one.
    void opensWithPickerColourAndStoredBar()
    {
        PreferenceStore& store = PreferenceStore::instance();
        store.setReal(QLatin1String(keys::alpha), 1.0);
        store.setWhole(QLatin1String(keys::blue), 3);
        store.setWhole(QLatin1String(keys::red), 1);
        store.setWhole(QLatin1String(keys::green), 2);
        themee page;
        QCOMPARE(page.pickerColour().rgba(), 0xFF443A49u);
        QCOMPARE(page.loadedColour(), QColor(1, 2, 3, 255));
    }

    // "Got it" stores opacity, red, blue, green in that order, and every alpha byte comes back
    // unchanged through the stored opacity.
    void everyAlphaByteComesBack()
    {
        PreferenceStore& store = PreferenceStore::instance();
        themee page;
        page.show();
        for (int a = 0; a <= 255; ++a) {
            page.pickColour();
            QVERIFY(page.colourDialog());
            page.changeColor(QColor(10, 20, 30, a));
            QSignalSpy changed(&store, &PreferenceStore::changed);
            page.findChild<QPushButton*>(QStringLiteral("gotIt"))->click();
            QCOMPARE(changed.count(), 4);
            QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("alpha"));
            QCOMPARE(changed.at(1).at(0).toString(), QStringLiteral("red"));
            QCOMPARE(changed.at(2).at(0).toString(), QStringLiteral("blue"));
            QCOMPARE(changed.at(3).at(0).toString(), QStringLiteral("green"));
            QCOMPARE(*store.real(QLatin1String(keys::alpha)), a / 255.0);
            QCOMPARE(ThemeColour::read(store).colour(), QColor(10, 20, 30, a));
            QTRY_VERIFY(!page.colourDialog());
        }
    }

    // Closing the dialog without "Got it" stores nothing; the button keeps the picked colour.
    void closingWithoutGotItStoresNothing()
    {
        PreferenceStore& store = PreferenceStore::instance();
        themee page;
        page.pickColour();
        page.changeColor(QColor(1, 2, 3, 4));
        page.colourDialog()->reject();
        QVERIFY(!store.contains(QLatin1String(keys::alpha)));
        QVERIFY(!store.contains(QLatin1String(keys::red)));
        QCOMPARE(page.pickerColour(), QColor(1, 2, 3, 4));
    }
    // The night button toggles the running program's theme switcher: light, dark, system.
    void nightButtonTogglesTheRunningSwitcher()
    {
        ThemeSwitcher switcher(PreferenceStore::instance(), ThemeMode::Light, [] { return false; });
        ThemeSwitcher::setInstance(&switcher);
        themee page;
        page.show();
        QPushButton* night = page.nightButton();
        QVERIFY(night);
        QTest::mouseClick(night, Qt::LeftButton);
        QCOMPARE(switcher.mode(), ThemeMode::Dark);
        QTest::mouseClick(night, Qt::LeftButton);
        QCOMPARE(switcher.mode(), ThemeMode::System);
        ThemeSwitcher::setInstance(nullptr);
    }
};

QTEST_MAIN(TestThemee)
#include "tst_themee.moc"
