#pragma once

#include "counter/creditdialog.h"
#include "records/checkedwrite.h"
#include "records/salerecord.h"
#include "records/serverrow.h"

#include "widgets/language.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace shop {

// Both counters record a cart the same way: one sale line per cart line posted to the local
// server, each under the write key its post keeps until the server has taken it, so that a
// retry after a lost answer is not stored twice.
struct CartPost {
    bool f1 = false;       // the F1 recording: a shop other than a clothing shop sends "NO"
    bool clothing = false; // the shop kind is "vetement"
    sale::Seller seller;
};

// A sale the server holds: every line the purchase recorded under its bon number (the pieces
// of one line and price summed), and that bon number. Its ticket lists exactly these.
struct RecordedSale {
    QList<ServerRow> lines;
    QString numbon;
};

// What a counter lends its recording.
struct CounterSale {
    QWidget* screen = nullptr;        // parent of the messages
    QList<ServerRow>* cart = nullptr; // the counter's cart (nom_de_produit)
    Language language = Language::arabic();
    std::function<void()> redraw;      // the cart changed: totals and table again
    std::function<void()> reloadSales; // getventee
    std::function<void(const QString& title, const QString& text)> tell;
    // A line the server took, with its line number: its cloud copy or offline entry.
    std::function<void(const ServerRow& line, qint64 lineNumber)> recorded;
    // The server gave the purchase the bon of that seed (another till held the one drawn).
    std::function<void(qint64 seed)> bonClaimed = {};
};

// A step of a line's credit that the server took: the credit total of the counter moves by
// `rise` (below 0 when an earlier credit row of the line left), and `payment` is what the
// client paid in that row (taken back likewise).
struct CreditStep {
    qint64 rise = 0;
    qint64 payment = 0;
    QString name; // the client of the row posted; empty when a row left
};

// How a counter opens a line's credit dialog and follows what it changes.
struct CreditHooks {
    CreditDialog::Opening opening = CreditDialog::Opening::FromLine;
    QString name;                                    // the client name the dialog starts with
    std::function<QString()> bonNumber;              // the purchase's bon when it has none yet
    std::function<void()> focusScan;                 // the keyboard back to the scan field
    std::function<void()> unreadable;                // the line's amounts are not whole numbers
    std::function<void(const QString&)> nameChanged; // the typed client name (may be unset)
    std::function<void(const CreditStep&)> step;     // each change the server took
};

// The recording of one counter's purchase. It knows, line by line, what the server already
// holds of the cart under the purchase's one bon number: the pieces posted (and those whose
// post did not answer, which the server may hold), the price they were posted at, and the
// line's credit row. A recording posts only what each line gained since; an operation that
// would take back what the server holds is refused. The bon number is held from the first
// recording or credit row until the sale ends or the cart is emptied with nothing recorded.
class CartRecorder : public QObject
{
    Q_OBJECT
public:
    CartRecorder(CounterSale counter, QObject* parent);

    // A cart line's identity: its product and, in a clothing shop, its size.
    static QString lineKey(const ServerRow& line);
    // The cart line of that identity, or -1.
    static qsizetype findLine(const QList<ServerRow>& cart, const QString& key);

    // The posts of a sale are on their way: the commands wait for them.
    bool busy() const { return m_busy; }
    // The purchase's bon number, empty before its first recording or credit row.
    const QString& numbon() const { return m_numbon; }
    // The bon number must not change: the purchase has recorded something and has not ended.
    bool keepsBon() const;
    // The server holds something of the purchase, or a post of it may have reached it.
    bool holdsPurchase() const;
    // The pieces of the line the server holds or may hold.
    qint64 heldPieces(const ServerRow& line) const;

    // The seller's changes of a line, asked before they are made: true when allowed;
    // otherwise the seller is told why and nothing may change. A new quantity (0: the line
    // leaves the cart) may not go below the pieces the server holds or the line's credit
    // covers; the price and the size of pieces the server holds stay as they were recorded.
    bool mayChangeQuantity(const ServerRow& line, qint64 quantity);
    bool mayReprice(const ServerRow& line);
    // "−": one piece less. The added-quantity prompt: `typed` pieces more (fewer below 0).
    // Amounts that do not read as whole numbers are left to the cart's own rules.
    bool mayTakeOne(const ServerRow& line);
    bool mayAdd(const ServerRow& line, QStringView typed);

    // Records the cart: posts, for each line, what it gained since the server last took it
    // (a post that did not answer is sent again as it was, under its own write key), each
    // with its place in the cart as its line number. Nothing is sent, and the seller is told
    // why, when a line's amounts are not whole numbers, a preference of `unset` is missing,
    // or a line's credit row went without an answer: that row is first looked up under its
    // key (it then carries its terms to the line), and the seller records again once told.
    // A post without an answer is looked up under its key by itself, the seller being told
    // that the sale is being checked; the recording ends once every post is known or the
    // check gives up. When none failed, `after` runs with the whole purchase; otherwise the
    // lines the server holds whole leave the cart, the others stay (those the server may
    // hold cannot be taken back or changed), and the seller is told: "not recorded" only for
    // posts the server refused.
    void record(const CartPost& post, const QStringList& unset,
                std::function<void(const RecordedSale& sale)> after);
    // The sale ended: what the server holds leaves the cart (a piece added since stays, as
    // the start of the next purchase) and the bon number is let go.
    void leave();
    // The cart was emptied with nothing held: the purchase is forgotten.
    void clear();

