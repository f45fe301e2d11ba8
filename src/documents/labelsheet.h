#pragma once

#include "documents/documentscreen.h"

namespace shop::labelsheet {

// The barcode label sheet of one product: `qtimprime` labels of 110 x 60 points, one a page,
// for a label printer. (Its own module: the root application class has the same name.)
class MyApp : public DocumentScreen
{
    Q_OBJECT
public:
    MyApp(const QString& nomproduit, const QString& textexp, const QString& codebar,
          const QString& prixt, qint64 qt, qint64 qtimprime, QWidget* parent = nullptr);

    Result<pdf::Document> _generatePdf(const QPageLayout& proposed) const override;

    const QString nomproduit;
    const QString textexp; // "exp: ..." in a cosmetics shop, else empty
    const QString codebar;
    const QString prixt;    // printed as given
    const qint64 qt;        // only written to the console
    const qint64 qtimprime; // number of labels; none when 0 or less

private:
    DocumentPreferences m_prefs;
};

} // namespace shop::labelsheet
