/*
 * Drives the whole program window against a recording peer that serves a three-product catalogue
 * and empty answers for the other reads, and checks that both counters' carts survive a trip to
 * the settings. The first counter is filled by scanning, and the second is opened with F6 as a
 * dialog, filled and closed with Escape. The theme or the language is then changed from the
 * settings page reached through the side menu. Back at the counter, the first cart, the scan
 * field's focus and the reopened second cart must match what was read before. The theme switcher
 * and navigator instances live only for one run and are cleared at its end.
 */
#include "admin/para.h"
#include "app/screens.h"
#include "counter/enter.h"
#include "counter/enter3.h"
#include "recordingpeer.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "shell/myhomepage.h"
#include "shell/sidemenu.h"
#include "testenv.h"
#include "widgets/navigator.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace shop;
using shop::testing::Fixture;
using shop::testing::RecordingPeer;

namespace {

// The catalogue is served compactly as a JSON array. The three rows differ only in id, barcode,
// name and sale price, and each carries its id under both "idd" and "id".
QByteArray catalogue()
{
    QJsonArray rows;
    const auto row = [](const char* idd, const char* codebar, const char* name, const char* price) {
        return QJsonObject{{"idd", idd},          {"id", idd},
                           {"codebar", codebar},  {"nomproduit", name},
                           {"prixg", "60"},       {"prixt", price},
                           {"prixt2", "90"},      {"priixbini", "40"},
                           {"prixg2", "55"},      {"prixbini2", "45"},
                           {"qtac", "20"},        {"stock", "20"},
                           {"exp", "2027-01-01"}, {"time", "2024-05-12"},
                           {"etat", "treu"}};
    };
    rows.append(row("1", "6130000000059", "T-shirt coton", "1600"));
    rows.append(row("2", "6130000000066", "Jean slim", "4500"));
    rows.append(row("3", "6130000000080", "Televiseur OLED", "1250000"));
    return QJsonDocument(rows).toJson(QJsonDocument::Compact);
}

// What a seller reads of a cart: each line's product, size, pieces and price.
QStringList linesOf(const QList<ServerRow>& cart)
{
    // Each line is four fields joined with " | ", so two carts compare equal only when every
    // line's name, size, pieces and price match in order.
    QStringList lines;
    for (const ServerRow& line : cart)
        lines << QStringList{line.value(u"nomproduit"), line.value(u"taille"), line.value(u"qt"),
                             line.value(u"prixt")}
                     .join(u" | ");
    return lines;
}

// Codes typed into a scan field as a scanner does, each with its Enter, each waited for.
bool scan(QLineEdit* field, const QStringList& codes, const std::function<qsizetype()>& lines)
{
    // Gives up with false at the first code that gets no answer within qWaitFor's wait, leaving
    // the remaining codes unscanned.
    for (const QString& code : codes) {
        // The caller's measure before the code is typed; any change in it after Enter counts as
        // the scan being taken.
        const qsizetype before = lines();
        QTest::keyClicks(field, code);
        QTest::keyClick(field, Qt::Key_Return);
        // The field emptying also counts as an answer. This covers a repeated code whose line only
        // changes its quantity: a quantity going from 1 to 2 leaves the joined text's length
        // unchanged.
        if (!QTest::qWaitFor([&] { return lines() != before || field->text().isEmpty(); }))
            return false;
        QTest::qWait(50); // the reload the scan started
    }
    return true;
}

} // namespace

// What a seller put in either counter's cart stays there while they go to the settings and
// change the theme or the language, and come back.
class TestCartsKept : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Serves fixed answers per script name; it must be listening before its base URL is handed to
    // the program.
    RecordingPeer m_peer;

