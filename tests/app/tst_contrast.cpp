// Every registered screen, in the light and the dark theme, with lists that hold rows: each
// visible text must stand out from what is drawn under it (4.5:1), each icon and each text
// field's edge 3:1.
#include "accounts/cridi.h"
#include "admin/para.h"
#include "app/myapp.h"
#include "app/screens.h"
#include "contrastcheck.h"
#include "records/clock.h"
#include "records/localserver.h"
#include "screensettle.h"
#include "server_fixture.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "shell/myhomepage.h"
#include "shell/todaypanel.h"
#include "shopfill.h"
#include "testenv.h"
#include "widgets/fonts.h"
#include "widgets/navigator.h"
#include "widgets/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QThreadPool>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace shop;
using namespace shop::testing;
using namespace Qt::StringLiterals;

namespace {

// The fixed clock time and the date the seeded periods and the sales search use, so date-dependent
// lists come out the same on each run.
const QDateTime kNow{QDate(2026, 3, 15), QTime(10, 20, 30)};

// The values the screens that take some are opened with.
QVariantMap argsFor(const QString& screen)
{
    // Only these three screens get values; any other name gets an empty map.
    if (screen == u"enter")
        return {{u"nomboutique"_s, u"Amel Phone متجر الأمل"_s}};
    if (screen == u"paramaitre")
        return {{u"back"_s, true}};
    if (screen == u"garanter")
        return {{u"nomproduit"_s, u"JBL سماعة بلوتو"_s},
                {u"boutique"_s, u"Amel Phone"_s},
                {u"prixt"_s, u"4500"_s},
                {u"numbon"_s, u"611226"_s},
                {u"nom"_s, u"Karim"_s},
                {u"adrasse"_s, u"Oran"_s},
                {u"telephone"_s, u"0550123456"_s}};
    return {};
}

// The headings of a table as its header paints them: each heading's text against the fill
// most of its section shows.
QStringList faintHeadings(QTableView* table, const QString& where)
{
    QStringList found;
    QHeaderView* header = table->horizontalHeader();
    // A hidden header is not painted, so it reports nothing.
    if (!header->isVisible())
        return found;
    // Grabbed once for all sections, in RGB32 so that pixel() values can be counted as exact
    // colours.
    const QImage image = header->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int logical = 0; logical < header->count(); ++logical) {
        const QString text = header->model()->headerData(logical, Qt::Horizontal).toString();
        if (header->isSectionHidden(logical) || text.trimmed().isEmpty())
            continue;
        // Each section is inset by 3 pixels on every side to keep its dividing lines out, then
        // clipped to the grab.
        const QRect section = QRect(header->sectionViewportPosition(logical), 0,
                                    header->sectionSize(logical), header->height())
                                  .adjusted(3, 3, -3, -3) &
                              image.rect();
        // Under 4 pixels wide after the inset leaves too little of a heading to read.
        if (section.width() < 4)
            continue;
        QHash<QRgb, int> counts;
        for (int y = section.top(); y <= section.bottom(); ++y)
            for (int x = section.left(); x <= section.right(); ++x)
                ++counts[image.pixel(x, y)];
        // The ground is the colour covering most of the section. Ties go to whichever the hash
        // visits first.
        QRgb ground = 0;
        int most = -1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > most)
                most = it.value(), ground = it.key();
        // The ink is the colour standing out most from that ground. Since best starts at 1, a
        // section painted in one colour is reported with a ratio of 1.
        double best = 1;
        QColor ink;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            const double ratio = contrastRatio(QColor::fromRgb(it.key()), QColor::fromRgb(ground));
            if (ratio > best)
                best = ratio, ink = QColor::fromRgb(it.key());
        }
        if (best < 4.5)
            found << u"%1 heading \"%2\": %3 on %4, %5:1"_s
                         .arg(where, text, ink.name(), QColor::fromRgb(ground).name())
                         .arg(best, 0, 'f', 2);
    }
    return found;
}

// A radio disc as drawn: what of it stands out from the dialog (3:1, a control's edge), and
// how many of its pixels do.
struct Disc {
    // The strongest contrast found in the indicator. It stays 1 when no pixel differs from the
    // dialog's colour.
    double ratio = 1;
    // Pixels at 3:1 or more against the dialog. The chosen and unchosen discs are compared by this
    // count.
    int inked = 0;
    int area = 0;
};
Disc discOf(QRadioButton* radio)
{
    QStyleOptionButton option;
    option.initFrom(radio);
    // The indicator's rectangle in the radio's own coordinates, which match the radio's own grab.
    const QRect at =
        radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio);
    const QImage image = radio->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Measured against the palette's Window colour, not a sampled pixel.
    const QColor ground = radio->palette().color(QPalette::Window);
    Disc disc;
    for (int y = at.top(); y <= at.bottom(); ++y) {
        for (int x = at.left(); x <= at.right(); ++x) {
            const double ratio = contrastRatio(image.pixelColor(x, y), ground);
            disc.ratio = std::max(disc.ratio, ratio);
            disc.inked += ratio >= 3.0 ? 1 : 0;
            ++disc.area;
        }
    }
    return disc;
}

