/*
 * Builds the home screen. The constructor reads the shop's preferences into members, then builds
 * the app bar, the side menu with its header, and the stacked page area. The menu's selected
 * signal drives showPage, which keeps one page in the stack at a time and holds the counter page
 * back across switches. A one-second timer redraws the clock and refreshes today's sales only when
 * the minute changes. A language change in the preferences relabels the menu and rebuilds the app
 * bar and today's panel, because both take the language only when built.
 */
#include "myhomepage.h"

#include "admin/updatecheck.h"
#include "records/clock.h"
#include "settings/outsidesettings.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "shell/homeappbar.h"
#include "shell/homepages.h"
#include "shell/recall.h"
#include "shell/sidemenu.h"
#include "shell/todaypanel.h"
#include "shell/vent.h"
#include "widgets/clientdraft.h"
#include "widgets/elidedlabel.h"
#include "widgets/language.h"
#include "widgets/logobutton.h"
#include "widgets/navigator.h"
#include "widgets/themecolour.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace shop {
namespace {

// The default argument is evaluated on each call, so each call without a label makes a new
// parentless QLabel, which is owned by whatever layout it is added to.
QLabel* spacedLabel(int pixelSize, QLabel* label = new QLabel)
{
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    label->setFont(font);
    return label;
}

QString clockText(const QTime& t)
{
    // The hour without a leading zero, the minutes always in two digits: 9:05, 12:04 (a
    // seller glancing at "12:4" reads 12:40).
    return QString::number(t.hour()) + QLatin1Char(':') +
           QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0'));
}

} // namespace

MyHomePage::MyHomePage(QWidget* parent) : QWidget(parent), m_clientDraft(new ClientDraft(this))
{
    setObjectName(QStringLiteral("MyHomePage"));
    // These reads must come first: the app bar, menu, header and panel built below all take
    // m_accent, m_boutique, m_logoPath, m_user or m_motdepass from them.
    getall();
    getboutiquelist();
    getboutique();
    getmotdepass();
    // This is set before buildHeader, whose showClock draws it.
    m_clockValue = Clock::now().time();

    const Language language = Language::read(PreferenceStore::instance());
    setLayoutDirection(language.direction());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // m_reste and m_reste2 are still empty here, so the app bar's counts start at 0.
    buildAppBar(language);

    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    m_menu = new SideMenu(language, m_accent);
    // buildHeader creates m_clock, m_dateLabel and m_logo, so they exist from this point on.
    m_menu->setHeader(buildHeader(), buildCompactLogo());
    body->addWidget(m_menu);
    m_pages = new QStackedWidget;
    body->addWidget(m_pages, 1);
    layout->addLayout(body, 1);

    connect(m_menu, &SideMenu::selected, this, &MyHomePage::showPage);
    // This opens the counter page, gated with the m_motdepass read above.
    showPage(0);

    gedata();
    getventee();

    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &MyHomePage::tick);
    m_timer->start();

    m_today = new TodaySales(m_telephone, this);
    // m_today must exist first: the panel is handed *m_today, and its reprint callback uses it.
    buildTodayPanel(language);
    m_today->refresh();
    m_recall = new BonRecall({m_boutique, m_typedeboutique}, this);
    m_recall->reload();
    // A language chosen in the settings reaches the menu, the app bar and the panel at once;
    // the pages take it as they are opened.
    connect(&PreferenceStore::instance(), &PreferenceStore::changed, this,
            [this](const QString& key) {
                if (key == QLatin1String(keys::langage))
                    followLanguage();
            });

    checkForUpdates(this, language, false);
}

void MyHomePage::buildAppBar(const Language& language)
{
    // The app bar takes its language, colour and texts only at construction, which is why
    // followLanguage replaces it rather than updating it.
    m_appBar =
        new HomeAppBar({m_boutique, m_typedeboutique, language, m_accent,
                        outsideValue(Outside::VendorPhone), outsideValue(Outside::VendorPage)});
    connect(m_appBar, &HomeAppBar::addClientRequested, this, &MyHomePage::openAddClient);
    connect(m_appBar, &HomeAppBar::recallRequested, this, &MyHomePage::openRecall);
    connect(m_appBar, &HomeAppBar::todaySalesRequested, this, &MyHomePage::openTodayPanel);
    // Inserting at index 0 puts the bar above the body, including when followLanguage rebuilds it
    // after the body is already in place.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_appBar);
    // The counts come from the alert lists as they stand, so a rebuilt bar shows the current
    // counts.
    m_appBar->showCounts(m_reste.size(), m_reste2.size());
}

