/*
 * Lays out a sale ticket as one roll page. styleOf turns a TicketLayout into the few values where
 * layouts differ. ticketDocument then stacks the shop header, the contact row, the headings, one
 * row per line, the money lines, the date and the footer, and it stops at the first failure.
 * lineRow takes each cell's flex from the same heading list, so headings and cells must keep one
 * column order: name, size when sizes is set, price, quantity, total. ticketPdf only serialises
 * what ticketDocument builds.
 */
#include "documents/saleticket.h"

#include "documents/elements.h"
#include "records/numberformat.h"
#include "records/numbers.h"
#include "records/serverrow.h"

#include <QDebug>

namespace shop {
namespace {

// Where the four layouts differ; everything else they share.
struct Style {
    // These defaults are the Sale layout's values; styleOf overrides only the fields where another
    // layout differs.
    bool sizes = false;
    QList<docs::Cell> headings;
    double achatsSize = 13;
    QString creditLabel = QStringLiteral("**crédit:");
    QChar dateSeparator = QLatin1Char('/');
    double gapAfterRule = 1;
    bool boxBeforeBarcode = true; // the sale tickets keep an empty box 10 points wide there
    bool logoOverQr = false;
    double gapBetweenLines = 0;
};

// Worked case, RollWithSizes: the switch sets sizes. The sizes block assigns five headings with
// size flex 2. The roll block then replaces them with name flex 4 and size flex 1. Finally
// gapBetweenLines becomes 4.
Style styleOf(TicketLayout layout)
{
    Style style;
    switch (layout) {
    case TicketLayout::Roll:
        style.headings = {{QStringLiteral(" Le Nom Produit:"), 4},
                          {QStringLiteral("Prix: "), 1},
                          {QStringLiteral("QT: "), 1},
                          {QStringLiteral("Total: "), 1}};
        style.achatsSize = 11;
        style.creditLabel = QStringLiteral("**Crédit:");
        style.dateSeparator = QLatin1Char('-');
        style.gapAfterRule = 6;
        style.boxBeforeBarcode = false;
        break;
    case TicketLayout::RollWithSizes:
        style.sizes = true;
        style.dateSeparator = QLatin1Char('-');
        style.boxBeforeBarcode = false;
        break;
    case TicketLayout::Sale:
        style.headings = {{QStringLiteral("Produit:"), 2},
                          {QStringLiteral("PU: "), 2},
                          {QStringLiteral("QT: "), 1},
                          {QStringLiteral("To: "), 2}};
        break;
    case TicketLayout::SaleWithSizes:
        style.sizes = true;
        style.logoOverQr = true;
        break;
    }
    // Both layouts with sizes reach this block. RollWithSizes is overwritten just below, so that
    // override must stay after this one.
    if (style.sizes)
        style.headings = {{QStringLiteral("Produit:"), 2},
                          {QStringLiteral("T:"), 2},
                          {QStringLiteral("PU: "), 2},
                          {QStringLiteral("QT: "), 1},
                          {QStringLiteral("To: "), 2}};
    // On the narrow roll a name of usual length keeps one line: the name takes the room a
    // size and the figures leave, and a gap sets one product apart from the next.
    if (layout == TicketLayout::RollWithSizes)
        style.headings = {{QStringLiteral("Produit:"), 4},
                          {QStringLiteral("T:"), 1},
                          {QStringLiteral("PU: "), 2},
                          {QStringLiteral("QT: "), 1},
                          {QStringLiteral("To: "), 2}};
    // Only the roll layouts add a gap after each product row.
    if (layout == TicketLayout::Roll || layout == TicketLayout::RollWithSizes)
        style.gapBetweenLines = 4;
    return style;
}

// Four modules of the largest symbol a ticket's vCard needs (41 modules over 40 points),
// with a point to spare.
constexpr double kQrQuietZone = 5;

// With logoOverQr the logo is stacked over the code in the same 40-point box. Nothing in this
// function returns a failure.
Result<pdf::Node> contactRow(const Style& style, const TicketData& data)
{
    pdf::Node code = pdf::qr(data.qrContent, 40, 40);
    if (style.logoOverQr) {
        code = pdf::stack({code, pdf::picture(docs::shopLogo(data.logoPath), 40, 0, 40)});
    }
    // A QR code scans only with its quiet zone, four modules of white round it: the texts
    // beside it start past that, however long the shop's name.
    return pdf::row({code.padded(0, 0, kQrQuietZone),
                     pdf::column({pdf::text(QStringLiteral("  telephone:  ") + data.phone),
                                  pdf::text(QStringLiteral(" boutique:  ") + data.shopName),
                                  pdf::text(QStringLiteral(" Vendeur:  ") + data.seller)})});
}

// Cell indexes follow the headings. Without sizes, price, quantity and total use headings 1, 2 and
// 3. With sizes they use 2, 3 and 4.
Result<pdf::Node> lineRow(const Style& style, const TicketLine& line)
{
    // One bad line fails the whole ticket, not just its own row.
    const Result<qint64> total = line.total();
    if (!total)
        return Failure{total.error()};

    const QString space = QStringLiteral(" ");
    QList<docs::Cell> cells;
    cells.append({line.nomproduit, style.headings[0].flex});
    if (style.sizes)
        cells.append({line.taille, style.headings[1].flex});
    const qsizetype first = style.sizes ? 2 : 1;
    // Price and quantity print as their original text plus a space. Only the total is reformatted,
    // through formatWhole.
    cells.append({line.prixt + space, style.headings[first].flex});
    cells.append({line.qt + space, style.headings[first + 1].flex});
    cells.append({formatWhole(*total) + space, style.headings[first + 2].flex});
    return docs::cellRow(cells, 9);
}

// The client line is printed even when clientName is empty. The 10-point box appears only in the
// sale layouts.
pdf::Node footer(const Style& style, const TicketData& data)
{
    std::vector<pdf::Node> foot{
        pdf::text(QStringLiteral("Echange et retour valable 24h avec facture"), 10),
        pdf::text(QStringLiteral("Nom et prenom: ") + data.clientName + QStringLiteral(" "), 11)};
    if (style.boxBeforeBarcode)
        foot.push_back(pdf::hspace(10));
    foot.push_back(pdf::space(8));
    foot.push_back(pdf::code128(data.bonNumber, 90, 35).padded(10));
    foot.push_back(pdf::text(QStringLiteral(" PLM_INFO "), 13).padded(10));
    return pdf::row({pdf::hspace(1), pdf::column(std::move(foot))});
}

} // namespace

TicketLine TicketLine::fromRow(const ServerRow& row)
{
    // Reads the four keys by these exact names. A key the row lacks gives an empty text, and that
    // text fails later in total().
    return {row.value(u"nomproduit"), row.value(u"prixt"), row.value(u"qt"), row.value(u"taille")};
}

// The price is parsed before the quantity, so when both are bad the error names the price. For
// example, "250" × "3" gives 750.
Result<qint64> TicketLine::total() const
{
    const Result<qint64> price = docs::wholeFrom(prixt);
    if (!price)
        return Failure{price.error()};
    const Result<qint64> quantity = docs::wholeFrom(qt);
    if (!quantity)
        return Failure{quantity.error()};
    return multiplyWhole(*price, *quantity);
}

double versementFor(double total, double credit)
{
    // For example, total 1000 with credit 400 gives 600. With credit 0, paid equals total and the
    // result is 0.
    const double paid = total - credit;
    return paid == total ? 0 : paid;
}

Result<pdf::Document> ticketDocument(TicketLayout layout, const TicketData& data)
{
    // Only a null name stops the ticket; an empty but non-null name still builds one. The check
    // runs before the logo is read.
    if (data.shopName.isNull())
        return Failure{QStringLiteral("the ticket has no shop name")};
    const Style style = styleOf(layout);

    // The header can fail, for instance on an unreadable logo, and its nodes then start the item
    // list.
    Result<std::vector<pdf::Node>> header = docs::shopHeader(data.logoPath, data.shopName);
    if (!header)
        return Failure{header.error()};
    std::vector<pdf::Node> items = std::move(header.value());

    Result<pdf::Node> contact = contactRow(style, data);
    if (!contact)
        return Failure{contact.error()};
    items.push_back(std::move(contact.value()));
    items.push_back(pdf::space(5));
    items.push_back(pdf::text(QStringLiteral("--votre achats--"), style.achatsSize));
    items.push_back(pdf::space(5));
    // Headings are set at size 11, while line rows use size 9.
    items.push_back(docs::cellRow(style.headings, 11));
    items.push_back(pdf::divider());
    for (const TicketLine& line : data.lines) {
        Result<pdf::Node> row = lineRow(style, line);
        if (!row)
            return Failure{row.error()};
        items.push_back(std::move(row.value()));
        if (style.gapBetweenLines > 0)
            items.push_back(pdf::space(style.gapBetweenLines));
    }
    items.push_back(pdf::space(5));
    items.push_back(pdf::divider());

    // Each amount line ends with this suffix, after the text docs::amount gives.
    const QString da = QStringLiteral(" DA**");
    items.push_back(pdf::text(QStringLiteral("**total:") + docs::amount(data.total) + da));
    items.push_back(pdf::space(1));
    items.push_back(pdf::text(style.creditLabel + docs::amount(data.credit) + da));
    items.push_back(pdf::space(1));
    items.push_back(pdf::text(QStringLiteral("**verrsement:") + docs::amount(data.versement) + da));
    items.push_back(pdf::space(1));
    items.push_back(pdf::text(QStringLiteral("date:") +
                              docs::dateText(data.date, style.dateSeparator) +
                              docs::timeText(data.date)));
    items.push_back(docs::ruleLine());
    items.push_back(pdf::space(style.gapAfterRule));
    items.push_back(footer(style, data));
    items.push_back(pdf::space(5));
    items.push_back(docs::ruleLine());

    pdf::Document document;
    // All items go into a single column on one roll page, whatever the number of lines.
    document.pages.push_back(docs::rollPage(pdf::column(std::move(items))));
    return document;
}

// Returns the layout's failure as it is. Otherwise the result is whatever pdf::toPdf returns for
// the document.
Result<QByteArray> ticketPdf(TicketLayout layout, const TicketData& data)
{
    const Result<pdf::Document> document = ticketDocument(layout, data);
    if (!document)
        return Failure{document.error()};
    return pdf::toPdf(*document);
}

} // namespace shop
