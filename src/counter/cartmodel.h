#pragma once

#include "records/serverrow.h"
#include "widgets/language.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>

namespace shop {

// The cart as a table: product (with its line number), unit price, line amount, amount
// paid, quantity, and a last column that the view fills with the line's operation buttons.
// The model shows a copy of the cart that the counter hands over at each redraw.
class CartModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Product, Price, Amount, Paid, Quantity, Operations, ColumnCount };
    // A clothing line's product cell: the end of its text that holds the size (" — M"), which
    // the view keeps whole when it must cut the name.
    static constexpr int SizeTailRole = Qt::UserRole + 1;

    explicit CartModel(Language language, QObject* parent = nullptr);

    // Shows `cart`. A cart of the same length changes its rows in place and a longer one adds
    // its new rows at the end, so a view keeps the widgets of the rows it already shows (a scan
    // adds one line; rebuilding every line's buttons made each scan slower than the last);
    // a shorter cart resets the model.
    void setCart(const QList<ServerRow>& cart);
    // The headings on the theme colour, at an opacity of 76 of 255 whatever the theme's own.
    void setHeaderColour(QColor theme)
    {
        theme.setAlpha(76);
        m_header = theme;
    }
    // The second counter's headings ("Nom du Produit:", "Quantité:"), its product cell that
    // holds the name alone, and its unit price read as a real number followed by a blank
    // ("150.0 ").
    void setSecondCounter() { m_second = true; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    Language m_language;
    QList<ServerRow> m_cart;
    QColor m_header;
    bool m_second = false;
};

} // namespace shop
