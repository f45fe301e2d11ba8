/*
 * Builds a tree of layout nodes with value-returning helpers, lays the tree out into pages of
 * positioned items, and paints those items with QPainter into a 72-dpi QPdfWriter. The Layouter
 * measures a node for a given width and then places it, measuring children again while placing. On
 * a flow page the top-level children are broken across pages, and a heading may be repeated at the
 * top of each new page. Fonts, metrics, text widths and encoded barcode symbols are cached so long
 * documents do not recompute them. Painting turns Arabic lam-alef pairs into ligature characters,
 * and a layout with no pages is written as a hand-built empty PDF.
 */
#include "platform/pdfdocument.h"

#include "platform/barcode.h"
#include "widgets/fonts.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QImageReader>
#include <QPageLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

// Resources of a static library are registered by name, outside any namespace.
static void initPdfFonts()
{
    // Registers the pdffonts resource built into the static library, so the :/pdffonts paths can
    // be opened; family() calls this before it loads the font files.
    Q_INIT_RESOURCE(pdffonts);
}

namespace shop::pdf {

// ---- building ---------------------------------------------------------------------------

Node Node::flexed(double factor) const&
{
    // In a row, a child with flex above zero shares the width left after the fixed children, in
    // proportion to its factor.
    Node copy = *this;
    copy.flex = factor;
    return copy;
}

Node Node::padded(double left, double top, double right, double bottom) const&
{
    Node copy = *this;
    // QMarginsF takes left, top, right and bottom, the same order as the parameters. measure adds
    // this padding around the inner size, and place insets the rect by it.
    copy.padding = QMarginsF(left, top, right, bottom);
    return copy;
}

Node Node::aligned(Align where) const&
{
    Node copy = *this;
    copy.align = where;
    return copy;
}

Node Node::within(double maxHeight, double smallest) const&
{
    Node copy = *this;
    // A height of zero or more makes a text fit that height: fitText shrinks it in shrinkStep
    // steps down to the smallest size, then cuts and elides it.
    copy.height = maxHeight;
    copy.minSize = smallest;
    return copy;
}

Node Node::coloured(const QColor& colour) const&
{
    Node copy = *this;
    // A text item with an invalid colour is painted black.
    copy.color = colour;
    return copy;
}

Node text(const QString& value, double size, Face face)
{
    // measureInner treats a text with a height of zero or more as kept within that height; any
    // other text takes its natural width or wraps.
    Node node;
    node.kind = Node::Kind::Text;
    node.text = value;
    node.size = size;
    node.face = face;
    return node;
}

Node space(double height)
{
    // A gap with zero width. Space nodes measure as their width and height clamped at zero, and
    // they place nothing.
    return box(0, height);
}

Node hspace(double width)
{
    return box(width, 0);
}

Node box(double width, double height)
{
    Node node;
    node.kind = Node::Kind::Space;
    node.width = width;
    node.height = height;
    return node;
}

Node divider(double band)
{
    // A negative band makes the divider take dividerBand. Its one-point line is centred vertically
    // in the band and spans the full width.
    Node node;
    node.kind = Node::Kind::Divider;
    node.height = band;
    return node;
}

Node picture(const QImage& image, double height, double radius, double width)
{
    // With a negative width, the picture takes the width that its aspect ratio gives at this
    // height, within the width offered. A radius above zero rounds its clip when it is painted.
    Node node;
    node.kind = Node::Kind::Picture;
    node.image = image;
    node.height = height;
    node.width = width;
    node.radius = radius;
    return node;
}

Node qr(const QString& data, double width, double height)
{
    // The symbol is scaled to fit this box, keeping its aspect ratio, and is centred in it; an
    // empty text leaves the box blank.
    Node node;
    node.kind = Node::Kind::Qr;
    node.text = data;
    node.width = width;
    node.height = height;
    return node;
}

Node code128(const QString& data, double width, double height)
{
    // The box holds the bars above and the text in mono below it. The text size is a fifth of the
    // box height.
    Node node;
    node.kind = Node::Kind::Code128;
    node.text = data;
    node.width = width;
    node.height = height;
    return node;
}

Node column(std::vector<Node> children, Align align)
{
    // Children stack downwards. The column's align applies to each child whose own align is
    // Inherit, and Inherit in both places centres the child.
    Node node;
    node.kind = Node::Kind::Column;
    node.align = align;
    node.children = std::move(children);
    return node;
}

Node row(std::vector<Node> children)
{
    // Fixed children take their measured width in order, and flexed children share what is left.
    // Each child is centred vertically in the row's height.
    Node node;
    node.kind = Node::Kind::Row;
    node.children = std::move(children);
    return node;
}

Node stack(std::vector<Node> children)
{
    Node node;
    // Each child is centred in the stack's rect. They are placed in order, so later children paint
    // over earlier ones.
    node.kind = Node::Kind::Stack;
    node.children = std::move(children);
    return node;
}

Node frame(Node child, double width, double height)
{
    // A negative width or height makes the box take the child's measured size. A Frame item is
    // drawn only when the fill or border colour is valid.
    Node node;
    node.kind = Node::Kind::Box;
    node.width = width;
    node.height = height;
    node.children.push_back(std::move(child));
    return node;
}

namespace {

const char* fontFile(Face face)
{
    // Every face other than Mono uses the sans file.
    return face == Face::Mono ? ":/pdffonts/LiberationMono-Regular.ttf"
                              : ":/pdffonts/LiberationSans-Regular.ttf";
}

} // namespace

QString family(Face face)
{
    // The lambda runs once per process. It registers both Liberation files and the program's other
    // faces before any font is made from these family names.
    static const bool registered = [] {
        initPdfFonts();
        for (Face each : {Face::Base, Face::Mono}) {
            if (QFontDatabase::addApplicationFont(QString::fromLatin1(fontFile(each))) < 0)
                qWarning("pdf: cannot load %s", fontFile(each));
        }
        // The program's own faces, the Arabic one among them.
        registerFonts();
        return true;
    }();
    Q_UNUSED(registered);
    return face == Face::Mono ? QStringLiteral("Liberation Mono")
                              : QStringLiteral("Liberation Sans");
}

Result<QImage> loadPicture(const QString& path)
{
    // Failures carry a message instead of a null image. An empty path fails without touching the
    // file system.
    if (path.isEmpty())
        return Failure{QStringLiteral("no picture file given")};
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull())
        return Failure{
            QStringLiteral("cannot read picture %1: %2").arg(path, reader.errorString())};
    return image;
}

