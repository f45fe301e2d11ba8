#include "counter/carttable.h"

#include "counter/cartmodel.h"

#include "widgets/icons.h"
#include "widgets/readablecolour.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QGuiApplication>

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace shop {
namespace {

// A line's button: never takes the keyboard focus from the scan field.
QToolButton* lineButton(const QString& name, const QString& tooltip)
{
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QToolButton* roundButton(const QString& name, const QString& text, const QString& tooltip)
{
    QToolButton* button = lineButton(name, tooltip);
    button->setText(text);
    // The signs in the list's own ink, as the quantity between them: black on the light list,
    // light on the night one, never a grey that only just reads.
    followTheme(button, [button] {
        button->setStyleSheet(
            QStringLiteral("QToolButton { color: %1; font-weight: bold; font-size: 18px; }")
                .arg(QGuiApplication::palette().color(QPalette::Text).name()));
    });
    return button;
}

// A line's operation: the named icon of the icon font in its colour, kept readable on the list
// as the signs are (an icon needs 3 to 1).
QToolButton* iconButton(const QString& name, const QString& icon, const QString& tooltip,
                        const QColor& colour)
{
    QToolButton* button = lineButton(name, tooltip);
    button->setIconSize(QSize(24, 24));
    followReadable(
        button, colour, QPalette::Base,
        [button, icon](const QColor& shown) { button->setIcon(icons::icon(icon, shown)); }, 3.0);
    return button;
}

// The product cell's text in `width` pixels: the name is cut, the size at its end (the model's
// SizeTailRole) stays whole, so that the M line and the L line of one product read apart.
QString fittedProduct(const QModelIndex& index, const QFontMetrics& metrics, int width)
{
    const QString whole = index.data().toString();
    const QString tail = index.data(CartModel::SizeTailRole).toString();
    if (metrics.horizontalAdvance(whole) <= width || tail.isEmpty() || !whole.endsWith(tail))
        return metrics.elidedText(whole, Qt::ElideRight, width);
    const QString head = whole.left(whole.size() - tail.size());
    // The two pieces measured apart may come out narrower than joined (the isolate marks,
    // the shaping across the join): the name is cut further until the whole line fits.
    int room = width - metrics.horizontalAdvance(tail);
    QString shown = metrics.elidedText(head, Qt::ElideRight, std::max(0, room)) + tail;
    for (int over = metrics.horizontalAdvance(shown) - width; over > 0 && room > 0;
         over = metrics.horizontalAdvance(shown) - width) {
        room -= over;
        shown = metrics.elidedText(head, Qt::ElideRight, std::max(0, room)) + tail;
    }
    return shown;
}

// The room a cell's text has: the style keeps a margin on either side.
int textRoom(const QWidget* view, int cellWidth)
{
    return cellWidth -
           2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
}

// Paints the cell (a product's size kept whole), then the row's divider along its foot; the
// row is that much higher, so the divider shows under the operation buttons too.
class CartDelegate : public QStyledItemDelegate
{
public:
    explicit CartDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

    void setDivider(int height, const QColor& colour)
    {
        m_height = height;
        m_colour = colour;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem cell = option;
        cell.rect.setBottom(option.rect.bottom() - m_height);
        if (index.column() == CartModel::Product &&
            !index.data(CartModel::SizeTailRole).toString().isEmpty()) {
            initStyleOption(&cell, index);
            cell.text = fittedProduct(index, QFontMetrics(cell.font),
                                      textRoom(cell.widget, cell.rect.width()));
            cell.textElideMode = Qt::ElideNone;
            // One line: wrapped, the size would go to a second line the row has no room for.
            cell.features &= ~QStyleOptionViewItem::WrapText;
            const QWidget* widget = option.widget;
            (widget ? widget->style() : QApplication::style())
                ->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
        } else {
            QStyledItemDelegate::paint(painter, cell, index);
        }
        if (m_height > 0)
            painter->fillRect(QRect(option.rect.left(), option.rect.bottom() - m_height + 1,
                                    option.rect.width(), m_height),
                              m_colour);
    }

private:
    int m_height = 0;
    QColor m_colour;
};

} // namespace

CartTable::CartTable(CartModel* model, Language language, bool clothing, QWidget* parent,
                     bool warranty)
    : QTableView(parent), m_model(model), m_language(language), m_clothing(clothing),
      m_warranty(warranty)
{
    setObjectName(QStringLiteral("cartTable"));
    setModel(model);
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setMinimumWidth(500);
    // The name takes what the figures, the quantity and the buttons leave: a long name shows
    // whole wherever the line has room for it.
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    horizontalHeader()->setSectionResizeMode(CartModel::Product, QHeaderView::Stretch);
    horizontalHeader()->setFixedHeight(30);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(38);
    connect(model, &QAbstractItemModel::modelReset, this,
            [this] { layButtons(0, m_model->rowCount() - 1); });
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { layButtons(first, last); });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) {
                showQuantities(from.row(), to.row());
            });
    layButtons(0, m_model->rowCount() - 1);
    setItemDelegate(new CartDelegate(this));
}

void CartTable::setRowDividers(int height, const QColor& colour)
{
    static_cast<CartDelegate*>(itemDelegate())->setDivider(height, colour);
    verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize() + height);
}

QString CartTable::shownProduct(int row) const
{
    const QModelIndex index = m_model->index(row, CartModel::Product);
    const QVariant font = index.data(Qt::FontRole);
    const QFontMetrics metrics(font.canConvert<QFont>() ? font.value<QFont>() : this->font());
    return fittedProduct(index, metrics, textRoom(this, columnWidth(CartModel::Product)));
}

