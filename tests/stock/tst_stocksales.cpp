// The stock screen after a day at the counter: pieces sold through the real counters on the
// in-process shop-server, then the stock screen opened, searched and tapped as a seller does.
// What a lot's row and its figures show, its settings menu, and the edit of its sale
// properties after one of its lines was taken back.
#include "app/myapp.h"
#include "app/screens.h"
#include "counter/enter.h"
#include "counter/enter3.h"
#include "platform/questionseam.h"
#include "purchaseshop.h"
#include "records/clock.h"
#include "records/rowdecoder.h"
#include "records/salemoney.h"
#include "records/salerecord.h"
#include "settings/preferencestore.h"
#include "shell/myhomepage.h"
#include "shell/sidemenu.h"
#include "stock/stock.h"
#include "suggestionpick.h"
#include "testenv.h"
#include "widgets/figurecard.h"
#include "widgets/listtable.h"
#include "widgets/navigator.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace shop;
using namespace shop::testing;

namespace {

// The lot list's columns, as the header reads them.
constexpr int kName = 1;
constexpr int kQtac = 10;  // "Stock:"
constexpr int kStock = 11; // "Stock.T:"
constexpr int kMenu = 12;  // "op:"

void clickCell(ListTable* table, int row, int column)
{
    table->scrollTo(table->model()->index(row, column));
    const QRect cell = table->visualRect(table->model()->index(row, column));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
}

// A click on a cell, as a person does: the entries of the menu it opened (none: no menu), and
// the entry holding `pick` clicked, or the menu closed.
QStringList menuOf(ListTable* table, int row, int column, const QString& pick = {})
{
    const auto entries = std::make_shared<QStringList>();
    QTimer::singleShot(0, table, [entries, pick] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction* picked = nullptr;
        for (QAction* action : menu->actions()) {
            *entries << action->text().trimmed();
            if (!pick.isEmpty() && action->text().contains(pick))
                picked = action;
        }
        if (picked)
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(picked).center());
        else
            menu->close();
    });
    clickCell(table, row, column);
    QCoreApplication::processEvents(); // no menu: the timer has run by now
    return *entries;
}

int rowOf(const ListTable* table, const QString& codebar)
{
    const auto* model = static_cast<const ListModel*>(table->model());
    for (int i = 0; i < model->rows().size(); ++i) {
        if (model->rows().at(i).value(u"codebar") == codebar)
            return i;
    }
    return -1;
}

} // namespace

