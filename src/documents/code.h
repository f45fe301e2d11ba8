#pragma once

#include "documents/documentscreen.h"
#include "records/serverrow.h"

#include <QList>

namespace shop {

// The sale ticket of one purchase, shown in a print preview; `codebou` is the clothing
// shop's, with a size column and the vendor's contact card as QR code.
class code : public DocumentScreen
{
    Q_OBJECT
public:
    code(const QString& nomboutique, double total, const QList<ServerRow>& lignes,
         double verssement, double cridi, const QString& nomclient = {},
         const QString& prenomclient = {}, const QString& telclient = {}, qint64 numbon = 0,
         QWidget* parent = nullptr);

    Result<pdf::Document> _generatePdf(const QPageLayout& proposed) const override;

    const QString nomboutique;
    const double total;
    const QList<ServerRow> lignes;
    const double verssement;
    const double cridi;
    const QString nomclient;
    const QString prenomclient; // not printed
    const QString telclient;    // not printed
    const qint64 numbon;

protected:
    code(bool sizes, const QString& nomboutique, double total, const QList<ServerRow>& lignes,
         double verssement, double cridi, const QString& nomclient, const QString& prenomclient,
         const QString& telclient, qint64 numbon, QWidget* parent);

    DocumentPreferences m_prefs;

private:
    const bool m_sizes;
};

class codebou : public code
{
    Q_OBJECT
public:
    codebou(const QString& nomboutique, double total, const QList<ServerRow>& lignes,
            double verssement, double cridi, const QString& nomclient = {},
            const QString& prenomclient = {}, const QString& telclient = {}, qint64 numbon = 0,
            QWidget* parent = nullptr);
};

} // namespace shop
