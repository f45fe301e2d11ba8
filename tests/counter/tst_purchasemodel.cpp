// The rule of a purchase checked after every step of seeded random sequences of what a seller
// does on either counter: scans, the line buttons and dialogs, credits, the sale keys and
// button, posts cut off, refused by the server or stored with their answers lost, and the
// days going by. After each step the server's rows under each bon, the last ticket and the
// cart must agree with a model of the purchase kept here, and the money with the test's own
// drawer: the credit terms each stored line carries, what each client owes and paid, and
// every day's takings as the sales screens count them (a closed day never changes).
#include "accounts/cridi.h"
#include "counter/creditdialog.h"
#include "counter/enter.h"
#include "counter/enter3.h"
#include "counter/manualentry.h"
#include "counter/returns.h"
#include "menupick.h"
#include "noticecheck.h"
#include "pdfcheck.h"
#include "platform/questionseam.h"
#include "platform/recordingprintservice.h"
#include "purchaseshop.h"
#include "records/bonnumber.h"
#include "records/checkedwrite.h"
#include "records/clock.h"
#include "records/datepatterns.h"
#include "records/salemoney.h"
#include "sales/figures.h"
#include "settings/preferencestore.h"
#include "shell/todaypanel.h"
#include "shell/vent.h"
#include "suggestionpick.h"
#include "widgets/language.h"
#include "widgets/listtable.h"
#include "widgets/suggestionfield.h"

#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

#include <chrono>

using namespace shop;
using namespace shop::testing;
using namespace Qt::StringLiterals;
using Fate = ForwardingPeer::Fate;

namespace {

QString keyOf(const ServerRow& line)
{
    return line.value(u"codebar") + u'/' + line.value(u"taille");
}

// The bon under which the credit screen records each payment as a sale line of its own.
const QString kPaymentBon = QStringLiteral("0012457545421");

qint64 qt(const ServerRow& line)
{
    return line.value(u"qt").toLongLong();
}

// A day's takings as the sales history and the dashboard count them, from every sale line the
// server holds: the program's own figures rule, asked line by line.
qint64 dayTakings(const QList<ServerRow>& lines, const QString& day)
{
    const sale::ReturnRecords records(lines);
    double sum = 0;
    for (const ServerRow& line : lines) {
        if (line.value(u"time") != day)
            continue;
        const Result<sale::LineMoney> money = sale::lineMoney(line, records.elsewhere(line));
        if (money)
            sum += money->takings - money->givenBack;
    }
    return qRound64(sum);
}

// A stored line with credit terms, as the model expects it: its key, pieces and terms.
QString termsOf(const QString& key, qint64 pieces, const QString& cridi, const QString& paid)
{
    return QStringLiteral("%1 x%2 cridi %3 verssement %4").arg(key).arg(pieces).arg(cridi, paid);
}

// What the seller's purchase is, as this test follows it.
struct Model {
    struct Line {
        qint64 held = 0;    // the server took them and the counter knows
        qint64 lost = 0;    // the server took them, the answer was lost
        qint64 refused = 0; // posted, the server never saw them
        bool onCredit = false;
        qint64 credited = 0; // the pieces its credit row covers
        qint64 payment = 0;  // what the client paid on them at the counter
        qint64 owed = 0;     // what the credit row owes
        QString client;
        // A credit row posted without an answer, the dialog closed: in doubt until the
        // recording looks it up. `doubtStored`: the server took it (its answer was lost).
        bool doubt = false, doubtStored = false;
        qint64 doubtPieces = 0, doubtPayment = 0, doubtTotal = 0;
        QString doubtClient;
        qint64 counted() const { return held + lost + refused; }
        // The least the line may keep: what the server holds, and a line on credit stays (a
        // row in doubt may be on the server: it holds the line alike).
        qint64 floor() const
        {
            const qint64 covered = onCredit ? std::max<qint64>(credited, 1)
                                   : doubt  ? std::max<qint64>(doubtPieces, 1)
                                            : 0;
            return std::max(counted(), covered);
        }
        bool termsFixed() const { return counted() > 0 || onCredit || doubt; }
    };
    QHash<QString, Line> lines;    // by key, the lines of the cart
    QHash<QString, qint64> pieces; // by key, what the server must hold under the bon
    qint64 money = 0;
    int credits = 0; // credit rows under the bon
    QString bon;     // empty until the first recording or credit row
    struct Done {
        qint64 pieces = 0;
        qint64 money = 0;
    };
    QHash<QString, Done> finished; // sales ended, by bon

    // The money, over every sale of the run.
    QHash<QString, QStringList> marked; // by bon, the stored lines that carry credit terms
    QHash<QString, qint64> drawer;      // by day, the cash that entered the drawer
    QHash<QString, qint64> months;      // the same by month ("yyyy-MM")
    struct Client {
        qint64 owed = 0, paid = 0;
    };
    QHash<QString, Client> clients;
    // The credit rows, by bon and line key: whose, what the pieces cost, what she paid on them
    // (at the counter and later on the credit screen).
    struct Row {
        QString client;
        qint64 price = 0, paid = 0;
    };
    QHash<QString, Row> rows;
    int day = 0; // days gone by since the first

    qint64 totalPieces() const
    {
        qint64 sum = 0;
        for (qint64 p : pieces)
            sum += p;
        return sum;
    }
    void end()
    {
        if (!bon.isEmpty())
            finished.insert(bon, {totalPieces(), money});
        lines.clear();
        pieces.clear();
        money = 0;
        credits = 0;
        bon.clear();
    }
};

struct Run {
    std::unique_ptr<enter> first;
    std::unique_ptr<enter3> second;
    std::unique_ptr<Hands> hands;
    // The shop's other counter on the same server, which takes lines back too: two
    // counters' worth of held lines and credit rows.
    std::unique_ptr<enter> otherFirst;
    std::unique_ptr<enter3> otherSecond;
    std::unique_ptr<Hands> otherHands;
    QString bon() const { return bonNumber(first ? first->seed() : second->seed()).value(); }
};

} // namespace

