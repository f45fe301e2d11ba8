#pragma once

#include "records/localserver.h"
#include "records/rowloads.h"
#include "records/serverrow.h"
#include "widgets/counterprompt.h"
#include "widgets/language.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace shop {

class ListModel;
class ListTable;
class SuggestionField;

// The repair intake of a phone shop, shown by the counter in a dialog: parts picked from the
// catalogue into a cart, the client's name, the return date, the total and the device model.
// "ajouter" posts one rip.php row per part and one for the order, all under one bon number,
// and shows the repair sheet once every row is stored; the sheet's "ok" empties the intake for
// the next order.
//
// A save that loses a post keeps what was stored: the form and the cart lock, and the next
// "ajouter" posts only the missing rows under the same bon.
class reparation2 : public QWidget
{
    Q_OBJECT
public:
    explicit reparation2(QWidget* parent = nullptr);

    // The cart's columns, as the cart table declares them.
    enum Column { Name, Price, Amount, Plus, Quantity, Minus, Edit, Remove };

    QLineEdit* scanField() const { return m_scan; }
    SuggestionField* searchField() const { return m_search; }
    QLineEdit* nameField() const { return m_nom; }
    QLineEdit* returnDateField() const { return m_dateRetour; }
    QLineEdit* totalField() const { return m_total; }
    QLineEdit* modelField() const { return m_modele; }
    QPushButton* saveButton() const { return m_save; }
    ListTable* cartTable() const { return m_table; }
    // The line under the button: why a save was refused or did not complete.
    QString message() const;

    const QList<ServerRow>& cart() const { return nom_de_produit; }
    const QList<ServerRow>& catalogue() const { return test; }
    qint64 partsTotal() const { return m_partsTotal; }
    bool saving() const { return m_saving; }
    // A save holds the form and the cart: its posts are on their way, or one failed.
    bool locked() const { return !m_forms.isEmpty(); }

    // A suggestion's barcode, entered as the field would.
    void pick(const QString& codebar);
    // The cart line operations, by line index (a tap on a cell runs the same).
    void tapLine(int row, int column);
    // "ajouter".
    void ajouter();

signals:
    // The catalogue and the sale lines are in and the expiry check has run.
    void loaded();
    // Every post of the save has answered; the sheet is open when all were stored.
    void saveFinished();

private:
    struct Post {
        FormFields form;
        QByteArray key;
        bool stored = false;
    };

    void build();
    QWidget* buildForm();
    void gedata();
    void getventee();
    void cal2();
    void scanChanged(const QString& text);
    // Enter in the scan field: the code typed so far is whole.
    void scanEnded();
    // Whether a longer barcode of the catalogue begins with `codebar`.
    bool beginsLongerCode(const QString& codebar) const;
    // `fromPrompt`: a code scanned into an open prompt and refused there.
    void enterBarcode(const QString& codebar, bool picked, bool fromPrompt = false);
    void quantityPrompt(const QString& codebar, bool picked);
    void lineQuantity(int row);
    // What a prompt asking for `answer` ("une quantité") does with a code scanned into it.
    CounterPrompt::ScanGuard scanGuard(const QString& answer);
    // A code scanned into the total is no total: the field drops it and the code goes to the
    // cart as a scan. True when one was.
    bool refuseTotalScan();
    // The name, model and return date refuse a code scanned into them as the total does.
    void guardTextFields();
    void refuseTextScan(QLineEdit* field, ScanWatch* watch, const QString& answer);
    // The code refused by `field` goes to the parts as a scan once the catalogue as the server
    // has it now is in (a product added since the intake opened is known); the line under the
    // field says `refusal` (%1: the product, or the code) at once, then that it was not added
    // when the catalogue has no such product or a save holds the parts.
    void partFromField(QLineEdit* field, const ScanWatch::Scan& scan, const QString& refusal);
    // Opens a prompt about the cart line of codebar: `change` answers why it refuses the typed
    // text (empty: no message), or nothing once the line changed.
    void openLinePrompt(CounterPrompt* dialog, const QString& codebar,
                        std::function<std::optional<QString>(ServerRow& line)> change);
    void linePrice(int row);
    void fin();
    void redraw();
    void focusScan();
    void badLine(const QString& why);
    void showMessage(const QString& text);

    bool formFilled();
    void postMissing();
    void postAnswered();
    void openSheet();
    void clearOrder();
    void setLocked(bool locked);

    QList<ServerRow> test;                // the catalogue (vessale.php)
    QHash<QString, qsizetype> m_barcodes; // the first catalogue row of each barcode
    QList<ServerRow> datavente;           // the sale lines (venteh.php)
    QHash<QString, qsizetype> m_sold;     // the last-piece count of each barcode
    CatalogueLoads m_loads{this, {&test, &m_barcodes, &datavente, &m_sold}};
    QList<ServerRow> nom_de_produit; // the cart
    QList<ServerRow> reste2;         // catalogue rows found by the expiry check
    qint64 m_partsTotal = 0;

    Language m_language;
    QString m_shopName;
    std::optional<qint64> m_expiryMonths;

    // The save under way or stopped by a failed post: its rows in posting order.
    QList<Post> m_forms;
    int m_waiting = 0;
    bool m_saving = false;

    SuggestionField* m_search = nullptr;
    QLineEdit* m_scan = nullptr;
    QTimer* m_scanPause = nullptr; // a code that begins a longer one enters after this pause
    QLineEdit* m_nom = nullptr;
    QLineEdit* m_dateRetour = nullptr;
    QLineEdit* m_total = nullptr;
    ScanWatch* m_totalWatch = nullptr;
    QLineEdit* m_modele = nullptr;
    QHash<QLineEdit*, QLabel*> m_fieldErrors;
    ListModel* m_model = nullptr;
    ListTable* m_table = nullptr;
    QLabel* m_empty = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_save = nullptr;
};

} // namespace shop
