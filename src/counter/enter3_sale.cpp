// The second counter's sale commands and client sales. Nothing prints here: the commands
// record the cart and say so.
#include "counter/enter3.h"

#include "counter/cartrecording.h"
#include "counter/clientsale.h"
#include "counter/salebanner.h"
#include "records/bonnumber.h"
#include "records/cartrules.h"
#include "widgets/counterprompt.h"
#include "widgets/icons.h"
#include "widgets/notice.h"
#include "widgets/suggestionfield.h"
#include "widgets/suggestionrows.h"

#include <QDialog>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcCounter)

namespace shop {

// --- the commands --------------------------------------------------------------------------

void enter3::command(CounterCommand command)
{
    if (busy())
        return; // one sale at a time, and F4 waits for the lines to leave the cart
    focusScan();
    switch (command) {
    case CounterCommand::RecordAndClear:
        record(true, [this](const RecordedSale& sale) { saleDone(sale); });
        break;
    case CounterCommand::RecordPrint:
        // Nothing prints here: once every line is posted the sale leaves the cart as after a
        // ticket.
        record(false, [this](const RecordedSale& sale) {
            saleDone(sale);
            if (sale.lines.isEmpty())
                emptyCartNotice();
            else
                nothingPrinted();
        });
        break;
    case CounterCommand::RecordKeep:
        record(false, [](const RecordedSale&) {});
        break;
    case CounterCommand::RecordPreview:
        // No ticket can be drawn here: the sale stays in the cart.
        record(false, [this](const RecordedSale& sale) {
            if (sale.lines.isEmpty())
                emptyCartNotice();
            else
                noTicket(m_language.pick(u"Vente enregistrée", u"تم تسجيل البيع"));
        });
        break;
    case CounterCommand::ClientSale:
        clientSaleByPhone();
        break;
    case CounterCommand::ReturnDialog:
        returnDialog(returns::Quantity::Any);
        break;
    case CounterCommand::Scan:
    case CounterCommand::SecondCounter:
        break;
    }
}

void enter3::record(bool f1, std::function<void(const RecordedSale&)> afterSale)
{
    // A cart emptied after part of the purchase was recorded still ends that purchase.
    if (nom_de_produit.isEmpty() && !m_sale->holdsPurchase()) {
        getventee();
        afterSale({});
        return;
    }
    m_sale->record(
        {f1, clothing(), {m_user, bonNumber(seedbon).valueOr(QString()), nomvente, telephonevente}},
        m_sellerUnset, std::move(afterSale));
}

void enter3::saleDone(const RecordedSale&)
{
    m_sale->leave();
    if (nom_de_produit.isEmpty())
        emptyCart();
    else
        sellerReset();
}

void enter3::emptyCart()
{
    m_sale->clear();
    nom_de_produit.clear();
    sellerReset();
}

void enter3::sellerReset()
{
    cridivente = 0.0;
    versementvente = 0.0;
    qtprod.clear();
    m_clientKeys.clear();
    numbre();
    fin();
    focusScan();
    redraw();
}

void enter3::nothingPrinted()
{
    // The seller goes on with the next client at once: the notice leaves the keyboard to the
    // scan field.
    Notice::show(this, m_language.pick(u"Vente enregistrée", u"تم تسجيل البيع"),
                 m_language.pick(u"Rien n'a été imprimé.", u"لم تتم طباعة أي شيء."),
                 m_language.pick(u"oki", u"نعم"));
    focusScan();
}

void enter3::emptyCartNotice()
{
    Notice::show(this, m_language.pick(u"Panier vide", u"السلة فارغة"),
                 m_language.pick(u"Rien n'a été enregistré.", u"لم يسجل أي شيء."),
                 m_language.pick(u"oki", u"نعم"));
    focusScan();
}

void enter3::noTicket(const QString& title)
{
    // This counter has no shop name and so no ticket: the dialog shows none, and the cart and
    // totals stay as they are.
    tellSeller(title, m_language.pick(u"Rien n'a été imprimé.", u"لم تتم طباعة أي شيء."));
}

// --- the client sales ----------------------------------------------------------------------

void enter3::clientSaleByPhone()
{
    clientsale::openPhoneDialog(
        this, m_language, {&m_phoneText, &Clinet, &nomvente, &telephonevente},
        [this] { clientPurchase(); },
        scanGuard(m_language.pick(u"un numéro de téléphone", u"رقم هاتف")));
}

void enter3::clientPurchase()
{
    if (nom_de_produit.isEmpty()) {
        emptyCart();
    } else {
        clientsale::postPurchase(nom_de_produit, nomvente, telephonevente, &m_clientKeys, this,
                                 [this] {
                                     // The next reload fills them again.
                                     datavente.clear();
                                     m_sold.clear();
                                 });
        clientsale::keepTicketLines(qtprod, nom_de_produit);
    }
    noTicket(m_language.pick(u"Achat du client", u"مشتريات الزبون"));
}

void enter3::venteClient()
{
    getdataclient();
    clientsale::openClientDialog(
        this, m_language, &Clinet, &nomvente, &telephonevente,
        [this](const QVariantMap&) {
            // No ticket and no invoice here: once every line is posted
            // the cart empties as after a ticket.
            command(CounterCommand::RecordPrint);
        },
        scanGuard(m_language.pick(u"un numéro de téléphone", u"رقم هاتف")));
}

} // namespace shop
