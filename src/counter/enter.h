#pragma once

#include "counter/cartrecording.h"
#include "counter/cloudcopies.h"
#include "counter/keymap.h"
#include "counter/manualentry.h"
#include "documents/invoice.h"
#include "documents/rollticket.h"
#include "platform/printservice.h"
#include "records/rowloads.h"
#include "records/salerecord.h"
#include "records/serverrow.h"
#include "widgets/counterprompt.h"
#include "widgets/language.h"
#include "widgets/themecolour.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QToolButton;

namespace shop {

class CartModel;
class CartTable;
class CounterPrompt;
class ReturnDesk;
class SuggestionField;

// The sales counter: the seller scans a barcode into the scan field (Enter scans) or picks a
// product from the type-ahead field, and the cart table fills. The counter loads the
// catalogue, the sale lines, the clients and the credit rows when it opens, without waiting
// for any of them, and reads its preferences once.
class enter : public QWidget
{
    Q_OBJECT
    // Lines in either cart, or a sale on its way: the home keeps such a counter as it is.
    Q_PROPERTY(bool holdsWork READ holdsWork)
public:
    explicit enter(const QString& nomboutique, QWidget* parent = nullptr);
    ~enter() override;
    bool holdsWork() const;

    // The shop name the opener gave; the tickets print it.
    const QString nomboutique;

    // Widgets, for tests and for the screenshots of the manual check.
    QLineEdit* scanField() const { return m_scan; }
    QLabel* scanLine() const { return m_scanLine; }
    SuggestionField* searchField() const { return m_search; }
    QCheckBox* nameSwitch() const { return m_nameSwitch; }
    QCheckBox* priceSwitch() const { return m_priceSwitch; }
    CartTable* cartTable() const { return m_table; }
    CartModel* cartModel() const { return m_model; }
    QToolButton* repairButton() const { return m_repair; }
    // The returns, defects and bon recall of this counter.
    ReturnDesk* returnDesk() const { return m_returns; }

    // State.
    const QList<ServerRow>& cart() const { return nom_de_produit; }
    const QList<ServerRow>& catalogue() const { return test; }
    const QList<ServerRow>& sales() const { return datavente; }
    qint64 seed() const { return seedbon; }
    double total() const { return totalvente; }
    const QString& connectivity() const { return m_cloud.connexion(); }
    double credit() const { return cridivente; }
    const QList<ServerRow>& offlineQueue() const { return m_cloud.listnomenvoi(); }
    QLabel* banner() const { return m_banner; }
    // A sale is being recorded or its ticket printed: sale commands wait for it to end.
    bool busy() const { return m_sale->busy() || m_printing; }
    bool avecNom() const { return avecnom; }
    bool avecPrix() const { return avecprix; }

    // The scan: reloads the catalogue, then puts the scan field's text into the cart.
    void scan();
    // The catalogue pick of a suggestion with that barcode (no reload).
    void pick(const QString& codebar);
    // One command of the key map or the button row.
    void command(CounterCommand command);

    // Starts the quick-sale window (tests replace the launcher; it answers whether the
    // process started).
    using Launcher = std::function<bool(const QStringList& arguments)>;
    static void setQuickSaleLauncher(Launcher launcher);

    // Line operations of the cart table, by line index.
    void plus(int row);
    void minus(int row);
    void supprimer(int row);
    void modifier(int row);       // price dialog
    void modifierTaille(int row); // size dialog (clothing shops)
    void garantie(int row);       // warranty form, then the certificate
    void creditLine(int row);     // credit dialog

signals:
    // A scan ended, whatever became of it (tests wait for it).
    void scanFinished();
    // The sale lines arrived and no further load of them is waiting.
    void salesLoaded();
    // Every sale-line post of a recording has answered.
    void recordingFinished();

protected:
    // Shown again (the home keeps the counter while other pages come and go): the scanner's
    // keys go to the scan field, as when the counter opened.
    void showEvent(QShowEvent* event) override;

private:
    // Start-up: settings readers and loaders.
    void getall();
    void getboutique();
    void getmotdepass();
    void getboutiquetype();
    void getboutiquelist();
    void _checkConnectivityState();
    void gedata(std::function<void(bool loaded)> then = {});
    void getventee();
    void setSales(const QList<ServerRow>& rows);
    void crididata();
    void getdataclient();

