#pragma once

#include "records/checkedwrite.h"
#include "records/localserver.h"
#include "records/result.h"
#include "records/serverrow.h"
#include "widgets/keypace.h"
#include "widgets/language.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace shop {

class ScanWatch;
class SuggestionField;

// The rules of a credit sale: what a credit row is made of, what the counter's credit total
// gains, and how the cart line is marked. Both counters use them.
namespace credit {

inline constexpr char kScript[] = "cridi.php";

// The product values a credit row is posted with, and the amount the total field starts with.
struct Values {
    QString nomproduit;
    QString prixg;     // purchase value
    QString prixt;     // sale value
    QString priixbini; // profit
    QString total;     // what the "prix total" field shows
};

// From the cart line of `line`'s identity (its product and its size; the last such line): the
// line's amounts times its quantity. None when no line is that one; fails when an amount is
// not a whole number.
Result<std::optional<Values>> fromCart(const QList<ServerRow>& cart, const ServerRow& line);
// From the catalogue lot of the line's own product (its `codebar`) whose `id` or `codebar` is
// the whole of `text` (the last such lot): the lot's reduced price `prixt2` and cost `prixg`
// for the line's quantity, so that the profit counts every piece's cost. None when `text`
// names no lot of that product, in part or another product's: the identifier then changes
// nothing. Fails when an amount or the quantity is not a whole number.
Result<std::optional<Values>> fromCatalogue(const QList<ServerRow>& catalogue,
                                            const ServerRow& line, const QString& text);

// The eleven fields of cridi.php, in the order the server reads them. The client's name goes
// under both `nom` and `telephone`; there is no first name and no card.
FormFields creditForm(const QString& name, const Values& values, const QString& payment,
                      const QString& numbon, const QString& quantity);

// The values a confirmed credit row carries: the sale value is the total the seller confirmed
// (the total field), and the profit that total less the purchase value, so that every reader
// of the row owes what the counter's banner showed. Fails when the total is not a whole number.
Result<Values> confirmedValues(const Values& values, const QString& total);

// What the counter's credit total gains: the total field less the payment. Fails when either
// is not a whole number or when the payment is above the total.
Result<qint64> creditRise(const QString& total, const QString& payment);

// Marks the cart line: nothing paid puts its unit price on credit, a payment is kept as paid.
void markLine(ServerRow& line, const QString& payment);

} // namespace credit

// The credit dialog of a cart line: the product (filled from the line, or typed as the whole
// catalogue `id` or barcode of the line's own product; anything else typed there, such as a
// serial number, leaves the line's values), the client (picked among the credit clients or
// typed), the total and what the client pays now. "Credit" checks the form and posts the credit
// row; the dialog closes only once the server has taken it.
class CreditDialog : public QDialog
{
    Q_OBJECT
public:
    // `line` is the cart line, `cart` the whole cart (the amounts come from its line of the
    // same product and size), `catalogue` the catalogue copy that the product field looks up.
    // Fails when the line's amounts are not whole numbers.
    //
    // Both counters fill the amounts from the line at the opening and at each client pick (an
    // identifier typed sets them from the catalogue). The first also puts 0 as the payment;
    // in the second the payment is typed and stays as it is.
    enum class Opening { FromLine, Empty };
    static Result<CreditDialog*> open(QWidget* parent, const Language& language,
                                      const ServerRow& line, const QList<ServerRow>& cart,
                                      const QList<ServerRow>& catalogue, const QString& name,
                                      Opening opening = Opening::FromLine);

    QLineEdit* productField() const { return m_product; }
    SuggestionField* clientSearch() const { return m_search; }
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* totalField() const { return m_total; }
    QLineEdit* paymentField() const { return m_payment; }
    QPushButton* creditButton() const { return m_credit; }
    QPushButton* cancelButton() const { return m_cancel; }
    QString messages() const;
    void showMessage(const QString& message);
    // Whether the counter's cart is being recorded: then a code scanned into the dialog is
    // said to wait for that.
    void setRecording(std::function<bool()> recording) { m_recording = std::move(recording); }

    const credit::Values& values() const { return m_values; }
    // Posts the confirmed credit row; `stored` runs once the server has taken it, and the
    // dialog closes. A post without an answer says the credit is being checked and is looked
    // up under its key by itself (see checkedWrite). A refused post, or one still unknown once
    // the check gives up, leaves the dialog open with a message and runs `failed` with the
    // outcome. The same row tried again keeps its write key, so that a lost answer is not
    // stored twice; a changed row is a new write.
    void post(const FormFields& form, std::function<void()> stored,
              std::function<void(const CheckedWrite&)> failed = {});
    // The write key the row `form` is posted under: the last one while the row is the same.
    const QByteArray& keyFor(const FormFields& form);
    // The write key of the row last posted.
    const QByteArray& writeKey() const { return m_key; }

protected:
    // Keys that reach the dialog with no field to take them (a blank area clicked, a field
    // missed): a code the scanner types there is named as not added, as in the fields.
    void keyPressEvent(QKeyEvent* event) override;

signals:
    // The form passed its checks: the counter posts the row with these values.
    void confirmed(const QString& name, const credit::Values& values, const QString& payment,
                   qint64 rise);
    // The client name as it stands, whenever it changes (the counter keeps it).
    void nameChanged(const QString& name);

private:
    CreditDialog(QWidget* parent, const Language& language, const ServerRow& line,
                 const QList<ServerRow>& cart, const QList<ServerRow>& catalogue, Opening opening);
    // The identifier as it now stands: the lot's values on a whole match of the line's own
    // product; otherwise the values the dialog had from the line.
    void lookUp();
    void confirm();
    void setValues(const credit::Values& values);
    // A code scanned while the dialog is open cannot join the cart, which waits behind it:
    // an amount refuses any code, the identifier another product's barcode, the client fields
    // any code typed at a scanner's pace. The field drops it and the message names every
    // product so left out. True when one was.
    bool refuseScans();
    // The message naming every product left out; `amount` says a code is no amount first.
    void sayNotAdded(bool amount);
    std::optional<QString> productOf(const QString& code) const;

    Language m_language;
    ServerRow m_line; // the cart line the credit is for
    QList<ServerRow> m_cart, m_catalogue;
    credit::Values m_values;
    credit::Values m_fromLine; // what the opening or the last pick took from the cart
    bool m_identified = false; // the values are those of the lot the identifier names
    QByteArray m_key;
    std::optional<FormFields> m_sent; // the row m_key was last sent with
    QLineEdit* m_product = nullptr;
    SuggestionField* m_search = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_total = nullptr;
    QLineEdit* m_payment = nullptr;
    QLabel* m_nameMessage = nullptr;
    QLabel* m_amountMessage = nullptr;
    QWidget* m_messageBox = nullptr; // holds m_amountMessage, bounded in height
    QPushButton* m_credit = nullptr;
    QPushButton* m_cancel = nullptr;
    enum class Takes { Amount, Identifier, Name };
    struct Watched {
        ScanWatch* watch;
        QLineEdit* field;
        Takes takes;
    };
    QList<Watched> m_watched;
    QStringList m_notAdded; // the products scanned while the dialog is open, in order
    std::function<bool()> m_recording;
    // The printable keys that reached the dialog itself at a scanner's pace, since the last pause.
    KeyRun m_loose{KeyPace::kScannerGapMs};
};

} // namespace shop
