#include "pdfcheck.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <algorithm>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

namespace shop::testing {

PdfFacts pdfFacts(const QByteArray& pdf)
{
    PdfFacts facts;
    if (pdf.startsWith("%PDF-"))
        facts.version = QString::fromLatin1(pdf.mid(5, 3));
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    facts.loaded = document.status() == QPdfDocument::Status::Ready;
    for (int i = 0; i < document.pageCount(); ++i)
        facts.pageSizes.append(document.pagePointSize(i));
    document.close();
    return facts;
}

namespace {

// What a poppler tool prints about the document, handed to it as a file where the
// arguments say "%file".
QString popplerOutput(const QString& tool, QStringList arguments, const QByteArray& pdf)
{
    QTemporaryFile file;
    if (!file.open())
        return {};
    file.write(pdf);
    file.flush();
    arguments.replaceInStrings(QStringLiteral("%file"), file.fileName());
    QProcess process;
    process.start(tool, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

namespace {

// pdftotext gives shaped Arabic as the presentation forms of its glyphs (the initial, medial
// and final shapes of each letter), each run between direction marks: fold both back to the
// letters as typed.
QString typedLetters(const QString& text)
{
    QString typed;
    typed.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code >= 0x202A && code <= 0x202E)
            continue;
        const bool presentationForm =
            (code >= 0xFB50 && code <= 0xFDFF) || (code >= 0xFE70 && code <= 0xFEFF);
        typed +=
            presentationForm ? QString(c).normalized(QString::NormalizationForm_KC) : QString(c);
    }
    return typed;
}

} // namespace

QString pdfText(const QByteArray& pdf)
{
    const QString text =
        popplerOutput(QStringLiteral("pdftotext"),
                      {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                       QStringLiteral("%file"), QStringLiteral("-")},
                      pdf);
    return typedLetters(text);
}

QList<PlacedWord> pdfWords(const QByteArray& pdf, int page)
{
    // -bbox writes an XHTML page: one <word xMin=".." yMin=".." xMax=".." yMax="..">text</word>
    // a word, in points from the page's top left.
    const QString pageNumber = QString::number(page + 1);
    const QString html =
        popplerOutput(QStringLiteral("pdftotext"),
                      {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                       QStringLiteral("-f"), pageNumber, QStringLiteral("-l"), pageNumber,
                       QStringLiteral("%file"), QStringLiteral("-")},
                      pdf);
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re"));
    QList<PlacedWord> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QPointF from(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF to(m.captured(3).toDouble(), m.captured(4).toDouble());
        QString text = m.captured(5);
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        words.append({typedLetters(text), QRectF(from, to)});
    }
    return words;
}

QStringList embeddedFonts(const QByteArray& pdf)
{
    // pdffonts: two heading lines, then one font a line, its name first and the columns
    // "emb sub uni object-number generation" last.
    const QString listing =
        popplerOutput(QStringLiteral("pdffonts"), {QStringLiteral("%file")}, pdf);
    const QStringList lines = listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList fonts;
    for (const QString& line : lines.mid(2)) {
        const QStringList columns = line.simplified().split(QLatin1Char(' '));
        if (columns.size() < 6 || columns[columns.size() - 5] != QLatin1String("yes"))
            continue;
        // A subset may carry a six-letter tag: "ABCDEF+LiberationSans".
        const QString name = columns.first();
        fonts.append(name.mid(name.indexOf(QLatin1Char('+')) + 1));
    }
    return fonts;
}

QImage renderPage(const QByteArray& pdf, int page, double dotsPerPoint)
{
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (page >= document.pageCount())
        return {};
    const QSize size = (document.pagePointSize(page) * dotsPerPoint).toSize();
    QImage image = document.render(page, size);
    document.close();
    // Transparent paper reads as black: put the page on white.
    QImage onWhite(image.size(), QImage::Format_RGB888);
    onWhite.fill(Qt::white);
    {
        QPainter painter(&onWhite);
        painter.drawImage(0, 0, image);
    }
    return onWhite;
}

QList<Decoded> decodeBarcodes(const QByteArray& pdf, int page)
{
    constexpr double dotsPerPoint = 8;
    const QImage image = renderPage(pdf, page, dotsPerPoint);
    QList<Decoded> found;
    if (image.isNull())
        return found;
    const ZXing::ImageView view(image.constBits(), image.width(), image.height(),
                                ZXing::ImageFormat::RGB, int(image.bytesPerLine()));
    // One symbol of each format at most: several at once trip an assertion of this zxing.
    for (ZXing::BarcodeFormat format :
         {ZXing::BarcodeFormat::QRCode, ZXing::BarcodeFormat::Code128}) {
        ZXing::DecodeHints hints;
        hints.setFormats(format);
        hints.setTryHarder(true);
        const ZXing::Result result = ZXing::ReadBarcode(view, hints);
        if (!result.isValid())
            continue;
        double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
        for (const ZXing::PointI& corner : result.position()) {
            left = std::min(left, corner.x / dotsPerPoint);
            top = std::min(top, corner.y / dotsPerPoint);
            right = std::max(right, corner.x / dotsPerPoint);
            bottom = std::max(bottom, corner.y / dotsPerPoint);
        }
        const QRectF box(QPointF(left, top), QPointF(right, bottom));
        found.append({QString::fromStdString(ZXing::ToString(result.format())),
                      QString::fromStdString(result.text()),
                      QString::fromStdString(result.ecLevel()), box});
    }
    return found;
}

QString decodeOne(const QByteArray& pdf, const QString& format, int page)
{
    QString text;
    int count = 0;
    for (const Decoded& found : decodeBarcodes(pdf, page)) {
        if (found.format == format) {
            text = found.text;
            ++count;
        }
    }
    return count == 1 ? text : QString();
}

} // namespace shop::testing