// Fields whose edge does not show: neither their border nor their fill stands out 3:1 from
// the ground beside them, read off a grab of `window`.
QStringList borderlessFields(QWidget* window, const QString& where)
{
    QStringList found;
    const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (QLineEdit* field : window->findChildren<QLineEdit*>()) {
        // Hidden fields and fields narrower than 20 pixels are skipped.
        if (!field->isVisible() || field->width() < 20)
            continue;
        // The field's left edge at half its height, in the window's coordinates, which match the
        // grab.
        const QPoint left = field->mapTo(window, QPoint(0, field->height() / 2));
        // Three pixels are read to the left and up to six to the right, so fields too near the
        // grab's edges are skipped.
        if (left.x() < 3 || left.x() + 8 >= image.width())
            continue;
        // The ground is read 3 pixels outside the field, on the page beside it.
        const QColor ground = image.pixelColor(left.x() - 3, left.y());
        double best = 1;
        // Seven pixels from the edge inward: a border or a fill differing at 3:1 from the ground
        // anywhere there passes.
        for (int x = left.x(); x <= left.x() + 6; ++x)
            best = std::max(best, contrastRatio(image.pixelColor(x, left.y()), ground));
        if (best < 3.0)
            found << u"%1 field \"%2\": its edge %3:1 on %4"_s.arg(where, field->objectName())
                         .arg(best, 0, 'f', 2)
                         .arg(ground.name());
    }
    return found;
}

// Whether the keyboard's focus shows on `button`: enough of its pixels change, by 3:1 at
// least, between the button without and with the focus.
bool focusShows(QPushButton* button)
{
    // Focus is cleared and events processed so that the first grab shows the button without any
    // focus.
    button->clearFocus();
    QCoreApplication::processEvents();
    const QImage before = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    button->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    const QImage after = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // A button whose size changes with the focus is counted as showing it.
    if (before.size() != after.size())
        return true;
    int changed = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            changed +=
                contrastRatio(before.pixelColor(x, y), after.pixelColor(x, y)) >= 3.0 ? 1 : 0;
    // A ring round the button's edge, at least a pixel wide along half of it.
    return changed >= before.width() + before.height();
}
} // namespace

class TestContrast : public QObject
{
    Q_OBJECT
    ServerFixture m_server;
    // m_app is declared after m_window, so it is destroyed first, and cleanupTestCase resets them
    // in that same order.
    std::unique_ptr<QMainWindow> m_window;
    std::unique_ptr<MyApp> m_app;

