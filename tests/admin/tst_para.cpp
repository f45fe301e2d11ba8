/*
 * Exercises the settings page para through its tiles: threshold and kind dialogs that write to the
 * PreferenceStore, the language choice, tiles that push Navigator screens, the QR card preview and
 * the update tile. initTestCase installs one Navigator over the member stack and registers screens
 * that record their names in m_pushed, so a tile's effect shows as an appended name. init points
 * the store at a new numbered file before each case. Cases reach the page's widgets through para's
 * accessors (tiles, dialog, thresholdInput, kindInput) and press them as a user would.
 */
#include "admin/para.h"
#include "documents/myqr.h"
#include "platform/questionseam.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "shell/rd.h"
#include "testenv.h"
#include "widgets/navigator.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace shop;
using namespace shop::testing;

namespace {

// Indexes into para::tiles() for the tiles these cases press; tiles 4, 5 and 9 are used as bare
// numbers below. The values have to follow the page's tile order, so reordering the tiles changes
// what each case presses.
enum Tile { Expiry = 0, LowStock = 1, QrCard = 2, Kinds = 3, Theme = 6, Langage = 7, Labels = 8 };

// Finds a dialog's push button by object name; the result is null when the dialog is null or has
// no button with that name.
QPushButton* button(QDialog* dialog, const char* name)
{
    return dialog ? dialog->findChild<QPushButton*>(QLatin1String(name)) : nullptr;
}

// Shared singleton: every case reads the same instance, and init() swaps its backing file.
PreferenceStore& store()
{
    return PreferenceStore::instance();
}

} // namespace

// Each private slot is a QtTest case, run in declaration order with init() before each; a _data
// slot supplies the rows for the slot with the same stem.
class TestPara : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void thresholds_data();
    void thresholds();
    void thresholdDialogsShareTheirInput();
    void kinds_data();
    void kinds();
    void languageChangesWhenThePageOpensAgain();
    void tilesOpenTheirScreens();
    void qrCardOpensWhole();
    void updateTileWithoutManifestSaysSo();

private:
    // Host stack for the Navigator; qrCardOpensWhole also shows it full-screen as the page's
    // window.
    QStackedWidget m_stack;
    Navigator* m_nav = nullptr;
    // Names of the recording screens, in the order the Navigator built them; tilesOpenTheirScreens
    // clears it before pressing tiles.
    QStringList m_pushed;
    // Holds the per-case preference files and is removed along with the test object.
    QTemporaryDir m_dir;
    // Counter that gives each case its own file name: prefs1.json, then prefs2.json, and so on.
    int m_files = 0;
};

void TestPara::initTestCase()
{
    // Runs before the Navigator or any page touches the store, so preferences go to a temporary
    // directory from the start.
    usePreferencesInTempDir();
    m_nav = new Navigator(&m_stack, this);
    // Installed as the global instance so that pages built later find it without being handed it.
    Navigator::setInstance(m_nav);
    // 'rd' builds a real rd; the two names below only record that they were asked for.
    m_nav->registerScreen(QStringLiteral("rd"), [](const QVariantMap&) { return new rd; });
    // Each lambda captures its own copy of name, so the recorded entry is the name of the screen
    // that was built.
    for (const QString& name : {QStringLiteral("themee"), QStringLiteral("barr")})
        m_nav->registerScreen(name, [this, name](const QVariantMap&) {
            m_pushed.append(name);
            return new QWidget;
        });
}

// Each case starts from a store where nothing was saved.
void TestPara::init()
{
    // The prefix increment makes the first file prefs1.json; because each case gets a fresh path,
    // values saved by earlier cases are never read.
    PreferenceStore::useFile(m_dir.filePath(QStringLiteral("prefs%1.json").arg(++m_files)));
}

