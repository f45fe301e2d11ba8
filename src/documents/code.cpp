/*
 * Builds the sale ticket PDF for the code and codebou screens. Both public constructors forward to
 * the protected one, which reads the document preferences once and keeps a sizes flag. Each time
 * the preview calls _generatePdf(), that flag picks the ticket layout and the QR content. Every
 * build writes each line's fields to the debug log, and codebou logs them once more at
 * construction.
 */
#include "documents/code.h"

#include "documents/elements.h"
#include "documents/saleticket.h"
#include "documents/vendorcard.h"
#include "records/clock.h"

#include <QDebug>

namespace shop {
namespace {

void logLines(const QList<ServerRow>& lignes)
{
    // Each row becomes one console line of key=value pairs joined by ", ", after "ligne:".
    for (const ServerRow& line : lignes) {
        QStringList fields;
        for (const QString& key : line.keys())
            fields.append(key + QLatin1Char('=') + line.value(key));
        qDebug().noquote() << "ligne:" << fields.join(QStringLiteral(", "));
    }
}

} // namespace

code::code(const QString& nomboutique, double total, const QList<ServerRow>& lignes,
           double verssement, double cridi, const QString& nomclient, const QString& prenomclient,
           const QString& telclient, qint64 numbon, QWidget* parent)
    : code(false, nomboutique, total, lignes, verssement, cridi, nomclient, prenomclient, telclient,
           numbon, parent)
{
}

code::code(bool sizes, const QString& nomboutique, double total, const QList<ServerRow>& lignes,
           double verssement, double cridi, const QString& nomclient, const QString& prenomclient,
           const QString& telclient, qint64 numbon, QWidget* parent)
    : DocumentScreen(ticketPreviewSettings(), parent), nomboutique(nomboutique), total(total),
      lignes(lignes), verssement(verssement), cridi(cridi), nomclient(nomclient),
      prenomclient(prenomclient), telclient(telclient), numbon(numbon), m_sizes(sizes)
{
    // The preferences are read once here, so each later build of this screen's ticket uses these
    // values.
    m_prefs = getmotdepass();
}

Result<pdf::Document> code::_generatePdf(const QPageLayout&) const
{
    // Logging happens on every build, so a preview rebuilt for printing logs the lines again.
    logLines(lignes);
    TicketData data;
    // A null shop name becomes an empty text; a non-null name passes as it is.
    data.shopName = nomboutique.isNull() ? QStringLiteral("") : nomboutique;
    data.phone = m_prefs.telephone;
    data.seller = m_prefs.user;
    data.logoPath = m_prefs.logo;
    // codebou's QR carries vendorVCard(). The plain ticket carries the shop's card with its phone
    // marked as a work number.
    data.qrContent = m_sizes ? vendorVCard()
                             : docs::shopVCard(nomboutique, m_prefs.telephone, m_prefs.facebook,
                                               docs::VCardPhone::Work);
    for (const ServerRow& row : lignes)
        data.lines.append(TicketLine::fromRow(row));
    data.total = total;
    data.credit = cridi;
    data.versement = verssement;
    data.clientName = nomclient;
    // The default numbon of 0 prints as "0".
    data.bonNumber = QString::number(numbon);
    // The date is taken at each build, not when the screen opened, so a preview rebuilt later
    // shows the later time.
    data.date = Clock::now();
    return ticketDocument(m_sizes ? TicketLayout::SaleWithSizes : TicketLayout::Sale, data);
}

codebou::codebou(const QString& nomboutique, double total, const QList<ServerRow>& lignes,
                 double verssement, double cridi, const QString& nomclient,
                 const QString& prenomclient, const QString& telclient, qint64 numbon,
                 QWidget* parent)
    : code(true, nomboutique, total, lignes, verssement, cridi, nomclient, prenomclient, telclient,
           numbon, parent)
{
    // This logs the lines once at construction, in addition to the log line from each build.
    logLines(lignes);
}

} // namespace shop
