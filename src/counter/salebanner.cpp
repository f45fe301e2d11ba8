#include "counter/salebanner.h"

#include <QLabel>
#include <QPaintEvent>

#include "records/numberformat.h"
#include "widgets/theme.h"

namespace shop::sale {

QString bannerText(double total, double credit, const Language& language)
{
    if (language.isFrench())
        return u" Total:" + formatMoney(total) + u"DA " + u"    Crèdit:" + formatMoney(credit) +
               u"DA ";
    return u"المجموع " + formatMoney(total) + u" دج" + u"     الباقي: " + formatMoney(credit) +
           u"دج ";
}

namespace {

// The banner's figures in their large face, made smaller only as far as it takes for the
// whole line to fit the banner: a seven-figure total stays readable to its last digit.
class TotalsBanner : public QLabel
{
public:
    explicit TotalsBanner(int largest) : m_largest(largest)
    {
        QFont face(QStringLiteral("Share Tech Mono"));
        face.setPixelSize(largest);
        setFont(face);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        fit();
        QLabel::resizeEvent(event);
    }

    // The text changes without an event of its own: it is fitted before each painting.
    void paintEvent(QPaintEvent* event) override
    {
        fit();
        QLabel::paintEvent(event);
    }

private:
    void fit()
    {
        // The rounded ends take part of the width.
        const int room = contentsRect().width() - 2 * kRoundEnd;
        QFont face = font();
        int pixels = m_largest;
        face.setPixelSize(pixels);
        while (pixels > kSmallest && QFontMetrics(face).horizontalAdvance(text()) > room) {
            --pixels;
            face.setPixelSize(pixels);
        }
        if (face.pixelSize() != font().pixelSize())
            setFont(face);
    }

    static constexpr int kRoundEnd = 12;
    static constexpr int kSmallest = 8;
    int m_largest;
};

} // namespace

QLabel* totalsBanner(const QColor& colour, int fontPixels)
{
    auto* banner = new TotalsBanner(fontPixels);
    banner->setObjectName(QStringLiteral("totals"));
    banner->setAlignment(Qt::AlignCenter);
    // White on the theme colour, or black where white would not read on it (a light pick, or
    // the see-through fill over the light window); set again when the theme changes.
    followInk(banner, colour, [banner, colour](const QColor&) {
        const QColor ink = keptOrInk(Qt::white, colour, 4.5);
        banner->setStyleSheet(QStringLiteral("QLabel { background: rgba(%1, %2, %3, %4); color: %5;"
                                             " border-radius: 20px; }")
                                  .arg(colour.red())
                                  .arg(colour.green())
                                  .arg(colour.blue())
                                  .arg(colour.alpha())
                                  .arg(ink.name()));
    });
    return banner;
}

} // namespace shop::sale