// Each row pairs a threshold tile with the key it saves to, the text typed, whether OK should
// store it, and the expected whole number. Fractions, letters, an empty field and 2^63 are
// refused, while surrounding blanks are trimmed and a minus sign is kept.
void TestPara::thresholds_data()
{
    QTest::addColumn<int>("tile");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<qint64>("value");
    const QString date = QString::fromLatin1(keys::date);
    const QString stock = QString::fromLatin1(keys::stock);
    // " 3 " is stored as 3 because the blanks around the digits are accepted.
    QTest::newRow("blanks round 3") << int(Expiry) << date << " 3 " << true << qint64(3);
    QTest::newRow("negative kept") << int(LowStock) << stock << "-2" << true << qint64(-2);
    QTest::newRow("fraction") << int(Expiry) << date << "3.5" << false << qint64(0);
    QTest::newRow("letters") << int(LowStock) << stock << "abc" << false << qint64(0);
    QTest::newRow("empty") << int(Expiry) << date << "" << false << qint64(0);
    // 9223372036854775808 is 2^63, one more than the qint64 maximum, so parsing it overflows and
    // nothing is saved.
    QTest::newRow("2^63") << int(LowStock) << stock << "9223372036854775808" << false << qint64(0);
}

void TestPara::thresholds()
{
    QFETCH(int, tile);
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(bool, stored);
    QFETCH(qint64, value);
    para page;
    page.tiles()[tile]->click();
    // QPointer becomes null once the dialog is deleted, which the later QTRY_VERIFY waits for.
    QPointer<QDialog> dialog = page.dialog();
    QVERIFY(dialog && dialog->isVisible());
    // The one input is moved into whichever threshold dialog is open, so this checks that it sits
    // in this dialog.
    QVERIFY(dialog->isAncestorOf(page.thresholdInput()));
    page.thresholdInput()->setText(typed);
    button(dialog, "ok")->click();

    // A refused entry keeps the dialog open, leaves the typed text as it was and writes no key.
    if (!stored) {
        QVERIFY(dialog->isVisible());
        QCOMPARE(page.thresholdInput()->text(), typed);
        QVERIFY(!store().contains(key));
        return;
    }
    // whole() returns an optional, so a missing key would compare unequal to the expected value.
    QCOMPARE(store().whole(key), std::optional<qint64>(value));
    QVERIFY(page.thresholdInput()->text().isEmpty());
    // The dialog may go away only after the event loop runs, so the pointer is polled.
    QTRY_VERIFY(!dialog);
    // The input outlived its dialog and shows empty in the next one.
    page.tiles()[tile == Expiry ? LowStock : Expiry]->click();
    QVERIFY(page.dialog()->isAncestorOf(page.thresholdInput()));
    QVERIFY(page.thresholdInput()->text().isEmpty());
}

// Both threshold tiles reuse one input. Text left by a rejected dialog appears in the other tile's
// dialog, and rejecting stores nothing under either key.
void TestPara::thresholdDialogsShareTheirInput()
{
    para page;
    page.tiles()[Expiry]->click();
    page.thresholdInput()->setText(QStringLiteral("12"));
    // reject() closes the dialog without taking the OK path, so 12 stays in the field.
    page.dialog()->reject();
    QTRY_VERIFY(!page.dialog());

    page.tiles()[LowStock]->click();
    QCOMPARE(page.thresholdInput()->text(), QStringLiteral("12"));
    page.thresholdInput()->setText(QStringLiteral("7"));
    page.dialog()->reject();
    QTRY_VERIFY(!page.dialog());

    page.tiles()[Expiry]->click();
    QCOMPARE(page.thresholdInput()->text(), QStringLiteral("7"));
    QVERIFY(!store().contains(QString::fromLatin1(keys::date)));
    QVERIFY(!store().contains(QString::fromLatin1(keys::stock)));
}

