#include "widgets/dialogplacement.h"

#include "widgets/keyboardhome.h"
#include "widgets/theme.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace shop {

namespace {

constexpr char kPlaced[] = "shopPlacedDialog";
constexpr char kHeading[] = "dialogHeading";

QScreen* screenOf(const QDialog* dialog)
{
    if (const QWidget* parent = dialog->parentWidget())
        if (QScreen* screen = parent->window()->screen())
            return screen;
    if (QScreen* screen = dialog->screen())
        return screen;
    return QGuiApplication::primaryScreen();
}

// The title as a heading above the dialog's content, in the dialog's own layout.
void addHeading(QDialog* dialog)
{
    const QString title = dialog->windowTitle();
    if (title.trimmed().isEmpty() || dialogHeading(dialog))
        return;
    // A dialog whose content already says its title (a prompt's label) needs no heading.
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        if (label->text().trimmed() == title.trimmed())
            return;
    auto* heading = new QLabel(title);
    heading->setObjectName(QLatin1String(kHeading));
    heading->setWordWrap(true);
    heading->setAlignment(Qt::AlignCenter);
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.15);
    heading->setFont(font);
    QLayout* layout = dialog->layout();
    if (auto* box = qobject_cast<QBoxLayout*>(layout)) {
        box->insertWidget(0, heading);
    } else if (auto* form = qobject_cast<QFormLayout*>(layout)) {
        form->insertRow(0, heading);
    } else if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        // A grid has no insert: its cells move one row down under the heading.
        struct Cell {
            QLayoutItem* item;
            int row, column, rows, columns;
        };
        QList<Cell> cells;
        while (grid->count() > 0) {
            Cell cell{};
            grid->getItemPosition(0, &cell.row, &cell.column, &cell.rows, &cell.columns);
            cell.item = grid->takeAt(0);
            cells.append(cell);
        }
        grid->addWidget(heading, 0, 0, 1, std::max(1, grid->columnCount()));
        for (const Cell& cell : cells)
            grid->addItem(cell.item, cell.row + 1, cell.column, cell.rows, cell.columns);
    } else {
        // No layout to join: the title stays in the window's title bar only.
        delete heading;
        return;
    }
}

// How many pixels the dialog's word-wrapped texts lack to show every line: a message set once
// the dialog shows takes more lines, which a layout gives a dialog's minimum size no room for.
// A text in a scrolled area scrolls instead.
int linesShortBy(const QDialog* dialog)
{
    int missing = 0;
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        if (!label->wordWrap() || label->text().isEmpty() || !label->isVisibleTo(dialog) ||
            label->window() != dialog)
            continue;
        bool scrolled = false;
        for (const QWidget* up = label->parentWidget(); up && up != dialog && !scrolled;
             up = up->parentWidget())
            scrolled = qobject_cast<const QAbstractScrollArea*>(up) != nullptr;
        if (!scrolled)
            missing += std::max(0, label->heightForWidth(label->width()) - label->height());
    }
    return missing;
}

// Keeps the dialog wholly inside its screen's free area, the window frame included.
class Placement : public QObject
{
public:
    Placement(QDialog* dialog, ScreenShare share)
        : QObject(dialog), m_dialog(dialog), m_share(share)
    {
        dialog->installEventFilter(this);
        if (QWidget* parent = dialog->parentWidget()) {
            m_beneath = parent->window();
            m_beneath->installEventFilter(this);
        }
    }

    // Open: sized from the share or content and centred; Centre: its size kept (within the
    // screen) and centred; Keep: within the screen, where it is.
    enum class Mode { Open, Centre, Keep };

