/*
 * Builds the PDF pieces that the documents share: the roll page, the vCard text for QR codes, the
 * logo and header, hyphen rules, rows of cells, and the number, date and time texts.
 */
#include "documents/elements.h"

#include <QDebug>

#include "records/numberformat.h"
#include "records/numbers.h"

namespace shop::docs {

pdf::Page rollPage(pdf::Node content)
{
    pdf::Page page;
    page.width = rollWidth;
    // A height of 0 leaves the page's height to its content, on a page of fixed roll width.
    page.height = 0;
    page.margins = QMarginsF();
    page.content = std::move(content);
    return page;
}

QString shopVCard(const QString& name, const QString& phone, const QString& link, VCardPhone type)
{
    // The two cards differ only in the TEL type. The phone is appended, as it is stored, after a
    // fixed prefix.
    const QString tel = type == VCardPhone::Work ? QStringLiteral("\nTEL;TYPE=WORK:+213 ")
                                                 : QStringLiteral("\nTEL;TYPE=CELL:+213 ");
    // The fields are joined with newlines: name "A", link "L" and Cell give BEGIN:VCARD,
    // VERSION:3.0, N:A, the TEL line, URL:L and END:VCARD on six lines.
    return QStringLiteral("BEGIN:VCARD\nVERSION:3.0\nN:") + name + tel + phone +
           QStringLiteral("\nURL:") + link + QStringLiteral("\nEND:VCARD");
}

QImage shopLogo(const QString& logoPath)
{
    // An empty path skips both loading and logging.
    if (logoPath.isEmpty())
        return {};
    const Result<QImage> logo = pdf::loadPicture(logoPath);
    if (!logo) {
        // The failure is logged and not passed on, so shopHeader() builds its nodes even when the
        // logo cannot be read.
        qWarning().noquote() << "document printed without its logo:" << logo.error();
        return {};
    }
    return *logo;
}

Result<std::vector<pdf::Node>> shopHeader(const QString& logoPath, const QString& shopName)
{
    return std::vector<pdf::Node>{
        pdf::picture(shopLogo(logoPath), 60, 20),
        pdf::text(QStringLiteral("---") + shopName + QStringLiteral("---"), 13)};
}

pdf::Node ruleLine(double size)
{
    return pdf::text(QStringLiteral("----------------------"), size);
}

pdf::Node cellRow(const QList<Cell>& cells, double size)
{
    std::vector<pdf::Node> children;
    children.reserve(size_t(cells.size()));
    for (const Cell& cell : cells)
        children.push_back(pdf::text(cell.text, size).flexed(cell.flex));
    return pdf::row(std::move(children));
}

QString amount(double value)
{
    return formatReal(value);
}

QString dateText(const QDateTime& when, QChar separator)
{
    const QDate date = when.date();
    // There is no zero padding: 7 May 2024 with '/' gives "2024/5/7".
    return QString::number(date.year()) + separator + QString::number(date.month()) + separator +
           QString::number(date.day());
}

QString timeText(const QDateTime& when)
{
    return QStringLiteral("( ") + QString::number(when.time().hour()) + QLatin1Char(':') +
           QString::number(when.time().minute()) + QLatin1Char(')');
}

Result<qint64> wholeFrom(const QString& text)
{
    const Result<qint64> value = parseWhole(text);
    // The parser's error is kept, and the failing text is appended in quotes, so "12a" ends the
    // message with ': "12a"'.
    if (!value)
        return Failure{value.error() + QStringLiteral(": \"") + text + QLatin1Char('"')};
    return value;
}

} // namespace shop::docs