// storedAfter changes the stored list after the page is built. This checks that an add reads the
// list when pressed rather than at construction: Chargeur and Ecouteurs, saved late, still come
// before Coque.
void TestPara::kinds_data()
{
    QTest::addColumn<QStringList>("storedBefore"); // saved before the page opened
    QTest::addColumn<QStringList>("storedAfter");  // saved once it is open, before any press
    QTest::addColumn<QStringList>("pressed");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("none stored: one element")
        << QStringList() << QStringList() << QStringList{"Coque"} << QStringList{"Coque"};
    // Duplicates are kept: pressing Coque twice appends it twice.
    QTest::newRow("twice stays twice")
        << QStringList{"Chargeur"} << QStringList() << QStringList{"Coque", "Coque"}
        << QStringList{"Chargeur", "Coque", "Coque"};
    // An empty kind is appended as an empty entry instead of being ignored.
    QTest::newRow("empty appended") << QStringList{"Chargeur"} << QStringList() << QStringList{""}
                                    << QStringList{"Chargeur", ""};
    QTest::newRow("press before the page read the kinds")
        << QStringList() << QStringList{"Chargeur", "Ecouteurs"} << QStringList{"Coque"}
        << QStringList{"Chargeur", "Ecouteurs", "Coque"};
}

void TestPara::kinds()
{
    QFETCH(QStringList, storedBefore);
    QFETCH(QStringList, storedAfter);
    QFETCH(QStringList, pressed);
    QFETCH(QStringList, expected);
    const QString key = QString::fromLatin1(keys::choix);
    // Written only when the row has values, so the "none stored" row starts with no key at all.
    if (!storedBefore.isEmpty())
        store().setList(key, storedBefore);
    para page;
    if (!storedAfter.isEmpty())
        store().setList(key, storedAfter);
    for (const QString& kind : pressed) {
        page.tiles()[Kinds]->click();
        QPointer<QDialog> dialog = page.dialog();
        QVERIFY(dialog->isAncestorOf(page.kindInput()));
        page.kindInput()->setText(kind);
        // The add button closes this press's dialog, and the loop waits for that before the next
        // press opens a new one.
        button(dialog, "add")->click();
        QTRY_VERIFY(!dialog);
    }
    // The expected list is the stored one followed by every pressed kind, in order.
    QCOMPARE(store().list(key), std::optional<QStringList>(expected));
    // The input keeps the last kind for the next opening.
    page.tiles()[Kinds]->click();
    // Every row presses at least one kind, so last() has an element.
    QCOMPARE(page.kindInput()->text(), pressed.last());
}

// With a fresh store the page starts with an Arabic label and a right-to-left layout. Choosing
// French saves "Francer" under keys::langage at once, but the open page keeps its label. Only a
// page built afterwards reads the new value and lays out left to right.
void TestPara::languageChangesWhenThePageOpensAgain()
{
    para page;
    const QString arabicLabel = page.tiles()[Kinds]->text();
    QCOMPARE(arabicLabel, QStringLiteral("إضافة منتوج"));
    QCOMPARE(page.layoutDirection(), Qt::RightToLeft);

    page.tiles()[Langage]->click();
    QPointer<QDialog> dialog = page.dialog();
    QVERIFY(dialog);
    // The dialog is searched for an rd child, whose french() button is pressed next.
    auto* choice = dialog->findChild<rd*>();
    QVERIFY(choice);
    choice->french()->click();
    // The value is already saved on the click, before OK is pressed.
    QCOMPARE(store().text(QString::fromLatin1(keys::langage)),
             std::optional<QString>(QStringLiteral("Francer")));
    button(dialog, "ok")->click();
    QTRY_VERIFY(!dialog);
    QCOMPARE(page.tiles()[Kinds]->text(), arabicLabel);

    para reopened;
    QCOMPARE(reopened.tiles()[Kinds]->text(), QStringLiteral("Ajouter produit"));
    QCOMPARE(reopened.layoutDirection(), Qt::LeftToRight);
}

// The page has ten tiles. Theme and Labels push "themee" and "barr" in press order. Tiles 4 and 5,
// the uploads, push no screen and open no page dialog. The QR card tile opens a dialog that holds
// a My_qr.
void TestPara::tilesOpenTheirScreens()
{
    para page;
    QCOMPARE(page.tiles().size(), 10);
    m_pushed.clear();
    page.tiles()[Theme]->click();
    page.tiles()[Labels]->click();
    QCOMPARE(m_pushed, (QStringList{"themee", "barr"}));
    // The uploads open no dialog of the page.
    for (int inert : {4, 5}) {
        page.tiles()[inert]->click();
        QVERIFY(!page.dialog());
    }
    // Still two entries: the upload tiles added nothing to m_pushed.
    QCOMPARE(m_pushed.size(), 2);

    page.tiles()[QrCard]->click();
    QPointer<QDialog> dialog = page.dialog();
    QVERIFY(dialog && dialog->findChild<My_qr*>());
    dialog->close();
}

