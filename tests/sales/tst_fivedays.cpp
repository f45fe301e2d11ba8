// Five shop days across a year's end, sold and taken back at the shop's two counters on one
// shop-server, the way the sellers do it: cash and credit sales recorded by F1, payments on
// the credit screen, returns by F3, by bon and from the today's panel, a lot edit that carries
// its new price over to the sales, and a sale price corrected in the sales history. After each
// day every screen's figures are read again for every day so far: the sales history's cards,
// the month chart's bar, the dashboard's month and year, the credit screen's totals and the
// client's purchase slips. Each day's takings must equal the drawer kept below by hand, and a
// closed day (a closed month, a closed year) must show what it showed when it closed.
#include "accounts/cridi.h"
#include "counter/enter.h"
#include "counter/enter3.h"
#include "counter/returns.h"
#include "menupick.h"
#include "platform/questionseam.h"
#include "platform/recordingprintservice.h"
#include "purchaseshop.h"
#include "records/clock.h"
#include "records/numberformat.h"
#include "sales/bars.h"
#include "sales/ckientachat.h"
#include "sales/clientbons.h"
#include "sales/dashboardstate.h"
#include "sales/vente_details.h"
#include "settings/preferencestore.h"
#include "shell/todaypanel.h"
#include "shell/vent.h"
#include "stock/stock.h"
#include "suggestionpick.h"
#include "widgets/figurecard.h"
#include "widgets/language.h"
#include "widgets/listtable.h"
#include "widgets/suggestionfield.h"

#include <QAbstractButton>
#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace shop;
using namespace shop::testing;
using namespace Qt::StringLiterals;

namespace {

// The history's cards that tell a day's money: takings, wholesale value, profit, their
// averages, payments and money given back. ("Crédit:" is what the day's rows owe now, which
// a later payment rightly lowers.)
const QList<int> kMoneyCards{0, 1, 2, 3, 4, 6, 7};

QList<ServerRow> rowsOf(const QJsonArray& array)
{
    QList<ServerRow> rows;
    for (const QJsonValue& value : array) {
        const QJsonObject object = value.toObject();
        ServerRow row;
        for (auto it = object.begin(); it != object.end(); ++it)
            row.insert(it.key(), it.value().toString());
        rows << row;
    }
    return rows;
}

QString money(qint64 amount)
{
    return formatMoney(double(amount)) + u"DA"_s;
}

// One day as the screens show it.
struct DayShown {
    QStringList cards; // kMoneyCards' figures
    qint64 bar = 0;    // the month chart's bar of the day
    bool operator==(const DayShown&) const = default;
    friend char* toString(const DayShown& d)
    {
        return qstrdup(qPrintable(u"cards [%1], bar %2"_s.arg(d.cards.join(u" | ")).arg(d.bar)));
    }
};

// A month or a year on the dashboard: turnover and profit.
struct PeriodShown {
    double sales = 0, profit = 0;
    bool operator==(const PeriodShown&) const = default;
    friend char* toString(const PeriodShown& p)
    {
        return qstrdup(qPrintable(u"sales %1, profit %2"_s.arg(p.sales).arg(p.profit)));
    }
};

} // namespace

