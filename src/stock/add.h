#pragma once

#include "records/localserver.h"
#include "records/serverrow.h"
#include "stock/purchaserules.h"
#include "widgets/language.h"
#include "widgets/themecolour.h"

#include <QDate>
#include <QDialog>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <optional>

class QStackedWidget;
class QTableView;

class QLineEdit;
class QTimer;
class QGridLayout;
class QVBoxLayout;

namespace shop {

class ListModel;
class ListTable;

class BarcodeView;
class FigureCard;
class SuggestionField;

// The purchase entry: the staff member scans, types or picks a product (its name and prices
// fill from the catalogue) or makes up a barcode, completes quantity, prices, supplier and, in
// a cosmetics shop, the expiry date, and "ajouter" checks the form, asks how many labels to
// print, shows the label sheet and saves the purchase as a new lot: a new product, or a
// restock that turns the older lots off and carries the unsold units. Under the form, the
// purchase list and its figures follow the server.
class add : public QWidget
{
    Q_OBJECT
public:
    explicit add(QWidget* parent = nullptr);
    ~add() override;

    // The form's fields, for tests and the screenshots of the manual check.
    QLineEdit* codebarField() const { return m_codebar; }
    QLineEdit* codebarCopy() const { return m_codebarCopy; }
    QLineEdit* nomField() const { return m_nom; }
    QLineEdit* qtField() const { return m_qt; }
    QLineEdit* prixgField() const { return m_prixg; }
    QLineEdit* prixtField() const { return m_prixt; }
    QLineEdit* prixt2Field() const { return m_prixt2; }
    QLineEdit* expField() const { return m_exp; } // null outside a cosmetics shop
    QLineEdit* fournisseurField() const { return m_fournisseur; }
    SuggestionField* catalogueSearch() const { return m_catalogueSearch; }
    SuggestionField* supplierSearch() const { return m_supplierSearch; }
    QPushButton* ajouterButton() const { return m_ajouter; }
    QPushButton* autreFactureButton() const { return m_autreFacture; }
    QPushButton* fournisseurButton() const { return m_ajouterFournisseur; }
    QPushButton* madeUpCard() const { return m_madeUpCard; }
    QTableView* purchaseList() const;
    FigureCard* figure(int i) const { return m_figures.at(i); }
    // The message under a form field (empty when it passed).
    QString fieldMessage(QLineEdit* field) const;
    // The print-quantity dialog and the label dialog while they are open.
    QDialog* quantityDialog() const { return m_quantityDialog; }
    QDialog* labelDialog() const { return m_labelDialog; }
    QPushButton* labelAjouter() const { return m_labelAjouter; }
    QString labelMessage() const;

    // State.
    bool newProduct() const { return m_newProduct; }
    std::optional<qint64> nextId() const { return m_nextId; }
    const purchase::Lookup& looked() const { return m_lookup; }
    const QList<double>& facture() const { return m_facture; }
    const QList<ServerRow>& listRows() const { return m_listRows; }
    bool loaded() const;
    bool saving() const { return m_road.has_value(); }

    // The barcode lookup for a text, as typing it would run it.
    void lookupBarcode(const QString& codebar);
    // The made-up barcode card pressed.
    void makeUpBarcode();
    // "ajouter" under the form.
    void ajouter();
    // "autre Facture".
    void autreFacture();
    // The purchase list's "Supprimer", confirmed, for the row at that position / for that lot.
    void deleteListRow(int row);
    void deleteListLot(const ServerRow& lot);

signals:
    // The catalogue, the lots and the sale lines have all arrived since the last save.
    void listsLoaded();
    // The purchase list was redrawn from an answer (or a failed read).
    void listRead();
    // A save ended, saved or stopped.
    void roadEnded(bool saved);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // One save, from the label dialog's first "ajouter" to the catalogue reloaded after it.
    // Its values and write keys are taken once, so a retry after a failed post sends the same
    // lot under the same keys, from the post that failed.
    struct Road {
        bool restock = false;
        purchase::NewLot lot;
        FormFields addclass;
        CloudDocument cloud;
        double amount = 0;
        QByteArray modetatKey, modventeKey, addclassKey;
        int step = 0;          // the next post: 0 modetat, 1 modvente, 2 addclass
        bool inFlight = false; // a post is on its way
        bool saved = false;    // addclass.php succeeded
    };

