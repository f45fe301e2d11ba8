// Recording a sale: one sale line per cart line on the local server, its cloud copy or its
// place in the offline queue, then what each command does after: the roll ticket, the
// preview, emptying the cart, or nothing.
#include "counter/enter.h"

#include "counter/cartrecording.h"
#include "counter/counterview.h"
#include "counter/returns.h"
#include "documents/code.h"
#include "documents/elements.h"
#include "documents/rollticket.h"
#include "documents/saleticket.h"
#include "platform/cloudstore.h"
#include "platform/connectivity.h"
#include "platform/processlaunch.h"
#include "platform/questionseam.h"
#include "records/bonnumber.h"
#include "records/cartrules.h"
#include "records/clock.h"
#include "records/salerecord.h"
#include "widgets/dialogplacement.h"
#include "widgets/theme.h"

#include <QDialog>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

// Declares the logging category that is defined elsewhere; the warnings below, for a ticket not
// printed, a preview without a shop name and a quick sale that did not start, all go to it.
Q_DECLARE_LOGGING_CATEGORY(lcCounter)

namespace shop {
namespace {

// The launcher lives in a function-local static, built on the first call, and a reference is
// returned, so that setQuickSaleLauncher's assignment replaces the very launcher quickSale calls.
enter::Launcher& quickSaleLauncher()
{
    // By default the arguments go to relaunchSelf, and its result is returned; quickSale reads
    // false as a window that did not start.
    static enter::Launcher launcher = [](const QStringList& arguments) {
        return relaunchSelf(arguments);
    };
    return launcher;
}

} // namespace

void enter::setQuickSaleLauncher(Launcher launcher)
{
    // The replacement holds for the rest of the process, because the launcher is static: every
    // later quickSale uses it.
    quickSaleLauncher() = std::move(launcher);
}

void enter::manualEntry()
{
    focusScan();
    getboutiquelist();
    // The dialog opens with two "0" values followed by the sale's name and phone, and with a
    // scanGuard labelled by the price wording of the screen's language.
    auto* dialog =
        new ManualEntry(this, m_language, choix, &m_manual,
                        {QStringLiteral("0"), QStringLiteral("0"), nomvente, telephonevente},
                        scanGuard(m_language.pick(u"un prix", u"سعر")));
    // Each time the dialog emits recorded, m_creditName is cleared; the connection ends with
    // either the dialog or this counter.
    connect(dialog, &ManualEntry::recorded, this, [this] { m_creditName.clear(); });
    openDialog(dialog);
}

void enter::tellSeller(const QString& title, const QString& text)
{
    // The callback puts the keys back in the scan field once the message is dealt with.
    tellSellerOver(this, m_language, title, text, [this] { focusScan(); });
}

// --- the recording ------------------------------------------------------------------------

void enter::recordCart(bool f1, std::function<void(const RecordedSale&)> afterSale)
{
    // A cart emptied after part of the purchase was recorded still ends with its ticket.
    if (nom_de_produit.isEmpty() && !m_sale->holdsPurchase()) {
        // Only when there are no product names and m_sale holds no purchase: nothing is recorded,
        // the cart is reset, and afterSale runs at once with no lines and the current bon number,
        // or an empty string when bonNumber has none.
        getventee();
        emptyCartReset();
        // This runs synchronously, so recordAndPrint on an empty cart still prints a ticket with
        // no lines.
        afterSale({{}, bonNumber(seedbon).valueOr(QString())});
        return;
    }
    // afterSale is moved into the recording, which calls it once the sale is recorded. Only
    // recordAndClear passes f1 as true.
    m_sale->record(
        {f1, clothing(), {m_user, bonNumber(seedbon).valueOr(QString()), nomvente, telephonevente}},
        m_sellerUnset, std::move(afterSale));
    // busy() is read after record returns: a recording that ended at once leaves the sale list
    // untouched here.
    if (m_sale->busy())
        setSales({}); // filled again by the reload when the recording ends
}

// --- the cloud copy -----------------------------------------------------------------------

void enter::copyStep(const ServerRow& line, qint64 lineNumber)
{
    // m_cloud decides which copies a recorded server line yields; each one goes to the cloud with
    // its own line number.
    const QList<CloudCopies::Copy> copies = m_cloud.recorded(line, lineNumber);
    for (const CloudCopies::Copy& copy : copies)
        cloud(copy.line, copy.lineNumber);
    // The sale list is emptied only when at least one copy was sent.
    if (!copies.isEmpty())
        setSales({});
}

void enter::cloud(const ServerRow& line, qint64 lineNumber)
{
    // The copy carries the line, its number, the clothing flag, the seller and the shop phone.
    copyToCloud(line, lineNumber, clothing(), m_user, m_shopPhone, this);
}

// --- the commands -------------------------------------------------------------------------

// The sale lines are reloaded when the recording ends, or at once for an empty cart.
void enter::recordAndPrint()
{
    // Focus goes back to the scan field before recording; the ticket prints only after the
    // recording calls back.
    focusScan();
    recordCart(false, [this](const RecordedSale& sale) { printTicket(sale); });
}

void enter::recordKeep()
{
    focusScan();
    // The callback does nothing: whatever the recording itself does is all that happens.
    recordCart(false, [](const RecordedSale&) {});
}

void enter::recordAndClear()
{
    // Unlike the other commands, no focusScan is needed first: fullReset ends with it.
    recordCart(true, [this](const RecordedSale& sale) { fullReset(sale); });
}

void enter::recordAndPreview()
{
    // The preview is shown with the recorded lines and bon number, not with the cart as it stands.
    recordCart(false, [this](const RecordedSale& sale) { showPreview(sale); });
}

CounterTicketState enter::ticketState(const RecordedSale& sale) const
{
    // A snapshot, taken once: the credit and the credit name are read at call time, so later edits
    // do not reach a ticket already queued.
    CounterTicketState state;
    state.nomboutique = nomboutique;
    state.cart = sale.lines;
    // The total is summed from the sale's own lines through cart::data, not taken from totalvente,
    // so it matches the lines printed.
    state.totalvente = double(cart::data(sale.lines).total);
    state.cridivente = cridivente;
    state.nomcridi = nomcridi;
    state.shopPhone = m_shopPhone;
    state.boutique = m_boutique;
    state.facebook = m_facebook;
    state.logo = m_logo;
    state.user = m_user;
    state.bonNumber = sale.numbon;
    return state;
}

void enter::printTicket(const RecordedSale& sale, std::function<void()> then)
{
    // The ticket is of the sale recorded, whatever was scanned since.
    const CounterTicketState state = ticketState(sale);
    // Read once and captured by value, like the state, so that a reprint uses the same layout.
    const bool sizes = clothing();
    printSale(
        sale,
        [this, state, sizes](PrintService::Done done) {
            // The job returns its captured copy each time it runs, so the retry offered by
            // notPrinted prints the same ticket.
            printCounterTicket(
                sizes, [state] { return state; }, this, std::move(done));
        },
        std::move(then));
}

void enter::printInvoice(const RecordedSale& sale, std::function<void()> then)
{
    InvoiceData data;
    data.shopName = nomboutique;
    data.shopPhone = m_shopPhone;
    data.shopAddress = m_adrasse;
    data.shopNIF = m_NIF;
    data.shopNIS = m_SIF;
    data.shopRCN = m_RCN;
    data.seller = m_user;
    data.logoPath = m_logo;
    // The QR code holds a vCard built from the shop name, phone and facebook fields.
    data.qrContent = docs::shopVCard(m_boutique, m_shopPhone, m_facebook);
    data.client = m_invoiceClient;
    for (const ServerRow& row : sale.lines)
        data.lines.append(TicketLine::fromRow(row));
    data.sizes = clothing();
    data.total = double(cart::data(sale.lines).total);
    data.credit = cridivente;
    // The amount paid is derived from the total and the credit by versementFor.
    data.versement = versementFor(data.total, cridivente);
    data.bonNumber = sale.numbon;
    printSale(
        sale,
        [this, data](PrintService::Done done) {
            // data is captured by value, so a retried invoice is identical to the first.
            shop::printInvoice([data] { return data; }, this, std::move(done));
        },
        std::move(then));
}

void enter::printSale(const RecordedSale& sale, const PrintJob& print, std::function<void()> then)
{
    // This flag stops notPrinted's retry from starting while another print is running.
    m_printing = true;
    // sale, print and then are captured by value: the callback may run after the caller's objects
    // are gone.
    print([this, sale, print, then](const PrintService::Ended& ended) {
        m_printing = false;
        // Whatever became of the paper, the sale is recorded: it leaves the cart, and the
        // next command never posts its lines again.
        afterSaleReset(sale);
        if (then)
            then();
        // A failure is reported only after the reset: the retry dialog appears over a cart that is
        // already empty.
        if (ended.outcome == PrintService::Outcome::Failed)
            notPrinted(print, ended.error);
    });
}

void enter::notPrinted(const PrintJob& print, const QString& error)
{
    qCWarning(lcCounter).noquote() << "ticket not printed:" << error;
    // Button 0 is "imprimer"; any other answer only returns the keys to the scan field.
    QuestionSeam::ask(
        this,
        {m_language.pick(u"Ticket non imprimé", u"لم تتم طباعة التذكرة"),
         // Why it failed is in the log: the seller needs what to do, in the screen's language.
         m_language.pick(u"La vente est enregistrée, mais le ticket n'a pas pu être imprimé. "
                         u"« imprimer » le relance sans enregistrer la vente une seconde fois.",
                         u"البيع مسجل، لكن تعذرت طباعة التذكرة. «طباعة» تعيد الطباعة دون "
                         u"تسجيل البيع مرة أخرى."),
         {m_language.pick(u"imprimer", u"طباعة"), m_language.pick(u"oki", u"نعم")}},
        [this, print](int button) {
            focusScan();
            // Another answer, or a print already running, ends here without printing.
            if (button != 0 || m_printing)
                return;
            // The same document again: nothing is posted.
            m_printing = true;
            // A retry resets nothing and runs no then(); a new failure opens this question again,
            // as often as the seller asks.
            print([this, print](const PrintService::Ended& ended) {
                m_printing = false;
                if (ended.outcome == PrintService::Outcome::Failed)
                    notPrinted(print, ended.error);
            });
        });
}

void enter::showPreview(const RecordedSale& sale)
{
    // The bon number becomes 0 when numbon is not a number, which is what QString::toLongLong
    // returns on failure.
    openPreview(sale.lines, double(cart::data(sale.lines).total), sale.numbon.toLongLong(),
                nomcridi, m_creditPhone, [this, sale](QDialog* dialog) {
                    // The button reloads the sale lines before fullReset, which, unlike
                    // afterSaleReset, does not call getventee itself.
                    getventee();
                    fullReset(sale);
                    dialog->close();
                });
}

void enter::openPreview(const QList<ServerRow>& lines, double total, qint64 bon,
                        const QString& name, const QString& phone,
                        std::function<void(QDialog*)> sell)
{
    // ticketDialog returns null when the counter has no shop name, hence the check below.
    QDialog* dialog =
        ticketDialog(QStringLiteral("preview"), total, lines, cridivente, name, phone, bon,
                     m_language.pick(QStringLiteral("vente"), QStringLiteral("بيع")),
                     QColor(0xffb300), std::move(sell));
    if (dialog)
        dialog->resize(int(window()->width() * 0.3), int(window()->height() * 0.9));
}

QDialog* enter::ticketDialog(const QString& name, double total, const QList<ServerRow>& lines,
                             double credit, const QString& client, const QString& phone, qint64 bon,
                             const QString& button, const QColor& colour,
                             std::function<void(QDialog*)> pressed)
{
    // Only a null name stops the preview; an empty but non-null name still shows one.
    if (nomboutique.isNull()) {
        qCWarning(lcCounter) << "no ticket preview: the counter was opened without a shop name";
        return nullptr;
    }
    auto* dialog = new QDialog(this);
    dialog->setObjectName(name);
    // Closing deletes the dialog, so the callbacks that close it also free it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    const double paid = versementFor(total, credit);
    // The clothing layout, codebou, is used only when clothing() holds; every other shop gets
    // code.
    QWidget* ticket =
        clothing()
            ? new codebou(nomboutique, total, lines, paid, credit, client, prenomcridi, phone, bon)
            : new code(nomboutique, total, lines, paid, credit, client, prenomcridi, phone, bon);
    layout->addWidget(ticket, 1);
    auto* action = new QPushButton(button);
    action->setObjectName(QStringLiteral("vente"));
    action->setMinimumHeight(44);
    action->setStyleSheet(filledButtonSheet(colour, Qt::black));
    layout->addWidget(action);
    // The click hands the dialog to pressed; closing it is left to pressed.
    connect(action, &QPushButton::clicked, this, [dialog, pressed] { pressed(dialog); });
    openDialog(dialog);
    return dialog;
}

void enter::reprint(const sale::BonGathering& bon, qint64 number)
{
    QDialog* dialog = ticketDialog(QStringLiteral("reprint"), bon.total, bon.lines, bon.credit,
                                   bon.client, m_creditPhone, number,
                                   m_language.pick(QStringLiteral("ok"), QStringLiteral("نعم")),
                                   QColor(0xe53935), [this](QDialog* shown) {
                                       // Acknowledging a reprint reloads the returns data before
                                       // the dialog closes.
                                       m_returns->gedata2();
                                       focusScan();
                                       shown->close();
                                   });
    if (dialog)
        dialog->resize(int(window()->width() * 0.15), int(window()->height() * 0.9));
}

// Used after printing: it reloads the sale lines and clears qtprod only for clothing shops, where
// fullReset always clears it.
void enter::afterSaleReset(const RecordedSale&)
{
    m_sale->leave();
    numbre();
    nomcridi.clear();
    getventee();
    cridivente = 0.0;
    if (clothing())
        qtprod.clear();
    redraw();
    focusScan();
}

void enter::fullReset(const RecordedSale&)
{
    m_sale->leave();
    numbre();
    nomcridi.clear();
    qtprod.clear();
    cridivente = 0.0;
    redraw();
    focusScan();
}

void enter::emptyCartReset()
{
    // Unlike the two resets above, the sale is cleared rather than left, the total and product
    // names are emptied too, and the keys are not moved to the scan field.
    m_sale->clear();
    nomcridi.clear();
    totalvente = 0.0;
    cridivente = 0.0;
    nom_de_produit.clear();
    qtprod.clear();
    redraw();
}

void enter::quickSale()
{
    // A second, independent instance of the program over the same local server. Its
    // arguments tell it that it is a quick-sale window, which its user can close.
    if (!quickSaleLauncher()(quickSaleArguments()))
        qCWarning(lcCounter).noquote() << "the  problem "
                                       << "the quick-sale window did not start";
    // The counter is redrawn whether or not the quick-sale window started.
    redraw();
}

} // namespace shop
