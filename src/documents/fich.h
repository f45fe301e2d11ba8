#pragma once

#include "documents/documentscreen.h"
#include "records/serverrow.h"

#include <QList>

namespace shop {

// The repair sheet handed to the client when a repair order is taken: a roll ticket with
// the client, the device, its parts, the repairer, the price and the two dates. Nothing on
// it is parsed and it reads no file.
class fich : public DocumentScreen
{
    Q_OBJECT
public:
    fich(const QString& nomboutique, const QString& nomclient, const QString& nomclient2,
         const QString& modele, const QString& remarque, const QString& dateretour,
         const QString& total, const QList<ServerRow>& fiche, QWidget* parent = nullptr);

    Result<pdf::Document> _generatePdf(const QPageLayout& proposed) const override;

    const QString nomboutique;
    const QString nomclient;
    const QString nomclient2; // not printed
    const QString modele;
    const QString remarque; // not printed
    const QString dateretour;
    const QString total;
    const QList<ServerRow> fiche;

private:
    DocumentPreferences m_prefs;
};

} // namespace shop
