/*
 * Stands up the backend for counter tests and acts as the seller on a counter. setUp starts a
 * server process, writes the seven catalogue products to it, and starts a listener that has the
 * server as its upstream. It clears that listener's rule and lost-answer hook, gives preferences a
 * new file and points the counter at the listener. After a scenario, saleLines and creditRows read
 * one bon's rows back from the server, and pieces, money and owed sum them. Hands drives whichever
 * counter it holds, m_first (an enter) before m_second, and judges most of its actions by the cart
 * or dialogs that follow.
 */
#include "purchaseshop.h"
#include "serverprocess.h"

#include "counter/carttable.h"
#include "counter/creditdialog.h"
#include "counter/enter.h"
#include "counter/enter3.h"
#include "counter/returns.h"
#include "platform/connectivity.h"
#include "settings/preferencestore.h"
#include "testenv.h"
#include "widgets/counterprompt.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace shop::testing {

// Each product is a code, a name and a sale price as text; setUp derives every cost price from
// that sale price.
const QList<Product> kProducts{{"101", "Sac", "500"},      {"102", "Veste", "1500"},
                               {"103", "Ceinture", "650"}, {"104", "Stylo", "250"},
                               {"105", "Cahier", "100"},   {"106", "Jean", "3200"},
                               {"107", "T-shirt", "1200"}};

QString PurchaseShop::prepare()
{
    return m_server.prepareBackend();
}

bool PurchaseShop::setUp(const QString& folder, bool clothing)
{
    m_server.start();
    for (const Product& product : kProducts) {
        // Integer halving of the sale price: "1500" gives "750" and "650" gives "325"; a price
        // that is not a number gives "0".
        const QString cost = QString::number(product.prixt.toLongLong() / 2);
        m_server.write(QStringLiteral("addclass.php"), {{"id", product.codebar},
                                                        {"nomproduit", product.nomproduit},
                                                        {"prixg", cost},
                                                        {"prixt", product.prixt},
                                                        {"priixbini", cost},
                                                        {"codebar", product.codebar},
                                                        {"stock", "1000"},
                                                        {"time", "Sun, Mar 15, 2026"},
                                                        {"exp", "2028-01-31"},
                                                        {"prixt2", product.prixt},
                                                        {"fornuseur", "Sarl Atlas"},
                                                        {"numfornuseur", "0661000000"},
                                                        {"prixg2", cost},
                                                        {"qtac", "1000"},
                                                        {"priixbini2", cost}});
    }
    // The listener is opened only once, so setUp can run again for the next test; a port that
    // cannot be taken fails setUp before any preference is written.
    if (!m_between.isListening() && !m_between.listen())
        return false;
    m_between.setUpstream(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.port())));
    // A rule or lost-answer hook set by an earlier test would otherwise still shape the answers
    // this test gets.
    m_between.setRule({});
    m_between.setOnLostAnswer({});
    // The counter grows with each setUp, so each run writes its own file (p1.json, then p2.json)
    // and starts from no stored settings.
    PreferenceStore::useFile(QStringLiteral("%1/p%2.json").arg(folder).arg(++m_n));
    PreferenceStore& store = PreferenceStore::instance();
    store.setText(QStringLiteral("langage"), QStringLiteral("Francer"));
    store.setText(QStringLiteral("boutique"), QStringLiteral("Amal"));
    store.setText(QStringLiteral("telephone"), QStringLiteral("0550123456"));
    store.setText(QStringLiteral("user"), QStringLiteral("Amine"));
    // Without the clothing flag the shop type is never written to the new file.
    if (clothing)
        store.setText(QStringLiteral("typedeboutique"), QStringLiteral("vetement"));
    Connectivity::setForTests(Connectivity::Kind::None);
    pointServerAt(m_between.baseUrl());
    return true;
}

void PurchaseShop::tearDown()
{
    letReadsEnd();
    m_server.stop();
}

namespace {

// Keeps only objects whose numbon equals the one asked for and copies every field with toString,
// so a field holding a JSON number or boolean comes out as an empty text.
QList<ServerRow> rowsOf(const QJsonArray& array, const QString& numbon)
{
    QList<ServerRow> rows;
    for (const QJsonValue& value : array) {
        const QJsonObject object = value.toObject();
        if (object.value(u"numbon").toString() != numbon)
            continue;
        ServerRow row;
        for (auto it = object.begin(); it != object.end(); ++it)
            row.insert(it.key(), it.value().toString());
        rows.append(row);
    }
    return rows;
}

// A missing key or text that is not a whole number counts as 0, so such lines add nothing to the
// sums below.
qint64 whole(const ServerRow& row, QStringView key)
{
    return row.value(key).toLongLong();
}

} // namespace

