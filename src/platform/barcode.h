#pragma once

#include "records/result.h"

#include <QList>
#include <QRectF>
#include <QString>

namespace shop::barcode {

// The dark modules of an encoded symbol as rectangles, in the symbol's own units
// (its whole extent is 0,0 .. width,height). Painting scales them into the box it is given.
struct Shape {
    QList<QRectF> bars;
    double width = 0;
    double height = 0;
    // Whether the modules must stay square when scaled (2-D symbols).
    bool square = false;
};

// Code 128 with code sets A, B and C chosen automatically and no GS1 mode. The text must be
// Latin-1; empty or unencodable text fails with the encoder's message.
Result<Shape> code128(const QString& text);

// QR Code, error correction level L, smallest symbol that holds the data. The data is
// stored as its UTF-8 bytes.
Result<Shape> qrCode(const QString& text);

} // namespace shop::barcode
