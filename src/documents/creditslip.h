#pragma once

#include "platform/pdfdocument.h"
#include "platform/printservice.h"
#include "records/result.h"
#include "records/serverrow.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace shop {

// What the credit slip prints, gathered by the credit screen when it is asked for.
struct CreditSlipData {
    QString shopName;                // null: the slip cannot be built
    QString shopPhone, link, seller; // null prints as "null"
    QString logoPath;
    QString vendorPhone;   // the vendor's contact after " PLM_INFO : "
    QList<ServerRow> rows; // credit rows, printed in this order
    QDateTime date;
};

// "-- FICHE DE Crédit--": the shop header, a heading row and one line per credit row, then
// the totals of the printed rows. A4 with margins of 20 points; rows that do not fit go on
// further pages under the heading row again. Fails when the shop name is absent, the logo
// cannot be read or a row's `prixt` or `cridii` is not a whole number.
Result<pdf::Document> creditSlipDocument(const CreditSlipData& data);

// printfiche_de_vente: builds the slip, then hands it to the direct print (job "Document",
// A4 asked); the print dialog's format is ignored. A slip that cannot be built never reaches
// the dialog: `done` gets Failed with the reason.
void printCreditSlip(const CreditSlipData& data, QObject* context, PrintService::Done done);

} // namespace shop
