#pragma once

#include "records/localserver.h"
#include "records/result.h"
#include "records/serverrow.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The plain rules of the credit accounts: sums over credit rows, a client's rows, the open
// rows of every client, the checks of a payment and of a paid total, and the two sale lines
// a payment writes. A credit row owes `prixt` − `cridii`.
namespace shop::credit {

inline constexpr char kRead[] = "crid1.php";
inline constexpr char kSetPaid[] = "cridi2.php";
inline constexpr char kDelete[] = "cridi3.php";

// somme: the all-clients figures, whole numbers. A row that does not read stops the sums
// there; `error` names it and the sums keep what was reached.
struct AllTotals {
    qint64 outstanding = 0;
    qint64 paid = 0;
    QString error;
};
AllTotals somme(const QList<ServerRow>& rows);

// A client's rows (by exact `telephone` text), in list order, with their sums read as reals
// and the `nom` of the last one. A row that does not read stops the choice there.
struct ClientChoice {
    QList<ServerRow> rows;
    double outstanding = 0;
    double paid = 0;
    std::optional<QString> name; // none when no row matched
    QString error;
};
ClientChoice chooseClient(const QList<ServerRow>& rows, const QString& telephone);

// The chosen client's figures over the rows her table shows, read as reals, so that they
// follow its payments, settlements and deletes. A row that does not read stops the sums there.
struct ClientSums {
    double outstanding = 0;
    double paid = 0;
    qsizetype counted = 0; // the rows summed, from the first
    QString error;
};
ClientSums clientSums(const QList<ServerRow>& rows);

// getallcridit: the rows whose paid total is below the price, with the sums over them.
// Fails at the first row that does not read: then nothing is printed.
struct OpenRows {
    QList<ServerRow> rows;
    qint64 outstanding = 0;
    qint64 paid = 0;
};
Result<OpenRows> openRows(const QList<ServerRow>& rows);

// The owed cell of a table: real(prixt) − real(cridii) as a real ("600.0").
Result<QString> owedText(const ServerRow& row);
// The owed cell is green when the two texts are equal, whatever they are worth.
bool shownSettled(const ServerRow& row);

// The new paid total of a payment typed on a row paid `paidAtOpening` of `prixt`: the payment
// must be a whole number and the total stay between 0 and the price. The error is the
// message the dialog shows, in the screen's language.
struct Refusal {
    QString french;
    QString arabic;
};
std::optional<Refusal> checkPayment(qint64 paidAtOpening, qint64 prixt, const QString& payment,
                                    qint64* newTotal);
// A row its line's return closed takes neither a payment nor a new paid total: the pieces
// are back in the shop and what was paid on them went back with them.
std::optional<Refusal> checkOpen(const ServerRow& row);
// A paid total typed as a whole number from 0 to the price.
std::optional<Refusal> checkPaidTotal(qint64 prixt, const QString& total);

// The settle check: the first row of `rows` with that `id` whose `prixt` is written exactly as
// the payment was typed; none when no row is settled.
std::optional<ServerRow> settledRow(const QList<ServerRow>& rows, const QString& id,
                                    const QString& payment);

// The payment line: 17 keys of the sale-line form, stamped as line 2 of `now`, and `credit`
// naming the credit row it pays when `rowId` is given.
Result<FormFields> paymentLine(const QString& user, const QString& payment, const QDateTime& now,
                               const QString& rowId = {});
// The body of cridi2.php: the row's new paid total, the paid total it was computed from as
// read (the server refuses it once the row holds another), and the sale line that records the
// change, when there is one, under keys prefixed "vente_" (stored with the total in one write).
FormFields paidTotalForm(const QString& rowId, const QString& total, const QString& paidRead,
                         const FormFields& line = {});

// The settled line: the 6 keys that record a settled credit row as a sale, and `credit`
// naming that row. The row itself stays, paid: a later return of its line finds what was
// paid on it.
FormFields settledLine(const ServerRow& row, const QDateTime& now);

} // namespace shop::credit