class TestStockSales : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    PurchaseShop m_shop;

    // The program's clock and the server's on one day.
    void at(const QDate& day)
    {
        const QDateTime now(day, QTime(11, 0));
        Clock::setFixed(now);
        m_shop.server().setNow(now);
    }

    // Pieces scanned at a counter (a barcode per piece, "codebar/size" in a clothing shop) and
    // recorded by Left Ctrl.
    bool sell(const QStringList& pieces, bool second = false)
    {
        std::unique_ptr<enter> first;
        std::unique_ptr<enter3> other;
        std::unique_ptr<Hands> hands;
        if (second) {
            other = std::make_unique<enter3>();
            if (!QTest::qWaitFor([&] { return !other->catalogue().isEmpty(); }, 5000))
                return false;
            other->show();
            hands = std::make_unique<Hands>(other.get());
        } else {
            first = std::make_unique<enter>(QStringLiteral("Amal"));
            QSignalSpy loaded(first.get(), &enter::salesLoaded);
            if (!QTest::qWaitFor([&] { return !first->catalogue().isEmpty() && !loaded.isEmpty(); },
                                 5000))
                return false;
            first->show();
            hands = std::make_unique<Hands>(first.get());
        }
        for (const QString& piece : pieces) {
            if (!hands->scan(piece.section(u'/', 0, 0), piece.section(u'/', 1)))
                return false;
        }
        return hands->command(CounterCommand::RecordKeep);
    }

    // F3 at the first counter, then the barcode typed: the idd of the line taken back.
    QString takeBack(const QString& codebar)
    {
        enter counter(QStringLiteral("Amal"));
        QSignalSpy loaded(&counter, &enter::salesLoaded);
        (void)QTest::qWaitFor([&] { return !counter.catalogue().isEmpty() && !loaded.isEmpty(); },
                              5000);
        counter.show();
        return Hands(&counter).returnByBarcode(codebar);
    }

    // The stock screen as the side menu opens it, on a 1366 × 768 screen.
    std::unique_ptr<stock> openStock()
    {
        auto screen = std::make_unique<stock>();
        screen->resize(1366, 700);
        screen->show();
        if (!QTest::qWaitForWindowExposed(screen.get()) ||
            !QTest::qWaitFor([&] { return screen->listsLoaded(); }, 5000))
            qWarning("the stock screen did not load");
        return screen;
    }

    // The barcode typed into the search field, key by key, as a scanner does.
    static void search(stock& screen, const QString& codebar)
    {
        screen.barcodeField()->setFocus();
        QTest::keyClicks(screen.barcodeField(), codebar);
    }

    // Each day's takings less what was given back, through the money rule every screen reads.
    QHash<QString, qint64> days()
    {
        const ServerFixture::Reply reply =
            m_shop.server().get(QStringLiteral("/torvane/venteh.php"));
        const Result<QList<ServerRow>> rows = decodeRows(reply.body, "utf-8");
        QHash<QString, qint64> out;
        if (!rows)
            return out;
        const sale::ReturnRecords records(*rows);
        for (const ServerRow& line : *rows) {
            const Result<sale::LineMoney> money =
                sale::lineMoney(line, records.elsewhere(line), records.named(line));
            if (money)
                out[line.value(u"date")] += qRound64(money->takings - money->givenBack);
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString skip = m_shop.prepare();
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
    }

    void init()
    {
        QVERIFY(m_shop.setUp(m_dir.path()));
        QuestionSeam::clearAsked();
        at(QDate(2026, 12, 14));
    }

    void cleanup()
    {
        m_shop.tearDown();
        Clock::reset();
    }

    void aDaysSalesShowInTheTappedLotsFigures_data()
    {
        QTest::addColumn<bool>("clothing");
        QTest::addColumn<bool>("second");
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QString>("codebar");
        QTest::addColumn<QString>("name"); // picked from the name field; none: the barcode typed
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("profit");
        const QStringList stylos{"104", "104", "104", "101"};
        QTest::newRow("first counter") << false << false << stylos << "104"
                                       << ""
                                       << "750.00"
                                       << "375.00";
        QTest::newRow("second counter, by name") << false << true << stylos << "104"
                                                 << "stylo"
                                                 << "750.00"
                                                 << "375.00";
        QTest::newRow("clothing, two sizes")
            << true << false << QStringList{"107/M", "107/L", "107/M", "101/S"} << "107"
            << ""
            << "3600.00"
            << "1800.00";
    }
    // Three pieces of a product and one of another sold at a counter. The lot's "Stock:" and
    // "Stock.T:" are the quantity bought and the units counted in at its purchase: no sale
    // changes them. What was sold shows in the figures of the lot tapped once its barcode (or
    // name) was searched; before any search the figures count no sale line, and the whole
    // stock's settings cells hold no menu.
    void aDaysSalesShowInTheTappedLotsFigures()
    {
        QFETCH(bool, clothing);
        QFETCH(bool, second);
        QFETCH(QStringList, pieces);
        QFETCH(QString, codebar);
        QFETCH(QString, name);
        QFETCH(QString, total);
        QFETCH(QString, profit);
        if (clothing) {
            m_shop.tearDown();
            QVERIFY(m_shop.setUp(m_dir.path(), true));
        }
        QVERIFY(sell(pieces, second));
        auto screen = openStock();
        QTRY_VERIFY(screen->wholeTable()->isVisible());
        const int whole = rowOf(screen->wholeTable(), codebar);
        QVERIFY(whole >= 0);
        const QAbstractItemModel* wholeRows = screen->wholeTable()->model();
        QCOMPARE(wholeRows->index(whole, kQtac).data().toString(), "1000");
        QCOMPARE(wholeRows->index(whole, kStock).data().toString(), "1000");
        clickCell(screen->wholeTable(), whole, kName);
        QVERIFY(screen->card(0)->figure().contains("Quantité vendue:0\n"));
        QVERIFY(menuOf(screen->wholeTable(), whole, kMenu).isEmpty());

        if (name.isEmpty())
            search(*screen, codebar);
        else
            QVERIFY(pickSuggestion(screen->nameField(), name, 0));
        QTRY_VERIFY(screen->lotTable()->isVisible());
        QCOMPARE(screen->lotTable()->model()->rowCount(), 1);
        QCOMPARE(screen->lotTable()->model()->index(0, kStock).data().toString(), "1000");
        clickCell(screen->lotTable(), 0, kName);
        const QString sold = screen->card(0)->figure();
        QVERIFY2(sold.contains("Quantité vendue:3\n"), qPrintable(sold));
        QVERIFY2(sold.contains("Quantité qui Rest: 997 "), qPrintable(sold));
        QVERIFY2(screen->card(2)->figure().contains("Total vendue:" + total + "DA"),
                 qPrintable(screen->card(2)->figure()));
        QVERIFY(screen->card(2)->figure().contains("Bènèfices: " + profit + "DA"));
    }

    void theSettingsCellOpensTheLotsMenu_data()
    {
        QTest::addColumn<QString>("langage");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("French") << "Francer"
                                << QStringList{"Imprimer Code bar", "Modifier les paramètre",
                                               "information sur les ventes",
                                               "Supprimer le produit"};
        // Right to left: the settings column is the leftmost.
        QTest::newRow("Arabic") << "arabe"
                                << QStringList{"طباعة الكود بار", "تغير الخصائص", "تعقب المبيعات",
                                               "حذف المنتوج"};
    }
    // A click on a listed lot's settings cell opens its menu of four entries.
    void theSettingsCellOpensTheLotsMenu()
    {
        QFETCH(QString, langage);
        QFETCH(QStringList, entries);
        PreferenceStore::instance().setText(QStringLiteral("langage"), langage);
        auto screen = openStock();
        search(*screen, "106");
        QTRY_VERIFY(screen->lotTable()->isVisible());
        QCOMPARE(menuOf(screen->lotTable(), 0, kMenu), entries);
    }

    // The same in the program's window, the stock as the home's page beside its menu.
    void theSettingsCellOpensTheMenuInTheHomesPage()
    {
        PreferenceStore::instance().setText(QStringLiteral("motdepass"), QStringLiteral("yes"));
        QMainWindow window;
        MyApp app(&window, PreferenceStore::instance());
        registerScreens(app.navigator());
        window.setGeometry(QGuiApplication::primaryScreen()->geometry());
        auto* home =
            static_cast<MyHomePage*>(app.navigator().replace(QStringLiteral("MyHomePage")));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        home->sideMenu()->select(1);
        stock* screen = nullptr;
        QTRY_VERIFY((screen = home->findChild<stock*>()) && screen->listsLoaded());
        QTRY_VERIFY(screen->wholeTable()->isVisible());
        search(*screen, "106");
        QTRY_VERIFY(screen->lotTable()->isVisible());
        QCOMPARE(menuOf(screen->lotTable(), 0, kMenu).size(), 4);
        app.navigator().replace(new QWidget);
    }

    void salePropertiesAfterAReturn_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("prixg");
        QTest::addColumn<QString>("prixt");
        QTest::addColumn<qint64>("sold");
        QTest::addColumn<qint64>("back");
        // A cost correction moves no takings.
        QTest::newRow("cost, F3 the next day") << "F3 next day"
                                               << "100"
                                               << "250" << 750LL << -750LL;
        QTest::newRow("cost, F3 the same day") << "F3"
                                               << "100"
                                               << "250" << 0LL << 0LL;
        // A lot edit on a later day leaves the closed days as they closed.
        QTest::newRow("price, F3 the next day") << "F3 next day"
                                                << "125"
                                                << "300" << 750LL << -750LL;
        QTest::newRow("price, F3 the same day") << "F3"
                                                << "125"
                                                << "300" << 0LL << 0LL;
        // The today's panel marks the line only: the mark follows the new price.
        QTest::newRow("price, panel the same day") << "panel"
                                                   << "125"
                                                   << "300" << 0LL << 0LL;
    }
    // Three Stylos sold on the 14th and taken back (F3, or the today's panel's mark); on the 16th
    // the lot edited from the stock screen's menu and its sale properties carried over to its
    // sales.
    void salePropertiesAfterAReturn()
    {
        QFETCH(QString, how);
        QFETCH(QString, prixg);
        QFETCH(QString, prixt);
        QFETCH(qint64, sold);
        QFETCH(qint64, back);
        QVERIFY(sell({"104", "104", "104"}));
        if (how == "F3 next day")
            at(QDate(2026, 12, 15));
        if (how == "panel") {
            QString idd;
            for (const QJsonValue& line : m_shop.server().rows("venteh.php"))
                idd = line.toObject().value("idd").toString();
            bool done = false;
            sale::cri2(idd, this, [&done](const WriteResult& answer) { done = answer.ok; });
            QTRY_VERIFY(done);
        } else {
            QVERIFY(!takeBack("104").isEmpty());
        }
        at(QDate(2026, 12, 16));
        const QHash<QString, qint64> before = days();
        QCOMPARE(before.value("2026-12-14") + before.value("2026-12-15"), 0);

        auto screen = openStock();
        search(*screen, "104");
        QTRY_VERIFY(screen->lotTable()->isVisible());
        QCOMPARE(menuOf(screen->lotTable(), 0, kMenu, "Modifier").size(), 4);
        QPointer<QDialog> edit;
        QTRY_VERIFY((edit = screen->findChild<QDialog*>("editLot")));
        for (const auto& [key, text] : {std::pair{"prixg", prixg}, std::pair{"prixt", prixt}}) {
            auto* field = edit->findChild<QLineEdit*>(QString::fromLatin1(key));
            field->selectAll();
            QTest::keyClicks(field, text);
        }
        QuestionSeam::setNextAnswer(0); // " modifier ": the sales follow
        QTest::mouseClick(edit->findChild<QPushButton*>("modifier"), Qt::LeftButton);
        QTRY_VERIFY(edit->findChild<QLineEdit*>("prixg")->text().isEmpty());
        QCOMPARE(QuestionSeam::asked().size(), 1);

        const QHash<QString, qint64> after = days();
        QCOMPARE(after.value("2026-12-14"), sold);
        QCOMPARE(after.value("2026-12-15"), back);
        QCOMPARE(after.value("2026-12-16"), 0);
        // The lot's figures: the line given back is not a sale of the lot.
        clickCell(screen->lotTable(), 0, kName);
        QVERIFY2(screen->card(0)->figure().contains("Quantité vendue:0\n"),
                 qPrintable(screen->card(0)->figure()));
        edit->close();
    }
};

QTEST_MAIN(TestStockSales)
#include "tst_stocksales.moc"
