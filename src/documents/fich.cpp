/*
 * Builds the repair sheet as one roll ticket from the values given to the constructor. The shop
 * name comes first, then the client, the model and one line for each part. The repairer, the
 * total, today's date and the return date follow, and a closing message ends it. The whole content
 * is one column of texts, spaces and rules on a single page.
 */
#include "documents/fich.h"

#include "documents/elements.h"
#include "records/clock.h"

namespace shop {

fich::fich(const QString& nomboutique, const QString& nomclient, const QString& nomclient2,
           const QString& modele, const QString& remarque, const QString& dateretour,
           const QString& total, const QList<ServerRow>& fiche, QWidget* parent)
    : DocumentScreen(
          [] {
              // The ticket preview settings are kept except for the page margin, which is set to 0
              // for this screen.
              PreviewSettings settings = ticketPreviewSettings();
              settings.pageMargin = 0;
              return settings;
          }(),
          parent),
      nomboutique(nomboutique), nomclient(nomclient), nomclient2(nomclient2), modele(modele),
      remarque(remarque), dateretour(dateretour), total(total), fiche(fiche)
{
    // Read once at construction; only its `user` is printed, as the repairer.
    m_prefs = getmotdepass();
}

Result<pdf::Document> fich::_generatePdf(const QPageLayout&) const
{
    // Item texts are set at the start of their line; the shop name, repairer, price and dates that
    // follow use plain `pdf::text` alignment.
    const auto left = [](const QString& text, double size) {
        return pdf::text(text, size).aligned(pdf::Align::Start);
    };
    std::vector<pdf::Node> items{
        pdf::text(QStringLiteral("---") + nomboutique + QStringLiteral("---"), 13),
        left(QStringLiteral("Nom: ") + nomclient, 12),
        pdf::space(5),
        left(QStringLiteral("modele: ") + modele, 12),
        pdf::space(5),
        left(QStringLiteral("Problem:"), 10),
        pdf::divider(),
    };
    // One line for each row's `nomproduit`; an empty `fiche` leaves nothing between the two
    // dividers.
    for (const ServerRow& part : fiche)
        items.push_back(left(part.value(u"nomproduit"), 10));
    // Read at each build, so a rebuild prints the time of that build and not the time the screen
    // opened.
    const QDateTime now = Clock::now();
    items.insert(items.end(), {
                                  pdf::space(5),
                                  pdf::divider(),
                                  pdf::text(QStringLiteral("Reparateur ") + m_prefs.user, 13),
                                  pdf::text(QStringLiteral("prix total ") + total, 15),
                                  pdf::text(QStringLiteral("La date de rpt:") +
                                                docs::dateText(now, QLatin1Char('/')),
                                            12),
                                  pdf::text(QStringLiteral("La date de lvr:") + dateretour, 12),
                                  docs::ruleLine(14),
                                  pdf::text(QStringLiteral("merci pour votre visite"), 12),
                                  docs::ruleLine(14),
                                  pdf::space(6),
                                  pdf::space(6),
                                  pdf::space(6),
                              });
    // PDF 1.4, with the whole ticket on its single page.
    pdf::Document document;
    document.version = QPagedPaintDevice::PdfVersion_1_4;
    document.pages.push_back(docs::rollPage(pdf::column(std::move(items))));
    return document;
}

} // namespace shop
