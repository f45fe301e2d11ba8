/*
 * Sizes a screen's widgets as shares of the screen's current size. A ScreenShares is a child of
 * the screen, named so that `of` can find it again, and it filters the screen's resize and show
 * events. On each new size it runs every stored sizing callback with the width and height, and it
 * skips a size it has already applied. roundButton and gap register such callbacks, and elevate
 * gives a card a drop shadow.
 */
#include "counter/screenshares.h"

#include "widgets/icons.h"
#include "widgets/theme.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QToolButton>
#include <QWidget>

namespace shop {

void elevate(QWidget* card, int elevation)
{
    auto* shadow = new QGraphicsDropShadowEffect(card);
    // The blur is twice the elevation and the offset half of it downward; for example, an
    // elevation of 4 gives a blur of 8 and an offset of 2.
    shadow->setBlurRadius(2.0 * elevation);
    shadow->setOffset(0, elevation / 2.0);
    shadow->setColor(QColor(0, 0, 0, 90));
    card->setGraphicsEffect(shadow);
}

ScreenShares::ScreenShares(QWidget* screen) : QObject(screen), m_screen(screen)
{
    setObjectName(QStringLiteral("screenShares"));
    screen->installEventFilter(this);
}

ScreenShares* ScreenShares::of(const QWidget* screen)
{
    // The static_cast relies on the name the constructor sets; when the screen has no such child,
    // this gives null.
    return static_cast<ScreenShares*>(
        screen->findChild<QObject*>(QStringLiteral("screenShares"), Qt::FindDirectChildrenOnly));
}

QWidget* ScreenShares::gap(double fw, double fh)
{
    return sized(new QWidget, fw, fh);
}

QToolButton* ScreenShares::roundButton(const QString& name, const QString& icon, const QString& tip,
                                       const QColor& colour, double fw)
{
    auto* button = new QToolButton;
    button->setObjectName(name);
    // White on the button's colour, black on the light ones (amber) where white does not show.
    button->setIcon(icons::icon(icon, keptOrInk(Qt::white, colour, 3.0)));
    button->setToolTip(tip);
    button->setFocusPolicy(Qt::NoFocus);
    add([button, colour, fw](int w, int) {
        // Example: a width of 1000 with fw 0.03 gives a 30-pixel icon, a 46-pixel button and a
        // radius of 23, which makes it fully round; the side never drops below 16.
        const int side = qMax(16, qRound(w * fw));
        button->setIconSize(QSize(side, side));
        button->setFixedSize(side + 16, side + 16);
        button->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: %2px; }")
                                  .arg(colour.name())
                                  .arg(qMin(30, (side + 16) / 2)));
    });
    return button;
}

int ScreenShares::width(double share) const
{
    constexpr int kMargins = 40;
    // The rounded share is capped at the screen width less 40 for margins, and never goes below 0.
    return qMax(0, qMin(qRound(share), m_screen->width() - kMargins));
}

void ScreenShares::setSize(QWidget* widget, int w, int h, double fw, double fh) const
{
    // A share of 0 or less leaves that dimension as it is.
    if (fw > 0)
        widget->setFixedWidth(width(w * fw));
    if (fh > 0)
        widget->setFixedHeight(qRound(h * fh));
}

void ScreenShares::setTextSize(QWidget* widget, int w, double fw)
{
    QFont font = widget->font();
    // The font is never set smaller than 9 pixels.
    font.setPixelSize(qMax(9, qRound(w * fw)));
    widget->setFont(font);
}

bool ScreenShares::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_screen && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        apply();
    // Returning false lets the screen still handle the event itself.
    return false;
}

void ScreenShares::apply()
{
    const QSize size = m_screen->size();
    // Repeated shows and resizes to the same size do not run the callbacks again.
    if (size == m_applied)
        return;
    m_applied = size;
    for (const Apply& apply : m_applies)
        apply(size.width(), size.height());
}

} // namespace shop
