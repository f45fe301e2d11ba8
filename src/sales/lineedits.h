#pragma once

#include "records/localserver.h"
#include "records/result.h"
#include "records/serverrow.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// The writes of the sales history's line actions: the bodies of the line edit, the re-date
// and the delete, checked before anything is sent, and the posting of one body per selected
// line.
namespace shop::history {

// `vente.php`: id, prixg, prixt, priixbini, stock, retour. The prices must be whole numbers
// (the table reads `prixt` as one) and the quantity and return whole numbers of 0 or more;
// `priixbini` is the sale price less the purchase price as a real's text ("300.0").
// Fails when a text does not qualify, and then sets `bad` (when given) to the first such field.
enum class EditField { Purchase, Sale, Return, Quantity };
struct EditTexts {
    QString purchase;
    QString sale;
    QString retour;
    QString quantity;
};
Result<FormFields> lineEditForm(const QString& idd, const EditTexts& texts,
                                EditField* bad = nullptr);
// The body for one line, as stored: a line with an average cost (`prixg2` above 0) also gets
// `prixg2` moved by the change of its cost and `priixbini2` its new price less that average,
// so that the average figures follow the edit.
// The record of a return (sale::LineKind::ReturnLine) keeps its own `retour`, the money it
// gave back, when 0 is typed (any other price is refused, see returnPriceRefusal), so that no
// edit turns it into a sale.
// A line already given back (marked returned at its whole price) stays so: its `retour`
// follows the sale price typed, the whole price, never a lower one.
// The body also carries `retour_lu`, the line's `retour` as read: the server refuses the edit
// when another till took the line back (or undid its return) since.
FormFields forLine(FormFields form, const ServerRow& line);
// A typed return price is stored as typed or refused, never replaced. Refused: above the sale
// price (it would give back more than was paid); above 0 on a line already given back, other
// than its own, as a second price given back on pieces already back in the shop would give
// back more than was paid for them; above 0 on the record of a return, other than its own,
// which keeps the money its return gave back (0 leaves it so, as "no return price").
enum class ReturnRefusal { None, AboveSale, GivenBack, ReturnRecord };
bool givenBackAlready(const ServerRow& line);
ReturnRefusal returnPriceRefusal(const EditTexts& texts, const ServerRow& line);
bool refusesReturnPrice(const EditTexts& texts, const ServerRow& line);

// `edit_time_vente.php`: id, yearr, mois, date, the year and month taken from the day. Only a
// real day written yyyy-MM-dd is taken ("2024-3-5" and "2024-02-30" fail).
Result<FormFields> redateForm(const QString& idd, const QString& day);

// `supvente.php`: nom = the line's idd.
FormFields deleteForm(const QString& idd);

// Posts one body per line to `script`, all started at once, and calls `done` once every post
// has answered, with the idds whose post failed (in the order given), and among them those the
// server refused because the line changed meanwhile (409).
struct LinePost {
    QString idd;
    FormFields fields;
};
void postEach(const QString& script, const QList<LinePost>& posts, QObject* context,
              std::function<void(const QStringList& failed, const QStringList& changed)> done);

} // namespace shop::history