    // The bon seed: drawn again at each scan, pick and warranty, unless the purchase under
    // way has recorded a line or a credit row under the current bon number.
    void numbre();

    // The cart total and line totals; answers the cart.
    const QList<ServerRow>& data();
    void redraw();

    // Recording a sale: `afterSale` runs with the sale once the server holds every line.
    void recordCart(bool f1, std::function<void(const RecordedSale&)> afterSale);
    void copyStep(const ServerRow& line, qint64 lineNumber);
    void cloud(const ServerRow& line, qint64 lineNumber);
    void recordAndPrint();
    void recordKeep();
    void recordAndClear();
    void recordAndPreview();
    // The roll ticket, or the A4 invoice of the client picked, of a recorded sale; once the
    // print job has ended, the after-sale reset, then `then`.
    CounterTicketState ticketState(const RecordedSale& sale) const;
    void printTicket(const RecordedSale& sale, std::function<void()> then = {});
    void printInvoice(const RecordedSale& sale, std::function<void()> then);
    // A print job of a recorded sale's document, started as often as the seller asks.
    using PrintJob = std::function<void(PrintService::Done done)>;
    void printSale(const RecordedSale& sale, const PrintJob& print, std::function<void()> then);
    // The document did not print: the seller is told the sale is recorded and may print it
    // again, with no post.
    void notPrinted(const PrintJob& print, const QString& error);
    void showPreview(const RecordedSale& sale);
    // The ticket preview of `lines`; its "vente" button runs `sell` with the dialog.
    void openPreview(const QList<ServerRow>& lines, double total, qint64 bon, const QString& name,
                     const QString& phone, std::function<void(QDialog*)> sell);
    // A sale ticket in a dialog with one button, which runs `pressed` with the dialog.
    QDialog* ticketDialog(const QString& name, double total, const QList<ServerRow>& lines,
                          double credit, const QString& client, const QString& phone, qint64 bon,
                          const QString& button, const QColor& colour,
                          std::function<void(QDialog*)> pressed);
    // The ticket of a past purchase gathered by the bon recall.
    void reprint(const sale::BonGathering& bon, qint64 number);
    void buildReturnDesk();

    // The client sale: F4 by the client's phone, and "Vente Cleint" with its paper choice.
    void clientSaleByPhone();
    void clientPurchase();
    void venteClient();
    void paperDialog();
    // A recorded sale leaves the cart (a product scanned meanwhile stays).
    void afterSaleReset(const RecordedSale& sale);
    void fullReset(const RecordedSale& sale);
    // The whole cart is emptied.
    void emptyCartReset();
    void quickSale();
    void manualEntry();
    void tellSeller(const QString& title, const QString& text);

    void build();
    QWidget* buildEntryRow();
    QWidget* buildButtonRow();
    void selectSearch(bool byName);
    void focusScan();

    void nextScan();
    void scanLoaded(const QString& barcode, bool loaded, bool fromPrompt);
    // Each line's barcode and quantity: what a scan changed.
    QStringList cartPieces() const;
    void keepScanText(const QString& barcode);
    // A scan the server's catalogue did not answer for: nothing added, the code named.
    void serverSilent(const QString& barcode);
    void showScanMessage(bool empty);
    void lastPieceWarning();
    // A scanned code the catalogue does not know, named in a notice.
    void missingProduct(const QString& code);
    // A clothing shop asks the size of a scanned or picked piece before it reaches the cart;
    // `chosen` gets it.
    void sizePrompt(bool picked, const QString& product,
                    std::function<void(const QString& size)> chosen);
    // The added-quantity prompt of the cart line of that identity.
    void quantityPrompt(const QString& key);
    // What keeps a scan out of a prompt's field asking for `answer`: the code goes on to the
    // cart as a scan with no prompt open; one that would need a prompt of its own (a size) is
    // not added, and a notice names it.
    CounterPrompt::ScanGuard scanGuard(const QString& answer);
    // The line at its bound refused one piece more: the seller is told.
    void tellLineFull();
    qsizetype lineOf(const QString& codebar) const;
    bool clothing() const;

