/*
 * Finds text and icons in a window whose contrast with what lies behind them is too low, by
 * grabbing the window into an image and measuring pixels. lowContrast walks the window's visible,
 * enabled widgets. For each kind (label, button, line edit, combo box, header, item view) it picks
 * a rectangle and the colour the text is meant to have, then hands these to Reader. Reader places
 * the rectangle in the grab, takes the most common colour there as the background and picks the
 * foreground pixel. It records a ContrastFinding whenever the ratio falls under the threshold.
 * describe turns a finding into one line of text.
 */
#include "contrastcheck.h"

#include "widgets/icons.h"
#include "widgets/theme.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace shop::testing {
namespace {

// Minimum contrast ratios: 4.5:1 for text, 3:1 for icons and pictures.
constexpr double kText = 4.5;
constexpr double kIcon = 3.0;

// A colour with some transparency, as it shows over `under`.
QColor over(const QColor& colour, const QColor& under)
{
    // Blends a translucent colour over the background channel by channel; for example, black at
    // alpha 0.5 over white gives mid grey.
    if (colour.alpha() == 255)
        return colour;
    const double a = colour.alphaF();
    return QColor::fromRgbF(float(colour.redF() * a + under.redF() * (1 - a)),
                            float(colour.greenF() * a + under.greenF() * (1 - a)),
                            float(colour.blueF() * a + under.blueF() * (1 - a)));
}

// The largest single-channel difference, so 24 means no channel is off by more than 24 of 255.
int distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// What a window shows, and the items read off it.
class Reader
{
public:
    // RGB32 lets each scanline be read directly as QRgb; m_scale maps widget pixels to grab
    // pixels, with max(1, …) guarding a zero-width window.
    explicit Reader(QWidget* window)
        : m_window(window), m_image(window->grab().toImage().convertToFormat(QImage::Format_RGB32))
    {
        // Offscreen grabs are made at a device pixel ratio of one; anything else would need
        // the rectangles scaled.
        m_scale = m_image.width() / double(std::max(1, window->width()));
    }

    // The rectangle `r` of `widget`, in the grab, cut to what of the widget is in sight.
    QRect place(QWidget* widget, const QRect& r) const
    {
        // Cuts the rectangle to the bounding box of what is visible, maps it into window
        // coordinates, scales it, and clips it to the image, so every pixel loop below stays in
        // bounds.
        const QRect seen = r & widget->visibleRegion().boundingRect();
        if (seen.isEmpty())
            return {};
        const QRect inWindow(widget->mapTo(m_window, seen.topLeft()), seen.size());
        const QRect scaled(qRound(inWindow.x() * m_scale), qRound(inWindow.y() * m_scale),
                           qRound(inWindow.width() * m_scale), qRound(inWindow.height() * m_scale));
        return scaled & m_image.rect();
    }

    // The colour most of the rectangle shows.
    QColor dominant(const QRect& r) const
    {
        // Alpha is forced opaque so the same colour counts once; on a tie, whichever colour the
        // hash visits first wins.
        QHash<QRgb, int> counts;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(m_image.constScanLine(y));
            for (int x = r.left(); x <= r.right(); ++x)
                ++counts[line[x] | 0xFF000000];
        }
        QRgb best = 0;
        int most = -1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (it.value() > most) {
                most = it.value();
                best = it.key();
            }
        }
        return QColor::fromRgb(best);
    }

    // The pixel that stands out most from `background`.
    QColor strongest(const QRect& r, const QColor& background) const
    {
        // Starting at ratio 1 with the background means a uniform area returns the background
        // itself, giving a ratio of 1.
        QColor best = background;
        double ratio = 1;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(m_image.constScanLine(y));
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = QColor::fromRgb(line[x]);
                const double cr = contrastRatio(c, background);
                if (cr > ratio) {
                    ratio = cr;
                    best = c;
                }
            }
        }
        return best;
    }

    // Counts pixels within 24 per channel of the colour, allowing for antialiasing and rounding in
    // the grab.
    int near(const QRect& r, const QColor& colour) const
    {
        int n = 0;
        const QRgb target = colour.rgb();
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(m_image.constScanLine(y));
            for (int x = r.left(); x <= r.right(); ++x)
                n += distance(line[x], target) <= 24 ? 1 : 0;
        }
        return n;
    }

    // A text meant to be drawn in `meant` inside `r` of `widget`. When no pixel shows that
    // colour the text was painted in another one (an item's own colour, rich text): the pixel
    // that stands out most is taken instead.
    void text(QWidget* widget, const QRect& r, const QColor& meant, const QString& what)
    {
        const QRect at = place(widget, r);
        // Areas smaller than 2 by 2 are neither checked nor counted.
        if (at.width() < 2 || at.height() < 2)
            return;
        ++m_checked;
        const QColor background = dominant(at);
        QColor drawn = over(meant, background);
        // Fewer than two matching pixels means the text was drawn in some other colour, so the
        // most contrasting pixel stands in as the text colour.
        if (near(at, drawn) < 2)
            drawn = strongest(at, background);
        add(what, drawn, background, kText);
    }

    void icon(QWidget* widget, const QRect& r, const QString& what)
    {
        const QRect at = place(widget, r);
        if (at.width() < 2 || at.height() < 2)
            return;
        ++m_checked;
        const QColor background = dominant(at);
        // Icons have no meant colour; the most contrasting pixel against the dominant colour is
        // measured at the lower 3:1 threshold.
        add(what, strongest(at, background), background, kIcon);
    }

    void nothingDrawn(const QString& what)
    {
        ++m_checked;
        // A finding with ratio 0 and no colours; describe prints only its text for it.
        m_findings.append({what, {}, {}, 0, kIcon});
    }

    QList<ContrastFinding> findings() const { return m_findings; }
    int checked() const { return m_checked; }