class TestFiveDays : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    PurchaseShop m_shop;
    std::unique_ptr<enter> m_first;
    std::unique_ptr<enter3> m_second;
    std::unique_ptr<Hands> m_a, m_b; // the first counter's seller, the second's
    QDateTime m_now;

    QMap<QDate, qint64> m_drawer;        // by day, cash in less cash out
    QMap<QDate, DayShown> m_closed;      // each closed day as it showed at its close
    QMap<QString, PeriodShown> m_months; // each closed month ("yyyy-MM") on the dashboard
    QMap<QString, PeriodShown> m_years;  // each closed year ("yyyy")
    QMap<QString, qint64> m_owed;        // by bon sold on credit, what its client still owes
    QMap<QString, QString> m_client;     // by bon sold on credit, its client
    QMap<QString, QString> m_named;      // by bon sold to a client picked by phone, the phone
    std::unique_ptr<RecordingPrintService> m_printer;

    // --- the shop's time --------------------------------------------------------------------

    void openDay(const QDate& day)
    {
        m_now = QDateTime(day, QTime(9, 0));
        tick();
        m_drawer.insert(day, 0);
    }
    // A minute goes by between two things the sellers do, on the program's clock and the
    // server's alike.
    void tick()
    {
        m_now = m_now.addSecs(60);
        Clock::setFixed(m_now);
        m_shop.server().setNow(m_now);
    }
    QDate today() const { return m_now.date(); }

    // --- what the server holds ------------------------------------------------------------

    QList<ServerRow> lines() { return rowsOf(m_shop.server().rows(u"venteh.php"_s)); }

    // The sold line (not a return line) of `codebar` sold on `day`, the last one.
    ServerRow soldLine(const QString& codebar, const QDate& day)
    {
        ServerRow found;
        for (const ServerRow& line : lines()) {
            if (line.value(u"codebar") == codebar && line.value(u"numbon") != codebar &&
                line.value(u"date") == day.toString(u"yyyy-MM-dd"))
                found = line;
        }
        return found;
    }

    bool returned(const QString& idd)
    {
        for (const ServerRow& line : lines()) {
            if (line.value(u"idd") == idd)
                return line.value(u"retour").toDouble() != 0;
        }
        return false;
    }

    // --- the sellers' hands -----------------------------------------------------------------

    // Products scanned into a counter's cart, then F1: the purchase recorded, the cart
    // emptied. The bon the server stored them under.
    QString sell(Hands& hands, const QStringList& codes, const QString& client = {},
                 const QString& payment = {})
    {
        tick();
        for (const QString& code : codes) {
            if (!hands.scan(code))
                return QTest::qFail(qPrintable(u"%1 did not reach the cart"_s.arg(code)), __FILE__,
                                    __LINE__),
                       QString();
        }
        if (!client.isEmpty() && !hands.credit(0, client, payment))
            return QTest::qFail("the credit row was not stored", __FILE__, __LINE__), QString();
        if (!hands.command(CounterCommand::RecordAndClear) || !hands.cart().isEmpty())
            return QTest::qFail("F1 did not record the purchase", __FILE__, __LINE__), QString();
        return soldLine(codes.first(), today()).value(u"numbon");
    }

    // The first counter's purchase for a client picked by phone ("Vente Cleint"), its roll
    // ticket printed; `client` and `payment` put its first line on credit first.
    QString sellToClient(const QStringList& codes, const QString& phone, const QString& client = {},
                         const QString& payment = {})
    {
        tick();
        for (const QString& code : codes) {
            if (!m_a->scan(code))
                return QTest::qFail("a scan did not reach the cart", __FILE__, __LINE__), QString();
        }
        if (!client.isEmpty() && !m_a->credit(0, client, payment))
            return QTest::qFail("the credit row was not stored", __FILE__, __LINE__), QString();
        QSignalSpy finished(m_first.get(), &enter::recordingFinished);
        auto* button =
            qobject_cast<QAbstractButton*>(m_first->findChild<QObject*>(u"venteClient"_s));
        if (!button)
            return QTest::qFail("no client sale button", __FILE__, __LINE__), QString();
        QTest::mouseClick(button, Qt::LeftButton);
        auto* search = m_first->findChild<SuggestionField*>(u"clientSearch"_s);
        if (!search || !pickSuggestion(search, phone, 0))
            return QTest::qFail("the client was not picked", __FILE__, __LINE__), QString();
        auto* paper = m_first->findChild<QDialog*>(u"paperDialog"_s);
        if (!paper)
            return QTest::qFail("no paper dialog", __FILE__, __LINE__), QString();
        const qsizetype jobs = m_printer->requests().size();
        QTest::mouseClick(paper->findChild<QPushButton*>(u"ticket"_s), Qt::LeftButton);
        // The ticket goes to the printer once the purchase is stored; the printer prints it.
        if (QTest::qWaitFor([&] { return m_printer->requests().size() > jobs; }, 8000))
            m_printer->finish(PrintService::Outcome::Printed);
        if (!(!finished.isEmpty() || finished.wait(8000)) ||
            !QTest::qWaitFor([&] { return m_a->cart().isEmpty(); }, 5000))
            return QTest::qFail("the client's purchase was not recorded", __FILE__, __LINE__),
                   QString();
        const QString bon = soldLine(codes.first(), today()).value(u"numbon");
        m_named.insert(bon, phone);
        return bon;
    }

    // F3 and the barcode typed: the line taken back must be `idd`.
    void returnByBarcode(Hands& hands, const QString& codebar, const QString& idd)
    {
        tick();
        QCOMPARE(hands.returnByBarcode(codebar), idd);
        QVERIFY(returned(idd));
    }

    // The return by bon: the bon typed and ended by Enter, the icon of the line of `idd`
    // pressed.
    void returnFromBon(Hands& hands, ReturnDesk* desk, const QString& bon, const QString& idd)
    {
        tick();
        auto* button = hands.screen()->findChild<QToolButton*>(u"retourDate"_s);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([desk] { return desk->dialog() && desk->dialog()->isVisible(); },
                                3000));
        auto* field = desk->dialog()->findChild<QLineEdit*>(u"returnField"_s);
        QTest::keyClicks(field, bon);
        if (QPointer<QLineEdit> still(field); still && still->isVisible())
            QTest::keyClick(field, Qt::Key_Return);
        // The icons that can still be pressed, once the bon's lines are drawn: the lines
        // already taken back keep none.
        QList<QPointer<QToolButton>> icons;
        const auto drawn = [&] {
            icons.clear();
            QDialog* dialog = desk->dialog();
            if (!dialog || dialog->objectName() != u"bonDialog"_s)
                return false;
            for (QToolButton* icon : dialog->findChildren<QToolButton*>(u"returnLine"_s))
                if (icon->isVisible() && icon->isEnabled())
                    icons << icon;
            return !icons.isEmpty();
        };
        QVERIFY2(QTest::qWaitFor(drawn, 5000), qPrintable(u"bon %1 shows no line"_s.arg(bon)));
        QCOMPARE(icons.size(), 1);
        QSignalSpy taken(desk, &ReturnDesk::lineReturned);
        QTest::mouseClick(icons.first(), Qt::LeftButton);
        QVERIFY2(!taken.isEmpty() || taken.wait(5000), qPrintable(desk->message()));
        QCOMPARE(taken.first().first().toString(), idd);
        if (desk->dialog())
            desk->dialog()->close();
        QVERIFY(returned(idd));
    }

    // The today's panel of the home screen: the line's return button in the local list.
    void returnFromPanel(const QString& idd)
    {
        tick();
        TodaySales sales(u"0550123456"_s);
        QWidget home;
        home.resize(1200, 700);
        TodayPanel panel(sales, Language::french(), Qt::red, {}, &home);
        home.show();
        panel.open();
        const auto at = [&] {
            for (int i = 0; i < sales.fil().size(); ++i)
                if (sales.fil().at(i).value(u"idd") == idd)
                    return i;
            return -1;
        };
        QVERIFY(QTest::qWaitFor([&] { return at() >= 0; }, 5000));
        panel.offlineSection()->click();
        const auto button = [&]() -> QToolButton* {
            QWidget* cell = panel.offlineList()->cellWidget(at(), 6);
            return cell ? cell->findChild<QToolButton*>(u"return"_s) : nullptr;
        };
        QVERIFY(QTest::qWaitFor([&] { return button() != nullptr; }, 5000));
        QTest::mouseClick(button(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return returned(idd); }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return !sales.isReturning(idd); }, 5000));
    }

    // The credit screen: the client picked, "Peimont" on the row of her bon, the amount
    // typed and confirmed.
    void pay(const QString& bon, qint64 amount)
    {
        tick();
        const QString client = m_client.value(bon);
        cridi screen;
        screen.resize(1200, 700);
        screen.show();
        QVERIFY(QTest::qWaitFor([&] { return screen.listsLoaded(); }, 5000));
        QVERIFY(pickSuggestion(screen.searchField(), client, 0));
        QVERIFY(QTest::qWaitFor([&] { return !screen.clientRows().isEmpty(); }, 5000));
        int position = -1;
        for (int i = 0; i < screen.clientRows().size(); ++i)
            if (screen.clientRows().at(i).value(u"numbon") == bon)
                position = i;
        QVERIFY(position >= 0);
        QSignalSpy written(&screen, &cridi::written);
        pickFromMenu(screen.clientTable(), position, 7, u"Peimont"_s);
        QDialog* dialog = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (QDialog* d : screen.findChildren<QDialog*>())
                    if (d->isVisible() && d->findChild<QLineEdit*>(u"paymentField"_s))
                        dialog = d;
                return dialog != nullptr;
            },
            3000));
        QTest::keyClicks(dialog->findChild<QLineEdit*>(u"paymentField"_s), QString::number(amount));
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"ok"_s), Qt::LeftButton);
        QVERIFY(!written.isEmpty() || written.wait(8000));
        m_owed[bon] -= amount;
        m_drawer[today()] += amount;
    }

    // "Modifier" on the lot of `codebar` in the stock screen: a new sale price saved, and the
    // question whether the sales take it answered "modifier".
    void editLotPrice(const QString& codebar, const QString& price)
    {
        tick();
        stock screen;
        screen.resize(1366, 700);
        screen.show();
        QVERIFY(QTest::qWaitFor([&] { return screen.listsLoaded(); }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return !screen.wholeStock().isEmpty(); }, 5000));
        screen.barcodeField()->setText(codebar);
        QVERIFY(QTest::qWaitFor([&] { return screen.lotTable()->model()->rowCount() == 1; }, 5000));
        pickFromMenu(screen.lotTable(), 0, screen.lotTable()->model()->columnCount() - 1,
                     u"Modifier"_s);
        auto* edit = screen.findChild<QDialog*>(u"editLot"_s);
        QVERIFY(edit);
        auto* field = edit->findChild<QLineEdit*>(u"prixt"_s);
        field->clear();
        QTest::keyClicks(field, price);
        QuestionSeam::setNextAnswer(0);
        QTest::mouseClick(edit->findChild<QPushButton*>(u"modifier"_s), Qt::LeftButton);
        // The sales' edit is done once the dialog's fields are emptied.
        QVERIFY(QTest::qWaitFor([&] { return field->text().isEmpty(); }, 5000));
        QVERIFY(edit->findChild<QLabel*>(u"error"_s)->text().isEmpty());
    }

    // The sales history of today: the line of `idd` ticked, "edit", its texts typed with a
    // new sale price.
    void editLineSalePrice(const QString& idd, const QString& price)
    {
        tick();
        vente_details screen;
        QSignalSpy loaded(&screen, &vente_details::linesLoaded);
        QSignalSpy credits(&screen, &vente_details::creditsLoaded);
        screen.resize(1366, 768);
        screen.show();
        QVERIFY(loaded.count() > 0 || loaded.wait());
        QVERIFY(credits.count() > 0 || credits.wait());
        QTest::keyClicks(screen.dateSearchField(), today().toString(Qt::ISODate));
        QTest::mouseClick(screen.searchButton(), Qt::LeftButton);
        screen.onSelectedRow(true, idd);
        QDialog* dialog = screen.openLineEdit();
        QVERIFY(dialog);
        ServerRow line;
        for (const ServerRow& row : lines())
            if (row.value(u"idd") == idd)
                line = row;
        const QList<std::pair<QString, QString>> typed{{u"purchase"_s, line.value(u"prixg")},
                                                       {u"sale"_s, price},
                                                       {u"return"_s, u"0"_s},
                                                       {u"quantity"_s, line.value(u"qt")}};
        for (const auto& [name, text] : typed) {
            auto* field = dialog->findChild<QLineEdit*>(name);
            QVERIFY(field);
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, text);
        }
        QSignalSpy done(&screen, &vente_details::actionDone);
        QuestionSeam::setNextAnswer(0);
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"modifier"_s), Qt::LeftButton);
        QVERIFY(!done.isEmpty() || done.wait());
    }

    // --- what the screens show ----------------------------------------------------------------

    DayShown dayShown(const QDate& day)
    {
        DayShown shown;
        vente_details screen;
        QSignalSpy loaded(&screen, &vente_details::linesLoaded);
        QSignalSpy credits(&screen, &vente_details::creditsLoaded);
        screen.resize(1366, 768);
        screen.show();
        if (!(loaded.count() > 0 || loaded.wait()) || !(credits.count() > 0 || credits.wait()))
            return shown;
        QTest::keyClicks(screen.dateSearchField(), day.toString(Qt::ISODate));
        QTest::mouseClick(screen.searchButton(), Qt::LeftButton);
        for (int card : kMoneyCards)
            shown.cards << screen.cards().at(card)->caption() + screen.cards().at(card)->figure();
        const dash::Partial<QList<dash::salery>> bars = dash::monthBars(lines(), day);
        shown.bar = bars.ok() ? bars.value.at(day.day() - 1).amount : -1;
        return shown;
    }

    // The dashboard opened on `day`: its month and its year.
    std::pair<PeriodShown, PeriodShown> dashboardOn(const QDate& day)
    {
        Clock::setFixed(QDateTime(day, QTime(12, 0)));
        DashboardState state;
        state.start();
        const bool in = QTest::qWaitFor([&state] { return state.pending() == 0; }, 10000);
        Clock::setFixed(m_now);
        if (!in)
            return {{-1, -1}, {-1, -1}};
        const DashboardFigures& f = state.figures();
        return {{f.ventemois, f.benemois}, {f.venteanne, f.beneanne}};
    }

    // What the credit screen says is owed by all, and by the client of `bon` picked.
    std::pair<QString, QString> creditScreenOwed(const QString& client)
    {
        cridi screen;
        screen.resize(1200, 700);
        screen.show();
        if (!QTest::qWaitFor([&] { return screen.listsLoaded(); }, 5000))
            return {};
        const QString all = screen.totalLabel(0)->text();
        if (!pickSuggestion(screen.searchField(), client, 0) ||
            !QTest::qWaitFor([&] { return !screen.clientRows().isEmpty(); }, 5000))
            return {all, QString()};
        return {all, screen.totalLabel(2)->text()};
    }

    // The client's purchase slips: what each bon of hers still owes.
    QMap<QString, qint64> slipsOwed(const QString& phone)
    {
        ckientachat screen;
        QSignalSpy loaded(&screen, &ckientachat::linesLoaded);
        screen.show();
        if (!(loaded.count() > 0 || loaded.wait()))
            return {};
        screen.chooseClient(phone, phone);
        QMap<QString, qint64> owed;
        for (const bons::ClientBon& bon : screen.listed())
            owed.insert(bon.numbon, bon.credit());
        return owed;
    }

    // Every screen read again at the end of `day`, which closes it.
    void closeDay()
    {
        const QDate day = today();
        const QString after = u"after %1"_s.arg(day.toString(Qt::ISODate));
        // Every day so far: today's takings are the drawer's, a closed day shows what it did.
        for (auto it = m_drawer.cbegin(); it != m_drawer.cend(); ++it) {
            const DayShown shown = dayShown(it.key());
            const QString what = u"%1, %2"_s.arg(it.key().toString(Qt::ISODate), after);
            QVERIFY2(!shown.cards.isEmpty(), qPrintable(what));
            QVERIFY2(shown.cards.first().endsWith(money(it.value())),
                     qPrintable(u"%1: takings %2, the drawer %3"_s.arg(what, shown.cards.first())
                                    .arg(it.value())));
            QVERIFY2(shown.bar == it.value(),
                     qPrintable(
                         u"%1: bar %2, the drawer %3"_s.arg(what).arg(shown.bar).arg(it.value())));
            if (m_closed.contains(it.key()))
                QVERIFY2(shown == m_closed.value(it.key()),
                         qPrintable(u"%1 shows %2, it showed %3"_s.arg(
                             what, QString::fromUtf8(toString(shown)),
                             QString::fromUtf8(toString(m_closed.value(it.key()))))));
            else
                m_closed.insert(it.key(), shown);
        }
        // The dashboard: this month and year are the drawer's, a closed one shows what it did.
        qint64 month = 0, year = 0;
        for (auto it = m_drawer.cbegin(); it != m_drawer.cend(); ++it) {
            month += it.key().month() == day.month() && it.key().year() == day.year() ? *it : 0;
            year += it.key().year() == day.year() ? *it : 0;
        }
        const auto [shownMonth, shownYear] = dashboardOn(day);
        QVERIFY2(shownMonth.sales == double(month),
                 qPrintable(
                     u"%1: month %2, the drawer %3"_s.arg(after).arg(shownMonth.sales).arg(month)));
        QVERIFY2(
            shownYear.sales == double(year),
            qPrintable(u"%1: year %2, the drawer %3"_s.arg(after).arg(shownYear.sales).arg(year)));
        m_months.insert(day.toString(u"yyyy-MM"), shownMonth);
        m_years.insert(day.toString(u"yyyy"), shownYear);
        for (auto it = m_months.cbegin(); it != m_months.cend(); ++it) {
            if (it.key() == day.toString(u"yyyy-MM"))
                continue;
            const QDate first = QDate::fromString(it.key() + u"-01"_s, u"yyyy-MM-dd");
            QCOMPARE(dashboardOn(first.addMonths(1).addDays(-1)).first, it.value());
        }
        for (auto it = m_years.cbegin(); it != m_years.cend(); ++it) {
            if (it.key() == day.toString(u"yyyy"))
                continue;
            QCOMPARE(dashboardOn(QDate(it.key().toInt(), 12, 31)).second, it.value());
        }
        // What the clients owe: the credit screen and their slips.
        qint64 owed = 0;
        for (qint64 o : std::as_const(m_owed))
            owed += o;
        for (auto it = m_client.cbegin(); it != m_client.cend(); ++it) {
            qint64 hers = 0;
            for (auto o = m_owed.cbegin(); o != m_owed.cend(); ++o)
                hers += m_client.value(o.key()) == it.value() ? *o : 0;
            const auto [all, client] = creditScreenOwed(it.value());
            QVERIFY2(
                all.endsWith(formatWhole(double(owed)) + u"DA"_s),
                qPrintable(u"%1: the credit screen says %2, owed %3"_s.arg(after, all).arg(owed)));
            QVERIFY2(
                client.endsWith(formatReal(double(hers)) + u"DA"_s),
                qPrintable(
                    u"%1: %2's total says %3, owed %4"_s.arg(after, it.value(), client).arg(hers)));
        }
        // The slips of the clients picked at the counter: what each bon still owes.
        for (auto it = m_named.cbegin(); it != m_named.cend(); ++it) {
            const QMap<QString, qint64> slips = slipsOwed(it.value());
            QVERIFY2(slips.contains(it.key()),
                     qPrintable(u"%1: no slip for bon %2 among [%3]"_s.arg(
                         after, it.key(), QStringList(slips.keys()).join(u", "))));
            QVERIFY2(slips.value(it.key()) == m_owed.value(it.key()),
                     qPrintable(u"%1: bon %2's slip owes %3, the client %4"_s.arg(after, it.key())
                                    .arg(slips.value(it.key()))
                                    .arg(m_owed.value(it.key()))));
        }
    }

