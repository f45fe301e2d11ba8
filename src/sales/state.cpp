/*
 * Builds a dashboard of cards whose labels and bars are filled from the figures of a
 * DashboardState and sized from the window. Each label is registered in m_texts with a writer that
 * turns the figures and the language into its text, and with a font size as a fraction of the
 * window's width. Each sized widget is registered in m_sized with its width and height as
 * fractions of the window, and each percent bar in m_bars with a closure that sets its fill and
 * label. build() fills these lists once, redraw() rewrites every text and bar when the state
 * changes, and resizeEvent() rescales sizes and fonts, so build() must run before either does
 * anything.
 */
#include "sales/state.h"

#include "records/numberformat.h"
#include "sales/charts.h"
#include "sales/formats.h"
#include "sales/percentbar.h"
#include "widgets/elidedlabel.h"
#include "widgets/figurefont.h"
#include "widgets/icons.h"
#include "widgets/listtable.h"
#include "widgets/navigator.h"
#include "widgets/readablecolour.h"
#include "widgets/theme.h"

#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace shop {
namespace {

using Write = std::function<QString(const DashboardFigures&, const Language&)>;
using Figure = double DashboardFigures::*;

// A money figure after its label: "Total: 150.00DA".
Write money(const char16_t* french, const char16_t* arabic, Figure figure)
{
    // The closure keeps the two literal pointers and the member pointer, and reads the figure
    // afresh on every redraw. The strings must therefore last as long as the widget, as literals
    // do.
    return [=](const DashboardFigures& f, const Language& l) -> QString {
        return l.pick(QString::fromUtf16(french), QString::fromUtf16(arabic)) +
               dash::moneyFigure(f.*figure, l);
    };
}

// The current stock: what the active lots are worth less what every sale took.
Write stockLeft(const char16_t* french, const char16_t* arabic, Figure stock, Figure sold)
{
    // The figure shown is stock less sold, worked out at each redraw. For example, totalstock 5000
    // and totalvente 1200 show 3800.
    return [=](const DashboardFigures& f, const Language& l) -> QString {
        return l.pick(QString::fromUtf16(french), QString::fromUtf16(arabic)) +
               dash::moneyFigure(f.*stock - f.*sold, l);
    };
}

// The figures keep their starting names ("No", "fff") until a period's sellers are found; a
// card reads them as no seller, in the screen's language.
Write sellerName(dash::Seller DashboardFigures::*seller)
{
    return [=](const DashboardFigures& f, const Language& l) -> QString {
        // The name that a default-built DashboardFigures holds for the same member is passed
        // along, so dash::sellerText can tell a starting name from a seller that was found.
        return dash::sellerText((f.*seller).name, (DashboardFigures{}.*seller).name, l);
    };
}

// Counts are written the same way in either language: the language is ignored and only formatWhole
// is used.
Write count(qint64 DashboardFigures::*figure)
{
    return [=](const DashboardFigures& f, const Language&) -> QString {
        return formatWhole(f.*figure);
    };
}

// The cards share the page's width: three small ones, or two large ones, a row, with gaps of
// 0.03 w between them and before the first (a vertical scroll bar keeps its room after the
// last).
constexpr double kRowLead = 0.03;
// At a width of 1000 px, a small card is 280 px wide, a large one 430 px, and each gap is 30 px.
constexpr double kSmallCard = 0.28;
constexpr double kLargeCard = 0.43;

// With no margins or spacing, only the gap widgets set the distances between cards, and those
// scale with the window.
QHBoxLayout* row(QWidget* parent = nullptr)
{
    auto* layout = new QHBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// Unlike the gaps, the 4 px spacing between a column's items stays fixed at any window size.
QVBoxLayout* column(QWidget* parent = nullptr)
{
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    return layout;
}

} // namespace

state::state(QWidget* parent) : QWidget(parent), m_state(new DashboardState(this))
{
    setObjectName(QStringLiteral("state"));
    // The signal is connected before start(), so a change announced during start() reaches redraw.
    // A redraw before build() finds the lists empty and does nothing.
    connect(m_state, &DashboardState::changed, this, &state::redraw);
    // Of the loads, the language (a preference) is read at once, so the view is built in it;
    // the others answer later and only change figures.
    m_state->start();
    // build() comes first because redraw only fills labels and bars that build() has registered.
    build();
    redraw();
}

Language state::language() const
{
    // Until the state knows a language, the screen is built and written in Arabic.
    return m_state->language().value_or(Language::arabic());
}

QLabel* state::text(const char16_t* french, const char16_t* arabic, double size)
{
    auto* label = new QLabel;
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // The writer ignores the figures and only picks the literal for the language, so titles still
    // follow a language change at each redraw.
    m_texts.append({label,
                    [french, arabic](const DashboardFigures&, const Language& l) -> QString {
                        return l.pick(QString::fromUtf16(french), QString::fromUtf16(arabic));
                    },
                    size});
    return label;
}

QLabel* state::value(const char* name, double size, Write write)
{
    auto* label = new QLabel;
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    // A long product name or a large figure goes on a second line rather than past the card.
    label->setWordWrap(true);
    // The size is a fraction of the window's width. A size of 0 or less makes resizeEvent leave
    // the label's font alone.
    m_texts.append({label, std::move(write), size});
    return label;
}

QLabel* state::figure(const char* name, double captionSize,
                      std::function<QString(const DashboardFigures&, const Language&)> write)
{
    QLabel* label = value(name, captionSize, std::move(write));
    // This relies on value() having just appended this label's entry as the last one. resizeEvent
    // then sizes it through figureFont instead of a plain pixel size.
    m_texts.last().figure = true;
    return label;
}

QLabel* state::name(const char* name, double size,
                    std::function<QString(const DashboardFigures&, const Language&)> write)
{
    auto* label = new ElidedLabel;
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    // Only kUsualNameLength letters are kept before the name is cut. redraw gives every
    // ElidedLabel its full text as a tooltip.
    label->setKeptLetters(kUsualNameLength);
    m_texts.append({label, std::move(write), size});
    return label;
}

QWidget* state::card(QWidget* content, double fw, double fh)
{
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("card"));
    // The card's fill is a shade off the page's (by night hardly apart): its edge, in the grey
    // a text field's edge takes, sets it off from the page in either theme.
    followTheme(card, [card] {
        // The style sheet is rebuilt from the current window colour each time the theme changes,
        // so the border follows the theme.
        card->setStyleSheet(
            QStringLiteral("#card { background: palette(base); border-radius: 12px;"
                           " border: 1px solid %1; }")
                .arg(fieldEdge(QGuiApplication::palette().color(QPalette::Window)).name()));
    });
    // The shadow is parented to the card and goes away with it.
    auto* shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(30);
    shadow->setOffset(0, 7);
    shadow->setColor(QColor(0, 0, 0, 80));
    card->setGraphicsEffect(shadow);
    auto* layout = column(card);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(content);
    // The card's size comes from the window. For example, 0.28 by 0.2 in a 1000 by 800 window
    // gives a 280 by 160 px card.
    m_sized.append({card, fw, fh});
    return card;
}

