// One rule, read by every reader of sale lines: a day's figures are that day's money. A sale
// counts on its own day as it was paid, a return on the day it was made, what a return gives
// back is what was paid for its pieces, and a closed day never changes because of a later
// return. The lines are those a real shop-server stores after each return path, made by the
// counters' own return forms, the today's panel and the line edits.
#include "accounts/creditpayment.h"
#include "accounts/creditrules.h"
#include "counter/returns.h"
#include "documents/facture.h"
#include "fixtures.h"
#include "pdfcheck.h"
#include "platform/questionseam.h"
#include "records/clock.h"
#include "records/localserver.h"
#include "records/numberformat.h"
#include "records/rowdecoder.h"
#include "records/salemoney.h"
#include "records/salerecord.h"
#include "records/takeback.h"
#include "sales/bars.h"
#include "sales/charts.h"
#include "sales/clientbons.h"
#include "sales/dashboardstate.h"
#include "sales/lineedits.h"
#include "sales/vente_details.h"
#include "server_fixture.h"
#include "settings/preferencestore.h"
#include "shell/vent.h"
#include "stock/stockrules.h"
#include "testenv.h"
#include "widgets/figurecard.h"
#include "widgets/listtable.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <tuple>

using namespace shop;
using namespace shop::testing;
using namespace Qt::StringLiterals;

namespace {

const QString kPhone = QStringLiteral("0555123456");
// The client of the four days of February.
const QString kKarim = QStringLiteral("0777000111");

// A cart line as the counter holds it; `paid` for a line sold on credit.
ServerRow cartLine(const QString& name, const QString& codebar, const QString& price,
                   const QString& quantity, const QString& paid = QStringLiteral("0"))
{
    return {{"id", "1"},         {"nomproduit", name}, {"prixg", "100"},     {"prixt", price},
            {"priixbini", "50"}, {"prixbini2", "50"},  {"codebar", codebar}, {"verssement", paid},
            {"cridi", "0"},      {"qt", quantity},     {"prixg2", "100"}};
}

sale::Seller seller(const QString& bon)
{
    return {QStringLiteral("Samir"), bon, QStringLiteral("client"), kPhone};
}

} // namespace

class TestReturnsMoney : public QObject
{
    Q_OBJECT
    ServerFixture m_server;
    QDateTime m_now;
    QTemporaryDir m_dir;

    QList<ServerRow> sales()
    {
        const ServerFixture::Reply reply = m_server.get(QStringLiteral("/torvane/venteh.php"));
        const Result<QList<ServerRow>> rows = decodeRows(reply.body, "utf-8");
        return rows ? *rows : QList<ServerRow>();
    }