    // Reads the whole window in the given theme and returns one line per finding. The line names
    // the screen and theme, so the same fault found from both starting themes collapses under
    // removeDuplicates.
    QStringList check(const QString& screen, bool dark)
    {
        applyTheme(dark);
        // Waits for loads started by the theme change, then repaints so that the grab shows the
        // new palette.
        settle();
        m_window->repaint();
        int checked = 0;
        const QList<ContrastFinding> found = lowContrast(m_window.get(), &checked);
        QStringList lines;
        for (const ContrastFinding& f : found) {
            lines << (screen + (dark ? u" dark: "_s : u" light: "_s) + describe(f));
            qInfo().noquote() << lines.last();
        }
        // A summary per screen and theme is always logged, even when nothing is found.
        qInfo().noquote() << screen << (dark ? "dark" : "light") << checked << "items checked,"
                          << found.size() << "too faint";
        // Every text field stands out from its page, by its edge or its fill.
        lines << borderlessFields(m_window.get(), screen + (dark ? u" dark"_s : u" light"_s));
        return lines;
    }

private slots:
    void initTestCase()
    {
        usePreferencesInTempDir();
        registerFonts();
        // An empty answer from prepareBackend means the backend is ready; any text is its
        // complaint.
        QVERIFY(m_server.prepareBackend().isEmpty());
        m_server.start();
        // Lists are seeded with stock, credits and dated sales so that screens show rows and not
        // their empty state.
        bench::fillShop(m_server.db(), 8, 2, 80);
        bench::fillCredits(m_server.db(), 12);
        bench::datePeriods(m_server.db(), kNow.date(), 40, 20, 6, 3);
        // Records are written through the server's own scripts, so the repair, user, history and
        // client lists hold entries.
        m_server.write(u"rip.php"_s, {{u"nom"_s, u"Karim"_s},
                                      {u"nomproduit"_s, u"Galaxy A12"_s},
                                      {u"prixg"_s, u"1500"_s},
                                      {u"prixt"_s, u"3000"_s},
                                      {u"priixbini"_s, u"1500"_s},
                                      {u"numbon"_s, u"611226"_s},
                                      {u"date_retour"_s, u"2026-03-20"_s},
                                      {u"telephone"_s, u"Karim"_s},
                                      {u"problem"_s, u"شاشة"_s},
                                      {u"total"_s, u"3000"_s}});
        m_server.write(u"utulisateur.php"_s, {{u"nom"_s, u"Amine"_s},
                                              {u"prenom"_s, u"Saidi"_s},
                                              {u"date"_s, u"1990"_s},
                                              {u"card"_s, u"0661000000"_s},
                                              {u"mot_de_pass"_s, u"x"_s}});
        m_server.write(
            u"historique.php"_s,
            {{u"nom"_s, u"Amine"_s}, {u"prenom"_s, u"Saidi"_s}, {u"card"_s, u"0661000000"_s}});
        m_server.write(u"addclient.php"_s,
                       {{u"nom"_s, u"Karim"_s}, {u"telephone"_s, u"0770000001"_s}});
        pointServerAt(m_server.url(u"/"_s));
        Clock::setFixed(kNow);

        // Preferences are written before MyApp is built from the store. Every screen thus opens in
        // Arabic, as a phone shop, with the password set.
        PreferenceStore& store = PreferenceStore::instance();
        store.setText(QLatin1String(keys::langage), QLatin1String(values::arabe));
        store.setText(QLatin1String(keys::boutique), u"Amel Phone متجر الأمل"_s);
        store.setText(QLatin1String(keys::telephone), u"0550123456"_s);
        store.setText(QLatin1String(keys::motdepass), QLatin1String(values::yes));
        store.setText(QLatin1String(keys::user), u"Amine"_s);
        store.setText(QLatin1String(keys::typedeboutique), QLatin1String(values::shopPhone));

        m_window = std::make_unique<QMainWindow>();
        m_app = std::make_unique<MyApp>(m_window.get(), store);
        registerScreens(m_app->navigator());
        m_window->resize(1366, 768);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanupTestCase()
    {
        // A blank page replaces the last screen and its loads settle before the app, the window
        // and then the server go away.
        m_app->navigator().replace(new QWidget);
        settle();
        m_app.reset();
        m_window.reset();
        m_server.stop();
    }

    void everyTextStandsOut_data()
    {
        QTest::addColumn<QString>("screen");
        // A throwaway stack and navigator, used only to list the registered screen names.
        QStackedWidget stack;
        Navigator names(&stack);
        registerScreens(names);
        for (const QString& name : names.screenNames()) {
            if (name == u"banner")
                continue; // a browser engine's page: its colours are the page's own
            QTest::newRow(qPrintable(name)) << name;
        }
    }

    // Built in one theme, read, switched to the other while open, read again; then the same
    // starting from the other theme.
    void everyTextStandsOut()
    {
        QFETCH(QString, screen);
        QStringList found;
        // For each starting theme, a fresh page is built in that theme and read, then switched and
        // read again. A fault that appears only after a live switch is caught this way.
        for (const bool startDark : {false, true}) {
            applyTheme(startDark);
            QWidget* page = m_app->navigator().create(screen, argsFor(screen));
            QVERIFY(page);
            m_app->navigator().replace(page);
            // A screen still loading after settle's 15 seconds fails here rather than being read
            // half drawn.
            QVERIFY2(settle(), "the screen's loads never ended");
            found << check(screen, startDark) << check(screen, !startDark);
        }
        found.removeDuplicates();
        // The message is capped at 60 findings, with an ellipsis when more were found.
        QVERIFY2(found.isEmpty(), qPrintable(u"\n"_s + found.mid(0, 60).join(u'\n') +
                                             (found.size() > 60 ? u"\n…"_s : QString())));
    }

    void tableHeadingsStandOut_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("table");
        QTest::newRow("counter's cart") << u"enter"_s << u"cartTable"_s;
        QTest::newRow("sales table") << u"vente_details"_s << u"salesTable"_s;
        QTest::newRow("whole stock") << u"stock"_s << u"wholeStock"_s;
        QTest::newRow("repair intake") << u"reparation2"_s << u"cart"_s;
        QTest::newRow("repair list") << u"riparatione"_s << u"repairs"_s;
    }

    // Each heading read off its header as painted, in both themes and after a switch.
    void tableHeadingsStandOut()
    {
        QFETCH(QString, screen);
        QFETCH(QString, table);
        QStringList found;
        // Each table is read in both themes, starting from each theme, as the walk of the screens
        // is.
        for (const bool startDark : {false, true}) {
            applyTheme(startDark);
            QWidget* page = m_app->navigator().create(screen, argsFor(screen));
            QVERIFY(page);
            m_app->navigator().replace(page);
            QVERIFY(settle());
            // The table is found by object name; a renamed table fails here.
            auto* view = page->findChild<QTableView*>(table);
            QVERIFY(view);
            for (const bool dark : {startDark, !startDark}) {
                // Every theme switch is followed by a settle so that the header has repainted
                // before its grab.
                applyTheme(dark);
                settle();
                found << faintHeadings(view, screen + (dark ? u" dark"_s : u" light"_s));
            }
        }
        found.removeDuplicates();
        QVERIFY2(found.isEmpty(), qPrintable(u"\n"_s + found.join(u'\n')));
    }