private:
    void add(const QString& what, const QColor& fg, const QColor& bg, double required)
    {
        const double ratio = contrastRatio(fg, bg);
        // The 1e-9 margin keeps a ratio equal to the threshold, up to floating-point error, from
        // being reported.
        if (ratio + 1e-9 < required)
            m_findings.append({what, fg, bg, ratio, required});
    }

    QWidget* m_window;
    QImage m_image;
    double m_scale = 1;
    QList<ContrastFinding> m_findings;
    int m_checked = 0;
};

// The class name, the widget's own object name if it has one, and the nearest named ancestor;
// names starting "qt_" are Qt's internal ones and are passed over.
QString name(const QWidget* w)
{
    QString n = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        n += u'#' + w->objectName();
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (!p->objectName().isEmpty() && !p->objectName().startsWith(u"qt_")) {
            n += u" in #" + p->objectName();
            break;
        }
    }
    return n;
}

// Whitespace is collapsed, and text over 30 characters becomes its first 29 plus "…", so each
// finding stays short.
QString shown(const QString& text)
{
    QString t = text.simplified();
    if (t.size() > 30)
        t = t.left(29) + u'…';
    return u" \"" + t + u'"';
}

// A brush with style NoBrush does not count as a colour, and falls through to the view's palette
// colour.
QColor itemColour(const QModelIndex& index, const QColor& fallback)
{
    const QVariant fg = index.data(Qt::ForegroundRole);
    if (fg.canConvert<QBrush>()) {
        const QColor c = fg.value<QBrush>().color();
        if (c.isValid() && fg.value<QBrush>().style() != Qt::NoBrush)
            return c;
    }
    if (fg.canConvert<QColor>() && fg.value<QColor>().isValid())
        return fg.value<QColor>();
    return fallback;
}

// Rows are walked until one starts below the viewport or 80 cells have been checked. Hidden
// columns, disabled cells and cells holding an index widget are skipped; those widgets are visited
// on their own as children. Selected cells are measured against the highlighted-text colour, and
// each cell is inset 3 px to leave out grid lines and edges.
void readView(Reader& reader, QAbstractItemView* view)
{
    QAbstractItemModel* model = view->model();
    if (!model)
        return;
    QWidget* port = view->viewport();
    const QRect sight = port->rect();
    const QModelIndex root = view->rootIndex();
    int cells = 0;
    for (int r = 0; r < model->rowCount(root) && cells < 80; ++r) {
        const QRect first = view->visualRect(model->index(r, 0, root));
        if (first.top() > sight.bottom())
            break;
        for (int c = 0; c < model->columnCount(root); ++c) {
            const QModelIndex index = model->index(r, c, root);
            if (auto* table = qobject_cast<QTableView*>(view); table && table->isColumnHidden(c))
                continue;
            if (!(model->flags(index) & Qt::ItemIsEnabled) || view->indexWidget(index))
                continue;
            const QString text = index.data(Qt::DisplayRole).toString();
            const QRect cell = view->visualRect(index) & sight;
            if (text.trimmed().isEmpty() || cell.isEmpty())
                continue;
            const bool selected =
                view->selectionModel() && view->selectionModel()->isSelected(index);
            const QColor meant =
                itemColour(index, view->palette().color(selected ? QPalette::HighlightedText
                                                                 : QPalette::Text));
            reader.text(port, cell.adjusted(3, 3, -3, -3), meant,
                        name(view) + QStringLiteral(" cell %1,%2").arg(r).arg(c) + shown(text));
            ++cells;
        }
    }
}

