#pragma once

#include "records/salerecord.h"
#include "records/serverrow.h"

#include "widgets/language.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace shop {

// Both counters record a cart the same way: one sale line per cart line posted to the local
// server, each under the write key its line keeps until the server has taken it, so that a
// retry after a lost answer is not stored twice.
struct CartPost {
    bool f1 = false;       // the F1 recording: a shop other than a clothing shop sends "NO"
    bool clothing = false; // the shop kind is "vetement"
    sale::Seller seller;
};

// A sale the server holds: the cart's lines as they were when its recording started, and the
// bon number they were posted under.
struct RecordedSale {
    QList<ServerRow> lines;
    QString numbon;
};

// What a counter lends its recording.
struct CounterSale {
    QWidget* screen = nullptr;      // parent of the messages
    QList<ServerRow>* cart = nullptr; // the counter's cart (nom_de_produit)
    Language language = Language::arabic();
    std::function<void()> redraw;      // the cart changed: totals and table again
    std::function<void()> reloadSales; // getventee
    std::function<void(const QString& title, const QString& text)> tell;
    // A line the server took, with its line number: its cloud copy or offline entry.
    std::function<void(const ServerRow& line, qint64 lineNumber)> recorded;
};

// The recording of one counter's cart. A line the server stored is never posted again by a
// later command while it stays unchanged in the cart (a recording that keeps the cart, a
// preview closed without its button, a ticket that did not print); the commands' after-steps
// take the sale's lines out of the cart, and a product scanned while the posts were on their
// way stays.
class CartRecorder : public QObject
{
    Q_OBJECT
public:
    CartRecorder(CounterSale counter, QObject* parent);

    // The posts of a sale are on their way: the commands wait for them.
    bool busy() const { return m_busy; }
    // The server stored this line as it now stands.
    bool stored(const ServerRow& line) const;

    // Records the cart: posts the lines not stored yet, each with its place in the cart as its
    // line number. Nothing is sent, and the seller is told why, when a line's amounts are not
    // whole numbers or a preference of `unset` is missing. Once every post has answered: when
    // every line of the cart is stored, `after` runs with the sale's lines (the cart as it was
    // when the recording started, and its bon number); otherwise the lines recorded leave the cart, the others stay
    // for a new try, and the seller is told.
    void record(const CartPost& post, const QStringList& unset,
                std::function<void(const RecordedSale& sale)> after);
    // The sale's lines leave the cart: a line that grew since keeps what was added to it.
    void leave(const QList<ServerRow>& sale);
    // The line of that barcode left the cart by hand.
    void forget(const QString& codebar);
    // The cart was emptied.
    void clear();

signals:
    // Every post of a recording has answered (or none was needed).
    void finished();

private:
    void finish(const RecordedSale& sale, const QStringList& recorded,
                const QStringList& failed, const std::function<void(const RecordedSale&)>& after);

    CounterSale m_counter;
    sale::LineKeys m_keys;
    QHash<QString, ServerRow> m_stored; // by barcode, the line as the server stored it
    bool m_busy = false;
};

// What the seller is told when `failed` lines of a sale were not stored (they stay in the
// cart): the title, then the text.
QString notRecordedTitle(const Language& language);
QString notRecordedText(const Language& language, qsizetype failed);

// What the seller is told when an operation on a cart line ends because the line's amounts
// are not whole numbers (both counters, whatever the operation): the title, then the text.
QString unreadableLineTitle(const Language& language);
QString unreadableLineText(const Language& language);

// The cloud copy of a recorded line (`vente`), under the shop's phone; the size only in a
// clothing shop. A line that cannot be made into a document is logged and not copied.
void copyToCloud(const ServerRow& line, qint64 lineNumber, bool clothing, const QString& user,
                 const QString& shopPhone, QObject* context);

} // namespace shop
