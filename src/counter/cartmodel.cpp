#include "counter/cartmodel.h"

#include "records/cartrules.h"
#include "records/numberformat.h"
#include "records/numbers.h"
#include "widgets/theme.h"

#include <QFont>
#include <QGuiApplication>

namespace shop {

CartModel::CartModel(Language language, QObject* parent)
    : QAbstractTableModel(parent), m_language(language)
{
}

void CartModel::setCart(const QList<ServerRow>& cart)
{
    const int before = int(m_cart.size());
    const int after = int(cart.size());
    if (after < before) {
        beginResetModel();
        m_cart = cart;
        endResetModel();
        return;
    }
    if (after > before) {
        beginInsertRows({}, before, after - 1);
        m_cart = cart;
        endInsertRows();
    } else {
        m_cart = cart;
    }
    if (before > 0)
        emit dataChanged(index(0, 0), index(before - 1, ColumnCount - 1));
}

int CartModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_cart.size());
}

int CartModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CartModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ServerRow& line = m_cart.at(index.row());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignCenter);
    if (role == Qt::FontRole && index.column() != Operations) {
        QFont font;
        font.setPixelSize(index.column() == Quantity ? 20 : 15);
        return font;
    }
    if (role == SizeTailRole) {
        if (index.column() != Product)
            return {};
        const QString whole = cart::nameWithSize(line);
        const QString tail = whole.mid(line.value(u"nomproduit").size());
        return m_second || tail.isEmpty() ? tail : tail + u'\u2069';
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Product: {
        // A clothing line's size beside its name: the M line and the L line of one product
        // read apart.
        const QString name = cart::nameWithSize(line);
        if (m_second)
            return name; // the second counter's rows show the name alone
        // The number starts the line in the table's own direction (at the right in Arabic)
        // and the name follows it as one isolated run, its direction taken from itself: the
        // Latin or Arabic words of a name never pull the number to the far end of the line.
        // The number keeps its dash after it as written ("1-"): laid right to left on its own,
        // it would read as a minus ("-1").
        return QString(QChar(0x2066) + QString::number(index.row() + 1) + u"-\u2069 \u2068" + name +
                       QChar(0x2069));
    }
    case Price:
        if (m_second) {
            const Result<double> price = parseReal(line.value(u"prixt"));
            return price ? formatReal(*price) + u' ' : QString();
        }
        return line.value(u"prixt");
    case Amount:
        return cart::lineAmountText(line);
    case Paid:
        return cart::paidText(line);
    case Quantity:
        return line.value(u"qt");
    default:
        return {};
    }
}

QVariant CartModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Given as it shows over the window of the theme applied now: the style paints a heading's
    // fill opaque (it drops a see-through colour's alpha), which over the night window would
    // be a light amber under the white ink worked out for the see-through one.
    if (role == Qt::BackgroundRole && m_header.isValid())
        return shownOver(m_header, QGuiApplication::palette().color(QPalette::Window));
    // The headings are written in the ink of the theme applied now on that colour, which
    // shows over the window: the palette's own text colour may be light on a light fill.
    if (role == Qt::ForegroundRole && m_header.isValid())
        return inkOn(m_header);
    if (role == Qt::FontRole) {
        QFont font;
        font.setPixelSize(m_second ? 23 : 18);
        return font;
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Product:
        if (m_second)
            return m_language.pick(u"Nom du Produit:", u"إسم المنتوج");
        return m_language.pick(QStringLiteral("Produit:"), QStringLiteral("إسم المنتوج"));
    case Price:
        return m_language.pick(QStringLiteral("Prix du Produit:"), QStringLiteral("سعر المنتج"));
    case Amount:
        return m_language.pick(QStringLiteral("Prix Total:"), QStringLiteral("الثمن الجملي"));
    case Paid:
        return m_language.pick(QStringLiteral("Versement"), QStringLiteral("الدفع"));
    case Quantity:
        if (m_second)
            return m_language.pick(u"Quantité:", u"كميات");
        return m_language.pick(QStringLiteral("quantite:"), QStringLiteral("الكمية"));
    default:
        return m_language.pick(QStringLiteral("Opérations"), QStringLiteral("عمليات"));
    }
}

} // namespace shop
