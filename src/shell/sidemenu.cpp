#include "sidemenu.h"

#include "widgets/language.h"
#include "widgets/themecolour.h"
#include "shell/homepages.h"
#include "widgets/icons.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace shop {
namespace {

// The selected item's label and icon are white; the others black at 54 % opacity.
const QColor kSelectedInk(Qt::white);
const QColor kInk(0, 0, 0, 138);

QString rgba(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

} // namespace

SideMenu::SideMenu(const Language& language, const QColor& accent, QWidget* parent)
    : QWidget(parent), m_accent(accent)
{
    setObjectName(QStringLiteral("sideMenu"));
    setAttribute(Qt::WA_StyledBackground);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    for (int i = 0; i < kHomePageCount; ++i) {
        const HomePage& page = homePage(i);
        auto* item = new QToolButton;
        item->setObjectName(QStringLiteral("menuItem%1").arg(i));
        item->setText(language.pick(QString::fromUtf8(page.french), QString::fromUtf8(page.arabic)));
        item->setIconSize(QSize(24, 24));
        item->setFixedHeight(50);
        item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        item->setCheckable(true);
        item->setAutoRaise(true);
        connect(item, &QToolButton::clicked, this, [this, i] {
            // The page shown stays as it is (a counter keeps its cart): only the press's
            // unchecking of the item is undone.
            if (i == m_selected)
                m_items[i]->setChecked(true);
            else
                select(i);
        });
        m_items.append(item);
        m_layout->addWidget(item);
    }
    m_layout->addStretch();
    m_items.first()->setChecked(true);
    recolour();
    setCompact(false);
}

void SideMenu::setHeader(QWidget* header, QWidget* compactHeader)
{
    m_header = header;
    m_layout->insertWidget(0, header);
    header->setVisible(!m_compact);
    m_compactHeader = compactHeader;
    if (compactHeader) {
        m_layout->insertWidget(1, compactHeader, 0, Qt::AlignHCenter);
        compactHeader->setVisible(m_compact);
    }
}

void SideMenu::select(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_selected = index;
    for (int i = 0; i < m_items.size(); ++i)
        m_items[i]->setChecked(i == index);
    recolour();
    restyle();
    emit selected(index);
}

void SideMenu::setCompact(bool compact)
{
    m_compact = compact;
    setFixedWidth(compact ? 50 : 300);
    for (int i = 0; i < m_items.size(); ++i) {
        QToolButton* item = m_items[i];
        item->setToolButtonStyle(compact ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        // Only the compact menu explains its icons.
        item->setToolTip(!compact ? QString()
                         : i == 0 ? QStringLiteral("This is a tooltip for Dashboard item")
                                  : item->text());
    }
    if (m_header)
        m_header->setVisible(!compact);
    if (m_compactHeader)
        m_compactHeader->setVisible(compact);
    restyle();
}

void SideMenu::recolour()
{
    for (int i = 0; i < m_items.size(); ++i) {
        const QColor ink = i == m_selected ? kSelectedInk : kInk;
        m_items[i]->setIcon(icons::icon(QString::fromLatin1(homePage(i).icon), ink, ink));
    }
}

void SideMenu::restyle()
{
    QColor background = m_accent;
    background.setAlpha(alphaByte(220));
    QColor hover = m_accent;
    hover.setAlpha(alphaByte(200));
    setStyleSheet(QStringLiteral(
        "#sideMenu { background: %1; }"
        "#sideMenu QToolButton { font-size: 17px; color: %4; border: none; "
        "  text-align: left; padding-left: 12px; }"
        "#sideMenu QToolButton:hover { background: %2; }"
        "#sideMenu QToolButton:checked { background: %3; color: %5; }")
                      .arg(rgba(background), rgba(hover), rgba(m_accent), rgba(kInk),
                           rgba(kSelectedInk)));
}

} // namespace shop
