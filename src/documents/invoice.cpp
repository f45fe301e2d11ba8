/*
 * Builds the A4 invoice as one flowing page of stacked blocks. These are the logo block, the shop
 * and client identity blocks, the "Facture" banner, the column headings, one row and rule for each
 * line, and a final row of totals, barcode, QR code and conditions. `printInvoice` wraps the build
 * in a print job. That job's layout callback reads fresh data, stamps the current time and calls
 * `invoiceDocument`.
 */
#include "documents/invoice.h"

#include "documents/elements.h"
#include "records/clock.h"
#include "records/numberformat.h"

namespace shop {
namespace {

// The width of the logo block and of each identity block, and also the width given to the logo
// picture.
constexpr double kBlockWidth = 120;

pdf::Node leftColumn(std::vector<pdf::Node> children)
{
    return pdf::column(std::move(children), pdf::Align::Start);
}

// One identity block: each value under its label, wrapped inside the block's width.
pdf::Node identityBlock(const QList<QPair<QString, QString>>& rows)
{
    // The spacer of the block's width comes first, ahead of the label and value pairs.
    std::vector<pdf::Node> children{pdf::hspace(kBlockWidth)};
    for (const auto& [label, value] : rows) {
        children.push_back(pdf::text(label, 12));
        children.push_back(pdf::text(value, 14));
    }
    return pdf::frame(leftColumn(std::move(children)), kBlockWidth);
}

// With no width given, -1 is passed on to `pdf::frame` unchanged.
pdf::Node outlined(pdf::Node child, double width = -1)
{
    pdf::Node box = pdf::frame(std::move(child), width);
    box.border = Qt::black;
    box.borderWidth = 1;
    return box;
}

// A black rule 1 point thick across the width.
pdf::Node blackRule()
{
    // A 1-point-high frame filled black; being the only flexed child of its row, it stretches
    // across the row.
    pdf::Node rule = pdf::frame(pdf::space(0), -1, 1);
    rule.fill = Qt::black;
    return pdf::row({rule.flexed(1)});
}

} // namespace

Result<pdf::Document> invoiceDocument(const InvoiceData& data)
{
    // Only a null name fails; an empty but non-null name still builds.
    if (data.shopName.isNull())
        return Failure{QStringLiteral("the invoice has no shop name")};
    const QImage logo = docs::shopLogo(data.logoPath);

    std::vector<pdf::Node> blocks;
    // The logo block at the left edge.
    // Without a logo its block keeps a square place.
    const double logoHeight =
        logo.isNull() ? kBlockWidth : kBlockWidth * logo.height() / std::max(1, logo.width());
    blocks.push_back(pdf::frame(pdf::column({pdf::picture(logo, logoHeight, 10, kBlockWidth),
                                             pdf::divider(), pdf::text(data.shopName, 15)}),
                                kBlockWidth)
                         .aligned(pdf::Align::Start));

    const QDate day = data.date.date();
    // There is no zero padding, so the 5th of March prints as the year followed by /3/5.
    const QString date = QString::number(day.year()) + u'/' + QString::number(day.month()) + u'/' +
                         QString::number(day.day());
    blocks.push_back(
        pdf::row({identityBlock({{QStringLiteral("Nom de l'entreprise :  "), data.shopName},
                                 {QStringLiteral("Numéro de téléphone:  "), data.shopPhone},
                                 {QStringLiteral("Adresse:  "), data.shopAddress},
                                 {QStringLiteral("Vendeur:  "), data.seller},
                                 {QStringLiteral("Date de facture:  "), date},
                                 {QStringLiteral("NIF:  "), data.shopNIF},
                                 {QStringLiteral("NIS:  "), data.shopNIS},
                                 {QStringLiteral("RCN:  "), data.shopRCN}}),
                  pdf::hspace(180),
                  identityBlock({{QStringLiteral("Nom de l'entreprise :  "), data.client.nom},
                                 {QStringLiteral("Numéro de téléphone:  "), data.client.telephone},
                                 {QStringLiteral("Adresse:  "), data.client.adrasse},
                                 {QStringLiteral("NIF de client:"), data.client.NIF},
                                 {QStringLiteral("NIS de client: "), data.client.NIS},
                                 {QStringLiteral("RCN de client:  "), data.client.RCN}})}));
    blocks.push_back(pdf::space(5));

    // The 700-point width is the frame's own; flexed alone in its row, the banner spans the width.
    pdf::Node banner = pdf::frame(pdf::text(QStringLiteral("Facture"), 19), 700);
    banner.fill = QColor(QStringLiteral("#EDD7D3"));
    banner.radius = 8;
    blocks.push_back(pdf::row({banner.flexed(1)}));
    blocks.push_back(pdf::space(5));

    // The headings must match the cell order built for each line: product, an optional size,
    // price, quantity, total. That gives 5 columns when `sizes` is set and 4 otherwise.
    QStringList headings{QStringLiteral("Produit:")};
    if (data.sizes)
        headings << QStringLiteral("Taille:");
    headings << QStringLiteral("Prix unitaire:") << QStringLiteral("Quantite: ")
             << QStringLiteral("Total: ");
    std::vector<pdf::Node> headingCells;
    for (const QString& heading : headings)
        headingCells.push_back(outlined(pdf::text(heading, 14)).flexed(1));
    blocks.push_back(pdf::row(std::move(headingCells)));
    blocks.push_back(pdf::space(2));

    const QString space = QStringLiteral(" ");
    for (const TicketLine& line : data.lines) {
        // A single line whose total cannot be computed fails the whole invoice; no partial
        // document is returned.
        const Result<qint64> total = line.total();
        if (!total)
            return Failure{total.error()};
        QList<docs::Cell> cells{{line.nomproduit}};
        if (data.sizes)
            cells.append({line.taille});
        // The price, quantity and total cells each get a trailing space.
        cells.append({line.prixt + space});
        cells.append({line.qt + space});
        cells.append({formatWhole(*total) + space});
        pdf::Node row = docs::cellRow(cells, 12);
        // The last cell, the total, is flexed to take the rest of the row.
        row.children.back().flex = 1;
        blocks.push_back(pdf::column({std::move(row), blackRule()}));
    }
    blocks.push_back(pdf::space(20));

    const QString da = QStringLiteral(" DA");
    // The same amount prints as both TOTAL NET and Total, and TVA prints with no value.
    const QString amount = docs::amount(data.total);
    pdf::Node totals = outlined(
        leftColumn(
            {pdf::hspace(168), pdf::text(QStringLiteral("TOTAL NET:") + amount + da, 15),
             pdf::text(QStringLiteral("TVA:"), 15),
             pdf::text(QStringLiteral("Total:") + amount + da, 15),
             pdf::text(QStringLiteral("Crédit:") + docs::amount(data.credit) + da, 15),
             pdf::text(QStringLiteral("Verrsement:") + docs::amount(data.versement) + da, 15)}),
        170);
    // A 90 x 35 Code 128 of the bon number, with padding around it and its caption.
    pdf::Node barcode = pdf::column({pdf::text(QStringLiteral("FACTURE "), 15),
                                     pdf::code128(data.bonNumber, 90, 35)})
                            .padded(10);
    pdf::Node conditions = outlined(
        leftColumn({pdf::hspace(168), pdf::text(QStringLiteral("Condition"), 20),
                    pdf::text(QStringLiteral(" Echange et retour valable 24h avec facture"), 13)}),
        170);
    blocks.push_back(
        pdf::row({std::move(totals), pdf::hspace(20), std::move(barcode), pdf::hspace(20),
                  pdf::qr(data.qrContent, 40, 40), pdf::hspace(20), std::move(conditions)}));

    pdf::Page page;
    page.margins = QMarginsF(30, 30, 30, 30);
    // Flowing content lets the page break between blocks and between line rows.
    page.flow = true;
    page.content = pdf::column(std::move(blocks));
    pdf::Document document;
    document.version = QPagedPaintDevice::PdfVersion_1_6;
    document.pages.push_back(std::move(page));
    return document;
}

void printInvoice(std::function<InvoiceData()> read, QObject* context, PrintService::Done done)
{
    PrintService::Job job;
    job.name = QStringLiteral("Document");
    job.format = PrintService::a4WithMargins();
    // `read` is moved into the callback and called each time a layout is requested. The date is
    // then overwritten with the current time, so any date `read` supplies is replaced, and the
    // proposed layout is ignored.
    job.layout = [read = std::move(read)](const QPageLayout&) -> Result<pdf::Document> {
        InvoiceData data = read();
        data.date = Clock::now();
        return invoiceDocument(data);
    };
    // The job, its context and the `done` callback are handed to the shared print service.
    PrintService::instance().print(job, context, std::move(done));
}

} // namespace shop
