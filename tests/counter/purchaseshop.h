#pragma once

#include "counter/cartmodel.h"
#include "counter/keymap.h"
#include "records/serverrow.h"
#include "server_fixture.h"
#include "serverprocess.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

namespace shop {
class CartTable;
class RecordingPrintService;
class enter;
class enter3;
} // namespace shop

namespace shop::testing {

// A product of the shop the purchase tests sell from.
struct Product {
    QString codebar;
    QString nomproduit;
    QString prixt;
};
// 101 Sac 500, 102 Veste 1500, 103 Ceinture 650, 104 Stylo 250, 105 Cahier 100, 106 Jean
// 3200, 107 T-shirt 1200; each bought at half its price, 1000 in stock.
extern const QList<Product> kProducts;

// A shop on the in-process shop-server, reached through a go-between that can refuse a post
// or lose its answer, and the seller's hands on either counter's real widgets.
class PurchaseShop
{
public:
    // initTestCase(): a reason to skip, or an empty string.
    QString prepare();
    // init(): a new database with kProducts and the counters' preferences; a clothing shop
    // asks a size at each scan.
    bool setUp(const QString& folder, bool clothing = false);
    // cleanup().
    void tearDown();

    ServerFixture& server() { return m_server; }
    ForwardingPeer& between() { return m_between; }

    // What the server holds under that bon: its sale lines and its credit rows.
    QList<ServerRow> saleLines(const QString& numbon);
    QList<ServerRow> creditRows(const QString& numbon);
    // Pieces and money of those lines.
    static qint64 pieces(const QList<ServerRow>& lines);
    static qint64 money(const QList<ServerRow>& lines);
    static qint64 owed(const QList<ServerRow>& credits);

private:
    ServerFixture m_server;
    ForwardingPeer m_between;
    int m_n = 0;
};

// One counter's widgets, as the seller uses them: the scan field, the line buttons of the
// cart table, the sale keys and button, and the small dialogs the line operations open.
class Hands
{
public:
    explicit Hands(enter* first) : m_first(first) {}
    explicit Hands(enter3* second) : m_second(second) {}

    QWidget* screen() const;
    const QList<ServerRow>& cart() const;
    double credit() const;
    bool busy() const;

    // Types a barcode into the scan field (and Enter on the first counter), waiting for the
    // product to reach the cart; `size` answers the size prompt of a clothing shop.
    bool scan(const QString& codebar, const QString& size = {});
    // The line buttons of row `row`: "plus", "minus", "remove", "price", "size", "credit".
    bool press(int row, const QString& button);
    // The small dialog of that name that a line operation opened: its field `field` gets
    // `text`, then its button.
    bool answer(const QString& dialog, const QString& text, int field = 0);
    // A small dialog of that name is open.
    bool visiblePrompt(const QString& dialog) const;
    // The quantity of a line: the first counter's added-quantity prompt of a pick, the
    // second's line quantity dialog.
    bool setQuantity(int row, qint64 quantity);
    // The credit dialog of row `row`: client `name`, payment `payment`; waits for the row
    // to be stored (or the dialog to show a message).
    bool credit(int row, const QString& name, const QString& payment);
    // The same, when the server's answer never comes: waits until the dialog says the row is
    // not verified, then the seller closes it. False when the dialog said nothing of it.
    bool creditUnanswered(int row, const QString& name, const QString& payment);
    // A sale command by its key (Left and Right Ctrl taps, F1, F5) or "Vente"; waits until
    // every post has answered. False when no recording ran.
    bool command(CounterCommand command, bool button = false);
    // The same key, without waiting for the recording.
    void press(CounterCommand command);
    // F3, then the product's barcode typed in the return dialog: the idd of the sold line
    // the counter took back, empty when none was. The dialog is closed after.
    QString returnByBarcode(const QString& codebar);

private:
    CartTable* table() const;
    void key(int key, quint32 native = 0, quint32 virtualKey = 0);

    enter* m_first = nullptr;
    enter3* m_second = nullptr;
};

} // namespace shop::testing
