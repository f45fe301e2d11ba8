#include "documents/labelsheet.h"

#include "documents/elements.h"

#include <QDebug>

namespace shop::labelsheet {

MyApp::MyApp(const QString& nomproduit, const QString& textexp, const QString& codebar,
             const QString& prixt, qint64 qt, qint64 qtimprime, QWidget* parent)
    : DocumentScreen(PreviewSettings{}, parent), nomproduit(nomproduit), textexp(textexp),
      codebar(codebar), prixt(prixt), qt(qt), qtimprime(qtimprime)
{
    m_prefs = getboutique();
}

Result<pdf::Document> MyApp::_generatePdf(const QPageLayout&) const
{
    qDebug().noquote() << "qt:" << qt;
    const QString vcard = docs::shopVCard(m_prefs.boutique, m_prefs.telephone, m_prefs.facebook);
    // A label is one page and the printer drops what leaves it. The codes keep their sizes;
    // the two names are kept to the room left beside and above them (at most 11 points for
    // the product, the QR code's height for the shop), shrinking and then cut short, so that
    // a long or an Arabic name can never push the QR code off the bottom of the label.
    const pdf::Node label = pdf::column({
        pdf::text(nomproduit, 7).within(11, 4),
        pdf::code128(codebar, 86, 15),
        pdf::text(QStringLiteral("Prix:") + prixt + QStringLiteral(" DA"), 11),
        pdf::text(textexp, 4.2),
        pdf::row({pdf::qr(vcard, 19, 15.5),
                  pdf::text(QStringLiteral(" ") + m_prefs.boutique, 10).flexed(1).within(15.5, 4)}),
    });

    pdf::Page page;
    page.width = 110;
    page.height = 60;
    page.flow = true;
    std::vector<pdf::Node> labels;
    for (qint64 i = 0; i < qtimprime; ++i)
        labels.push_back(label);
    page.content = pdf::column(std::move(labels));
    pdf::Document document;
    document.pages.push_back(page);
    return document;
}

} // namespace shop::labelsheet
