#pragma once

#include "widgets/countbadge.h"
#include "widgets/language.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

class QLabel;

class QHBoxLayout;

namespace shop {

class Marquee;

// The home screen's app bar: the shop name, the vendor's scrolling contact line, and the
// action places 1 to 7 (logout, bon recall, low-stock alerts with their count, add client,
// repairs for phone shops, expiry alerts with their count for cosmetics shops, today's sales).
class HomeAppBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 40;

    struct Setup {
        QString boutique;
        QString typedeboutique;
        Language language = Language::arabic();
        QColor accent;
        QString vendorPhone;
        QString vendorPage;
    };
    enum Place { Logout = 1, Recall, LowStock, AddClient, Repairs, Expiry, TodaySales };

    explicit HomeAppBar(const Setup& setup, QWidget* parent = nullptr);

    // The vendor's contact line in the screen's language.
    static QString bannerText(const Language& language, const QString& phone, const QString& page);

    // The button of a place; null when the shop kind does not show it.
    QToolButton* place(Place which) const;
    CountBadge* lowStockBadge() const { return m_lowStock; }
    CountBadge* expiryBadge() const { return m_expiry; }
    Marquee* banner() const { return m_banner; }

    // The lengths of the home's low-stock and expiry lists, shown after a turn of the loop.
    void showCounts(qsizetype lowStock, qsizetype expiry);

signals:
    // Places whose dialog or panel belongs to the home screen.
    void recallRequested();
    void addClientRequested();
    void todaySalesRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* addPlace(Place which, const QString& icon, const QString& tooltip);

    QList<QToolButton*> m_places; // index Place - 1
    // Each place's button and the name of its icon, painted in the ink of the bar.
    QHash<QToolButton*, QString> m_icons;
    Marquee* m_banner = nullptr;
    QLabel* m_title = nullptr;         // the shop name
    int m_titlePixels = 40;            // the name's size when it has room
    QHBoxLayout* m_trailing = nullptr; // the name and the places
    CountBadge* m_lowStock = nullptr;
    CountBadge* m_expiry = nullptr;
};

} // namespace shop
