#pragma once

#include "counter/cartrecording.h"
#include "counter/cloudcopies.h"
#include "counter/keymap.h"
#include "counter/manualentry.h"
#include "counter/returnsrules.h"
#include "records/clientrow.h"
#include "records/rowloads.h"
#include "records/salerecord.h"
#include "records/serverrow.h"
#include "widgets/counterprompt.h"
#include "widgets/language.h"
#include "widgets/themecolour.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;

namespace shop {

class ClientDraft;

class CartModel;
class CartTable;
class CountBadge;
class ReturnDesk;
class SuggestionField;

// The second counter, opened over the first by F6: a cart, totals and offline queue of its
// own. Its scan field tries its text at every change, so a barcode goes into the cart as soon
// as its last character is typed; Enter does nothing here. None of its commands prints: they
// record the cart and say that nothing was printed.
class enter3 : public QWidget
{
    Q_OBJECT
    // Lines in the cart, or a sale on its way.
    Q_PROPERTY(bool holdsWork READ holdsWork)
public:
    explicit enter3(QWidget* parent = nullptr);
    bool holdsWork() const { return !nom_de_produit.isEmpty() || busy(); }
    ~enter3() override;

    QLineEdit* scanField() const { return m_scan; }
    QLabel* scanLine() const { return m_scanLine; }
    SuggestionField* searchField() const { return m_search; }
    CartTable* cartTable() const { return m_table; }
    CartModel* cartModel() const { return m_model; }
    QLabel* banner() const { return m_banner; }

    const QList<ServerRow>& cart() const { return nom_de_produit; }
    const QList<ServerRow>& catalogue() const { return test; }
    const QList<ServerRow>& sales() const { return datavente; }
    const QList<ServerRow>& clients() const { return Clinet; }
    const QList<ServerRow>& creditRows() const { return cridilist; }
    // The rows of the two alert rules: last piece, and expired N months ago.
    const QList<ServerRow>& lastPieces() const { return reste; }
    const QList<ServerRow>& expired() const { return reste2; }
    // The app bar's place of that name ("logout", "recall", "stockAlerts", "addClient",
    // "repairs", "expiryAlerts"); null when the shop kind hides it.
    QToolButton* appBarPlace(const QString& name) const;
    CountBadge* stockBadge() const { return m_stockBadge; }
    CountBadge* expiryBadge() const { return m_expiryBadge; }
    // The bon gathered by the last recall: its lines, total and amount owed.
    const QList<ServerRow>& recalled() const { return recupiration; }
    double recalledTotal() const { return m_recallTotal; }
    double recalledOwed() const { return m_recallOwed; }
    bool clockRunning() const;
    qint64 seed() const { return seedbon; }
    double total() const { return totalvente; }
    double credit() const { return cridivente; }
    bool busy() const { return m_sale->busy(); }

    // The catalogue pick of a suggestion with that barcode.
    void pick(const QString& codebar);
    // One command of the key map or the button row.
    void command(CounterCommand command);

    // Line operations of the cart table, by line index.
    void ajouterqt(int row);
    void retirerqt(int row);
    void modifierqt(int row);
    void modifierprix(int row);
    void modifiertaille(int row);
    void supprimerligne(int row);
    void creditLine(int row);
    // "Manuellemrnt": a product kind sold at typed prices.
    void manualEntry();
    // "Vente Cleint": the cart recorded under a picked client, who stays the buyer of this
    // counter's later sales.
    void venteClient();
    // The app bar's "Ajouter Cleint": a name and a phone; the dialog stays for the next one.
    void addClient();
    // F4: the client named by the phone typed takes the cart as a client purchase.
    void clientSaleByPhone();
    // The app bar's "Recupiration des bons": a bon's lines, total and amount owed, gathered
    // at each change of the bon field.
    void recall();
    // F3 (any quantity) and "Retour un  produit" (quantity 1): a sold line taken back by its
    // barcode, with its return line.
    void returnDialog(returns::Quantity quantity);
    // "Problème": a defective item sent back to its supplier.
    void defectDialog();
    // "retour un produit  avec date": a past purchase found by its bon number, its lines
    // taken back one by one.
    void bonReturn();
    // The desk behind the three: made at the first use.
    ReturnDesk* returnDesk();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

signals:
    void catalogueLoaded();
    void salesLoaded();
    void recordingFinished();

private:
    void readPreferences();
    void build();
    QWidget* buildAppBar();
    QWidget* buildButtonRow();
    void gedata();
    void getventee();
    void crididata();
    void getdataclient();
    void getlistcridi();
    void gedata2();
    void tick();
    // The alert rules, run each time the sale lines arrive: the badges count their rows and
    // each product that expired N months ago today gets a warning of its own.
    void calcule();
    void showBadges();
    // A screen of another folder pushed over the second counter; the counter's dialog steps
    // aside until that screen is closed, and nothing of the counter is lost meanwhile.
    void pushOver(const QString& name);
    // The bon's lines and total, and what its credit rows still owe.
    void recupe(const QString& numbon);
    void clientPurchase();
    void checkConnectivity();
    void cloud(const ServerRow& line, qint64 lineNumber);

