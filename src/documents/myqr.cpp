#include "documents/myqr.h"

#include "documents/elements.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"

#include <QDebug>
#include <QScreen>

namespace shop {

My_qr::My_qr(QWidget* parent) : DocumentScreen(PreviewSettings{}, parent)
{
    getboutique();
}

QSize My_qr::sizeHint() const
{
    return screen()->availableSize() * 0.8;
}

void My_qr::getboutique()
{
    // Unlike the other documents, the card prints an unsaved key as "null".
    const auto read = [](const char* key) {
        return PreferenceStore::instance()
            .text(QString::fromLatin1(key))
            .value_or(QStringLiteral("null"));
    };
    m_boutique = read(keys::boutique);
    m_facebook = read(keys::facebook);
    m_telephone = read(keys::telephone);
    qDebug().noquote() << "boutique:" << m_boutique;
}

Result<pdf::Document> My_qr::_generatePdf(const QPageLayout&) const
{
    // A shop name in Arabic letters is set in the Arabic face, which the layer takes for
    // every letter the base face lacks.
    pdf::Node scan = pdf::frame(pdf::text(QStringLiteral("  SCANNEZ MOI  "), 45));
    scan.border = Qt::black;
    scan.borderWidth = 5;
    scan.radius = 10;

    pdf::Page page;
    page.margins = QMarginsF();
    page.flow = true;
    page.content = pdf::column({
        pdf::space(200),
        pdf::text(QStringLiteral(" ") + m_boutique, 45),
        pdf::space(20),
        pdf::qr(docs::shopVCard(m_boutique, m_telephone, m_facebook), 300, 300),
        pdf::space(20),
        scan,
    });
    pdf::Document document;
    // Qt writes PDF 1.4 or 1.6, not 1.5: the card is a 1.6 document.
    document.version = QPagedPaintDevice::PdfVersion_1_6;
    document.pages.push_back(std::move(page));
    return document;
}

} // namespace shop