    void place(Mode mode)
    {
        const bool centre = mode != Mode::Keep;
        if (m_busy)
            return;
        m_busy = true;
        const QScreen* screen = screenOf(m_dialog);
        const QRect free = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
        const QMargins frame = frameMargins();
        const QSize room = free.size().shrunkBy(frame);
        QSize wished = m_dialog->size();
        if (mode == Mode::Open) {
            // A size the screen gave before opening holds; otherwise the content's.
            if (!m_dialog->testAttribute(Qt::WA_Resized))
                wished = m_dialog->sizeHint();
            if (m_share.width > 0)
                wished.setWidth(qRound(free.width() * m_share.width));
            if (m_share.height > 0)
                wished.setHeight(qRound(free.height() * m_share.height));
            wished = wished.expandedTo(m_dialog->minimumSizeHint());
        }
        wished = wished.boundedTo(room);
        if (wished != m_dialog->size())
            m_dialog->resize(wished);
        // Every word of its texts shows: the dialog grows as far as its screen lets it.
        for (int round = 0; round < 4; ++round) {
            QLayout* layout = m_dialog->layout();
            if (!layout)
                break;
            layout->setGeometry(m_dialog->rect());
            const int missing = linesShortBy(m_dialog);
            if (missing <= 0 || m_dialog->height() >= room.height())
                break;
            m_dialog->resize(m_dialog->width(),
                             std::min(room.height(), m_dialog->height() + missing));
        }
        QRect outer = m_dialog->geometry().marginsAdded(frame);
        if (centre) {
            const QWidget* parent = m_dialog->parentWidget();
            const QPoint middle =
                parent ? parent->window()->frameGeometry().center() : free.center();
            outer.moveCenter(middle);
        }
        // Inside the free area: the top left corner wins when the dialog is larger.
        outer.moveRight(std::min(outer.right(), free.right()));
        outer.moveBottom(std::min(outer.bottom(), free.bottom()));
        outer.moveLeft(std::max(outer.left(), free.left()));
        outer.moveTop(std::max(outer.top(), free.top()));
        if (outer.topLeft() != m_dialog->frameGeometry().topLeft())
            m_dialog->move(outer.topLeft()); // a window's move() places its frame's corner
        m_busy = false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_beneath && event->type() == QEvent::WindowActivate)
            keepOnTop();
        if (watched == m_dialog) {
            switch (event->type()) {
            case QEvent::Hide:
                giveKeyboardBack();
                break;
            case QEvent::Show:
                place(Mode::Keep);
                // A window manager places a new window itself once it maps it, and tells the
                // frame's size a moment later without moving it: centred again then.
                QTimer::singleShot(250, this, [this] { place(Mode::Centre); });
                break;
            case QEvent::Resize:
            case QEvent::Move: // the window manager's frame arrives after the window shows
            case QEvent::WindowActivate:
                place(Mode::Keep);
                break;
            case QEvent::Paint:
                paintEdge();
                break;
            case QEvent::LayoutRequest:
                // After the layout has set the dialog's new size.
                QMetaObject::invokeMethod(
                    this, [this] { place(Mode::Keep); }, Qt::QueuedConnection);
                break;
            default:
                break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // A window manager may raise and activate the window beneath when it is clicked; a modal
    // dialog then goes back over it, so that the keys typed go to a dialog the seller sees.
    void keepOnTop()
    {
        if (!m_dialog || !m_dialog->isVisible() || m_dialog->windowModality() == Qt::NonModal)
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_dialog || !m_dialog->isVisible())
                    return;
                m_dialog->raise();
                m_dialog->activateWindow();
            },
            Qt::QueuedConnection);
    }

    void giveKeyboardBack() { returnKeyboardTo(m_beneath); }

    // A line around the dialog, under whatever it holds: without a window manager (no frame,
    // no shadow) a white dialog over the white tiles of a page would have no edge at all.
    void paintEdge()
    {
        QPainter painter(m_dialog);
        const QColor ground = m_dialog->palette().color(QPalette::Window);
        QColor edge = inkOn(ground);
        edge.setAlpha(110);
        painter.setPen(QPen(edge, 2));
        painter.drawRect(QRectF(m_dialog->rect()).adjusted(1, 1, -1, -1));
    }

    QMargins frameMargins() const
    {
        const QRect inner = m_dialog->geometry();
        const QRect outer = m_dialog->frameGeometry();
        return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                        outer.right() - inner.right(), outer.bottom() - inner.bottom());
    }

    QPointer<QDialog> m_dialog;
    QPointer<QWidget> m_beneath; // the window the dialog opened over
    ScreenShare m_share;
    bool m_busy = false;
};

} // namespace

void openDialog(QDialog* dialog, ScreenShare share, DialogOpening opening)
{
    if (!dialog)
        return;
    addHeading(dialog);
    // A window manager writes the title in the dialog's frame: the dialog is wide enough for
    // it to read whole there too, as far as the screen allows.
    if (const QString title = dialog->windowTitle().trimmed(); !title.isEmpty()) {
        QFont bold = dialog->font();
        bold.setBold(true);
        const QScreen* screen = screenOf(dialog);
        const int most = qRound((screen ? screen->availableGeometry().width() : 1280) * 0.9);
        const int wanted = QFontMetrics(bold).horizontalAdvance(title) + 120;
        if (dialog->minimumWidth() < std::min(wanted, most))
            dialog->setMinimumWidth(std::min(wanted, most));
    }
    // A dialog opened again keeps its one placement.
    auto* placement = static_cast<Placement*>(dialog->property(kPlaced).value<QObject*>());
    if (!placement) {
        placement = new Placement(dialog, share);
        dialog->setProperty(kPlaced, QVariant::fromValue<QObject*>(placement));
    }
    dialog->ensurePolished();
    if (QLayout* layout = dialog->layout())
        layout->activate();
    placement->place(Placement::Mode::Open);
    // Screens that size their dialog right after opening it get it centred again once.
    QMetaObject::invokeMethod(
        placement, [placement] { placement->place(Placement::Mode::Centre); },
        Qt::QueuedConnection);
    if (opening == DialogOpening::Modeless)
        dialog->show();
    else
        dialog->open();
}

void returnKeyboardTo(QWidget* window)
{
    // Once the closing has gone through: the dialog (deleted on close, often) is no context.
    QMetaObject::invokeMethod(
        qApp,
        [beneath = QPointer<QWidget>(window ? window->window() : nullptr)] {
            const QWidget* active = QApplication::activeWindow();
            if (!beneath || !beneath->isVisible())
                return;
            if (active && active != beneath && active->isVisible())
                return; // another window took the keys
            // A window whose focus was lost meanwhile (its field hidden) gives it to its home
            // field, not to the first button of its focus order.
            if (const QWidget* focus = beneath->focusWidget(); !focus || !focus->isVisible())
                giveKeyboardHome(beneath);
            if (active != beneath)
                beneath->activateWindow();
        },
        Qt::QueuedConnection);
}

bool isPlacedDialog(const QDialog* dialog)
{
    return dialog && dialog->property(kPlaced).value<QObject*>() != nullptr;
}

QLabel* dialogHeading(const QDialog* dialog)
{
    return dialog ? dialog->findChild<QLabel*>(QLatin1String(kHeading)) : nullptr;
}

} // namespace shop
