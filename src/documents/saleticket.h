#pragma once

#include "platform/pdfdocument.h"
#include "records/result.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace shop {

class ServerRow;

// One line of a ticket as the cart or the sale lines hold it: texts, parsed when the
// ticket is built. A key the line lacks reads as an empty text.
struct TicketLine {
    QString nomproduit;
    QString prixt;  // unit price, a whole number
    QString qt;     // quantity, a whole number
    QString taille; // size, clothing shops

    // A value that is not text reads as empty too, and fails where it is parsed.
    static TicketLine fromRow(const ServerRow& row);
    // Unit price × quantity; fails naming the text that is not a whole number, or on overflow.
    Result<qint64> total() const;
};

// Everything a sale ticket prints, gathered by its caller at the moment it is built.
struct TicketData {
    QString shopName; // a null text is an absent name: the ticket cannot be built
    QString phone;    // after "  telephone:  "
    QString seller;   // after " Vendeur:  "
    QString logoPath;
    QString qrContent; // what the contact QR code holds
    QList<TicketLine> lines;
    double total = 0;
    double credit = 0;
    double versement = 0;
    QString clientName; // after "Nom et prenom: "
    QString bonNumber;  // decimal text, as Code 128 at the foot
    QDateTime date;     // printed on the date line
};

// The four ticket layouts. The roll tickets go straight to the printer from the counter and
// the home screen; the sale tickets are the `code` and `codebou` screens' previews.
enum class TicketLayout {
    Roll,          // no size column
    RollWithSizes, // with the "T:" size column
    Sale,          // `code`
    SaleWithSizes, // `codebou`: sizes, and the vendor card under the logo as QR code
};

// The ticket as one roll page, PDF 1.6. Fails when the shop name is absent, the logo cannot
// be read, a line's price or quantity is not a whole number, or the bon number cannot be
// encoded.
Result<pdf::Document> ticketDocument(TicketLayout layout, const TicketData& data);
Result<QByteArray> ticketPdf(TicketLayout layout, const TicketData& data);

// What a credit sale has paid: the total less the credit, and 0 when nothing is on credit.
double versementFor(double total, double credit);

} // namespace shop