QList<ServerRow> PurchaseShop::saleLines(const QString& numbon)
{
    return rowsOf(m_server.rows(QStringLiteral("venteh.php")), numbon);
}

QList<ServerRow> PurchaseShop::creditRows(const QString& numbon)
{
    return rowsOf(m_server.rows(QStringLiteral("crid1.php")), numbon);
}

qint64 PurchaseShop::pieces(const QList<ServerRow>& lines)
{
    qint64 sum = 0;
    for (const ServerRow& line : lines)
        sum += whole(line, u"qt");
    return sum;
}

// Each line counts quantity times unit price: lines of 2 × 500 and 1 × 1500 give 2500.
qint64 PurchaseShop::money(const QList<ServerRow>& lines)
{
    qint64 sum = 0;
    for (const ServerRow& line : lines)
        sum += whole(line, u"qt") * whole(line, u"prixt");
    return sum;
}

// Each credit row adds its price less what was paid: a prixt of 1500 with a cridii of 500 leaves
// 1000 owed.
qint64 PurchaseShop::owed(const QList<ServerRow>& credits)
{
    qint64 sum = 0;
    for (const ServerRow& row : credits)
        sum += whole(row, u"prixt") - whole(row, u"cridii");
    return sum;
}

// --- the seller's hands --------------------------------------------------------------------

QWidget* Hands::screen() const
{
    // This accessor and the ones below all follow one rule: the first counter when it is set,
    // otherwise the second.
    return m_first ? static_cast<QWidget*>(m_first) : m_second;
}

const QList<ServerRow>& Hands::cart() const
{
    return m_first ? m_first->cart() : m_second->cart();
}

double Hands::credit() const
{
    return m_first ? m_first->credit() : m_second->credit();
}

bool Hands::busy() const
{
    return m_first ? m_first->busy() : m_second->busy();
}

CartTable* Hands::table() const
{
    return m_first ? m_first->cartTable() : m_second->cartTable();
}

bool Hands::scan(const QString& codebar, const QString& size)
{
    // The line count, the total quantity and whether the line is already in the cart are all taken
    // before the scan. This lets a scan that only raises an existing line's quantity still count
    // as done.
    const qsizetype before = cart().size();
    const auto quantities = [this] {
        qint64 sum = 0;
        for (const ServerRow& line : cart())
            sum += line.value(u"qt").toLongLong();
        return sum;
    };
    const qint64 had = quantities();
    // A clothing shop's line is the product's line of that size.
    bool inCart = false;
    for (const ServerRow& line : cart())
        inCart = inCart || (line.value(u"codebar") == codebar &&
                            (size.isEmpty() || line.value(u"taille") == size));
    // The first counter scans on Return and says when it is done, and only then asks the size. The
    // second counter is never sent a Return and goes straight to its prompts.
    if (m_first) {
        QSignalSpy scanned(m_first, &enter::scanFinished);
        QTest::keyClicks(m_first->scanField(), codebar);
        QTest::keyClick(m_first->scanField(), Qt::Key_Return);
        if (!scanned.wait(5000))
            return false;
        if (!size.isEmpty() && !answer(QStringLiteral("sizePrompt"), size))
            return false;
    } else {
        QTest::keyClicks(m_second->scanField(), codebar);
        // The size comes first; a product already in this counter's cart (in that size)
        // then asks how many more.
        if (!size.isEmpty() && !answer(QStringLiteral("sizePrompt"), size))
            return false;
        // inCart is read only here, for the second counter, which asks a quantity for a line it
        // already has.
        if (inCart && !answer(QStringLiteral("quantityPrompt"), QStringLiteral("1")))
            return false;
    }
    // Succeeds when a line was added or the summed quantities grew, e.g. a repeat scan taking a
    // line from 1 to 2.
    return cart().size() > before || quantities() > had;
}

bool Hands::press(int row, const QString& button)
{
    CartTable* view = table();
    auto* model = static_cast<CartModel*>(view->model());
    if (row < 0 || row >= model->rowCount())
        return false;
    // "plus" and "minus" live in the quantity cell's widget, every other button in the operations
    // cell; the button is found there by its object name.
    const bool quantity = button == u"plus" || button == u"minus";
    QWidget* cell = view->indexWidget(
        model->index(row, quantity ? CartModel::Quantity : CartModel::Operations));
    auto* pressed = cell ? cell->findChild<QToolButton*>(button) : nullptr;
    if (!pressed)
        return false;
    QTest::mouseClick(pressed, Qt::LeftButton);
    return true;
}

