#pragma once

#include "documents/documentpreferences.h"
#include "documents/documentscreen.h"
#include "platform/pdfdocument.h"
#include "records/result.h"
#include "records/serverrow.h"

#include <QDate>
#include <QList>
#include <QString>

namespace shop {

// Everything the sales sheet prints: the lines of a period search with its totals.
struct SalesSheetData {
    QString shopName;
    QString shopPhone;
    QString link; // the shop's web link, carried as it is by the QR code
    QString seller;
    QString logoPath;
    QString vendorPhone;
    QDate day; // the day the sheet is built
    QList<ServerRow> lines;
    double total = 0;
    double profit = 0;
    double wholesale = 0;
    double payments = 0;
    double returns = 0;
    double credit = 0;
};

// The sheet as a flow of A4 pages, margins 15 left and right and 0 above and below, breaking
// between rows; the header and the column titles stand once, on the first page. Fails with
// "Invalid double" when a line's `prixbene`, `cridi`, `verssement` or `retour` is not a number,
// and when the logo cannot be read.
Result<pdf::Document> salesSheetDocument(const SalesSheetData& data);

// The sales sheet screen: a preview named "fiche vente" offering A4 and Letter.
class facture : public DocumentScreen
{
    Q_OBJECT
public:
    facture(const QString& nomboutique, double total, const QList<ServerRow>& lignes,
            double benefice, double totalg, double verssement, double retour, double cridi,
            QWidget* parent = nullptr);
    Result<pdf::Document> _generatePdf(const QPageLayout& proposed) const override;

private:
    QString nomboutique;
    double total;
    QList<ServerRow> lignes;
    double benefice;
    double totalg;
    double verssement;
    double retour;
    double cridi;
    DocumentPreferences m_prefs;
};

} // namespace shop
