#pragma once

#include "records/localserver.h"
#include "records/result.h"
#include "records/serverrow.h"
#include "stock/purchaserules.h"
#include "widgets/language.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// The plain rules of the stock screen: the barcode search, the date filter, a lot's figures,
// the average cost of an edited lot, the two posts of a lot edit and the switch plan. No
// widgets here. A stored number that does not read ends the rule where it stands: what was
// found before it is kept and the error says which value it was.
namespace shop::stockrules {

// The lots of one barcode (exact text) and their sale lines, in the lists' order, with the
// sum of the lots' `qtac`.
struct Search {
    QList<ServerRow> lots;
    QList<ServerRow> lines;
    qint64 quantitySum = 0;
    QString error;
};
Search barcodeSearch(const purchase::BarcodeIndex& lots, const purchase::BarcodeIndex& lines,
                     const QString& codebar);

enum class DateMode { Day = 1, Month = 2, Year = 3 };
// The lots stocked on the day, month or year of `day`, with their purchase value (prixg ×
// qtac) and the key they matched; no period when none matched.
struct DateFilter {
    QList<ServerRow> lots;
    double stockValue = 0;
    std::optional<QString> period;
    QString error;
};
DateFilter dateFilter(const QList<ServerRow>& lots, const QDate& day, DateMode mode);

// The two sums as they stand once lots they summed are deleted or edited: the purchase value
// of the date filter's lots and the quantity of the searched barcode's. The lots left all read,
// since a search keeps none that does not.
double purchaseValue(const QList<ServerRow>& lots);
qint64 quantitySum(const QList<ServerRow>& lots);

// A tapped lot's figures over the searched barcode's sale lines: lines of the lot (`id`)
// that record no return count.
struct LotFigures {
    qint64 lotStock = 0;
    qint64 sold = 0;
    double soldTotal = 0, profit = 0, averageProfit = 0;
    qint64 remaining() const { return lotStock - sold; }
};
Result<LotFigures> lotFigures(const QList<ServerRow>& lines, const ServerRow& lot);

// Every lot of `codebar` that the screen holds: the loaded lots in the server's order (oldest
// first), then the listed ones that are not among them (stocked since the load). The switch,
// the delete's handover and the average work over these, not over the listed rows alone: a
// date filter lists only some of a product's lots.
QList<ServerRow> heldLots(const purchase::BarcodeIndex& held, const QList<ServerRow>& listed,
                          const QString& codebar);

// calcule_m: the average purchase price over the lots 0 to k of the edited barcode (the held
// lots of the barcode; other barcodes' rows, if any, do not count).
struct Average {
    qint64 count = 0, prixtSum = 0, prixgSum = 0;
    double value() const { return count == 0 ? 0.0 : double(prixgSum) / double(count); }
};
Result<Average> calcule_m(const QList<ServerRow>& lots, qsizetype k, const QString& codebar);

// The lot edit's texts as typed.
struct LotEdit {
    QString codebar, id, nomproduit, prixg, prixt, stock, prixt2, qtac;
};
// Checked before anything is touched: a name, whole prices of 0 or more, and whole stock and
// quantity of 0 or more. Fails with a message for the user, in the screen's language.
Result<bool> checkLotEdit(const LotEdit& edit, const Language& language);
// The edited lot as the kept row shows it, with the priced keys the server computes from it.
// Its `qtac` stays as it was listed.
ServerRow editedRow(ServerRow row, const LotEdit& edit, double average);
// The 11 keys of modproduit.php and the 8 of edit_vente.php. Only for a checked edit.
FormFields modproduitForm(const LotEdit& edit, double average);
FormFields editVenteForm(const LotEdit& edit, double average);

// Making the lot at `pressed` active: it goes on, then every other listed lot of its barcode
// goes off, in list order. An `idd` that does not read ends the walk there.
struct SwitchPlan {
    QString on;           // the pressed lot's idd; empty when it does not read
    QList<qsizetype> off; // positions of the lots to turn off
    QString error;
};
SwitchPlan switchPlan(const QList<ServerRow>& lots, qsizetype pressed);

} // namespace shop::stockrules