void MyHomePage::buildTodayPanel(const Language& language)
{
    // The language is captured by value, so reprints use the language the panel was built in until
    // followLanguage builds a new one. After a reprint, getventee reloads the sale lines.
    m_todayPanel = new TodayPanel(
        *m_today, language, m_accent,
        [this, language](const QString& numbon) {
            reprintBon(m_today->venteau(), numbon,
                       {m_boutique, m_typedeboutique, m_facebook, m_telephone, m_logoPath, m_user},
                       this, language, [this] { getventee(); });
        },
        this);
}

void MyHomePage::followLanguage()
{
    const Language language = Language::read(PreferenceStore::instance());
    m_langage = PreferenceStore::instance().text(QLatin1String(keys::langage)).value_or(QString());
    setLayoutDirection(language.direction());
    m_menu->setLanguage(language);
    showClock();
    // The app bar and the panel are deleted and rebuilt with the new language; the pages are left
    // as they are.
    delete m_appBar;
    buildAppBar(language);
    delete m_todayPanel;
    buildTodayPanel(language);
}

void MyHomePage::openTodayPanel()
{
    m_todayPanel->open();
}

void MyHomePage::openRecall()
{
    m_recall->open(Language::read(PreferenceStore::instance()));
}

void MyHomePage::getmotdepass()
{
    // Each missing key reads as an empty string.
    const PreferenceStore& store = PreferenceStore::instance();
    m_motdepass = store.text(QLatin1String(keys::motdepass)).value_or(QString());
    m_telephone = store.text(QLatin1String(keys::telephone)).value_or(QString());
    m_facebook = store.text(QLatin1String(keys::facebook)).value_or(QString());
    m_user = store.text(QLatin1String(keys::user)).value_or(QString());
}

void MyHomePage::getboutique()
{
    const PreferenceStore& store = PreferenceStore::instance();
    m_boutique = store.text(QLatin1String(keys::boutique)).value_or(QString());
    // Unlike m_date, which falls back to 0, m_stock keeps "absent" apart from any stored number.
    m_stock = store.whole(QLatin1String(keys::stock));
    m_logoPath = store.text(QLatin1String(keys::logo)).value_or(QString());
    m_langage = store.text(QLatin1String(keys::langage)).value_or(QString());
    m_date = store.whole(QLatin1String(keys::date)).value_or(0);
}

void MyHomePage::getboutiquelist()
{
    m_typedeboutique =
        PreferenceStore::instance().text(QLatin1String(keys::typedeboutique)).value_or(QString());
}

void MyHomePage::getall()
{
    m_accent = ThemeColour::read(PreferenceStore::instance()).colour();
}

QWidget* MyHomePage::buildHeader()
{
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("header"));
    QColor cardColour = m_accent;
    cardColour.setAlpha(alphaByte(200));
    card->setStyleSheet(
        QStringLiteral("#header { background: rgba(%1,%2,%3,%4); border-radius: 6px; }")
            .arg(cardColour.red())
            .arg(cardColour.green())
            .arg(cardColour.blue())
            .arg(cardColour.alpha()));
    auto* layout = new QVBoxLayout(card);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen, 1280×800 is assumed. That gives 8 px of top spacing here and a 77×48 logo
    // below (1280×0.06 and 800×0.06, rounded).
    const QSize screenSize = screen ? screen->size() : QSize(1280, 800);
    layout->addSpacing(qRound(screenSize.height() * 0.01));

    auto* row = new QHBoxLayout;
    m_logo = new LogoButton;
    m_logo->setObjectName(QStringLiteral("logo"));
    QColor logoFill = m_accent;
    logoFill.setAlpha(alphaByte(250));
    m_logo->setFill(logoFill);
    m_logo->setFixedSize(qRound(screenSize.width() * 0.06), qRound(screenSize.height() * 0.06));
    m_logo->setPicture(m_logoPath);
    connect(m_logo, &LogoButton::clicked, this, &MyHomePage::openProfile);
    row->addWidget(m_logo);
    // A long name is cut where the menu ends, never widening the header past it (which put
    // the clock out of sight in Arabic).
    m_userLabel = spacedLabel(20, new ElidedLabel);
    m_userLabel->setObjectName(QStringLiteral("user"));
    m_userLabel->setText(m_user);
    m_userLabel->setToolTip(m_user);
    row->addWidget(m_userLabel, 1);
    layout->addLayout(row);

    m_clock = spacedLabel(30);
    m_clock->setObjectName(QStringLiteral("clock"));
    layout->addWidget(m_clock);
    m_dateLabel = spacedLabel(20);
    m_dateLabel->setObjectName(QStringLiteral("date"));
    layout->addWidget(m_dateLabel);
    // This draws the clock and date once at build time, since tick only redraws when the minute
    // changes.
    showClock();
    return card;
}