void CartTable::setEmptyPicture(const QPixmap& picture)
{
    if (!m_empty) {
        m_empty = new QLabel;
        m_empty->setObjectName(QStringLiteral("emptyCart"));
        m_empty->setAlignment(Qt::AlignCenter);
        m_empty->setScaledContents(true);
        auto* centre = new QVBoxLayout(viewport());
        centre->addWidget(m_empty, 0, Qt::AlignCenter);
        connect(m_model, &QAbstractItemModel::modelReset, this, &CartTable::showEmptyPicture);
        connect(m_model, &QAbstractItemModel::rowsInserted, this, &CartTable::showEmptyPicture);
        connect(m_model, &QAbstractItemModel::rowsRemoved, this, &CartTable::showEmptyPicture);
    }
    m_emptyPicture = picture;
    tintEmptyPicture();
    showEmptyPicture();
}

// The picture is drawn in white for the coloured tiles of the menu: on the list it takes the
// text's colour, so that it shows on a light list and on a night one, and again when the
// theme changes while the cart is open.
void CartTable::tintEmptyPicture()
{
    if (!m_empty || m_emptyPicture.isNull())
        return;
    QPixmap tinted(m_emptyPicture.size());
    tinted.setDevicePixelRatio(m_emptyPicture.devicePixelRatio());
    tinted.fill(Qt::transparent);
    QPainter painter(&tinted);
    painter.drawPixmap(0, 0, m_emptyPicture);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(tinted.rect(), palette().color(QPalette::Text));
    painter.end();
    m_empty->setPixmap(tinted);
}

void CartTable::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        tintEmptyPicture();
}

void CartTable::showEmptyPicture()
{
    if (m_empty)
        m_empty->setVisible(m_model->rowCount() == 0);
}

void CartTable::showQuantities(int first, int last)
{
    for (int row = first; row <= last; ++row) {
        QWidget* cell = indexWidget(m_model->index(row, CartModel::Quantity));
        if (auto* count = cell ? cell->findChild<QLabel*>(QStringLiteral("qt")) : nullptr)
            count->setText(m_model->index(row, CartModel::Quantity).data().toString());
    }
}

void CartTable::layButtons(int first, int last)
{
    for (int row = first; row <= last; ++row) {
        auto* quantity = new QWidget;
        auto* q = new QHBoxLayout(quantity);
        q->setContentsMargins(0, 0, 0, 0);
        QToolButton* up = roundButton(QStringLiteral("plus"), QStringLiteral("+"), {});
        QToolButton* down = roundButton(QStringLiteral("minus"), QStringLiteral("−"), {});
        auto* count = new QLabel(m_model->index(row, CartModel::Quantity).data().toString());
        count->setObjectName(QStringLiteral("qt"));
        QFont big = count->font();
        big.setPixelSize(20);
        count->setFont(big);
        q->addWidget(up);
        q->addWidget(count, 0, Qt::AlignCenter);
        q->addWidget(down);
        connect(up, &QToolButton::clicked, this, [this, row] { emit plus(row); });
        connect(down, &QToolButton::clicked, this, [this, row] { emit minus(row); });
        setIndexWidget(m_model->index(row, CartModel::Quantity), quantity);

        auto* operations = new QWidget;
        auto* o = new QHBoxLayout(operations);
        o->setContentsMargins(0, 0, 0, 0);
        QToolButton* creditButton =
            iconButton(QStringLiteral("credit"), QStringLiteral("attach_money"),
                       m_language.pick(u"crèdit", u"الديون"), QColor(0x2e7d32));
        connect(creditButton, &QToolButton::clicked, this, [this, row] { emit credit(row); });
        o->addWidget(creditButton);
        if (m_clothing) {
            QToolButton* sizeButton =
                iconButton(QStringLiteral("size"), QStringLiteral("person"),
                           m_language.pick(u"Modefie la taille", u"تغيير الحجم"), QColor(0x6a1b9a));
            connect(sizeButton, &QToolButton::clicked, this, [this, row] { emit size(row); });
            o->addWidget(sizeButton);
        } else {
            o->addWidget(new QLabel);
        }
        QToolButton* priceButton =
            iconButton(QStringLiteral("price"), QStringLiteral("edit"),
                       m_language.pick(u"modifier", u"تعديل"), QColor(0xffa000));
        connect(priceButton, &QToolButton::clicked, this, [this, row] { emit price(row); });
        o->addWidget(priceButton);
        if (m_warranty) {
            QToolButton* warrantyButton = iconButton(
                QStringLiteral("warranty"), QStringLiteral("file_copy"),
                m_language.pick(u"Certificat de garantie", u"شهادة الضمان"), QColor(0x1565c0));
            connect(warrantyButton, &QToolButton::clicked, this,
                    [this, row] { emit warranty(row); });
            o->addWidget(warrantyButton);
        }
        QToolButton* removeButton =
            iconButton(QStringLiteral("remove"), QStringLiteral("delete"),
                       m_language.pick(u"supprimer", u"حذف"), QColor(0xc62828));
        connect(removeButton, &QToolButton::clicked, this, [this, row] { emit remove(row); });
        o->addWidget(removeButton);
        setIndexWidget(m_model->index(row, CartModel::Operations), operations);
    }
}

} // namespace shop
