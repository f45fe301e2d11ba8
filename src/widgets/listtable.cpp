#include "widgets/listtable.h"

#include "widgets/fonts.h"

#include "widgets/theme.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <numeric>

namespace shop {
namespace {

// The room a cell's text is painted in, as the style lays the cell out (the text's own
// margins taken off).
int textRoom(const QStyleOptionViewItem& option)
{
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    const QRect rect = style->subElementRect(QStyle::SE_ItemViewItemText, &option, option.widget);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    return rect.width() - 2 * margin;
}

// The cells of a list: a text too long for its column is cut at its end, a column's kept
// end (a return line's "(R)") staying in sight after the "…", so that a seller reads a name's
// start and whether the line is a return.
class CellDelegate : public QStyledItemDelegate
{
public:
    CellDelegate(const ListModel* model, QObject* parent)
        : QStyledItemDelegate(parent), m_model(model)
    {
    }

    // The text the style paints in the option's cell.
    QString shown(const QStyleOptionViewItem& cell, const QModelIndex& index) const
    {
        QStyleOptionViewItem option = cell;
        initStyleOption(&option, index);
        QString text = QFontMetrics(option.font)
                           .elidedText(option.text, option.textElideMode, textRoom(option));
        return text.remove(QChar(0x202A)).remove(QChar(0x202B)).remove(QChar(0x202C));
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const int column = index.column() - m_model->firstColumn();
        if (column < 0 || column >= m_model->columns().size())
            return;
        const QFontMetrics metrics(option->font);
        const int room = textRoom(*option);
        if (option->text.isEmpty() || metrics.horizontalAdvance(option->text) <= room)
            return;
        // Cut here, the text fits its room: the style paints it as it stands. The cut text is
        // set apart in its own direction, so that its "…" ends it where the text itself ends:
        // a French name in an Arabic list is cut at its right, not shown "…" first.
        const QString& end = m_model->columns().at(column).keptEnd;
        QString cut;
        if (!end.isEmpty() && option->text.endsWith(end)) {
            const QString start = option->text.chopped(end.size());
            cut = metrics.elidedText(start, Qt::ElideRight,
                                     std::max(0, room - metrics.horizontalAdvance(end))) +
                  end;
        } else if (option->textElideMode == Qt::ElideRight) {
            cut = metrics.elidedText(option->text, Qt::ElideRight, room);
        } else {
            return;
        }
        option->text = QChar(option->text.isRightToLeft() ? 0x202B : 0x202A) + cut + QChar(0x202C);
        option->textElideMode = Qt::ElideNone;
    }

private:
    const ListModel* m_model;
};

} // namespace

ListModel::ListModel(QList<ListColumn> columns, bool checkable, QObject* parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns)), m_checkable(checkable)
{
}

void ListModel::setRows(QList<ServerRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_checked.clear();
    endResetModel();
}

void ListModel::replaceRow(int position, const ServerRow& row)
{
    if (position < 0 || position >= m_rows.size())
        return;
    m_rows[position] = row;
    emit dataChanged(index(position, 0), index(position, columnCount() - 1));
}

void ListModel::removeRowAt(int position)
{
    if (position < 0 || position >= m_rows.size())
        return;
    beginRemoveRows({}, position, position);
    m_rows.removeAt(position);
    QSet<int> moved;
    for (int checked : std::as_const(m_checked)) {
        if (checked != position)
            moved.insert(checked > position ? checked - 1 : checked);
    }
    m_checked = moved;
    endRemoveRows();
    // A cell written from its position (a row number) changes for every row after it.
    if (position < m_rows.size())
        emit dataChanged(index(position, 0), index(int(m_rows.size()) - 1, columnCount() - 1),
                         {Qt::DisplayRole});
}

QList<int> ListModel::checkedRows() const
{
    QList<int> positions(m_checked.begin(), m_checked.end());
    std::sort(positions.begin(), positions.end());
    return positions;
}

void ListModel::setChecked(int position, bool checked)
{
    if (!m_checkable || position < 0 || position >= m_rows.size())
        return;
    if (checked)
        m_checked.insert(position);
    else
        m_checked.remove(position);
    const QModelIndex box = index(position, 0);
    emit dataChanged(box, box, {Qt::CheckStateRole});
}

int ListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size()) + (m_checkable ? 1 : 0);
}