// The profile editor is reached only through the logo, so the compact menu keeps one.
QWidget* MyHomePage::buildCompactLogo()
{
    m_compactLogo = new LogoButton;
    m_compactLogo->setObjectName(QStringLiteral("compactLogo"));
    QColor fill = m_accent;
    fill.setAlpha(alphaByte(250));
    m_compactLogo->setFill(fill);
    m_compactLogo->setFixedSize(44, 44);
    m_compactLogo->setPicture(m_logoPath);
    connect(m_compactLogo, &LogoButton::clicked, this, &MyHomePage::openProfile);
    return m_compactLogo;
}

void MyHomePage::openProfile()
{
    if (Navigator* nav = Navigator::instance())
        nav->push(QStringLiteral("pro"));
}

void MyHomePage::showClock()
{
    m_clock->setText(clockText(m_clockValue));
    // Day and month names in the menu's language: the English ones read as foreign words.
    const bool french = Language::read(PreferenceStore::instance()).isFrench();
    // The locale follows the language, French in France or Arabic in Algeria, so the "ddd" and
    // "MMM" names are in the menu's language.
    const QLocale locale(french ? QLocale::French : QLocale::Arabic,
                         french ? QLocale::France : QLocale::Algeria);
    // Arabic letters join: spaced apart they would break, and the date would push the menu
    // wider than its 300 px.
    QFont font = m_dateLabel->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, french ? 3 : 0);
    m_dateLabel->setFont(font);
    m_dateLabel->setText(locale.toString(Clock::today(), QStringLiteral("ddd d MMM yyyy")));
}

void MyHomePage::tick()
{
    const QTime now = Clock::now().time();
    // Both hour and minute are compared, so a jump of exactly one hour, e.g. from 9:05 to 10:05,
    // still redraws.
    if (now.minute() == m_clockValue.minute() && now.hour() == m_clockValue.hour())
        return;
    m_clockValue = now;
    showClock();
    // Today's sales are refreshed once a minute, in step with the clock.
    m_today->refresh();
}

QWidget* MyHomePage::currentPage() const
{
    return m_pages->currentWidget();
}

void MyHomePage::showPage(int index)
{
    // The gate uses m_motdepass as read when the screen opened, not the current preference.
    const QString name = homePageScreen(index, m_motdepass);
    const QString language =
        PreferenceStore::instance().text(QLatin1String(keys::langage)).value_or(QString());
    QWidget* page = nullptr;
    // The counter is reused when it still exists (the QPointer nulls once it is deleted) and
    // either the language is unchanged or the counter holds work. Example: after a switch from
    // French to Arabic, a counter with empty carts is rebuilt, but one with a cart in progress is
    // kept.
    if (index == 0 && m_counter &&
        (language == m_counterLanguage || m_counter->property("holdsWork").toBool()))
        page = m_counter;
    if (!page) {
        if (Navigator* nav = Navigator::instance(); nav && nav->hasScreen(name)) {
            QVariantMap args;
            // Only the counter receives the shop name.
            if (index == 0)
                args.insert(QStringLiteral("nomboutique"), m_boutique);
            page = nav->create(name, args);
        }
    }
    if (!page) {
        // A page whose screen is not part of the program yet shows empty.
        page = new QWidget;
        page->setObjectName(name);
    }
    // Once m_counter points at the new page, a previous counter still in the stack counts as an
    // ordinary old page and is deleted by the loop below.
    if (index == 0 && page != m_counter) {
        if (m_counter && m_pages->indexOf(m_counter) < 0)
            m_counter->deleteLater(); // built in the language before, and empty
        m_counter = page;
        m_counterLanguage = language;
    }
    // This empties the stack, removing the kept counter too. removeWidget only hides it and leaves
    // it parented to the stack, and it is added back when showPage(0) runs again.
    while (m_pages->count() > 0) {
        QWidget* old = m_pages->widget(0);
        m_pages->removeWidget(old);
        // The counter waits, hidden, with what its carts hold.
        if (old != m_counter)
            old->deleteLater();
    }
    m_pages->addWidget(page);
    m_pages->setCurrentWidget(page);
}

void MyHomePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The menu's mode follows the window's width, not this widget's: 600 px gives the compact menu
    // and 601 px the full one.
    m_menu->setCompact(window()->width() <= 600);
}

} // namespace shop
