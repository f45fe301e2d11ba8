#pragma once

#include "records/result.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QPagedPaintDevice>
#include <QString>

#include <vector>

class QPagedPaintDevice;

// Documents are described as data first (a tree of boxes on pages), then laid out and
// painted, either into PDF bytes or onto a printer. Every length is in points (1/72 inch).
namespace shop::pdf {

// Arabic letters in either face are set in the program's Arabic face (Noto Naskh Arabic),
// embedded like the others and shaped; a text whose first strong letter is Arabic runs right
// to left within its box, where its Start is the right edge.
enum class Face {
    Base, // the standard sans face (Helvetica's metrics)
    Mono, // the standard fixed-pitch face (Courier's metrics), digits under barcodes
};

// Where a child stands across a column; Inherit takes the column's own choice.
enum class Align { Inherit, Start, Center, End };

struct Node {
    enum class Kind {
        Text,    // text at `size` in `color`, wrapped to the width it is given; with a
                 // `height`, shrunk down to `minSize` and then elided to stay inside it
        Space,   // an empty box `width` x `height`
        Divider, // a 1-point black line across the width, centred in a band `height` high
        Picture, // `image` fitted inside `width` (or the width given) x `height`, corners
                 // clipped with `radius`
        Qr,      // `text` as a QR code fitted into `width` x `height`; an empty text
                 // leaves the box empty
        Code128, // `text` as Code 128 bars, `width` x `height`, the text under the bars in
                 // the mono face at a fifth of the height
        Column,  // children one under the other
        Row,     // children side by side from the left; `flex` children share what is left
        Stack,   // children drawn over one another, centred
        Box,     // a `width` x `height` box (negative: as its child) with optional border
                 // and fill, corners rounded with `radius`, its child centred across and
                 // standing from top to bottom as `vertical` says
    };

    Kind kind = Kind::Space;
    QString text;
    double size = 12; // font size of a text
    Face face = Face::Base;
    double width = -1;            // fixed width, negative when free
    double height = -1;           // fixed height, negative when free
    double flex = 0;              // share of a row's free width; 0: its own width
    Align align = Align::Inherit; // a column: how its children stand; a child: its own place
    QMarginsF padding;            // space kept round the node
    QImage image;
    double radius = 0;
    QColor fill;   // a box's fill; invalid: none
    QColor border; // a box's border; invalid: none
    double borderWidth = 1;
    QColor color;                   // a text's colour; invalid: black
    double minSize = 6;             // a text with a `height`: the smallest size it may shrink to
    Align vertical = Align::Center; // a box: where its child stands from top to bottom
    std::vector<Node> children;

    // Modifiers, for building trees in one expression.
    Node flexed(double factor) const&;
    Node padded(double left, double top = 0, double right = 0, double bottom = 0) const&;
    Node aligned(Align where) const&;
    // A text kept inside `maxHeight` at the width it gets: it wraps, then shrinks step by
    // step down to `smallest` points, and what still does not fit is elided.
    Node within(double maxHeight, double smallest = 6) const&;
    Node coloured(const QColor& colour) const&;
};

Node text(const QString& text, double size = 12, Face face = Face::Base);
Node space(double height);
Node hspace(double width);
Node box(double width, double height);
// The band is 16 points unless a dense table asks for less.
Node divider(double band = 16);
Node picture(const QImage& image, double height, double radius = 0, double width = -1);
Node qr(const QString& data, double width, double height);
Node code128(const QString& data, double width, double height);
Node column(std::vector<Node> children, Align align = Align::Center);
Node row(std::vector<Node> children);
Node stack(std::vector<Node> children);
// A box of that size (negative: as its child) holding `child` centred; set `fill`, `border`,
// `borderWidth` and `radius` on the result for a filled or outlined box.
Node frame(Node child, double width = -1, double height = -1);

struct Page {
    double width = 595.28;
    double height = 841.89; // 0 or less: the page is exactly as tall as its content
    QMarginsF margins;
    // A flow continues `content`'s children on further pages of the same format, breaking
    // only between them; a single page holds everything.
    bool flow = false;
    // A flow: the index of one of `content`'s children (a table's heading row) that is
    // repeated at the top of every page the flow starts after that child; -1 for none.
    int repeatedHeading = -1;
    Node content = column({});
};

struct Document {
    QPagedPaintDevice::PdfVersion version = QPagedPaintDevice::PdfVersion_1_6;
    std::vector<Page> pages;
};

// One page as laid out: its size and what to paint on it, in page coordinates.
struct LaidOutPage {
    struct Item {
        enum class Kind { Text, Fill, Line, Image, Frame };
        Kind kind = Kind::Fill;
        QRectF rect;
        QString text;
        double size = 12;
        Face face = Face::Base;
        int flags = 0;      // alignment and wrapping of a text
        QList<QRectF> bars; // Fill: several black rectangles at once
        QColor color;       // Text: invalid is black
        QImage image;
        double radius = 0;
        QColor fill;
        QColor stroke;
        double strokeWidth = 1;
    };
    QSizeF size;
    QList<Item> items;
};

// The size a node takes when it is given `maxWidth`.
QSizeF measure(const Node& node, double maxWidth);

// Lays the document out; fails when a barcode cannot be encoded.
Result<QList<LaidOutPage>> layout(const Document& document);

// Paints laid-out pages on a printer or PDF writer; each page gets its own size and no
// margins. The device must not be painting yet.
bool paint(const QList<LaidOutPage>& pages, QPagedPaintDevice& device);

// The document as PDF bytes. A document without pages gives a valid PDF of no pages.
Result<QByteArray> toPdf(const Document& document);

// Reads a picture file for a document; fails with a message naming the file when it is
// missing or not a picture.
Result<QImage> loadPicture(const QString& path);

// Font families the two faces are set in.
QString family(Face face);

} // namespace shop::pdf