QVariant ListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int position = index.row();
    if (m_checkable && index.column() == 0) {
        if (role == Qt::CheckStateRole)
            return m_checked.contains(position) ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    const ListColumn& column = m_columns.at(index.column() - firstColumn());
    const ServerRow& row = m_rows.at(position);
    if (role == Qt::ForegroundRole) {
        // A cell with a ground of its own (a model's override included) gets the ink that
        // reads on it; the theme's text colour is meant for the theme's own ground.
        const QVariant ground = this->data(index, Qt::BackgroundRole);
        if (ground.canConvert<QColor>() && ground.value<QColor>().isValid())
            return inkOn(ground.value<QColor>());
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return column.text ? column.text(row, position) : QString();
    case Qt::BackgroundRole:
        if (column.background) {
            const QColor colour = column.background(row);
            if (colour.isValid())
                return colour;
        }
        return {};
    default:
        return {};
    }
}

bool ListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!m_checkable || role != Qt::CheckStateRole || index.column() != 0 ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    setChecked(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnCount())
        return {};
    if (m_checkable && section == 0)
        return QString();
    return m_columns.at(section - firstColumn()).title;
}

Qt::ItemFlags ListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_checkable && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

ListTable::ListTable(ListModel* model, QWidget* parent) : QTableView(parent), m_model(model)
{
    setModel(model);
    setItemDelegate(new CellDelegate(model, this));
    setEditTriggers(NoEditTriggers);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setSortingEnabled(false);
    setWordWrap(false);
    // Only a column whose texts are never cut can make the columns wider than the table.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    // The widths are the list's own: a narrow column (a state's colour) is not made wider
    // behind its back, past the room the others were given.
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->hide();
    // Fixed heights: the view never asks every row for its size.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 10);
    connect(this, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (!(m_model->checkable() && index.column() == 0))
            emit rowTapped(index.row(), index.column() - m_model->firstColumn());
    });
    m_font = font();
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        fitText();
        shareWidths();
    });
    // A row changed in place or removed may hold a column's widest text: measured again once
    // the changes of the moment are made (a screen changing rows one after another is measured
    // once).
    const auto remeasure = [this] {
        if (m_remeasuring)
            return;
        m_remeasuring = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_remeasuring = false;
                fitText();
                shareWidths();
            },
            Qt::QueuedConnection);
    };
    connect(model, &QAbstractItemModel::dataChanged, this,
            [remeasure](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                // A box checked changes no text.
                if (roles != QList<int>{Qt::CheckStateRole})
                    remeasure();
            });
    connect(model, &QAbstractItemModel::rowsRemoved, this, remeasure);
    connect(model, &QAbstractItemModel::rowsInserted, this, remeasure);
    fitText();
    shareWidths();
}

void ListTable::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    // A font the screen sets is the list's own; fitText only makes it smaller.
    if (event->type() == QEvent::FontChange && !m_fitting)
        m_font = font();
}

QList<int> ListTable::needs()
{
    const int first = m_model->firstColumn();
    const QList<ListColumn>& columns = m_model->columns();
    const int count = int(columns.size());
    QList<int> need(count, 1);
    for (int i = 0; i < count; ++i) {
        const int heading = columns.at(i).title.trimmed().isEmpty()
                                ? 0
                                : horizontalHeader()->sectionSizeHint(first + i);
        need[i] = std::max(
            {1, heading, columns.at(i).whole || columns.at(i).narrow ? m_widest.value(i, 0) : 0});
        // A lead column's usual text: a whole name of usual length (a date, shorter, whole).
        if (columns.at(i).lead)
            need[i] = std::max(need[i], m_usual.value(i, 0));
    }
    return need;
}

