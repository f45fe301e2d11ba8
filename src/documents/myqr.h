#pragma once

#include "documents/documentscreen.h"

namespace shop {

// The shop QR card: one A4 page with the shop's name, its contact card as a large QR code
// and "SCANNEZ MOI" framed under it. A shop profile key never saved prints as "null".
class My_qr : public DocumentScreen
{
    Q_OBJECT
public:
    explicit My_qr(QWidget* parent = nullptr);

    Result<pdf::Document> _generatePdf(const QPageLayout& proposed) const override;
    // Its openers show it in a dialog of this size unless they size the dialog themselves.
    QSize sizeHint() const override;

private:
    void getboutique();

    QString m_boutique;
    QString m_facebook;
    QString m_telephone;
};

} // namespace shop
