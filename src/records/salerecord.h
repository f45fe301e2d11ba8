#pragma once

#include "records/clouddocument.h"
#include "records/localserver.h"
#include "records/result.h"
#include "records/serverrow.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

// What a recorded sale sends: one sale line per cart line to the local server, and its copy
// in the cloud collection `vente`.
namespace shop::sale {

inline constexpr char kScript[] = "advente.php";
inline constexpr char kCloudCollection[] = "vente";

// The line stamp `unm`: line number × minute × year × day × month of `now`. Fails when the
// product leaves 64 bits.
Result<qint64> lineStamp(qint64 lineNumber, const QDateTime& now);

// Values that come from the counter rather than from the line.
struct Seller {
    QString user;           // the signed-in user
    QString bonNumber;      // the purchase's bon number, decimal
    QString nomvente;       // client name, "client" until a client pick
    QString telephonevente; // the shop phone, or the picked client's
};

// The size a line is recorded with: a clothing shop sends the line's `taille`; any other
// shop "null", or "NO" from the F1 key. None when a clothing line has no size.
std::optional<QString> recordedSize(const ServerRow& line, bool clothing, bool f1);

// The 19 fields of the sale line, in the order the server reads them. Fails, naming the key,
// when the line lacks one of the values it carries (they are sent as the line holds them).
// `retour` is "0" for a sale and the price of every piece given back for a return line.
Result<FormFields> saleLineForm(const ServerRow& line, qint64 lineNumber, const QString& size,
                                const Seller& seller, const QDateTime& now,
                                const QString& retour = QStringLiteral("0"));

// The return line of a sold line (a row of venteh.php) found at `position` of its list: the
// sold line's values under "(R)", the price of all its pieces as `retour`, the product's barcode as
// `numbon`, line number position + 1. The seller's bon number is not used. The size is the
// sold line's in a clothing shop, "null" elsewhere. `paidBack`, for a line sold on credit, is
// what was paid for it all told (ReturnedCredit::paid), which the return gives back: its
// `verssement` then. Fails, naming the sold line's key, when the line lacks a value.
Result<FormFields> returnLineForm(const ServerRow& sold, qsizetype position, bool clothing,
                                  const Seller& seller, const QDateTime& now,
                                  std::optional<qint64> paidBack = std::nullopt);

// Posts the return line of `sold` (returnLineForm, stamped now) to the sale lines. `key` is
// the return's write key, made here at its first post: the caller keeps it until the sold line
// is marked returned, so that sending the line again after a lost answer does not store it
// twice. A line that lacks a value fails at once, naming the key, and nothing is sent.
void postReturnLine(const ServerRow& sold, qsizetype position, bool clothing, const Seller& seller,
                    std::optional<qint64> paidBack, QByteArray& key, QObject* context,
                    LocalServer::WriteCallback done);

// Marking a sold line returned: `cri2` posts its `idd` under `nom` to retour.php.
inline constexpr char kReturnScript[] = "retour.php";
void cri2(const QString& idd, QObject* context, LocalServer::WriteCallback done);
// What a mark names and how: by the line's `idd`, or by the `unm` of its cloud copy (the
// server then marks the one sold line of the day with it, else refuses). A return that
// records no return line of its own says so: the server then refuses a line that one
// names already (another till is taking it back). A line returned already is refused (409).
struct Mark {
    QString value;
    bool byUnm = false;
    bool lineRecorded = false;
};
FormFields markForm(const Mark& mark);
// `key` as postReturnLine's: a mark sent again after a lost answer is found under its key,
// never refused as a second return.
void cri2(const Mark& mark, QByteArray& key, QObject* context, LocalServer::WriteCallback done);

// A line sold on credit taken back. Its credit row (the row that names the line by its bon,
// barcode and size; for rows made before rows named their line, the row of its bon and
// product, of its quantity when several) is closed: what was paid on it, at the counter and
// later on the credit screen, goes back to the client, so she owes nothing for the pieces.
// The closed row stays in her history: cridi3.php with `rendu` (what was given back) and
// `cridii` (the paid total read, so that a payment landed meanwhile refuses the close).
inline constexpr char kCreditPaidScript[] = "cridi2.php";
inline constexpr char kCreditDeleteScript[] = "cridi3.php";
struct ReturnedCredit {
    bool credit = false; // the line was sold on credit (`verssement` or `cridi` above 0)
    qint64 paid = 0;     // what was paid for it: its row's paid total, else its `verssement`
    QString row;         // the `id` of its credit row; empty when none was found
    QString rowPaid;     // the row's `cridii` as read
    bool closed = false; // the row was closed by this line's return already
};
// The credit row was closed by the return of its line: it owes nothing and takes no payment.
bool closedByReturn(const ServerRow& creditRow);
// The price a credit row shows: its first price, also once its line's return closed it (the
// row then keeps what was paid as its `prixt`, so that it owes nothing).
QString creditPrice(const ServerRow& creditRow);
// A credit row's form (cridi.php) naming the cart line it credits: its barcode and size, with
// the bon number the form carries already (a bon holds one line of a barcode and size).
FormFields namingLine(FormFields creditForm, const ServerRow& cartLine);
// The credit row names that stored line (its bon, barcode and size).
bool namesLine(const ServerRow& credit, const ServerRow& line);
ReturnedCredit returnedCredit(const ServerRow& line, const QList<ServerRow>& credits);
// Runs `step` once every earlier step has called its `finish` (or lost its context): the
// returns of credit lines read and change the credit rows one at a time, so two returns of one
// bon never work from the same rows.
void creditTurn(QObject* context, std::function<void(std::function<void()> finish)> step);
// In turn, reads the credit rows (crid1.php) and hands `step` the line's credit. A line not
// sold on credit is handed at once, without a read or a turn.
void withReturnedCredit(
    const ServerRow& line, QObject* context,
    std::function<void(const Result<ReturnedCredit>& credit, std::function<void()> finish)> step);
// Closes the credit row, giving back `credit.paid`; `done` gets a success when there is none
// or it is closed already. `key` as postReturnLine's.
void closeCredit(const ReturnedCredit& credit, QByteArray& key, QObject* context,
                 LocalServer::WriteCallback done);

// A defective item going back to its supplier: `addretour` posts the catalogue row's
// nomproduit, codebar, prixg and nomfornuseur, in this order, to retourstock.php.
inline constexpr char kDefectScript[] = "retourstock.php";
// Fails, naming the key, when the row lacks one of the four.
Result<FormFields> defectForm(const ServerRow& lot);
void addretour(const FormFields& form, QObject* context, LocalServer::WriteCallback done);

// A past purchase gathered for its reprint: its sale lines (numbon equal to the bon, in list
// order, leaving out the returned ones, see lineKind) with the sum of prixt x qt, and what its
// credit rows still owe (sum of prixt - cridii) with the client name of the last of them. A line or
// credit row whose amounts do not parse as real numbers is passed over.
struct BonGathering {
    QList<ServerRow> lines; // recupiration
    double total = 0.0;
    double credit = 0.0;
    QString client; // empty when the bon has no credit row
};
BonGathering gatherBon(const QList<ServerRow>& sales, const QList<ServerRow>& credits,
                       const QString& bon);

// The cloud copy of a line: always the shop phone, whoever the client is, so that the
// shop's own sales can be found by its phone. The size is the line's in a clothing shop and
// "null" otherwise, F1 included.
Result<CloudDocument> cloudSaleDoc(const ServerRow& line, qint64 lineNumber, const QString& user,
                                   const QString& size, const QString& shopPhone,
                                   const QDateTime& now);

// Every line's price and quantity are whole numbers: a cart that fails this is not recorded.
Result<bool> checkAmounts(const QList<ServerRow>& cart);

// The write keys of a cart's lines, by their identity (product and size). A line keeps
// the key of the recording that first sent it for as long as it stays unchanged in the cart,
// so that sending it again after a failure, whose answer may have been lost after the server
// stored it, names the same write; a line changed since is a new write with a new key.
class LineKeys
{
public:
    QByteArray keyFor(const ServerRow& line);
    // The line was recorded, or left the cart.
    void forget(const ServerRow& line);
    void clear() { m_sent.clear(); }

private:
    struct Sent {
        ServerRow line;
        QByteArray key;
    };
    QHash<QString, Sent> m_sent;
};

} // namespace shop::sale
