#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

// Reading documents back in tests: pages, text and barcodes, from the PDF bytes alone.
namespace shop::testing {

struct PdfFacts {
    bool loaded = false;
    QList<QSizeF> pageSizes; // points
    QString version;         // from the header, "1.4" or "1.6"
};
PdfFacts pdfFacts(const QByteArray& pdf);

// The text of every page, as pdftotext gives it with the page layout kept, Arabic read back
// as the letters typed. (A line where Latin letters and digits outnumber the Arabic ones
// comes out in the order it is seen, its Arabic words each as typed.)
QString pdfText(const QByteArray& pdf);

// The words of a page with their boxes in points from the page's top left, as pdftotext
// finds them (an Arabic word as its shaped glyphs, folded back to the letters typed).
struct PlacedWord {
    QString text;
    QRectF box;
};
QList<PlacedWord> pdfWords(const QByteArray& pdf, int page = 0);

// The fonts embedded in the document, by name without a subset's tag
// ("LiberationSans", "NotoNaskhArabic-Regular").
QStringList embeddedFonts(const QByteArray& pdf);

// One page rendered at `dotsPerPoint`.
QImage renderPage(const QByteArray& pdf, int page, double dotsPerPoint = 8);

struct Decoded {
    QString format; // "QRCode", "Code128"
    QString text;
    QString ecLevel; // QR codes: "L", "M", ...
    QRectF box;      // where the symbol lies on the page, in points
};
// The QR code and the Code 128 found on a page (one of each at most).
QList<Decoded> decodeBarcodes(const QByteArray& pdf, int page = 0);
// The text of the barcode of that format on the page; empty when there is none.
QString decodeOne(const QByteArray& pdf, const QString& format, int page = 0);

} // namespace shop::testing
