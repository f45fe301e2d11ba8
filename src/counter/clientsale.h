#pragma once

#include "records/checkedwrite.h"
#include "records/localserver.h"
#include "records/result.h"
#include "records/salerecord.h"
#include "records/serverrow.h"
#include "widgets/counterprompt.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QWidget;

namespace shop {
class Language;
}

// A sale to a known client: which client a phone names, and the client-purchase line that
// the F4 sale posts for each cart line.
namespace shop::clientsale {

inline constexpr char kScript[] = "addventeclient.php";

// The first client row whose `numtelephone` is exactly `phone`; -1 when none.
qsizetype findClient(const QList<ServerRow>& clients, const QString& phone);

// The nine fields of addventeclient.php, in the order the server reads them: the line's
// product values as the line holds them, the date, the client's name and phone. No quantity.
// Fails, naming the key, when the line lacks one of its values.
Result<FormFields> clientPurchaseForm(const ServerRow& line, const QString& client,
                                      const QString& phone, const QDateTime& now);

// F4's phone dialog over `parent`: its field starts with `*kept` (the phone typed last) and
// keeps what is typed there; as soon as the text is exactly the phone of a row of `*clients`
// (the first such row), the dialog closes, that client's name and phone go to `*name` and
// `*phone`, and `taken` runs. The pointers are members of `parent`.
// `guard`, when given, keeps scans out of the phone: a code scanned there is refused with a
// message, the field goes back to what the hand typed, and the code goes to the cart.
struct PhoneDialog {
    QString* kept;
    const QList<ServerRow>* clients;
    QString* name;
    QString* phone;
};
void openPhoneDialog(QWidget* parent, const Language& language, PhoneDialog fields,
                     std::function<void()> taken,
                     std::optional<CounterPrompt::ScanGuard> guard = std::nullopt);

// "Vente Cleint"'s dialog over `parent`: a search of the clients by phone. The client picked
// is named by its row of `*clients` (the counter's client list), or by the suggestion when the
// list does not hold it yet; its name and phone go to `*name` and `*phone`, the dialog closes
// and `taken` gets the suggestion (its tax identifiers and address). The pointers are members
// of `parent`. `guard` keeps scans out of the search as in the phone dialog.
void openClientDialog(QWidget* parent, const Language& language, const QList<ServerRow>* clients,
                      QString* name, QString* phone,
                      std::function<void(const QVariantMap& picked)> taken,
                      std::optional<CounterPrompt::ScanGuard> guard = std::nullopt);

// The posts of one client purchase: how many are still on their way, how many the server
// refused (or were never sent), how many went without an answer to the end of their check
// (the server may hold them), and whether one is being checked now.
struct PurchasePosts {
    int remaining = 0;
    int failed = 0;
    int unknown = 0;
    bool checking = false;
};

// Posts one client-purchase line per line of `cart`, each under the write key its line keeps
// in `keys` (a member of `context`) until the server has taken it; a post without an answer is
// looked up under that key by itself (checkedWrite); `stored` runs each time the server took
// one.
std::shared_ptr<PurchasePosts> postPurchase(const QList<ServerRow>& cart, const QString& client,
                                            const QString& phone, sale::LineKeys* keys,
                                            QObject* context, std::function<void()> stored);

// The ticket lines of the F4 previews (`qtprod`) are the cart's own records: a cart line they
// hold already is taken as it now stands (a quantity raised since shows), the others are added.
void keepTicketLines(QList<ServerRow>& ticketLines, const QList<ServerRow>& cart);

// What the seller is told (title, text) when the preview's "vente" comes before the server
// holds every line of the purchase; nothing once it does.
std::optional<std::pair<QString, QString>> unfinished(const PurchasePosts& posts,
                                                      const Language& language);

} // namespace shop::clientsale