void ListTable::fitText()
{
    if (m_fitting)
        return;
    m_fitting = true;
    int room = viewport()->width() - (m_model->checkable() ? 32 : 0);
    // Rows just given, taller than the box: the rows' scroll bar is about to take its room,
    // and the view's width will not change again to fit the text to what is left.
    if (verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && !verticalScrollBar()->isVisible() &&
        verticalHeader()->length() > viewport()->height())
        room -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    // The list's own face first, then the program's condensed one, each from the list's size
    // down to kSmallestText: thirteen columns of seven-figure amounts beside the menu on a
    // 1280 screen read whole in the condensed face rather than past the list's edge.
    const int largest = QFontInfo(m_font).pixelSize();
    bool fits = false;
    for (const bool condensed : {false, true}) {
        QFont font = m_font;
        if (condensed) {
            registerFonts();
            font.setFamilies({QStringLiteral("Oswald")});
        }
        // Headings of a face of their own shrink a pixel at each step with the rows, on to
        // the smallest size when theirs is the larger.
        const int ownHeading = m_headingFont ? QFontInfo(*m_headingFont).pixelSize() : largest;
        // A text already smaller than kSmallestText keeps its size.
        const int smallest = std::min(largest, kSmallestText);
        const int smallestHeading = std::min(ownHeading, kSmallestText);
        for (int step = 0;; ++step) {
            const int size = std::max(smallest, largest - step);
            font.setPixelSize(size);
            setFont(font);
            const int headingSize = std::max(smallestHeading, ownHeading - step);
            if (m_headingFont) {
                QFont heading = *m_headingFont;
                if (condensed)
                    heading.setFamilies(font.families());
                heading.setPixelSize(headingSize);
                horizontalHeader()->setFont(heading);
            }
            measureWhole();
            const QList<int> need = needs();
            // Only a list shown at its size is fitted: a list not laid out yet has no width.
            fits =
                !isVisible() || room <= 0 || std::accumulate(need.cbegin(), need.cend(), 0) <= room;
            if (fits || (size <= smallest && headingSize <= smallestHeading))
                break;
        }
        if (fits)
            break;
    }
    m_fitting = false;
}

void ListTable::setHeadingFont(const QFont& font)
{
    m_headingFont = font;
    horizontalHeader()->setFont(font);
    fitText();
    shareWidths();
}

QString ListTable::shownText(const QModelIndex& index) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    if (const auto* cells = dynamic_cast<const CellDelegate*>(itemDelegateForIndex(index)))
        return cells->shown(option, index);
    return index.data().toString();
}

bool ListTable::viewportEvent(QEvent* event)
{
    // The rows' scroll bar, coming or going, changes the room without a resize of the list.
    if (event->type() == QEvent::Resize) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        if (resize->size().width() != resize->oldSize().width()) {
            fitText();
            shareWidths();
            // Once the view has placed its scroll bars for these widths, the room is known.
            QMetaObject::invokeMethod(
                this, [this] { shareWidths(); }, Qt::QueuedConnection);
        }
    }
    return QTableView::viewportEvent(event);
}

void ListTable::measureWhole()
{
    m_widest.clear();
    m_usual.clear();
    const QList<ListColumn>& columns = m_model->columns();
    for (int i = 0; i < columns.size(); ++i) {
        if (!(columns.at(i).whole || columns.at(i).narrow || columns.at(i).roomy ||
              columns.at(i).lead) ||
            !columns.at(i).text)
            continue;
        // Rows share few distinct texts (a period's lines name a few hundred products): each
        // is measured once.
        QSet<QString> texts;
        const QList<ServerRow>& rows = m_model->rows();
        for (int r = 0; r < rows.size(); ++r)
            texts.insert(columns.at(i).text(rows.at(r), r));
        // A column drawn in a face of its own (the icon font's marks) is measured in it.
        const QVariant own = rows.isEmpty()
                                 ? QVariant()
                                 : m_model->index(0, m_model->firstColumn() + i).data(Qt::FontRole);
        const QFontMetrics metrics(own.canConvert<QFont>() ? own.value<QFont>() : font());
        int widest = 0;
        int usual = 0;
        for (const QString& text : std::as_const(texts)) {
            widest = std::max(widest, metrics.horizontalAdvance(text));
            // A usual name's room is what its own letters take, not an average letter's: real
            // names run wider than the font's average, and were cut at 17 letters. A longer
            // name is cut after them, and the ellipsis takes room of its own.
            // A kept end (a return's "(R)") follows the ellipsis.
            const QString& end = columns.at(i).keptEnd;
            const QString start =
                !end.isEmpty() && text.endsWith(end) ? text.chopped(end.size()) : text;
            const QString kept =
                start.size() > kUsualNameLength
                    ? start.left(kUsualNameLength) + QChar(0x2026) + text.mid(start.size())
                    : text;
            usual = std::max(usual, metrics.horizontalAdvance(kept));
        }
        // The cell's own margins on either side of the text.
        const int margins =
            2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 8;
        m_widest.insert(i, widest + margins);
        if (columns.at(i).lead)
            m_usual.insert(i, usual + margins);
    }
}

void ListTable::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    if (event->size().width() != event->oldSize().width())
        fitText();
    shareWidths();
}