private slots:
    void initTestCase()
    {
        if (const QString skip = m_shop.prepare(); !skip.isEmpty())
            QSKIP(qPrintable(skip));
        QVERIFY(m_dir.isValid());
    }

    void cleanupTestCase()
    {
        m_printer.reset();
        m_a.reset();
        m_b.reset();
        m_first.reset();
        m_second.reset();
        m_shop.tearDown();
        Clock::reset();
    }

    void fiveDaysKeepEveryClosedDay()
    {
        m_now = QDateTime(QDate(2026, 12, 30), QTime(8, 0));
        Clock::setFixed(m_now);
        QVERIFY(m_shop.setUp(m_dir.path()));
        m_shop.server().setNow(m_now);
        PreferenceStore::instance().setText(u"motdepass"_s, u"yes"_s);
        m_printer = std::make_unique<RecordingPrintService>();
        m_shop.server().write(u"addclient.php"_s,
                              {{u"nom"_s, u"Karim"_s}, {u"telephone"_s, u"0661000111"_s}});
        m_shop.server().write(u"addclient.php"_s,
                              {{u"nom"_s, u"Omar"_s}, {u"telephone"_s, u"0770000222"_s}});
        m_first = std::make_unique<enter>(u"Amal"_s);
        m_second = std::make_unique<enter3>();
        QVERIFY(QTest::qWaitFor([&] { return !m_first->catalogue().isEmpty(); }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return !m_second->catalogue().isEmpty(); }, 5000));
        m_a = std::make_unique<Hands>(m_first.get());
        m_b = std::make_unique<Hands>(m_second.get());
        m_first->show();
        m_second->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_first.get()));
        QVERIFY(QTest::qWaitForWindowExposed(m_second.get()));

        // Day 1. A: a Sac and a Stylo for Karim, 750. B: a Veste on credit to Lina, 500 paid
        // of 1,500; a Cahier, 100. Drawer 1,350.
        openDay(QDate(2026, 12, 30));
        const QString first = sellToClient({u"101"_s, u"104"_s}, u"0661000111"_s);
        QVERIFY(!first.isEmpty());
        const QString lina = sell(*m_b, {u"102"_s}, u"Lina"_s, u"500"_s);
        QVERIFY(!lina.isEmpty());
        m_client.insert(lina, u"Lina"_s);
        m_owed.insert(lina, 1000);
        QVERIFY(!sell(*m_b, {u"105"_s}).isEmpty());
        m_drawer[today()] = 750 + 500 + 100;
        closeDay();
        if (QTest::currentTestFailed())
            return;

        // Day 2. A: a Jean, 3,200. Lina pays 400. B: the Stylo of day 1 back by F3, 250
        // out. A: a Ceinture, 650, taken back from the today's panel. Drawer 3,350.
        openDay(QDate(2026, 12, 31));
        QVERIFY(!sell(*m_a, {u"106"_s}).isEmpty());
        m_drawer[today()] += 3200;
        pay(lina, 400);
        returnByBarcode(*m_b, u"104"_s, soldLine(u"104"_s, QDate(2026, 12, 30)).value(u"idd"));
        m_drawer[today()] -= 250;
        QVERIFY(!sell(*m_a, {u"103"_s}).isEmpty());
        m_drawer[today()] += 650;
        returnFromPanel(soldLine(u"103"_s, today()).value(u"idd"));
        m_drawer[today()] -= 650;
        QCOMPARE(m_drawer.value(today()), 3350);
        closeDay();
        if (QTest::currentTestFailed())
            return;

        // Day 3, a new year. A: the Sac of day 1 back from its bon (its Stylo already back),
        // 500 out. B: a T-shirt recorded at 1,200, the client paid 1,100: the price corrected
        // in the history. The Veste's lot goes up to 1,600, the sales told so: Lina's line of
        // day 1 stays. Drawer 600.
        openDay(QDate(2027, 1, 1));
        returnFromBon(*m_a, m_first->returnDesk(), first,
                      soldLine(u"101"_s, QDate(2026, 12, 30)).value(u"idd"));
        m_drawer[today()] -= 500;
        QVERIFY(!sell(*m_b, {u"107"_s}).isEmpty());
        editLineSalePrice(soldLine(u"107"_s, today()).value(u"idd"), u"1100"_s);
        m_drawer[today()] += 1100;
        editLotPrice(u"102"_s, u"1600"_s);
        closeDay();
        if (QTest::currentTestFailed())
            return;

        // Day 4. A: a Ceinture for Omar on credit, nothing paid. Omar pays 300, Lina the 600
        // left. A: Lina's Veste back from its bon: the 1,500 she paid goes back. Drawer -600.
        openDay(QDate(2027, 1, 2));
        const QString omar = sellToClient({u"103"_s}, u"0770000222"_s, u"Omar"_s, u"0"_s);
        QVERIFY(!omar.isEmpty());
        m_client.insert(omar, u"Omar"_s);
        m_owed.insert(omar, 650);
        pay(omar, 300);
        pay(lina, 600);
        returnFromBon(*m_a, m_first->returnDesk(), lina,
                      soldLine(u"102"_s, QDate(2026, 12, 30)).value(u"idd"));
        m_drawer[today()] -= 1500;
        QCOMPARE(m_drawer.value(today()), -600);
        closeDay();
        if (QTest::currentTestFailed())
            return;

        // Day 5. A: two Cahiers, 200, taken back from the panel. A: the Jean of day 2 back by
        // F3, 3,200 out. B: F3 on the Ceinture: the one still out is Omar's, his 300 goes
        // back and he owes nothing. Drawer -3,500.
        openDay(QDate(2027, 1, 3));
        tick();
        QVERIFY(m_a->scan(u"105"_s));
        QVERIFY(m_a->setQuantity(0, 2));
        QVERIFY(m_a->command(CounterCommand::RecordAndClear));
        m_drawer[today()] += 200;
        returnFromPanel(soldLine(u"105"_s, today()).value(u"idd"));
        m_drawer[today()] -= 200;
        returnByBarcode(*m_a, u"106"_s, soldLine(u"106"_s, QDate(2026, 12, 31)).value(u"idd"));
        m_drawer[today()] -= 3200;
        returnByBarcode(*m_b, u"103"_s, soldLine(u"103"_s, QDate(2027, 1, 2)).value(u"idd"));
        m_drawer[today()] -= 300;
        m_owed[omar] = 0;
        m_owed[lina] = 0;
        QCOMPARE(m_drawer.value(today()), -3500);
        closeDay();
    }
};

QTEST_MAIN(TestFiveDays)
#include "tst_fivedays.moc"