QWidget* state::smallCard(const char16_t* french, const char16_t* arabic, double titleSize,
                          QList<std::pair<const char*, const char*>> icons, QList<QWidget*> lines,
                          double fw, double fh)
{
    auto* content = new QWidget;
    auto* layout = column(content);
    auto* title = row();
    // The stretches on both sides centre the title and its icons. Those added to the column before
    // and after the content centre it vertically within the card.
    title->addStretch();
    title->addWidget(text(french, arabic, titleSize));
    for (const auto& [name, colour] : icons) {
        auto* icon = new QLabel;
        // The card is the theme's base: the icon keeps its colour where it shows on it (orange
        // turns darker on the light card), and follows the theme when it changes.
        followReadable(
            icon, QColor(QString::fromLatin1(colour)), QPalette::Base,
            [icon, glyph = QString::fromLatin1(name)](const QColor& shown) {
                icon->setPixmap(icons::icon(glyph, shown).pixmap(24, 24));
            },
            3.0);
        title->addWidget(icon);
    }
    title->addStretch();
    layout->addStretch();
    layout->addLayout(title);
    for (QWidget* line : lines)
        layout->addWidget(line);
    layout->addStretch();
    return card(content, fw, fh);
}

PercentBar* state::bar(const char* name, const QColor& colour,
                       std::function<std::pair<double, double>(const DashboardFigures&)> figures,
                       const QString& separator)
{
    auto* percent = new PercentBar(colour);
    percent->setObjectName(QString::fromLatin1(name));
    // Only the bar's height is set, to 3% of the window's height (24 px when the window is 800
    // high). Its width is left to the layout.
    m_sized.append({percent, 0, 0.03});
    // Each redraw reads the part and the whole from the current figures, so the fill and the label
    // always match.
    m_bars.append({percent, [figures, separator](PercentBar* bar, const DashboardFigures& f) {
                       const auto [part, whole] = figures(f);
                       bar->setFraction(dash::barFraction(part, whole));
                       bar->setLabel(dash::barLabel(part, whole, separator));
                   }});
    return percent;
}

