#pragma once

#include "documents/saleticket.h"
#include "platform/pdfdocument.h"
#include "platform/printservice.h"
#include "records/result.h"
#include "records/serverrow.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace shop {

// The client of an A4 invoice, as the client sale picked it.
struct InvoiceClient {
    QString nom;
    QString telephone;
    QString adrasse;
    QString NIF;
    QString NIS;
    QString RCN;
};

// Everything the A4 invoice prints, gathered by the counter when the print service asks.
struct InvoiceData {
    QString shopName; // null: the invoice cannot be built
    QString shopPhone;
    QString shopAddress, shopNIF, shopNIS, shopRCN; // unset identifiers print empty
    QString seller;
    QString logoPath;
    QString qrContent; // the shop vCard
    InvoiceClient client;
    QList<TicketLine> lines;
    bool sizes = false; // a clothing shop's size column
    double total = 0;
    double credit = 0;
    double versement = 0;
    QString bonNumber;
    QDateTime date;
};

// The invoice as a flow of A4 pages with margins of 30 points; a page breaks only between
// its blocks or between two line rows. Fails when the shop name is absent, the logo cannot
// be read, a line's price or quantity is not a whole number, or the bon cannot be encoded.
Result<pdf::Document> invoiceDocument(const InvoiceData& data);

// bon_de_vente_sans_taille1 / bon_de_vente_avec_taille1: the print request of the invoice,
// job "Document", A4 suggested; whatever format the dialog proposes, the invoice stays A4.
// The values are read each time the dialog asks for the document.
void printInvoice(std::function<InvoiceData()> read, QObject* context, PrintService::Done done);

} // namespace shop
