// The second counter's sale commands and client sales. Nothing prints here: the commands
// record the cart and say so.
#include "counter/enter3.h"

#include "counter/cartrecording.h"
#include "counter/clientsale.h"
#include "counter/salebanner.h"
#include "platform/questionseam.h"
#include "records/bonnumber.h"
#include "records/cartrules.h"
#include "widgets/counterprompt.h"
#include "widgets/icons.h"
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
    if (m_recording)
        return; // one sale at a time
    focusScan();
    switch (command) {
    case CounterCommand::RecordAndClear:
        record(true, [this] { emptyCart(); });
        break;
    case CounterCommand::RecordPrint:
        // Nothing prints here: once every line is posted the cart empties as after a ticket.
        record(false, [this] {
            emptyCart();
            nothingPrinted();
        });
        break;
    case CounterCommand::RecordKeep:
        record(false, [] {});
        break;
    case CounterCommand::RecordPreview:
        record(false,
               [this] { preview(m_language.pick(u"Vente enregistrée", u"تم تسجيل البيع"), {}); });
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

void enter3::record(bool f1, std::function<void()> afterSale)
{
    if (nom_de_produit.isEmpty()) {
        getventee();
        afterSale();
        return;
    }
    if (const Result<bool> amounts = sale::checkAmounts(nom_de_produit); !amounts) {
        qCWarning(lcCounter).noquote() << "sale not recorded:" << amounts.error();
        badLine();
        return;
    }
    if (!m_sellerUnset.isEmpty()) {
        qCWarning(lcCounter).noquote()
            << "sale not recorded: preference(s) not set:" << m_sellerUnset.join(u", ");
        tellSeller(
            m_language.pick(u"Vente non enregistrée", u"لم يتم تسجيل البيع"),
            m_language.pick(u"Le vendeur ou le téléphone de la boutique n'est pas réglé : rien "
                            u"n'a été enregistré, le panier est gardé.",
                            u"البائع أو هاتف المحل غير محدد: لم يسجل أي شيء، بقيت السلة."));
        return;
    }
    m_recording = true;
    const CartPost post{nom_de_produit,
                        f1,
                        clothing(),
                        {m_user, bonNumber(seedbon).valueOr(QString()), nomvente, telephonevente}};
    postCart(
        post, m_lineKeys, this,
        [this](const ServerRow& line, qint64 lineNumber) {
            for (const CloudCopies::Copy& copy : m_cloud.recorded(line, lineNumber))
                cloud(copy.line, copy.lineNumber);
        },
        [this, afterSale](const QStringList& recorded, const QStringList& failed) {
            m_recording = false;
            for (const QString& codebar : recorded)
                m_lineKeys.forget(codebar);
            getventee();
            emit recordingFinished();
            if (failed.isEmpty()) {
                afterSale();
                return;
            }
            // The lines the server took leave the cart; the others stay for a new try.
            nom_de_produit.removeIf(
                [&](const ServerRow& line) { return recorded.contains(line.value(u"codebar")); });
            fin();
            redraw();
            tellSeller(notRecordedTitle(m_language), notRecordedText(m_language, failed.size()));
        });
}

void enter3::emptyCart()
{
    nom_de_produit.clear();
    element.clear();
    totalvente = 0.0;
    cridivente = 0.0;
    versementvente = 0.0;
    qtprod.clear();
    m_bonHeld = false;
    focusScan();
    redraw();
}

void enter3::nothingPrinted()
{
    tellSeller(m_language.pick(u"Vente enregistrée", u"تم تسجيل البيع"),
               m_language.pick(u"Rien n'a été imprimé.", u"لم تتم طباعة أي شيء."));
}

void enter3::preview(const QString& title, std::function<bool()> mayEmpty)
{
    // No ticket is drawn here: the preview is the sale's total in words, and its "vente"
    // empties the cart like the first counter's preview.
    QString text = sale::bannerText(totalvente, cridivente, m_language);
    if (nomvente != u"client")
        text += u'\n' + nomvente + u"  " + telephonevente;
    text += u'\n' + m_language.pick(u"Rien n'a été imprimé.", u"لم تتم طباعة أي شيء.");
    QuestionSeam::ask(
        this,
        {title, text, {m_language.pick(u"vente", u"بيع"), m_language.pick(u"annuler", u"إلغاء")}},
        [this, mayEmpty](int button) {
            if (button == 0 && (!mayEmpty || mayEmpty()))
                emptyCart();
            focusScan();
        });
}

// --- the client sales ----------------------------------------------------------------------

void enter3::clientSaleByPhone()
{
    clientsale::openPhoneDialog(this, m_language,
                                {&m_phoneText, &Clinet, &nomvente, &telephonevente},
                                [this] { clientPurchase(); });
}

void enter3::clientPurchase()
{
    auto posts = std::make_shared<clientsale::PurchasePosts>();
    if (nom_de_produit.isEmpty()) {
        emptyCart();
    } else {
        posts = clientsale::postPurchase(nom_de_produit, nomvente, telephonevente, &m_clientKeys,
                                         this, [this] {
                                             // The next reload fills them again.
                                             datavente.clear();
                                             m_sold.clear();
                                         });
        for (const ServerRow& line : std::as_const(nom_de_produit)) {
            if (cart::findProduct(qtprod, line.value(u"codebar")) < 0)
                qtprod.append(line);
        }
    }
    preview(m_language.pick(u"Achat du client", u"مشتريات الزبون"), [this, posts] {
        // The purchase is done only when the server holds every line of it.
        if (const auto told = clientsale::unfinished(*posts, m_language)) {
            tellSeller(told->first, told->second);
            return false;
        }
        m_clientKeys.clear();
        return true;
    });
}

void enter3::venteClient()
{
    getdataclient();
    clientsale::openClientDialog(this, m_language, &Clinet, &nomvente, &telephonevente,
                                 [this](const QVariantMap&) {
                                     // No ticket and no invoice here: once every line is posted
                                     // the cart empties as after a ticket.
                                     command(CounterCommand::RecordPrint);
                                 });
}

} // namespace shop