    void numbre();
    void fin();
    void redraw();
    void focusScan();
    void scanChanged(const QString& text);
    // The scanner's Enter after a code that names no product: a notice names the code and the
    // field empties, so that the next code does not run on from it.
    void scanEntered();
    // `fromPrompt`: a code the scanner typed into a prompt, which handed it on; a product that
    // would need a prompt of its own is not added then, and a notice names it.
    void addProduct(const QString& codebar, bool picked, bool fromPrompt = false);
    void quantityPrompt(qsizetype line);
    // What keeps a scan out of a prompt's field asking for `answer`: the code goes to the cart.
    CounterPrompt::ScanGuard scanGuard(const QString& answer);
    // The piece of `product` a scan or pick brings: on its line, or on a new one.
    void addPiece(const ServerRow& product, std::optional<QString> size);
    // The pieces scanned, while the cart was being recorded, of a line it holds: they enter
    // once the recording has ended, the cart as it then stands.
    void enterHeldPieces();
    bool clothing() const;
    void tellSeller(const QString& title, const QString& text);
    void badLine();

    // Recording: `afterSale` runs with the sale once the server holds every line of it.
    void record(bool f1, std::function<void(const RecordedSale&)> afterSale);
    // The sale leaves the cart (a product scanned meanwhile stays).
    void saleDone(const RecordedSale& sale);
    void emptyCart();
    // The figures of a finished sale back to zero.
    void sellerReset();
    void nothingPrinted();
    // A sale command found the cart empty: nothing was recorded.
    void emptyCartNotice();
    // What stands for a ticket preview: a dialog titled `title` with no ticket, closed by its
    // one button.
    void noTicket(const QString& title);

    QList<ServerRow> test;                // the catalogue (vessale.php)
    QHash<QString, qsizetype> m_barcodes; // the first catalogue row of each barcode
    QList<ServerRow> datavente;           // every sale line (venteh.php)
    QHash<QString, qsizetype> m_sold;     // the last-piece rule's count of datavente
    QList<ServerRow> testt;               // the catalogue copy of the credit dialog
    QList<ServerRow> ventelist2;          // the sale lines the recall gathers a bon from
    QList<ServerRow> cridilist;           // credit rows (crid1.php)
    QList<ServerRow> Clinet;              // clients (getclient.php)
    QList<ServerRow> reste;               // last pieces (alert rule)
    QList<ServerRow> reste2;              // products that expired N months ago today
    std::optional<qint64> m_months;       // N, the preference `date`
    QList<ServerRow> qtprod;              // the lines of the F4 client purchases
    QList<ServerRow> recupiration;        // the lines of the recalled bon
    double m_recallTotal = 0.0;
    double m_recallOwed = 0.0;
    QStringList choix;

    QList<ServerRow> nom_de_produit; // the cart
    QList<qint64> element;           // line totals, in cart order
    qint64 seedbon = 0;
    double totalvente = 0.0;
    double cridivente = 0.0;
    double versementvente = 0.0;
    CloudCopies m_cloud;
    CartRecorder* m_sale = nullptr; // the recording of the cart: posts, stored lines
    // Pieces of a line of the cart scanned while it was recorded: barcode and size.
    QList<std::pair<QString, std::optional<QString>>> m_heldPieces;

    Language m_language;
    ThemeColour m_colour;
    QString m_shopPhone;
    QString nomvente = QStringLiteral("client");
    QString telephonevente; // the shop phone until a client pick
    QString m_user;
    QStringList m_sellerUnset;
    QString m_typedeboutique;
    QString m_phoneText;         // the F4 phone field keeps the phone typed last
    sale::LineKeys m_clientKeys; // write keys of the client-purchase lines
    ManualEntry::Kept m_manual;

    QLineEdit* m_scan = nullptr;
    QLabel* m_scanLine = nullptr;
    SuggestionField* m_search = nullptr;
    CartModel* m_model = nullptr;
    CartTable* m_table = nullptr;
    QLabel* m_banner = nullptr;
    CounterKeys* m_keys = nullptr;
    QTimer* m_clock = nullptr;
    int m_minute = -1;
    QHash<QString, QToolButton*> m_places;
    CountBadge* m_stockBadge = nullptr;
    CountBadge* m_expiryBadge = nullptr;
    ReturnDesk* m_bonDesk = nullptr; // made at the first return, defect or return by bon
    CatalogueLoads m_loads{this, {&test, &m_barcodes, &datavente, &m_sold}};
    ClientDraft* m_clientDraft; // the add-client texts and their post, kept between openings
};

} // namespace shop
