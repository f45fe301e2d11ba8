#include "admin/opp.h"

#include "settings/preferencestore.h"
#include "widgets/appbar.h"
#include "widgets/backdrop.h"
#include "widgets/navigator.h"
#include "widgets/theme.h"
#include "widgets/themecolour.h"

#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

namespace shop {

using namespace Qt::StringLiterals;

opp::opp(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"opp"_s);
    setLayoutDirection(Qt::LeftToRight); // French only, whatever the home's language
    const QColor colour = ThemeColour::read(PreferenceStore::instance()).colour();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeAppBar(u"paramaitre"_s, colour, {makeBackButton()}));

    auto* backdrop = new Backdrop(QStringLiteral(":/image/persone.png"));
    layout->addWidget(backdrop, 1);
    auto* card = new QFrame;
    card->setFrameShape(QFrame::StyledPanel);
    auto* cardLayout = new QVBoxLayout(card);
    m_add = new QPushButton(u"ajouter persone"_s);
    m_add->setObjectName(u"ajouterPersone"_s);
    // The amber is light in either theme: its text takes the ink that reads on it.
    m_add->setStyleSheet(filledButtonSheet(QColor(0xffc107), QColor(), u"padding: 12px;"_s));
    m_list = new QPushButton(u"le nembre persone"_s);
    m_list->setObjectName(u"nembrePersone"_s);
    m_list->setStyleSheet(u"QPushButton { background: black; color: white; padding: 12px; }"_s);
    cardLayout->addWidget(m_add);
    cardLayout->addWidget(m_list);
    // Centred in what remains after 5 % of the width on the left and 10 % of the height on top.
    backdrop->place(card, QRectF(0.05 + 0.95 * 0.3, 0.10 + 0.90 * 0.35, 0.95 * 0.4, 0));

    connect(m_add, &QPushButton::clicked, this, [] {
        if (Navigator* navigator = Navigator::instance())
            navigator->push(u"paramaitre"_s, {{u"back"_s, true}});
    });
    connect(m_list, &QPushButton::clicked, this, [] {
        if (Navigator* navigator = Navigator::instance())
            navigator->push(u"userh"_s, {{u"back"_s, true}});
    });
}

} // namespace shop