    // The sold line of bon `bon` and its position in the list, as a return dialog finds it.
    std::pair<ServerRow, qsizetype> sold(const QString& bon)
    {
        const QList<ServerRow> rows = sales();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows[i].value(u"numbon") == bon)
                return {rows[i], i};
        }
        return {};
    }

    // What the client still owes on the screens' credit row.
    qint64 creditOwed()
    {
        const ServerFixture::Reply reply = m_server.get(QStringLiteral("/torvane/crid1.php"));
        const Result<QList<ServerRow>> rows = decodeRows(reply.body, "utf-8");
        qint64 owed = 0;
        for (const ServerRow& row : rows ? *rows : QList<ServerRow>())
            owed += row.value(u"prixt").toLongLong() - row.value(u"cridii").toLongLong();
        return owed;
    }

    void sell(const ServerRow& line, const QString& bon, qint64 lineNumber)
    {
        const Result<FormFields> form =
            sale::saleLineForm(line, lineNumber, QStringLiteral("null"), seller(bon), m_now);
        QVERIFY(form);
        m_server.write(QStringLiteral("advente.php"), *form);
    }

    void post(const QString& script, const FormFields& form)
    {
        bool done = false, ok = false;
        LocalServer::write(script, form, LocalServer::newWriteKey(), this,
                           [&](const WriteResult& answer) { done = true, ok = answer.ok; });
        QTRY_VERIFY(done);
        QVERIFY(ok);
    }

    void markReturned(const QString& nom)
    {
        bool done = false, ok = false;
        sale::cri2(nom, this, [&](const WriteResult& answer) { done = true, ok = answer.ok; });
        QTRY_VERIFY(done);
        QVERIFY(ok);
    }

    // F3, "Retour un  produit" and the return by bon of an older line: the return line, then
    // the sold line marked.
    void returnWithLine(const QString& bon)
    {
        const auto [line, position] = sold(bon);
        const Result<FormFields> form =
            sale::returnLineForm(line, position, false, seller("0"), m_now);
        QVERIFY(form);
        post(QString::fromLatin1(sale::kScript), *form);
        markReturned(line.value(u"idd"));
    }

    // The counters' return desk, driven as the seller drives it.
    QWidget m_counter;
    QList<ServerRow> m_held; // the sale lines the counter holds
    const QList<ServerRow> m_noRows{};
    std::unique_ptr<ReturnDesk> m_desk;
    bool m_clothing = false; // the desk's shop kind

    // A day of the shop: the server's clock and the program's.
    void at(const QDate& day, int hour = 11)
    {
        m_now = QDateTime(day, QTime(hour, 0));
        m_server.setNow(m_now);
        Clock::setFixed(m_now);
    }

    void sellTo(const ServerRow& line, const QString& bon, qint64 lineNumber, const QString& phone)
    {
        const Result<FormFields> form = sale::saleLineForm(
            line, lineNumber, QStringLiteral("null"),
            sale::Seller{QStringLiteral("Samir"), bon, QStringLiteral("Karim"), phone}, m_now);
        QVERIFY(form);
        m_server.write(QStringLiteral("advente.php"), *form);
    }

    void creditRow(const QString& product, const QString& prixt, const QString& paid,
                   const QString& bon, const QString& quantity)
    {
        m_server.write(QStringLiteral("cridi.php"), {{"nom", "Karim"},
                                                     {"prenom", ""},
                                                     {"card", ""},
                                                     {"telephone", "Karim"},
                                                     {"nomproduit", product},
                                                     {"prixt", prixt},
                                                     {"prixg", "100"},
                                                     {"priixbini", "0"},
                                                     {"cridi", paid},
                                                     {"numbon", bon},
                                                     {"qut", quantity}});
    }

    QList<ServerRow> creditRows()
    {
        const ServerFixture::Reply reply = m_server.get(QStringLiteral("/torvane/crid1.php"));
        const Result<QList<ServerRow>> rows = decodeRows(reply.body, "utf-8");
        return rows ? *rows : QList<ServerRow>();
    }

    ReturnDesk& desk()
    {
        if (!m_desk) {
            ReturnsHost host;
            host.screen = &m_counter;
            host.language = Language::french();
            host.seller = [] {
                return sale::Seller{QStringLiteral("Samir"), QStringLiteral("0"),
                                    QStringLiteral("Karim"), kKarim};
            };
            host.sales = [this]() -> const QList<ServerRow>& { return m_held; };
            host.reloadSales = [this] { m_held = sales(); };
            host.catalogue = [this]() -> const QList<ServerRow>& { return m_noRows; };
            host.reloadCatalogue = [] {};
            host.focusScan = [] {};
            host.clothing = m_clothing;
            m_desk = std::make_unique<ReturnDesk>(host, ReturnDesk::Counter::Second);
        }
        return *m_desk;
    }

    // The return by bon: the bon's number typed, then the icon of each of its first `count`
    // lines pressed, one right after the other.
    void returnByBon(const QString& bon, int count = 1)
    {
        ReturnDesk& returns = desk();
        m_held = sales();
        QSignalSpy returned(&returns, &ReturnDesk::lineReturned);
        returns.openBon();
        QVERIFY(returns.dialog());
        QTest::keyClicks(returns.dialog()->findChild<QLineEdit*>("returnField"), bon);
        QPointer<QDialog> shown;
        QTRY_VERIFY((shown = m_counter.findChild<QDialog*>("bonDialog")));
        // The first line's icon that can be pressed: a pressed one waits for its return.
        const auto next = [&shown]() -> QToolButton* {
            if (!shown)
                return nullptr;
            for (QToolButton* icon : shown->findChildren<QToolButton*>("returnLine")) {
                if (icon->isVisible() && icon->isEnabled())
                    return icon;
            }
            return nullptr;
        };
        for (int i = 0; i < count; ++i) {
            QTRY_VERIFY2(next(),
                         qPrintable(QStringLiteral("bon %1 shown: %2").arg(bon).arg(bool(shown))));
            QTest::mouseClick(next(), Qt::LeftButton);
        }
        QTRY_COMPARE_WITH_TIMEOUT(returned.size(), count, 10000);
        QVERIFY(returns.message().isEmpty());
        if (shown)
            shown->close();
        QTRY_VERIFY(!shown); // gone before the next bon's dialog is looked for
    }

    // F3 on the second counter: the barcode scanned, ended by Enter.
    void returnByBarcode(const QString& codebar)
    {
        ReturnDesk& returns = desk();
        QSignalSpy returned(&returns, &ReturnDesk::lineReturned);
        returns.openReturn(returns::Quantity::Any);
        QLineEdit* field = returns.dialog()->findChild<QLineEdit*>("returnField");
        QTest::keyClicks(field, codebar);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(returned.size(), 1, 10000);
    }

    // The today's panel's return of the day's lines of these bons.
    void returnFromPanel(const QStringList& bons)
    {
        TodaySales panel(QString(), this);
        panel.getdata();
        QTRY_VERIFY(!panel.venteau().isEmpty());
        panel.reset();
        QStringList idds;
        for (const ServerRow& row : QList<ServerRow>(panel.venteau())) {
            if (bons.contains(row.value(u"numbon"))) {
                idds.append(row.value(u"idd"));
                panel.returnLocal(row);
            }
        }
        QCOMPARE(idds.size(), bons.size());
        QTRY_VERIFY(std::none_of(idds.cbegin(), idds.cend(),
                                 [&panel](const QString& idd) { return panel.isReturning(idd); }));
    }

    // A line sold on credit to Karim under `bon`, of size `size`, `paid` at the counter, and
    // its credit row naming it as the credit dialog posts it.
    void sellOnCredit(const QString& name, const QString& codebar, const QString& price,
                      const QString& paid, const QString& bon,
                      const QString& size = QStringLiteral("null"))
    {
        ServerRow line = cartLine(name, codebar, price, "1", paid);
        if (paid == u"0")
            line.insert("cridi", price);
        line.insert("taille", size);
        const Result<FormFields> form = sale::saleLineForm(
            line, 1, size,
            sale::Seller{QStringLiteral("Samir"), bon, QStringLiteral("Karim"), kKarim}, m_now);
        QVERIFY(form);
        m_server.write(QStringLiteral("advente.php"), *form);
        m_server.write(QStringLiteral("cridi.php"), sale::namingLine({{"nom", "Karim"},
                                                                      {"prenom", ""},
                                                                      {"card", ""},
                                                                      {"telephone", "Karim"},
                                                                      {"nomproduit", name},
                                                                      {"prixt", price},
                                                                      {"prixg", "100"},
                                                                      {"priixbini", "0"},
                                                                      {"cridi", paid},
                                                                      {"numbon", bon},
                                                                      {"qut", "1"}},
                                                                     line));
    }

    // The credit row of `bon` and size.
    ServerRow creditRowOf(const QString& bon, const QString& size = QStringLiteral("null"))
    {
        for (const ServerRow& row : creditRows())
            if (row.value(u"numbon") == bon && row.value(u"taille") == size)
                return row;
        return {};
    }

    // A payment typed on the credit screen: the screen's own chain of posts, sent.
    CreditPayment* payOn(const QString& bon, const QString& amount,
                         const QString& size = QStringLiteral("null"))
    {
        const ServerRow row = creditRowOf(bon, size);
        const qint64 total = row.value(u"cridii").toLongLong() + amount.toLongLong();
        const Result<FormFields> line =
            credit::paymentLine(QStringLiteral("Samir"), amount, m_now, row.value(u"id"));
        auto* payment = new CreditPayment(
            row.value(u"id"), amount, QString::number(total), row.value(u"cridii"), *line,
            credit::settledRow(creditRows(), row.value(u"id"), amount), m_now);
        return payment;
    }
    bool paid(CreditPayment* payment)
    {
        QSignalSpy stored(payment, &CreditPayment::stored);
        QSignalSpy failed(payment, &CreditPayment::failed);
        QSignalSpy refused(payment, &CreditPayment::refused);
        payment->send();
        return QTest::qWaitFor(
                   [&] { return !stored.isEmpty() || !failed.isEmpty() || !refused.isEmpty(); },
                   10000) &&
               !stored.isEmpty();
    }

    // The money of each day of the month of `day` (31 days), taken in less given back, as
    // every screen's rule counts it over the server's decoded answer.
    QList<qint64> monthDays(const QDate& day)
    {
        QList<qint64> out(31, 0);
        const QList<ServerRow> lines = sales();
        const sale::ReturnRecords records(lines);
        const QString month = day.toString(u"yyyy-MM");
        for (const ServerRow& line : lines) {
            const QDate date = QDate::fromString(line.value(u"date"), u"yyyy-MM-dd");
            const Result<sale::LineMoney> money = sale::lineMoney(line, records.elsewhere(line));
            if (line.value(u"mois") == month && date.isValid() && money)
                out[date.day() - 1] += qRound64(money->takings - money->givenBack);
        }
        return out;
    }

    // The amount the bon dialog shows under a line's price, before it is taken back, once it
    // reads `expected` (the credit rows arrive after the lines), or what it read last.
    QString handBackShown(const QString& bon, const QString& expected)
    {
        ReturnDesk& returns = desk();
        m_held = sales();
        returns.openBon();
        QTest::keyClicks(returns.dialog()->findChild<QLineEdit*>("returnField"), bon);
        QPointer<QDialog> shown;
        (void)QTest::qWaitFor([&] { return (shown = m_counter.findChild<QDialog*>("bonDialog")); },
                              5000);
        QLabel* label = nullptr;
        QString text;
        (void)QTest::qWaitFor(
            [&] {
                label = shown ? shown->findChild<QLabel*>("handBack") : nullptr;
                text = label ? label->text() : QString();
                return text == expected;
            },
            5000);
        if (shown)
            shown->close();
        (void)QTest::qWaitFor([&] { return !shown; }, 5000);
        return text;
    }

    // Four days of February for Karim, the shop's drawer kept by hand beside them.
    void fourDaysOfFebruary()
    {
        // Day 1: a Coque, then three; a Stylo; a manual line of 200; a Sac on credit, nothing
        // paid; two screens on credit, 5,000 paid. The Coque, the Stylo and the manual line
        // are returned from the today's panel. Drawer: 6,450 in, 700 out: 5,750.
        at(QDate(2026, 2, 2));
        sellTo(cartLine("Coque", "2201", "250", "1"), "201", 1, kKarim);
        sellTo(cartLine("Coque", "2201", "250", "3"), "202", 2, kKarim);
        sellTo(cartLine("Stylo", "2203", "250", "1"), "203", 3, kKarim);
        ServerRow manual = cartLine("Housse", "0", "200", "1");
        manual.insert("id", "0");
        sellTo(manual, "0", 0, kKarim);
        ServerRow sac = cartLine("Sac", "2204", "1000", "1");
        sac.insert("cridi", "1000");
        sellTo(sac, "204", 4, kKarim);
        creditRow("Sac", "1000", "0", "204", "1");
        sellTo(cartLine("Ecran", "2205", "22000", "2", "5000"), "205", 5, kKarim);
        creditRow("Ecran", "44000", "5000", "205", "2");
        returnFromPanel({"201", "203", "0"});
        // Day 2: the three Coques come back by bon; a Stylo sold. 250 in, 750 out: -500.
        at(QDate(2026, 2, 3));
        returnByBon("202");
        sellTo(cartLine("Stylo", "2203", "250", "1"), "206", 1, kKarim);
        // Day 3: Karim pays 400 of the Sac on the credit screen; F3 takes back yesterday's
        // Stylo; the screens come back by bon, the 5,000 paid for them given back. 400 in,
        // 5,250 out: -4,850.
        at(QDate(2026, 2, 4));
        const Result<FormFields> payment = credit::paymentLine("Samir", "400", m_now);
        QVERIFY(payment);
        post(QStringLiteral("advente.php"), *payment);
        QString sacRow;
        for (const ServerRow& row : creditRows()) {
            if (row.value(u"numbon") == u"204")
                sacRow = row.value(u"id");
        }
        QVERIFY(!sacRow.isEmpty());
        post(QStringLiteral("cridi2.php"), {{"nom", sacRow}, {"cridi", "400"}});
        returnByBarcode("2203");
        returnByBon("205");
        // Day 4: the Sac comes back by bon, the 400 paid for it given back; three chargers
        // at 300 sold, 100 of each given back by a price typed in the line edit. 900 in, 700
        // out: 200.
        at(QDate(2026, 2, 5));
        returnByBon("204");
        sellTo(cartLine("Chargeur", "2207", "300", "3"), "207", 1, kKarim);
        const Result<FormFields> edit = history::lineEditForm(
            sold("207").first.value(u"idd"), {QStringLiteral("100"), QStringLiteral("300"),
                                              QStringLiteral("100"), QStringLiteral("3")});
        QVERIFY(edit);
        post(QStringLiteral("vente.php"), *edit);
    }

    // One day's figures as the screens show them: the sales history's cards of the day
    // (takings, profit, given back), the month chart's bar of the day, and the dashboard's
    // month profit and sales, the clock on that day.
    struct DayFigures {
        QString takings, profit, givenBack;
        qint64 bar = 0;
        double monthProfit = 0, monthSales = 0;
        QString payments;     // the history's instalments card, apart from the comparison
        double yearSales = 0; // the dashboard's year, apart from the comparison
        bool operator==(const DayFigures& o) const
        {
            return std::tie(takings, profit, givenBack, bar, monthProfit, monthSales) ==
                   std::tie(o.takings, o.profit, o.givenBack, o.bar, o.monthProfit, o.monthSales);
        }
        friend char* toString(const DayFigures& f)
        {
            return qstrdup(
                qPrintable(QStringLiteral("takings %1, profit %2, given back %3, bar %4, "
                                          "month profit %5, month sales %6")
                               .arg(f.takings, f.profit, f.givenBack)
                               .arg(f.bar)
                               .arg(f.monthProfit)
                               .arg(f.monthSales)));
        }
    };
    DayFigures dayFigures(const QDate& day)
    {
        DayFigures f;
        vente_details screen;
        QSignalSpy loaded(&screen, &vente_details::linesLoaded);
        screen.resize(1366, 768);
        screen.show();
        if (!loaded.wait())
            return f;
        QTest::keyClicks(screen.dateSearchField(), day.toString(Qt::ISODate));
        QTest::mouseClick(screen.searchButton(), Qt::LeftButton);
        f.takings = screen.cards().at(0)->figure();
        f.profit = screen.cards().at(2)->figure();
        f.givenBack = screen.cards().at(7)->figure();
        f.payments = screen.cards().at(6)->figure();
        const dash::Partial<QList<dash::salery>> bars = dash::monthBars(sales(), day);
        f.bar = bars.ok() ? bars.value.at(day.day() - 1).amount : -1;
        const QDateTime now = m_now;
        Clock::setFixed(QDateTime(day, QTime(12, 0)));
        DashboardState state;
        state.start();
        (void)QTest::qWaitFor([&state] { return state.pending() == 0; }, 10000);
        f.monthProfit = state.figures().benemois;
        f.monthSales = state.figures().ventemois;
        f.yearSales = state.figures().venteanne;
        Clock::setFixed(now);
        return f;
    }
    // The sales history's line edit of the sold line of `bon`, as the screen sends it.
    void editLine(const QString& bon, const history::EditTexts& texts)
    {
        const ServerRow line = sold(bon).first;
        QVERIFY(!history::refusesReturnPrice(texts, line));
        post(QStringLiteral("vente.php"),
             history::forLine(history::lineEditForm(line.value(u"idd"), texts).value(), line));
    }

