#pragma once

#include "records/serverrow.h"
#include "stock/purchaserules.h"
#include "stock/stockrules.h"
#include "widgets/language.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QStackedWidget;

namespace shop {

class FigureCard;
class ListModel;
class ListTable;
class SuggestionField;

// The stock screen: a product's lots found by barcode or by a name, price or date pick, the
// lots stocked on a day, month or year with their purchase value, and a tapped lot's units
// sold and left, sales and profits. A listed lot can be made active, deleted, its sales shown,
// edited (average cost recomputed, optionally carried to its sales) and its label printed.
// With nothing listed the whole stock shows.
class stock : public QWidget
{
    Q_OBJECT
public:
    explicit stock(QWidget* parent = nullptr);

    QLineEdit* barcodeField() const { return m_barcode; }
    SuggestionField* nameField() const { return m_name; }
    QCheckBox* searchSwitch(int i) const { return m_switches[i]; }
    ListTable* lotTable() const { return m_lotTable; }
    ListTable* wholeTable() const { return m_wholeTable; }
    QLabel* message() const { return m_message; }
    FigureCard* card(int i) const { return m_cards[i]; }

    // State.
    const QList<ServerRow>& lots() const;
    const QList<ServerRow>& wholeStock() const;
    bool listsLoaded() const { return m_lotsIn && m_linesIn && m_stockIn; }
    qint64 quantitySum() const { return m_quantitySum; }
    double stockValue() const { return m_stockValue; }
    const QString& period() const { return m_period; }
    const stockrules::LotFigures& figures() const { return m_figures; }

    // A typed barcode (as the field's change runs it), a name pick, the date filter applied
    // with a mode, a row tapped.
    void searchBarcode(const QString& text);
    void pickBarcode(const QString& codebar);
    void filterByDate(const QDate& day, stockrules::DateMode mode);
    void tapLot(const ServerRow& lot);
    // The date button: the day picker, then the mode dialog. Answers the picker.
    QDialog* openDateFilter();
    // The lot operations on row `position` of the lot list. Dialogs are answered.
    void switchLot(int position);
    void deleteLot(int position); // asks first
    QDialog* showSales(int position);
    QDialog* editLot(int position);
    QDialog* labelLot(int position);

signals:
    void loadedLists();
    void wholeStockShown();

private:
    void gedata();
    void gedaata();
    void getdata();
    void fetchWholeStock();
    void chooseSearch(int which);
    void showList(QList<ServerRow> rows);
    void redrawFigures();
    void say(const QString& text);
    void modeDialog(const QDate& day);
    void saveEdit(QDialog* dialog, int position, const stockrules::LotEdit& edit);
    QString t(const QString& french, const QString& arabic) const
    {
        return m_language.pick(french, arabic);
    }

    Language m_language;
    QColor m_theme{240, 142, 12};
    QString m_typedeboutique;

    purchase::BarcodeIndex test;  // every lot (vented.php), searched by barcode
    purchase::BarcodeIndex testd; // every sale line (venteh.php)
    QList<ServerRow> testtt;      // every lot (stock.php), filtered by date
    bool m_lotsIn = false, m_linesIn = false, m_stockIn = false;
    bool m_wholeIn = false;
    bool m_lotsLoading = false, m_linesLoading = false, m_wholeLoading = false;
    bool m_wholeAgain = false;
    QList<ServerRow> produitreste; // the searched barcode's sale lines

    qint64 m_quantitySum = 0;
    double m_stockValue = 0;
    // The lots each sum is over, so that it follows them through deletes and edits: the last
    // barcode search's (quantity) and the last date filter's (purchase value).
    QList<ServerRow> m_counted, m_valued;
    QString m_period;
    stockrules::LotFigures m_figures;
    stockrules::DateMode m_dateMode = stockrules::DateMode::Day;

    QLineEdit* m_barcode = nullptr;
    SuggestionField* m_name = nullptr;
    QCheckBox* m_switches[3] = {};
    ListModel* m_lotModel = nullptr;
    ListModel* m_wholeModel = nullptr;
    ListTable* m_lotTable = nullptr;
    ListTable* m_wholeTable = nullptr;
    QStackedWidget* m_area = nullptr;
    QLabel* m_missing = nullptr;
    QLabel* m_message = nullptr;
    FigureCard* m_cards[3] = {};
};

} // namespace shop