    // Lists loaded from the local server.
    QList<ServerRow> test;            // the catalogue (vessale.php)
    QList<ServerRow> testt;           // the catalogue copy of the credit dialog
    QList<ServerRow> datavente;       // every sale line (venteh.php)
    QHash<QString, qsizetype> m_sold; // the last-piece rule's count of datavente, by barcode
    QList<ServerRow> Clinet;          // clients (getclient.php)
    QStringList choix;                // product kinds (preference)

    // The sale being entered.
    QList<ServerRow> nom_de_produit; // the cart
    QList<qint64> element;           // line totals, in cart order
    QList<ServerRow> qtprod;
    qint64 seedbon = 0;
    double totalvente = 0.0;
    double cridivente = 0.0;
    double versementvente = 0.0;
    bool avecnom = true;
    bool avecprix = false;
    CloudCopies m_cloud;            // the connectivity flag and the offline queue
    CartRecorder* m_sale = nullptr; // the recording of the cart: posts, stored lines
    QString nomvente = QStringLiteral("client");
    // The client texts the credit dialog keeps; none before its first credit.
    QString nomcridi, prenomcridi, m_creditPhone;
    QString telephonevente;
    // The credit dialog's client name: it outlives the dialog until a sale line is stored.
    QString m_creditName;

    // Preferences read when the counter opens.
    Language m_language;
    ThemeColour m_colour;
    QString m_boutique;
    QString m_logo;
    QString m_shopPhone;
    QString m_user;
    QStringList m_sellerUnset; // the preferences a sale line needs that are not set
    QString m_facebook;
    QString m_typedeboutique;
    QString m_NIF, m_SIF, m_RCN, m_adrasse;
    std::optional<qint64> m_stockThreshold, m_monthsAhead;

    // Texts a dialog keeps between two openings.
    ManualEntry::Kept m_manual;
    QString m_phoneText;           // the F4 phone field
    InvoiceClient m_invoiceClient; // the client of the A4 invoice
    sale::LineKeys m_clientKeys;   // write keys of the client-purchase lines
    QString m_buyerName, m_buyerAddress, m_buyerPhone;

    // Scans wait for their catalogue in the order of the Enter presses.
    QStringList m_pendingScans;
    // Those of them that a prompt handed on, each with what tells the prompt where it went.
    QList<std::pair<QString, CounterPrompt::Told>> m_promptScans;
    QStringList m_unanswered; // codes not added since the server last answered
    bool m_scanning = false;
    bool m_printing = false;
    CatalogueLoads m_loads{this, {&test, nullptr, &datavente, &m_sold}};

    QLineEdit* m_scan = nullptr;
    QLabel* m_scanLine = nullptr;
    SuggestionField* m_search = nullptr;
    QCheckBox* m_nameSwitch = nullptr;
    QCheckBox* m_priceSwitch = nullptr;
    CartModel* m_model = nullptr;
    CartTable* m_table = nullptr;
    QToolButton* m_repair = nullptr;
    QLabel* m_banner = nullptr;
    CounterKeys* m_keys = nullptr;
    // Holds the sale lines of the returns and the reprint (ventelist2) and the credit rows.
    ReturnDesk* m_returns = nullptr;
    // The second counter, kept with its cart while its dialog is closed (F6 shows it again).
    QPointer<QWidget> m_second;
};

} // namespace shop
