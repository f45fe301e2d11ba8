#pragma once

#include "documents/documentscreen.h"

#include <QDate>

namespace shop {

// The end of a six-month warranty: six months on, the day kept, or the last day of the
// month where that month is shorter (31 August -> 28 February).
QDate warrantyExpiry(QDate sold);

// The warranty certificate of one product of the cart: one A4 page, two boxes of conditions
// and the seller's and the buyer's coupons, every fixed text in Arabic. The sale date and
// the expiry are both taken from the one date read when the screen opens, so a rebuild after
// midnight prints the same pair. It stores nothing.
class garanter : public DocumentScreen
{
    Q_OBJECT
public:
    garanter(const QString& nomarticle, const QString& nomboutique, const QString& prixvente,
             const QString& numfacture, const QString& nomclient, const QString& adrasseclient,
             const QString& telclient, QWidget* parent = nullptr);

    Result<pdf::Document> _generatePdf(const QPageLayout& proposed) const override;
    // Its openers show it in a dialog of this size unless they size the dialog themselves.
    QSize sizeHint() const override;

    const QString nomarticle;
    const QString nomboutique;
    const QString prixvente; // printed as given
    const QString numfacture;
    const QString nomclient;
    const QString adrasseclient;
    const QString telclient;

    QString dategarantie() const { return m_dategarantie; }
    QString saleDate() const { return m_saleDate; }

    // The badge, compiled into the program.
    static constexpr char badgePath[] = ":/image/grt.png";

private:
    void getdate();

    QString m_logo;
    QString m_saleDate;
    QString m_dategarantie;
};

} // namespace shop
