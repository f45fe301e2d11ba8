#pragma once

#include "records/clouddocument.h"
#include "records/localserver.h"
#include "records/result.h"
#include "records/serverrow.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include <optional>

// The plain rules of the purchase entry and the suppliers' products: the barcode lookup,
// the form checks, the made-up barcode, the average cost, the new lot's form and cloud copy,
// the purchase figures and the supplier figures. No widgets here.
namespace shop::purchase {

// What a barcode lookup found. The fields found in the catalogue are set only when a row
// carries the barcode; the counts start at 0.
struct Lookup {
    bool found = false; // a catalogue row carries the barcode
    QString nomproduit, prixg, prixt;
    qint64 catalogueStock = 0;
    qint64 unitsSold = 0;
    QStringList lesMemeProduit; // purchase price of every lot of the barcode, as stored
    qint64 prixgSum = 0;
    // A stored number that did not read: the steps before it stay done.
    QString error;

    qint64 remaining() const { return catalogueStock - unitsSold; }
    // Units carried into a restock: never fewer than none.
    qint64 carried() const { return remaining() > 0 ? remaining() : 0; }
};

// The rows of one list by barcode, built once per load so that a lookup reads only the rows
// of its barcode. Results equal a walk over the whole list in the server's order.
class BarcodeIndex
{
public:
    BarcodeIndex() = default;
    explicit BarcodeIndex(const QList<ServerRow>& rows);
    const QList<ServerRow>& rows() const { return m_rows; }
    // Positions of the rows whose `codebar` is exactly the text, in the server's order.
    QList<qsizetype> positions(const QString& codebar) const { return m_index.value(codebar); }
    // Keeps the held rows in step with a change the screen made on the server, until the next
    // load: `apply` runs on each row of `codebar` whose `key` holds `value`; it must leave the
    // barcode as it is.
    void change(const QString& codebar, QStringView key, const QString& value,
                const std::function<void(ServerRow&)>& apply);
    // Drops the rows of `codebar` whose `key` holds `value` (a lot deleted on the server).
    void remove(const QString& codebar, QStringView key, const QString& value);

private:
    QList<ServerRow> m_rows;
    QHash<QString, QList<qsizetype>> m_index;
};

// The barcode lookup over the catalogue (active lots), every sale line and every lot.
// Units sold count the lines of the active lot (`etat` "treu") that record no return.
Lookup lookup(const BarcodeIndex& catalogue, const BarcodeIndex& sales, const BarcodeIndex& lots,
              const QString& codebar);

// Whether a sale line records a return (`retour` above 0). A `retour` that is missing or
// empty records none; one that does not read as a number fails.
Result<bool> isReturn(const ServerRow& line);

// The form of the purchase entry as typed.
struct FormTexts {
    QString codebar, nomproduit, qt, prixg, prixt, prixt2;
};
enum class Field { Codebar, Nomproduit, Qt, Prixg, Prixt, Prixt2 };
// The fields that fail their check, in form order. Every field must be filled; the quantity
// and the three prices must be whole numbers of 0 or more (the lookup can bring a stored
// price that is not), and the sale and reduced prices must not be below the purchase price.
QList<Field> checkForm(const FormTexts& form);

// The most labels one purchase prints at once.
inline constexpr qint64 kMostLabels = 1000;

// The made-up barcode of next id n: n × 1999 × 1998 × 9 as decimal text.
Result<QString> madeUpBarcode(qint64 n);
// The first made-up barcode from n on that no catalogue row carries, with its n.
struct MadeUp {
    qint64 n = 0;
    QString codebar;
};
Result<MadeUp> freeMadeUpBarcode(qint64 n, const BarcodeIndex& catalogue);

// The average purchase price over the product's earlier lots and this purchase.
double calcule_myn(qint64 prixgSum, qsizetype earlierLots, qint64 prixg);

// Everything the save of one lot needs, taken when "ajouter" is pressed.
struct NewLot {
    qint64 id = 0;
    FormTexts form;
    QString exp;
    QString fournisseur, numfornuseur;
    QString prixg2;     // the typed price (new product) or the average as real text
    qint64 carried = 0; // unsold units of the previous active lot (0 for a new product)
    qint64 catalogueStock = 0;
    QDate day;
    std::optional<QString> telephone, boutique; // the shop's preferences, unset as none
};

// The 15 keys of addclass.php, in order. Fails when a number does not read.
Result<FormFields> addclassForm(const NewLot& lot);
// The cloud copy of the lot (collection `stock`).
Result<CloudDocument> cloudStockDoc(const NewLot& lot);
// Every prefix of the product name (the cloud `caseSearch`).
QStringList setSearchParam(const QString& nomproduit);

// The figures of the purchase list: its count and the sum of prixg × qtac.
struct ListFigures {
    qsizetype count = 0;
    double total = 0;
    QString error; // a price or quantity that does not read; the sum stops there
};
ListFigures listFigures(const QList<ServerRow>& rows);
double invoiceTotal(const QList<double>& facture);
// Removes the first entry equal to amount; false when none is.
bool removeAmount(QList<double>& facture, double amount);

// The lot to turn on before deleting `lot`: when it is the active lot, the newest other lot
// of its barcode in `lots` (oldest first); none otherwise.
std::optional<ServerRow> handover(const QList<ServerRow>& lots, const ServerRow& lot);

// A lot's figures under one supplier: each matching sale line (same `id`) counts one, whatever
// its quantity; return lines are left out.
struct SupplierFigures {
    qint64 sold = 0;
    qint64 remaining = 0;
    double total = 0;
    double profit = 0;
};
Result<SupplierFigures> supplierFigures(const QList<ServerRow>& supplierLines,
                                        const ServerRow& lot);

// The supplier edit's post (modproduit.php, 8 keys): prices, reduced price and stock whole
// numbers of 0 or more; `priixbini` as real text. Fails with what is wrong, for the user.
struct SupplierEdit {
    QString codebar, id, nomproduit, prixg, prixt, stock, prixt2;
};
Result<FormFields> supplierEditForm(const SupplierEdit& edit);

} // namespace shop::purchase