private slots:
    void initTestCase()
    {
        const QString skip = m_server.prepareBackend();
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        usePreferencesInTempDir();
        PreferenceStore::instance().setText("langage", "Francer");
        PreferenceStore::instance().setText("motdepass", "yes");
        PreferenceStore::instance().setText("logo", writeLogo(m_dir));
        PreferenceStore::instance().setText("facebook", "https://example.org/shop");
        m_server.start();
        pointServerAt(m_server.url(QString()));

        fourDaysOfFebruary();
        if (QTest::currentTestFailed())
            return;

        // The day before, 2026-03-14: two sales brought back today, the lamp by its bon, the
        // two T-shirts by F3.
        m_now = QDateTime(QDate(2026, 3, 14), QTime(9, 5));
        m_server.setNow(m_now);
        sell(cartLine("Lampe", "4004", "400", "1"), "104", 1);
        sell(cartLine("Tshirt", "8008", "1200", "2"), "110", 2);
        // Today.
        m_now = QDateTime(QDate(2026, 3, 15), QTime(10, 20));
        m_server.setNow(m_now);
        sell(cartLine("Casque", "1001", "600", "2"), "101", 1);
        sell(cartLine("Cable", "2002", "300", "1"), "102", 2);
        sell(cartLine("Pile", "3003", "500", "1"), "103", 3);
        sell(cartLine("Filtre", "5005", "250", "1"), "105", 4);
        sell(cartLine("Souris", "6006", "150", "1"), "106", 5);
        sell(cartLine("Clavier", "7007", "5000", "1"), "107", 6);
        // Two screens at 22,000 on credit, 5,000 paid, and the client's credit row.
        sell(cartLine("Ecran", "9009", "22000", "2", "5000"), "108", 7);
        m_server.write(QStringLiteral("cridi.php"), {{"nom", "client"},
                                                     {"prenom", ""},
                                                     {"card", ""},
                                                     {"telephone", "client"},
                                                     {"nomproduit", "Ecran"},
                                                     {"prixt", "44000"},
                                                     {"prixg", "100"},
                                                     {"priixbini", "21900"},
                                                     {"cridi", "5000"},
                                                     {"numbon", "108"},
                                                     {"qut", "2"}});
        sell(cartLine("Montre", "1212", "1000", "2"), "109", 8);

        returnWithLine("101");                         // F3, two pieces, sold today
        returnWithLine("102");                         // "Retour un  produit"
        markReturned(sold("103").first.value(u"idd")); // by bon, sold today: the mark only
        returnWithLine("104");                         // by bon, sold yesterday
        returnWithLine("110");                         // F3, sold yesterday
        markReturned(sold("106").first.value(u"unm")); // today's panel, cloud list: by unm
        // Today's panel, local list: the filter, and the screens sold on credit.
        TodaySales panel(QString(), this);
        QSignalSpy changed(&panel, &TodaySales::changed);
        panel.getdata();
        QTRY_VERIFY(!panel.venteau().isEmpty());
        panel.reset();
        for (const ServerRow& row : QList<ServerRow>(panel.venteau())) {
            if (row.value(u"numbon") == u"105" || row.value(u"numbon") == u"108")
                panel.returnLocal(row);
        }
        QTRY_VERIFY(!panel.isReturning(sold("105").first.value(u"idd")) &&
                    !panel.isReturning(sold("108").first.value(u"idd")));
        // The credit row is lowered once the return is in (creditReturnLowersTheDebt).
        (void)QTest::qWaitFor([this] { return creditOwed() == 0; }, 3000);
        // A return price typed in the line edit: 500 of each watch's 1,000 goes back.
        const Result<FormFields> edit = history::lineEditForm(
            sold("109").first.value(u"idd"), {QStringLiteral("100"), QStringLiteral("1000"),
                                              QStringLiteral("500"), QStringLiteral("2")});
        QVERIFY(edit);
        post(QStringLiteral("vente.php"), *edit);
        // A lot edit carried over to its sale lines of the day: its return line keeps its name.
        post(QStringLiteral("edit_vente.php"), {{"codebar", "2002"},
                                                {"nomproduit", "Cable USB"},
                                                {"id", "1"},
                                                {"prixg", "100"},
                                                {"prixt", "300"},
                                                {"priixbini", "200.0"},
                                                {"prixg2", "100"},
                                                {"prixbini2", "200.0"}});
        // A defect goes to the supplier: no money, no sale line.
        post(QString::fromLatin1(sale::kDefectScript), {{"nomproduit", "Clavier"},
                                                        {"codebar", "7007"},
                                                        {"prixg", "100"},
                                                        {"nomfornuseur", "Sarl"}});
        // A year ago, a line whose price does not read: a search of its month stops there.
        m_server.setNow(QDateTime(QDate(2025, 2, 10), QTime(9, 0)));
        m_server.write(QString::fromLatin1(sale::kScript), {{"id", "1"},
                                                            {"nomproduit", "Mascara"},
                                                            {"prixg", "100"},
                                                            {"prixt", "4x0"},
                                                            {"priixbini", "50"},
                                                            {"codebar", "1313"},
                                                            {"time", "x"},
                                                            {"qt", "1"},
                                                            {"numbon", "111"},
                                                            {"telephone", "0666000000"}});
        m_server.setNow(m_now);
        Clock::setFixed(m_now);
    }

    void cleanupTestCase()
    {
        m_desk.reset();
        Clock::reset();
        m_server.stop();
    }

    void storedLinesAreAsTheCountersLeaveThem()
    {
        // Four return lines (the barcode as the bon number): F3 and "Retour un  produit"
        // today, the lamp and the T-shirts of yesterday; the cable's kept as recorded by the
        // lot edit. Nine sold lines carry a return, the watch's a part of its price.
        QStringList returnLines;
        int marked = 0;
        for (const ServerRow& line : sales()) {
            if (line.value(u"retour").toDouble() <= 0 ||
                !line.value(u"date").startsWith(u"2026-03"))
                continue;
            if (line.value(u"numbon") == line.value(u"codebar"))
                returnLines.append(line.value(u"nomproduit"));
            else
                ++marked;
        }
        QCOMPARE(returnLines, (QStringList{"Casque(R)", "Cable(R)", "Lampe(R)", "Tshirt(R)"}));
        QCOMPARE(marked, 9);
    }

    void historyCardsAndSheet_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("text"); // a text search after the period's, or empty
        QTest::addColumn<QString>("takings");
        QTest::addColumn<QString>("givenBack");
        QTest::addColumn<QString>("credit");
        QTest::addColumn<QString>("bestSeller");
        QTest::addColumn<QString>("bestUnits");
        QTest::addColumn<double>("searchTotal");
        QTest::addColumn<QString>("searchCount");
        QTest::addColumn<qint64>("bar"); // the chart's bar of the day or month; -1: none
        // 2026-03-14, closed before today's returns: the lamp 400 and two T-shirts 2,400 came
        // in, nothing went out.
        QTest::newRow("sale, returned a later day: its own day")
            << "2026-03-14"
            << ""
            << "2800.00DA"
            << "0.00DA"
            << "0.00DA"
            << "Tshirt"
            << "2" << 0.0 << "0" << qint64(2800);
        // 2026-03-15. In: headset 1,200 + cable 300 + battery 500 + filter 250 + mouse 150 +
        // keyboard 5,000 + screens 5,000 paid of 44,000 + watches 2,000 = 14,400. Out: the
        // five of today taken back whole (1,200 + 300 + 500 + 250 + 150), yesterday's lamp 400
        // and T-shirts 2,400, the 5,000 paid for the screens (never the 44,000), and 500 of
        // each watch = 11,200. The day holds 3,200. The screens' credit row owes nothing more.
        // Pieces: the keyboard 1, the watches 2 (kept, a part of their price back), the lamp
        // -1 and the T-shirts -2: the watches lead.
        QTest::newRow("a day of returns") << "2026-03-15"
                                          << ""
                                          << "3200.00DA"
                                          << "11200.00DA"
                                          << "0.00DA"
                                          << "Montre"
                                          << "2" << 0.0 << "0" << qint64(3200);
        // Text searches within the day: the watches kept 1,000 of 2,000 from 2 pieces; the
        // screens brought 5,000 in and gave them back; the T-shirts came back today.
        QTest::newRow("text: partial return price") << "2026-03-15"
                                                    << "montre"
                                                    << "3200.00DA"
                                                    << "11200.00DA"
                                                    << "0.00DA"
                                                    << "Montre"
                                                    << "2" << 1000.0 << "2" << qint64(-1);
        QTest::newRow("text: credit line returned") << "2026-03-15"
                                                    << "ecran"
                                                    << "3200.00DA"
                                                    << "11200.00DA"
                                                    << "0.00DA"
                                                    << "Montre"
                                                    << "2" << 0.0 << "0" << qint64(-1);
        QTest::newRow("text: return of an earlier day") << "2026-03-15"
                                                        << "tshirt"
                                                        << "3200.00DA"
                                                        << "11200.00DA"
                                                        << "0.00DA"
                                                        << "Montre"
                                                        << "2" << -2400.0 << "-2" << qint64(-1);
        // The edited return line still gives back the cable's 300, once.
        QTest::newRow("text: edited return line") << "2026-03-15"
                                                  << "cable"
                                                  << "3200.00DA"
                                                  << "11200.00DA"
                                                  << "0.00DA"
                                                  << "Montre"
                                                  << "2" << 0.0 << "0" << qint64(-1);
        // The month: 2,800 + 14,400 in, 11,200 out.
        QTest::newRow("month") << "2026-03"
                               << ""
                               << "6000.00DA"
                               << "11200.00DA"
                               << "0.00DA"
                               << "Montre"
                               << "2" << 0.0 << "0" << qint64(6000);
        QTest::newRow("text: month, sale and return of two days")
            << "2026-03"
            << "tshirt"
            << "6000.00DA"
            << "11200.00DA"
            << "0.00DA"
            << "Montre"
            << "2" << 0.0 << "0" << qint64(-1);

        // Karim's four days of February (fourDaysOfFebruary), each as its drawer closed it.
        // Day 1: 6,450 in, 700 out; the three Coques (returned the next day) lead.
        QTest::newRow("february, day 1") << "2026-02-02"
                                         << ""
                                         << "5750.00DA"
                                         << "700.00DA"
                                         << "0.00DA"
                                         << "Coque"
                                         << "3" << 0.0 << "0" << qint64(5750);
        // The Coque returned from the panel that day gave back its 250; the three kept theirs.
        QTest::newRow("february, day 1: the Coques") << "2026-02-02"
                                                     << "coque"
                                                     << "5750.00DA"
                                                     << "700.00DA"
                                                     << "0.00DA"
                                                     << "Coque"
                                                     << "3" << 750.0 << "3" << qint64(-1);
        // Day 2: 250 in, 750 out; a day below 0 draws its bar below the axis.
        QTest::newRow("february, day 2") << "2026-02-03"
                                         << ""
                                         << "-500.00DA"
                                         << "750.00DA"
                                         << "0.00DA"
                                         << "Stylo"
                                         << "1" << 0.0 << "0" << qint64(-500);
        // Day 3: the payment of 400 in, the Stylo and the 5,000 paid for the screens out; no
        // product sold: no best seller, said "aucun".
        QTest::newRow("february, day 3") << "2026-02-04"
                                         << ""
                                         << "-4850.00DA"
                                         << "5250.00DA"
                                         << "0.00DA"
                                         << "aucun"
                                         << "0" << 0.0 << "0" << qint64(-4850);
        QTest::newRow("february, day 3: the screens") << "2026-02-04"
                                                      << "ecran"
                                                      << "-4850.00DA"
                                                      << "5250.00DA"
                                                      << "0.00DA"
                                                      << "aucun"
                                                      << "0" << -5000.0 << "-2" << qint64(-1);
        // Day 4: the chargers' 900 in; the Sac's 400 and 100 of each charger out.
        QTest::newRow("february, day 4") << "2026-02-05"
                                         << ""
                                         << "200.00DA"
                                         << "700.00DA"
                                         << "0.00DA"
                                         << "Chargeur"
                                         << "3" << 0.0 << "0" << qint64(200);
        QTest::newRow("february") << "2026-02"
                                  << ""
                                  << "600.00DA"
                                  << "7400.00DA"
                                  << "0.00DA"
                                  << "Chargeur"
                                  << "3" << 0.0 << "0" << qint64(600);
    }
    void historyCardsAndSheet()
    {
        QFETCH(QString, period);
        QFETCH(QString, text);
        QFETCH(QString, takings);
        QFETCH(QString, givenBack);
        QFETCH(QString, credit);
        QFETCH(QString, bestSeller);
        QFETCH(QString, bestUnits);
        QFETCH(double, searchTotal);
        QFETCH(QString, searchCount);
        QFETCH(qint64, bar);
        // The charts: the day's bar of its month, the month's bar of its year.
        if (bar >= 0) {
            const bool day = period.size() == 10;
            const QDate date = QDate::fromString(day ? period : period + u"-01", Qt::ISODate);
            const dash::Partial<QList<dash::salery>> bars =
                day ? dash::monthBars(sales(), date) : dash::yearBars(sales(), date);
            QVERIFY2(bars.ok(), qPrintable(bars.error));
            QCOMPARE(bars.value.at((day ? date.day() : date.month()) - 1).amount, bar);
        }
        vente_details screen;
        QSignalSpy loaded(&screen, &vente_details::linesLoaded);
        screen.resize(1366, 768);
        screen.show();
        QVERIFY(loaded.wait());
        QTest::keyClicks(screen.dateSearchField(), period);
        QTest::mouseClick(screen.searchButton(), Qt::LeftButton);
        QTest::keyClicks(screen.textSearchField(), text);
        const QList<FigureCard*>& cards = screen.cards();
        QCOMPARE(cards.at(0)->caption(), QStringLiteral("Ventes totales:"));
        QCOMPARE(cards.at(0)->figure(), takings);
        QCOMPARE(cards.at(5)->figure(), credit);
        QCOMPARE(cards.at(7)->caption(), QStringLiteral("Retour: "));
        QCOMPARE(cards.at(7)->figure(), givenBack);
        QCOMPARE(cards.at(8)->caption(), QStringLiteral("Produit plus vendu:"));
        QCOMPARE(cards.at(8)->figure(), bestSeller);
        QCOMPARE(cards.at(9)->figure(), bestUnits);
        QCOMPARE(cards.at(10)->figure(), formatReal(searchTotal));
        QCOMPARE(cards.at(11)->figure(), searchCount);
        if (!text.isEmpty())
            return;

        // The sales sheet prints the same figures.
        QDialog* dialog = screen.openSalesSheet();
        auto* document = dialog->findChild<facture*>();
        QVERIFY(document);
        const Result<pdf::Document> built = document->_generatePdf(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, {}));
        QVERIFY2(built, qPrintable(built ? QString() : built.error()));
        const Result<QByteArray> bytes = pdf::toPdf(*built);
        QVERIFY2(bytes, qPrintable(bytes ? QString() : bytes.error()));
        const QString sheet = pdfText(*bytes);
        const auto amount = [](const QString& card) -> QString { return card.chopped(5) + u".0"; };
        QVERIFY2(sheet.contains(QStringLiteral("Total:") + amount(takings) + QStringLiteral(" DA")),
                 qPrintable(sheet));
        QVERIFY2(
            sheet.contains(QStringLiteral("Retour:") + amount(givenBack) + QStringLiteral(" DA:")),
            qPrintable(sheet));
        dialog->close();
    }

    void stoppedSearchResetsEveryCard()
    {
        vente_details screen;
        QSignalSpy loaded(&screen, &vente_details::linesLoaded);
        screen.resize(1366, 768);
        screen.show();
        QVERIFY(loaded.wait());
        QList<QString> fresh;
        for (const FigureCard* card : screen.cards())
            fresh.append(card->figure());
        QTest::keyClicks(screen.dateSearchField(), QStringLiteral("2026-03-15"));
        QTest::mouseClick(screen.searchButton(), Qt::LeftButton);
        QCOMPARE(screen.cards().at(8)->figure(), QStringLiteral("Montre"));
        // A new period: the field is tapped, emptied and typed; the search stops at the line
        // whose price does not read.
        QTest::mouseClick(screen.dateSearchField(), Qt::LeftButton);
        screen.dateSearchField()->clear();
        QTest::keyClicks(screen.dateSearchField(), QStringLiteral("2025-02"));
        QTest::mouseClick(screen.searchButton(), Qt::LeftButton);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(screen.cards().at(i)->figure(), fresh.at(i));
    }

    void creditReturnLowersTheDebt()
    {
        // 44,000 owed less 5,000 paid; the 39,000 left is no longer owed for pieces given back.
        QCOMPARE(creditOwed(), 0);
    }

    void clientSlipsCountWhatTheClientKept()
    {
        const bons::ClientPurchases found = bons::clientPurchases(sales(), kPhone);
        QVERIFY(found.error.isEmpty());
        qint64 total = 0, owed = 0;
        for (const bons::ClientBon& bon : found.bons) {
            total += bon.total;
            owed += bon.credit();
            // A bon taken back whole comes to nothing, the screens' owe nothing more; the
            // watches' keeps what was not given back.
            if (bon.numbon == u"109")
                QCOMPARE(bon.total, 1000);
            else if (bon.numbon != u"107")
                QCOMPARE(bon.total, 0);
        }
        QCOMPARE(total, 6000);
        QCOMPARE(owed, 0);
    }

    // Karim's slips and account after February: he kept the three chargers (600 of their
    // price, 100 of each given back); every line he bought on credit came back, so his
    // account shows neither a debt nor a payment for them, and each return gave back what he
    // had paid, at the counter and later.
    void februaryClientKeptAndOwes()
    {
        const bons::ClientPurchases found = bons::clientPurchases(sales(), kKarim);
        QVERIFY(found.error.isEmpty());
        qint64 total = 0, owed = 0;
        for (const bons::ClientBon& bon : found.bons) {
            total += bon.total;
            owed += bon.credit();
        }
        QCOMPARE(total, 600);
        QCOMPARE(owed, 0);
        // Their credit rows are closed, not deleted: what he paid is in his history, given
        // back, and he owes nothing for them.
        for (const ServerRow& row : creditRows()) {
            if (row.value(u"numbon") == u"204" || row.value(u"numbon") == u"205") {
                QCOMPARE(row.value(u"etat"), u"rendu"_s);
                QCOMPARE(row.value(u"prixt"), row.value(u"cridii"));
                QCOMPARE(row.value(u"rendu"), row.value(u"cridii"));
            }
        }
        QMap<QString, QString> refunds;
        for (const ServerRow& line : sales()) {
            if (line.value(u"nomproduit").endsWith(u"(R)") &&
                line.value(u"date").startsWith(u"2026-02"))
                refunds.insert(line.value(u"nomproduit"), line.value(u"verssement"));
        }
        QCOMPARE(
            refunds,
            (QMap<QString, QString>{
                {"Coque(R)", "0"}, {"Stylo(R)", "0"}, {"Ecran(R)", "5000"}, {"Sac(R)", "400"}}));
    }

    // Two lines of one bon on credit, one paid 300 at the counter and one not, taken back by
    // bon the next day one right after the other: each gives back what was paid for it, both
    // credit rows close, and neither return undoes the other.
    void twoQuickReturnsOfOneBonsCredit()
    {
        const QString other = QStringLiteral("0666111222");
        at(QDate(2026, 1, 10));
        ServerRow owed = cartLine("Gant", "2301", "800", "1");
        owed.insert("cridi", "800");
        sellTo(owed, "301", 1, other);
        creditRow("Gant", "800", "0", "301", "1");
        sellTo(cartLine("Gant", "2301", "800", "1", "300"), "301", 2, other);
        creditRow("Gant", "800", "300", "301", "1");
        at(QDate(2026, 1, 11));
        returnByBon("301", 2);
        for (const ServerRow& row : creditRows())
            if (row.value(u"numbon") == u"301")
                QVERIFY2(row.value(u"etat") == u"rendu", qPrintable(row.value(u"cridii")));
        QStringList refunds;
        for (const ServerRow& line : sales()) {
            if (line.value(u"nomproduit") == u"Gant(R)")
                refunds.append(line.value(u"verssement"));
        }
        refunds.sort();
        QCOMPARE(refunds, (QStringList{"0", "300"}));
        // The days: 300 in on the 10th, 300 out on the 11th.
        const dash::Partial<QList<dash::salery>> bars =
            dash::monthBars(sales(), QDate(2026, 1, 10));
        QCOMPARE(bars.value.at(9).amount, 300);
        QCOMPARE(bars.value.at(10).amount, -300);
        at(QDate(2026, 3, 15), 10);
    }

    void reprintLeavesTheReturnedProductOut()
    {
        // The today's panel prints a bon again from the day's lines.
        const sale::BonGathering bon = sale::gatherBon(sales(), {}, QStringLiteral("101"));
        QCOMPARE(bon.total, 0.0);
        QVERIFY(bon.lines.isEmpty());
        QCOMPARE(sale::gatherBon(sales(), {}, QStringLiteral("107")).total, 5000.0);
        // The watches were kept, 500 of each given back: the ticket lists them at what was kept.
        const sale::BonGathering watches = sale::gatherBon(sales(), {}, QStringLiteral("109"));
        QCOMPARE(watches.lines.size(), 1);
        QCOMPARE(watches.total, 1000.0);
    }

    void dashboardAndCharts()
    {
        // prixt × qt, the dashboard's measure of a sale: 2,800 yesterday and 53,400 today, less
        // what went back at that measure: 1,200 + 300 + 500 + 250 + 150 + 400 + 2,400 + the
        // screens' 44,000 (their debt is gone too) + 1,000 of the watches = 50,200: 6,000.
        // Profit: every sale taken back whole cancels with its return; the keyboard's 50 and
        // the watches' 1,800 (900 a piece after their line edit) stay, less the 1,000 given
        // back on the kept watches: 850.
        DashboardState state;
        state.start();
        QTRY_COMPARE(state.pending(), 0);
        QCOMPARE(state.figures().ventemois, 6000.0);
        QCOMPARE(state.figures().venteanne, 6000.0 + 600.0); // February's 600
        QCOMPARE(state.figures().benemois, 850.0);

        // The month chart's bars: prixt × qt, plus the payment of a credit sale. Yesterday
        // 2,800 stays; today the screens count 44,000 + 5,000 in and out.
        const dash::Partial<QList<dash::salery>> bars = dash::monthBars(sales(), m_now.date());
        QVERIFY2(bars.ok(), qPrintable(bars.error));
        QCOMPARE(bars.value.at(13).amount, 2800);
        QCOMPARE(bars.value.at(14).amount, 3200);
    }

    // Karim's jean, 3,000 on credit, 400 paid at the counter and 600 on the credit screen,
    // taken back by bon the next day: the dialog says to hand back 1,000 before it is done,
    // the return gives back 1,000, and his credit row stays in his history, closed: paid
    // 1,000, given back 1,000, owing nothing.
    void creditLineReturnedKeepsTheClientsHistory()
    {
        CreditPayment::useFolder(m_dir.path());
        at(QDate(2026, 4, 6));
        sellOnCredit("Jean", "2601", "3000", "400", "401");
        at(QDate(2026, 4, 7));
        QVERIFY(paid(payOn("401", "600")));
        at(QDate(2026, 4, 8));
        QCOMPARE(handBackShown("401", sale::handBackText(1000).first),
                 sale::handBackText(1000).first);
        returnByBon("401");
        const ServerRow row = creditRowOf("401");
        QVERIFY2(row.contains(u"id"), "the client's credit row is gone");
        QCOMPARE(row.value(u"etat"), u"rendu"_s);
        QCOMPARE(row.value(u"cridii"), u"1000"_s);
        QCOMPARE(row.value(u"rendu"), u"1000"_s);
        QCOMPARE(row.value(u"prixi"), u"3000"_s);
        QCOMPARE(credit::owedText(row).value().toDouble(), 0.0);
        // The credit screen and slip name it taken back.
        QVERIFY2(sale::creditProduct(row).first.startsWith(u"Jean (retourné, rendu 1"),
                 qPrintable(sale::creditProduct(row).first));
        QCOMPARE(monthDays(QDate(2026, 4, 8)).mid(5, 3), (QList<qint64>{400, 600, -1000}));
        at(QDate(2026, 3, 15), 10);
    }

    // A credit paid off in one go on the credit screen, then its line taken back: the return
    // gives back what was paid (2,400), not nothing.
    void settledCreditReturnedGivesBackWhatWasPaid()
    {
        CreditPayment::useFolder(m_dir.path());
        at(QDate(2026, 4, 13));
        sellOnCredit("Veste", "2602", "2400", "0", "402");
        at(QDate(2026, 4, 14));
        QVERIFY(paid(payOn("402", "2400")));
        QVERIFY2(creditRowOf("402").contains(u"id"), "the settled row was deleted");
        at(QDate(2026, 4, 15));
        returnByBon("402");
        QStringList refunds;
        for (const ServerRow& line : sales())
            if (line.value(u"nomproduit") == u"Veste(R)")
                refunds << line.value(u"verssement");
        QCOMPARE(refunds, QStringList{u"2400"_s});
        const QList<qint64> days = monthDays(QDate(2026, 4, 15));
        QCOMPARE(days.at(12), 0);
        QCOMPARE(days.at(14), -2400);
        QCOMPARE(creditRowOf("402").value(u"etat"), u"rendu"_s);
        at(QDate(2026, 3, 15), 10);
    }

    // A clothing shop: a jean in M and in L on one bon, both on credit, 500 paid later on
    // the M row. Taking M back gives back the 500 and closes the M row; L still owes all.
    void twoSizesOnCreditReturnTheirOwnRow()
    {
        CreditPayment::useFolder(m_dir.path());
        m_clothing = true;
        m_desk.reset();
        at(QDate(2026, 4, 20));
        sellOnCredit("Jean", "2603", "2400", "0", "403", "L");
        sellOnCredit("Jean", "2603", "2400", "0", "403", "M");
        at(QDate(2026, 4, 21));
        QVERIFY(paid(payOn("403", "500", "M")));
        at(QDate(2026, 4, 22));
        // The bon dialog lists L first; M is the second line.
        ReturnDesk& returns = desk();
        m_held = sales();
        QSignalSpy returned(&returns, &ReturnDesk::lineReturned);
        returns.openBon();
        QTest::keyClicks(returns.dialog()->findChild<QLineEdit*>("returnField"), u"403"_s);
        QPointer<QDialog> shown;
        QTRY_VERIFY((shown = m_counter.findChild<QDialog*>("bonDialog")));
        QTRY_COMPARE(shown->findChildren<QToolButton*>("returnLine").size(), 2);
        QToolButton* medium = shown->findChildren<QToolButton*>("returnLine").at(1);
        QTest::mouseClick(medium, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(returned.size(), 1, 10000);
        shown->close();
        QCOMPARE(creditRowOf("403", "M").value(u"etat"), u"rendu"_s);
        QCOMPARE(creditRowOf("403", "M").value(u"rendu"), u"500"_s);
        QCOMPARE(creditRowOf("403", "L").value(u"etat"), QString());
        QCOMPARE(creditRowOf("403", "L").value(u"prixt"), u"2400"_s);
        QCOMPARE(creditRowOf("403", "L").value(u"cridii"), u"0"_s);
        QCOMPARE(monthDays(QDate(2026, 4, 22)).at(21), -500);
        m_clothing = false;
        m_desk.reset();
        at(QDate(2026, 3, 15), 10);
    }

    // A payment typed on the credit screen whose posts are held up while the line is taken
    // back: once the row is closed the server refuses the payment, so the shop keeps no money
    // for goods it took back, and the return gave back what was paid when it was made.
    void paymentInFlightWhileItsLineIsReturned()
    {
        CreditPayment::useFolder(m_dir.path());
        at(QDate(2026, 4, 27));
        sellOnCredit("Manteau", "2604", "3000", "0", "404");
        at(QDate(2026, 4, 28));
        QPointer<CreditPayment> late = payOn("404", "700");
        const QString row = late->rowId();
        returnByBon("404");
        QVERIFY(!paid(late));
        // Refused on a closed row, nothing of it was stored: it is let go, not kept to be
        // finished later.
        QTRY_VERIFY(!late);
        QVERIFY(!CreditPayment::pendingFor(row));
        QCOMPARE(creditRowOf("404").value(u"cridii"), u"0"_s);
        QCOMPARE(creditRowOf("404").value(u"etat"), u"rendu"_s);
        const QList<qint64> days = monthDays(QDate(2026, 4, 28));
        QCOMPARE(days.at(26), 0);
        QCOMPARE(days.at(27), 0);
        at(QDate(2026, 3, 15), 10);
    }

    // The sales history's credit column as the screen shows it: a line whose credit row was
    // paid off, or closed by the line's return, owes nothing and reads green; a line whose
    // row still owes, deep orange.
    void historyCreditColumnFollowsItsRow()
    {
        CreditPayment::useFolder(m_dir.path());
        at(QDate(2026, 10, 19));
        sellOnCredit("Veste", "2607", "2000", "0", "409");
        sellOnCredit("Sac", "2608", "1500", "0", "410");
        sellOnCredit("Ceinture", "2609", "800", "0", "411");
        at(QDate(2026, 10, 20));
        QVERIFY(paid(payOn("409", "2000")));
        returnByBon("410");

        vente_details screen;
        QSignalSpy loaded(&screen, &vente_details::linesLoaded);
        QSignalSpy credits(&screen, &vente_details::creditsLoaded);
        screen.resize(1366, 768);
        screen.show();
        QVERIFY(loaded.wait());
        QTRY_VERIFY(!credits.isEmpty());
        QTest::keyClicks(screen.dateSearchField(), QStringLiteral("2026-10-19"));
        QTest::mouseClick(screen.searchButton(), Qt::LeftButton);
        const QAbstractItemModel* model = screen.findChild<ListTable*>("salesTable")->model();
        int product = -1, credit = -1;
        for (int c = 0; c < model->columnCount(); ++c) {
            const QString heading = model->headerData(c, Qt::Horizontal).toString();
            if (heading == u"Produit:")
                product = c;
            if (heading == u"crédit:")
                credit = c;
        }
        QVERIFY(product >= 0 && credit >= 0);
        QHash<QString, QColor> shown;
        for (int r = 0; r < model->rowCount(); ++r)
            shown.insert(model->index(r, product).data().toString(),
                         model->index(r, credit).data(Qt::BackgroundRole).value<QColor>());
        const QColor green(0x4CAF50), orange(0xFF5722);
        QCOMPARE(shown.value(u"Veste"_s), green);
        QCOMPARE(shown.value(u"Sac"_s), green);
        QCOMPARE(shown.value(u"Ceinture"_s), orange);
        at(QDate(2026, 3, 15), 10);
    }

    // Day 1 a Bic sold; day 2 one sold and taken back from the today's panel; day 3 F3 on a
    // Bic takes the day-1 line. Day 1 keeps its 250, day 2 nets 0, day 3 gives back 250; the
    // F3 notice says what was taken back and what to hand back.
    void panelReturnThenF3OnAnEqualLine()
    {
        at(QDate(2026, 5, 4));
        sell(cartLine("Bic", "2605", "250", "1"), "405", 1);
        at(QDate(2026, 5, 5));
        sell(cartLine("Bic", "2605", "250", "1"), "406", 1);
        returnFromPanel({u"406"_s});
        at(QDate(2026, 5, 6));
        m_held = sales();
        returnByBarcode("2605");
        QStringList told;
        for (QWidget* notice : m_counter.findChildren<QWidget*>("notice"))
            for (QLabel* label : notice->findChildren<QLabel*>())
                told << label->text();
        QVERIFY2(told.join(u'|').contains(u"Retourné : Bic × 1"_s), qPrintable(told.join(u'|')));
        QVERIFY2(told.join(u'|').contains(sale::handBackText(250).first),
                 qPrintable(told.join(u'|')));
        const QList<qint64> days = monthDays(QDate(2026, 5, 6));
        QCOMPARE(days.mid(3, 3), (QList<qint64>{250, 0, -250}));
        at(QDate(2026, 3, 15), 10);
    }

    // The history opened on a day, its period searched as a person does.
    std::unique_ptr<vente_details> historyOf(const QString& period)
    {
        auto screen = std::make_unique<vente_details>();
        QSignalSpy loaded(screen.get(), &vente_details::linesLoaded);
        screen->resize(1366, 768);
        screen->show();
        if (!loaded.wait())
            return nullptr;
        QTest::keyClicks(screen->dateSearchField(), period);
        QTest::mouseClick(screen->searchButton(), Qt::LeftButton);
        return screen;
    }

    // A tap on the row of `name`, then the amber button, the four fields typed and "Modifier"
    // pressed; the confirmation, if asked, answered "Modifier". The edit dialog.
    QDialog* typeLineEdit(vente_details& screen, const QString& name, const QStringList& texts)
    {
        qsizetype row = -1;
        for (qsizetype i = 0; i < screen.shown().size(); ++i) {
            if (screen.shown().at(i).value(u"nomproduit") == name)
                row = i;
        }
        if (row < 0)
            return nullptr;
        ListTable* table = screen.table();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(int(row), 2)).center());
        if (screen.selection().size() != 1)
            return nullptr;
        QTest::mouseClick(screen.findChild<QPushButton*>("edit"), Qt::LeftButton);
        // The one open: an earlier one, closed, may wait for its deletion.
        QDialog* dialog = nullptr;
        for (QDialog* open : screen.findChildren<QDialog*>("lineEdit")) {
            if (open->isVisible())
                dialog = open;
        }
        if (!dialog)
            return nullptr;
        const char* names[] = {"purchase", "sale", "return", "quantity"};
        for (int i = 0; i < 4; ++i) {
            QLineEdit* field = dialog->findChild<QLineEdit*>(QString::fromLatin1(names[i]));
            field->selectAll();
            QTest::keyClicks(field, texts.at(i));
        }
        QuestionSeam::clearAsked();
        QuestionSeam::setNextAnswer(0);
        QTest::mouseClick(dialog->findChild<QPushButton*>("modifier"), Qt::LeftButton);
        return dialog;
    }

    // A cost corrected in the history's line edit moves the average figures as it moves the
    // plain ones, and a price edit the average profit.
    void lineEditMovesTheAverageFigures()
    {
        at(QDate(2026, 6, 1));
        ServerRow coque{{"id", "1"},         {"nomproduit", "Coque"}, {"prixg", "150"},
                        {"prixt", "250"},    {"priixbini", "100"},    {"prixbini2", "100"},
                        {"codebar", "2808"}, {"verssement", "0"},     {"cridi", "0"},
                        {"qt", "3"},         {"prixg2", "150"}};
        sell(coque, "601", 1);
        at(QDate(2026, 6, 3));
        {
            auto screen = historyOf(u"2026-06-01"_s);
            QVERIFY(screen);
            const QList<FigureCard*>& cards = screen->cards();
            QCOMPARE(cards.at(2)->figure(), u"300.00DA"_s);
            QCOMPARE(cards.at(4)->figure(), u"300.00DA"_s);
            QSignalSpy loaded(screen.get(), &vente_details::linesLoaded);
            QDialog* dialog =
                typeLineEdit(*screen, u"Coque"_s, {u"140"_s, u"250"_s, u"0"_s, u"3"_s});
            QVERIFY(dialog);
            QVERIFY(loaded.wait());
            QCOMPARE(cards.at(1)->caption(), u"Sans Bénéfices :"_s);
            QCOMPARE(cards.at(1)->figure(), u"420.00DA"_s);
            QCOMPARE(cards.at(2)->figure(), u"330.00DA"_s);
            QCOMPARE(cards.at(3)->caption(), u"Sans Bénéfices Moyen:"_s);
            QCOMPARE(cards.at(3)->figure(), u"420.00DA"_s);
            QCOMPARE(cards.at(4)->caption(), u"Bénéfices Moyen:"_s);
            QCOMPARE(cards.at(4)->figure(), u"330.00DA"_s);
            QCOMPARE(cards.at(0)->figure(), u"750.00DA"_s);
            // A price edit moves the average profit with the price.
            dialog = typeLineEdit(*screen, u"Coque"_s, {u"140"_s, u"260"_s, u"0"_s, u"3"_s});
            QVERIFY(dialog);
            QVERIFY(loaded.wait());
            QCOMPARE(cards.at(2)->figure(), u"360.00DA"_s);
            QCOMPARE(cards.at(4)->figure(), u"360.00DA"_s);
            QCOMPARE(cards.at(3)->figure(), u"420.00DA"_s);
        }
        at(QDate(2026, 3, 15), 10);
    }

    // A return price typed in the line edit is stored as typed or refused with its reason:
    // above the sale price, on a line already given back, on the record of a return.
    void lineEditReturnPriceStoredOrRefused()
    {
        ServerRow coque{{"id", "1"},         {"nomproduit", "Coque6"}, {"prixg", "150"},
                        {"prixt", "250"},    {"priixbini", "100"},     {"prixbini2", "100"},
                        {"codebar", "2818"}, {"verssement", "0"},      {"cridi", "0"},
                        {"qt", "3"},         {"prixg2", "150"}};
        // An 1,100 case sold on 06-04 and taken back by its bon on 06-05: the return's record
        // takes no other return price; the sold line none either.
        at(QDate(2026, 6, 4));
        ServerRow housse = coque;
        housse.insert("nomproduit", "Housse");
        housse.insert("codebar", "2909");
        housse.insert("prixt", "1100");
        housse.insert("prixg", "800");
        housse.insert("prixg2", "800");
        housse.insert("priixbini", "300");
        housse.insert("prixbini2", "300");
        housse.insert("qt", "1");
        sell(housse, "602", 1);
        at(QDate(2026, 6, 5));
        returnByBon(u"602"_s);
        at(QDate(2026, 6, 6));
        const QList<ServerRow> before = sales();
        for (const QString& day : {u"2026-06-05"_s, u"2026-06-04"_s}) {
            const QString name = day.endsWith(u'5') ? u"Housse(R)"_s : u"Housse"_s;
            for (const QString& retour : {u"1000"_s, u"500"_s}) {
                auto screen = historyOf(day);
                QVERIFY(screen);
                QDialog* dialog =
                    typeLineEdit(*screen, name, {u"800"_s, u"1100"_s, retour, u"1"_s});
                QVERIFY2(dialog, qPrintable(name));
                QVERIFY2(QuestionSeam::asked().isEmpty(), qPrintable(name + u' ' + retour));
                const QString message = dialog->findChild<QLabel*>("message")->text();
                QVERIFY2(message.contains(u"prix de retour ne se change pas"),
                         qPrintable(name + u' ' + retour + u": " + message));
                dialog->close();
            }
        }
        // Nothing was asked, so nothing was sent: the stored lines are as they were.
        const QList<ServerRow> after = sales();
        QCOMPARE(after.size(), before.size());
        for (qsizetype i = 0; i < after.size(); ++i)
            QCOMPARE(after[i].value(u"retour"), before[i].value(u"retour"));

        // A return price above the sale price of a line that stands.
        at(QDate(2026, 6, 7));
        sell(coque, "603", 1);
        {
            auto screen = historyOf(u"2026-06-07"_s);
            QVERIFY(screen);
            QDialog* dialog =
                typeLineEdit(*screen, u"Coque6"_s, {u"150"_s, u"250"_s, u"300"_s, u"3"_s});
            QVERIFY(dialog);
            QVERIFY(QuestionSeam::asked().isEmpty());
            QVERIFY(dialog->findChild<QLabel*>("message")->text().contains(u"dépasser"));
            dialog->close();
        }
        at(QDate(2026, 3, 15), 10);
    }

    // The stock screen's figures of a lot count the sales that stand: two Coques of one bon
    // kept, three of another taken back, then the price of the three corrected in the
    // history (250 to 260). The stock screen reads 500 sold and 200 of profit, as the ledger
    // does; the history's text search of the month must read the same takings.
    void stockFiguresAfterAPriceEditOfAReturnedLine()
    {
        at(QDate(2026, 7, 1));
        ServerRow coque{{"id", "1"},         {"nomproduit", "Coque7"}, {"prixg", "150"},
                        {"prixt", "250"},    {"priixbini", "100"},     {"prixbini2", "100"},
                        {"codebar", "3131"}, {"verssement", "0"},      {"cridi", "0"},
                        {"qt", "2"},         {"prixg2", "150"}};
        sell(coque, "701", 1);
        coque.insert("qt", "3");
        sell(coque, "702", 2);
        at(QDate(2026, 7, 2));
        returnByBon(u"702"_s);
        at(QDate(2026, 7, 3));
        ServerRow line = sold("702").first;
        QVERIFY(!history::refusesReturnPrice({u"150"_s, u"260"_s, u"0"_s, u"3"_s}, line));
        post(QStringLiteral("vente.php"),
             history::forLine(
                 history::lineEditForm(line.value(u"idd"), {u"150"_s, u"260"_s, u"0"_s, u"3"_s})
                     .value(),
                 line));
        QList<ServerRow> lines;
        for (const ServerRow& row : sales()) {
            if (row.value(u"codebar") == u"3131")
                lines.append(row);
        }
        const Result<stockrules::LotFigures> stock =
            stockrules::lotFigures(lines, {{"id", "1"}, {"stock", "10"}});
        QVERIFY(stock);
        QCOMPARE(stock->sold, 2);
        QCOMPARE(stock->soldTotal, 500.0);
        QCOMPARE(stock->profit, 200.0);
        const history::PeriodResult month = history::periodSearch(sales(), {}, u"2026-07"_s);
        QVERIFY(month.ok());
        const history::TextSearch found =
            history::filterLines(month.lines, u"nomproduit"_s, u"coque7"_s);
        QVERIFY(found.ok());
        // The return line follows the edit of the line it names: it gives back 780, as the
        // sold line now took in, so the history's takings equal the stock screen's.
        QCOMPARE(found.total, stock->soldTotal);
        at(QDate(2026, 3, 15), 10);
    }

    // Day 1 three Coques at 250 (cost 150) cash; day 2 the bon taken back; day 3 the day-1
    // line's cost corrected to 140 in the sales history, and then a return price typed on it:
    // the edit moves no takings, the typed price is refused and never gives back more.
    void historyEditsAfterAReturnMoveNoClosedDay()
    {
        at(QDate(2026, 5, 11));
        sell(cartLine("Etui", "2606", "250", "3"), "407", 1);
        at(QDate(2026, 5, 12));
        returnByBon("407");
        at(QDate(2026, 5, 13));
        const QList<qint64> before = monthDays(QDate(2026, 5, 13));
        QCOMPARE(before.mid(10, 2), (QList<qint64>{750, -750}));
        ServerRow line = sold("407").first;
        const auto edit = [&](const history::EditTexts& texts) {
            QVERIFY(!history::refusesReturnPrice(texts, line));
            post(QStringLiteral("vente.php"),
                 history::forLine(history::lineEditForm(line.value(u"idd"), texts).value(), line));
        };
        edit({u"140"_s, u"250"_s, u"0"_s, u"3"_s});
        QCOMPARE(monthDays(QDate(2026, 5, 13)), before);
        line = sold("407").first;
        edit({u"140"_s, u"250"_s, u"250"_s, u"3"_s});
        QCOMPARE(monthDays(QDate(2026, 5, 13)), before);
        line = sold("407").first;
        QVERIFY(history::refusesReturnPrice({u"140"_s, u"250"_s, u"100"_s, u"3"_s}, line));
        post(QStringLiteral("vente.php"),
             history::forLine(
                 history::lineEditForm(line.value(u"idd"), {u"140"_s, u"250"_s, u"100"_s, u"3"_s})
                     .value(),
                 line));
        QCOMPARE(monthDays(QDate(2026, 5, 13)), before);
        // A line taken back from the today's panel the day it was sold (its mark only): a
        // return price typed on it later is refused, and the body the screen would send keeps
        // the line given back whole.
        at(QDate(2026, 5, 14));
        sell(cartLine("Etui", "2606", "250", "3"), "408", 1);
        returnFromPanel({u"408"_s});
        at(QDate(2026, 5, 15));
        const QList<qint64> closed = monthDays(QDate(2026, 5, 15));
        QCOMPARE(closed.at(13), 0);
        line = sold("408").first;
        QVERIFY(history::refusesReturnPrice({u"140"_s, u"250"_s, u"100"_s, u"3"_s}, line));
        post(QStringLiteral("vente.php"),
             history::forLine(
                 history::lineEditForm(line.value(u"idd"), {u"140"_s, u"250"_s, u"100"_s, u"3"_s})
                     .value(),
                 line));
        QCOMPARE(monthDays(QDate(2026, 5, 15)), closed);
        // The stock screen's lot edit of the same product after the return.
        post(QStringLiteral("edit_vente.php"), {{"codebar", "2606"},
                                                {"nomproduit", "Etui"},
                                                {"id", "1"},
                                                {"prixg", "140"},
                                                {"prixt", "250"},
                                                {"priixbini", "110.0"},
                                                {"prixg2", "100"},
                                                {"prixbini2", "110.0"}});
        QCOMPARE(monthDays(QDate(2026, 5, 15)), closed);
        at(QDate(2026, 3, 15), 10);
    }

    // A return line that names its sold line counts by that line as it stands now. Three
    // Housses at 250 (profit 50 a piece) each time. A cost correction (profit 110 a piece) of
    // a line taken back by F3 the day it was sold moves nothing; of a line taken back by bon
    // two days later, it moves the sale's day by +180 and the return's by -180 and never the
    // takings; a price edit (300) and a quantity edit (2) of a returned line change what the
    // sale took in and what its return gave back, each on its own day; on a line sold on
    // credit, the return gives back what was paid, never more than the line's new price.
    void namedReturnFollowsItsLine()
    {
        CreditPayment::useFolder(m_dir.path());
        // The same day.
        at(QDate(2026, 11, 2));
        sell(cartLine("Housse", "2701", "250", "3"), "501", 1);
        m_held = sales();
        returnByBarcode("2701");
        const DayFigures sameDay = dayFigures(QDate(2026, 11, 2));
        QCOMPARE(sameDay.takings, u"0.00DA"_s);
        QCOMPARE(sameDay.profit, u"0.00DA"_s);
        at(QDate(2026, 11, 3));
        editLine("501", {u"140"_s, u"250"_s, u"0"_s, u"3"_s});
        QCOMPARE(dayFigures(QDate(2026, 11, 2)), sameDay);

        // Two days apart: +d on the sale's day, -d on the return's.
        at(QDate(2026, 11, 9));
        sell(cartLine("Housse", "2702", "250", "3"), "502", 1);
        at(QDate(2026, 11, 11));
        returnByBon("502");
        QCOMPARE(dayFigures(QDate(2026, 11, 9)),
                 (DayFigures{u"750.00DA"_s, u"150.00DA"_s, u"0.00DA"_s, 750, 0, 0, {}}));
        QCOMPARE(dayFigures(QDate(2026, 11, 11)),
                 (DayFigures{u"-750.00DA"_s, u"-150.00DA"_s, u"750.00DA"_s, -750, 0, 0, {}}));
        at(QDate(2026, 11, 13));
        editLine("502", {u"140"_s, u"250"_s, u"0"_s, u"3"_s});
        QCOMPARE(dayFigures(QDate(2026, 11, 9)),
                 (DayFigures{u"750.00DA"_s, u"330.00DA"_s, u"0.00DA"_s, 750, 0, 0, {}}));
        QCOMPARE(dayFigures(QDate(2026, 11, 11)),
                 (DayFigures{u"-750.00DA"_s, u"-330.00DA"_s, u"750.00DA"_s, -750, 0, 0, {}}));

        // A price edit, then a quantity edit, of the returned line.
        editLine("502", {u"140"_s, u"300"_s, u"0"_s, u"3"_s});
        QCOMPARE(dayFigures(QDate(2026, 11, 9)),
                 (DayFigures{u"900.00DA"_s, u"480.00DA"_s, u"0.00DA"_s, 900, 0, 0, {}}));
        QCOMPARE(dayFigures(QDate(2026, 11, 11)),
                 (DayFigures{u"-900.00DA"_s, u"-480.00DA"_s, u"900.00DA"_s, -900, 0, 0, {}}));
        editLine("502", {u"140"_s, u"300"_s, u"0"_s, u"2"_s});
        QCOMPARE(dayFigures(QDate(2026, 11, 9)),
                 (DayFigures{u"600.00DA"_s, u"320.00DA"_s, u"0.00DA"_s, 600, 0, 0, {}}));
        QCOMPARE(dayFigures(QDate(2026, 11, 11)),
                 (DayFigures{u"-600.00DA"_s, u"-320.00DA"_s, u"600.00DA"_s, -600, 0, 0, {}}));

        // On credit, 400 paid at the counter of 3,000: the return gives back the 400; once
        // the price is lowered to 300, no more than 300.
        at(QDate(2026, 12, 7));
        sellOnCredit("Robe", "2703", "3000", "400", "503");
        at(QDate(2026, 12, 8));
        returnByBon("503");
        QCOMPARE(dayFigures(QDate(2026, 12, 8)).givenBack, u"400.00DA"_s);
        at(QDate(2026, 12, 9));
        editLine("503", {u"100"_s, u"300"_s, u"0"_s, u"1"_s});
        const DayFigures credit = dayFigures(QDate(2026, 12, 8));
        QCOMPARE(credit.givenBack, u"300.00DA"_s);
        QCOMPARE(credit.takings, u"-300.00DA"_s);
        QCOMPARE(dayFigures(QDate(2026, 12, 7)).takings, u"400.00DA"_s);
        at(QDate(2026, 3, 15), 10);
    }

    // Day 1: a Gilet on credit, 1,000 paid at the counter, and a Pull on credit, nothing paid.
    // Day 2: 500 paid on the Pull's row, the Gilet taken back, its 1,000 given back. The
    // day's instalments card shows the 500 that came in; the 1,000 comes off once, under
    // returns, in the day's takings, the chart and the dashboard.
    // A sale of October taken back by bon in November, its price corrected later from 1,000
    // to 800: November gave back 800 on every screen that counts money, the dashboard's
    // month and the month chart as the sales history, though the sale is not of that month.
    void returnAcrossMonthsCountsAlikeEverywhere()
    {
        at(QDate(2025, 10, 20));
        sell(cartLine("Gilet", "4101", "1000", "1"), "421", 1);
        at(QDate(2025, 11, 3));
        returnByBon("421");
        at(QDate(2025, 11, 4));
        editLine("421", {u"100"_s, u"800"_s, u"0"_s, u"1"_s});
        const DayFigures november = dayFigures(QDate(2025, 11, 3));
        QCOMPARE(november.givenBack, u"800.00DA"_s);
        QCOMPARE(november.takings, u"-800.00DA"_s);
        QCOMPARE(november.bar, -800);
        QCOMPARE(november.monthSales, -800.0);
        // The month chart as the dashboard and the home show it.
        Clock::setFixed(QDateTime(QDate(2025, 11, 3), QTime(12, 0)));
        moischarts::saldata().clear();
        moischarts chart;
        QSignalSpy computed(&chart, &SalesChart::computed);
        QVERIFY(computed.wait(10000));
        QCOMPARE(chart.amounts().value(2), -800);
        at(QDate(2026, 3, 15), 10);
    }

    // Seeded random days around a month's end: cash and credit sales, payments on credit
    // rows (downward corrections too) and returns by bon of earlier days' lines. After each
    // step, the day's money on every screen (the sales history, the month chart, the
    // dashboard's month and year) is the drawer the test keeps; at each day's end every day
    // so far is checked again, so a closed day that moved is caught; and each credit bon's
    // slip owes what its row owes.
    void randomDaysKeepEveryScreenOnTheDrawer()
    {
        CreditPayment::useFolder(m_dir.path());
        QRandomGenerator random(6301);
        struct Line {
            QString bon;
            QDate day;
            qint64 price = 0; // prixt × qt
            bool credit = false;
            qint64 paid = 0; // what came in for it so far
            bool returned = false;
        };
        QList<Line> lines;
        QMap<QDate, qint64> drawer;
        QStringList done; // the steps so far, for a failure's message
        int made = 0;
        const auto check = [&](const QDate& day) {
            const DayFigures shown = dayFigures(day);
            const qint64 expected = drawer.value(day);
            QVERIFY2(shown.takings == formatMoney(double(expected)) + u"DA",
                     qPrintable(QStringLiteral("%1 shows %2, not %3, after: %4")
                                    .arg(day.toString(Qt::ISODate), shown.takings)
                                    .arg(expected)
                                    .arg(done.join(u"; "))));
            QCOMPARE(shown.bar, expected);
            qint64 month = 0, year = 0;
            for (auto it = drawer.cbegin(); it != drawer.cend(); ++it) {
                year += it.value();
                if (it.key().month() == day.month())
                    month += it.value();
            }
            QCOMPARE(shown.monthSales, double(month));
            QCOMPARE(shown.yearSales, double(year));
        };
        for (QDate day(2027, 1, 29); day <= QDate(2027, 2, 2); day = day.addDays(1)) {
            at(day);
            drawer.insert(day, drawer.value(day));
            for (int step = 0; step < 4; ++step) {
                const int kind = random.bounded(4);
                QList<qsizetype> open, owing, earlier;
                for (qsizetype i = 0; i < lines.size(); ++i) {
                    if (lines[i].returned)
                        continue;
                    open.append(i);
                    if (lines[i].credit && lines[i].paid < lines[i].price)
                        owing.append(i);
                    if (lines[i].day < day)
                        earlier.append(i);
                }
                const QString bon = QString::number(93000 + ++made);
                const QString code = QString::number(94000 + made);
                const qint64 price = QList<qint64>{600, 1000, 1500}.at(random.bounded(3));
                if (kind == 0 || (kind == 2 && owing.isEmpty()) ||
                    (kind == 3 && earlier.isEmpty())) {
                    const qint64 pieces = random.bounded(1, 3);
                    sell(cartLine("Pull", code, QString::number(price), QString::number(pieces)),
                         bon, 1);
                    lines.append({bon, day, price * pieces});
                    drawer[day] += price * pieces;
                    done << u"%1 cash sale %2 of %3"_s.arg(day.toString(Qt::ISODate), bon)
                                .arg(price * pieces);
                } else if (kind == 1) {
                    const qint64 down = random.bounded(2) * 200;
                    sellOnCredit("Robe", code, QString::number(price), QString::number(down), bon);
                    lines.append({bon, day, price, true, down});
                    drawer[day] += down;
                    done << u"%1 credit sale %2 of %3, %4 paid"_s
                                .arg(day.toString(Qt::ISODate), bon)
                                .arg(price)
                                .arg(down);
                } else if (kind == 2) {
                    Line& line = lines[owing.at(random.bounded(owing.size()))];
                    // Now and then a correction downwards of what was paid.
                    const qint64 amount = line.paid >= 100 && random.bounded(3) == 0
                                              ? -100
                                              : std::min<qint64>(300, line.price - line.paid - 1);
                    if (amount != 0 && paid(payOn(line.bon, QString::number(amount)))) {
                        line.paid += amount;
                        drawer[day] += amount;
                        done << u"%1 payment of %2 on %3"_s.arg(day.toString(Qt::ISODate))
                                    .arg(amount)
                                    .arg(line.bon);
                    }
                } else {
                    Line& line = lines[earlier.at(random.bounded(earlier.size()))];
                    returnByBon(line.bon);
                    line.returned = true;
                    drawer[day] -= line.credit ? line.paid : line.price;
                    done << u"%1 return of %2 (%3)"_s.arg(day.toString(Qt::ISODate), line.bon)
                                .arg(line.credit ? line.paid : line.price);
                }
                if (QTest::currentTestFailed())
                    return;
                check(day);
                if (QTest::currentTestFailed())
                    return;
            }
            // The day closes: every day so far still shows what it showed.
            for (auto it = drawer.cbegin(); it != drawer.cend(); ++it) {
                check(it.key());
                if (QTest::currentTestFailed())
                    return;
            }
        }
        // Each credit bon's slip and row owe what is left of its price, nothing once taken back.
        const bons::ClientPurchases slips = bons::clientPurchases(sales(), kKarim, creditRows());
        for (const Line& line : std::as_const(lines)) {
            if (!line.credit)
                continue;
            const qint64 owed = line.returned ? 0 : line.price - line.paid;
            const auto slip =
                std::find_if(slips.bons.cbegin(), slips.bons.cend(),
                             [&](const bons::ClientBon& b) { return b.numbon == line.bon; });
            QVERIFY(slip != slips.bons.cend());
            QCOMPARE(slip->credit(), owed);
            const ServerRow row = creditRowOf(line.bon);
            QCOMPARE(row.value(u"prixt").toLongLong() - row.value(u"cridii").toLongLong(), owed);
        }
        at(QDate(2026, 3, 15), 10);
    }

    // The sales history opened at one till, the line taken back at another, then edited on
    // the history as it was read: the return stands (its refund is not undone, the line
    // cannot be given back twice) and the seller is told, in the screen's language.
    void staleLineEditKeepsAnotherTillsReturn_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("bon");
        QTest::addColumn<QString>("told");
        QTest::newRow("French") << u"Francer"_s << u"8801"_s
                                << u"Une autre caisse a changé 1 ligne(s) entre-temps"_s;
        QTest::newRow("Arabic") << u"arabe"_s << u"8802"_s
                                << u"غيّر صندوق آخر 1 سطر(أسطر) في هذه الأثناء"_s;
    }
    void staleLineEditKeepsAnotherTillsReturn()
    {
        QFETCH(QString, language);
        QFETCH(QString, bon);
        QFETCH(QString, told);
        at(QDate(2026, 10, 5));
        sell(cartLine("Gant", "8800", "800", "1"), bon, 1);
        PreferenceStore::instance().setText("langage", language);
        const auto french =
            qScopeGuard([] { PreferenceStore::instance().setText("langage", "Francer"); });
        vente_details screen;
        QSignalSpy loaded(&screen, &vente_details::linesLoaded);
        QSignalSpy credits(&screen, &vente_details::creditsLoaded);
        screen.show();
        QVERIFY(loaded.count() > 0 || loaded.wait());
        QVERIFY(credits.count() > 0 || credits.wait());
        QTest::keyClicks(screen.dateSearchField(), u"2026-10-05"_s);
        QTest::mouseClick(screen.searchButton(), Qt::LeftButton);
        const QString idd = sold(bon).first.value(u"idd");
        screen.onSelectedRow(true, idd);
        // The other till (another program: this one hears nothing of it): the line taken
        // back from its today's panel, 800 out of its drawer.
        m_server.write(QStringLiteral("retour.php"), {{"nom", idd}, {"par", "idd"}});
        QCOMPARE(sold(bon).first.value(u"retour"), u"800"_s);
        // This till corrects the line's cost, from the line as its screen read it.
        QuestionSeam::clearAsked();
        QDialog* dialog = screen.openLineEdit();
        const QStringList texts{"300", "800", "0", "1"};
        const char* names[] = {"purchase", "sale", "return", "quantity"};
        for (int i = 0; i < 4; ++i) {
            auto* field = dialog->findChild<QLineEdit*>(QString::fromLatin1(names[i]));
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, texts[i]);
        }
        QSignalSpy done(&screen, &vente_details::actionDone);
        QuestionSeam::setNextAnswer(0);
        QTest::mouseClick(dialog->findChild<QPushButton*>("modifier"), Qt::LeftButton);
        QVERIFY(!done.isEmpty() || done.wait());
        QCOMPARE(sold(bon).first.value(u"retour"), u"800"_s);
        QCOMPARE(sold(bon).first.value(u"prixg"), u"100"_s);
        QVERIFY(!QuestionSeam::asked().isEmpty());
        QVERIFY2(QuestionSeam::asked().last().text.contains(told),
                 qPrintable(QuestionSeam::asked().last().text));
        // Read again, the same edit lands and the line stays returned.
        QVERIFY(QTest::qWaitFor([&] { return loaded.count() >= 2; }, 5000));
        done.clear();
        if (dialog && dialog->isVisible())
            dialog->close();
        screen.onSelectedRow(true, idd);
        dialog = screen.openLineEdit();
        for (int i = 0; i < 4; ++i)
            dialog->findChild<QLineEdit*>(QString::fromLatin1(names[i]))->setText(texts[i]);
        QuestionSeam::setNextAnswer(0);
        QTest::mouseClick(dialog->findChild<QPushButton*>("modifier"), Qt::LeftButton);
        QVERIFY(!done.isEmpty() || done.wait());
        QCOMPARE(sold(bon).first.value(u"prixg"), u"300"_s);
        QCOMPARE(sold(bon).first.value(u"retour"), u"800"_s);
        at(QDate(2026, 3, 15), 10);
    }

    void instalmentsCardShowsWhatCameIn()
    {
        CreditPayment::useFolder(m_dir.path());
        at(QDate(2026, 9, 7));
        sellOnCredit("Gilet", "2801", "3000", "1000", "801");
        sellOnCredit("Pull", "2802", "2000", "0", "802");
        at(QDate(2026, 9, 8));
        QVERIFY(paid(payOn("802", "500")));
        returnByBon("801");
        const DayFigures first = dayFigures(QDate(2026, 9, 7));
        QCOMPARE(first.payments, u"1000.00DA"_s);
        const DayFigures second = dayFigures(QDate(2026, 9, 8));
        QCOMPARE(second.payments, u"500.00DA"_s);
        QCOMPARE(second,
                 (DayFigures{u"-500.00DA"_s, u"-50.00DA"_s, u"1000.00DA"_s, -500, 50, 500, {}}));
        at(QDate(2026, 3, 15), 10);
    }
};

QTEST_MAIN(TestReturnsMoney)
#include "tst_returnsmoney.moc"