// ---- layout -----------------------------------------------------------------------------

namespace {

using Item = LaidOutPage::Item;

// Lengths here are in points, the unit of every page coordinate.
constexpr double dividerBand = 16; // a divider node built without a band
constexpr double dividerThickness = 1;
// Pictures are kept at up to this many pixels per point: sharp on paper, small in the PDF.
constexpr double pictureDensity = 4;

QStringList families(Face face)
{
    // Neither Liberation face has Arabic letters: they come from the Arabic face, never from
    // whatever the system would substitute.
    return {family(face), QString::fromLatin1(arabicFamily)};
}

// A long document sets thousands of texts in a few faces and sizes: each font, its metrics and
// each text's width are worked out once (per thread) instead of for every text, which is where
// writing a long sheet spent its time.
struct FaceSize {
    // The key for the per-thread caches. The size is compared exactly as a double, so sizes that
    // differ only by rounding get separate entries.
    Face face;
    double size;
    bool operator==(const FaceSize&) const = default;
};
// Found by QHash through argument-dependent lookup. It hashes the same two fields that operator==
// compares.
size_t qHash(const FaceSize& key, size_t seed = 0)
{
    return qHashMulti(seed, int(key.face), key.size);
}

QFont makeFont(Face face, double pointSize)
{
    // Each thread keeps its own cache, so no locking is needed. The cache is never cleared and
    // grows with the number of distinct face and size pairs.
    thread_local QHash<FaceSize, QFont> fonts;
    const auto known = fonts.constFind(FaceSize{face, pointSize});
    if (known != fonts.cend())
        return *known;
    QFont font;
    font.setFamilies(families(face));
    font.setPointSizeF(pointSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    // insert returns an iterator to the stored font, which is then returned by value.
    return *fonts.insert(FaceSize{face, pointSize}, font);
}

// Text is measured against a 72-dpi PDF device, so one font pixel is one point.
QPaintDevice& measuringDevice()
{
    // The buffer and writer are function-local statics shared by all callers. The resolution is
    // set once, before the first caller gets the device.
    static QBuffer sink;
    static QPdfWriter device(&sink);
    static const bool ready = [] {
        device.setResolution(72);
        return true;
    }();
    Q_UNUSED(ready);
    return device;
}

QFontMetricsF metrics(Face face, double size)
{
    thread_local QHash<FaceSize, QFontMetricsF> known;
    const auto found = known.constFind(FaceSize{face, size});
    if (found != known.cend())
        return *found;
    // The metrics are bound to the 72-dpi measuring device, so their widths and heights come out
    // in points.
    return *known.insert(FaceSize{face, size},
                         QFontMetricsF(makeFont(face, size), &measuringDevice()));
}

// The width of one line of text, measured once per face, size and text.
double advance(Face face, double size, const QString& text)
{
    // The cache key pairs the face and size with the text itself.
    struct Key {
        FaceSize font;
        QString text;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const noexcept
        {
            return qHashMulti(0, int(key.font.face), key.font.size, key.text);
        }
    };
    // A per-thread cache that is cleared as a whole once it passes 200000 entries, rather than
    // evicting entries one by one.
    thread_local std::unordered_map<Key, double, KeyHash> widths;
    // Only one document's texts at a time are worth keeping.
    if (widths.size() > 200000)
        widths.clear();
    // For example, measuring the same text twice in Base at 10 points does the font work only
    // once; the second call finds the key.
    Key key{FaceSize{face, size}, text};
    const auto found = widths.find(key);
    if (found != widths.end())
        return found->second;
    // measureInner compares this width with the width offered to decide whether a text must wrap.
    const double width = metrics(face, size).horizontalAdvance(text);
    widths.emplace(std::move(key), width);
    return width;
}

// A text runs in the direction of its first strong letter, whatever the program's own layout
// direction: an Arabic text reads from the right edge of its cell, where Start then stands.
int directionFlag(const QString& text)
{
    // Forcing the direction overrides the painter's own layout direction, so each text follows
    // only its own content.
    return text.isRightToLeft() ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
}

int textFlags(const Node& node)
{
    // Inherit maps to centring, the same as Center.
    const int horizontal = node.align == Align::Start ? Qt::AlignLeft
                           : node.align == Align::End ? Qt::AlignRight
                                                      : Qt::AlignHCenter;
    // Word wrap is always on here; placeInner clears it for a line that fits.
    return horizontal | Qt::AlignTop | Qt::TextWordWrap | directionFlag(node.text);
}

// The height of a text that fits on one line. A line with letters that the face itself lacks
// (Arabic) is as tall as the face that has them makes it, taller than the face's own line.
double lineHeight(const QFontMetricsF& fm, const Node& node)
{
    // The font files are in reach by now: `fm` was made from them.
    static const QRawFont sans(QString::fromLatin1(fontFile(Face::Base)), 12);
    // The pixel size of 12 does not matter here, because these raw fonts are only asked which
    // characters the file covers.
    static const QRawFont mono(QString::fromLatin1(fontFile(Face::Mono)), 12);
    const QRawFont& own = node.face == Face::Mono ? mono : sans;
    // An empty text counts as all the face's own letters, so it gets the face's line height.
    const bool ownLetters = std::all_of(node.text.cbegin(), node.text.cend(),
                                        [&](QChar c) { return own.supportsCharacter(c); });
    if (ownLetters)
        return fm.height();
    // Measured without wrapping and in an area too large to constrain it, so the height is that of
    // the one line as the fallback face sets it.
    return fm.boundingRect(QRectF(0, 0, 1e6, 1e6), textFlags(node) & ~Qt::TextWordWrap, node.text)
        .height();
}

// Steps by which a text kept within a height shrinks.
constexpr double shrinkStep = 0.5;

// Allows 0.01 point in each direction so that rounding in the metrics does not count as spilling;
// the limit is the node's own height.
bool fitsIn(const Node& node, double width)
{
    const QRectF needed = metrics(node.face, node.size)
                              .boundingRect(QRectF(0, 0, width, 1e6), textFlags(node), node.text);
    return needed.height() <= node.height + 0.01 && needed.width() <= width + 0.01;
}

// The text as it is set inside its height: shrunk, and at the smallest size cut after the
// last line that fits, that line elided.
Node fitText(const Node& node, double width)
{
    // Only a text with a height limit and something to set is fitted. Any other node comes back
    // unchanged, so placeInner can call this for every text.
    if (node.kind != Node::Kind::Text || node.height < 0 || node.text.isEmpty())
        return node;
    Node fit = node;
    // For example, size 12 with a smallest size of 9 tries 11.5, 11 and so on down to 9, stopping
    // at the first size that fits. The max keeps the last step from going below the smallest size.
    while (!fitsIn(fit, width)) {
        if (fit.size <= node.minSize)
            break;
        fit.size = std::max(node.minSize, fit.size - shrinkStep);
    }
    if (fitsIn(fit, width))
        return fit;

    // At the smallest size the text still spills, so it is laid out line by line at that size to
    // find where each line that fits the height begins.
    QTextLayout lines(node.text, makeFont(fit.face, fit.size), &measuringDevice());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    option.setTextDirection(node.text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    lines.setTextOption(option);
    QList<int> starts;
    lines.beginLayout();
    for (double y = 0;;) {
        QTextLine line = lines.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The first line is always kept, even when it alone is taller than the height, so at least
        // one line is there to carry the elided rest.
        if (y + line.height() > node.height && !starts.isEmpty())
            break;
        y += line.height();
        starts.append(line.textStart());
    }
    lines.endLayout();
    const QFontMetricsF fm = metrics(fit.face, fit.size);
    // The last kept line takes the rest of the text, elided; fewer lines when that still
    // spills (a word wider than the place).
    for (qsizetype kept = starts.size(); kept > 0; --kept) {
        const int from = starts[kept - 1];
        fit.text = node.text.left(from) +
                   fm.elidedText(node.text.mid(from), Qt::ElideRight, width, textFlags(fit));
        if (fitsIn(fit, width))
            return fit;
    }
    // When no cut fits, the text from the last try (everything elided from the first line's start)
    // is returned at the smallest size.
    return fit;
}

QRectF fitted(QSizeF content, const QRectF& into)
{
    // An empty content size gives an empty rect at the centre, which placeInner treats as nothing
    // to draw.
    if (content.isEmpty())
        return QRectF(into.center(), QSizeF());
    // For example, a 200×100 image fitted into 50×50 becomes 50×25, centred 12.5 points down.
    content.scale(into.size(), Qt::KeepAspectRatio);
    return QRectF(into.x() + (into.width() - content.width()) / 2,
                  into.y() + (into.height() - content.height()) / 2, content.width(),
                  content.height());
}

class Layouter
{
public:
    // Holds only the first failure. Layout keeps placing after a failure and reports it at the
    // end.
    QString error;

    // The padding is taken off the width offered, never going below zero, before the inner size is
    // measured; then it is added back around that size.
    QSizeF measure(const Node& node, double maxWidth)
    {
        const double padX = node.padding.left() + node.padding.right();
        const double padY = node.padding.top() + node.padding.bottom();
        const QSizeF inner = measureInner(node, std::max(0.0, maxWidth - padX));
        return QSizeF(inner.width() + padX, inner.height() + padY);
    }

    // Places the node in a box `width` wide at `at`, its measured height tall.
    void place(const Node& node, QPointF at, double width, QList<Item>& out)
    {
        // The node is measured again at this width, so its height matches what the parent measured
        // when the parent used the same width.
        const QSizeF outer = measure(node, width);
        // The inner rect spans the whole width given, less the padding, and so can be wider than
        // the node's measured width.
        const QRectF rect(at.x() + node.padding.left(), at.y() + node.padding.top(),
                          std::max(0.0, width - node.padding.left() - node.padding.right()),
                          outer.height() - node.padding.top() - node.padding.bottom());
        placeInner(node, rect, out);
    }

private:
    QSizeF measureInner(const Node& node, double maxWidth)
    {
        switch (node.kind) {
        case Node::Kind::Text: {
            if (node.height >= 0 && !node.text.isEmpty()) {
                // A text kept within a height fills its place across, whatever it holds.
                const Node fit = fitText(node, maxWidth);
                const QRectF needed =
                    metrics(fit.face, fit.size)
                        .boundingRect(QRectF(0, 0, maxWidth, 1e6), textFlags(fit), fit.text);
                return QSizeF(maxWidth, std::min(node.height, needed.height()));
            }
            const QFontMetricsF fm = metrics(node.face, node.size);
            // An empty text is zero wide but one line tall, so an empty field still takes up its
            // line.
            if (node.text.isEmpty())
                return QSizeF(0, fm.height());
            const double natural = advance(node.face, node.size, node.text);
            // A single line that fits keeps its natural width. Anything longer, or anything with a
            // newline, is wrapped within maxWidth.
            if (natural <= maxWidth && !node.text.contains(QLatin1Char('\n')))
                return QSizeF(natural, lineHeight(fm, node));
            const QRectF wrapped =
                fm.boundingRect(QRectF(0, 0, maxWidth, 1e6), textFlags(node), node.text);
            return QSizeF(std::min(maxWidth, wrapped.width()), wrapped.height());
        }
        case Node::Kind::Space:
            return QSizeF(std::max(0.0, node.width), std::max(0.0, node.height));
        case Node::Kind::Divider:
            return QSizeF(maxWidth, node.height >= 0 ? node.height : dividerBand);
        case Node::Kind::Picture: {
            // For example, a 400×200 image at height 30 with no set width takes 60 points across
            // when maxWidth allows. With maxWidth at 40 it takes 40, while the reported height
            // stays 30.
            const double boxWidth = node.width >= 0 ? node.width : maxWidth;
            const QRectF shown = fitted(node.image.size(), QRectF(0, 0, boxWidth, node.height));
            return QSizeF(node.width >= 0 ? node.width : shown.width(), node.height);
        }
        case Node::Kind::Qr:
        case Node::Kind::Code128:
            // Symbols always take exactly their given box, whatever width is offered.
            return QSizeF(node.width, node.height);
        case Node::Kind::Column: {
            // A column is as wide as its widest child and as tall as all its children together.
            // Each child is measured against the column's full width.
            double width = 0, height = 0;
            for (const Node& child : node.children) {
                const QSizeF size = measure(child, maxWidth);
                width = std::max(width, size.width());
                height += size.height();
            }
            return QSizeF(width, height);
        }
        case Node::Kind::Row: {
            // A row always claims the whole width offered. Its height is that of its tallest child
            // at the width that child gets.
            double height = 0;
            for (const auto& [child, width] : rowWidths(node, maxWidth))
                height = std::max(height, measure(*child, width).height());
            return QSizeF(maxWidth, height);
        }
        case Node::Kind::Stack: {
            // The stack's size is the smallest size that holds every child.
            QSizeF size;
            for (const Node& child : node.children)
                size = size.expandedTo(measure(child, maxWidth));
            return size;
        }
        case Node::Kind::Box: {
            // Children are measured within the box's own width when one is set. A set width or
            // height overrides whatever size the children need.
            QSizeF child;
            for (const Node& c : node.children)
                child = child.expandedTo(measure(c, node.width >= 0 ? node.width : maxWidth));
            return QSizeF(node.width >= 0 ? node.width : child.width(),
                          node.height >= 0 ? node.height : child.height());
        }
        }
        return {};
    }

    // Each child of a row with the width it gets: its own, or its share of what is left.
    std::vector<std::pair<const Node*, double>> rowWidths(const Node& row, double maxWidth)
    {
        // Fixed children are measured in order against the width still left, so a wide early child
        // squeezes later ones. Flexed children hold zero until the remainder is known.
        std::vector<std::pair<const Node*, double>> widths;
        double used = 0, flexTotal = 0;
        for (const Node& child : row.children) {
            if (child.flex > 0) {
                flexTotal += child.flex;
                widths.emplace_back(&child, 0);
            } else {
                const double width = measure(child, std::max(0.0, maxWidth - used)).width();
                used += width;
                widths.emplace_back(&child, width);
            }
        }
        const double free = std::max(0.0, maxWidth - used);
        for (auto& [child, width] : widths) {
            // For example, with 300 points, fixed children of 80 and 40 leave 180, which flex
            // factors 1 and 2 share as 60 and 120. flexTotal is above zero here because this child
            // has flex.
            if (child->flex > 0)
                width = free * child->flex / flexTotal;
        }
        return widths;
    }

    void placeInner(const Node& node, const QRectF& rect, QList<Item>& out)
    {
        switch (node.kind) {
        case Node::Kind::Text: {
            // The text is fitted again at the rect's width, which gives the same size and elision
            // that measure found when the widths agree.
            const Node fit = fitText(node, rect.width());
            Item item;
            item.kind = Item::Kind::Text;
            item.rect = rect;
            item.text = fit.text;
            item.size = fit.size;
            item.face = fit.face;
            item.color = fit.color;
            item.flags = textFlags(fit);
            // A line that fits is never wrapped, whatever the rounding of its width.
            if (!fit.text.contains(QLatin1Char('\n')) &&
                advance(fit.face, fit.size, fit.text) <= rect.width() + 0.01)
                item.flags &= ~Qt::TextWordWrap;
            // The item keeps the fitted size and text, so paint needs no fitting of its own.
            out.append(item);
            return;
        }
        case Node::Kind::Space:
            return;
        case Node::Kind::Divider: {
            Item item;
            // A divider is a Fill item with one bar, the same kind paint uses for barcodes.
            item.kind = Item::Kind::Fill;
            item.bars = {QRectF(rect.x(), rect.y() + (rect.height() - dividerThickness) / 2,
                                rect.width(), dividerThickness)};
            out.append(item);
            return;
        }
        case Node::Kind::Picture: {
            // The image is fitted and centred in the rect, so a rect wider than the picture leaves
            // space on both sides.
            const QRectF shown = fitted(node.image.size(), rect);
            if (shown.isEmpty())
                return;
            Item item;
            item.kind = Item::Kind::Image;
            item.rect = shown;
            item.radius = node.radius;
            // For example, an image shown at 50×25 points keeps at most 200×100 pixels. A wider
            // image is scaled down smoothly, and a narrower one is kept as it is.
            const QSize keep = (shown.size() * pictureDensity).toSize();
            item.image =
                node.image.width() > keep.width()
                    ? node.image.scaled(keep, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                    : node.image;
            out.append(item);
            return;
        }
        case Node::Kind::Qr:
            return placeQr(node, rect, out);
        case Node::Kind::Code128:
            return placeCode128(node, rect, out);
        case Node::Kind::Column: {
            // Each child is measured again at the column's width. Its x comes from its own align,
            // or else the column's, with Inherit in both meaning centre.
            double y = rect.y();
            for (const Node& child : node.children) {
                const QSizeF size = measure(child, rect.width());
                const Align where = child.align != Align::Inherit ? child.align : node.align;
                double x = rect.x();
                if (where == Align::Center || where == Align::Inherit)
                    x += (rect.width() - size.width()) / 2;
                else if (where == Align::End)
                    x += rect.width() - size.width();
                // The child gets its measured width, not the column's, so its rect is only as wide
                // as it needs.
                place(child, QPointF(x, y), size.width(), out);
                y += size.height();
            }
            return;
        }
        case Node::Kind::Row: {
            double x = rect.x();
            // Each child is centred vertically in the row. x advances by the width the child was
            // given, whether or not it used all of it.
            for (const auto& [child, width] : rowWidths(node, rect.width())) {
                const double height = measure(*child, width).height();
                place(*child, QPointF(x, rect.y() + (rect.height() - height) / 2), width, out);
                x += width;
            }
            return;
        }
        case Node::Kind::Stack:
            for (const Node& child : node.children) {
                // Every child is centred both ways in the stack's rect at its own measured size.
                const QSizeF size = measure(child, rect.width());
                place(child,
                      QPointF(rect.x() + (rect.width() - size.width()) / 2,
                              rect.y() + (rect.height() - size.height()) / 2),
                      size.width(), out);
            }
            return;
        case Node::Kind::Box: {
            // The frame item comes before the children's items, so it is painted underneath them.
            if (node.fill.isValid() || node.border.isValid()) {
                Item item;
                item.kind = Item::Kind::Frame;
                item.rect = rect;
                item.radius = node.radius;
                item.fill = node.fill;
                item.stroke = node.border;
                item.strokeWidth = node.borderWidth;
                out.append(item);
            }
            for (const Node& child : node.children) {
                const QSizeF size = measure(child, rect.width());
                const double free = rect.height() - size.height();
                // vertical places the child within the box's height: Start at the top, End at the
                // bottom, and anything else centred. Across, the child is always centred.
                const double y = node.vertical == Align::Start ? 0
                                 : node.vertical == Align::End ? free
                                                               : free / 2;
                place(child, QPointF(rect.x() + (rect.width() - size.width()) / 2, rect.y() + y),
                      size.width(), out);
            }
            return;
        }
        }
    }

    // A symbol is encoded once per document: a label sheet repeats the same two on every page.
    const Result<barcode::Shape>& encoded(Node::Kind kind, const QString& text)
    {
        // Results are cached by kind and text, failures included, so a text that cannot be encoded
        // fails the same way without being encoded again. The returned reference stays valid
        // because std::map does not move its elements when inserting.
        auto& shapes = kind == Node::Kind::Qr ? m_qrShapes : m_code128Shapes;
        auto found = shapes.find(text);
        if (found == shapes.end())
            found = shapes
                        .emplace(text, kind == Node::Kind::Qr ? barcode::qrCode(text)
                                                              : barcode::code128(text))
                        .first;
        return found->second;
    }
    // These caches live as long as the Layouter, which is one layout call.
    std::map<QString, Result<barcode::Shape>> m_qrShapes, m_code128Shapes;

    void placeQr(const Node& node, const QRectF& rect, QList<Item>& out)
    {
        // A shop that gave no link has nothing to encode: its box stays empty.
        if (node.text.isEmpty())
            return;
        // A failed encoding records the error and places nothing for this symbol.
        const Result<barcode::Shape>& shape = encoded(node.kind, node.text);
        if (!shape)
            return fail(shape.error());
        // The symbol is scaled by one factor in both directions and centred. scale turns symbol
        // units into points.
        const QRectF area = fitted(QSizeF(shape->width, shape->height), rect);
        const double scale = area.width() / shape->width;
        Item item;
        item.kind = Item::Kind::Fill;
        for (const QRectF& bar : shape->bars)
            item.bars.append(QRectF(area.x() + bar.x() * scale, area.y() + bar.y() * scale,
                                    bar.width() * scale, bar.height() * scale));
        out.append(item);
    }

    void placeCode128(const Node& node, const QRectF& rect, QList<Item>& out)
    {
        const Result<barcode::Shape>& shape = encoded(node.kind, node.text);
        if (!shape)
            return fail(shape.error());
        // For example, a box 40 points tall sets the text at 8 points. The bars fill the height
        // left above that line, stretched separately across and down to fill the box.
        const double textSize = rect.height() / 5;
        const double textHeight = metrics(Face::Mono, textSize).height();
        const double barsHeight = std::max(0.0, rect.height() - textHeight);
        const double sx = rect.width() / shape->width;
        const double sy = barsHeight / shape->height;
        Item bars;
        bars.kind = Item::Kind::Fill;
        for (const QRectF& bar : shape->bars)
            bars.bars.append(QRectF(rect.x() + bar.x() * sx, rect.y() + bar.y() * sy,
                                    bar.width() * sx, bar.height() * sy));
        out.append(bars);

        Item digits;
        digits.kind = Item::Kind::Text;
        // The text sits directly under the bars, across the full width of the box.
        digits.rect = QRectF(rect.x(), rect.y() + barsHeight, rect.width(), textHeight);
        digits.text = node.text;
        digits.size = textSize;
        digits.face = Face::Mono;
        // The text has no wrap flag, so it stays on one line.
        digits.flags = Qt::AlignHCenter | Qt::AlignTop | directionFlag(node.text);
        out.append(digits);
    }

    // Later failures are ignored, so the message reported is the first one met.
    void fail(const QString& message)
    {
        if (error.isEmpty())
            error = message;
    }
};

// For example, an 842×595 page becomes the upright 595×842 size turned to landscape. ExactMatch
// keeps the custom size rather than matching it to a named one, and the margins are zero because
// layout applies page margins itself.
QPageLayout pageLayoutFor(QSizeF size)
{
    // QPageSize keeps sizes upright; a page wider than tall is the upright size turned.
    const bool wide = size.width() > size.height();
    const QSizeF upright = wide ? size.transposed() : size;
    return QPageLayout(QPageSize(upright, QPageSize::Point, QString(), QPageSize::ExactMatch),
                       wide ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
                       QPageLayout::Point);
}

// A valid PDF without pages, which the PDF writer cannot make.
// A lam followed by an alef is drawn as one of the face's lam-alef ligature characters
// (U+FEF5 to U+FEFC), which look the same as what the shaper would set. The shaper's own
// lam-alef glyphs are in no character map, so a PDF reader would read nothing for them
// ("ا ستخدام" for "الاستخدام"); the ligature characters' glyphs read back as the pair. A
// zero-width joiner keeps a letter before the pair joined to it.
QString withLigatureCharacters(const QString& text)
{
    // Maps each of the four alef forms to its isolated ligature character; a zero return means the
    // next letter is not an alef.
    const auto ligature = [](QChar alef) -> char16_t {
        switch (alef.unicode()) {
        case 0x0622:
            return 0xFEF5;
        case 0x0623:
            return 0xFEF7;
        case 0x0625:
            return 0xFEF9;
        case 0x0627:
            return 0xFEFB;
        default:
            return 0;
        }
    };
    // Without a lam there is nothing to change, so the text is returned as it is.
    if (!text.contains(QChar(0x0644)))
        return text;
    QString shown;
    // The extra room is for the joiners that may be added.
    shown.reserve(text.size() + 4);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A pair is a lam followed by one of the four alef forms. A lam followed by anything else
        // is copied unchanged.
        const char16_t pair =
            i + 1 < text.size() && text.at(i) == QChar(0x0644) ? ligature(text.at(i + 1)) : 0;
        if (pair == 0) {
            shown += text.at(i);
            continue;
        }
        // The letter before, past any vowel mark, joins to the pair when it joins forward.
        qsizetype before = i - 1;
        // Characters with the transparent joining type, such as vowel marks, are skipped to find
        // the letter that decides the joining.
        while (before >= 0 && text.at(before).joiningType() == QChar::Joining_Transparent)
            --before;
        const QChar::JoiningType joins =
            before >= 0 ? text.at(before).joiningType() : QChar::Joining_None;
        const bool joined = joins == QChar::Joining_Dual || joins == QChar::Joining_Left ||
                            joins == QChar::Joining_Causing;
        if (joined)
            shown += QChar(0x200D);
        shown += QChar(char16_t(pair + (joined ? 1 : 0))); // the final form follows the isolated
        // Skips the alef, which the ligature character already stands for.
        ++i;
    }
    return shown;
}

QByteArray emptyPdf(QPagedPaintDevice::PdfVersion version)
{
    // Any version other than 1.4 gets the 1.6 header.
    const QByteArray header =
        version == QPagedPaintDevice::PdfVersion_1_4 ? "%PDF-1.4\n" : "%PDF-1.6\n";
    const QByteArray objects[] = {"1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n",
                                  "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n"};
    QByteArray pdf = header;
    // The byte offset where each object begins, counted from the file's first byte, as the
    // cross-reference table must list it.
    QList<qsizetype> offsets;
    for (const QByteArray& object : objects) {
        offsets.append(pdf.size());
        pdf += object;
    }
    // The position of the table is recorded for startxref.
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 3\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf +=
        "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace

QSizeF measure(const Node& node, double maxWidth)
{
    // A fresh Layouter for each call. Measuring never encodes barcodes, so its error stays empty.
    return Layouter().measure(node, maxWidth);
}

Result<QList<LaidOutPage>> layout(const Document& document)
{
    // One Layouter serves the whole document, so barcode symbols are encoded once across all
    // pages, and the first error from any page is kept.
    Layouter layouter;
    QList<LaidOutPage> pages;
    for (const Page& page : document.pages) {
        const double contentWidth = page.width - page.margins.left() - page.margins.right();
        const QPointF origin(page.margins.left(), page.margins.top());
        if (!page.flow) {
            LaidOutPage out;
            // A page with no set height takes the content's height plus margins, rounded up. For
            // example, content 700.2 tall with 20-point margins gives a page 741 points tall.
            const double height = layouter.measure(page.content, contentWidth).height();
            // Page sizes are whole points: round up so that nothing is cut off.
            out.size = QSizeF(page.width, page.height > 0 ? page.height
                                                          : std::ceil(height + page.margins.top() +
                                                                      page.margins.bottom()));
            // A fixed page is laid out as one piece and is never split.
            layouter.place(page.content, origin, contentWidth, out.items);
            pages.append(out);
            continue;
        }
        // A flow: the content's children go down the page and start a new page when the
        // next one no longer fits; one taller than a page gets a page of its own.
        const double bottom = page.height - page.margins.bottom();
        const Node& flow = page.content;
        LaidOutPage current;
        current.size = QSizeF(page.width, page.height);
        double y = origin.y();
        // started keeps the first child on each page even when it is taller than the space left,
        // so a tall child gets its own page instead of causing endless empty ones.
        bool started = false;
        const auto placeChild = [&](const Node& child, QSizeF size) {
            const Align where = child.align != Align::Inherit ? child.align : flow.align;
            double x = origin.x();
            if (where == Align::Center || where == Align::Inherit)
                x += (contentWidth - size.width()) / 2;
            else if (where == Align::End)
                x += contentWidth - size.width();
            layouter.place(child, QPointF(x, y), size.width(), current.items);
            y += size.height();
        };
        const qsizetype heading = page.repeatedHeading;
        // A heading index outside the children turns repetition off.
        const bool repeats = heading >= 0 && heading < qsizetype(flow.children.size());
        for (qsizetype i = 0; i < qsizetype(flow.children.size()); ++i) {
            const Node& child = flow.children[size_t(i)];
            const QSizeF size = layouter.measure(child, contentWidth);
            // A child that would cross the bottom margin closes the current page and starts the
            // next one at the top margin.
            if (started && y + size.height() > bottom) {
                pages.append(current);
                current.items.clear();
                y = origin.y();
                // Only children after the heading bring it back. It is placed at the top, before
                // the child that broke the page, and its height is not checked against the page.
                if (repeats && i > heading) {
                    const Node& repeated = flow.children[size_t(heading)];
                    placeChild(repeated, layouter.measure(repeated, contentWidth));
                }
            }
            placeChild(child, size);
            started = true;
        }
        // A flow with no children adds no page, which can leave the whole document without pages.
        if (started)
            pages.append(current);
    }
    // The error is checked only after every page is laid out.
    if (!layouter.error.isEmpty())
        return Failure{layouter.error};
    return pages;
}

bool paint(const QList<LaidOutPage>& pages, QPagedPaintDevice& device)
{
    QPainter painter;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const LaidOutPage& page = pages[i];
        // The page layout is set before painter.begin for the first page, before newPage for the
        // others, and only when the size changes.
        if (i == 0 || page.size != pages[i - 1].size)
            device.setPageLayout(pageLayoutFor(page.size));
        if (i == 0) {
            if (!painter.begin(&device))
                return false;
        } else if (!device.newPage()) {
            return false;
        }
        // Page coordinates are points; the device may count in finer units.
        const double dotsPerPoint = device.logicalDpiX() / 72.0;
        painter.resetTransform();
        painter.scale(dotsPerPoint, device.logicalDpiY() / 72.0);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Pen and font are set when they change, not for every text.
        std::optional<QColor> pen;
        std::optional<FaceSize> font;
        for (const Item& item : page.items) {
            switch (item.kind) {
            case Item::Kind::Text: {
                const QColor colour = item.color.isValid() ? item.color : QColor(Qt::black);
                if (pen != colour) {
                    painter.setPen(colour);
                    pen = colour;
                }
                // The point size is divided by the device's scale so that, with the painter's
                // scale applied, text comes out at item.size points. For example, at 300 dpi a
                // 10-point text asks for 2.4.
                const FaceSize wanted{item.face, item.size * 72.0 / device.logicalDpiY()};
                if (font != wanted) {
                    painter.setFont(makeFont(wanted.face, wanted.size));
                    font = wanted;
                }
                // The ligature characters are put in only when painting; measuring and fitting
                // used the text as it was given.
                painter.drawText(item.rect, item.flags, withLigatureCharacters(item.text));
                break;
            }
            case Item::Kind::Fill: {
                QPainterPath path;
                for (const QRectF& bar : item.bars)
                    path.addRect(bar);
                // All bars of one item are filled together, as a single black path.
                painter.fillPath(path, Qt::black);
                break;
            }
            case Item::Kind::Line:
                painter.setPen(QPen(Qt::black, item.strokeWidth));
                // The pen was changed here, so the cached colour is dropped and the next text sets
                // its own colour again.
                pen.reset();
                painter.drawLine(item.rect.topLeft(), item.rect.bottomRight());
                break;
            case Item::Kind::Image: {
                // save and restore keep the rounded clip from reaching the items after this one.
                painter.save();
                if (item.radius > 0) {
                    QPainterPath clip;
                    clip.addRoundedRect(item.rect, item.radius, item.radius);
                    painter.setClipPath(clip);
                }
                painter.drawImage(item.rect, item.image);
                painter.restore();
                break;
            }
            case Item::Kind::Frame: {
                // The frame's pen replaces the text colour, so the cache is dropped.
                pen.reset();
                painter.setPen(item.stroke.isValid() ? QPen(item.stroke, item.strokeWidth)
                                                     : QPen(Qt::NoPen));
                painter.setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
                painter.drawRoundedRect(item.rect, item.radius, item.radius);
                break;
            }
            }
        }
    }
    // With no pages the painter never began, so success needs no end call; otherwise the result of
    // end decides success.
    return pages.isEmpty() || painter.end();
}

Result<QByteArray> toPdf(const Document& document)
{
    Result<QList<LaidOutPage>> pages = layout(document);
    if (!pages)
        return Failure{pages.error()};
    // QPdfWriter cannot produce a document without pages, so the bytes are built by hand.
    if (pages->isEmpty())
        return emptyPdf(document.version);

    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // The writer and buffer live inside this block, so both are destroyed before the bytes are
        // returned.
        QPdfWriter writer(&buffer);
        writer.setPdfVersion(document.version);
        // A resolution of 72 makes one device unit one point, so paint's scale factor is 1.
        writer.setResolution(72);
        // The creator and title are left empty.
        writer.setCreator(QString());
        writer.setTitle(QString());
        if (!paint(*pages, writer))
            return Failure{QStringLiteral("pdf: cannot paint the document")};
    }
    return bytes;
}

} // namespace shop::pdf