private slots:
    void initTestCase()
    {
        QVERIFY(m_peer.listen());
        shop::testing::pointServerAt(m_peer.baseUrl());
        // Only the catalogue read returns rows; the client, credit, user and sales reads below
        // answer with an empty array.
        m_peer.serveRead(QStringLiteral("vessale.php"), Fixture{200, catalogue()});
        for (const char* empty : {"venteh.php", "getclient.php", "crid1.php", "user.php"})
            m_peer.serveRead(QString::fromLatin1(empty), Fixture{200, "[]"});
    }

    void cartsOutliveASettingsChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("night mode") << "theme";
        QTest::newRow("language") << "language";
    }
    void cartsOutliveASettingsChange()
    {
        QFETCH(QString, change);
        // One preference file per data row, so the night mode or language chosen in one row does
        // not carry into the next.
        PreferenceStore::useFile(m_dir.filePath(change + u".json"));
        PreferenceStore& store = PreferenceStore::instance();
        store.setText(QLatin1String(keys::motdepass), QStringLiteral("yes"));
        store.setText(QLatin1String(keys::langage), QStringLiteral("Francer"));
        // The switcher starts in light mode, and the lambda answers false to what it asks.
        ThemeSwitcher switcher(store, ThemeMode::Light, [] { return false; });
        ThemeSwitcher::setInstance(&switcher);
        // The palette only changes through this connection, so the night button's effect shows on
        // the widgets.
        connect(&switcher, &ThemeSwitcher::themeChanged, this, [](bool dark) { applyTheme(dark); });

        QStackedWidget stack;
        Navigator nav(&stack);
        Navigator::setInstance(&nav);
        registerScreens(nav);
        stack.resize(1366, 768);
        stack.show();
        stack.activateWindow();
        // The window must hold the keyboard before keys are clicked into the scan field.
        QVERIFY(QTest::qWaitForWindowActive(&stack));
        QPointer<MyHomePage> home =
            qobject_cast<MyHomePage*>(nav.replace(QStringLiteral("MyHomePage")));
        QVERIFY(home);
        auto* first = qobject_cast<enter*>(home->currentPage());
        QVERIFY(first);
        QTRY_VERIFY(!first->catalogue().isEmpty());

        // Three scans with the first code repeated; the count check below expects them to make two
        // lines, not three.
        QVERIFY(scan(first->scanField(), {"6130000000059", "6130000000066", "6130000000059"},
                     [first] { return qsizetype(linesOf(first->cart()).join(u'/').size()); }));
        const QStringList firstCart = linesOf(first->cart());
        QCOMPARE(firstCart.size(), 2);

        // The second counter, filled and closed as a seller does before leaving the counter.
        QTest::keyClick(first->scanField(), Qt::Key_F6);
        // A QPointer, so that it reads null once the dialog is deleted; the wait after Escape
        // relies on this.
        QPointer<QDialog> dialog;
        QTRY_VERIFY((dialog = qobject_cast<QDialog*>(QApplication::activeWindow())) &&
                    dialog->findChild<enter3*>());
        enter3* second = dialog->findChild<enter3*>();
        // The second counter loads its own catalogue, and scanning before it arrives would find
        // nothing.
        QTRY_VERIFY(!second->catalogue().isEmpty());
        QVERIFY(scan(second->scanField(), {"6130000000080", "6130000000066"},
                     [second] { return second->cart().size(); }));
        const QStringList secondCart = linesOf(second->cart());
        QCOMPARE(secondCart.size(), 2);
        QTest::keyClick(second->scanField(), Qt::Key_Escape);
        // Escape must close and delete the dialog; the test moves on only once the pointer has
        // gone null.
        QTRY_VERIFY(!dialog);
        stack.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &stack);

        // The settings page, from the side menu.
        QTest::mouseClick(home->sideMenu()->item(11), Qt::LeftButton);
        // Side menu item 11 must bring up the settings page inside the home page.
        auto* settings = qobject_cast<para*>(home->currentPage());
        QVERIFY(settings);
        if (change == u"theme") {
            // Tile 6 opens the theme screen, which replaces the home page in the navigator until
            // its back button is clicked.
            QTest::mouseClick(settings->tiles().at(6), Qt::LeftButton);
            QCOMPARE(nav.current()->objectName(), QStringLiteral("themee"));
            auto* night = nav.current()->findChild<QPushButton*>(QStringLiteral("night"));
            QVERIFY(night);
            QTest::mouseClick(night, Qt::LeftButton);
            QVERIFY(switcher.isDark());
            QTest::mouseClick(nav.current()->findChild<QToolButton*>(QStringLiteral("back")),
                              Qt::LeftButton);
            QCOMPARE(nav.current(), home.data());
        } else {
            // Tile 7 opens the language choice as a separate top-level window, hence the search
            // through all top-level widgets.
            QTest::mouseClick(settings->tiles().at(7), Qt::LeftButton);
            QRadioButton* arabic = nullptr;
            QTRY_VERIFY(
                std::ranges::any_of(QApplication::topLevelWidgets(), [&arabic](QWidget* top) {
                    for (QRadioButton* radio : top->findChildren<QRadioButton*>())
                        if (radio->isVisible() && radio->text() == QStringLiteral("العربية"))
                            arabic = radio;
                    return arabic != nullptr;
                }));
            QTest::mouseClick(arabic, Qt::LeftButton);
            // Clicking the radio must store the choice at once, before the window is closed.
            QCOMPARE(store.text(QLatin1String(keys::langage)).value_or(QString()),
                     QStringLiteral("arabe"));
            arabic->window()->close();
        }
        // The keys come back to the program's window once the dialog has gone, as a window
        // manager hands them over.
        stack.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &stack);

        // Back at the counter: both carts as the seller left them.
        QTest::mouseClick(home->sideMenu()->item(0), Qt::LeftButton);
        auto* again = qobject_cast<enter*>(home->currentPage());
        QVERIFY(again);
        // The first cart is compared line by line with what was read before leaving.
        QCOMPARE(linesOf(again->cart()), firstCart);
        // The scan field must hold the focus again, so that the F6 below reaches it.
        QTRY_COMPARE(QApplication::focusWidget(), again->scanField());
        QTest::keyClick(again->scanField(), Qt::Key_F6);
        QTRY_VERIFY((dialog = qobject_cast<QDialog*>(QApplication::activeWindow())) &&
                    dialog->findChild<enter3*>());
        // Reopening with F6 must show the same second cart, so the closed dialog's contents must
        // be kept.
        QCOMPARE(linesOf(dialog->findChild<enter3*>()->cart()), secondCart);
        QVERIFY(dialog->findChild<enter3*>()->isVisible());
        dialog->close();

        // The switcher and navigator are locals of this function, so the global instances are
        // cleared before they are destroyed. The light theme is then restored for the next row.
        ThemeSwitcher::setInstance(nullptr);
        Navigator::setInstance(nullptr);
        applyTheme(false);
    }
};

// Builds the QApplication that the windows, focus and grabs above need, and runs each data row in
// turn.
QTEST_MAIN(TestCartsKept)
#include "tst_cartskept.moc"
