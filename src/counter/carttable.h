#pragma once

#include "widgets/language.h"

#include <QPixmap>
#include <QTableView>

class QLabel;

namespace shop {

class CartModel;

// The cart table: the model's cells, with the quantity between a plus and a minus button,
// and each line's operation buttons (credit, size in a clothing shop, price, warranty,
// removal). The buttons are laid anew whenever the model is reset; each tells its line by
// the row it stands in.
class CartTable : public QTableView
{
    Q_OBJECT
public:
    // The second counter's lines have no warranty button.
    CartTable(CartModel* model, Language language, bool clothing, QWidget* parent = nullptr,
              bool warranty = true);

    // Each row followed by a divider of that height and colour.
    void setRowDividers(int height, const QColor& colour);
    // A picture in the middle of the list while the cart is empty, in the colour of the text
    // (its own colours are not kept); null until set.
    void setEmptyPicture(const QPixmap& picture);
    QLabel* emptyPicture() const { return m_empty; }
    // The product cell of `row` as painted at its column's present width: a name too long for
    // it is cut, a clothing line's size never.
    QString shownProduct(int row) const;

signals:
    void plus(int row);
    void minus(int row);
    void credit(int row);
    void size(int row);
    void price(int row);
    void warranty(int row);
    void remove(int row);

protected:
    void changeEvent(QEvent* event) override;

private:
    void tintEmptyPicture();

    // The quantity buttons and the operations of rows first to last.
    void layButtons(int first, int last);
    // The quantity shown between the plus and minus buttons of rows first to last.
    void showQuantities(int first, int last);

    void showEmptyPicture();

    CartModel* m_model;
    QLabel* m_empty = nullptr;
    QPixmap m_emptyPicture; // as given; tinted in the theme's text colour when shown
    Language m_language;
    bool m_clothing;
    bool m_warranty;
};

} // namespace shop
