// Recording a sale: one sale line per cart line on the local server, its cloud copy or its
// place in the offline queue, then what each command does after: the roll ticket, the
// preview, emptying the cart, or nothing.
#include "counter/enter.h"

#include "counter/cartrecording.h"
#include "counter/returns.h"
#include "records/cartrules.h"
#include "documents/code.h"
#include "documents/elements.h"
#include "documents/rollticket.h"
#include "documents/saleticket.h"
#include "platform/cloudstore.h"
#include "platform/connectivity.h"
#include "platform/processlaunch.h"
#include "platform/questionseam.h"
#include "records/bonnumber.h"
#include "records/clock.h"
#include "records/salerecord.h"
#include "widgets/dialogplacement.h"

#include <QDialog>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcCounter)

namespace shop {
namespace {

enter::Launcher& quickSaleLauncher()
{
    static enter::Launcher launcher = [](const QStringList& arguments) {
        return relaunchSelf(arguments);
    };
    return launcher;
}

} // namespace

void enter::setQuickSaleLauncher(Launcher launcher)
{
    quickSaleLauncher() = std::move(launcher);
}

void enter::manualEntry()
{
    focusScan();
    getboutiquelist();
    auto* dialog =
        new ManualEntry(this, m_language, choix, &m_manual,
                        {QStringLiteral("0"), QStringLiteral("0"), nomvente, telephonevente});
    connect(dialog, &ManualEntry::recorded, this, [this] { m_creditName.clear(); });
    openDialog(dialog);
}

void enter::tellSeller(const QString& title, const QString& text)
{
    QuestionSeam::ask(
        this, {title, text, {m_language.pick(QStringLiteral("oki"), QStringLiteral("نعم"))}},
        [this](int) { focusScan(); });
}

// --- the recording ------------------------------------------------------------------------

void enter::recordCart(bool f1, std::function<void()> afterSale)
{
    if (nom_de_produit.isEmpty()) {
        getventee();
        emptyCartReset();
        afterSale();
        return;
    }
    // A price or quantity that is not a whole number would record a line that no total,
    // ticket or statistic can read: nothing of the cart is sent.
    if (const Result<bool> amounts = sale::checkAmounts(nom_de_produit); !amounts) {
        qCWarning(lcCounter).noquote() << "sale not recorded:" << amounts.error();
        tellSeller(m_language.pick(QStringLiteral("Vente non enregistrée"),
                                   QStringLiteral("لم يتم تسجيل البيع")),
                   m_language.pick(QStringLiteral("Le prix ou la quantité d'une ligne n'est pas un "
                                                  "nombre entier : rien n'a été enregistré."),
                                   QStringLiteral("سعر أو كمية أحد الأسطر ليس عددا صحيحا: لم "
                                                  "يسجل أي شيء.")));
        return;
    }

    if (!m_sellerUnset.isEmpty()) {
        qCWarning(lcCounter).noquote()
            << "sale not recorded: preference(s) not set:" << m_sellerUnset.join(u", ");
        tellSeller(m_language.pick(QStringLiteral("Vente non enregistrée"),
                                   QStringLiteral("لم يتم تسجيل البيع")),
                   m_language.pick(QStringLiteral("Le vendeur ou le téléphone de la boutique "
                                                  "n'est pas réglé : rien n'a été enregistré, "
                                                  "le panier est gardé."),
                                   QStringLiteral("البائع أو هاتف المحل غير محدد: لم يسجل أي "
                                                  "شيء، بقيت السلة.")));
        return;
    }

    m_recording = true;
    const CartPost post{nom_de_produit,
                        f1,
                        clothing(),
                        {m_user, bonNumber(seedbon).valueOr(QString()), nomvente, telephonevente}};
    setSales({}); // filled again by the reload when the recording ends
    postCart(
        post, m_lineKeys, this,
        [this](const ServerRow& line, qint64 lineNumber) {
            m_creditName.clear();
            copyStep(line, lineNumber);
        },
        [this, afterSale](const QStringList& recorded, const QStringList& failed) {
            finishRecording(recorded, failed, afterSale);
        });
}

void enter::finishRecording(const QStringList& recorded, const QStringList& failed,
                            const std::function<void()>& afterSale)
{
    m_recording = false;
    for (const QString& codebar : recorded)
        m_lineKeys.forget(codebar);
    // The commands' reload of the sale lines runs once every post has answered, so that it
    // holds the lines just stored (the next scan's last-piece warning counts them).
    getventee();
    emit recordingFinished();
    if (failed.isEmpty()) {
        afterSale();
        return;
    }
    // Nothing is lost: the lines the server took leave the cart, the others stay for a new
    // try, and no ticket says the sale was made.
    nom_de_produit.removeIf(
        [&](const ServerRow& line) { return recorded.contains(line.value(u"codebar")); });
    redraw();
    tellSeller(notRecordedTitle(m_language), notRecordedText(m_language, failed.size()));
}

// --- the cloud copy -----------------------------------------------------------------------

void enter::copyStep(const ServerRow& line, qint64 lineNumber)
{
    const QList<CloudCopies::Copy> copies = m_cloud.recorded(line, lineNumber);
    for (const CloudCopies::Copy& copy : copies)
        cloud(copy.line, copy.lineNumber);
    if (!copies.isEmpty())
        setSales({});
}

void enter::cloud(const ServerRow& line, qint64 lineNumber)
{
    copyToCloud(line, lineNumber, clothing(), m_user, m_shopPhone, this);
}

// --- the commands -------------------------------------------------------------------------

// The sale lines are reloaded when the recording ends (finishRecording), or at once for an
// empty cart.
void enter::recordAndPrint()
{
    focusScan();
    recordCart(false, [this] { printTicket(); });
}

void enter::recordKeep()
{
    focusScan();
    recordCart(false, [] {});
}

void enter::recordAndClear()
{
    recordCart(true, [this] { fullReset(); });
}

void enter::recordAndPreview()
{
    recordCart(false, [this] { showPreview(); });
}

void enter::printTicket(std::function<void()> then)
{
    m_printing = true;
    printCounterTicket(
        clothing(),
        // Read when the print dialog asks for the document, as often as it asks.
        [this] {
            CounterTicketState state;
            state.nomboutique = nomboutique;
            state.cart = nom_de_produit;
            state.totalvente = totalvente;
            state.cridivente = cridivente;
            state.nomcridi = nomcridi;
            state.shopPhone = m_shopPhone;
            state.boutique = m_boutique;
            state.facebook = m_facebook;
            state.logo = m_logo;
            state.user = m_user;
            state.bonNumber = bonNumber(seedbon).valueOr(QString());
            return state;
        },
        this, [this, then](const PrintService::Ended& ended) { printEnded(ended, then); });
}

void enter::printInvoice(std::function<void()> then)
{
    m_printing = true;
    shop::printInvoice(
        [this] {
            InvoiceData data;
            data.shopName = nomboutique;
            data.shopPhone = m_shopPhone;
            data.shopAddress = m_adrasse;
            data.shopNIF = m_NIF;
            data.shopNIS = m_SIF;
            data.shopRCN = m_RCN;
            data.seller = m_user;
            data.logoPath = m_logo;
            data.qrContent = docs::shopVCard(m_boutique, m_shopPhone, m_facebook);
            data.client = m_invoiceClient;
            for (const ServerRow& row : nom_de_produit)
                data.lines.append(TicketLine::fromRow(row));
            data.sizes = clothing();
            data.total = totalvente;
            data.credit = cridivente;
            data.versement = versementFor(totalvente, cridivente);
            data.bonNumber = bonNumber(seedbon).valueOr(QString());
            return data;
        },
        this, [this, then](const PrintService::Ended& ended) { printEnded(ended, then); });
}

void enter::printEnded(const PrintService::Ended& ended, const std::function<void()>& then)
{
    m_printing = false;
    if (ended.outcome == PrintService::Outcome::Failed) {
        qCWarning(lcCounter).noquote() << "ticket not printed:" << ended.error;
        tellSeller(
            m_language.pick(QStringLiteral("Ticket non imprimé"),
                            QStringLiteral("لم تتم طباعة التذكرة")),
            m_language.pick(u"Le ticket n'a pas pu être préparé (" + ended.error +
                                u"). La vente est enregistrée ; le panier est gardé.",
                            u"تعذر تحضير التذكرة (" + ended.error + u"). البيع مسجل؛ بقيت السلة."));
        return;
    }
    afterSaleReset();
    if (then)
        then();
}

void enter::showPreview()
{
    openPreview(nom_de_produit, nomcridi, m_creditPhone, [this](QDialog* dialog) {
        getventee();
        fullReset();
        dialog->close();
    });
}

void enter::openPreview(const QList<ServerRow>& lines, const QString& name, const QString& phone,
                        std::function<void(QDialog*)> sell)
{
    const qint64 bon = bonNumberValue(seedbon).valueOr(0);
    QDialog* dialog = ticketDialog(QStringLiteral("preview"), totalvente, lines, cridivente, name,
                                   phone, bon,
                                   m_language.pick(QStringLiteral("vente"), QStringLiteral("بيع")),
                                   QColor(0xffb300), std::move(sell));
    if (dialog)
        dialog->resize(int(window()->width() * 0.3), int(window()->height() * 0.9));
}

QDialog* enter::ticketDialog(const QString& name, double total, const QList<ServerRow>& lines,
                             double credit, const QString& client, const QString& phone,
                             qint64 bon, const QString& button, const QColor& colour,
                             std::function<void(QDialog*)> pressed)
{
    if (nomboutique.isNull()) {
        qCWarning(lcCounter) << "no ticket preview: the counter was opened without a shop name";
        return nullptr;
    }
    auto* dialog = new QDialog(this);
    dialog->setObjectName(name);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    const double paid = versementFor(total, credit);
    QWidget* ticket = clothing() ? new codebou(nomboutique, total, lines, paid, credit, client,
                                               prenomcridi, phone, bon)
                                 : new code(nomboutique, total, lines, paid, credit, client,
                                            prenomcridi, phone, bon);
    layout->addWidget(ticket, 1);
    auto* action = new QPushButton(button);
    action->setObjectName(QStringLiteral("vente"));
    action->setMinimumHeight(44);
    action->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: black; }").arg(colour.name()));
    layout->addWidget(action);
    connect(action, &QPushButton::clicked, this, [dialog, pressed] { pressed(dialog); });
    openDialog(dialog);
    return dialog;
}