bool Hands::visiblePrompt(const QString& dialog) const
{
    for (CounterPrompt* p : screen()->findChildren<CounterPrompt*>(dialog)) {
        if (p->isVisible())
            return true;
    }
    return false;
}

bool Hands::answer(const QString& dialog, const QString& text, int field)
{
    CounterPrompt* prompt = nullptr;
    // Waits up to 3 s for a visible prompt of that object name; when several are visible the last
    // one found is used.
    const bool shown = QTest::qWaitFor(
        [&] {
            for (CounterPrompt* p : screen()->findChildren<CounterPrompt*>(dialog)) {
                if (p->isVisible())
                    prompt = p;
            }
            return prompt != nullptr;
        },
        3000);
    if (!shown)
        return false;
    QLineEdit* edit = prompt->field(field);
    // Clearing first means the typed text replaces any default value instead of being added to it.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    // At a hand's pace: keys closer together are a scanner's, and a prompt refuses them.
    QTest::keyClicks(edit, text, Qt::NoModifier, CounterPrompt::kScannerGapMs + 10);
    QTest::mouseClick(prompt->button(), Qt::LeftButton);
    // True only says the prompt was answered and its button clicked; what the counter did with the
    // answer is not checked.
    return true;
}

bool Hands::setQuantity(int row, qint64 quantity)
{
    if (row < 0 || row >= cart().size())
        return false;
    if (m_second) {
        CartTable* view = table();
        // On the second counter a click on the product cell opens the line's quantity prompt, and
        // its second field takes the new quantity itself.
        const QRect cell = view->visualRect(view->model()->index(row, CartModel::Product));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        return answer(QStringLiteral("lineQuantity"), QString::number(quantity), 1);
    }
    // The first counter adds to a line by picking its product again; a clothing shop asks
    // the line's size first.
    const ServerRow line = cart().at(row);
    const qint64 now = line.value(u"qt").toLongLong();
    m_first->pick(line.value(u"codebar"));
    if (visiblePrompt(QStringLiteral("sizePrompt")) &&
        !answer(QStringLiteral("sizePrompt"), line.value(u"taille")))
        return false;
    // The first counter's prompt takes how many to add: a line at 2 set to 5 is answered "3".
    return answer(QStringLiteral("quantityPrompt"), QString::number(quantity - now));
}

bool Hands::creditUnanswered(int row, const QString& name, const QString& payment)
{
    if (!press(row, QStringLiteral("credit")))
        return false;
    // QPointer becomes null if the dialog is destroyed, which tells a stored row apart from a
    // dialog that stayed open.
    QPointer<CreditDialog> dialog;
    for (CreditDialog* d : screen()->findChildren<CreditDialog*>()) {
        if (d->isVisible())
            dialog = d;
    }
    if (!dialog)
        return false;
    if (m_second) {
        dialog->productField()->clear();
        QTest::keyClicks(dialog->productField(), cart().at(row).value(u"codebar"));
    }
    dialog->nameField()->clear();
    QTest::keyClicks(dialog->nameField(), name);
    dialog->paymentField()->clear();
    QTest::keyClicks(dialog->paymentField(), payment);
    QTest::mouseClick(dialog->creditButton(), Qt::LeftButton);
    // Succeeds only when the dialog stays open and reports "ne répond pas" within 5 s; the dialog
    // is then closed by hand.
    const bool told = QTest::qWaitFor(
        [&] { return !dialog || dialog->messages().contains(QStringLiteral("ne répond pas")); },
        5000);
    if (!dialog)
        return false; // it closed: the row was stored after all
    dialog->close();
    return told;
}

bool Hands::credit(int row, const QString& name, const QString& payment)
{
    if (!press(row, QStringLiteral("credit")))
        return false;
    CreditDialog* dialog = nullptr;
    for (CreditDialog* d : screen()->findChildren<CreditDialog*>()) {
        if (d->isVisible())
            dialog = d;
    }
    if (!dialog)
        return false;
    if (m_second) {
        // The identifier of the line's own product sets the amounts.
        dialog->productField()->clear();
        QTest::keyClicks(dialog->productField(), cart().at(row).value(u"codebar"));
    }
    dialog->nameField()->clear();
    QTest::keyClicks(dialog->nameField(), name);
    dialog->paymentField()->clear();
    QTest::keyClicks(dialog->paymentField(), payment);
    // A stored credit closes and destroys the dialog, so its destruction within 5 s is the only
    // sign of success.
    QSignalSpy closed(dialog, &QObject::destroyed);
    QTest::mouseClick(dialog->creditButton(), Qt::LeftButton);
    if (closed.wait(5000))
        return true;
    dialog->close();
    return false;
}

