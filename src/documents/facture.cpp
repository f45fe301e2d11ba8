/*
 * Lays out the sales sheet, "FICHE DE VENTE", and shows it in the facture screen. The facture
 * constructor stores the sale values and reads the preferences once. Each _generatePdf() call
 * gathers these, the vendor phone from the outside settings and today's date into SalesSheetData.
 * salesSheetDocument() then turns that data into one flowing page: a header, a contact block with
 * a QR code, a ten-column table of lines and a footer of totals. The footer prints the totals as
 * they were passed in; they are not summed from the lines.
 */
#include "documents/facture.h"

#include "documents/elements.h"
#include "records/clock.h"
#include "records/numbers.h"
#include "settings/outsidesettings.h"

namespace shop {
namespace {

constexpr double kLineSize = 9;
constexpr double kFooterSize = 12;

// A line's value read as a real for the sheet, with a space after it.
Result<QString> realCell(const ServerRow& line, QStringView key)
{
    // A value that does not parse as a real ends the sheet with the parser's error. Unlike
    // wholeFrom(), this error does not add the text that failed.
    const Result<double> value = parseReal(line.value(key));
    if (!value)
        return Failure{value.error()};
    // "12.5" gives "12.5 ", and "250" gives "250.0 " through amount().
    return QString(docs::amount(*value) + u' ');
}

} // namespace

Result<pdf::Document> salesSheetDocument(const SalesSheetData& data)
{
    std::vector<pdf::Node> blocks;
    Result<std::vector<pdf::Node>> header = docs::shopHeader(data.logoPath, data.shopName);
    if (!header)
        return Failure{header.error()};
    // The header's nodes, the logo and then the name line, are moved one by one to the front of
    // the blocks.
    for (pdf::Node& node : header.value())
        blocks.push_back(std::move(node));
    // There is no zero padding: 7 May 2024 prints as 2024/5/7.
    const QString date = QString::number(data.day.year()) + u'/' +
                         QString::number(data.day.month()) + u'/' + QString::number(data.day.day());
    blocks.push_back(
        pdf::row({pdf::qr(data.link, 50, 50), pdf::hspace(10),
                  pdf::column({pdf::text(QStringLiteral("Telephone:  ") + data.shopPhone, 12),
                               pdf::text(QStringLiteral("Boutique:  ") + data.shopName, 12),
                               pdf::text(QStringLiteral("Vendeur:  ") + data.seller, 12),
                               pdf::text(QStringLiteral("Date:") + date, 12)},
                              pdf::Align::Start)}));
    blocks.push_back(pdf::space(5));
    blocks.push_back(pdf::text(QStringLiteral("-- FICHE DE VENTE --"), 13));
    blocks.push_back(pdf::space(5));

    QList<docs::Cell> titles;
    // The ten headings follow the order in which each line's cells are appended below, so a new
    // column must be added to both in the same place.
    for (const char16_t* title : {u"Produit:", u"Prix T:", u"Prix G:", u"Bènèfice:", u"D/V:",
                                  u"crédit:", u"Ver:", u"Retour:", u"QT:", u"User:"})
        titles.append({QString::fromUtf16(title)});
    blocks.push_back(docs::cellRow(titles, kLineSize));
    blocks.push_back(pdf::divider());

    const QString space = QStringLiteral(" ");
    for (const ServerRow& line : data.lines) {
        // prixt, prixg, date, qt and user are printed as stored texts. Only prixbene, cridi,
        // verssement and retour are parsed, so only those four can fail the sheet.
        QList<docs::Cell> cells{{line.value(u"nomproduit")},
                                {line.value(u"prixt") + space},
                                {line.value(u"prixg") + space}};
        Result<QString> profit = realCell(line, u"prixbene");
        if (!profit)
            return Failure{profit.error()};
        cells.append({*profit});
        cells.append({line.value(u"date") + space});
        // This order matches the "crédit:", "Ver:" and "Retour:" headings.
        for (const char16_t* key : {u"cridi", u"verssement", u"retour"}) {
            const Result<QString> cell = realCell(line, key);
            if (!cell)
                return Failure{cell.error()};
            cells.append({*cell});
        }
        cells.append({line.value(u"qt") + space});
        cells.append({line.value(u"user") + space});
        // A row and its divider stay together on one page.
        blocks.push_back(pdf::column({docs::cellRow(cells, kLineSize), pdf::divider()}));
    }
    blocks.push_back(pdf::divider());

    const QString da = QStringLiteral(" DA");
    // The whole footer is one column, so, like each line's column, it is placed as one block.
    std::vector<pdf::Node> footer{
        pdf::divider(),
        docs::cellRow(
            {{QStringLiteral("Total:") + docs::amount(data.total) + da},
             {QStringLiteral("Crédit:") + docs::amount(data.credit) + QStringLiteral(" DA:")},
             {QStringLiteral("Verrsement:") + docs::amount(data.payments) + QStringLiteral("DA:")}},
            kFooterSize),
        pdf::divider(),
        docs::cellRow(
            {{QStringLiteral("Bènèfice:") + docs::amount(data.profit) + da},
             {QStringLiteral("TOTAL G:") + docs::amount(data.wholesale) + QStringLiteral(" DA:")},
             {QStringLiteral("Retour:") + docs::amount(data.returns) + QStringLiteral(" DA:")}},
            kFooterSize),
        pdf::divider(),
        pdf::space(1),
        docs::ruleLine(20),
        pdf::space(1),
        pdf::text(QStringLiteral(" PLM_INFO : ") + data.vendorPhone + space, 13).padded(210),
        pdf::space(5),
        docs::ruleLine(20)};
    blocks.push_back(pdf::column(std::move(footer)));

    pdf::Page page;
    // The sheet has side margins of 15 points and none at the top and bottom.
    page.margins = QMarginsF(15, 0, 15, 0);
    page.flow = true;
    page.content = pdf::column(std::move(blocks));
    pdf::Document document;
    document.version = QPagedPaintDevice::PdfVersion_1_6;
    document.pages.push_back(std::move(page));
    return document;
}

facture::facture(const QString& nomboutique, double total, const QList<ServerRow>& lignes,
                 double benefice, double totalg, double verssement, double retour, double cridi,
                 QWidget* parent)
    : DocumentScreen(
          PreviewSettings{QStringLiteral("fiche vente"), {QPageSize::A4, QPageSize::Letter}},
          parent),
      nomboutique(nomboutique), total(total), lignes(lignes), benefice(benefice), totalg(totalg),
      verssement(verssement), retour(retour), cridi(cridi)
{
    // The preferences are read once, so every build of this sheet uses these values.
    m_prefs = getmotdepass();
}

Result<pdf::Document> facture::_generatePdf(const QPageLayout&) const
{
    SalesSheetData data;
    data.shopName = nomboutique;
    data.shopPhone = m_prefs.telephone;
    data.link = m_prefs.facebook;
    data.seller = m_prefs.user;
    data.logoPath = m_prefs.logo;
    // The vendor phone is read on each build, not in the constructor.
    data.vendorPhone = outsideValue(Outside::VendorPhone);
    // The day is taken at build time: a sheet previewed before midnight and printed after it shows
    // the later day.
    data.day = Clock::today();
    data.lines = lignes;
    data.total = total;
    // The screen's names map onto the data's: benefice to profit, totalg to wholesale, verssement
    // to payments, retour to returns and cridi to credit.
    data.profit = benefice;
    data.wholesale = totalg;
    data.payments = verssement;
    data.returns = retour;
    data.credit = cridi;
    return salesSheetDocument(data);
}

} // namespace shop
