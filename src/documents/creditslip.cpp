/*
 * Lays out the credit slip as one flowing page of PDF nodes and sends it to the direct print.
 * creditSlipDocument() stacks the shop header, a contact block with a QR code, a heading row, one
 * block per credit row, the totals and the vendor footer. It reads each row's prixt and cridii as
 * whole numbers and stops at the first value that does not parse or at the first sum that leaves
 * 64 bits. printCreditSlip() builds the document once and gives printDirect() a builder that
 * returns that same document for any layout.
 */
#include "documents/creditslip.h"

#include "records/salemoney.h"
#include "records/takeback.h"

#include <cmath>

#include "documents/elements.h"
#include "records/numberformat.h"

namespace shop {
namespace {

using namespace Qt::StringLiterals;

// The rule under each line is tight, so that a long list takes few pages.
constexpr double kLineRule = 5;

QString orNull(const QString& text)
{
    // A null text prints as the word "null"; an empty but non-null text prints empty.
    return text.isNull() ? u"null"_s : text;
}

} // namespace

Result<pdf::Document> creditSlipDocument(const CreditSlipData& data)
{
    // The name is checked before the logo is read, so a slip without a name fails without opening
    // the file.
    if (data.shopName.isNull())
        return Failure{u"the credit slip has no shop name"_s};
    Result<std::vector<pdf::Node>> header = docs::shopHeader(data.logoPath, data.shopName);
    if (!header)
        return Failure{header.error()};

    std::vector<pdf::Node> blocks = std::move(header).value();
    const pdf::Node contact =
        pdf::column({pdf::text(u"Telephone:  "_s + orNull(data.shopPhone), 12),
                     pdf::text(u"Boutique:  "_s + data.shopName, 12),
                     pdf::text(u"Vendeur:  "_s + orNull(data.seller), 12),
                     pdf::text(u"Date:"_s + docs::dateText(data.date, u'/'), 12)},
                    pdf::Align::Start);
    blocks.push_back(pdf::row({pdf::qr(orNull(data.link), 50, 50), pdf::hspace(10), contact}));
    blocks.push_back(pdf::space(5));
    blocks.push_back(pdf::text(u"-- FICHE DE Crédit--"_s, 13));
    blocks.push_back(pdf::space(5));

    // This is the heading row's index among the blocks, taken just before that row is pushed.
    // page.repeatedHeading uses it to print the heading again at the top of each further page.
    const int heading = int(blocks.size());
    QList<docs::Cell> headings;
    for (const QString& title : {u"Nom Du Client:"_s, u"Produit:"_s, u"Prix:"_s, u"Versment:"_s,
                                 u"Crédit:"_s, u"Date du Crédit:"_s, u"Date du péimont:"_s})
        headings.append({title});
    // The headings and their divider form one column, so they are placed together.
    blocks.push_back(pdf::column({docs::cellRow(headings, 12), pdf::divider()}));

    // The totals are those of the printed rows, so a payment made since the client was
    // chosen is in both the line and the totals.
    qint64 outstanding = 0;
    qint64 paid = 0;
    const QString blank = u" "_s;
    for (const ServerRow& row : data.rows) {
        // A value that does not parse ends the whole slip, and wholeFrom() names the text that
        // failed.
        const Result<qint64> prixt = docs::wholeFrom(row.value(u"prixt"));
        if (!prixt)
            return Failure{prixt.error()};
        const Result<qint64> cridii = docs::wholeFrom(row.value(u"cridii"));
        if (!cridii)
            return Failure{cridii.error()};
        qint64 owed = 0;
        // The paid total counts what stayed with the shop: a row closed by its line's return
        // shows what was paid and given back, and adds neither.
        const qint64 kept = *cridii - qint64(std::llround(sale::givenBackOnCredit(row)));
        // Take prixt 5000, cridii 2000 and 500 given back: owed is 3000 and is added to
        // outstanding, and kept is 1500 and is added to paid. The first overflow in any of the
        // three steps fails the slip rather than printing a wrapped total.
        if (qSubOverflow(*prixt, *cridii, &owed) || qAddOverflow(outstanding, owed, &outstanding) ||
            qAddOverflow(paid, kept, &paid))
            return Failure{u"the credit slip's totals leave 64 bits"_s};
        // A row without datecridi prints "null" in the last column; an empty value prints as a
        // single space.
        const QString datecridi = row.contains(u"datecridi") ? row.value(u"datecridi") : u"null"_s;
        // The row's cells are at 9 points and sit with their tight rule in one column, so a line
        // and its rule stay on one page. The last four cells get a trailing space.
        blocks.push_back(pdf::column({docs::cellRow({{row.value(u"telephone")},
                                                     {sale::creditProduct(row).first},
                                                     {sale::creditPrice(row)},
                                                     {row.value(u"cridii") + blank},
                                                     {formatWhole(owed) + blank},
                                                     {row.value(u"date") + blank},
                                                     {datecridi + blank}},
                                                    9),
                                      pdf::divider(kLineRule)}));
    }
    blocks.push_back(pdf::divider());
    // The 64-bit sums are printed as reals, so an outstanding total of 3000 reads "3000.0".
    blocks.push_back(docs::cellRow({{u"Crédit:"_s + docs::amount(double(outstanding)) + u" DA:"_s},
                                    {u"Versement:"_s + docs::amount(double(paid)) + u" DA:"_s}},
                                   12));
    blocks.push_back(pdf::divider());
    blocks.push_back(pdf::space(1));
    blocks.push_back(docs::ruleLine());
    blocks.push_back(pdf::space(1));
    blocks.push_back(pdf::text(u" PLM_INFO : "_s + data.vendorPhone + blank, 13)
                         .padded(210)
                         .aligned(pdf::Align::Start));
    blocks.push_back(pdf::space(5));
    blocks.push_back(docs::ruleLine());

    pdf::Page page;
    page.margins = QMarginsF(20, 20, 20, 20);
    // Flow lets the content run onto further pages, each of which starts with the repeated
    // heading.
    page.flow = true;
    page.repeatedHeading = heading;
    page.content = pdf::column(std::move(blocks));
    pdf::Document document;
    document.version = QPagedPaintDevice::PdfVersion_1_6;
    document.pages.push_back(std::move(page));
    return document;
}

void printCreditSlip(const CreditSlipData& data, QObject* context, PrintService::Done done)
{
    // The slip is built before anything is printed, so a failure reaches `done` and printDirect()
    // is never called.
    Result<pdf::Document> slip = creditSlipDocument(data);
    if (!slip) {
        done({PrintService::Outcome::Failed, slip.error()});
        return;
    }
    // The builder returns a copy of the captured document on every call, so the layout the dialog
    // proposes changes nothing.
    printDirect([document = std::move(slip).value()](
                    const QPageLayout&) -> Result<pdf::Document> { return document; },
                context, std::move(done));
}

} // namespace shop
