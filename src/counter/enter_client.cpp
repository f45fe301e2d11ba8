// The client sale: F4 ties the cart to a known client by the phone typed and posts it as the
// client's purchase; "Vente Cleint" picks a client, records the cart under them and prints
// the roll ticket or the A4 invoice.
#include "counter/enter.h"

#include "counter/clientsale.h"
#include "records/bonnumber.h"
#include "records/cartrules.h"
#include "records/clientvoi.h"
#include "records/clock.h"
#include "widgets/dialogplacement.h"
#include "widgets/icons.h"
#include "widgets/suggestionfield.h"
#include "widgets/suggestionrows.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcCounter)

namespace shop {
namespace {

QDialog* plainDialog(QWidget* parent, const char* name, double widthShare)
{
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setLayoutDirection(parent->layoutDirection());
    dialog->setMinimumWidth(int(parent->window()->width() * widthShare));
    return dialog;
}

} // namespace

// --- F4 -----------------------------------------------------------------------------------

void enter::clientSaleByPhone()
{
    focusScan();
    clientsale::openPhoneDialog(
        this, m_language, {&m_phoneText, &Clinet, &nomvente, &telephonevente},
        [this] { clientPurchase(); },
        scanGuard(m_language.pick(u"un numéro de téléphone", u"رقم هاتف")));
}

void enter::clientPurchase()
{
    // posts is shared with the preview's callback below, so the same tally of posted lines is
    // still alive and read when the seller closes the preview, long after this call returns.
    std::shared_ptr<clientsale::PurchasePosts> posts;
    if (nom_de_produit.isEmpty()) {
        // An empty cart posts nothing: the counter is reset now, and the preview still gets an
        // empty PurchasePosts to check.
        emptyCartReset();
        posts = std::make_shared<clientsale::PurchasePosts>();
    } else {
        posts = clientsale::postPurchase(nom_de_produit, nomvente, telephonevente, &m_clientKeys,
                                         this, [this] { setSales({}); }); // reloaded next time
        clientsale::keepTicketLines(qtprod, nom_de_produit);
    }
    // A bon number that cannot be read is shown as 0. The preview is given qtprod, which
    // keepTicketLines has just filled from the cart.
    openPreview(qtprod, totalvente, bonNumberValue(seedbon).valueOr(0), nomvente, telephonevente,
                [this, posts](QDialog* dialog) {
                    // The purchase is done only when the server holds every line of it.
                    if (const auto told = clientsale::unfinished(*posts, m_language)) {
                        // While any line is not yet held by the server, the preview stays open
                        // with the cart and the client keys untouched, so the seller can try
                        // again.
                        tellSeller(told->first, told->second);
                        return;
                    }
                    m_clientKeys.clear();
                    emptyCartReset();
                    focusScan();
                    dialog->close();
                });
}

// --- "Vente Cleint" -----------------------------------------------------------------------

void enter::venteClient()
{
    focusScan();
    getdataclient();
    clientsale::openClientDialog(
        this, m_language, &Clinet, &nomvente, &telephonevente,
        [this](const QVariantMap& picked) {
            // The name and phone come from what the client dialog has just set; address, NIF, NIS
            // and RCN come from the picked row's keys, empty where a key is absent.
            m_invoiceClient = {nomvente,
                               telephonevente,
                               picked.value(QStringLiteral("adrasse")).toString(),
                               picked.value(QStringLiteral("NIF")).toString(),
                               picked.value(QStringLiteral("NIS")).toString(),
                               picked.value(QStringLiteral("RCN")).toString()};
            paperDialog();
        },
        scanGuard(m_language.pick(u"un numéro de téléphone", u"رقم هاتف")));
}

void enter::paperDialog()
{
    // For example, on a window 1500 pixels wide the paper dialog is at least 300 pixels wide.
    QDialog* dialog = plainDialog(this, "paperDialog", 0.2);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(m_language.pick(QStringLiteral("Choisissez le type de papier"),
                                                 QStringLiteral("إختر نوع الورقة"))));
    auto* buttons = new QHBoxLayout;
    // The dialog deletes itself on close, and the recording may answer after that: the guarded
    // pointer turns null instead of dangling.
    const QPointer<QDialog> paper(dialog);
    // Closed without a paper chosen, the invoice is given up, and its client with it: the
    // next sale, on credit to someone else least of all, is not recorded under that name.
    const auto chosen = std::make_shared<bool>(false);
    connect(dialog, &QDialog::finished, this, [this, chosen] {
        if (*chosen)
            return;
        nomvente = QStringLiteral("client");
        telephonevente = m_shopPhone;
        m_invoiceClient = {};
    });
    // The lambda holds buttons by reference; it is only called within this function, before
    // buttons is handed to the layout.
    const auto choice = [&](const char* name, const QString& text, bool a4) {
        auto* button = new QPushButton(text);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoDefault(false);
        buttons->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, paper, a4, chosen] {
            // A click while a sale is still recording is ignored and leaves chosen false, so
            // closing the dialog then still drops the client.
            if (busy())
                return;
            *chosen = true;
            focusScan();
            const auto closePaper = [paper] {
                if (paper)
                    paper->close();
            };
            // The cart is recorded first, and only the recorded sale is printed; the printer is
            // handed closePaper to end the dialog when it is done.
            recordCart(false, [this, a4, closePaper](const RecordedSale& sale) {
                if (a4)
                    printInvoice(sale, closePaper);
                else
                    printTicket(sale, closePaper);
            });
        });
    };
    choice("ticket", m_language.pick(QStringLiteral("TICKET"), QStringLiteral("تذكرة")), false);
    choice("a4", m_language.pick(QStringLiteral(" papier A4"), QStringLiteral("ورق A4")), true);
    layout->addLayout(buttons);
    openDialog(dialog);
}

} // namespace shop