class TestPurchaseModel : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    PurchaseShop m_shop;
    std::unique_ptr<RecordingPrintService> m_printer;

    Run m_run;
    Model m_model;
    QRandomGenerator m_random;
    // What the money steps decide draws from a generator of its own, so that the sequences
    // of the seeds kept below stay what they were.
    QRandomGenerator m_more;
    // And what the steps after a sale decide (payments, manual lines, any line taken back).
    QRandomGenerator m_extra;
    // And whether a credit row's post goes without an answer, for the runs that lose them.
    QRandomGenerator m_lost;
    bool m_lostCredits = false;
    QStringList m_steps; // what was done, for the failure message
    bool m_clothing = false;
    // Runs of two programs on one server: the other counter is another program, with a till
    // of its own, and sells too; the clock stands still, so both draw their bons in one second.
    bool m_twoPrograms = false;
    QRandomGenerator m_two;
    BonTill m_tills[2];
    QString m_claimed; // the bon this program's till last claimed on the server
    QString m_failure;
    QString m_failedBon; // the bon a failure names, when it is not the one under way

    int pick(int bound) { return int(m_random.bounded(bound)); }
    const QList<ServerRow>& cart() const { return m_run.hands->cart(); }

    void fail(const QString& why)
    {
        if (!m_failure.isEmpty())
            return;
        QStringList lines;
        for (const ServerRow& line : cart())
            lines << QStringLiteral("%1 x%2 at %3, cridi %4 verssement %5")
                         .arg(keyOf(line), line.value(u"qt"), line.value(u"prixt"),
                              line.value(u"cridi"), line.value(u"verssement"));
        for (const ServerRow& row :
             m_shop.saleLines(m_failedBon.isEmpty() ? m_model.bon : m_failedBon))
            lines << QStringLiteral("stored %1 x%2 at %3, cridi %4 verssement %5")
                         .arg(keyOf(row), row.value(u"qt"), row.value(u"prixt"),
                              row.value(u"cridi"), row.value(u"verssement"));
        m_failure =
            why + u"\nsteps:\n  " + m_steps.join(u"\n  ") + u"\ncart:\n  " + lines.join(u"\n  ");
    }

    void closeDialogs()
    {
        for (QDialog* dialog : m_run.hands->screen()->findChildren<QDialog*>()) {
            if (dialog->isVisible())
                dialog->close();
        }
        QCoreApplication::processEvents();
    }

    // A change the counter must refuse: the cart stays as it was and the seller is told.
    void expectRefused(const QList<ServerRow>& before)
    {
        if (cart() != before)
            fail(QStringLiteral("a change taking back what the server holds was made"));
        else if (!QTest::qWaitFor([&] { return !shownNotice(m_run.hands->screen()).isEmpty(); },
                                  2000))
            fail(QStringLiteral("a refused change said nothing"));
    }

    // --- the seller's steps --------------------------------------------------------------

    void lineStep()
    {
        if (cart().isEmpty())
            return;
        const int row = pick(int(cart().size()));
        const ServerRow line = cart().at(row);
        const Model::Line known = m_model.lines.value(keyOf(line));
        const QList<ServerRow> before = cart();
        // The seller has read the last notice: a refusal shows a new one.
        qDeleteAll(m_run.hands->screen()->findChildren<QWidget*>(QStringLiteral("notice")));
        const qint64 floor = known.floor();
        switch (pick(m_clothing ? 6 : 5)) {
        case 0:
            m_steps << QStringLiteral("+ on row %1").arg(row);
            m_run.hands->press(row, QStringLiteral("plus"));
            break;
        case 1: {
            m_steps << QStringLiteral("- on row %1").arg(row);
            m_run.hands->press(row, QStringLiteral("minus"));
            if (std::max<qint64>(qt(line) - 1, 0) < floor)
                expectRefused(before);
            break;
        }
        case 2:
            m_steps << QStringLiteral("remove row %1").arg(row);
            m_run.hands->press(row, QStringLiteral("remove"));
            if (floor > 0)
                expectRefused(before);
            break;
        case 3: {
            const qint64 quantity = pick(4);
            m_steps << QStringLiteral("quantity %1 on row %2").arg(quantity).arg(row);
            // The first counter's prompt adds to the product's first line; a line leaves by
            // "−" or removal there.
            if (m_run.first && (quantity == 0 || sharesBarcode(row)))
                break;
            m_run.hands->setQuantity(row, quantity);
            if (quantity < floor)
                expectRefused(before);
            break;
        }
        case 4: {
            const QString price =
                QString::number(line.value(u"prixt").toLongLong() + 50 * (1 + pick(3)));
            m_steps << QStringLiteral("price %1 on row %2").arg(price).arg(row);
            m_run.hands->press(row, QStringLiteral("price"));
            if (known.termsFixed())
                expectRefused(before);
            else
                m_run.hands->answer(QStringLiteral("priceDialog"), price);
            break;
        }
        case 5: {
            const QString size = QStringList{"S", "M", "L"}.at(pick(3));
            m_steps << QStringLiteral("size %1 on row %2").arg(size).arg(row);
            m_run.hands->press(row, QStringLiteral("size"));
            if (known.termsFixed())
                expectRefused(before);
            else
                m_run.hands->answer(QStringLiteral("sizeDialog"), size);
            break;
        }
        }
    }

    bool sharesBarcode(int row) const
    {
        int same = 0;
        for (const ServerRow& line : cart())
            same += line.value(u"codebar") == cart().at(row).value(u"codebar");
        return same > 1;
    }

    void creditStep()
    {
        if (cart().isEmpty())
            return;
        const int row = pick(int(cart().size()));
        const QString key = keyOf(cart().at(row));
        const QString payment = pick(2) ? QStringLiteral("0") : QStringLiteral("20");
        const QString client = m_more.bounded(2) ? QStringLiteral("Sami") : QStringLiteral("Karim");
        m_steps << QStringLiteral("credit on row %1, %2 paid %3").arg(row).arg(client, payment);
        const QString drawn = m_run.bon();
        m_claimed.clear();
        const ServerRow asked = cart().at(row);
        // The pieces the server holds, or may hold, keep the terms they were recorded with.
        if (m_model.lines.value(key).counted() > 0) {
            dismissNotices(m_run.hands->screen());
            if (m_run.hands->credit(row, client, payment))
                return fail(QStringLiteral("a credit on pieces the server holds was taken"));
            if (!QTest::qWaitFor([&] { return !shownNotice(m_run.hands->screen()).isEmpty(); },
                                 2000))
                fail(QStringLiteral("a refused credit said nothing"));
            return;
        }
        // A payment above what the line costs is refused.
        // The second counter's seller types the product's identifier, which prices the credit
        // at the catalogue's price; the first counter's credit is the line's own.
        qint64 price = asked.value(u"prixt").toLongLong();
        if (m_run.second) {
            for (const Product& product : kProducts) {
                if (product.codebar == asked.value(u"codebar"))
                    price = product.prixt.toLongLong();
            }
        }
        const qint64 total = qt(asked) * price;
        // A credit of nothing (no pieces) would let goods leave with no takings and no debt.
        if (total <= 0 || payment.toLongLong() > total) {
            if (m_run.hands->credit(row, client, payment))
                return fail(QStringLiteral(
                    "a credit of nothing, or a payment above the line's total, was taken"));
            return;
        }
        if (m_lostCredits && m_lost.bounded(4) == 0)
            return lostCredit(row, key, client, payment, total);
        if (!m_run.hands->credit(row, client, payment))
            return fail(QStringLiteral("the credit dialog did not store its row"));
        const QString bon = claimedOr(drawn);
        Model::Line& line = m_model.lines[key];
        forgetDoubt(line); // a row in doubt left the server before the new one was posted
        if (!line.onCredit) {
            ++m_model.credits;
        } else { // the earlier row of the line left the server
            Model::Client& earlier = m_model.clients[line.client];
            earlier.owed -= line.owed;
            earlier.paid -= line.payment;
        }
        line.onCredit = true;
        line.credited = qt(asked);
        line.payment = payment.toLongLong();
        line.owed = total - line.payment;
        line.client = client;
        m_model.rows.insert(bon + u'/' + key, {client, total, line.payment});
        Model::Client& now = m_model.clients[client];
        now.owed += line.owed;
        now.paid += line.payment;
        if (m_model.bon.isEmpty())
            m_model.bon = bon;
    }

    // The credit row of the line at `row` posted and its answer lost: stored, or cut off
    // before the server saw it. The dialog says the row is not verified; the seller closes
    // it. An earlier row of the line (on credit, or in doubt) left the server first.
    void lostCredit(int row, const QString& key, const QString& client, const QString& payment,
                    qint64 total)
    {
        const Fate fate = m_lost.bounded(2) ? Fate::LoseAnswer : Fate::Refuse;
        m_steps.last() += fate == Fate::LoseAnswer ? u", its answer lost"_s : u", cut off"_s;
        const QString drawn = m_run.bon();
        m_claimed.clear();
        const qint64 pieces = qt(cart().at(row));
        m_shop.between().setRule(
            [fate](const QByteArray& method, const QByteArray& path, const QByteArray&) {
                return method == "POST" && path == "/torvane/cridi.php" ? fate : Fate::Forward;
            });
        setWriteCheckPace(std::chrono::milliseconds(20), 3); // the dialog gives up soon
        const bool told = m_run.hands->creditUnanswered(row, client, payment);
        m_shop.between().setRule({});
        setWriteCheckPace(std::chrono::milliseconds(1000), 6);
        if (!told)
            return fail(
                QStringLiteral("the credit dialog said nothing of a row without an answer"));
        const QString bon = claimedOr(drawn);
        Model::Line& line = m_model.lines[key];
        forgetDoubt(line);
        if (line.onCredit) {
            Model::Client& earlier = m_model.clients[line.client];
            earlier.owed -= line.owed;
            earlier.paid -= line.payment;
            m_model.rows.remove(bon + u'/' + key);
            --m_model.credits;
            line.onCredit = false;
            line.credited = line.payment = line.owed = 0;
        }
        line.doubt = true;
        line.doubtStored = fate == Fate::LoseAnswer;
        line.doubtPieces = pieces;
        line.doubtPayment = payment.toLongLong();
        line.doubtTotal = total;
        line.doubtClient = client;
        if (line.doubtStored) {
            ++m_model.credits;
            Model::Client& now = m_model.clients[client];
            now.owed += total - line.doubtPayment;
            now.paid += line.doubtPayment;
        }
        if (m_model.bon.isEmpty())
            m_model.bon = bon;
    }

    // The line's row in doubt is gone from the server, if it got there.
    void forgetDoubt(Model::Line& line)
    {
        if (!line.doubt)
            return;
        if (line.doubtStored) {
            --m_model.credits;
            Model::Client& earlier = m_model.clients[line.doubtClient];
            earlier.owed -= line.doubtTotal - line.doubtPayment;
            earlier.paid -= line.doubtPayment;
        }
        line.doubt = line.doubtStored = false;
    }

    // The recording looked every row in doubt up under its key: sent again as it was, the
    // server now holds it (once), and the line is on credit as the dialog made it.
    void settleDoubts()
    {
        for (auto it = m_model.lines.begin(); it != m_model.lines.end(); ++it) {
            Model::Line& line = it.value();
            if (!line.doubt)
                continue;
            if (!line.doubtStored) {
                ++m_model.credits;
                Model::Client& now = m_model.clients[line.doubtClient];
                now.owed += line.doubtTotal - line.doubtPayment;
                now.paid += line.doubtPayment;
            }
            line.doubt = line.doubtStored = false;
            line.onCredit = true;
            line.credited = line.doubtPieces;
            line.payment = line.doubtPayment;
            line.owed = line.doubtTotal - line.doubtPayment;
            line.client = line.doubtClient;
            m_model.rows.insert(m_model.bon + u'/' + it.key(),
                                {line.client, line.doubtTotal, line.payment});
        }
    }

    bool doubtInCart() const
    {
        for (const ServerRow& line : cart())
            if (m_model.lines.value(keyOf(line)).doubt)
                return true;
        return false;
    }

    // `stored` pieces of line `known` reached the server under the bon at `price`: the pieces
    // its credit covers first, with its credit terms, then pieces sold for cash. Called
    // before the line's counts take them.
    void store(const QString& key, Model::Line& known, qint64 stored, qint64 price)
    {
        if (stored <= 0)
            return;
        // What this line of the cart had stored before (a line that left the cart whole may
        // have stored pieces of the same product under the bon).
        const qint64 before = known.held + known.lost;
        const qint64 credited = known.onCredit ? known.credited : 0;
        const qint64 marked = std::min(before + stored, credited) - std::min(before, credited);
        m_model.pieces[key] += stored;
        m_model.money += stored * price;
        qint64 cash = (stored - marked) * price;
        if (marked > 0) {
            const bool paid = known.payment > 0;
            m_model.marked[m_model.bon]
                << termsOf(key.section(u'/', 0, 0) + u'/', marked,
                           paid ? u"0"_s : QString::number(price), QString::number(known.payment));
            cash += known.payment;
        }
        intoDrawer(cash);
    }

    QString today() const { return formatDate(Clock::today(), DatePattern::WeekdayMonthDay); }

    // Cash in (or out, below 0) of the drawer today, and so of this month.
    void intoDrawer(qint64 amount)
    {
        m_model.drawer[today()] += amount;
        m_model.months[Clock::today().toString(u"yyyy-MM")] += amount;
    }

    // A client brings back a product bought earlier (F3), with no purchase under way. Only
    // products every sold line of which was paid in cash come back here: whichever line the
    // counter takes, the drawer gives back its price.
    void returnStep()
    {
        if (!m_model.bon.isEmpty() || !cart().isEmpty() || m_more.bounded(5) != 0)
            return;
        QHash<QString, ServerRow> sold; // by idd
        QHash<QString, bool> cash;      // by barcode: every sold line paid in cash
        QSet<QString> open;             // barcodes with a sold line not taken back
        for (const QJsonValue& value : m_shop.server().rows(QStringLiteral("venteh.php"))) {
            const QJsonObject object = value.toObject();
            ServerRow row;
            for (auto it = object.begin(); it != object.end(); ++it)
                row.insert(it.key(), it.value().toString());
            const QString codebar = row.value(u"codebar");
            if (row.value(u"numbon") == codebar)
                continue; // a return line
            sold.insert(row.value(u"idd"), row);
            const bool marked =
                row.value(u"cridi").toLongLong() > 0 || row.value(u"verssement").toLongLong() > 0;
            cash[codebar] = cash.value(codebar, true) && !marked;
            if (row.value(u"retour").toDouble() == 0)
                open.insert(codebar);
        }
        QStringList candidates;
        for (const QString& codebar : open) {
            if (cash.value(codebar))
                candidates << codebar;
        }
        if (candidates.isEmpty())
            return;
        candidates.sort();
        const QString codebar = candidates.at(int(m_more.bounded(int(candidates.size()))));
        m_steps << QStringLiteral("F3 of %1").arg(codebar);
        const QString idd = m_run.hands->returnByBarcode(codebar);
        if (idd.isEmpty())
            return fail(QStringLiteral("F3 took nothing back"));
        const ServerRow line = sold.value(idd);
        if (line.value(u"codebar") != codebar || line.value(u"retour").toDouble() != 0)
            return fail(
                QStringLiteral("F3 took back line %1, not a sold %2 still out").arg(idd, codebar));
        intoDrawer(-(qt(line) * line.value(u"prixt").toLongLong()));
    }

    // --- the money after the sale: payments, manual lines, returns ---------------------------

    QString yearDay() const { return formatDate(Clock::today(), DatePattern::YearMonthDay); }

    // Every sale line, or those another read of the server serves.
    QList<ServerRow> soldRows(const QString& script = QStringLiteral("venteh.php"))
    {
        QList<ServerRow> rows;
        for (const QJsonValue& value : m_shop.server().rows(script)) {
            const QJsonObject object = value.toObject();
            ServerRow row;
            for (auto it = object.begin(); it != object.end(); ++it)
                row.insert(it.key(), it.value().toString());
            rows << row;
        }
        return rows;
    }

    // With no purchase under way, now and then one of: a payment on the credit screen, a
    // manual line, a product brought back by F3 or from its bon, whatever it was sold on.
    void afterSaleStep()
    {
        if (!m_model.bon.isEmpty() || !cart().isEmpty() || m_extra.bounded(3) != 0)
            return;
        switch (m_extra.bounded(5)) {
        case 4:
            return panelStep();
        case 0: {
            // Now and then the line just paid on comes back from its bon, on the same day.
            const QString bon = paymentStep();
            if (bon.isEmpty() || m_extra.bounded(2) != 0 || !m_failure.isEmpty())
                return;
            checkRule();
            if (m_failure.isEmpty())
                takeBackStep(true, bon);
            return;
        }
        case 1:
            return manualStep();
        case 2:
            return takeBackStep(false);
        case 3:
            return takeBackStep(true);
        }
    }

    // A client pays part of what a credit row owes, on the credit screen: the drawer takes it
    // today, the row and the client owe that less. The bon of the row paid on, if one was.
    QString paymentStep()
    {
        QStringList owing; // row keys that owe at least 2 DA
        for (auto it = m_model.rows.cbegin(); it != m_model.rows.cend(); ++it) {
            if (it->price - it->paid >= 2)
                owing << it.key();
        }
        if (owing.isEmpty())
            return {};
        owing.sort();
        const QString rowKey = owing.at(int(m_extra.bounded(int(owing.size()))));
        Model::Row& row = m_model.rows[rowKey];
        const qint64 owed = row.price - row.paid;
        // Now and then a row on which nothing was paid is paid off in one go (settled: the row
        // stays, paid, so that a later return finds what was paid).
        const bool settles = row.paid == 0 && m_more.bounded(3) == 0;
        const qint64 amount =
            settles ? owed : 1 + qint64(m_extra.bounded(int(std::min<qint64>(owed - 1, 900))));
        m_steps << QStringLiteral("credit screen: %1 pays %2 on %3")
                       .arg(row.client)
                       .arg(amount)
                       .arg(rowKey);
        auto screen = std::make_unique<cridi>();
        screen->resize(1200, 700);
        screen->show();
        if (!QTest::qWaitFor([&] { return screen->listsLoaded(); }, 5000))
            return fail(QStringLiteral("the credit screen did not load")), QString();
        QSignalSpy read(screen.get(), &cridi::listsRead);
        if (!pickSuggestion(screen->searchField(), row.client, 0) ||
            !QTest::qWaitFor([&] { return !screen->clientRows().isEmpty(); }, 5000))
            return fail(QStringLiteral("the credit screen did not show %1").arg(row.client)),
                   QString();
        // The row of the table that is this one.
        const QString bon = rowKey.section(u'/', 0, 0), codebar = rowKey.section(u'/', 1, 1),
                      size = rowKey.section(u'/', 2, 2);
        QString name;
        for (const Product& product : kProducts) {
            if (product.codebar == codebar)
                name = product.nomproduit;
        }
        int position = -1;
        for (int i = 0; i < screen->clientRows().size(); ++i) {
            const ServerRow& shown = screen->clientRows().at(i);
            // The row names its line: a clothing bon holds two sizes of one product apart.
            if (shown.value(u"numbon") == bon && shown.value(u"nomproduit") == name &&
                shown.value(u"nom") == row.client && shown.value(u"etat") != u"rendu" &&
                (size.isEmpty() || shown.value(u"taille") == size))
                position = i;
        }
        if (position < 0)
            return fail(QStringLiteral("the credit screen does not list the row %1").arg(rowKey)),
                   QString();
        QSignalSpy written(screen.get(), &cridi::written);
        pickFromMenu(screen->clientTable(), position, 7, QStringLiteral("Peimont"));
        QDialog* dialog = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (QDialog* d : screen->findChildren<QDialog*>())
                    if (d->isVisible() && d->findChild<QLineEdit*>(QStringLiteral("paymentField")))
                        dialog = d;
                return dialog != nullptr;
            },
            3000);
        if (!dialog)
            return fail(QStringLiteral("no payment dialog opened")), QString();
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("paymentField")),
                         QString::number(amount));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
        if (!written.wait(8000) && written.isEmpty())
            return fail(QStringLiteral("the payment was not written")), QString();
        row.paid += amount;
        Model::Client& client = m_model.clients[row.client];
        client.owed -= amount;
        client.paid += amount;
        intoDrawer(amount);
        m_model.marked[kPaymentBon] << termsOf(u" 0/"_s, 0, u"0"_s, QString::number(amount));
        return bon;
    }

    // A line of today taken back from the home's today's panel: marked, it gives back today
    // what was paid for it, and a line sold on credit closes its row. A manual line
    // comes back the same way.
    void panelStep()
    {
        QHash<QString, ServerRow> sold; // by idd
        QStringList candidates;
        for (const ServerRow& row : soldRows()) {
            const QString numbon = row.value(u"numbon"), codebar = row.value(u"codebar");
            const bool manual = codebar == u"0" && !row.value(u"nomproduit").endsWith(u"(R)");
            if ((numbon == codebar && !manual) || numbon == kPaymentBon ||
                row.value(u"retour").toDouble() != 0 || row.value(u"time") != today())
                continue;
            sold.insert(row.value(u"idd"), row);
            candidates << row.value(u"idd");
        }
        if (candidates.isEmpty())
            return;
        std::sort(candidates.begin(), candidates.end());
        const QString idd = candidates.at(int(m_extra.bounded(int(candidates.size()))));
        const ServerRow line = sold.value(idd);
        m_steps << QStringLiteral("today's panel: return of %1 (%2 x%3)")
                       .arg(idd, line.value(u"codebar"), line.value(u"qt"));
        TodaySales sales(QStringLiteral("0550123456"));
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
        if (!QTest::qWaitFor([&] { return at() >= 0; }, 5000))
            return fail(QStringLiteral("the today's panel does not list line %1").arg(idd));
        panel.offlineSection()->click();
        // The section's rows are drawn on a later turn: wait for the line's return button.
        const auto returnButton = [&]() -> QToolButton* {
            QWidget* cell = panel.offlineList()->cellWidget(at(), 6);
            return cell ? cell->findChild<QToolButton*>(QStringLiteral("return")) : nullptr;
        };
        QToolButton* button = QTest::qWaitFor([&] { return returnButton() != nullptr; }, 5000)
                                  ? returnButton()
                                  : nullptr;
        if (!button)
            return fail(QStringLiteral("no return button on the panel's row of line %1").arg(idd));
        const bool credit =
            line.value(u"cridi").toLongLong() > 0 || line.value(u"verssement").toLongLong() > 0;
        const QString rowKey = line.value(u"numbon") + u'/' + line.value(u"codebar") + u'/' +
                               (m_clothing ? line.value(u"taille") : QString());
        // The open credit rows: a returned line's row is closed (first), not deleted.
        const auto rowsLeft = [&] {
            qsizetype open = 0;
            for (const QJsonValue& row : m_shop.server().rows(QStringLiteral("crid1.php")))
                open += row.toObject().value(u"etat").toString() != u"rendu";
            return open;
        };
        const qsizetype creditRows = rowsLeft();
        QTest::mouseClick(button, Qt::LeftButton);
        const bool marked = QTest::qWaitFor(
            [&] {
                for (const ServerRow& r : soldRows())
                    if (r.value(u"idd") == idd)
                        return r.value(u"retour").toDouble() != 0;
                return false;
            },
            5000);
        if (!marked)
            return fail(QStringLiteral("the panel did not take line %1 back").arg(idd));
        qint64 refund = qt(line) * line.value(u"prixt").toLongLong();
        if (credit) {
            if (m_model.rows.contains(rowKey) &&
                !QTest::qWaitFor([&] { return rowsLeft() < creditRows; }, 5000))
                return fail(
                    QStringLiteral("the panel's return left the credit row of %1 open").arg(idd));
            const Model::Row paid = m_model.rows.take(rowKey);
            refund = std::max(paid.paid, line.value(u"verssement").toLongLong());
            // Closed, not deleted: her history keeps what she paid, she owes nothing for it.
            Model::Client& client = m_model.clients[paid.client];
            client.owed -= paid.price - paid.paid;
            // What was paid on the credit row after the sale is on no line of it: a return
            // line carries it back.
            if (refund > line.value(u"verssement").toLongLong())
                m_model.marked[line.value(u"codebar")]
                    << termsOf(line.value(u"codebar") + u'/', qt(line), line.value(u"cridi"),
                               QString::number(refund));
        }
        m_steps.last() += QStringLiteral(" gives back %1").arg(refund);
        intoDrawer(-refund);
    }

    // Something with no catalogue row, sold from the manual entry at a typed price.
    void manualStep()
    {
        const qint64 price = 100 * (1 + m_extra.bounded(5));
        m_steps << QStringLiteral("manual line of %1").arg(price);
        auto* button = m_run.hands->screen()->findChild<QToolButton*>(QStringLiteral("manuel"));
        if (!button)
            return fail(QStringLiteral("no manual entry button"));
        QTest::mouseClick(button, Qt::LeftButton);
        ManualEntry* entry = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                entry = m_run.hands->screen()->findChild<ManualEntry*>();
                return entry && entry->isVisible();
            },
            3000);
        if (!entry)
            return fail(QStringLiteral("the manual entry did not open"));
        QTest::keyClick(entry->kindBox(), Qt::Key_Down);
        for (auto [field, text] : {std::pair{entry->costField(), QString::number(price / 2)},
                                   std::pair{entry->priceField(), QString::number(price)}}) {
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, text);
        }
        QSignalSpy closed(entry, &QObject::destroyed);
        QTest::mouseClick(entry->recordButton(), Qt::LeftButton);
        if (!closed.wait(5000) && closed.isEmpty())
            return fail(
                QStringLiteral("the manual line was not recorded: %1").arg(entry->message()));
        intoDrawer(price);
    }

    // A sold line not yet taken back comes back, by F3 (its barcode) or from its bon: the
    // drawer gives back today what was paid for it, and a line sold on credit closes its row.
    void takeBackStep(bool byBon, const QString& onlyBon = {})
    {
        const QList<ServerRow> rows = soldRows();
        QHash<QString, ServerRow> sold; // by idd
        QStringList open;               // barcodes (F3) or bons with a line out
        // Every other time only the lines sold on credit, as the rarer ones.
        const bool onCredit = !onlyBon.isEmpty() || m_extra.bounded(2) == 0;
        for (const ServerRow& row : rows) {
            const QString codebar = row.value(u"codebar");
            if (row.value(u"numbon") == codebar || row.value(u"numbon") == kPaymentBon ||
                row.value(u"retour").toDouble() != 0)
                continue; // a return line, a manual line, a payment or a line taken back
            sold.insert(row.value(u"idd"), row);
            if ((onCredit && row.value(u"cridi").toLongLong() <= 0 &&
                 row.value(u"verssement").toLongLong() <= 0) ||
                (!onlyBon.isEmpty() && row.value(u"numbon") != onlyBon))
                continue;
            const QString key = byBon ? row.value(u"numbon") : codebar;
            if (!open.contains(key))
                open << key;
        }
        if (open.isEmpty())
            return;
        open.sort();
        const QString chosen = open.at(int(m_extra.bounded(int(open.size()))));
        // Now and then at the other counter, which has held its lists since it opened.
        const bool other = m_run.otherHands && onlyBon.isEmpty() && m_more.bounded(3) == 0;
        Hands& hands = other ? *m_run.otherHands : *m_run.hands;
        if (other && m_twoPrograms)
            setCurrentTill(&m_tills[1]);
        const auto back = qScopeGuard([this] { setCurrentTill(&m_tills[0]); });
        ReturnDesk* desk =
            other ? (m_run.otherFirst ? m_run.otherFirst->returnDesk()
                                      : m_run.otherSecond->returnDesk())
                  : (m_run.first ? m_run.first->returnDesk() : m_run.second->returnDesk());
        QString idd;
        if (!byBon) {
            m_steps << QStringLiteral("F3 of %1, any line%2")
                           .arg(chosen, other ? u" (other counter)"_s : QString());
            idd = hands.returnByBarcode(chosen);
        } else {
            m_steps << QStringLiteral("return from bon %1%2")
                           .arg(chosen, other ? u" (other counter)"_s : QString());
            idd = returnFromBon(desk, chosen, hands);
            if (!m_failure.isEmpty())
                return;
        }
        if (idd.isEmpty())
            return fail(QStringLiteral("nothing was taken back"));
        const ServerRow line = sold.value(idd);
        if (!sold.contains(idd) ||
            (byBon ? line.value(u"numbon") : line.value(u"codebar")) != chosen)
            return fail(QStringLiteral("line %1 was taken back, not a sold line of %2 still out")
                            .arg(idd, chosen));
        const bool credit =
            line.value(u"cridi").toLongLong() > 0 || line.value(u"verssement").toLongLong() > 0;
        qint64 refund = qt(line) * line.value(u"prixt").toLongLong();
        const QString rowKey = line.value(u"numbon") + u'/' + line.value(u"codebar") + u'/' +
                               (m_clothing ? line.value(u"taille") : QString());
        if (credit) {
            const Model::Row row = m_model.rows.take(rowKey);
            refund = std::max(row.paid, line.value(u"verssement").toLongLong());
            // The row is closed, not deleted: the client's history keeps what she paid, and
            // she owes nothing for the pieces.
            Model::Client& client = m_model.clients[row.client];
            client.owed -= row.price - row.paid;
        }
        m_steps.last() +=
            QStringLiteral(": %1 x%2 gives back %3").arg(idd, line.value(u"qt")).arg(refund);
        // F3 always records a return line; the bon records one for a line of an earlier day,
        // or for a line of today whose client paid more on its credit row than at the counter
        // (a line of today is otherwise only marked).
        const bool recorded = !byBon || line.value(u"date") != yearDay() ||
                              (credit && refund > line.value(u"verssement").toLongLong());
        if (recorded && credit)
            m_model.marked[line.value(u"codebar")]
                << termsOf(line.value(u"codebar") + u'/', qt(line), line.value(u"cridi"),
                           QString::number(refund));
        intoDrawer(-refund);
    }

    // The bon typed in the return-by-bon dialog, one of its lines' return icon pressed: the
    // idd of the line taken back.
    QString returnFromBon(ReturnDesk* desk, const QString& bon, Hands& hands)
    {
        auto* button = hands.screen()->findChild<QToolButton*>(QStringLiteral("retourDate"));
        if (!button)
            return fail(QStringLiteral("no return-by-bon button")), QString();
        QTest::mouseClick(button, Qt::LeftButton);
        if (!QTest::qWaitFor([desk] { return desk->dialog() && desk->dialog()->isVisible(); },
                             3000))
            return fail(QStringLiteral("the bon dialog did not open")), QString();
        auto* field = desk->dialog()->findChild<QLineEdit*>(QStringLiteral("returnField"));
        QTest::keyClicks(field, bon);
        // A scanner (or a hand) ends the bon with Enter: the lines as the server has them are
        // looked up then, though this counter's were loaded before the bon was recorded.
        if (QPointer<QLineEdit> still(field); still && still->isVisible())
            QTest::keyClick(field, Qt::Key_Return);
        // The rows are drawn again as the lines arrive: an icon is taken once a drawing has
        // stood for a moment, and held by a guard in case one more comes.
        QList<QPointer<QToolButton>> icons;
        const auto drawn = [&] {
            icons.clear();
            QDialog* dialog = desk->dialog();
            if (!dialog || dialog->objectName() != u"bonDialog"_s)
                return false;
            for (QToolButton* icon :
                 dialog->findChildren<QToolButton*>(QStringLiteral("returnLine")))
                if (icon->isVisible() && icon->isEnabled())
                    icons << icon;
            return !icons.isEmpty();
        };
        const bool shown = QTest::qWaitFor(drawn, 5000);
        QTest::qWait(50);
        if (!shown || !drawn()) {
            if (desk->dialog())
                desk->dialog()->close();
            return fail(QStringLiteral("bon %1 did not show its lines").arg(bon)), QString();
        }
        QSignalSpy returned(desk, &ReturnDesk::lineReturned);
        const QPointer<QToolButton> icon = icons.at(int(m_extra.bounded(int(icons.size()))));
        if (icon)
            QTest::mouseClick(icon, Qt::LeftButton);
        returned.wait(5000);
        if (returned.isEmpty())
            fail(QStringLiteral("no line of bon %1 was taken back: %2").arg(bon, desk->message()));
        if (desk->dialog())
            desk->dialog()->close();
        QCoreApplication::processEvents();
        return returned.isEmpty() ? QString() : returned.first().first().toString();
    }

    // The shop closes with no purchase under way; the next step is on the next day.
    void dayStep()
    {
        if (!m_model.bon.isEmpty() || !cart().isEmpty() || m_more.bounded(4) != 0)
            return;
        ++m_model.day;
        m_steps << QStringLiteral("the next day");
        setDay(m_model.day);
    }

    void setDay(int day)
    {
        // Ten in the morning of the day: a run never crosses a midnight by itself.
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime then(now.date().addDays(day), QTime(10, 0));
        // Two programs' clocks stand in one second: they draw their bons alike.
        if (m_twoPrograms)
            Clock::setFixed(then);
        else
            Clock::setOffset(now.msecsTo(then));
        // The shop's server lives the same day: it dates the lines and serves the day's.
        m_shop.server().setNow(then);
    }

    qsizetype lineAt(const QString& key) const
    {
        for (qsizetype i = 0; i < cart().size(); ++i) {
            if (keyOf(cart().at(i)) == key)
                return i;
        }
        return -1;
    }

    void commandStep()
    {
        static const QList<std::pair<CounterCommand, bool>> commands{
            {CounterCommand::RecordKeep, false},     {CounterCommand::RecordKeep, false},
            {CounterCommand::RecordPrint, false},    {CounterCommand::RecordPrint, true},
            {CounterCommand::RecordAndClear, false}, {CounterCommand::RecordPreview, false}};
        const auto [command, button] = commands.at(pick(int(commands.size())));
        // A credit row in doubt is looked up before anything of the cart is recorded: the
        // seller is told so, nothing is posted, and once the server holds the row the line
        // is on credit; the seller records again.
        if (doubtInCart()) {
            m_steps << QStringLiteral("command %1 with a credit in doubt: looked up first")
                           .arg(int(command));
            QWidget* screen = m_run.hands->screen();
            dismissNotices(screen);
            const qsizetype lines = m_shop.server().rows(QStringLiteral("venteh.php")).size();
            if (button)
                QTest::mouseClick(screen->findChild<QToolButton*>(QStringLiteral("vente")),
                                  Qt::LeftButton);
            else
                m_run.hands->press(command);
            const auto told = [screen](const QString& title) {
                for (const QWidget* notice :
                     screen->findChildren<QWidget*>(QStringLiteral("notice")))
                    if (const auto* label =
                            notice->findChild<QLabel*>(QStringLiteral("noticeTitle")))
                        if (label->text() == title)
                            return true;
                return false;
            };
            if (!QTest::qWaitFor([&] { return told(u"Crédit vérifié"_s); }, 5000))
                return fail(
                    QStringLiteral("the credit in doubt was not looked up before the recording"));
            if (m_shop.server().rows(QStringLiteral("venteh.php")).size() != lines)
                return fail(QStringLiteral("a line was recorded while its credit was in doubt"));
            settleDoubts();
            checkRule();
            if (!m_failure.isEmpty())
                return;
            closeDialogs();
        }
        // Now and then a post of one product fails: refused, or stored with its answer lost.
        Fate fate = Fate::Forward;
        QString failing;
        if (!cart().isEmpty() && pick(4) == 0) {
            fate = pick(2) ? Fate::Refuse : Fate::LoseAnswer;
            // Now and then the server answers a refusal instead of cutting the line.
            if (fate == Fate::Refuse && m_more.bounded(2) == 0)
                fate = Fate::Fail;
            failing = cart().at(pick(int(cart().size()))).value(u"codebar");
            m_shop.between().setRule([fate, failing](const QByteArray& method,
                                                     const QByteArray& path,
                                                     const QByteArray& body) {
                const QByteArray field = "codebar=" + failing.toLatin1() + '&';
                return method == "POST" && path == "/torvane/advente.php" && body.contains(field)
                           ? fate
                           : Fate::Forward;
            });
        }
        m_steps << QStringLiteral("command %1%2%3 (bon %4)")
                       .arg(int(command))
                       .arg(button ? QStringLiteral(" (button)") : QString())
                       .arg(failing.isEmpty() ? QString()
                                              : QStringLiteral(", %1 post of %2")
                                                    .arg(fate == Fate::Refuse ? u"cut off"_s
                                                         : fate == Fate::Fail ? u"refused"_s
                                                                              : u"lost"_s)
                                                    .arg(failing))
                       .arg(m_run.bon());
        const QString bon = m_run.bon();
        const QList<ServerRow> before = cart();
        const bool holding = !m_model.bon.isEmpty();
        if (before.isEmpty() && !holding) {
            // An empty cart records nothing: the first counter prints an empty ticket.
            const qsizetype jobs = m_printer->requests().size();
            m_run.hands->command(command, button);
            QTest::qWait(20);
            if (m_printer->requests().size() > jobs)
                m_printer->finish(PrintService::Outcome::Printed);
            m_shop.between().setRule({});
            return;
        }
        if (m_model.bon.isEmpty())
            m_model.bon = bon;
        // What the server must hold once every post has answered.
        bool failed = false;
        for (const ServerRow& line : before) {
            Model::Line& known = m_model.lines[keyOf(line)];
            const qint64 gain = std::max<qint64>(qt(line) - known.counted(), 0);
            const qint64 price = line.value(u"prixt").toLongLong();
            const bool hit = line.value(u"codebar") == failing;
            if (hit && (gain > 0 || known.lost + known.refused > 0))
                failed = true;
            if (hit && fate == Fate::Refuse) {
                known.refused += gain;
                continue;
            }
            // A refusal keeps nothing of the gain; the posts that went without an answer
            // before stay in doubt.
            if (hit && fate == Fate::Fail)
                continue;
            const qint64 stored = gain + known.refused; // the lost ones are stored already
            store(keyOf(line), known, stored, price);
            if (hit) { // the answers lost
                known.lost += known.refused + gain;
                known.refused = 0;
            } else {
                known.held += gain + known.refused + known.lost;
                known.refused = known.lost = 0;
            }
        }
        const qsizetype jobs = m_printer->requests().size();
        QuestionSeam::setNextAnswer(0);
        m_claimed.clear();
        if (!m_run.hands->command(command, button))
            return fail(QStringLiteral("the recording did not end"));
        m_shop.between().setRule({});
        // Another till held the bon drawn: the purchase is under the one the server gave.
        if (const QString claimed = claimedOr(bon); claimed != bon && m_model.bon == bon) {
            if (m_model.marked.contains(bon))
                m_model.marked[claimed] += m_model.marked.take(bon);
            m_model.bon = claimed;
            m_steps.last() += QStringLiteral(", held by the other till: bon %1").arg(claimed);
        }
        if (failed) {
            // The lines the server holds whole leave the cart; the others stay for a retry.
            for (auto it = m_model.lines.begin(); it != m_model.lines.end();) {
                if (lineAt(it.key()) < 0)
                    it = m_model.lines.erase(it);
                else
                    ++it;
            }
            for (const ServerRow& line : cart()) {
                const Model::Line known = m_model.lines.value(keyOf(line));
                if (known.lost + known.refused == 0 && known.held >= qt(line) && known.held > 0)
                    fail(QStringLiteral("a line the server holds whole stayed in the cart"));
            }
            if (m_printer->requests().size() != jobs)
                fail(QStringLiteral("a ticket printed for a sale not wholly recorded"));
            return;
        }
        bool ended = command == CounterCommand::RecordAndClear;
        if (command == CounterCommand::RecordPrint) {
            ended = true;
            if (m_run.first) {
                if (m_printer->requests().size() != jobs + 1)
                    return fail(QStringLiteral("no ticket printed"));
                checkTicket(m_printer->lastDocument(), m_model.bon);
                m_printer->finish(PrintService::Outcome::Printed);
            }
        }
        if (command == CounterCommand::RecordPreview && m_run.first) {
            auto* preview = m_run.first->findChild<QDialog*>(QStringLiteral("preview"));
            if (preview && pick(2)) {
                m_steps << QStringLiteral("  the preview's vente");
                preview->findChild<QPushButton*>(QStringLiteral("vente"))->click();
                ended = true;
            }
        }
        if (ended) {
            if (!cart().isEmpty())
                fail(QStringLiteral("a sale ended with lines left in the cart"));
            m_model.end();
        }
    }

    // The bon of the purchase under way: the one this program's till claimed during the last
    // step, when it claimed one, else the one drawn.
    QString claimedOr(const QString& drawn) const
    {
        return m_claimed.isEmpty() ? drawn : m_claimed;
    }

    // The bons of the server's sale lines that are sales (not return records or payments).
    QSet<QString> saleBons()
    {
        QSet<QString> bons;
        for (const ServerRow& row : soldRows()) {
            const QString bon = row.value(u"numbon");
            if (bon != row.value(u"codebar") && bon != kPaymentBon)
                bons.insert(bon);
        }
        return bons;
    }

    // The other program sells now and then, in the same second as this one (the clock stands
    // still): a product or two scanned and recorded by F1, its first post's answer lost now
    // and then. Each of its sales is a bon of its own, never joined to this program's purchase
    // under way or to a sale before; the drawer takes what it sold.
    void otherProgramStep()
    {
        if (m_two.bounded(3) != 0 || !m_run.otherHands || !m_run.otherHands->cart().isEmpty())
            return;
        setCurrentTill(&m_tills[1]);
        const auto back = qScopeGuard([this] { setCurrentTill(&m_tills[0]); });
        Hands& hands = *m_run.otherHands;
        const QSet<QString> before = saleBons();
        const int count = 1 + int(m_two.bounded(2));
        QStringList scanned;
        for (int i = 0; i < count; ++i) {
            const Product& product = kProducts.at(int(m_two.bounded(4 + (m_clothing ? 3 : 0))));
            const QString size =
                m_clothing ? QStringList{"S", "M", "L"}.at(int(m_two.bounded(3))) : QString();
            scanned << product.codebar + size;
            if (!hands.scan(product.codebar, size))
                return fail(QStringLiteral("the other program's scan did not reach its cart"));
        }
        qint64 pieces = 0, money = 0;
        for (const ServerRow& line : hands.cart()) {
            pieces += qt(line);
            money += qt(line) * line.value(u"prixt").toLongLong();
        }
        const bool lose = m_two.bounded(4) == 0;
        m_steps << QStringLiteral("the other program sells %1 (%2 DA)%3")
                       .arg(scanned.join(u", "))
                       .arg(money)
                       .arg(lose ? u", its first post's answer lost"_s : QString());
        if (lose) {
            auto once = std::make_shared<bool>(true);
            m_shop.between().setRule(
                [once](const QByteArray& method, const QByteArray& path, const QByteArray&) {
                    if (method != "POST" || path != "/torvane/advente.php" || !*once)
                        return Fate::Forward;
                    *once = false;
                    return Fate::LoseAnswer;
                });
            setWriteCheckPace(std::chrono::milliseconds(20), 3);
        }
        QuestionSeam::setNextAnswer(0);
        const bool ended = hands.command(CounterCommand::RecordAndClear);
        m_shop.between().setRule({});
        setWriteCheckPace(std::chrono::milliseconds(1000), 6);
        closeDialogs();
        if (!ended || !hands.cart().isEmpty())
            return fail(QStringLiteral("the other program's sale did not end"));
        const QSet<QString> added = saleBons() - before;
        if (added.size() != 1)
            return fail(QStringLiteral("the other program's sale made %1 new bons, not one of "
                                       "its own")
                            .arg(added.size()));
        const QString bon = *added.cbegin();
        if (bon == m_model.bon || m_model.finished.contains(bon))
            return fail(QStringLiteral("the other program's sale joined bon %1").arg(bon));
        m_steps.last() += QStringLiteral(": bon %1").arg(bon);
        m_model.finished.insert(bon, {pieces, money});
        intoDrawer(money);
    }

    void checkTicket(const QByteArray& pdf, const QString& bon)
    {
        const QString text = pdfText(pdf);
        static const QRegularExpression total(QStringLiteral("total:([0-9]+)\\.0 DA"));
        const QString printed = total.match(text).captured(1);
        if (printed != QString::number(m_model.money))
            fail(QStringLiteral("ticket total %1, the bon holds %2")
                     .arg(printed)
                     .arg(m_model.money));
        if (!text.contains(bon))
            fail(QStringLiteral("the ticket does not print bon %1").arg(bon));
        if (m_clothing)
            return;
        QHash<QString, qint64> listed;
        static const QRegularExpression line(QStringLiteral("(\\S+) +(\\d+) +(\\d+) +(\\d+)"));
        for (auto it = line.globalMatch(text); it.hasNext();) {
            const auto match = it.next();
            listed[match.captured(1)] += match.captured(3).toLongLong();
        }
        QHash<QString, qint64> held;
        for (const ServerRow& row : m_shop.saleLines(bon))
            held[row.value(u"nomproduit")] += qt(row);
        for (auto it = held.cbegin(); it != held.cend(); ++it) {
            if (listed.value(it.key()) != it.value())
                fail(QStringLiteral("the ticket lists %1 %2, the bon holds %3")
                         .arg(listed.value(it.key()))
                         .arg(it.key())
                         .arg(it.value()));
        }
    }

    // --- the rule --------------------------------------------------------------------------

    void checkRule()
    {
        // A purchase whose posts were all refused holds nothing: once its cart is empty, it is
        // forgotten with its bon number.
        if (!m_model.bon.isEmpty() && cart().isEmpty() && m_model.totalPieces() == 0 &&
            m_model.credits == 0)
            m_model.end();
        // Every bon the server holds is the purchase under way or a sale that ended, as it
        // ended; the one under way holds what its lines gave, each piece once.
        QHash<QString, Model::Done> held;
        QHash<QString, qint64> current;
        for (const QJsonValue& value : m_shop.server().rows(QStringLiteral("venteh.php"))) {
            const QJsonObject row = value.toObject();
            const QString bon = row.value(u"numbon").toString();
            if (bon == row.value(u"codebar").toString() || bon == kPaymentBon)
                continue; // the record of a return, under the product's barcode, or a payment
            const qint64 q = row.value(u"qt").toString().toLongLong();
            held[bon].pieces += q;
            held[bon].money += q * row.value(u"prixt").toString().toLongLong();
            // Outside a clothing shop the size posted is "null" (or "NO" from F1).
            if (bon == m_model.bon)
                current[row.value(u"codebar").toString() + u'/' +
                        (m_clothing ? row.value(u"taille").toString() : QString())] += q;
        }
        for (auto it = held.cbegin(); it != held.cend(); ++it) {
            if (it.key() == m_model.bon)
                continue;
            const auto done = m_model.finished.constFind(it.key());
            if (done == m_model.finished.cend())
                return fail(
                    QStringLiteral("sale lines under bon %1, no sale of which").arg(it.key()));
            if (done->pieces != it->pieces || done->money != it->money)
                return fail(
                    QStringLiteral("bon %1 holds %2 pieces for %3 DA, its sale had %4 for %5")
                        .arg(it.key())
                        .arg(it->pieces)
                        .arg(it->money)
                        .arg(done->pieces)
                        .arg(done->money));
        }
        if (!m_model.bon.isEmpty()) {
            for (auto it = m_model.pieces.cbegin(); it != m_model.pieces.cend(); ++it) {
                if (current.value(it.key()) != it.value())
                    return fail(QStringLiteral("bon %1 holds %2 pieces of %3, the purchase gave %4")
                                    .arg(m_model.bon)
                                    .arg(current.value(it.key()))
                                    .arg(it.key())
                                    .arg(it.value()));
            }
            if (held.value(m_model.bon).money != m_model.money)
                return fail(QStringLiteral("bon %1 holds %2 DA, the purchase gave %3")
                                .arg(m_model.bon)
                                .arg(held.value(m_model.bon).money)
                                .arg(m_model.money));
            // Credit: one row per line put on credit, and what they owe is the banner's.
            const QList<ServerRow> credits = m_shop.creditRows(m_model.bon);
            if (credits.size() != m_model.credits)
                return fail(QStringLiteral("%1 credit rows under the bon, %2 lines on credit")
                                .arg(credits.size())
                                .arg(m_model.credits));
            // A row in doubt that the server took is not the counter's yet.
            qint64 doubted = 0;
            for (const Model::Line& line : std::as_const(m_model.lines))
                if (line.doubt && line.doubtStored)
                    doubted += line.doubtTotal - line.doubtPayment;
            if (double(PurchaseShop::owed(credits) - doubted) != m_run.hands->credit())
                return fail(QStringLiteral("the credit rows owe %1 (%2 of them in doubt), the "
                                           "banner says %3")
                                .arg(PurchaseShop::owed(credits))
                                .arg(doubted)
                                .arg(m_run.hands->credit()));
            if (m_run.bon() != m_model.bon)
                return fail(QStringLiteral("the purchase's bon changed from %1 to %2")
                                .arg(m_model.bon, m_run.bon()));
        }
        // The cart never gives back what the server holds.
        for (const ServerRow& line : cart()) {
            const Model::Line known = m_model.lines.value(keyOf(line));
            if (qt(line) < known.counted())
                return fail(QStringLiteral("line %1 shows %2 pieces, the server holds %3")
                                .arg(keyOf(line))
                                .arg(qt(line))
                                .arg(known.counted()));
        }
        checkMoney();
    }

    // The money of every sale so far: the credit terms of the stored lines, what each client
    // owes and paid, and each day's takings against the drawer.
    void checkMoney()
    {
        QList<ServerRow> lines;
        QHash<QString, QStringList> marked;
        for (const QJsonValue& value : m_shop.server().rows(QStringLiteral("venteh.php"))) {
            const QJsonObject object = value.toObject();
            ServerRow row;
            for (auto it = object.begin(); it != object.end(); ++it)
                row.insert(it.key(), it.value().toString());
            lines << row;
            const QString cridi = row.value(u"cridi"), paid = row.value(u"verssement");
            if (cridi.toLongLong() > 0 || paid.toLongLong() > 0)
                marked[row.value(u"numbon")]
                    << termsOf(row.value(u"codebar") + u'/', qt(row), cridi, paid);
        }
        QSet<QString> bons(marked.keyBegin(), marked.keyEnd());
        bons.unite(QSet<QString>(m_model.marked.keyBegin(), m_model.marked.keyEnd()));
        for (const QString& bon : bons) {
            QStringList held = marked.value(bon), expected = m_model.marked.value(bon);
            held.sort();
            expected.sort();
            if (held != expected)
                return m_failedBon = bon,
                       fail(
                           QStringLiteral("bon %1 stores the credit terms [%2], the sale made [%3]")
                               .arg(bon, held.join(u"; "), expected.join(u"; ")));
        }
        QHash<QString, Model::Client> clients;
        for (const QJsonValue& value : m_shop.server().rows(QStringLiteral("crid1.php"))) {
            const QJsonObject row = value.toObject();
            const qint64 paid = row.value(u"cridii").toString().toLongLong();
            Model::Client& client = clients[row.value(u"nom").toString()];
            client.owed += row.value(u"prixt").toString().toLongLong() - paid;
            client.paid += paid;
        }
        QSet<QString> names(clients.keyBegin(), clients.keyEnd());
        names.unite(QSet<QString>(m_model.clients.keyBegin(), m_model.clients.keyEnd()));
        for (const QString& name : names) {
            const Model::Client held = clients.value(name), expected = m_model.clients.value(name);
            if (held.owed != expected.owed || held.paid != expected.paid)
                return fail(QStringLiteral("%1 owes %2 and paid %3 on the server, %4 and %5 at "
                                           "the counter")
                                .arg(name)
                                .arg(held.owed)
                                .arg(held.paid)
                                .arg(expected.owed)
                                .arg(expected.paid));
        }
        QSet<QString> days(m_model.drawer.keyBegin(), m_model.drawer.keyEnd());
        for (const ServerRow& line : lines)
            days.insert(line.value(u"time"));
        for (const QString& day : days) {
            const qint64 counted = dayTakings(lines, day);
            if (counted != m_model.drawer.value(day))
                return fail(QStringLiteral("%1 counts %2 DA, the drawer took %3")
                                .arg(day)
                                .arg(counted)
                                .arg(m_model.drawer.value(day)));
        }
        // The dashboard's turnover of the month, from the month's lines as it reads them.
        const dash::PeriodFigures month = dash::periodFigures(soldRows(QStringLiteral("mois.php")));
        const qint64 shown = month.sums.value.size() > 1 ? qRound64(month.sums.value.at(1)) : 0;
        const qint64 drawn = m_model.months.value(Clock::today().toString(u"yyyy-MM"));
        if (!month.sums.error.isEmpty() || shown != drawn)
            return fail(QStringLiteral("the dashboard's month counts %1 DA, the drawer took %2 %3")
                            .arg(shown)
                            .arg(drawn)
                            .arg(month.sums.error));
    }

    void runSequence(bool second, quint32 seed, int steps, bool lostCredits,
                     bool twoPrograms = false)
    {
        m_random.seed(seed);
        m_two.seed(seed ^ 0x74776f70u);
        m_twoPrograms = twoPrograms;
        m_tills[0] = newTill();
        m_tills[1] = newTill();
        setCurrentTill(&m_tills[0]);
        m_claimed.clear();
        m_more.seed(seed ^ 0x6d6f6e65u);
        m_extra.seed(seed ^ 0x61667465u);
        m_lost.seed(seed ^ 0x63726964u);
        m_lostCredits = lostCredits;
        m_steps.clear();
        m_failure.clear();
        m_failedBon.clear();
        m_model = Model{};
        m_clothing = seed % 3 == 2;
        QVERIFY(m_shop.setUp(m_dir.path(), m_clothing));
        m_shop.between().setWatch(
            [this](const QByteArray& method, const QByteArray& path, const QByteArray& body) {
                if (method != "POST" || path != "/torvane/bon.php")
                    return;
                const QUrlQuery form(QString::fromLatin1(body));
                if (form.queryItemValue(QStringLiteral("caisse")) == m_tills[0].token)
                    m_claimed = form.queryItemValue(QStringLiteral("numbon"));
            });
        setDay(0);
        PreferenceStore::instance().setList(QStringLiteral("choix"), {u"Cable"_s, u"Housse"_s});
        m_run = Run{};
        if (!second) {
            m_run.first = std::make_unique<enter>(QStringLiteral("Amal"));
            QSignalSpy loaded(m_run.first.get(), &enter::salesLoaded);
            QVERIFY(QTest::qWaitFor(
                [&] { return !m_run.first->catalogue().isEmpty() && !loaded.isEmpty(); }, 5000));
            m_run.hands = std::make_unique<Hands>(m_run.first.get());
        } else {
            m_run.second = std::make_unique<enter3>();
            QVERIFY(QTest::qWaitFor([&] { return !m_run.second->catalogue().isEmpty(); }, 5000));
            m_run.hands = std::make_unique<Hands>(m_run.second.get());
        }
        m_run.hands->screen()->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_run.hands->screen()));
        // Every other seed, the other counter stands open on the same server; in runs of two
        // programs, always, as the other program.
        if (twoPrograms)
            setCurrentTill(&m_tills[1]);
        if (seed % 2 == 0 || twoPrograms) {
            if (second) {
                m_run.otherFirst = std::make_unique<enter>(QStringLiteral("Amal"));
                QVERIFY(QTest::qWaitFor([&] { return !m_run.otherFirst->catalogue().isEmpty(); },
                                        5000));
                m_run.otherHands = std::make_unique<Hands>(m_run.otherFirst.get());
            } else {
                m_run.otherSecond = std::make_unique<enter3>();
                QVERIFY(QTest::qWaitFor([&] { return !m_run.otherSecond->catalogue().isEmpty(); },
                                        5000));
                m_run.otherHands = std::make_unique<Hands>(m_run.otherSecond.get());
            }
            m_run.otherHands->screen()->show();
        }
        setCurrentTill(&m_tills[0]);

        for (int step = 0; step < steps && m_failure.isEmpty(); ++step) {
            QuestionSeam::setNextAnswer(0);
            const int what = pick(10);
            if (what < 4) {
                const Product& product = kProducts.at(pick(4 + (m_clothing ? 3 : 0)));
                const QString size =
                    m_clothing ? QStringList{"S", "M", "L"}.at(pick(3)) : QString();
                m_steps << QStringLiteral("scan %1 %2").arg(product.codebar, size);
                if (!m_run.hands->scan(product.codebar, size))
                    fail(QStringLiteral("the scan did not reach the cart"));
            } else if (what < 7) {
                lineStep();
            } else if (what < 8) {
                creditStep();
            } else {
                commandStep();
            }
            closeDialogs();
            if (m_failure.isEmpty())
                checkRule();
            if (m_failure.isEmpty())
                dayStep();
            if (m_failure.isEmpty() && !m_clothing) {
                returnStep();
                if (m_failure.isEmpty())
                    checkRule();
            }
            if (m_failure.isEmpty()) {
                afterSaleStep();
                closeDialogs();
                if (m_failure.isEmpty())
                    checkRule();
            }
            if (m_failure.isEmpty() && m_twoPrograms) {
                otherProgramStep();
                if (m_failure.isEmpty())
                    checkRule();
            }
        }
        const QString failure = m_failure;
        // The whole story, which the test's own message would cut short.
        if (!failure.isEmpty())
            qWarning().noquote() << "seed" << seed << failure;
        m_run = Run{};
        m_shop.between().setWatch({});
        setCurrentTill(nullptr);
        m_shop.tearDown();
        Clock::reset();
        QVERIFY2(failure.isEmpty(),
                 qPrintable(QStringLiteral("seed %1 (%2 counter): %3")
                                .arg(seed)
                                .arg(second ? u"second"_s : u"first"_s, failure)));
    }