QWidget* state::largeCard(bool year)
{
    using F = DashboardFigures;
    const QColor red(244, 67, 54);
    const QColor green(76, 175, 80);
    auto* content = new QWidget;
    auto* layout = column(content);
    layout->addWidget(year ? text(u" Vente Par  annee", u"البيع في السنة", 0.018)
                           : text(u"Vente Par  Mois", u"البيع شهريا", 0.018));
    // The cast gives both branches of the conditional the common type QWidget*, since the two
    // chart classes differ.
    QWidget* chart = year ? static_cast<QWidget*>(new yearcharts) : new moischarts;
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("chartBox"));
    box->setStyleSheet(
        QStringLiteral("#chartBox { background: palette(base); border-radius: 12px; }"));
    column(box)->addWidget(chart);
    // Because the height follows the width, a window 1000 px wide gives a box 135 px high.
    layout->addWidget(box);
    // The box is 0.135 w high whatever the screen's height.
    m_sized.append({box, 0, 0, 0.135});

    // The two figures apart from each other and clear of the card's rounded edge.
    auto* figures = row();
    figures->setSpacing(12);
    figures->setContentsMargins(10, 0, 10, 0);
    if (year) {
        figures->addWidget(
            figure("beneanne", 0.015, money(u"Benefices: ", u" فوائد:", &F::beneanne)));
        figures->addWidget(figure("venteanne", 0.015, [](const F& f, const Language& l) {
            // The Arabic year turnover alone ends with a space.
            if (l.isFrench())
                return QString(u"Total: " + dash::moneyFigure(f.venteanne, l));
            return QString(u"المبلغ الإجمالي: " + formatMoney(f.venteanne) + u"دج ");
        }));
    } else {
        figures->addWidget(
            figure("benemois", 0.015, money(u"Benefices: ", u"فوائد:", &F::benemois)));
        figures->addWidget(
            figure("ventemois", 0.015, money(u"Total: ", u"المبلغ الإجمالي:", &F::ventemois)));
    }
    layout->addLayout(figures);

    layout->addWidget(text(u"Benefices vendu/Benefices du stock",
                           u"الأرباح المباعة / الأرباح من المخزون", 0.015));
    if (year)
        layout->addWidget(bar(
            "yearProfitBar", red, [](const F& f) { return std::pair(f.beneanne, f.benestockanne); },
            QStringLiteral(" DA /")));
    else
        layout->addWidget(bar(
            "monthProfitBar", red,
            [](const F& f) { return std::pair(f.benemois, f.benestockmois); },
            QStringLiteral(" DA / ")));
    layout->addWidget(text(u"Total vendu/Total en gros du stock",
                           u"إجمالي المبيعات المباعة / إجمالي مخزون الجملة", 0.015));
    if (year)
        layout->addWidget(bar(
            "yearTotalBar", green,
            [](const F& f) { return std::pair(f.venteanne, f.grosstockanne); },
            QStringLiteral(" DA /")));
    else
        layout->addWidget(bar(
            "monthTotalBar", green,
            [](const F& f) { return std::pair(f.ventemois, f.grosstockmois); },
            QStringLiteral(" DA /")));
    layout->addStretch();

    // The year card is returned without a scroll area, so its content is clipped by the card's
    // fixed size rather than scrolled.
    if (year)
        return card(content, kLargeCard, 0.6);
    // The month card's content scrolls inside the card when it is taller than the card.
    auto* scroll = new QScrollArea;
    // With a resizable widget and no horizontal bar, the content keeps the card's width and can
    // only scroll vertically.
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget > QWidget { background: palette(base); }"));
    return card(scroll, kLargeCard, 0.6);
}

