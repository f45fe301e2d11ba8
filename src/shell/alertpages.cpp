/*
 * Builds two alert pages on one base. On each showing, and on each resize while visible, ged()
 * reads vessale.php as the catalogue. The first successful answer starts a single read of
 * venteh.php, whose rows calcule() passes with the catalogue to the subclass's select(). m_loading
 * allows one catalogue read at a time and hides the list meanwhile. The selection in m_rest is
 * redrawn after every catalogue answer but computed only once. notifc and notifc1 each supply the
 * rule, the row wording and a setting read from their own preference.
 */
#include "shell/alertpages.h"

#include "records/alertrules.h"
#include "records/clock.h"
#include "records/localserver.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "widgets/icons.h"
#include "widgets/navigator.h"
#include "widgets/theme.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace shop {

QString AlertPage::serverMessage()
{
    return QStringLiteral("activez votre exmp ou wapserveur");
}

AlertPage::AlertPage(const QString& name, const QString& title, std::optional<qint64> setting,
                     QWidget* parent)
    : QWidget(parent), m_setting(setting)
{
    setObjectName(name);
    // Fixed left to right, whatever the application's direction.
    setLayoutDirection(Qt::LeftToRight);
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    auto* back = new QToolButton;
    back->setObjectName(QStringLiteral("back"));
    back->setIcon(icons::icon(QStringLiteral("arrow_back")));
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, [] {
        if (Navigator* nav = Navigator::instance())
            nav->pop();
    });
    auto* heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("title"));
    QFont big = heading->font();
    big.setPixelSize(24);
    big.setBold(true);
    heading->setFont(big);
    heading->setAlignment(Qt::AlignCenter);
    auto* top = new QHBoxLayout;
    top->addWidget(back);
    top->addWidget(heading, 1);
    // As wide as the arrow: the title stands in the middle of the page.
    top->addSpacing(back->sizeHint().width());
    layout->addLayout(top);

    m_message = new QLabel(serverMessage());
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_message, 1);
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("rows"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // A long product name takes a second line: the row's end ("ou MAX") stays in sight and
    // the page never scrolls sideways.
    m_list->setWordWrap(true);
    m_list->setTextElideMode(Qt::ElideNone);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A white page with a divider of height 5, black at 54 %, after each row; in the dark
    // theme the page takes the theme's ground and the dividers white, so that the rows, which
    // are written in the theme's text colour, read on it.
    followTheme(this, [this, name] {
        // followTheme runs this again on each theme change. The divider takes inkOn of the page
        // ground, and alpha 138 of 255 gives the 54 %.
        const QColor page = QGuiApplication::palette().color(QPalette::Base);
        const QColor divider = inkOn(page);
        // The object-name selector gives the background to this page only, not to its child
        // widgets.
        setStyleSheet(QStringLiteral("#%1 { background: %2; }").arg(name, page.name()));
        m_list->setStyleSheet(
            QStringLiteral("QListWidget::item { border-bottom: 5px solid rgba(%1,%2,%3,138); "
                           "padding: 8px; }")
                .arg(divider.red())
                .arg(divider.green())
                .arg(divider.blue()));
    });
    QFont rowFont = m_list->font();
    rowFont.setPixelSize(20);
    m_list->setFont(rowFont);
    m_list->hide();
    layout->addWidget(m_list, 1);
}

void AlertPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ged();
}

void AlertPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (isVisible())
        ged();
}

void AlertPage::ged()
{
    // A resize during a pending read starts no second read; the pending answer still draws.
    if (m_loading)
        return;
    m_loading = true;
    m_list->hide();
    m_message->show();
    LocalServer::read(QStringLiteral("vessale.php"), this, [this](const ReadResult& answer) {
        m_loading = false;
        // m_loading is already false here, so the next show or resize tries again, and the list
        // stays hidden.
        if (!answer.ok())
            return; // the message stays
        m_test = answer.rows;
        showRows();
        // Sales are read only after the first catalogue that arrives, and never again, so m_rest
        // is built from the catalogue held at that moment.
        if (!m_chainStarted) {
            m_chainStarted = true;
            getvente();
        }
    });
}

void AlertPage::getvente()
{
    LocalServer::read(QStringLiteral("venteh.php"), this, [this](const ReadResult& answer) {
        if (answer.ok())
            calcule(answer.rows);
    });
}

void AlertPage::calcule(const QList<ServerRow>& sales)
{
    m_rest = select(m_test, sales);
    // While a newer catalogue read is pending the list stays hidden; that read's answer calls
    // showRows with this m_rest.
    if (!m_loading)
        showRows();
}

void AlertPage::showRows()
{
    // Rebuilt from scratch each time; until calcule has run, m_rest is empty and the list shows no
    // rows.
    m_list->clear();
    for (const ServerRow& product : m_rest) {
        auto* item = new QListWidgetItem(rowText(product));
        item->setTextAlignment(Qt::AlignCenter);
        // Enabled but not selectable, in line with NoSelection on the list.
        item->setFlags(Qt::ItemIsEnabled);
        m_list->addItem(item);
    }
    m_message->hide();
    m_list->show();
}

// The threshold is read once, at construction, so a later change to the preference reaches only
// pages built afterwards.
notifc::notifc(QWidget* parent)
    : AlertPage(QStringLiteral("notifc"), QStringLiteral("Produits en fin de stock"),
                PreferenceStore::instance().whole(QLatin1String(keys::stock)), parent)
{
}

QList<ServerRow> notifc::select(const QList<ServerRow>& catalogue,
                                const QList<ServerRow>& sales) const
{
    // The sale lines are first reduced by alerts::soldCounts against the catalogue, and
    // alerts::lowStock compares that result with the threshold, which may be unset.
    return alerts::lowStock(catalogue, alerts::soldCounts(catalogue, sales), setting());
}

QString notifc::rowText(const ServerRow& product) const
{
    // An unset threshold prints as 0; threshold 5 and product Lait give " Il ne reste que 5 Lait
    // ou MAX".
    return u" Il ne reste que " + QString::number(setting().value_or(0)) + u' ' +
           product.value(u"nomproduit") + u" ou MAX";
}

notifc1::notifc1(QWidget* parent)
    : AlertPage(QStringLiteral("notifc1"), QStringLiteral("Produits proches de l'expiration"),
                PreferenceStore::instance().whole(QLatin1String(keys::date)), parent)
{
}

QList<ServerRow> notifc1::select(const QList<ServerRow>& catalogue, const QList<ServerRow>&) const
{
    // The sale lines are ignored: the rule gets today's date from Clock and the months setting,
    // which may be unset.
    return alerts::expiringAhead(catalogue, Clock::today(), setting());
}

QString notifc1::rowText(const ServerRow& product) const
{
    return u" vérifié la date de vous produit  " + product.value(u"nomproduit");
}

} // namespace shop