    // The credit dialog of cart line `row`, as both counters open it: the dialog shows the
    // line's values (`catalogue` is what its identifier field looks up); a confirmed credit
    // posts the line's credit row. A line whose pieces the server holds, or may hold, keeps
    // the terms it was recorded with: its credit is refused, as is a credit while the
    // recording is on its way, and the seller is told.
    void openCredit(int row, const QList<ServerRow>& catalogue, const CreditHooks& hooks);

signals:
    // Every post of a recording has answered (or none was needed).
    void finished();

private:
    struct Post {
        ServerRow line; // the line with the pieces this post adds as its `qt`
        QByteArray key;
        bool unanswered = false; // a try went without an answer: the server may hold it
    };
    struct LineCredit {
        FormFields form = {}; // as posted to cridi.php
        qint64 rise = 0;
        qint64 payment = 0;
        qint64 pieces = 0;
        QByteArray key = {}; // the write key of a post without an answer
        QString paid = {};   // the payment as typed, which marks the line
        std::function<void(const CreditStep&)> step = {}; // the counter's credit total
        QPointer<CreditDialog> dialog = {};               // the dialog that posted it, while open
        bool unanswered = false; // a try went without an answer (not only on its way)
    };
    struct Held {
        qint64 pieces = 0;   // the server took them
        QString price;       // the `prixt` they were posted at
        QList<Post> pending; // posted without an answer: the server may hold them
        std::optional<LineCredit> credit;
        // A credit row posted and not answered: on its way, or its answer lost.
        std::optional<LineCredit> doubt;
    };

    struct Round {
        int remaining = 0;
        QStringList failed;    // line keys
        bool checking = false; // the seller was told the sale is being checked
    };
    void finish(const Round& round, const std::function<void(const RecordedSale&)>& after);
    // Posts what each line of `cart` gained since the server last took it.
    void send(const QList<ServerRow>& cart, const CartPost& post,
              std::function<void(const RecordedSale&)> after);
    // The purchase's first write waits for its bon, `drawn`, to be claimed on the server (or
    // the next one another till does not hold); `then` runs once the purchase holds it.
    void claim(const QString& drawn, std::function<void()> then);
    // A line's pieces the server may hold and has not said it does.
    bool inDoubt(const QString& key) const;
    // Looks up every credit row in doubt of the cart under its key; false when none is.
    bool settleCredits();
    // The credit row of line `key` posted under `writeKey` is on the server.
    void creditStored(const QString& key, const QByteArray& writeKey, bool closeDialog);
    void tellCreditChecking();
    RecordedSale purchase() const;
    void tellHeld(const ServerRow& line);
    // Tells the seller why line `line` may not be put on credit now; false when it may.
    bool refuseCredit(const ServerRow& line);
    void credit(CreditDialog* dialog, const QString& key, const QString& name,
                const credit::Values& values, const QString& payment, qint64 rise,
                const QString& numbon, std::function<void(const CreditStep&)> step);
    void postCredit(CreditDialog* dialog, const QString& key, const LineCredit& made);
    // Takes the line's credit row (`counted`: the one the counter took; otherwise the one
    // whose post did not answer) off the server when it is there, then runs `then`.
    void dropCredit(CreditDialog* dialog, const QString& key, bool counted,
                    std::function<void()> then, const std::function<void(const CreditStep&)>& step);

    CounterSale m_counter;
    QHash<QString, Held> m_held; // by line key, the lines of the cart
    QList<ServerRow> m_recorded; // every post the server took under the bon, in order
    QString m_numbon;
    bool m_creditPosted = false; // a credit row of the purchase is on the server
    bool m_busy = false;
    int m_settling = 0; // credit rows looked up now
};

// What the seller is told when `failed` lines of a sale were not stored (they stay in the
// cart): the title, then the text.
QString notRecordedTitle(const Language& language);
QString notRecordedText(const Language& language, qsizetype failed);

// What the seller is told while the posts of a sale that went without an answer are looked
// up under their keys (they may be stored), and when the check gives up with `unknown` lines
// still in doubt (and `refused` lines not stored).
QString checkingTitle(const Language& language);
QString checkingText(const Language& language);
QString uncheckedTitle(const Language& language);
QString uncheckedText(const Language& language, qsizetype unknown, qsizetype refused);

// What the seller is told when an operation on a cart line ends because the line's amounts
// are not whole numbers (both counters, whatever the operation): the title, then the text.
QString unreadableLineTitle(const Language& language);
QString unreadableLineText(const Language& language);

// The cloud copy of a recorded line (`vente`), under the shop's phone; the size only in a
// clothing shop. A line that cannot be made into a document is logged and not copied.
void copyToCloud(const ServerRow& line, qint64 lineNumber, bool clothing, const QString& user,
                 const QString& shopPhone, QObject* context);

} // namespace shop