private slots:
    void initTestCase()
    {
        if (const QString skip = m_shop.prepare(); !skip.isEmpty())
            QSKIP(qPrintable(skip));
        m_printer = std::make_unique<RecordingPrintService>();
    }

    void cleanupTestCase() { m_printer.reset(); }

    void init() { QuestionSeam::clearAsked(); }

    // Seeds from 1 (PURCHASE_SEEDS=n runs n of them per counter from PURCHASE_SEED_FROM,
    // PURCHASE_STEPS the steps of each), then the seeds that once failed, kept as fixed cases.
    void ruleHoldsAfterEveryStep_data()
    {
        QTest::addColumn<bool>("second");
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("steps");
        // Whether credit rows' posts lose their answers now and then (the seeds kept before
        // they did run as they ran).
        QTest::addColumn<bool>("lostCredits");
        // Whether the other counter is another program on the same server, selling too.
        QTest::addColumn<bool>("twoPrograms");
        const int seeds = qEnvironmentVariableIsSet("PURCHASE_SEEDS")
                              ? qEnvironmentVariableIntValue("PURCHASE_SEEDS")
                              : 8;
        const int steps = qEnvironmentVariableIsSet("PURCHASE_STEPS")
                              ? qEnvironmentVariableIntValue("PURCHASE_STEPS")
                              : 40;
        // Sequences that once broke the rule, with the counter and length they broke it at.
        struct Kept {
            bool second;
            quint32 seed;
            int steps;
            bool lostCredits = false;
        };
        const QList<Kept> kept{
            {true, 22, 60},  // a credit on a line of no piece, then that line removed
            {false, 56, 60}, // a line's size changed to the size of another of its product
            {false, 1, 40},  // the today's panel opened after a sale did not list it
            {true, 34, 40},  // F3 took back a line the today's panel had taken back
            {false, 62, 40}, // a credit line paid later, taken back the same day, kept that pay
            // A line whose credit row went without an answer changed its size: the lookup no
            // longer found its line, and the row stayed.
            {false, 8, 40, true},
            {true, 8, 40, true},
            // A bon recorded after the other counter loaded its lines, returned there by bon
            // the next day: its lines come with the Enter that ends the bon.
            {false, 10, 40, true},
            {false, 30, 40, true},
        };
        const int from = std::max(qEnvironmentVariableIntValue("PURCHASE_SEED_FROM"), 1);
        for (bool second : {false, true}) {
            for (int seed = from; seed < from + seeds; ++seed)
                QTest::addRow("%s counter, seed %d", second ? "second" : "first", seed)
                    << second << quint32(seed) << steps << true << false;
        }
        // Two programs (TWO_PROGRAM_SEEDS=n runs n of them per counter).
        const int twoSeeds = qEnvironmentVariableIsSet("TWO_PROGRAM_SEEDS")
                                 ? qEnvironmentVariableIntValue("TWO_PROGRAM_SEEDS")
                                 : 4;
        for (bool second : {false, true}) {
            for (int seed = from; seed < from + twoSeeds; ++seed)
                QTest::addRow("two programs, %s counter, seed %d", second ? "second" : "first",
                              seed)
                    << second << quint32(seed) << steps << true << true;
        }
        for (const Kept& k : kept)
            QTest::addRow("kept: %s counter, seed %u", k.second ? "second" : "first", k.seed)
                << k.second << k.seed << k.steps << k.lostCredits << false;
    }

    void ruleHoldsAfterEveryStep()
    {
        QFETCH(bool, second);
        QFETCH(quint32, seed);
        QFETCH(int, steps);
        QFETCH(bool, lostCredits);
        QFETCH(bool, twoPrograms);
        runSequence(second, seed, steps, lostCredits, twoPrograms);
    }
};

QTEST_MAIN(TestPurchaseModel)
#include "tst_purchasemodel.moc"