QWidget* state::gap(double fw, double fh)
{
    auto* gap = new QWidget;
    m_sized.append({gap, fw, fh});
    return gap;
}

void state::build()
{
    using F = DashboardFigures;
    const Language l = language();
    // The direction is set only here, at build time. A later language change rewrites the texts in
    // redraw but keeps this direction.
    setLayoutDirection(l.direction());

    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("dashboardPage"));
    auto* rows = column(page);
    rows->setSpacing(0);
    rows->addWidget(gap(0, 0.03));

    // Title and web banner.
    auto* titleRow = row();
    titleRow->addWidget(gap(0.01, 0));
    QLabel* title = text(u"Tableau de bord", u"لوحة التحكم", 0.021);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(QFont(QStringLiteral("Oswald")));
    titleRow->addWidget(title);
    titleRow->addWidget(gap(0.3, 0));
    auto* banner = new QWidget;
    auto* bannerLayout = column(banner);
    // The banner is added only when a Navigator exists and offers a "banner" screen. Otherwise the
    // empty card still takes 0.3 by 0.13 of the window.
    if (Navigator* nav = Navigator::instance(); nav && nav->hasScreen(QStringLiteral("banner"))) {
        if (QWidget* web = nav->create(QStringLiteral("banner")))
            bannerLayout->addWidget(web);
    }
    titleRow->addWidget(card(banner, 0.3, 0.13));
    titleRow->addStretch();
    rows->addLayout(titleRow);

    // A row is a gap above, a lead gap, and the cards with 0.03 w between them, then a stretch.
    // Three small cards take 0.03 + 3×0.28 + 2×0.03 = 0.93 w, and two large ones 0.92 w, which
    // leaves room for a scroll bar.
    const auto cardRow = [&](double lead, double above, QList<QWidget*> cards) {
        rows->addWidget(gap(0, above));
        auto* line = row();
        line->addWidget(gap(lead, 0));
        for (qsizetype i = 0; i < cards.size(); ++i) {
            if (i > 0)
                line->addWidget(gap(0.03, 0));
            line->addWidget(cards[i]);
        }
        line->addStretch();
        rows->addLayout(line);
    };

    cardRow(kRowLead, 0.01,
            {
                smallCard(u"Stock Gros  Par  annee", u"المخزون في العام", 0.015,
                          {{"attach_money", "green"}},
                          {figure("benestockanne", 0.015,
                                  money(u"Benefices: ", u"الفائدة:", &F::benestockanne)),
                           figure("grosstockanne", 0.015,
                                  money(u"Total: ", u"المبلغ الإجمالي:", &F::grosstockanne))},
                          kSmallCard, 0.2),
                smallCard(u"Stock Gros  Par  Mois", u"مخزون الجملة في الشهر", 0.015,
                          {{"attach_money", "green"}},
                          {figure("benestockmois", 0.015,
                                  money(u"Benefices: ", u"الفائدة: ", &F::benestockmois)),
                           figure("grosstockmois", 0.015,
                                  money(u"Total: ", u"المبلغ الإجمالي:", &F::grosstockmois))},
                          kSmallCard, 0.2),
                smallCard(u"Stock actuellement", u"المخزون حاليا", 0.015,
                          {{"attach_money", "green"}, {"storage", "red"}},
                          {figure("stockTotal", 0.015,
                                  stockLeft(u"Total: ", u"المبلغ الإجمالي:", &F::totalstock,
                                            &F::totalvente)),
                           figure("stockGros", 0.015,
                                  stockLeft(u"Prix en gros:", u"المبلغ بالجملة:", &F::grosstock,
                                            &F::grosvente)),
                           figure("stockGros2", 0.015,
                                  stockLeft(u"Prix en gros.M:", u"م.المبلغ بالجملة:",
                                            &F::grosstock2, &F::grosvente2))},
                          kSmallCard, 0.2),
            });
    cardRow(kRowLead, 0.02,
            {
                smallCard(u"le moins vendu du mois:", u": المنتج الأقل مبيعا في الشهر", 0.014,
                          {{"arrow_downward", "red"}},
                          {name("moinsmois", 0.014, sellerName(&F::moinsmois))}, kSmallCard, 0.15),
                smallCard(u"le plus vendu de l'année:", u": المنتج الأكثر مبيعا في العام", 0.014,
                          {{"arrow_upward", "green"}},
                          {name("plusanne", 0.014, sellerName(&F::plusanne))}, kSmallCard, 0.15),
                smallCard(u"le plus vendu du mois:", u": المنتج الأكثر مبيعا في الشهر", 0.014,
                          {{"arrow_upward", "green"}},
                          {name("plusmois", 0.014, sellerName(&F::plusmois))}, kSmallCard, 0.15),
            });
    // The credit figure keeps one size whatever the window's.
    QLabel* credit = value("cridiclient", 0, [](const F& f, const Language& lang) {
        return QString(formatWhole(f.cridiclient) +
                       lang.pick(QStringLiteral("DA"), QStringLiteral("دج")));
    });
    // The credit label was registered with size 0, so resizeEvent skips it and this 20 px font
    // stays at any window size.
    QFont fixed = credit->font();
    fixed.setPixelSize(20);
    credit->setFont(fixed);
    cardRow(kRowLead, 0.02,
            {
                smallCard(u"Les Crédits des clients:", u":الديون الزبائن", 0.013,
                          {{"payments", "red"}}, {credit}, kSmallCard, 0.15),
                smallCard(u"Nombre des Enployes:", u": عدد العمال", 0.013, {{"people", "green"}},
                          {figure("users", 0.013, count(&F::users))}, kSmallCard, 0.15),
                smallCard(u"Le Nombre des Produis:", u": عدد أنواع المنتجات", 0.013,
                          {{"production_quantity_limits", "orange"}},
                          {figure("nbproduit", 0.013, count(&F::nbproduit))}, kSmallCard, 0.15),
            });
    cardRow(kRowLead, 0.02, {largeCard(true), largeCard(false)});
    rows->addWidget(gap(0, 0.05));

    // The whole page scrolls inside the widget when the window is shorter than the cards' fixed
    // heights.
    auto* scroll = new QScrollArea;
    scroll->setWidget(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    column(this)->addWidget(scroll);
}

