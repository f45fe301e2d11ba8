#include "counter/counterview.h"

#include "counter/screenshares.h"
#include "widgets/language.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace shop {

QToolButton* counterButton(ScreenShares* shares, const Language& language,
                           const CounterAction& action, double iconShare,
                           std::function<void()> focusScan)
{
    QToolButton* button = shares->roundButton(
        QString::fromLatin1(action.name), QString::fromLatin1(action.icon),
        language.pick(action.french, action.arabic), action.colour, iconShare);
    QObject::connect(button, &QToolButton::clicked, button,
                     [focus = std::move(focusScan), run = action.run] {
                         focus();
                         if (run)
                             run();
                     });
    return button;
}

QLineEdit* outlinedField(QLineEdit* field, int radius)
{
    field->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid black; border-radius: %1px; padding: 6px; }")
            .arg(radius));
    return field;
}

void showScanLine(QLabel* line, const Language& language, bool empty)
{
    if (empty) {
        line->setText(language.pick(u"Entez Code Bar Du Produit", u"أدخل الرمز الشريطي للمنتج"));
        line->setStyleSheet(QStringLiteral("color: #d32f2f;"));
    } else {
        line->setText(language.pick(u"expl :25025115272752 ", u"مثال:25025115272752 "));
        line->setStyleSheet(QString());
    }
}

} // namespace shop