void ListTable::shareWidths()
{
    const int box = m_model->checkable() ? 32 : 0;
    if (m_model->checkable())
        setColumnWidth(0, box);
    const int first = m_model->firstColumn();
    const QList<ListColumn>& columns = m_model->columns();
    const int count = int(columns.size());
    // What each column needs to show its heading whole (in the header's own font, style sheet
    // included) and, for a whole column, its widest text.
    QList<int> need = needs();
    for (int i = 0; i < count; ++i) {
        if (!columns.at(i).keepShare || count < 2)
            continue;
        QList<int> others;
        for (int j = 0; j < count; ++j)
            if (j != i)
                others << need[j];
        std::sort(others.begin(), others.end());
        const int usual = others.at(others.size() / 2);
        const int share = std::max(1, columns.at(i).stretch) * usual;
        // What the others leave: a little short of the share is taken as it is; the table
        // scrolls only when the column would be left narrower than one usual column.
        int room = viewport()->width() - box;
        for (int other : std::as_const(others))
            room -= other;
        need[i] = std::max(need[i], room >= usual ? std::min(share, room) : share);
    }
    // The width is shared out by stretch; a column whose share is less than it needs gets what
    // it needs, and the others share what is left, until every share holds.
    QList<int> widths(count, 0);
    QList<bool> fixed(count, false);
    int left = std::max(0, viewport()->width() - box);
    // A narrow column takes its need and no share.
    for (int i = 0; i < count; ++i) {
        if (!columns.at(i).narrow)
            continue;
        fixed[i] = true;
        widths[i] = need[i];
        left -= need[i];
    }
    for (bool changed = true; changed;) {
        changed = false;
        int stretch = 0;
        for (int i = 0; i < count; ++i)
            stretch += fixed[i] ? 0 : std::max(1, columns.at(i).stretch);
        if (stretch == 0)
            break;
        for (int i = 0; i < count; ++i) {
            if (fixed[i] || left * std::max(1, columns.at(i).stretch) / stretch >= need[i])
                continue;
            fixed[i] = true;
            widths[i] = need[i];
            left -= need[i];
            changed = true;
        }
    }
    int stretch = 0;
    int lastFree = -1;
    for (int i = 0; i < count; ++i) {
        if (!fixed[i]) {
            stretch += std::max(1, columns.at(i).stretch);
            lastFree = i;
        }
    }
    const int shared = std::max(0, left);
    int used = 0;
    for (int i = 0; i < count; ++i) {
        if (fixed[i])
            continue;
        widths[i] =
            i == lastFree ? shared - used : shared * std::max(1, columns.at(i).stretch) / stretch;
        used += widths[i];
        widths[i] = std::max(widths[i], need[i]);
    }
    // A lead column short of its widest text, then a roomy one, takes what the columns that
    // may be cut have beyond their needs (a lead or roomy one keeps its own widest text), from
    // the last column back.
    const auto keeps = [&](int j) {
        return columns.at(j).roomy || columns.at(j).lead ? std::max(need[j], m_widest.value(j, 0))
                                                         : need[j];
    };
    // Of several lead columns, the one nearest its whole text is served first: a problem a
    // few characters past the usual reads whole before a sixty-character model takes the rest.
    QList<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return m_widest.value(a, 0) - widths[a] < m_widest.value(b, 0) - widths[b];
    });
    for (const bool leadPass : {true, false}) {
        for (const int i : std::as_const(order)) {
            const bool grows =
                leadPass ? columns.at(i).lead : columns.at(i).roomy && !columns.at(i).lead;
            int want = grows ? m_widest.value(i, 0) - widths[i] : 0;
            for (int j = count - 1; j >= 0 && want > 0; --j) {
                if (j == i || (fixed[j] && widths[j] <= need[j]))
                    continue;
                const int give = std::min(want, std::max(0, widths[j] - keeps(j)));
                widths[j] -= give;
                widths[i] += give;
                want -= give;
            }
        }
    }
    // Wider than the room after all (each share rounded, a need met past its share): the
    // columns above their needs give back the difference, so that the list scrolls sideways
    // only by what its needs alone take.
    int excess =
        std::accumulate(widths.cbegin(), widths.cend(), 0) - std::max(0, viewport()->width() - box);
    for (int j = count - 1; j >= 0 && excess > 0; --j) {
        const int give = std::min(excess, std::max(0, widths[j] - need[j]));
        widths[j] -= give;
        excess -= give;
    }
    for (int i = 0; i < count; ++i)
        setColumnWidth(first + i, widths[i]);
}

QLabel* makeServerMissingLabel(const QString& objectName)
{
    auto* label = new QLabel(QStringLiteral("actve votre exmp ou wapserveur"));
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace shop