void state::redraw()
{
    const Language l = language();
    const DashboardFigures& f = m_state->figures();
    // The language and figures are read at each redraw, so a language answer or new figures
    // arriving later both show on the next change signal.
    for (const Text& t : m_texts) {
        t.label->setText(t.write(f, l));
        // A name cut short reads whole under the pointer.
        if (qobject_cast<ElidedLabel*>(t.label))
            t.label->setToolTip(t.label->text());
    }
    // Each bar's stored closure sets its fraction and label from the same figures as the texts.
    for (const auto& [bar, write] : m_bars)
        write(bar, f);
}

void state::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    // The hw size is applied after fh, so it wins for a widget that sets both. Widths and heights
    // are then fixed, so the layout cannot stretch them.
    for (const Sized& s : m_sized) {
        if (s.fw > 0)
            s.widget->setFixedWidth(qRound(w * s.fw));
        if (s.fh > 0)
            s.widget->setFixedHeight(qRound(h * s.fh));
        if (s.hw > 0)
            s.widget->setFixedHeight(qRound(w * s.hw));
    }
    for (const Text& t : m_texts) {
        if (t.size <= 0)
            continue;
        // For example, 0.015 at a width of 1000 gives 15 px. At a width of 500 it gives
        // qRound(7.5) = 8, which is raised to the 9 px floor.
        const int size = qMax(9, qRound(w * t.size));
        // Figure labels get their size through figureFont, and all other labels get a copy of
        // their font with only the pixel size changed.
        t.label->setFont(t.figure ? figureFont(t.label->font(), size) : [&] {
            QFont font = t.label->font();
            font.setPixelSize(size);
            return font;
        }());
    }
}

} // namespace shop