void readHeader(Reader& reader, QHeaderView* header)
{
    QAbstractItemModel* model = header->model();
    if (!model || !header->isVisible())
        return;
    QWidget* port = header->viewport();
    for (int logical = 0; logical < header->count(); ++logical) {
        if (header->isSectionHidden(logical))
            continue;
        const QString text = model->headerData(logical, header->orientation()).toString();
        if (text.trimmed().isEmpty())
            continue;
        // Section rectangles come from viewport positions, so a scrolled header is measured where
        // it is drawn; a ForegroundRole brush in the header data overrides ButtonText.
        const int at = header->sectionViewportPosition(logical);
        const int size = header->sectionSize(logical);
        const QRect section = header->orientation() == Qt::Horizontal
                                  ? QRect(at, 0, size, port->height())
                                  : QRect(0, at, port->width(), size);
        QColor meant = header->palette().color(QPalette::ButtonText);
        const QVariant fg = model->headerData(logical, header->orientation(), Qt::ForegroundRole);
        if (fg.canConvert<QBrush>() && fg.value<QBrush>().style() != Qt::NoBrush)
            meant = fg.value<QBrush>().color();
        reader.text(port, (section & port->rect()).adjusted(3, 3, -3, -3), meant,
                    name(header) + QStringLiteral(" heading %1").arg(logical) + shown(text));
    }
}

// Push and tool buttons draw only their text and icon; a check box draws its box, and a
// button class of ours paints itself.
bool isPlainButton(const QWidget* w)
{
    return qobject_cast<const QPushButton*>(w) || qobject_cast<const QToolButton*>(w);
}

// Used to spare buttons whose content is drawn by child widgets from the "shows neither text nor
// icon" finding.
bool hasChildWidgets(const QWidget* w)
{
    for (const QObject* child : w->children()) {
        if (child->isWidgetType())
            return true;
    }
    return false;
}

} // namespace

QList<ContrastFinding> lowContrast(QWidget* window, int* checked)
{
    Reader reader(window);
    const QList<QWidget*> all = window->findChildren<QWidget*>();
    for (QWidget* w : all) {
        // Widgets that are hidden, disabled, owned by another top-level window, or fully covered
        // are skipped.
        if (!w->isVisible() || !w->isEnabled() || w->window() != window ||
            w->visibleRegion().isEmpty())
            continue;
        const QColor meant = w->palette().color(w->foregroundRole());
        // A label with a pixmap or a glyph from the icon font is measured as an icon at 3:1; other
        // labels with text are measured as text at 4.5:1.
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (!label->pixmap().isNull())
                reader.icon(w, label->contentsRect(), name(w) + u" picture");
            else if (label->font().family() == QLatin1String(icons::kFamily))
                reader.icon(w, label->contentsRect(), name(w) + u" icon glyph");
            else if (!label->text().trimmed().isEmpty())
                reader.text(w, label->contentsRect(), meant, name(w) + shown(label->text()));
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            const QRect inside = button->rect().adjusted(3, 3, -3, -3);
            if (!button->text().trimmed().isEmpty())
                reader.text(w, inside, meant, name(w) + shown(button->text()));
            else if (!button->icon().isNull())
                reader.icon(w, inside, name(w) + u" icon");
            else if (!hasChildWidgets(button) && isPlainButton(button))
                reader.nothingDrawn(name(w) + u" shows neither text nor icon");
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            // An empty edit is measured by its placeholder in the placeholder colour. The line
            // edit inside a combo box is skipped, and editable combos are skipped in their own
            // branch as well.
            const bool placeholder = edit->text().isEmpty();
            const QString text = placeholder ? edit->placeholderText() : edit->displayText();
            if (text.trimmed().isEmpty() || qobject_cast<QComboBox*>(w->parentWidget()))
                continue;
            reader.text(
                w, edit->rect().adjusted(4, 4, -4, -4),
                w->palette().color(placeholder ? QPalette::PlaceholderText : QPalette::Text),
                name(w) + (placeholder ? u" hint" : u"") + shown(text));
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            if (combo->isEditable() || combo->currentText().trimmed().isEmpty())
                continue;
            const bool rtl = combo->layoutDirection() == Qt::RightToLeft;
            // A 24 px inset on the arrow's side, which is the left side in right-to-left layouts,
            // keeps the drop-down arrow out of the measured area.
            const QRect inside = combo->rect().adjusted(rtl ? 24 : 4, 4, rtl ? -4 : -24, -4);
            reader.text(w, inside, meant, name(w) + shown(combo->currentText()));
        } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
            readHeader(reader, header);
        } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            readView(reader, view);
        }
    }
    if (checked)
        *checked = reader.checked();
    return reader.findings();
}

// Ratio 0 marks a button that draws nothing. Other findings read "what: #rrggbb on #rrggbb, 2.31:1
// (needs 4.5)", with two decimals for the ratio and one for the threshold.
QString describe(const ContrastFinding& f)
{
    if (f.ratio == 0)
        return f.what;
    return QStringLiteral("%1: %2 on %3, %4:1 (needs %5)")
        .arg(f.what, f.foreground.name(), f.background.name())
        .arg(f.ratio, 0, 'f', 2)
        .arg(f.required, 0, 'f', 1);
}

} // namespace shop::testing