// The QR card's tile on a full-screen window opens the card whole in its preview, as a card
// is looked at: the page fits the view's height and width, with nothing to scroll.
void TestPara::qrCardOpensWhole()
{
    // Allocated on the heap because the stack takes it as a child; it is removed and deleted at
    // the end so the member stack is empty for later cases.
    auto* page = new para;
    m_stack.addWidget(page);
    m_stack.setCurrentWidget(page);
    // Sized to the screen's available area, like a full-screen window.
    m_stack.setGeometry(m_stack.screen()->availableGeometry());
    m_stack.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_stack));
    QTest::mouseClick(page->tiles()[QrCard], Qt::LeftButton);
    QPointer<QDialog> dialog = page->dialog();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto* scroll = dialog->findChild<My_qr*>()->findChild<QScrollArea*>();
    QVERIFY(scroll);
    // The pages are drawn anew as the view takes its size: the card shown once it fills most
    // of one side of the view.
    const auto shown = [scroll]() -> const QLabel* {
        const QList<QLabel*> pages = scroll->findChildren<QLabel*>(QStringLiteral("page"));
        return pages.size() == 1 && !pages.first()->pixmap().isNull() ? pages.first() : nullptr;
    };
    const auto fitted = [&] {
        const QLabel* card = shown();
        if (!card)
            return false;
        // deviceIndependentSize divides by the pixmap's device pixel ratio, which puts it in the
        // same units as the viewport on high-DPI screens.
        const QSizeF drawn = card->pixmap().deviceIndependentSize();
        const QSize view = scroll->viewport()->size();
        // Fitted once either side reaches 80% of the viewport. For example, in a 1000 x 800 view a
        // card 620 wide and 640 high passes on height, since 640 >= 640.
        return drawn.width() >= view.width() * 0.8 || drawn.height() >= view.height() * 0.8;
    };
    QTRY_VERIFY(fitted());
    const QSize card = shown()->size();
    const QSize view = scroll->viewport()->size();
    // Once fitted, the label must fit in both directions, so no part of the card lies outside the
    // view.
    QVERIFY2(card.height() <= view.height() && card.width() <= view.width(),
             qPrintable(QStringLiteral("card %1 x %2 in a view of %3 x %4")
                            .arg(card.width())
                            .arg(card.height())
                            .arg(view.width())
                            .arg(view.height())));
    // A vertical maximum of 0 means there is nothing to scroll.
    QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
    dialog->close();
    m_stack.hide();
    m_stack.removeWidget(page);
    delete page;
}

// "Misa a jour" on a program whose update check has no manifest location says so, in a
// dialog, instead of doing nothing.
void TestPara::updateTileWithoutManifestSaysSo()
{
    // An empty SHOP_MANIFEST_URL leaves the check with no location; it is unset at the end so
    // later cases are not affected.
    qputenv("SHOP_MANIFEST_URL", "");
    // QuestionSeam records the questions put to the user; clearing it makes the count below belong
    // to this click alone.
    QuestionSeam::clearAsked();
    para page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Tile 9 is the update tile.
    QTest::mouseClick(page.tiles()[9], Qt::LeftButton);
    QTRY_COMPARE(QuestionSeam::asked().size(), 1);
    const QString said = QuestionSeam::asked().first().text;
    // Either the French or the Arabic wording is accepted, because the page's language depends on
    // what the store holds.
    QVERIFY2(said.contains(u"n'est pas configurée") || said.contains(u"غير مُعدّ"),
             qPrintable(QuestionSeam::asked().first().text));
    QDialog* shown = nullptr;
    // The last visible top-level dialog is the message; it is closed so it does not stay open into
    // later cases.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
            shown = d;
    QVERIFY(shown);
    shown->close();
    qunsetenv("SHOP_MANIFEST_URL");
}

QTEST_MAIN(TestPara)
#include "tst_para.moc"
