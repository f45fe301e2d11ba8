#include "widgets/readablecolour.h"

#include "widgets/theme.h"

#include <QGuiApplication>
#include <QWidget>

namespace shop {

QColor readableOnTheme(const QColor& wanted, QPalette::ColorRole ground, double ratio)
{
    return readableOn(wanted, QGuiApplication::palette().color(ground), ratio);
}

void followReadable(QWidget* host, const QColor& wanted, QPalette::ColorRole ground,
                    std::function<void(const QColor& shown)> apply, double ratio)
{
    // The ink on a see-through fill is the window's: it flips exactly when the theme does.
    followInk(host, Qt::transparent,
              [wanted, ground, ratio, apply = std::move(apply)](const QColor&) {
                  apply(readableOnTheme(wanted, ground, ratio));
              });
}

QColor whiteUnlessFaint(const QColor& fill, double ratio)
{
    const QColor ground = shownOver(fill, QGuiApplication::palette().color(QPalette::Window));
    return contrastRatio(Qt::white, ground) + 1e-9 >= ratio ? QColor(Qt::white) : inkOn(fill);
}

void showReadable(QWidget* label, const QColor& wanted)
{
    followReadable(label, wanted, QPalette::Window, [label](const QColor& shown) {
        label->setStyleSheet(QStringLiteral("color: %1;").arg(shown.name()));
    });
}

} // namespace shop