    // Loaders.
    void gedata(std::function<void()> then = {});
    void getlast(std::function<void()> then);
    void getdatat_produit();
    void gedaata();
    void getdata();
    void listAnswered(const ReadResult& answer);
    void reloadMissing();
    void checkLoaded();

    // The save.
    void askQuantity();
    void showLabels(qint64 labels);
    void startRoad();
    void runRoad();
    void roadStep(const QString& script, const FormFields& fields, const QByteArray& key,
                  std::function<void()> next);
    void roadFailed(const QString& why);
    void roadSaved();
    void recheckMadeUp();
    void writeMadeUp(const QString& codebar);

    // Drawing.
    void build();
    QWidget* buildForm();
    QWidget* buildSupplierColumn();
    void redrawFigures();
    void redrawList();
    void redrawMadeUpCard();
    void showListMenu(const ServerRow& lot, QWidget* anchor);
    void printListLot(const ServerRow& lot);
    void supplierDialog();
    void pickDay();
    void clearForm(bool keepExp);
    // What a point or comma in a price or quantity field is told.
    QString wholeNumberMessage() const
    {
        return t(QStringLiteral("Un nombre entier, sans point ni virgule (pas de centimes)."),
                 QStringLiteral("عدد صحيح، بدون نقطة ولا فاصلة (بدون سنتيمات)."));
    }
    QString t(const QString& french, const QString& arabic) const
    {
        return m_language.pick(french, arabic);
    }

    // Lists.
    purchase::BarcodeIndex test;            // the catalogue (vessale.php)
    purchase::BarcodeIndex testd;           // every sale line (venteh.php)
    purchase::BarcodeIndex List_de_produit; // every lot (vented.php)
    bool m_catalogueIn = false, m_salesIn = false, m_lotsIn = false;
    int m_catalogueReads = 0, m_saleReads = 0, m_lotReads = 0;                // reads on their way
    bool m_catalogueAgain = false, m_salesAgain = false, m_lotsAgain = false; // asked meanwhile
    bool m_catalogueStale = false; // a save changed the catalogue since it was read
    bool m_lookupEarly = false;    // a lookup ran before the lists had all arrived
    std::optional<qint64> m_nextId;
    QList<ServerRow> m_listRows; // get_add.php
    bool m_listArrived = false;
    bool m_listReading = false, m_listAgain = false;
    QTimer* m_listTimer = nullptr;

    // The purchase being entered.
    bool m_newProduct = true;
    purchase::Lookup m_lookup;
    QList<double> m_facture;
    purchase::ListFigures m_listFigures;
    QString m_supplierName, m_supplierPhone, m_printQuantity;
    std::optional<QDate> m_daySelection;
    std::optional<Road> m_road;

    // Preferences read when the screen opens.
    Language m_language;
    ThemeColour m_colour;
    QString m_motdepass;
    std::optional<QString> m_shopPhone, m_boutique;
    QString m_typedeboutique;

    // Widgets.
    QLineEdit *m_codebar = nullptr, *m_nom = nullptr, *m_qt = nullptr, *m_prixg = nullptr,
              *m_prixt = nullptr, *m_prixt2 = nullptr, *m_exp = nullptr;
    QLineEdit *m_codebarCopy = nullptr, *m_fournisseur = nullptr;
    QList<QPair<QLineEdit*, QLabel*>> m_messages;
    SuggestionField *m_catalogueSearch = nullptr, *m_supplierSearch = nullptr;
    QPushButton *m_ajouter = nullptr, *m_autreFacture = nullptr, *m_ajouterFournisseur = nullptr;
    QPushButton* m_madeUpCard = nullptr;
    QLabel* m_madeUpTitle = nullptr;
    BarcodeView* m_madeUpCode = nullptr;
    QStackedWidget* m_listStack = nullptr; // the hourglass until the list arrives, then the list
    ListModel* m_listModel = nullptr;
    ListTable* m_listTable = nullptr;
    QList<FigureCard*> m_figures;
    QPointer<QDialog> m_quantityDialog, m_labelDialog;
    QPointer<QPushButton> m_labelAjouter;
    QPointer<QLabel> m_labelMessage;
    QList<QWidget*> m_windowSized; // widgets sized as fractions of the window
};

} // namespace shop