    // A row picked with a click, the pointer still on it, in both themes: each of its cells
    // reads, the one under the pointer included.
    void selectedRowStandsOut()
    {
        QStringList found;
        // The stock screen is built anew in each theme, with at least one row loaded before the
        // click.
        for (const bool dark : {false, true}) {
            applyTheme(dark);
            QWidget* page = m_app->navigator().create(u"stock"_s, argsFor(u"stock"_s));
            QVERIFY(page);
            m_app->navigator().replace(page);
            QVERIFY(settle());
            auto* view = page->findChild<QTableView*>(u"wholeStock"_s);
            QVERIFY(view);
            QTRY_VERIFY(view->model()->rowCount() > 0);
            // Clicked, and the pointer left resting on the cell.
            const QPoint cell = view->visualRect(view->model()->index(0, 1)).center();
            QTest::mouseMove(view->viewport(), cell);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell);
            // The pointer is moved by one pixel, still inside the cell, so the hovered state stays
            // on while the window is read.
            QTest::mouseMove(view->viewport(), cell + QPoint(1, 0));
            QVERIFY(view->selectionModel()->isRowSelected(0));
            found << check(u"stock, a row selected"_s, dark);
        }
        found.removeDuplicates();
        QVERIFY2(found.isEmpty(), qPrintable(u"\n"_s + found.join(u'\n')));
    }

    void dialogsStandOut_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("language choice") << u"language"_s;
        QTest::newRow("add client") << u"addClient"_s;
        QTest::newRow("manual entry") << u"manual"_s;
    }

    // Dialogs opened as the seller opens them, read in the theme they opened in and after a
    // switch; the language choice's discs show which language is chosen.
    void dialogsStandOut()
    {
        QFETCH(QString, dialog);
        QStringList found;
        for (const bool startDark : {false, true}) {
            applyTheme(startDark);
            QDialog* shown = nullptr;
            // The first visible dialog among the window's children; dialogs opened as separate
            // windows are not found this way.
            const auto openedDialog = [this]() -> QDialog* {
                for (QDialog* d : m_window->findChildren<QDialog*>())
                    if (d->isVisible())
                        return d;
                return nullptr;
            };
            if (dialog == u"language") {
                auto* page = m_app->navigator().create(u"para"_s);
                m_app->navigator().replace(page);
                QVERIFY(settle());
                // The settings page's language tile, eighth in reading order.
                static_cast<para*>(page)->tiles().at(7)->click();
            } else if (dialog == u"addClient") {
                auto* page = m_app->navigator().create(u"MyHomePage"_s);
                m_app->navigator().replace(page);
                QVERIFY(settle());
                static_cast<MyHomePage*>(page)->openAddClient();
            } else {
                QWidget* page = m_app->navigator().create(u"enter"_s, argsFor(u"enter"_s));
                m_app->navigator().replace(page);
                QVERIFY(settle());
                auto* manual = page->findChild<QAbstractButton*>(u"manuel"_s);
                QVERIFY(manual);
                manual->click();
            }
            // Waits until one of the three dialogs is visible and keeps it for both readings.
            QTRY_VERIFY((shown = openedDialog()));
            settle();
            for (const bool dark : {startDark, !startDark}) {
                applyTheme(dark);
                settle();
                shown->repaint();
                const QString where = dialog + (dark ? u" dark: "_s : u" light: "_s);
                for (const ContrastFinding& f : lowContrast(shown))
                    found << where + describe(f);
                const QList<QRadioButton*> radios = shown->findChildren<QRadioButton*>();
                // Only a dialog with exactly two radios gets the disc checks; the language choice
                // is the one meant.
                if (radios.size() == 2) {
                    // The first radio is clicked so that the comparison knows which disc is the
                    // chosen one.
                    radios.first()->click();
                    const Disc chosen = discOf(radios.first());
                    const Disc other = discOf(radios.last());
                    if (chosen.ratio < 3.0 || other.ratio < 3.0)
                        found << where + u"radio discs %1:1 and %2:1 on the dialog"_s
                                             .arg(chosen.ratio, 0, 'f', 2)
                                             .arg(other.ratio, 0, 'f', 2);
                    // The chosen disc must mark at least an eighth of the indicator more than the
                    // other. With a 16 by 16 indicator the area is 256, so it needs 32 more marked
                    // pixels.
                    if (chosen.inked - other.inked < chosen.area / 8)
                        found << where + u"the chosen disc shows %1 marked pixels, the other %2"_s
                                             .arg(chosen.inked)
                                             .arg(other.inked);
                }
            }
            // The dialog is closed and loads settle before the other starting theme builds a fresh
            // page.
            shown->close();
            settle();
        }
        found.removeDuplicates();
        QVERIFY2(found.isEmpty(), qPrintable(u"\n"_s + found.join(u'\n')));
    }

    void nightItemsStandOut_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("credit payment dialog") << u"payment"_s;
        QTest::newRow("today's panel") << u"today"_s;
        QTest::newRow("sale preview's confirm button") << u"preview"_s;
    }

    // What the walk of the screens does not open: the credit payment dialog (its buttons and
    // its field borders), the today's panel with its reprint icons, and the focus on the
    // amber confirm button of the sale's preview, in the night theme and the light one.
    void nightItemsStandOut()
    {
        QFETCH(QString, item);
        QStringList found;
        // Each item is read at night first, then in the light theme, each time from a freshly
        // built page.
        for (const bool dark : {true, false}) {
            applyTheme(dark);
            const QString where = item + (dark ? u" dark"_s : u" light"_s);
            if (item == u"payment") {
                auto* page = static_cast<cridi*>(m_app->navigator().create(u"cridi"_s));
                m_app->navigator().replace(page);
                QVERIFY(settle());
                // Loads one client's credit rows; the payment dialog is opened for the first row.
                page->chooseClient(u"0770000000"_s);
                QVERIFY(settle());
                QTRY_VERIFY(!page->clientRows().isEmpty());
                // A QPointer, so that a deleted dialog reads as null and fails the check below.
                QPointer<QDialog> dialog = page->openPayment(0);
                QVERIFY(dialog);
                QTRY_VERIFY(dialog->isVisible());
                settle();
                dialog->repaint();
                for (const ContrastFinding& f : lowContrast(dialog))
                    found << where + u": "_s + describe(f);
                // The dialog's own fields are read against its own grab, not the main window's.
                found << borderlessFields(dialog, where);
                dialog->close();
            } else if (item == u"today") {
                auto* home = static_cast<MyHomePage*>(m_app->navigator().create(u"MyHomePage"_s));
                m_app->navigator().replace(home);
                QVERIFY(settle());
                home->openTodayPanel();
                QVERIFY(settle());
                QWidget* panel = home->todayPanel();
                QTRY_VERIFY(panel->isVisible());
                // The offline sales, opened as the seller opens them, with their reprint icons.
                auto* offline = panel->findChild<QToolButton*>(u"offlineSection"_s);
                QVERIFY(offline);
                // Clicking only when the section is unchecked keeps a second pass from folding it
                // shut again.
                if (!offline->isChecked())
                    QTest::mouseClick(offline, Qt::LeftButton);
                // Waits until at least one reprint button is visible and not fully covered, so
                // that icons are present to read.
                QTRY_VERIFY([panel] {
                    for (QToolButton* print : panel->findChildren<QToolButton*>(u"print"_s))
                        if (print->isVisible() && !print->visibleRegion().isEmpty())
                            return true;
                    return false;
                }());
                settle();
                m_window->repaint();
                // Only findings about reprint or return icons count here; the rest of the panel is
                // left to the screen walk.
                for (const ContrastFinding& f : lowContrast(m_window.get()))
                    if (f.what.contains(u"print"_s) || f.what.contains(u"return"_s))
                        found << where + u": "_s + describe(f);
            } else {
                QWidget* page = m_app->navigator().create(u"enter"_s, argsFor(u"enter"_s));
                m_app->navigator().replace(page);
                QVERIFY(settle());
                auto* scan = m_window->findChild<QLineEdit*>(u"scan"_s);
                QVERIFY(scan);
                scan->setFocus();
                // One scanned product puts a line in the cart, which F5 needs to record a sale and
                // show its ticket.
                QTest::keyClicks(scan, bench::barcodeOf(1));
                QTest::keyClick(scan, Qt::Key_Return);
                auto* cart = m_window->findChild<QTableView*>(u"cartTable"_s);
                QTRY_COMPARE(cart->model()->rowCount(), 1);
                // F5: the sale recorded, its ticket shown with the amber confirm button.
                QTest::keyClick(scan, Qt::Key_F5);
                QDialog* preview = nullptr;
                QTRY_VERIFY((preview = m_window->findChild<QDialog*>(u"preview"_s)) &&
                            preview->isVisible());
                settle();
                auto* confirm = preview->findChild<QPushButton*>(u"vente"_s);
                QVERIFY(confirm);
                // The focus test compares grabs of the confirm button without and with the focus.
                if (!focusShows(confirm))
                    found << where + u": the focus does not show on \"%1\""_s.arg(confirm->text());
                preview->close();
            }
            settle();
        }
        QVERIFY2(found.isEmpty(), qPrintable(u"\n"_s + found.join(u'\n')));
    }

    // What a mark in `r` of `widget` shows, grabbed from the window: its strongest contrast
    // with the colour most of `r` shows, and how many of its pixels stand out 3:1 from it.
    std::pair<double, int> markOf(QWidget* widget, const QRect& r)
    {
        // Repainted and grabbed from the whole window, so `r`, given in the widget's coordinates,
        // is mapped into the window and clipped.
        m_window->repaint();
        const QImage image = m_window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect at = QRect(widget->mapTo(m_window.get(), r.topLeft()), r.size()) & image.rect();
        QHash<QRgb, int> counts;
        for (int y = at.top(); y <= at.bottom(); ++y)
            for (int x = at.left(); x <= at.right(); ++x)
                ++counts[image.pixel(x, y)];
        // Ground is the most frequent colour. It starts as 0 with a count of -1 when 0 is absent,
        // so the first colour visited replaces it, and ties go to whichever the hash visits first.
        QRgb ground = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > counts.value(ground, -1))
                ground = it.key();
        // best starts at 1, so a patch of a single colour gives a ratio of 1 and no standing
        // pixels.
        double best = 1;
        int standing = 0;
        for (int y = at.top(); y <= at.bottom(); ++y)
            for (int x = at.left(); x <= at.right(); ++x) {
                const double ratio =
                    contrastRatio(QColor::fromRgb(image.pixel(x, y)), QColor::fromRgb(ground));
                best = std::max(best, ratio);
                standing += ratio >= 3.0 ? 1 : 0;
            }
        return {best, standing};
    }

    // At night as by day: the cart's - and + stand out as the quantity between them does, and
    // the stock's lot list shows its settings mark in its last column, not a speck.
    void nightMarksStandOut()
    {
        QStringList found;
        for (const bool dark : {true, false}) {
            applyTheme(dark);
            const QString theme = dark ? u"dark"_s : u"light"_s;
            QWidget* page = m_app->navigator().create(u"enter"_s, argsFor(u"enter"_s));
            m_app->navigator().replace(page);
            QVERIFY(settle());
            auto* scan = m_window->findChild<QLineEdit*>(u"scan"_s);
            auto* cart = m_window->findChild<QTableView*>(u"cartTable"_s);
            QVERIFY(scan && cart);
            scan->setFocus();
            QTest::keyClicks(scan, bench::barcodeOf(1));
            QTest::keyClick(scan, Qt::Key_Return);
            QTRY_COMPARE(cart->model()->rowCount(), 1);
            QVERIFY(settle());
            auto* count = cart->findChild<QLabel*>(u"qt"_s);
            QVERIFY(count);
            // The quantity label's contrast sets the bar the signs beside it are held to.
            const double quantity = markOf(count, count->rect()).first;
            for (const char* name : {"plus", "minus"}) {
                auto* sign = cart->findChild<QToolButton*>(QLatin1String(name));
                QVERIFY(sign);
                const double ratio = markOf(sign, sign->rect()).first;
                // A sign fails below 3:1, or below three quarters of the quantity's contrast. A
                // quantity at 12:1 needs the signs at 9:1 or more.
                if (ratio < 3.0 || ratio < 0.75 * quantity)
                    found << u"%1 %2: %3:1 beside a quantity at %4:1"_s
                                 .arg(theme, QLatin1String(name))
                                 .arg(ratio, 0, 'f', 1)
                                 .arg(quantity, 0, 'f', 1);
            }

            QWidget* stockPage = m_app->navigator().create(u"stock"_s, argsFor(u"stock"_s));
            m_app->navigator().replace(stockPage);
            QVERIFY(settle());
            auto* barcode = stockPage->findChild<QLineEdit*>(u"barcode"_s);
            auto* lots = stockPage->findChild<QTableView*>(u"lots"_s);
            QVERIFY(barcode && lots);
            barcode->setFocus();
            QTest::keyClicks(barcode, bench::barcodeOf(1));
            QTest::keyClick(barcode, Qt::Key_Return);
            QTRY_VERIFY(lots->isVisible() && lots->model()->rowCount() > 0);
            QVERIFY(settle());
            // The settings mark sits in the lots list's last column, first row.
            const QModelIndex menu = lots->model()->index(0, lots->model()->columnCount() - 1);
            const auto [ratio, pixels] = markOf(lots->viewport(), lots->visualRect(menu));
            // A mark needs 3:1 and at least 30 standing pixels, so a faint dot or a tiny speck
            // fails.
            if (ratio < 3.0 || pixels < 30)
                found << u"stock %1: the settings mark %2:1, %3 pixels standing out"_s.arg(theme)
                             .arg(ratio, 0, 'f', 1)
                             .arg(pixels);
        }
        // Each test here ends in the light theme, since the next test assumes nothing else about
        // it.
        applyTheme(false);
        QVERIFY2(found.isEmpty(), qPrintable(u"\n"_s + found.join(u'\n')));
    }

    void nightPanelsAndBoxesStandOut_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("dashboard's charts") << u"charts"_s;
        QTest::newRow("sales history's check boxes") << u"boxes"_s;
    }

    // What a chart or a check box draws is no text of the walk: at night the dashboard's
    // charts lie on the night's ground (no white panel) with their captions readable on it,
    // their panels stand out from the page (3:1, as a text field's edge), and the sales
    // history's check boxes, its heading's and its rows', show their edges (3:1) as by day.
    void nightPanelsAndBoxesStandOut()
    {
        QFETCH(QString, item);
        QStringList found;
        for (const bool dark : {true, false}) {
            applyTheme(dark);
            const QString theme = dark ? u"dark"_s : u"light"_s;
            if (item == u"charts") {
                QWidget* page = m_app->navigator().create(u"state"_s, argsFor(u"state"_s));
                m_app->navigator().replace(page);
                QVERIFY(settle());
                const QList<QChartView*> charts = page->findChildren<QChartView*>();
                QVERIFY(charts.size() >= 2);
                // The application palette's Base colour is the page ground each chart's own ground
                // is compared with.
                const QColor base = QGuiApplication::palette().color(QPalette::Base);
                for (QChartView* chart : charts) {
                    const QString name = chart->parentWidget()->objectName();
                    const auto [ratio, pixels] = markOf(chart, chart->rect());
                    const QImage image =
                        chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
                    QHash<QRgb, int> counts;
                    for (int y = 0; y < image.height(); ++y)
                        for (int x = 0; x < image.width(); ++x)
                            ++counts[image.pixel(x, y)];
                    QRgb ground = 0;
                    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                        if (it.value() > counts.value(ground, -1))
                            ground = it.key();
                    // A chart whose most frequent colour is more than 1.2:1 from Base shows a
                    // panel of its own colour on the page.
                    if (contrastRatio(QColor::fromRgb(ground), base) > 1.2)
                        found << u"%1 %2: its ground %3 on a page of %4"_s.arg(
                            theme, name, QColor::fromRgb(ground).name(), base.name());
                    // Captions count as text, so they need 4.5:1 against the chart's ground and at
                    // least 20 standing pixels.
                    if (ratio < 4.5 || pixels < 20)
                        found << u"%1 %2: its captions %3:1, %4 pixels standing out"_s
                                     .arg(theme, name)
                                     .arg(ratio, 0, 'f', 1)
                                     .arg(pixels);
                    // The panel holding the chart stands out from the page it lies on, by its
                    // edge or its fill, at 3:1: read across its left edge, half-way down.
                    QWidget* panel = chart->parentWidget();
                    // Walks up from the chart to the nearest ancestor named "card"; a chart
                    // outside any card fails the check below.
                    while (panel && panel->objectName() != u"card")
                        panel = panel->parentWidget();
                    QVERIFY2(panel, qPrintable(name));
                    QWidget* panelGround = panel->parentWidget();
                    const QImage around =
                        panelGround->grab().toImage().convertToFormat(QImage::Format_RGB32);
                    // Read across the card's left edge at half its height: from one pixel outside
                    // to four inside, in the coordinates of the card's parent grab.
                    const QPoint edge = panel->mapTo(panelGround, QPoint(0, panel->height() / 2));
                    const QColor pageColour = panelGround->palette().color(QPalette::Window);
                    double best = 1;
                    for (int x = std::max(0, edge.x() - 1); x <= edge.x() + 4 && x < around.width();
                         ++x)
                        best = std::max(best,
                                        contrastRatio(around.pixelColor(x, edge.y()), pageColour));
                    if (best < 3.0)
                        found << u"%1 %2's panel: its edge %3:1 on a page of %4"_s.arg(theme, name)
                                     .arg(best, 0, 'f', 2)
                                     .arg(pageColour.name());
                }
            } else {
                QWidget* page =
                    m_app->navigator().create(u"vente_details"_s, argsFor(u"vente_details"_s));
                m_app->navigator().replace(page);
                QVERIFY(settle());
                auto* day = page->findChild<QLineEdit*>(u"dateSearch"_s);
                auto* table = page->findChild<QTableView*>(u"salesTable"_s);
                auto* search = page->findChild<QPushButton*>(u"searchPeriod"_s);
                QVERIFY(day && table);
                // The search day is the fixed clock's date, which the seeded sales cover.
                day->setText(kNow.date().toString(u"yyyy-MM-dd"_s));
                // The period button is used when the screen has one, Enter in the date field
                // otherwise.
                if (search)
                    QTest::mouseClick(search, Qt::LeftButton);
                else
                    QTest::keyClick(day, Qt::Key_Return);
                QTRY_VERIFY(table->model()->rowCount() > 0);
                QVERIFY(settle());
                // The row's check indicator rectangle is asked of the style as the view would
                // paint it, since the view does not expose it.
                QStyleOptionViewItem option;
                option.initFrom(table->viewport());
                option.rect = table->visualRect(table->model()->index(0, 0));
                option.features |= QStyleOptionViewItem::HasCheckIndicator;
                const QRect box = table->style()->subElementRect(
                    QStyle::SE_ItemViewItemCheckIndicator, &option, table->viewport());
                // Widened by 2 pixels on every side so that the indicator's edge and the ground
                // around it fall inside the patch.
                const auto [rowRatio, rowPixels] =
                    markOf(table->viewport(), box.adjusted(-2, -2, 2, 2));
                // An indicator 16 pixels wide needs at least 32 standing pixels, about the length
                // of two of its sides.
                if (rowRatio < 3.0 || rowPixels < box.width() * 2)
                    found << u"%1 row's check box: %2:1, %3 pixels standing out"_s.arg(theme)
                                 .arg(rowRatio, 0, 'f', 1)
                                 .arg(rowPixels);
                auto* heading = page->findChild<QCheckBox*>(u"headingCheckBox"_s);
                QVERIFY(heading && heading->isVisible());
                QStyleOptionButton button;
                button.initFrom(heading);
                const QRect mark = heading->style()->subElementRect(QStyle::SE_CheckBoxIndicator,
                                                                    &button, heading);
                // The heading's box is read from the whole window grab, mapped from the check
                // box's coordinates and widened by 1 pixel.
                const auto [ratio, pixels] = markOf(heading, mark.adjusted(-1, -1, 1, 1));
                if (ratio < 3.0 || pixels < mark.width() * 2)
                    found << u"%1 heading's check box: %2:1, %3 pixels standing out"_s.arg(theme)
                                 .arg(ratio, 0, 'f', 1)
                                 .arg(pixels);
            }
        }
        applyTheme(false);
        QVERIFY2(found.isEmpty(), qPrintable(u"\n"_s + found.join(u'\n')));
    }

    // The cart's lines carry signs and operation buttons in colours of their own (black +/-,
    // amber "modifier", red "supprimer"), which the walk above, with empty carts, never shows.
    void cartLinesStandOut()
    {
        QStringList found;
        for (const bool startDark : {false, true}) {
            applyTheme(startDark);
            QWidget* page = m_app->navigator().create(u"enter"_s, argsFor(u"enter"_s));
            QVERIFY(page);
            m_app->navigator().replace(page);
            QVERIFY(settle());
            auto* scan = m_window->findChild<QLineEdit*>(u"scan"_s);
            auto* cart = m_window->findChild<QTableView*>(u"cartTable"_s);
            QVERIFY(scan && cart);
            scan->setFocus();
            QTest::keyClicks(scan, bench::barcodeOf(1));
            QTest::keyClick(scan, Qt::Key_Return);
            QTRY_COMPARE(cart->model()->rowCount(), 1);
            QVERIFY(settle());
            // The cart now holds a line, so its signs and buttons are read in both themes.
            found << check(u"enter with a line"_s, startDark)
                  << check(u"enter with a line"_s, !startDark);
            // The client sale's phone field is pink in both themes: its text and hint too
            // must read on it.
            QTest::keyClick(scan, Qt::Key_F4);
            QDialog* phone = nullptr;
            QTRY_VERIFY((phone = m_window->findChild<QDialog*>(u"phoneDialog"_s)) &&
                        phone->isVisible());
            for (const bool dark : {startDark, !startDark}) {
                applyTheme(dark);
                // Only the dialog's own widgets are read, after a repaint in each theme.
                phone->repaint();
                for (const ContrastFinding& f : lowContrast(phone))
                    found << u"phoneDialog %1: %2"_s.arg(dark ? u"dark"_s : u"light"_s,
                                                         describe(f));
            }
            phone->close();
            // The headings are written on the theme colour the model gives them.
            for (const bool dark : {startDark, !startDark}) {
                applyTheme(dark);
                QAbstractItemModel* model = cart->model();
                // The heading colours are asked of the model itself, not read off a grab.
                const QColor fill = model->headerData(0, Qt::Horizontal, Qt::BackgroundRole)
                                        .value<QBrush>()
                                        .color();
                const QVariant ink = model->headerData(0, Qt::Horizontal, Qt::ForegroundRole);
                // A model that gives no ink leaves the header's ButtonText colour to be drawn.
                const QColor shown =
                    ink.canConvert<QBrush>()
                        ? ink.value<QBrush>().color()
                        : cart->horizontalHeader()->palette().color(QPalette::ButtonText);
                // The fill is taken as it shows over the window's colour, computed by shownOver,
                // before the ratio is taken.
                const QColor ground =
                    shownOver(fill, QGuiApplication::palette().color(QPalette::Window));
                if (contrastRatio(shown, ground) < 4.5)
                    found << u"enter %1: heading %2 on %3"_s.arg(dark ? u"dark"_s : u"light"_s,
                                                                 shown.name(), ground.name());
            }
        }
        found.removeDuplicates();
        QVERIFY2(found.isEmpty(), qPrintable(u"\n"_s + found.join(u'\n')));
    }
};

// Builds the QApplication the grabs, dialogs and focus checks need, then runs each test and data
// row in order, on the one window and server.
QTEST_MAIN(TestContrast)
#include "tst_contrast.moc"
