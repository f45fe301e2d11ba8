#pragma once

#include "records/cartrules.h"
#include "records/localserver.h"
#include "records/result.h"
#include "records/serverrow.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The rules of repair orders: what the intake posts to rip.php when it saves an order, and
// what the repair list counts, chooses and posts when a repair is delivered.
//
// An order is stored as one part row per cart line (its `total` "0") and one order row (its
// `total` the order's total as typed), all under the order's bon number.
namespace shop::repair {

inline constexpr char kSaveScript[] = "rip.php";
inline constexpr char kListScript[] = "repartion.php";
inline constexpr char kStateScript[] = "modrip.php";

// The four texts of the intake's order form, as typed.
struct Order {
    QString nom;
    QString modele;
    QString dateRetour;
    QString total;
};

// The parts total: the sum of the cart's line amounts (`prixt` × `qt`), or why a line does not
// read.
Result<qint64> partsTotal(const cart::Cart& cart);

// The rip.php bodies of one save, part rows in cart order and the order row last. Everything
// is checked before anything is posted: "total" must be a whole number of 0 or more, and every
// line's `prixt` and `prixg` must read as numbers; otherwise nothing is answered but the
// reason.
Result<QList<FormFields>> orderForms(const Order& order, const cart::Cart& cart,
                                     const QString& bonNumber);

// The repair list's two counters: orders still open (`etat` "Nom" with a `total` above 0) and
// rows repaired (`etat` "oui"). A `total` that does not read as a whole number stops the count
// there: the counts reached so far and the reason.
struct Counts {
    int open = 0;
    int repaired = 0;
    QString error;
};
Counts countRepairs(const QList<ServerRow>& rows);

// "recherche": every row whose `telephone` is exactly the text, part rows and order rows alike.
QList<ServerRow> searchRows(const QList<ServerRow>& rows, const QString& text);

// A picked proposal: the order rows (`total` above 0) of that `phone`. A `total` that does not
// read stops the choice at that row: the rows before it and the reason.
struct Choice {
    QList<ServerRow> rows;
    QString error;
};
Choice pickRows(const QList<ServerRow>& rows, const QString& phone);

// The modrip.php body that marks the row repaired.
FormFields stateForm(const ServerRow& row);

// The sale line that records the delivery of a repaired row for the client shown: quantity 1,
// the row's cost, price and profit as whole-number text ("300.0" is sent "300"). A value with
// a fraction, or one that does not read, is refused with the reason.
Result<FormFields> deliveryForm(const ServerRow& row, const QString& nom, const QString& phone,
                                const QDateTime& now);

// Whether two repair rows record the same delivery line: the same client phone and model, at
// the same cost, price and profit.
bool sameDelivery(const ServerRow& a, const ServerRow& b);

// How many sale lines record the delivery of a repair like `row`: lines named "reparation"
// under the row's model, for its phone, at its cost, price and profit (compared as amounts,
// so "900" and "900.0" are one price).
qsizetype deliveryLines(const ServerRow& row, const QList<ServerRow>& saleLines);

} // namespace shop::repair
