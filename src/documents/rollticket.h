#pragma once

#include "documents/saleticket.h"
#include "platform/printservice.h"
#include "records/salerecord.h"
#include "records/serverrow.h"

#include <functional>

namespace shop {

// The roll sale ticket sent to the print dialog when a sale is completed, and its reprint
// from the home screen. The print job is named "Document" and suggests A4; whatever the
// dialog proposes, the 210-point ticket is printed.
//
// The values are read from the caller's state each time the dialog asks for the document,
// not when the print is requested, and the date printed is the clock's at that moment.
// `done` runs once when the job has ended: Printed or Abandoned complete the operation (the
// counter then clears its cart); Failed carries the reason the ticket could not be built
// (a missing logo, a price that is not a whole number, no shop name), for the seller.

// The first counter's state at a sale.
struct CounterTicketState {
    QString nomboutique;   // the name the counter was opened with; null when it has none
    QList<ServerRow> cart; // nom_de_produit, in cart order
    double totalvente = 0;
    double cridivente = 0; // credit part of the current sale
    QString nomcridi;      // client name typed in the credit dialog
    QString shopPhone;     // the shop's phone, whoever the client is
    QString boutique;      // preferences as the counter read them when it opened
    QString facebook;
    QString logo;
    QString user;
    QString bonNumber; // the current bon number, decimal
};

// The home screen's reprint of one of today's purchases.
struct ReprintTicketState {
    // The purchase as the home's recall gathers it: the products the client kept (list_att),
    // their total and what its credit rows still owe.
    sale::BonGathering bon;
    QString numbon;   // the purchase's bon number as stored
    QString boutique; // preferences as the home read them
    QString facebook;
    QString telephone;
    QString logo;
    QString user;
};

// The ticket values of each source: the counter's carry the shop vCard and the credit
// dialog's client name; the reprint's carry the shop link, the gathered bon's total and what
// it still owes as credit, and no client name. A reprinted line whose price or quantity is
// not a whole number fails the reprint.
TicketData counterTicketData(const CounterTicketState& state, const QDateTime& now);
Result<TicketData> reprintTicketData(const ReprintTicketState& state, const QDateTime& now);

// bon_de_vente_sans_taille (sizes false) and bon_de_vente_avec_taille (sizes true).
void printCounterTicket(bool sizes, std::function<CounterTicketState()> read, QObject* context,
                        PrintService::Done done);
// bon_de_vente_sans_taille_fact and bon_de_vente_avec_taille_fact.
void printReprintTicket(bool sizes, std::function<ReprintTicketState()> read, QObject* context,
                        PrintService::Done done);

} // namespace shop
