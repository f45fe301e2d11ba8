#pragma once

#include "widgets/language.h"

#include "records/serverrow.h"
#include "stock/purchaserules.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;

namespace shop {

class SuggestionField;

// Suppliers' products: a product found through its supplier's name, every lot of it with
// prices, supplier, dates and stock, and for one tapped lot what the chosen supplier's
// recorded sales of it amount to. A lot's label can be printed, a lot edited or deleted, and
// the product's recorded sales emptied. French only.
class fournisseur : public QWidget
{
    Q_OBJECT
public:
    explicit fournisseur(QWidget* parent = nullptr);

    SuggestionField* searchField() const { return m_search; }
    QPushButton* viderButton() const { return m_vider; }
    QTableWidget* table() const { return m_table; }
    QLabel* figuresLabel(int i) const { return m_figureLabels.at(i); }

    // State.
    const QString& pickedBarcode() const { return m_picked; }
    const QList<ServerRow>& lots() const { return nom_de_produit; }
    const QList<ServerRow>& supplierLines() const { return produitreste; }
    bool listsLoaded() const { return m_lotsIn && m_salesIn; }

    // A supplier suggestion picked: the product's barcode and the supplier's phone.
    void pick(const QString& codebar, const QString& numfornuseur);
    // A lot row tapped, its edit dialog, its delete icon, "Vider la case des ventes".
    void tapRow(int row);
    QWidget* editRow(int row); // answers the dialog
    void deleteRow(int row);
    void vider();

signals:
    void loadedLists();

private:
    void gedata();
    void gedaata();
    void redrawTable();
    void redrawFigures(bool ready);

    QList<ServerRow> test;  // every lot (vented.php)
    QList<ServerRow> testd; // every sale line (venteh.php)
    bool m_lotsIn = false, m_salesIn = false;
    QString m_picked = QStringLiteral("Vide");
    QList<ServerRow> nom_de_produit; // the lots listed
    QList<ServerRow> produitreste;   // the picked supplier's sale lines
    purchase::SupplierFigures m_figures;
    QString m_selectedId, m_editedBarcode;
    QStringList m_entries{QString(), QString(), QString(), QString(), QString()};
    QString m_typedeboutique;
    Language m_language = Language::arabic();

    SuggestionField* m_search = nullptr;
    QPushButton* m_vider = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_missing = nullptr;
    QList<QLabel*> m_figureLabels;
};

} // namespace shop