void enter::reprint(const sale::BonGathering& bon, qint64 number)
{
    QDialog* dialog = ticketDialog(
        QStringLiteral("reprint"), bon.total, bon.lines, bon.credit, bon.client, m_creditPhone,
        number, m_language.pick(QStringLiteral("ok"), QStringLiteral("نعم")), QColor(0xe53935),
        [this](QDialog* dialog) {
            m_returns->gedata2();
            focusScan();
            dialog->close();
        });
    if (dialog)
        dialog->resize(int(window()->width() * 0.15), int(window()->height() * 0.9));
}

void enter::afterSaleReset()
{
    m_lineKeys.clear();
    m_bonHeld = false;
    nomcridi.clear();
    getventee();
    nom_de_produit.clear();
    totalvente = 0.0;
    cridivente = 0.0;
    if (clothing())
        qtprod.clear();
    redraw();
    focusScan();
}

void enter::fullReset()
{
    m_lineKeys.clear();
    m_bonHeld = false;
    nomcridi.clear();
    nom_de_produit.clear();
    qtprod.clear();
    totalvente = 0.0;
    cridivente = 0.0;
    redraw();
    focusScan();
}

void enter::emptyCartReset()
{
    m_lineKeys.clear();
    m_bonHeld = false;
    nomcridi.clear();
    totalvente = 0.0;
    cridivente = 0.0;
    nom_de_produit.clear();
    qtprod.clear();
    redraw();
}

void enter::quickSale()
{
    // A second, independent instance of the program over the same local server. The two
    // arguments only tell it apart in a process list; the program reads none.
    if (!quickSaleLauncher()({QStringLiteral("--vente-rapide"), QStringLiteral("1")}))
        qCWarning(lcCounter).noquote() << "the  problem "
                                       << "the quick-sale window did not start";
    redraw();
}

} // namespace shop
