#include "shell/homeappbar.h"

#include "widgets/icons.h"
#include "widgets/marquee.h"
#include "widgets/navigator.h"
#include "widgets/theme.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace shop {
namespace {

void pushScreen(const QString& name)
{
    if (Navigator* nav = Navigator::instance())
        nav->push(name);
}

} // namespace

QString HomeAppBar::bannerText(const Language& language, const QString& phone, const QString& page)
{
    if (language.isFrench())
        return u"||TELEPHONE : " + phone + u"  FACEBOOK : " + page +
               u" || BIENVENUE CHEZ NOUS PLM_INFO";
    return u" الهاتف: " + phone + u"   " + page + u" :الفيسبوك || PLM_INFO :مرحبا بكم في  ";
}

HomeAppBar::HomeAppBar(const Setup& setup, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("appBar"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(kHeight);
    setStyleSheet(QStringLiteral("#appBar { background: rgba(%1,%2,%3,%4); }")
                      .arg(setup.accent.red())
                      .arg(setup.accent.green())
                      .arg(setup.accent.blue())
                      .arg(setup.accent.alpha()));
    auto* bar = new QHBoxLayout(this);
    bar->setContentsMargins(4, 0, 4, 0);
    bar->setSpacing(0);

    // Half the bar for the leading area, the other half for the name and the places; the
    // banner takes its own share of the bar's width in there (resizeEvent). A name too long
    // for its half takes the leading area's room beyond the banner.
    auto* leading = new QWidget;
    leading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* leadingLayout = new QHBoxLayout(leading);
    leadingLayout->setContentsMargins(0, 0, 0, 0);
    m_banner = new Marquee(bannerText(setup.language, setup.vendorPhone, setup.vendorPage));
    m_banner->setObjectName(QStringLiteral("banner"));
    m_banner->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    leadingLayout->addWidget(m_banner);
    leadingLayout->addStretch();
    bar->addWidget(leading, 1);
    auto* trailing = new QWidget;
    trailing->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_trailing = new QHBoxLayout(trailing);
    m_trailing->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(trailing, 1);
    QHBoxLayout* layout = m_trailing;

    auto* title = new QLabel(setup.boutique);
    m_title = title;
    title->setObjectName(QStringLiteral("title"));
    QFont titleFont(QStringLiteral("Staatliches"));
    titleFont.setPixelSize(40);
    title->setMinimumHeight(0);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(title, 1);

    const Language& l = setup.language;
    const QString remarque = l.pick(u"Remarque", u"تعليق");
    connect(addPlace(Logout, QStringLiteral("logout"), {}), &QToolButton::clicked, this, [] {
        // The login alone: no key goes back to this session's screens.
        if (Navigator* nav = Navigator::instance())
            nav->setRoot(QStringLiteral("inscription"));
    });
    connect(addPlace(Recall, QStringLiteral("qr_code_scanner"),
                     l.pick(u"Recupiration des bons", u"تحصيل القسائم الشراء")),
            &QToolButton::clicked, this, &HomeAppBar::recallRequested);
    QToolButton* bell = addPlace(LowStock, QStringLiteral("notifications"), remarque);
    connect(bell, &QToolButton::clicked, this, [] { pushScreen(QStringLiteral("notifc")); });
    m_lowStock = new CountBadge(bell);
    m_lowStock->setObjectName(QStringLiteral("lowStockBadge"));
    connect(
        addPlace(AddClient, QStringLiteral("person_add"), l.pick(u"Ajouter Cleint", u"أضف الزبون")),
        &QToolButton::clicked, this, &HomeAppBar::addClientRequested);
    // Places 5 and 6 only for their shop kinds; an absent place takes no room.
    if (setup.typedeboutique == u"telphone") {
        connect(addPlace(Repairs, QStringLiteral("handyman"), l.pick(u"Rèparation", u"تصليح")),
                &QToolButton::clicked, this, [] { pushScreen(QStringLiteral("riparatione")); });
    } else {
        m_places.append(nullptr);
    }
    if (setup.typedeboutique == u"Cosmitique") {
        QToolButton* timer = addPlace(Expiry, QStringLiteral("timer"), remarque);
        connect(timer, &QToolButton::clicked, this, [] { pushScreen(QStringLiteral("notifc1")); });
        m_expiry = new CountBadge(timer);
        m_expiry->setObjectName(QStringLiteral("expiryBadge"));
    } else {
        m_places.append(nullptr);
    }
    connect(addPlace(TodaySales, QStringLiteral("shopping_cart"),
                     l.pick(u"Les ventes d'aujourd'hui", u"مبيعات اليوم")),
            &QToolButton::clicked, this, &HomeAppBar::todaySalesRequested);
    // The banner, the name and the icons are white, or black where white would not read on
    // the theme colour (a light colour, or the see-through one over the light window).
    followInk(this, setup.accent, [this, title, icons = m_icons](const QColor& ink) {
        QPalette banner = m_banner->palette();
        banner.setColor(QPalette::WindowText, ink);
        m_banner->setPalette(banner);
        title->setStyleSheet(QStringLiteral("color: %1;").arg(ink.name()));
        for (auto it = icons.cbegin(); it != icons.cend(); ++it)
            it.key()->setIcon(icons::icon(it.value(), ink));
    });
    for (CountBadge* badge : {m_lowStock, m_expiry}) {
        // Top-start corner: the top right on a right-to-left screen.
        if (badge && setup.language.direction() == Qt::RightToLeft)
            badge->move(badge->parentWidget()->width() - CountBadge::kSize, 0);
    }
}

void HomeAppBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // 27 % of the bar for the banner, in the leading half.
    const int banner = qRound(width() * 0.27);
    m_banner->setFixedWidth(banner);
    // The name whole: in the trailing half when it fits there, else with the leading area's
    // room beyond the banner, and only then smaller.
    const QMargins margins = layout()->contentsMargins();
    const int inside = width() - margins.left() - margins.right();
    int places = 0;
    for (const QToolButton* button : std::as_const(m_places))
        places += button ? button->width() + std::max(0, m_trailing->spacing()) : 0;
    const int half = inside / 2;
    const auto need = [this](int pixels) {
        QFont font = m_title->font();
        font.setPixelSize(pixels);
        return QFontMetrics(font).horizontalAdvance(m_title->text()) + 8;
    };
    const int room = std::max(0, inside - banner - places);
    int pixels = m_titlePixels;
    while (pixels > 16 && need(pixels) > room)
        --pixels;
    if (pixels != m_title->font().pixelSize()) {
        QFont font = m_title->font();
        font.setPixelSize(pixels);
        m_title->setFont(font);
    }
    const int titleRoom = inside - half - places;
    const int leading =
        need(pixels) <= titleRoom ? half : std::max(banner, inside - places - need(pixels));
    // Both areas ignore their contents' sizes: the stretches share the bar out exactly.
    auto* bar = static_cast<QHBoxLayout*>(layout());
    bar->setStretch(0, std::max(1, leading));
    bar->setStretch(1, std::max(1, inside - leading));
}

QToolButton* HomeAppBar::addPlace(Place which, const QString& icon, const QString& tooltip)
{
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("place%1").arg(int(which)));
    m_icons.insert(button, icon);
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(40, 40);
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    m_trailing->addWidget(button);
    m_places.append(button);
    return button;
}

QToolButton* HomeAppBar::place(Place which) const
{
    return m_places.value(int(which) - 1);
}

void HomeAppBar::showCounts(qsizetype lowStock, qsizetype expiry)
{
    m_lowStock->showCountSoon(lowStock);
    if (m_expiry)
        m_expiry->showCountSoon(expiry);
}

} // namespace shop
