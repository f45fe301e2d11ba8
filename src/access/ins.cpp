#include "ins.h"

#include "access/shopprofileform.h"
#include "platform/filedialogs.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "widgets/backdrop.h"
#include "widgets/logobutton.h"
#include "widgets/navigator.h"

#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace shop {

ins::ins(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ins"));
    // Its texts are French in every shop: it reads left to right in an Arabic one too.
    setLayoutDirection(Qt::LeftToRight);
    PreferenceStore& store = PreferenceStore::instance();
    m_vir = store.text(QLatin1String(keys::vir)).value_or(QString());

    auto* backdrop = new Backdrop(QStringLiteral(":/image/unnamed.jpg"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(backdrop);

    m_form = new ShopProfileForm(ShopProfileForm::Kind::WithShopKind);
    backdrop->place(m_form, QRectF(0.30, 0.20, 0.40, 0.75));
    m_logo = new LogoButton;
    m_logo->setObjectName(QStringLiteral("logo"));
    backdrop->place(m_logo, QRectF(0.44, 0.05, 0.10, 0.14));

    connect(m_form, &ShopProfileForm::shopKindChosen, this, [](const QString& kind) {
        PreferenceStore::instance().setText(QLatin1String(keys::typedeboutique), kind);
    });
    connect(m_form, &ShopProfileForm::next, this, &ins::submit);
    connect(m_logo, &LogoButton::clicked, this, &ins::chooseLogo);

    // The keys go to the first field from the start: the shop's name.
    if (QLineEdit* first = m_form->field(QLatin1String(keys::boutique))) {
        first->setFocus(Qt::OtherFocusReason);
        QTimer::singleShot(0, first, qOverload<>(&QWidget::setFocus));
    }

    if (m_vir == QLatin1String(values::yes)) {
        // Registered already: give way to the login as soon as this screen is shown.
        QTimer::singleShot(0, this, [] {
            if (Navigator* nav = Navigator::instance())
                nav->replace(QStringLiteral("inscription"));
        });
    }
}

void ins::chooseLogo()
{
    const QStringList files = chooseFilesToOpen(this, QString(), logoExtensions());
    m_chosenLogo = files.isEmpty() ? std::nullopt : std::optional<QString>(files.first());
    m_logo->setPicture(m_chosenLogo.value_or(QString()));
}

void ins::submit()
{
    storeShopProfile(PreferenceStore::instance(), *m_form, m_chosenLogo);
    if (Navigator* nav = Navigator::instance())
        nav->replace(QStringLiteral("inscription"));
}

} // namespace shop
