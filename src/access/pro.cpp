#include "pro.h"

#include "access/shopprofileform.h"
#include "platform/filedialogs.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "widgets/backdrop.h"
#include "widgets/icons.h"
#include "widgets/logobutton.h"
#include "widgets/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace shop {

pro::pro(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pro"));
    // Its texts are French in every shop: it reads left to right in an Arabic one too.
    setLayoutDirection(Qt::LeftToRight);
    PreferenceStore& store = PreferenceStore::instance();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("appBar"));
    auto* barLayout = new QHBoxLayout(bar);
    auto* back = new QToolButton;
    back->setObjectName(QStringLiteral("back"));
    // The arrow in the theme's text colour: the bar has no ground of its own.
    back->setIcon(icons::icon(QStringLiteral("arrow_back")));
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, [] {
        if (Navigator* nav = Navigator::instance())
            nav->pop();
    });
    barLayout->addWidget(back);
    barLayout->addWidget(new QLabel(QStringLiteral("profile de boutique")));
    barLayout->addStretch();
    layout->addWidget(bar);

    auto* backdrop = new Backdrop(QStringLiteral(":/image/inss2.gif"));
    layout->addWidget(backdrop, 1);
    m_form = new ShopProfileForm(ShopProfileForm::Kind::WithoutShopKind);
    m_form->fillFrom(store);
    backdrop->place(m_form, QRectF(0.30, 0.20, 0.40, 0.75));
    m_logo = new LogoButton;
    m_logo->setObjectName(QStringLiteral("logo"));
    m_logo->setPicture(store.text(QLatin1String(keys::logo)).value_or(QString()));
    backdrop->place(m_logo, QRectF(0.44, 0.05, 0.10, 0.14));

    connect(m_form, &ShopProfileForm::next, this, &pro::submit);
    connect(m_logo, &LogoButton::clicked, this, &pro::chooseLogo);
}

void pro::chooseLogo()
{
    const QStringList files = chooseFilesToOpen(this, QString(), logoExtensions());
    m_chosenLogo = files.isEmpty() ? std::nullopt : std::optional<QString>(files.first());
    // A cancelled choice falls back to the stored logo, which is what stays stored.
    m_logo->setPicture(m_chosenLogo.value_or(
        PreferenceStore::instance().text(QLatin1String(keys::logo)).value_or(QString())));
}

void pro::submit()
{
    storeShopProfile(PreferenceStore::instance(), *m_form, m_chosenLogo);
    // A login screen always stands alone: nothing of the session beneath it is kept to go
    // back to.
    if (Navigator* nav = Navigator::instance())
        nav->setRoot(QStringLiteral("inscription"));
}

} // namespace shop