void Hands::press(CounterCommand command)
{
    // Each recording command maps to one key event; any other command sends nothing.
    switch (command) {
    case CounterCommand::RecordKeep:
        key(Qt::Key_Control, 37, 0xffe3);
        break;
    case CounterCommand::RecordPrint:
        key(Qt::Key_Control, 105, 0xffe4);
        break;
    case CounterCommand::RecordAndClear:
        key(Qt::Key_F1);
        break;
    case CounterCommand::RecordPreview:
        key(Qt::Key_F5);
        break;
    default:
        break;
    }
}

void Hands::key(int key, quint32 native, quint32 virtualKey)
{
    QWidget* field = m_first ? static_cast<QWidget*>(m_first->scanField())
                             : static_cast<QWidget*>(m_second->scanField());
    // Press and release go straight to the scan field with no modifiers, whatever widget has the
    // focus.
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, Qt::NoModifier, native, virtualKey, 0);
        QApplication::sendEvent(field, &event);
    }
}

QString Hands::returnByBarcode(const QString& codebar)
{
    key(Qt::Key_F3);
    ReturnDesk* desk = m_first ? m_first->returnDesk() : m_second->returnDesk();
    // F3 must open the return desk's dialog within 3 s, otherwise no code is returned.
    if (!QTest::qWaitFor([desk] { return desk->dialog() && desk->dialog()->isVisible(); }, 3000))
        return {};
    auto* field = desk->dialog()->findChild<QLineEdit*>(QStringLiteral("returnField"));
    if (!field)
        return {};
    QSignalSpy returned(desk, &ReturnDesk::lineReturned);
    QTest::keyClicks(field, codebar);
    // Open lines of the code that differ are listed: the seller takes the first, the newest.
    QListWidget* choices = nullptr;
    if (!QTest::qWaitFor(
            [&] {
                choices =
                    desk->dialog()
                        ? desk->dialog()->findChild<QListWidget*>(QStringLiteral("returnChoices"))
                        : nullptr;
                // Either the line is returned at once, or a choice list appears when the code has
                // several different open lines.
                return !returned.isEmpty() || choices;
            },
            5000)) {
        qWarning("F3 neither returned %s nor listed its lines", qPrintable(codebar));
    }
    // Return takes the list's current entry, the first, which is the newest line.
    if (choices && returned.isEmpty())
        QTest::keyClick(choices, Qt::Key_Return);
    if (returned.isEmpty())
        returned.wait(5000);
    if (desk->dialog())
        desk->dialog()->close();
    QCoreApplication::processEvents();
    // The dialog is closed even when nothing was returned. The result is the first value of the
    // first lineReturned signal, or empty.
    return returned.isEmpty() ? QString() : returned.first().first().toString();
}

bool Hands::command(CounterCommand command, bool button)
{
    // screen() is a plain QWidget, so the signal is named by the SIGNAL macro rather than as a
    // member pointer.
    QSignalSpy finished(screen(), SIGNAL(recordingFinished()));
    // An empty cart with nothing of the purchase recorded records nothing.
    const bool nothing = cart().isEmpty();
    // The "vente" button is clicked whatever command was passed. Without the button, a command
    // that is not one of the four recording keys fails at once.
    if (button) {
        QTest::mouseClick(screen()->findChild<QToolButton*>(QStringLiteral("vente")),
                          Qt::LeftButton);
    } else {
        switch (command) {
        case CounterCommand::RecordKeep:
        case CounterCommand::RecordPrint:
        case CounterCommand::RecordAndClear:
        case CounterCommand::RecordPreview:
            press(command);
            break;
        default:
            return false;
        }
    }
    // An empty cart counts as recorded without waiting, unless the finish signal already came.
    // Otherwise the signal gets up to 8 s.
    if (nothing && finished.isEmpty()) {
        QCoreApplication::processEvents();
        return true;
    }
    return !finished.isEmpty() || finished.wait(8000);
}

} // namespace shop::testing
