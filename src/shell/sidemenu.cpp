#include "sidemenu.h"

#include "shell/homepages.h"
#include "widgets/icons.h"
#include "widgets/language.h"
#include "widgets/theme.h"
#include "widgets/themecolour.h"

#include <QEvent>
#include <QGuiApplication>

#include <QScrollArea>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>

#include <QVBoxLayout>
#include <functional>

#include <algorithm>

namespace shop {

using namespace Qt::StringLiterals;

namespace {

// The selected item's label and icon are white; the others black at 54 % opacity. On a ground
// where these do not read (a light theme colour, the dark theme under a see-through menu) they
// take the ink that does: the other of black and white, at the same opacity where that reads.
const QColor kSelectedInk(Qt::white);
const QColor kInk(0, 0, 0, 138);
// Pixels: an item's height where the menu has room, and the least it takes before it scrolls.
constexpr int kItemHeight = 50;
constexpr int kLeastItemHeight = 40;
// Pixels between an open item's edge and its icon.
constexpr int kItemPadding = 12;

QColor windowColour()
{
    return QGuiApplication::palette().color(QPalette::Window);
}

QString rgba(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

// An item of the open menu right to left: its panel as the style sheet paints it (the hover
// and the selected ground), then the icon at the right edge and the label right beside it. The
// style lays a wide button's label at the far end from its icon in that direction.
class MenuItem : public QToolButton
{
public:
    explicit MenuItem(std::function<QColor()> ink) : m_ink(std::move(ink)) {}

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (layoutDirection() != Qt::RightToLeft ||
            toolButtonStyle() != Qt::ToolButtonTextBesideIcon) {
            QToolButton::paintEvent(event);
            return;
        }
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        const QString label = option.text;
        option.text.clear();
        option.icon = QIcon();
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
        const QRect room = rect().adjusted(0, 0, -kItemPadding, 0);
        const QRect iconAt(room.right() + 1 - iconSize().width(),
                           (height() - iconSize().height()) / 2, iconSize().width(),
                           iconSize().height());
        icon().paint(&painter, iconAt);
        const QRect textAt(room.left(), 0, iconAt.left() - 6 - room.left(), height());
        painter.setPen(m_ink());
        painter.drawText(textAt, Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter,
                         fontMetrics().elidedText(label, Qt::ElideRight, textAt.width()));
    }

private:
    std::function<QColor()> m_ink;
};

} // namespace

SideMenu::SideMenu(const Language& language, const QColor& accent, QWidget* parent)
    : QWidget(parent), m_accent(accent)
{
    setObjectName(QStringLiteral("sideMenu"));
    setAttribute(Qt::WA_StyledBackground);
    // The items scroll: a short screen (768 pixels, less a window manager's panel) shows the
    // header and the first items, and the window never grows past the screen to hold them all.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("sideMenuScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("sideMenuItems"));
    m_scroll->setWidget(content);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->viewport()->installEventFilter(this);
    outer->addWidget(m_scroll);
    m_layout = new QVBoxLayout(content);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    for (int i = 0; i < kHomePageCount; ++i) {
        auto* item = new MenuItem([this, i] { return ink(i); });
        item->setObjectName(QStringLiteral("menuItem%1").arg(i));
        item->setIconSize(QSize(24, 24));
        item->setFixedHeight(kItemHeight);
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
    setLanguage(language);
    m_items.first()->setChecked(true);
    setCompact(false);
    // The inks depend on the theme's window under the see-through menu.
    followTheme(this, [this] {
        recolour();
        restyle();
    });
}

SideMenu::Inks SideMenu::inks() const
{
    QColor background = m_accent;
    background.setAlpha(alphaByte(220));
    QColor hover = m_accent;
    hover.setAlpha(alphaByte(200));
    // The menu's ground is the theme colour at low opacity over the window; the hovered and
    // the selected item's, the theme colour again over that.
    const QColor menuGround = shownOver(background, windowColour());
    const QColor hoverGround = shownOver(hover, menuGround);
    const QColor selectedGround = shownOver(m_accent, menuGround);

    Inks inks;
    inks.selected = keptOrInk(kSelectedInk, selectedGround);
    // The other items: black at 54 % where it reads, else the ground's own ink at 54 %,
    // deepened as far as it takes on the plain and the hovered ground alike.
    if (contrastRatio(shownOver(kInk, menuGround), menuGround) >= 4.5 &&
        contrastRatio(shownOver(kInk, hoverGround), hoverGround) >= 4.5) {
        inks.other = kInk;
    } else {
        QColor ink = inkOn(menuGround);
        ink.setAlpha(kInk.alpha());
        inks.other = readableOn(readableOn(shownOver(ink, menuGround), menuGround), hoverGround);
    }
    return inks;
}

QColor SideMenu::ink(int index) const
{
    const Inks chosen = inks();
    return index == m_selected ? chosen.selected : chosen.other;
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
    fitItems();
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

void SideMenu::setLanguage(const Language& language)
{
    for (int i = 0; i < m_items.size(); ++i) {
        const HomePage& page = homePage(i);
        m_items[i]->setText(
            language.pick(QString::fromUtf8(page.french), QString::fromUtf8(page.arabic)));
    }
    m_rightToLeft = language.direction() == Qt::RightToLeft;
    setCompact(m_compact);
}

void SideMenu::setCompact(bool compact)
{
    m_compact = compact;
    setFixedWidth(compact ? 50 : 300);
    for (int i = 0; i < m_items.size(); ++i) {
        QToolButton* item = m_items[i];
        item->setToolButtonStyle(compact ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        // Only the compact menu explains its icons, each by its own label in the menu's
        // language (the first item too: a placeholder sentence in English told a seller nothing).
        item->setToolTip(compact ? item->text() : QString());
    }
    if (m_header)
        m_header->setVisible(!compact);
    if (m_compactHeader)
        m_compactHeader->setVisible(compact);
    restyle();
    fitItems();
}

bool SideMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        fitItems();
    return QWidget::eventFilter(watched, event);
}

void SideMenu::fitItems()
{
    if (m_items.isEmpty())
        return;
    // What the header and any other row above the items take, at the items' present height.
    const int items = int(m_items.size());
    const int others =
        m_scroll->widget()->minimumSizeHint().height() - items * m_items.first()->minimumHeight();
    const int share = (m_scroll->viewport()->height() - others) / items;
    const int height = std::clamp(share, kLeastItemHeight, kItemHeight);
    if (height == m_items.first()->minimumHeight())
        return;
    for (QToolButton* item : std::as_const(m_items))
        item->setFixedHeight(height);
}

void SideMenu::recolour()
{
    const Inks chosen = inks();
    for (int i = 0; i < m_items.size(); ++i) {
        const QColor ink = i == m_selected ? chosen.selected : chosen.other;
        m_items[i]->setIcon(icons::icon(QString::fromLatin1(homePage(i).icon), ink, ink));
    }
}

void SideMenu::restyle()
{
    QColor background = m_accent;
    background.setAlpha(alphaByte(220));
    QColor hover = m_accent;
    hover.setAlpha(alphaByte(200));
    const Inks ink = inks();
    setStyleSheet(
        QStringLiteral("#sideMenu { background: %1; }"
                       "#sideMenuScroll, #sideMenuItems { background: transparent; }"
                       "#sideMenu QToolButton { font-size: 17px; color: %4; border: none; "
                       "  text-align: left; padding-%6: %7px; }"
                       "#sideMenu QToolButton:hover { background: %2; }"
                       "#sideMenu QToolButton:checked { background: %3; color: %5; }")
            .arg(rgba(background), rgba(hover), rgba(m_accent), rgba(ink.other), rgba(ink.selected),
                 m_rightToLeft ? u"right"_s : u"left"_s, QString::number(kItemPadding)));
}

} // namespace shop
